// The group tree over the library section's groups: what it lists, its
// rights, moves, deletion, its events, dropped rows; and the record's groups.
#include "GroupsFixture.h"

#include "core/TdmMain.h"
#include "framework/groups/TfmItemGroups.h"
#include "framework/groups/TfrmGroupEdit.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/data/DataSource.h"

#include <QCheckBox>
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"
#include "support/BuildPaths.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>

namespace vcrm::test {
namespace {

// Checks the group tree by comparing three things after each action: what the tree lists, what the
// database holds and which events were sent. SetUp hangs the fixture's groups below one root, adds
// a private and a dynamic group, and only then assembles the window, so the first load already
// sees the finished hierarchy. The tests log a user in, make a group current and then ask for
// rights or change it, because most calls work on the current group. Rows changed by plain SQL
// reach the tree's list with the next Refresh. Answers to message boxes are queued before the call
// that asks.
class GroupTree : public GroupsFixture
{
protected:
    void SetUp() override
    {
        // Must run first: the ids of the base rows, such as drafts used below, come from the
        // inherited set-up.
        GroupsFixture::SetUp();
        // one root per section: the fixture's, not the reference data's
        exec("delete from cm_LibraryGroup where Name = 'All library items'");
        root = idOf("cm_LibraryGroup", "All");
        // The condition leaves the root out, or it would become its own parent.
        exec(QStringLiteral("update cm_LibraryGroup set Parent_id = %1 where IsRoot = 0").arg(root));
        // Drafts belongs to user 16; a private group of user 16 and a
        // dynamic group of user 15
        exec(QStringLiteral("update cm_LibraryGroup set Owner_id = 16 where id = %1").arg(drafts));
        exec(QStringLiteral("insert into cm_LibraryGroup (Name, Parent_id, IsRoot, IsPrivate, Owner_id, IsFiltered) "
                            "values ('Secret', %1, 0, 1, 16, 0), ('Recent', %1, 0, 0, 15, 1)")
                 .arg(root));
        // The database hands out the ids on insert, so they are read back by name; each name must
        // therefore stay unique in the table.
        secret = idOf("cm_LibraryGroup", "Secret");
        recent = idOf("cm_LibraryGroup", "Recent");
        // Comes last, since it loads the tree and the record list from the rows as they are now.
        assemble();
    }

    // Returns the names in data set order, so comparing the whole list checks the sorting as well
    // as the contents.
    QStringList treeNames()
    {
        QStringList names;
        DataSet& g = tree->Groups();
        for (int r = 0; r < g.recordCount(); ++r)
            names << g.storedValue(r, g.fieldByName(QStringLiteral("Name")).index()).toString();
        return names;
    }
    // A row number is good only until the tree is loaded again or a group moves, so the tests ask
    // for it at each use.
    int rowOf(qint64 id) { return tree->Tree().model()->rowOfKey(id); }

