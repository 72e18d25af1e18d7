// The group tree over the company and contact group lists of the shared
// lookup module: what each user sees with its member counts, who deletes
// what (subgroups and memberships through the record writer, or nothing),
// and records dropped on a group.
#include "GroupsFixture.h"

#include "core/RightsFixture.h"
#include "core/TdmMain.h"
#include "framework/groups/TGroupTreeRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"
#include "platform/i18n/TranslateText.h"

#include <QAction>

namespace vcrm::test {
namespace {

// Company groups below the root "All companies":
//   Clients    public                 members Alpha, Beta
//   Own        private of User (15)   member Alpha
//     Own sub  private of User        member Gamma
//   Shared     private of User
//     Hidden   private of Other (16)  member Beta
//   Public     public
//     Secret   private of Other       member Gamma
//   Smart      public, dynamic
class SharedGroupList : public RightsFixture
{
protected:
    // Builds the groups and memberships drawn above. Tests that never call login() work as User
    // (15), the owner of Own and Shared.
    void SetUp() override
    {
        RightsFixture::SetUp();
        root = id("cm_CompanyGroup", "All companies");
        // A parent has to stand before its subgroups, because its id is looked up by name while
        // inserting. A null parent means the root, and owner 0 is stored as null.
        const struct { const char* name; const char* parent; int priv; int owner; int dynamic; } groups[] = {
            {"Clients", nullptr, 0, 0, 0}, {"Own", nullptr, 1, 15, 0},    {"Own sub", "Own", 1, 15, 0},
            {"Shared", nullptr, 1, 15, 0}, {"Hidden", "Shared", 1, 16, 0}, {"Public", nullptr, 0, 0, 0},
            {"Secret", "Public", 1, 16, 0}, {"Smart", nullptr, 0, 0, 1},
        };
        for (const auto& g : groups) {
            const qint64 parent = g.parent ? id("cm_CompanyGroup", g.parent) : root;
            exec(QStringLiteral("insert into cm_CompanyGroup (Name, parent_id, IsRoot, IsPrivate, Owner_id, IsFiltered) "
                                "values ('%1', %2, 0, %3, %4, %5)")
                     .arg(QString::fromLatin1(g.name))
                     .arg(parent)
                     .arg(g.priv)
                     .arg(g.owner ? QString::number(g.owner) : QStringLiteral("null"))
                     .arg(g.dynamic));
        }
        // Six memberships in all, the number the delete tests subtract from. 100 is Alpha, 101
        // Beta and 102 Gamma.
        const struct { const char* group; int company; } members[] = {
            {"Clients", 100}, {"Clients", 101}, {"Own", 100}, {"Own sub", 102}, {"Hidden", 101}, {"Secret", 102}};
        for (const auto& m : members)
            exec(QStringLiteral("insert into cm_CompanyInGroup (Company_id, CompanyGroup_id) values (%1, %2)")
                     .arg(m.company)
                     .arg(id("cm_CompanyGroup", m.group)));
        // Empties the log after the setup, so a test can count its own entries from zero.
        exec("delete from cm_ChangeLog");
        rules = TSharedGroupListRules::ForCompanyGroups();
        // Hands the question whether the focused company may be changed to a plain flag, which
        // tests set directly. The callback captures this, so the flag is read at the time of the
        // question.
        rules->CurrentRecordEditable = [this] { return recordEditable; };
    }

    void TearDown() override
    {
        // A test that never opened a tree has none. Otherwise the listener is taken off while the
        // dispatcher can still be reached through the tree.
        if (tree)
            tree->GetDispatcher().RemoveListener(&events);
        // The tree goes before the grid, since the grid is its drop source, and both go before the
        // base takes down what their data rests on.
        tree.reset();
        grid.reset();
        RightsFixture::TearDown();
    }

    // Looks a record up by name, so names in the test data have to be unique within a table.
    qint64 id(const char* table, const char* name)
    {
        return scalar(QStringLiteral("select id from %1 where Name = '%2'")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(name)))
            .toLongLong();
    }

