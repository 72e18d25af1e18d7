/*
 * Builds the condition and order items of a statement and renders each as SQL text. The Add
 * methods create the item in the collection, which keeps ownership, and return it for the caller
 * to switch on and off. The rights conditions pass through AddRights, which may add nothing.
 */
#include "core/sql/TSQLConditions.h"

#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/ServiceRoutines.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLRightsCondition.h"

namespace vcrm {

QString TSQLConditionItem::GetText() const
{
    // The parentheses keep a text such as "a or b" whole when the engine joins conditions with
    // "and".
    return u'(' + Text + u')';
}

TSQLConditionItem* TSQLConditions::AddCondition(const QString& Text, bool Enabled, bool Always,
                                                std::initializer_list<TSQLBaseItem*> Dependencies)
{
    TSQLConditionItem* item = AddWith(Enabled, Always, Dependencies);
    item->Text = Text;
    return item;
}

TSQLConditionItem* TSQLConditions::AddCondition(const TSQLBoundText& Condition, bool Enabled, bool Always,
                                                std::initializer_list<TSQLBaseItem*> Dependencies)
{
    TSQLConditionItem* item = AddCondition(Condition.Text, Enabled, Always, Dependencies);
    item->Params = Condition.Params;
    return item;
}

TSQLConditionItem* TSQLConditions::AddRights(const QString& SubjectTable, const QString& KeyField,
                                             const QString& AdminTable, int ContactId, bool Enabled,
                                             bool Always, std::initializer_list<TSQLBaseItem*> Dependencies)
{
    // Checked ahead of the administrator query, so a section without a rights table needs no
    // database connection here.
    if (SubjectTable.isEmpty() || AdminTable.isEmpty())
        return nullptr;
    const bool admin = IsUserAdmin(Engine()->GetConnection(), ContactId);
    const TSQLBoundText condition =
        RightsCondition(SubjectTable + u'.' + KeyField, AdminTable, ContactId, admin);
    // No condition means no restriction; an item with empty text would render as "()" and break
    // the statement.
    if (condition.IsEmpty())
        return nullptr;
    return AddCondition(condition, Enabled, Always, Dependencies);
}

TSQLConditionItem* TSQLConditions::AddSectionRights(int SectionId, const QString& SubjectTable,
                                                    const QString& KeyField)
{
    const TSectionInfo section = FindSection(SectionId);
    const QString subject = SubjectTable.isEmpty() ? section.TableName : SubjectTable;
    // Neither enabled nor always, so the condition has no effect until the caller sets Enabled on
    // the returned item, which may be null.
    return AddRights(subject, KeyField, section.RightsTable, CurrentUserID, false, false);
}

QString TSQLOrderItem::GetText() const
{
    // Any nonzero Descending sorts downwards: "T.Name" with 1 gives "T.Name desc".
    return Expression + (Descending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
}

TSQLOrderItem* TSQLOrders::AddOrder(const QString& Expression, quint8 Descending, bool Enabled,
                                    bool Always, std::initializer_list<TSQLBaseItem*> Dependencies)
{
    TSQLOrderItem* item = AddWith(Enabled, Always, Dependencies);
    item->Expression = Expression;
    item->Descending = Descending;
    return item;
}

} // namespace vcrm