    qint64 root = 0, secret = 0, recent = 0;
};

// Drafts belongs to another user but is not private, so it is listed. Secret is private and stays
// out until its owner, user 16, logs in and the tree is refreshed.
TEST_F(GroupTree, ListsPublicAndOwnGroupsByNameWithTheirCounts)
{
    EXPECT_EQ(treeNames(), (QStringList{QStringLiteral("All"), QStringLiteral("Drafts"), QStringLiteral("Manuals"),
                                        QStringLiteral("Recent")}));
    EXPECT_EQ(tree->GetGroupId(), root) << "the root is current after loading";
    EXPECT_TRUE(tree->GetIsRoot());
    EXPECT_EQ(tree->Tree().valueAt(rowOf(manuals), QStringLiteral("ItemsCount")).toInt(), 2);
    login(16, false);
    tree->Refresh();
    EXPECT_TRUE(treeNames().contains(QStringLiteral("Secret")));
    EXPECT_EQ(tree->GetGroupId(), root) << "the current group stays current";
}

TEST_F(GroupTree, OnlyOwnersAndAdministratorsChangeGroupsAndNeverTheRoot)
{
    // change stands for editing and deleting the group, add for creating a group below it, drop
    // for putting records into it. The three are independent of each other, hence three columns.
    struct Case { const char* name; int user; bool admin; qint64 group; bool change; bool add; bool drop; };
    // The second and third rows mirror each other: an own dynamic group may be changed but takes
    // no records, while someone else's plain group takes records but may not be changed. The table
    // is built inside the test because the ids exist only after SetUp.
    const Case cases[] = {
        {"root", 15, false, root, false, true, false},
        {"own dynamic group", 15, false, recent, true, true, false},
        {"someone else's group", 15, false, drafts, false, true, true},
        {"group without owner", 15, false, manuals, false, true, true},
        {"administrator on a group without owner", 5, true, manuals, true, true, true},
        {"administrator on the root", 5, true, root, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.user, c.admin);
        tree->LocateId(c.group);
        // The menu items keep their enabled state between cases, so it is worked out again for
        // this user and this group before they are compared.
        tree->UpdateMenu();
        EXPECT_EQ(tree->CanChangeGroup(), c.change);
        // an administrator renames the root, which is never moved or deleted
        EXPECT_EQ(tree->pmiEditGroup().isEnabled(), c.change || (c.admin && c.group == root));
        EXPECT_EQ(tree->pmiDeleteGroup().isEnabled(), c.change);
        EXPECT_EQ(tree->CanAddGroup(), c.add);
        EXPECT_EQ(tree->CanDropOn(rowOf(c.group)), c.drop);
    }
    // The last case left an administrator on the root, where adding was allowed, so the refusal
    // now comes from the read-only state alone. UpdateMenu is not called here: SetReadOnly has to
    // bring the menu up to date itself.
    tree->SetReadOnly(true);
    EXPECT_FALSE(tree->CanAddGroup());
    EXPECT_FALSE(tree->pmiAddGroup().isEnabled());
}

TEST_F(GroupTree, AGroupNeverMovesIntoItselfOrItsSubtree)
{
    login(5, true);
    tree->LocateId(manuals);
    // Stands in for the edit dialog. Returning true makes ShowGroupEditForm post the record, false
    // would cancel it.
    tree->dialog = [](DataSet& g) {
        g.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Chapter"));
        return true;
    };
    ASSERT_TRUE(tree->AddGroup());
    // The new group becomes the current one, which is how its id is found here.
    const qint64 chapter = tree->GetGroupId();
    EXPECT_EQ(scalar(QStringLiteral("select Parent_id from cm_LibraryGroup where id = %1").arg(chapter)).toLongLong(),
              manuals);
    EXPECT_EQ(scalar(QStringLiteral("select IsPrivate from cm_LibraryGroup where id = %1").arg(chapter)).toInt(), 0);
    // Code 0 allows the move and each refusal has its own code. Chapter lies below Manuals at this
    // point, so Manuals into Chapter gives 4: the two would hold each other and lose their link to
    // the root. The ids are variants so that a missing one can be passed as null.
    const struct { const char* name; QVariant group, parent; int code; } moves[] = {
        {"no group", QVariant(), manuals, 1},
        {"no new parent", manuals, QVariant(), 2},
        {"onto itself", manuals, manuals, 3},
        {"into its own subgroup", manuals, chapter, 4},
        {"elsewhere", chapter, drafts, 0},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(tree->CheckMoveById(m.group, m.parent), m.code);
    }
    MessageBoxRecorder boxes;
    // CheckMoveById only returned the code; MoveGroup turns the same refusal into exactly one
    // message box and leaves the group in place.
    EXPECT_FALSE(tree->MoveGroup(manuals, chapter));
    EXPECT_EQ(boxes.texts(), QStringList{TfmGroupsTemplate::GetMoveErrorText(4)});
    EXPECT_TRUE(tree->MoveGroup(chapter, drafts));
    EXPECT_EQ(scalar(QStringLiteral("select Parent_id from cm_LibraryGroup where id = %1").arg(chapter)).toLongLong(),
              drafts);
    // a node dragged onto its own subgroup is not even accepted
    TreeDropInfo drag;
    drag.fromSelf = true;
    // The move above put Chapter below Drafts, so this is the subgroup case again, now asked as a
    // drag. The fields are filled in by hand, as no mouse is involved.
    drag.draggedRow = rowOf(drafts);
    drag.targetRow = rowOf(chapter);
    drag.targetKey = chapter;
    EXPECT_FALSE(tree->Tree().canDrop(drag));
    // Only the target changes. Manuals no longer has anything to do with Drafts, so the same
    // dragged row is accepted.
    drag.targetRow = rowOf(manuals);
    drag.targetKey = manuals;
    EXPECT_TRUE(tree->Tree().canDrop(drag));
}

// The change log of a moved group names the one field that changed, in the
// user's language: its new parent, and not the owner it never had.
TEST_F(GroupTree, TheChangeLogOfAMovedGroupNamesItsNewParentOnly)
{
    Dictionary::instance().load(BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::Russian);
    // The dictionary is shared by the whole process. The guard puts English back even when an
    // ASSERT leaves the test early, so later tests do not see Russian texts.
    const auto english = qScopeGuard([] {
        Dictionary::instance().load(QString());
        Dictionary::instance().setLanguage(Dictionary::English);
    });
    login(5, true);
    // Manuals has no owner (a public group of the first installation)
    ASSERT_TRUE(scalar(QStringLiteral("select Owner_id from cm_LibraryGroup where id = %1").arg(manuals)).isNull());
    ASSERT_TRUE(tree->MoveGroup(manuals, drafts));
    // The newest entry is taken and its whole text compared, so a second field reported as
    // changed, such as the empty owner, would fail the test.
    EXPECT_EQ(scalar(QStringLiteral("select Description from cm_ChangeLog where TableName = 'cm_LibraryGroup' "
                                    "and Action_id = 2 and Subj_id = %1 order by id desc")
                         .arg(manuals))
                  .toString(),
              QStringLiteral("Входит в (Parent_id) = %1\r\n").arg(drafts));
}

TEST_F(GroupTree, ADeletedGroupTakesItsSubgroupsAndTheirLinks)
{
    login(5, true);
    exec(QStringLiteral("insert into cm_LibraryGroup (Name, Parent_id, IsRoot, IsPrivate, Owner_id, IsFiltered) values "
                        "('Chapter', %1, 0, 0, 5, 0)").arg(manuals));
    const qint64 chapter = idOf("cm_LibraryGroup", "Chapter");
    // another user's private group below it: not in the tree, still deleted
    exec(QStringLiteral("update cm_LibraryGroup set Parent_id = %1 where id = %2").arg(chapter).arg(secret));
    // With the update above the chain is Manuals, Chapter, Secret. Each of the two lower groups
    // gets a link, so a deletion that stopped one level short would leave a row behind.
    exec(QStringLiteral("insert into cm_LibraryItemInGroup (Group_id, Item_id) values (%1, %2), (%3, %4)")
             .arg(chapter).arg(gamma).arg(secret).arg(delta));
    tree->Refresh();
    tree->LocateId(manuals);
    MessageBoxRecorder boxes;
    // DeleteGroup asks for confirmation, so the answer has to be waiting before the call.
    boxes.answerWith({mbYes});
    ASSERT_TRUE(tree->DeleteGroup());
    EXPECT_EQ(count(QStringLiteral("cm_LibraryGroup"),
                    QStringLiteral("id in (%1, %2, %3)").arg(manuals).arg(chapter).arg(secret)), 0);
    // Counts the whole table: the two links Manuals started with and the two inserted above must
    // all be gone.
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup")), 0);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem")), 4) << "the records stay";
    EXPECT_FALSE(treeNames().contains(QStringLiteral("Manuals")));
    // A dash in the log means that the event carried no value.
    EXPECT_TRUE(treeEvents.events.contains(QStringLiteral("103:-")));
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = 'cm_LibraryGroup' and Action_id = 3 "
                                                                   "and Subj_id in (%1, %2, %3)")
                                                        .arg(manuals).arg(chapter).arg(secret)),
              3)
        << "every group through the record writer";
}