    // The tree as a section sets it up over dmMain's list, for the user now
    // logged in (the list is read again for him).
    ScriptedGroupTree& openTree(ClientDataSet& list, std::shared_ptr<TGroupTreeRules> listRules, int section)
    {
        list.close();
        // Replacing the tree destroys the one before it. This comes ahead of the new grid below,
        // so no tree is left pointing at a destroyed drop source.
        tree = std::make_unique<ScriptedGroupTree>(nullptr);
        tree->GetDispatcher().AddListener(&events);
        grid = std::make_unique<DataGrid>();
        tree->SetDropSource(grid.get());
        // Comes last: listener and drop source are in place by the time the list is opened and the
        // first group becomes current.
        tree->SetGroupList(list, std::move(listRules), section);
        return *tree;
    }
    // The same rules object is shared by every company tree of a test, so the
    // CurrentRecordEditable callback set in SetUp holds for each of them.
    ScriptedGroupTree& openCompanyTree() { return openTree(dmMain->cdCompanyGroup(), rules, 1); }

    // Reads the stored rows by index and so leaves the current group where it is. The expected
    // lists in the tests are in the order the list itself has.
    QStringList names()
    {
        QStringList list;
        DataSet& g = tree->Groups();
        for (int r = 0; r < g.recordCount(); ++r)
            list << g.storedValue(r, g.fieldByName(QStringLiteral("Name")).index()).toString();
        return list;
    }
    int rowOf(qint64 group) { return tree->Tree().model()->rowOfKey(group); }
    // Counts entries with Action_id 3, the ones written for deletes, for the given ids. They show
    // that rows went through the record writer and not through plain SQL.
    int changeLog(const char* table, const QString& subjects)
    {
        return count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = '%1' and Action_id = 3 and Subj_id in (%2)")
                                                          .arg(QString::fromLatin1(table), subjects));
    }
    // Joined for an SQL "in (...)". Must be called before a delete, as the ids are found through
    // the names and those are gone afterwards.
    QString ids(std::initializer_list<const char*> groups)
    {
        QStringList list;
        for (const char* g : groups)
            list << QString::number(id("cm_CompanyGroup", g));
        return list.join(u',');
    }

    // Kept here as well as in the tree, because a test opens several trees in turn with the same
    // rules.
    std::shared_ptr<TSharedGroupListRules> rules;
    bool recordEditable = false;
    std::unique_ptr<DataGrid> grid;
    std::unique_ptr<ScriptedGroupTree> tree;
    EventLog events;
    qint64 root = 0;
};

