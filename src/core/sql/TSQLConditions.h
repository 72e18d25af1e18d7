#pragma once

#include "core/sql/TSQLBaseItem.h"
#include "core/sql/TSQLBoundText.h"

namespace vcrm {

class TSQLFromItem;

class TSQLConditionItem : public TSQLBaseItem
{
public:
    using TSQLBaseItem::TSQLBaseItem;
    QString Text;
    // The values of the parameters named in Text; they go with the statement
    // while the condition is in use.
    TSQLParamList Params;
    // The from item whose rows alone the condition tests (it names no other
    // item's columns): in use, it narrows that table in a derived table of
    // the item's name, ahead of the joins, instead of standing in the WHERE.
    // A server reorders a WHERE's sub-select only among a few joins; a table
    // narrowed in place is narrowed before any of its joins however many.
    const TSQLFromItem* Narrows = nullptr; // not owned
    QString GetText() const override; // "(Text)"
};

class TSQLConditions : public TSQLBaseCollection<TSQLConditionItem>
{
public:
    using TSQLBaseCollection::TSQLBaseCollection;

    TSQLConditionItem* AddCondition(const QString& Text, bool Enabled, bool Always,
                                    std::initializer_list<TSQLBaseItem*> Dependencies = {});
    TSQLConditionItem* AddCondition(const TSQLBoundText& Condition, bool Enabled, bool Always,
                                    std::initializer_list<TSQLBaseItem*> Dependencies = {});
    // The read-rights condition (RightsCondition) on SubjectTable.KeyField for
    // ContactId, the contact a bound parameter. Adds nothing and returns null
    // when a table is empty or the contact is an administrator (asked of the
    // database).
    TSQLConditionItem* AddRights(const QString& SubjectTable, const QString& KeyField,
                                 const QString& AdminTable, int ContactId, bool Enabled, bool Always,
                                 std::initializer_list<TSQLBaseItem*> Dependencies = {});
    // AddRights for the current user with the section's rights table, on
    // SubjectTable (the section's main table when empty), switched off and
    // without dependencies. Null for an administrator, or for a section that
    // has no rights table (an unknown code included).
    TSQLConditionItem* AddSectionRights(int SectionId, const QString& SubjectTable, const QString& KeyField);
};

class TSQLOrderItem : public TSQLBaseItem
{
public:
    using TSQLBaseItem::TSQLBaseItem;
    QString Expression;
    quint8 Descending = 0; // 0 asc, 1 desc
    QString GetText() const override; // "Expression asc"
};

class TSQLOrders : public TSQLBaseCollection<TSQLOrderItem>
{
public:
    using TSQLBaseCollection::TSQLBaseCollection;
    TSQLOrderItem* AddOrder(const QString& Expression, quint8 Descending, bool Enabled, bool Always,
                            std::initializer_list<TSQLBaseItem*> Dependencies = {});
};

} // namespace vcrm