// The chain is Mine, Mine too, Secret. The first two belong to user 15, but the private group at
// the end belongs to user 16 and blocks the deletion of the whole branch.
TEST_F(GroupTree, AUserDeletesHisGroupOnlyWithSubgroupsHeMayDelete)
{
    exec(QStringLiteral("insert into cm_LibraryGroup (Name, Parent_id, IsRoot, IsPrivate, Owner_id, IsFiltered) values "
                        "('Mine', %1, 0, 1, 15, 0)").arg(root));
    const qint64 mine = idOf("cm_LibraryGroup", "Mine");
    exec(QStringLiteral("insert into cm_LibraryGroup (Name, Parent_id, IsRoot, IsPrivate, Owner_id, IsFiltered) values "
                        "('Mine too', %1, 0, 1, 15, 0)").arg(mine));
    const qint64 mineToo = idOf("cm_LibraryGroup", "Mine too");
    // another user's private group below it, which this user does not even see
    exec(QStringLiteral("update cm_LibraryGroup set Parent_id = %1 where id = %2").arg(mineToo).arg(secret));
    exec(QStringLiteral("insert into cm_LibraryItemInGroup (Group_id, Item_id) values (%1, %2), (%3, %4)")
             .arg(mineToo).arg(gamma).arg(secret).arg(delta));
    login(15, false);
    tree->Refresh();
    tree->LocateId(mine);
    const int groups = count(QStringLiteral("cm_LibraryGroup"));
    MessageBoxRecorder boxes;
    EXPECT_FALSE(tree->DeleteGroup());
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryGroup")), groups) << "nothing deleted";
    // Both links are still there, one in each subgroup, so the refusal came before any part of the
    // branch was touched.
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("Group_id in (%1, %2)").arg(mineToo).arg(secret)),
              2);

    // The tree is not refreshed after this, yet the next DeleteGroup succeeds. The check for
    // foreign subgroups therefore has to look in the database at the time of the call and not in
    // the loaded rows.
    exec(QStringLiteral("update cm_LibraryGroup set Parent_id = %1 where id = %2").arg(root).arg(secret));
    boxes.clear();
    boxes.answerWith({mbYes});
    ASSERT_TRUE(tree->DeleteGroup());
    EXPECT_EQ(count(QStringLiteral("cm_LibraryGroup"), QStringLiteral("id in (%1, %2)").arg(mine).arg(mineToo)), 0);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryGroup"), QStringLiteral("id = %1").arg(secret)), 1);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("Group_id = %1").arg(secret)), 1);
    // Only the link of gamma in Mine too was removed, which makes one entry. The link of delta
    // stays with Secret, now below the root.
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = 'cm_LibraryItemInGroup' and Action_id = 3")),
              1);
}