// A private group is visible to its owner and to no one else, not even an administrator. A visible
// group may therefore hide a subgroup: User sees Shared but not Hidden.
TEST_F(SharedGroupList, EachUserSeesThePublicGroupsAndHisOwnWithTheirMemberCounts)
{
    const struct {
        const char* name;
        int user;
        bool admin;
        bool contacts;
        QStringList seen;
    } cases[] = {
        {"companies, their owner", 15, false, false,
         {"All companies", "Clients", "Own", "Own sub", "Public", "Shared", "Smart"}},
        {"companies, another user", 16, false, false,
         {"All companies", "Clients", "Hidden", "Public", "Secret", "Smart"}},
        {"companies, an administrator", 5, true, false, {"All companies", "Clients", "Public", "Smart"}},
        {"contacts, their owner", 15, false, true, {"All contacts", "Dynamic", "Mine", "Sales"}},
        {"contacts, another user", 16, false, true, {"All contacts", "Dynamic", "Sales", "Theirs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.user, c.admin);
        // Contact groups use the same tree class with other rules and another list. The groups
        // expected for them are not created in this fixture's own SetUp.
        if (c.contacts)
            openTree(dmMain->cdGroup(), TSharedGroupListRules::ForContactGroups(), 2);
        else
            openCompanyTree();
        EXPECT_EQ(names(), c.seen);
        EXPECT_TRUE(tree->GetIsRoot()) << "the root is current";
    }
    // The loop ended with another user, so User logs in again before the counts are read.
    login(15, false);
    openCompanyTree();
    // A group counts its direct members. Own shows 1 although its subgroup has a member too, and
    // Shared shows 0 although Hidden below it holds Beta.
    const struct { const char* group; int members; } counts[] = {{"Clients", 2}, {"Own", 1}, {"Own sub", 1}, {"Shared", 0}};
    for (const auto& c : counts)
        EXPECT_EQ(tree->Tree().valueAt(rowOf(id("cm_CompanyGroup", c.group)), QStringLiteral("MemCount")).toInt(),
                  c.members)
            << c.group;
    // A row of zero or more means the group is in the tree. This is checked first, because the
    // next check reads a value from that row.
    EXPECT_EQ(tree->Tree().model()->rowOfKey(id("cm_CompanyGroup", "Own sub")) >= 0, true);
    EXPECT_EQ(tree->Tree().valueAt(rowOf(id("cm_CompanyGroup", "Own sub")), QStringLiteral("parent_id")).toLongLong(),
              id("cm_CompanyGroup", "Own"))
        << "the tree follows the list's parent column";
}

// The menu is worked out from the current group, so each case makes the group current and then
// updates the menu.
TEST_F(SharedGroupList, APrivateGroupIsItsOwnersAndAPublicOneTheAdministrators)
{
    // The last column tells whether the group may be both edited and deleted. The administrator's
    // root is the one case where the two differ.
    const struct { const char* name; int user; bool admin; const char* group; bool change; } cases[] = {
        {"own private group", 15, false, "Own", true},
        {"public group", 15, false, "Clients", false},
        {"the root", 15, false, "All companies", false},
        {"public group, administrator", 5, true, "Clients", true},
        {"the root, administrator", 5, true, "All companies", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.user, c.admin);
        openCompanyTree();
        tree->LocateId(id("cm_CompanyGroup", c.group));
        tree->UpdateMenu();
        // an administrator renames the root, which is never deleted
        EXPECT_EQ(tree->pmiEditGroup().isEnabled(), c.change || (c.admin && QLatin1String(c.group) == QLatin1String("All companies")));
        EXPECT_EQ(tree->pmiDeleteGroup().isEnabled(), c.change);
        EXPECT_TRUE(tree->pmiAddGroup().isEnabled()) << "a group may be added anywhere";
    }
}

TEST_F(SharedGroupList, DeletingOwnGroupTakesOwnSubgroupsWithMembershipsThroughTheWriter)
{
    openCompanyTree();
    tree->LocateId(id("cm_CompanyGroup", "Own"));
    // Taken while the groups still exist, since they can no longer be found by name after the
    // delete.
    const QString gone = ids({"Own", "Own sub"});
    MessageBoxRecorder boxes;
    boxes.answerWith({mbYes});
    ASSERT_TRUE(tree->DeleteGroup());
    // The question carries the counts: 1 subgroup, Own sub, and 2 memberships, Alpha in Own and
    // Gamma in Own sub.
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("Are you sure you want to delete group %1?"))
                                             .arg(QStringLiteral("'Own'"))
                                         + u'\n'
                                         + TranslateText(QStringLiteral("msgDeleteGroupWhatGoes")).arg(1).arg(2)})
        << "his own subgroup and the two memberships, no one else's group";
    EXPECT_EQ(count(QStringLiteral("cm_CompanyGroup"), QStringLiteral("id in (%1)").arg(gone)), 0);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInGroup"), QStringLiteral("CompanyGroup_id in (%1)").arg(gone)), 0);
    // Six memberships less the two that went.
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInGroup")), 4) << "other groups keep their members";
    EXPECT_EQ(count(QStringLiteral("cm_Company")), 3) << "the companies stay";
    // One log entry for each deleted group; the two memberships are logged in the same way below.
    // A delete left to the database alone would not show up here.
    EXPECT_EQ(changeLog("cm_CompanyGroup", gone), 2);
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = 'cm_CompanyInGroup' and Action_id = 3")),
              2);
    EXPECT_FALSE(names().contains(QStringLiteral("Own sub")));
    EXPECT_TRUE(events.events.contains(QStringLiteral("103:-")));
}

// The subgroup that blocks the delete is Hidden, which belongs to Other and is not shown to User.
// The check therefore has to look at the stored groups and not at the visible tree.
TEST_F(SharedGroupList, AnotherUsersPrivateSubgroupRefusesTheDeleteAndKeepsEverything)
{
    openCompanyTree();
    tree->LocateId(id("cm_CompanyGroup", "Shared"));
    ASSERT_TRUE(tree->CanChangeGroup()) << "the group itself is the user's";
    // Counted before the attempt, so that a delete stopped halfway would show.
    const int groups = count(QStringLiteral("cm_CompanyGroup"));
    MessageBoxRecorder boxes;
    EXPECT_FALSE(tree->DeleteGroup());
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgCantDeleteGroupWithOthersSubgroups"))
                                             .arg(QStringLiteral("'Shared'"))})
        << "refused before the question is asked";
    EXPECT_EQ(count(QStringLiteral("cm_CompanyGroup")), groups);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInGroup")), 6);
    // Nothing was deleted and then put back either: the log has been empty since SetUp.
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 0);
    EXPECT_EQ(tree->GetGroupName(), QStringLiteral("Shared"));
}

