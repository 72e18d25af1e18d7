#include "core/sql/TSQLConditions.h"

#include "core/Sections.h"
#include "core/SectionsRoutines.h"
#include "core/ServiceRoutines.h"
#include "core/sql/TSQLEngine.h"

namespace vcrm {

namespace {

const char kRightsTemplate[] =
    "#SubjectTableName#.#SubjectKeyFieldName# in (#ET##T#select Subj_id from #AdminTableName#"
    "#ET##T#where#ET##T##T#(#AdminTableName#.CanRead = 1) and#ET##T##T#( (#AdminTableName#"
    ".Contact_id = #ContactID#) or#ET##T##T#  (#AdminTableName#.Group_id in (#ET##T##T##T#   "
    "select cm_ContactInGroup.Group_id from cm_ContactInGroup#ET##T##T##T#   where "
    "cm_ContactInGroup.Contact_id = #ContactID#) ) ) ) ";

} // namespace

QString TSQLConditionItem::GetText() const
{
    return u'(' + Text + u')';
}

TSQLConditionItem* TSQLConditions::AddCondition(const QString& Text, bool Enabled, bool Always,
                                                std::initializer_list<TSQLBaseItem*> Dependencies)
{
    TSQLConditionItem* item = AddWith(Enabled, Always, Dependencies);
    item->Text = Text;
    return item;
}

TSQLConditionItem* TSQLConditions::AddRights(const QString& SubjectTable, const QString& KeyField,
                                             const QString& AdminTable, int ContactId, bool Enabled,
                                             bool Always, std::initializer_list<TSQLBaseItem*> Dependencies)
{
    if (SubjectTable.isEmpty() || AdminTable.isEmpty())
        return nullptr;
    if (IsUserAdmin(Engine()->GetConnection(), ContactId))
        return nullptr;
    // Table and column names come from the section table in code; the contact
    // id is an integer, so nothing from outside reaches the text.
    const QString text = ReplaceStrings(
        QString::fromLatin1(kRightsTemplate),
        {QStringLiteral("#SubjectTableName#"), QStringLiteral("#SubjectKeyFieldName#"),
         QStringLiteral("#AdminTableName#"), QStringLiteral("#ContactID#"), QStringLiteral("#ET#"),
         QStringLiteral("#E#"), QStringLiteral("#T#")},
        {SubjectTable, KeyField, AdminTable, QString::number(ContactId),
         QString::fromLatin1(SqlLineBreakTab), QString::fromLatin1(SqlLineBreak),
         QString::fromLatin1(SqlTab)});
    return AddCondition(text, Enabled, Always, Dependencies);
}

TSQLConditionItem* TSQLConditions::AddSectionRights(int SectionId, const QString& SubjectTable,
                                                    const QString& KeyField)
{
    const TSectionInfo section = FindSection(SectionId);
    const QString subject = SubjectTable.isEmpty() ? section.TableName : SubjectTable;
    return AddRights(subject, KeyField, section.RightsTable, CurrentUserID, false, false);
}

QString TSQLOrderItem::GetText() const
{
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