TEST_F(GroupTree, AGroupChangeAnnouncesTheGroupOnce)
{
    // Assembling the window has already sent events; they are dropped so that whole lists can be
    // compared from here on.
    treeEvents.events.clear();
    tree->LocateId(manuals);
    EXPECT_EQ(treeEvents.events, QStringList{QStringLiteral("100:%1").arg(manuals)});
    treeEvents.events.clear();
    tree->Refresh();
    EXPECT_EQ(treeEvents.events, QStringList{QStringLiteral("104:-")}) << "the same group is still current";
    // The rows go behind the tree's back, links before their group, so the next Refresh finds that
    // its current group has vanished.
    exec(QStringLiteral("delete from cm_LibraryItemInGroup where Group_id = %1").arg(manuals));
    exec(QStringLiteral("delete from cm_LibraryGroup where id = %1").arg(manuals));
    treeEvents.events.clear();
    tree->Refresh();
    // An ASSERT, because the next line reads the first entry and must not run on an empty list.
    // The test does not know which group becomes current, so it asks the tree for the id.
    ASSERT_EQ(treeEvents.events.size(), 2);
    EXPECT_EQ(treeEvents.events[0], QStringLiteral("100:%1").arg(tree->GetGroupIdValue().toString()))
        << "a refresh that changes the group announces the new one by its id";
}