// An administrator may delete other users' private subgroups, which he does
// not see in the tree: the tree's "Delete group" command first says what goes
// with the group and that some of it is other users' private groups, and its
// default answer deletes nothing.
TEST_F(SharedGroupList, AnAdministratorDeletesTheWholeSubtreeOnlyAfterBeingToldWhatGoes)
{
    login(5, true);
    openCompanyTree();
    tree->LocateId(id("cm_CompanyGroup", "Public"));
    // Secret is found because ids() asks the database and not the tree.
    const QString gone = ids({"Public", "Secret"});
    ASSERT_FALSE(names().contains(QStringLiteral("Secret"))) << "the administrator does not see it";
    // Three lines: the question, then 1 subgroup and 1 membership (Secret with Gamma; Public has
    // no members of its own), then the 1 private group of another user among them.
    const QString question = TranslateText(QStringLiteral("Are you sure you want to delete group %1?"))
                                 .arg(QStringLiteral("'Public'"))
                             + u'\n' + TranslateText(QStringLiteral("msgDeleteGroupWhatGoes")).arg(1).arg(1) + u'\n'
                             + TranslateText(QStringLiteral("msgDeleteGroupOthersPrivate")).arg(1);
    tree->UpdateMenu();
    ASSERT_TRUE(tree->pmiDeleteGroup().isEnabled());
    // No answer is scripted for the first try, so the recorder takes the question's default.
    MessageBoxRecorder boxes;
    // the default button keeps everything
    tree->pmiDeleteGroup().trigger();
    EXPECT_EQ(boxes.texts(), QStringList{question});
    EXPECT_EQ(count(QStringLiteral("cm_CompanyGroup"), QStringLiteral("id in (%1)").arg(gone)), 2);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInGroup")), 6);
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog")), 0);
    EXPECT_EQ(tree->GetGroupName(), QStringLiteral("Public"));
    // No keeps everything too
    boxes.clear();
    // The recorder was cleared just before, so the comparison below covers this one command. The
    // same question has to be asked in full each time.
    boxes.answerWith({mbNo});
    tree->pmiDeleteGroup().trigger();
    EXPECT_EQ(boxes.texts(), QStringList{question});
    EXPECT_EQ(count(QStringLiteral("cm_CompanyGroup"), QStringLiteral("id in (%1)").arg(gone)), 2);
    // Yes takes the subtree with its memberships
    boxes.clear();
    boxes.answerWith({mbYes});
    tree->pmiDeleteGroup().trigger();
    EXPECT_EQ(boxes.texts(), QStringList{question});
    // Both groups are gone, including the one the administrator could not see.
    EXPECT_EQ(count(QStringLiteral("cm_CompanyGroup"), QStringLiteral("id in (%1)").arg(gone)), 0);
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInGroup"), QStringLiteral("CompanyGroup_id in (%1)").arg(gone)), 0);
    // Six memberships less the one of Secret.
    EXPECT_EQ(count(QStringLiteral("cm_CompanyInGroup")), 5) << "other groups keep their members";
    EXPECT_EQ(changeLog("cm_CompanyGroup", gone), 2);
    EXPECT_FALSE(names().contains(QStringLiteral("Public")));
}

