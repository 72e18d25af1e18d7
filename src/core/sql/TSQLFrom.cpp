/*
 * Decides whether a table or join belongs in the statement and writes its text. IsUsed tries the
 * item's own state first; failing that, IsReferenced has the engine search the items in use that
 * depend on it. That search may call IsUsed on other tables and so come back to this one, which
 * m_resolving detects.
 */
#include "core/sql/TSQLFrom.h"

#include "core/sql/TSQLEngine.h"
#include "platform/util/Error.h"

namespace vcrm {

namespace {

// Indexed by TSQLJoinKind, so the order must follow its values 0 to 2.
const char* const kJoinWords[3] = {"inner join", "left outer join", "right outer join"};

} // namespace

bool TSQLFromItem::IsUsed() const
{
    if (Always)
        return true;
    for (const auto& field : Fields) {
        if (field->IsUsed())
            return true;
    }
    return IsReferenced();
}

QString TSQLFromItem::GetText() const
{
    return Table + QStringLiteral(" as ") + GetName();
}

bool TSQLFromItem::IsReferenced() const
{
    // Deciding whether this item is in use asks the items that depend on it;
    // meeting this item again on that way means the dependencies form a cycle.
    if (m_resolving)
        throw Error(QStringLiteral("The SQL builder's dependencies form a cycle at %1").arg(GetName()));
    // Set before the engine is asked and cleared on both ways out. Left set after an exception, it
    // would make the next call report a cycle that does not exist.
    m_resolving = true;
    try {
        const bool referenced = Engine()->IsReferenced(this);
        m_resolving = false;
        return referenced;
    } catch (...) {
        m_resolving = false;
        throw;
    }
}

TSQLFromItem* TSQLFrom::AddTable(const QString& Table, const QString& Alias, bool Always,
                                 std::initializer_list<TSQLBaseItem*> Dependencies)
{
    TSQLFromItem* item = AddWith(true, Always, Dependencies);
    item->Table = Table;
    item->Alias = Alias;
    return item;
}

QString TSQLJoinItem::GetText() const
{
    // JoinKind is a plain byte, so a value of 3 or more would read past the end of kJoinWords.
    if (JoinKind > jkRightOuter)
        throw Error(QStringLiteral("Unknown join kind %1 of %2").arg(JoinKind).arg(GetName()));
    return QString::fromLatin1(kJoinWords[JoinKind]) + QStringLiteral("\r\n\t ") + Table
           + QStringLiteral(" as ") + GetName() + QStringLiteral(" on ") + Condition;
}

TSQLJoinItem* TSQLJoins::AddJoin(const QString& Table, const QString& Alias, quint8 JoinKind,
                                 const QString& Condition, bool Always,
                                 std::initializer_list<TSQLBaseItem*> Dependencies)
{
    TSQLJoinItem* item = AddWith(true, Always, Dependencies);
    item->Table = Table;
    item->Alias = Alias;
    item->JoinKind = JoinKind;
    item->Condition = Condition;
    return item;
}

} // namespace vcrm
