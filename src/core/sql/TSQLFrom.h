#pragma once

#include "core/sql/TSQLFields.h"

namespace vcrm {

// A table of the from clause with the columns read from it. It is in the
// statement while Always is set, one of its columns is in use, or an item in
// use depends on it; its own Enabled flag is not consulted.
class TSQLFromItem : public TSQLBaseItem
{
public:
    explicit TSQLFromItem(TSQLEngine* engine) : TSQLBaseItem(engine), Fields(engine) {}

    TSQLFields Fields; // owned
    QString Table;
    QString Alias;

    bool IsUsed() const override;
    QString GetText() const override; // "Table as Name"
    QString GetName() const { return Alias.isEmpty() ? Table : Alias; }
    // Some item in use lists this one among its dependencies. Throws Error when
    // the dependencies form a cycle.
    bool IsReferenced() const;

private:
    mutable bool m_resolving = false; // guards against a dependency cycle
};

class TSQLFrom : public TSQLBaseCollection<TSQLFromItem>
{
public:
    using TSQLBaseCollection::TSQLBaseCollection;
    TSQLFromItem* AddTable(const QString& Table, const QString& Alias, bool Always,
                           std::initializer_list<TSQLBaseItem*> Dependencies = {});
};

enum TSQLJoinKind : quint8 { jkInner = 0, jkLeftOuter = 1, jkRightOuter = 2 };

class TSQLJoinItem : public TSQLFromItem
{
public:
    using TSQLFromItem::TSQLFromItem;

    quint8 JoinKind = jkInner;
    QString Condition; // the ON condition

    // "<join word> CR LF TAB  Table as Name on Condition"
    QString GetText() const override;
};

class TSQLJoins : public TSQLBaseCollection<TSQLJoinItem>
{
public:
    using TSQLBaseCollection::TSQLBaseCollection;
    TSQLJoinItem* AddJoin(const QString& Table, const QString& Alias, quint8 JoinKind,
                          const QString& Condition, bool Always,
                          std::initializer_list<TSQLBaseItem*> Dependencies = {});
};

} // namespace vcrm