TEST_F(GroupTree, RowsDroppedOnAPlainGroupJoinIt)
{
    DataGrid& grid = m_frame->GetGrid();
    // The fixture answers the drop event with PutSelectedInGroup, which takes the rows from the
    // record list and not from draggedKeys. The record made current here and the dragged key must
    // therefore be the same.
    ASSERT_TRUE(m_frame->LocateId(delta));
    TreeDropInfo drop;
    drop.source = &grid;
    drop.draggedKeys = {delta};
    for (qint64 target : {root, recent}) {
        drop.targetRow = rowOf(target);
        drop.targetKey = target;
        EXPECT_FALSE(tree->Tree().canDrop(drop)) << "not on the root nor a dynamic group";
    }
    drop.targetRow = rowOf(manuals);
    drop.targetKey = manuals;
    ASSERT_TRUE(tree->Tree().canDrop(drop));
    // Sent by hand in place of a mouse drop. The tree turns it into its own event with the group's
    // id, and the fixture's listener then has the record list store the link.
    Q_EMIT tree->Tree().dropped(drop);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"),
                    QStringLiteral("Group_id = %1 and Item_id = %2").arg(manuals).arg(delta)), 1);
    // Manuals started with two records, so delta makes three.
    EXPECT_EQ(tree->Tree().valueAt(rowOf(manuals), QStringLiteral("ItemsCount")).toInt(), 3)
        << "the tree was refreshed";
}

TEST_F(GroupTree, TheRecordsGroupsListTakesItOutOfSelectedGroups)
{
    // Alpha is now in two groups, beta in one and gamma in none, which gives the counts 2, 1 and 0
    // checked below.
    exec(QStringLiteral("insert into cm_LibraryItemInGroup (Group_id, Item_id) values (%1, %2)").arg(drafts).arg(alpha));
    TfmItemGroups groups(nullptr);
    EventLog log;
    groups.GetDispatcher().AddListener(&log);
    groups.Initialize(10);
    groups.SetSubjectId(beta);
    EXPECT_EQ(groups.GetDataSet().recordCount(), 1);
    groups.SetSubjectId(gamma);
    EXPECT_EQ(groups.GetDataSet().recordCount(), 0);
    EXPECT_FALSE(groups.btnDelete().isEnabled());
    groups.SetSubjectId(alpha);
    ASSERT_EQ(groups.GetDataSet().recordCount(), 2);
    EXPECT_TRUE(groups.btnDelete().isEnabled());
    groups.Grid().selectAll();
    MessageBoxRecorder boxes;
    boxes.answerWith({mbYes});
    groups.DeleteSelected();
    EXPECT_EQ(groups.GetDataSet().recordCount(), 0);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("Item_id = %1").arg(alpha)), 0);
    // Beta shares a group with alpha's kind of link but was not the subject, so its row must
    // survive.
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("Item_id = %1").arg(beta)), 1);
    // Two links were removed, but listeners hear of it once.
    EXPECT_EQ(log.events, QStringList{QStringLiteral("601:-")});
    groups.SetReadOnly(true);
    EXPECT_FALSE(groups.CanDelete());
    // log was declared after groups and so is destroyed before it; the dispatcher must not keep a
    // pointer to it.
    groups.GetDispatcher().RemoveListener(&log);
}

TEST_F(GroupTree, AContactGroupBecomesDynamicOnlyWhenNothingUsesIt)
{
    // Gives group 11 a use other than members, so that the second case can only be refused because
    // of the rights record.
    exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (100, null, 11, 1, 0)");
    ClientDataSet& groups = dmMain->cdGroup();
    if (!groups.isActive())
        groups.open();
    // A null message means that the change is allowed and no box appears; otherwise the text is a
    // key that is translated before comparing.
    const struct { const char* name; qint64 group; const char* message; } cases[] = {
        {"a group with members", 7, "msgCantMakeDynamicGroup_GroupMustBeEmpty"},
        {"a group named in company rights", 11, "Section/Lookup Company contain record with access rights for current group."},
        {"an unused group", 8, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(groups.locate(QStringLiteral("id"), c.group));
        TfrmGroupEdit dialog;
        dialog.dsMainEdit()->setDataSet(&groups);
        dialog.chDynamic()->setChecked(true);
        MessageBoxRecorder boxes;
        EXPECT_EQ(dialog.DynamicAllowed(), c.message == nullptr);
        EXPECT_EQ(boxes.texts(), c.message ? QStringList{TranslateText(QString::fromLatin1(c.message))} : QStringList());
        // The data set outlives the dialog, so it is detached first. The cancel after it drops any
        // edit begun by the check box, and the next case starts from stored values.
        dialog.dsMainEdit()->setDataSet(nullptr);
        groups.cancel();
    }
}

} // namespace
} // namespace vcrm::test
