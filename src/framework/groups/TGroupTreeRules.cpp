/*
 * Answers what the current user may do with a group and, for the shared company and contact lists,
 * writes dropped records into the link table. The factories fill a rules object with table and
 * column names, which the tree and the writing code then share. The Can methods judge a row as the
 * tree holds it, together with the current user's id and administrator flag. PutDroppedRows does
 * not rely on those answers: it reads the group from the database again and checks the records one
 * by one.
 */
#include "framework/groups/TGroupTreeRules.h"

#include "controls/ControlTypes.h"
#include "core/DataChain.h"
#include "core/Sections.h"
#include "core/TdmAdmin.h"
#include "core/ServiceRoutines.h"
#include "framework/groups/SectionConnection.h"
#include "framework/groups/TfrmGroupEdit.h"
#include "framework/groups/TfrmSectionGroupEdit.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

namespace vcrm {

namespace {

// A missing value and a database Null both count as no value. QVariant converts either to 0, so
// the callers test this before they trust a number.
bool hasValue(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

} // namespace

// A row of unknown kind answers false here, the same as a plain group. A rule that must tell the
// two apart has to test IsRoot itself, as CanChange does.
bool TGroupRow::isRoot() const
{
    return hasValue(IsRoot) && IsRoot.toInt() != 0;
}

bool TGroupRow::ownedByCurrentUser() const
{
    return hasValue(OwnerId) && OwnerId.toLongLong() == CurrentUserID;
}

TGroupTreeRules::~TGroupTreeRules() = default;

bool TGroupTreeRules::CanChange(const TGroupRow& Group) const
{
    // IsRoot is tested for a value because isRoot() reads Null as "not the root". With Null even
    // an administrator is refused, with 1 the group is the root and refused, and with 0 the owner
    // check below decides.
    if (!hasValue(Group.Id) || !hasValue(Group.IsRoot) || Group.isRoot())
        return false;
    // a group without owner is the administrators' to change
    return CurrentUserIsAdmin || Group.ownedByCurrentUser();
}

bool TGroupTreeRules::CanAddBelow(const TGroupRow& Group) const
{
    // the root and dynamic groups may receive subgroups too
    return hasValue(Group.Id) && hasValue(Group.IsRoot);
}

bool TGroupTreeRules::CanDropRowsOn(const TGroupRow& Group) const
{
    // Ownership plays no part here, and a Null IsRoot passes, unlike in CanChange.
    return hasValue(Group.Id) && !Group.isRoot() && !Group.IsFiltered;
}

bool TGroupTreeRules::NewGroupIsPrivate() const
{
    return !CurrentUserIsAdmin;
}

bool TGroupTreeRules::ShowEditDialog(DataSet& Groups, const QString& Caption, QWidget* Parent,
                                     const std::function<void()>& BeforePost) const
{
    return EditSectionGroup(Groups, Caption, CurrentUserIsAdmin, Parent, BeforePost);
}

bool TGroupTreeRules::PutDroppedRows(qint64, const QVariantList&) const
{
    return false;
}

std::shared_ptr<TGroupTreeRules> TGroupTreeRules::ForSection(int SectionId)
{
    const TSectionInfo section = FindSection(SectionId);
    auto rules = std::make_shared<TGroupTreeRules>();
    rules->GroupsTable = section.GroupsTable;
    rules->GroupKind = section.GroupKind;
    rules->GroupsLinkField = section.GroupsLinkField;
    // With kind 1 the group column sits in the records' own table, so ItemsLinkField stays empty.
    // With kind 2 both link columns are needed to name a membership row.
    if (section.GroupKind == 1) {
        rules->ItemsTable = section.TableName;
    } else if (section.GroupKind == 2) {
        rules->ItemsTable = section.EnteringTable;
        rules->ItemsLinkField = section.ItemsLinkField;
    } else {
        throw Error(TranslateText(QStringLiteral("Error creating groups for section")));
    }
    return rules;
}

namespace {

// Sets what the two shared lists have in common. CurrentRecordEditable stays unset, so the section
// has to install it before records can be dropped on groups other than the user's own private
// ones.
std::shared_ptr<TSharedGroupListRules> sharedList(const char* groups, const char* links, const char* groupColumn,
                                                  const char* itemColumn, const char* rights)
{
    auto rules = std::make_shared<TSharedGroupListRules>();
    rules->GroupsTable = QString::fromLatin1(groups);
    rules->ParentField = QStringLiteral("parent_id");
    rules->CountField = QStringLiteral("MemCount");
    rules->GroupKind = 2;
    rules->ItemsTable = QString::fromLatin1(links);
    rules->GroupsLinkField = QString::fromLatin1(groupColumn);
    rules->ItemsLinkField = QString::fromLatin1(itemColumn);
    rules->RootShowsCount = false;
    rules->RightsTable = QString::fromLatin1(rights);
    return rules;
}

} // namespace

std::shared_ptr<TSharedGroupListRules> TSharedGroupListRules::ForCompanyGroups()
{
    return sharedList("cm_CompanyGroup", "cm_CompanyInGroup", "CompanyGroup_id", "Company_id", "cm_admCompanyRight");
}

std::shared_ptr<TSharedGroupListRules> TSharedGroupListRules::ForContactGroups()
{
    return sharedList("cm_Group", "cm_ContactInGroup", "Group_id", "Contact_id", "cm_admContactRight");
}

bool TSharedGroupListRules::CanChange(const TGroupRow& Group) const
{
    if (!hasValue(Group.Id) || Group.isRoot())
        return false;
    // a public group is the administrators'; a private one its owner's
    return CurrentUserIsAdmin || (Group.IsPrivate && Group.ownedByCurrentUser());
}

bool TSharedGroupListRules::CanAddBelow(const TGroupRow&) const
{
    return true;
}

bool TSharedGroupListRules::CanDropRowsOn(const TGroupRow& Group) const
{
    if (!hasValue(Group.Id) || Group.isRoot() || Group.IsFiltered)
        return false;
    // The user's own private group is accepted before the section is asked, so it takes drops even
    // when the current record may not be changed.
    if (Group.IsPrivate && Group.ownedByCurrentUser())
        return true;
    // The function is tested before the call because calling an empty std::function throws.
    return CurrentRecordEditable && CurrentRecordEditable();
}

bool TSharedGroupListRules::NewGroupIsPrivate() const
{
    return true;
}

bool TSharedGroupListRules::ShowEditDialog(DataSet& Groups, const QString& Caption, QWidget* Parent,
                                           const std::function<void()>& BeforePost) const
{
    TfrmGroupEdit dialog(Parent);
    dialog.dsMainEdit()->setDataSet(&Groups);
    dialog.setWindowTitle(Caption);
    const bool ok = ShowModalPosting(dialog, Groups, BeforePost);
    // The dataset belongs to the caller and outlives this local dialog, so the binding is taken
    // off before the dialog is destroyed.
    dialog.dsMainEdit()->setDataSet(nullptr);
    return ok;
}

// Returns true even when no record was added, which tells the tree that the drop has been dealt
// with and needs no "items dropped" event. Records the user may not change are skipped without a
// message, and the rest still go in.
bool TSharedGroupListRules::PutDroppedRows(qint64 GroupId, const QVariantList& ItemIds) const
{
    Connection& connection = GroupsConnection();
    // the rules again where the rows are written, on the group as stored:
    // members go into plain groups only, and into a group that is not the
    // user's own private one only the records he may change
    SqlQuery group(&connection);
    // The fields are read by position below, 0 to 3 in this order, so a change to the column list
    // must be carried into those indexes. The table name is put into the text because SQL cannot
    // bind it; the id is bound.
    group.setSql(QStringLiteral("select IsRoot, IsPrivate, Owner_id, IsFiltered from %1 where id = :id").arg(GroupsTable));
    group.paramByName(QStringLiteral("id")).setAsInteger(GroupId);
    group.open();
    if (group.isEmpty() || group.field(0).value().toInt() == 1 || group.field(3).value().toInt() == 1)
        return true;
    // A Null owner is ruled out first, since it would convert to 0 and be compared as a user id.
    const bool ownPrivate = group.field(1).value().toInt() == 1 && !group.field(2).isNull()
                            && group.field(2).value().toLongLong() == CurrentUserID;
    // Administrators and owners of the private group may put in any record. For others the right
    // is looked up record by record, and without the admin module or a rights table the answer is
    // no.
    const auto mayPut = [&](qint64 item) {
        if (CurrentUserIsAdmin || ownPrivate)
            return true;
        return dmAdmin && !RightsTable.isEmpty() && dmAdmin->GetRights(RightsTable, item, CurrentUserID) >= kRightWrite;
    };
    SqlQuery query;
    query.setConnection(&connection);
    // Loads only this group's links, so the locate below needs the item id alone to find an
    // existing member.
    query.setSql(QStringLiteral("select * from %1 where %2 = :Group_id").arg(ItemsTable, GroupsLinkField));
    query.paramByName(QStringLiteral("Group_id")).setAsInteger(GroupId);
    ClientDataSet members;
    members.setProvider(&query);
    WireRecordWriter(members, ItemsTable, {ItemsLinkField, GroupsLinkField}, QStringLiteral("msgDeleteGroupError"));
    members.open();
    Transaction transaction(connection);
    for (const QVariant& item : ItemIds) {
        // Rows posted by this loop are found as well, so a repeated id is added once. With member
        // 5 stored and 5, 7, 7 dropped, the first 5 is skipped, one row for 7 is appended and the
        // second 7 is skipped.
        if (!hasValue(item) || members.locate(ItemsLinkField, item.toLongLong()))
            continue; // a record joins a group once
        if (!mayPut(item.toLongLong()))
            continue;
        members.append();
        members.fieldByName(ItemsLinkField).setAsInteger(item.toLongLong());
        members.fieldByName(GroupsLinkField).setAsInteger(GroupId);
        members.post();
    }
    // The single commit comes after the last record, so an exception in the loop leaves before
    // anything of this drop is committed.
    transaction.commit();
    return true;
}

} // namespace vcrm