// First asks canDrop for several targets, then performs the last drop and looks at what was
// stored.
TEST_F(SharedGroupList, RecordsDroppedOnAPlainGroupJoinItOnce)
{
    // the user may change both companies he drops on the public group
    exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(100, 15, null, 1, 1), (102, 15, null, 1, 1)");
    openCompanyTree();
    // One drop is reused through the whole test. After the loop it still points at Clients and
    // recordEditable is still true, which the real drop below relies on. A new last row in the
    // table would change the target of that drop.
    TreeDropInfo drop;
    drop.source = grid.get();
    drop.draggedKeys = {qlonglong(100), qlonglong(102)};
    // The root and a dynamic group take no records, whatever the rights. For the others it depends
    // on the owner: a private group of one's own accepts a company one may not edit, a public
    // group does not.
    const struct { const char* name; const char* group; bool editable; bool accepted; } cases[] = {
        {"the root", "All companies", true, false},
        {"a dynamic group", "Smart", true, false},
        {"a public group, the company not editable", "Clients", false, false},
        {"the user's private group, the company not editable", "Own", false, true},
        {"a public group, the company editable", "Clients", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recordEditable = c.editable;
        drop.targetKey = id("cm_CompanyGroup", c.group);
        drop.targetRow = rowOf(drop.targetKey.toLongLong());
        EXPECT_EQ(tree->Tree().canDrop(drop), c.accepted);
    }
    const qint64 clients = id("cm_CompanyGroup", "Clients");
    // Clears what opening the tree has put there, so the event found below comes from the drop.
    events.events.clear();
    // Sent by hand in place of a mouse drag, so the handler runs without canDrop being asked
    // again.
    Q_EMIT tree->Tree().dropped(drop);
    EXPECT_EQ(column(QStringLiteral("select Company_id from cm_CompanyInGroup where CompanyGroup_id = %1 "
                                    "order by Company_id")
                         .arg(clients)),
              (QStringList{"100", "101", "102"}))
        << "Alpha was a member already";
    // Two companies were dropped, but 100 was in the group already. A single insert, for 102, is
    // logged.
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = 'cm_CompanyInGroup' and Action_id = 1")),
              1);
    EXPECT_EQ(tree->Tree().valueAt(rowOf(clients), QStringLiteral("MemCount")).toInt(), 3) << "the tree was refreshed";
    EXPECT_TRUE(events.events.contains(QStringLiteral("105:%1").arg(clients)));
}

} // namespace
} // namespace vcrm::test

namespace vcrm::test {
namespace {

// Moving needs the right to change the dragged group; the target may be someone else's, as with
// Own under the public Clients.
TEST_F(SharedGroupList, GroupsAreDraggedUnderOthersByWhoMayChangeThem)
{
    // Two refusals protect the tree itself and hold for whoever asks: a group can't go onto itself
    // or below its own subgroup, as either would make a loop in the parent ids.
    const struct { const char* name; int user; bool admin; const char* dragged; const char* target; bool accepted; } cases[] = {
        {"own private group under another own", 15, false, "Own sub", "Shared", true},
        {"own private group under a public one", 15, false, "Own", "Clients", true},
        {"a public group, not administrator", 15, false, "Clients", "Own", false},
        {"a group into its own subtree", 15, false, "Own", "Own sub", false},
        {"a group onto itself", 5, true, "Public", "Public", false},
        {"a public group, administrator", 5, true, "Public", "Clients", true},
        {"the root, administrator", 5, true, "All companies", "Clients", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.user, c.admin);
        openCompanyTree();
        TreeDropInfo drag;
        // Marks the drag as a group moved within the tree. Without it the keys would stand for
        // records to be added, as in the drops from the grid.
        drag.fromSelf = true;
        drag.source = &tree->Tree();
        drag.draggedRow = rowOf(id("cm_CompanyGroup", c.dragged));
        drag.draggedKeys = {id("cm_CompanyGroup", c.dragged)};
        drag.targetKey = id("cm_CompanyGroup", c.target);
        drag.targetRow = rowOf(drag.targetKey.toLongLong());
        EXPECT_EQ(tree->Tree().canDrop(drag), c.accepted);
    }
    // the drop writes the new parent through the list's writer
    login(15, false);
    // Opened again for User, because the last case left the administrator logged in with his own
    // view of the list.
    openCompanyTree();
    TreeDropInfo drag;
    drag.fromSelf = true;
    drag.source = &tree->Tree();
    drag.draggedRow = rowOf(id("cm_CompanyGroup", "Own sub"));
    drag.draggedKeys = {id("cm_CompanyGroup", "Own sub")};
    drag.targetKey = id("cm_CompanyGroup", "Shared");
    drag.targetRow = rowOf(drag.targetKey.toLongLong());
    Q_EMIT tree->Tree().dropped(drag);
    EXPECT_EQ(scalar(QStringLiteral("select parent_id from cm_CompanyGroup where id = %1")
                         .arg(id("cm_CompanyGroup", "Own sub")))
                  .toLongLong(),
              id("cm_CompanyGroup", "Shared"));
    // The move reads the list again or reorders it, and the current row must follow the group and
    // not the position.
    EXPECT_EQ(tree->GetGroupName(), QStringLiteral("Own sub")) << "the moved group stays current";
}

// The tree's checks can be passed by, so the writer behind the list checks again. Both a move and
// a plain edit of the data set must meet it.
TEST_F(SharedGroupList, TheWriterRefusesAPublicGroupToAUserWhateverCommandWrites)
{
    openCompanyTree();
    const qint64 clients = id("cm_CompanyGroup", "Clients");
    const qint64 own = id("cm_CompanyGroup", "Own");
    MessageBoxRecorder boxes;
    // a move asked for directly, past the tree's own checks
    EXPECT_ANY_THROW(tree->MoveGroup(clients, own));
    // The parent is still the root, so the refusal came before anything was stored.
    EXPECT_EQ(scalar(QStringLiteral("select parent_id from cm_CompanyGroup where id = %1").arg(clients)).toLongLong(),
              root);
    // an own group made public
    DataSet& groups = tree->Groups();
    ASSERT_TRUE(groups.locate(QStringLiteral("id"), own));
    groups.edit();
    // The group is User's own, but the value being written would make it public, and public groups
    // are the administrators'. The new state has to be checked, not just the old one.
    groups.fieldByName(QStringLiteral("IsPrivate")).setAsInteger(0);
    EXPECT_ANY_THROW(groups.post());
    // A refused post leaves the data set in edit state. The change has to be dropped here, or the
    // next locate would start from a pending edit.
    groups.cancel();
    EXPECT_EQ(scalar(QStringLiteral("select IsPrivate from cm_CompanyGroup where id = %1").arg(own)).toInt(), 1);
    // One message for the move and one for the post.
    EXPECT_EQ(boxes.texts().count(TranslateText(QStringLiteral("msgCantChangePublicGroup"))), 2);

    // the administrator may
    login(5, true);
    // The tree and its data set were opened by User and are not opened again. The post passes now,
    // so the writer goes by the user logged in at the time of writing.
    ASSERT_TRUE(groups.locate(QStringLiteral("id"), clients));
    groups.edit();
    groups.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Customers"));
    groups.post();
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_CompanyGroup where id = %1").arg(clients)).toString(),
              QStringLiteral("Customers"));
}

// The check before a drop looks at the focused company, while the drop itself goes through the
// dragged companies one by one.
TEST_F(SharedGroupList, OnlyCompaniesTheUserMayChangeGoIntoAGroupNotHisOwn)
{
    // User may change Alpha, only read Gamma
    exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(100, 15, null, 1, 1), (102, 15, null, 1, 0)");
    openCompanyTree();
    recordEditable = true; // the focused company is Alpha
    // Both groups start without members, so the lists are exactly what the drop added. Public
    // takes 100 and leaves out 102, which User may just read.
    const struct { const char* group; QStringList members; } cases[] = {
        {"Public", {"100"}},
        {"Shared", {"100", "102"}}, // his own private group takes any company he sees
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        TreeDropInfo drop;
        drop.source = grid.get();
        drop.draggedKeys = {qlonglong(100), qlonglong(102)};
        drop.targetKey = id("cm_CompanyGroup", c.group);
        drop.targetRow = rowOf(drop.targetKey.toLongLong());
        // The drop is accepted for Public although one of the two companies will be left out: the
        // flag speaks for the focused one, Alpha.
        ASSERT_TRUE(tree->Tree().canDrop(drop));
        Q_EMIT tree->Tree().dropped(drop);
        // For Public the result is 100 alone, so a company that may not be added is skipped and
        // does not stop the others.
        EXPECT_EQ(column(QStringLiteral("select Company_id from cm_CompanyInGroup where CompanyGroup_id = %1 "
                                        "order by Company_id")
                             .arg(drop.targetKey.toLongLong())),
                  c.members);
    }
}

} // namespace
} // namespace vcrm::test
