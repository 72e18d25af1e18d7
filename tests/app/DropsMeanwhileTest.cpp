// What the user drags with the mouse onto a group, while another program on
// the same database deletes the group or the dragged row: nothing is written,
// he is told why, and the tree is read again. The drags are real ones, through
// Qt's own drag loop on an X display of the test's own.

#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "support/MouseDrag.h"
#include "support/PopupMenus.h"

#include "core/Sections.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTreeTemplate.h"
#include "framework/groups/TGroupTreeRules.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "shell/ProgramBody.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeView>

#include <iostream>

// the drags need a real window system: see TestMain
bool vcrmTestNeedsDisplay = true;

namespace vcrm::test {
namespace {

// The cell of a tree that shows `name`, at any depth; invalid when none does.
QModelIndex treeCell(QTreeView* tree, const QString& name)
{
    const QModelIndexList found =
        tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchRecursive | Qt::MatchExactly);
    return found.isEmpty() ? QModelIndex() : found.first();
}

// The first row of a list, in its first shown column.
QModelIndex firstListRow(QTreeView* list)
{
    int shown = 0;
    while (shown < list->model()->columnCount() && list->isColumnHidden(shown))
        ++shown;
    return list->model()->index(0, shown);
}

class DropsMeanwhile : public WalkedProgram
{
protected:
    // The other program's statement; false when the table has not the
    // columns it names (a section whose groups are kept otherwise).
    bool tryExec(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        return q.exec(sql);
    }

    // The record of a list's first row.
    static QVariant firstId(const DataGrid& list)
    {
        const DataSet* data = list.dataSet();
        const Field* id = data ? data->findField(QStringLiteral("id")) : nullptr;
        return id && data->recordCount() > 0 ? data->storedValue(0, id->index()) : QVariant();
    }

    // The section whose records the groups of `table` hold.
    static TSectionInfo sectionOfGroups(const QString& table)
    {
        for (int code = 1; code < 200; ++code) {
            const TSectionInfo info = FindSection(code);
            if (info.Kind == 1 && info.GroupsTable.compare(table, Qt::CaseInsensitive) == 0)
                return info;
        }
        return {};
    }

    // The other program's copy of a row of `table`, named (and, where the
    // table has codes, coded) "Doomed"; false when the table takes no such
    // copy.
    bool copyRow(const QString& table, const QVariant& id)
    {
        QSqlQuery shape(m_db.connection().database());
        if (!shape.exec(QStringLiteral("select * from %1 where 1 = 0").arg(table)))
            return false;
        const QSqlRecord columns = shape.record();
        QStringList named, copied;
        for (int i = 0; i < columns.count(); ++i) {
            const QString name = columns.fieldName(i);
            if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0)
                named << name;
            else if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
                copied << name;
        }
        QStringList values = copied;
        for (qsizetype i = 0; i < named.size(); ++i)
            values.prepend(QStringLiteral("'Doomed'"));
        return tryExec(QStringLiteral("insert into %1 (%2) select %3 from %1 where id = %4")
                           .arg(table, (named + copied).join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                                id.toString()));
    }

    // The other program's copy of a section's record, in the root group and
    // the administrator's to read and write.
    bool copyRecord(const TSectionInfo& info, const QVariant& id)
    {
        if (!copyRow(info.TableName, id))
            return false;
        const QString doomed = QStringLiteral("(select id from %1 where Name = 'Doomed')").arg(info.TableName);
        if (!info.RightsTable.isEmpty())
            exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) values (%2, %3, 1, 1)")
                     .arg(info.RightsTable, doomed)
                     .arg(m_adminId));
        if (info.GroupKind == 2)
            exec(QStringLiteral("insert into %1 (%2, %3) select id, %4 from %5 where IsRoot = 1")
                     .arg(info.EnteringTable, info.GroupsLinkField, info.ItemsLinkField, doomed, info.GroupsTable));
        return true;
    }

    // The tree read again as the user asks for it: "Refresh tree" of its
    // popup menu.
    static void refreshTree(QTreeView* tree)
    {
        QMenu* menu = rightClickMenu(tree->viewport(), tree->visualRect(tree->model()->index(0, 0)).center());
        ASSERT_NE(menu, nullptr);
        QAction* refresh = menuItem(menu, TranslateText(QStringLiteral("Refresh tree")));
        ASSERT_NE(refresh, nullptr);
        clickMenuItem(menu, refresh);
    }

    // The list read again as the user asks for it: the command of its
    // popup menu that F5 gives, or F5 itself when the menu has none.
    static void refreshList(QTreeView* list)
    {
        const QPoint at = shownCentre(list, firstListRow(list));
        if (QMenu* menu = rightClickMenu(list->viewport(), at)) {
            for (QAction* item : menu->actions())
                if (item->shortcut() == QKeySequence(Qt::Key_F5) && item->isEnabled()) {
                    clickMenuItem(menu, item);
                    return;
                }
            closePopupMenu(menu);
        }
        QTest::keyClick(list, Qt::Key_F5);
    }

    // A drag of `from`'s cell onto the tree's group `onto` that the program
    // answers with a message: the messages it brought, once it has shown
    // them all and is done.
    QStringList dragOnto(QTreeView* from, const QModelIndex& cell, QTreeView* tree, const QModelIndex& onto,
                         ModalDriver& driver)
    {
        const QPoint start = shownCentre(from, cell);
        const QPoint end = shownCentre(tree, onto);
        EXPECT_FALSE(start.isNull());
        EXPECT_FALSE(end.isNull());
        const qsizetype before = driver.messages.size();
        // the window the drag is made in, when it is a modal one itself
        QWidget* const window = QApplication::activeModalWidget();
        EXPECT_TRUE(dragWithMouse(from->viewport(), start, tree->viewport(), end)) << "no drag started";
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.messages.size() > before; }, 20000)) << "nothing was said";
        EXPECT_TRUE(QTest::qWaitFor([window] { return QApplication::activeModalWidget() == window; }, 20000));
        return driver.messages.mid(before);
    }
};

TEST_P(DropsMeanwhile, RunsOnARealWindowSystem)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "Xvfb is needed: without it no drag reaches a drop";
}

// Every section whose list has a group tree: another program adds shared
// groups, the user shows them with "Refresh tree", and the other program
// deletes one. The user drags a record of the list onto the deleted group,
// then a group onto it, then the deleted group itself onto another group.
// Each time he is told the group is gone, nothing is written, and the tree
// no longer shows it.
TEST_P(DropsMeanwhile, NothingDraggedOntoOrAsAGroupAnotherProgramDeletedIsWritten)
{
    addEditedRecords();
    // an item of the library, which the walk's records leave empty
    exec(QStringLiteral("insert into cm_LibraryItem (Name) values ('Pump manual')"));
    exec(QStringLiteral("insert into cm_admLibraryRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_LibraryItem")
             .arg(m_adminId));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString gone = TranslateText(QStringLiteral("msgGroupDeletedMeanwhile"));
    const QString recordGone = TranslateText(QStringLiteral("msgRecordDeletedMeanwhile"));
    const QString recordsGone = TranslateText(QStringLiteral("msgDroppedRecordsDeletedMeanwhile"));
    QStringList dragged, moved, doomedDragged;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        auto* groups = section ? section->findChild<TfmGroupsTemplate*>() : nullptr;
        QTreeView* tree = groups ? groups->Tree().view() : nullptr;
        if (!tree || !tree->isVisible())
            continue;
        const TGroupTreeRules& rules = groups->Rules();
        // two groups the other program adds, shown to the user
        bool added = true;
        for (const char* name : {"Gone", "Kept", "Moved"})
            added = added
                    && tryExec(QStringLiteral("insert into %1 (Name, %2, IsPrivate) select '%3', id, 0 from %1 "
                                              "where IsRoot = 1")
                                   .arg(rules.GroupsTable, rules.ParentField, QString::fromLatin1(name)));
        if (!added)
            continue;
        refreshTree(tree);
        ASSERT_TRUE(treeCell(tree, QStringLiteral("Gone")).isValid()) << "the groups added are not in the tree";
        const auto deleteGone = [&] {
            exec(QStringLiteral("delete from %1 where Name = 'Gone'").arg(rules.GroupsTable));
        };
        const auto showGoneAgain = [&] {
            exec(QStringLiteral("insert into %1 (Name, %2, IsPrivate) select 'Gone', id, 0 from %1 where IsRoot = 1")
                     .arg(rules.GroupsTable, rules.ParentField));
            refreshTree(tree);
        };
        const auto expectToldAndUnwritten = [&](const QStringList& said, const QMap<QString, QStringList>& before,
                                                const char* what, const QString& told) {
            SCOPED_TRACE(what);
            EXPECT_EQ(said.join(u'\n').toStdString(), told.toStdString());
            EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
            EXPECT_FALSE(treeCell(tree, QStringLiteral("Gone")).isValid()) << "the tree still shows the deleted group";
        };

        // a record of the list onto the deleted group
        DataGrid* list = sectionList(section);
        if (list && list->view()->isVisible() && list->view()->dragEnabled() && list->view()->model()->rowCount() > 0) {
            deleteGone();
            const auto before = everyRow();
            const QStringList said =
                dragOnto(list->view(), firstListRow(list->view()), tree, treeCell(tree, QStringLiteral("Gone")), driver);
            expectToldAndUnwritten(said, before, "a record", gone);
            dragged << button;
            showGoneAgain();
        }

        // a group onto the deleted group
        deleteGone();
        {
            const auto before = everyRow();
            const QStringList said = dragOnto(tree, treeCell(tree, QStringLiteral("Moved")), tree,
                                              treeCell(tree, QStringLiteral("Gone")), driver);
            expectToldAndUnwritten(said, before, "a group", gone);
        }

        // the deleted group onto another group
        showGoneAgain();
        deleteGone();
        {
            const auto before = everyRow();
            const QStringList said = dragOnto(tree, treeCell(tree, QStringLiteral("Gone")), tree,
                                              treeCell(tree, QStringLiteral("Kept")), driver);
            // the record writer's own word: the row it was to change is gone
            expectToldAndUnwritten(said, before, "the deleted group", recordGone);
        }
        moved << button;

        // a record another program deleted, dragged onto a group: a copy of
        // the list's first record that the other program made, the user was
        // shown with F5, and the other program deleted
        const TSectionInfo info = sectionOfGroups(rules.GroupsTable);
        // the whole list again: its root group clicked
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, shownCentre(tree, tree->model()->index(0, 0)));
        if (list && list->view()->dragEnabled() && !info.TableName.isEmpty() && copyRecord(info, firstId(*list))) {
            refreshList(list->view());
            const QModelIndex doomed = cellAnywhere(*list->view(), QStringLiteral("Doomed"));
            EXPECT_TRUE(doomed.isValid()) << "the copy is not in the list";
            if (doomed.isValid()) {
                exec(QStringLiteral("delete from %1 where Name = 'Doomed'").arg(info.TableName));
                const auto before = everyRow();
                const QStringList said =
                    dragOnto(list->view(), doomed, tree, treeCell(tree, QStringLiteral("Kept")), driver);
                SCOPED_TRACE("a deleted record");
                EXPECT_EQ(said.join(u'\n').toStdString(), recordsGone.toStdString());
                EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
                EXPECT_FALSE(cellAnywhere(*list->view(), QStringLiteral("Doomed")).isValid())
                    << "the list still shows the deleted record";
                doomedDragged << button;
            }
        }
        exec(QStringLiteral("delete from %1 where Name in ('Kept', 'Moved')").arg(rules.GroupsTable));
    }
    std::cout << "sections a record was dragged in: " << dragged.join(u' ').toStdString() << std::endl;
    std::cout << "sections a group was dragged in: " << moved.join(u' ').toStdString() << std::endl;
    std::cout << "sections a deleted record was dragged in: " << doomedDragged.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bMarketing", "bProducts", "bDocuments", "bLibrary"}) {
        EXPECT_TRUE(dragged.contains(QLatin1String(section))) << section;
        EXPECT_TRUE(doomedDragged.contains(QLatin1String(section))) << section;
    }
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The sections whose tree is not a section's group tree: the mail folders
// and the report groups. Another program adds folders or groups and a
// record, the user opens the section and the other program deletes some of
// them. He drags a record onto a deleted group, where groups move a group
// onto a deleted group and a deleted group onto another, and a deleted
// record onto a group: each time he
// is told why nothing happened, nothing is written, and the tree or the list
// no longer shows what was deleted.
TEST_P(DropsMeanwhile, TheMailFoldersAndTheReportGroupsTakeNothingAnotherProgramDeleted)
{
    const struct
    {
        const char* section;    // the button that opens it
        const char* addGroup;   // the other program's group named %1 (%2: the user)
        const char* groups;     // the table of the groups, with its Name
        const char* homeGroup;  // the name of the group the records lie in
        const char* addRecord;  // the other program's record named %1 (%2: the user)
        const char* grant;      // the user's right to read and write it, when one is kept
        const char* records;    // the table of the records
        const char* nameColumn; // where a record's name is kept
        const char* recordGone; // what the user is told of a deleted record dragged
        bool groupsMove;        // whether a group is dragged onto another
    } cases[] = {
        {"E-mail",
         "insert into cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, IsFiltered) "
         "select id, '%1', 1, %2, 330, 0, 0 from cm_MailGroup where SysCode = 25",
         "cm_MailGroup", "(select Name from cm_MailGroup where SysCode = 90)",
         "insert into cm_MailMessage (group_id, owner_id, mark, messagetype, messagesubject) "
         "select id, %2, 1, 462, '%1' from cm_MailGroup where SysCode = 90",
         "insert into cm_admMessageRight (Subj_id, Contact_id, CanRead, CanWrite) "
         "select id, %2, 1, 1 from cm_MailMessage where messagesubject = '%1'",
         "cm_MailMessage", "messagesubject", "msgDroppedRecordsDeletedMeanwhile", true},
        {"bReport",
         "insert into cm_ReportGroup (Name, parent_id, isroot) select '%1', id, 0 from cm_ReportGroup where isroot = 1",
         "cm_ReportGroup", "'Home'",
         "insert into cm_Report (Name, Code, ReportGroup_id, IsInternal, Chapter, NeedFilterForm) "
         "select '%1', '%1', id, 0, 0, 0 from cm_ReportGroup where Name = 'Home'", "",
         "cm_Report", "Name", "msgRecordDeletedMeanwhile", false},
    };
    // the other program's statement for the row named `name`
    const auto add = [&](const char* sql, const char* name) {
        if (*sql)
            exec(QString::fromLatin1(sql)
                     .replace(QLatin1String("%2"), QString::number(m_adminId))
                     .arg(QString::fromLatin1(name)));
    };
    for (const auto& c : cases) {
        for (const char* name : {"Home", "Gone", "Gone too", "Kept", "Moved"})
            add(c.addGroup, name);
        for (const char* name : {"Dragged", "Doomed"}) {
            add(c.addRecord, name);
            add(c.grant, name);
        }
    }
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString gone = TranslateText(QStringLiteral("msgGroupDeletedMeanwhile"));
    for (const auto& c : cases) {
        const QString section = QString::fromLatin1(c.section);
        SCOPED_TRACE(c.section);
        const QString groups = QString::fromLatin1(c.groups);
        ASSERT_NE(frmMain->sectionButton(section), nullptr);
        frmMain->sectionButton(section)->trigger();
        QWidget* shown = frmMain->CurrentSection();
        DataGrid* list = sectionList(shown);
        ASSERT_NE(list, nullptr);
        QTreeView* tree = nullptr;
        for (TreeList* t : shown->findChildren<TreeList*>())
            if (t->view()->isVisible() && t->view()->acceptDrops())
                tree = t->view();
        ASSERT_NE(tree, nullptr) << "no tree takes drops";
        // the user goes to the group of the records
        QSqlQuery homeName(m_db.connection().database());
        ASSERT_TRUE(homeName.exec(QStringLiteral("select %1").arg(QString::fromLatin1(c.homeGroup))) && homeName.next());
        const auto goHome = [&] {
            const QModelIndex home = treeCell(tree, homeName.value(0).toString());
            ASSERT_TRUE(home.isValid());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, shownCentre(tree, home));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return cellAnywhere(*list->view(), QStringLiteral("Doomed")).isValid(); }, 10000))
                << "the records are not in the list";
        };
        goHome();
        const auto deleteGroup = [&](const char* name) {
            exec(QStringLiteral("delete from %1 where Name = '%2'").arg(groups, QString::fromLatin1(name)));
        };
        const auto expectTold = [&](const char* what, const QStringList& said, const QString& told,
                                    const QMap<QString, QStringList>& before) {
            SCOPED_TRACE(what);
            EXPECT_EQ(said.join(u'\n').toStdString(), told.toStdString());
            EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
        };

        // a record onto a deleted group
        deleteGroup("Gone");
        auto before = everyRow();
        expectTold("a record",
                   dragOnto(list->view(), cellAnywhere(*list->view(), QStringLiteral("Dragged")), tree,
                            treeCell(tree, QStringLiteral("Gone")), driver),
                   gone, before);
        EXPECT_FALSE(treeCell(tree, QStringLiteral("Gone")).isValid()) << "the tree still shows the deleted group";

        // a group onto a deleted group
        if (c.groupsMove) {
            deleteGroup("Gone too");
            before = everyRow();
            expectTold("a group",
                       dragOnto(tree, treeCell(tree, QStringLiteral("Moved")), tree,
                                treeCell(tree, QStringLiteral("Gone too")), driver),
                       gone, before);
            EXPECT_FALSE(treeCell(tree, QStringLiteral("Gone too")).isValid())
                << "the tree still shows the deleted group";

            // a deleted group onto a group: the record writer's own word
            deleteGroup("Moved");
            before = everyRow();
            expectTold("the deleted group",
                       dragOnto(tree, treeCell(tree, QStringLiteral("Moved")), tree,
                                treeCell(tree, QStringLiteral("Kept")), driver),
                       TranslateText(QStringLiteral("msgRecordDeletedMeanwhile")), before);
            EXPECT_FALSE(treeCell(tree, QStringLiteral("Moved")).isValid()) << "the tree still shows the deleted group";
        }

        // a deleted record onto a group
        goHome();
        exec(QStringLiteral("delete from %1 where %2 = 'Doomed'").arg(QString::fromLatin1(c.records),
                                                                     QString::fromLatin1(c.nameColumn)));
        before = everyRow();
        expectTold("a deleted record",
                   dragOnto(list->view(), cellAnywhere(*list->view(), QStringLiteral("Doomed")), tree,
                            treeCell(tree, QStringLiteral("Kept")), driver),
                   TranslateText(QString::fromLatin1(c.recordGone)), before);
        EXPECT_FALSE(cellAnywhere(*list->view(), QStringLiteral("Doomed")).isValid())
            << "the list still shows the deleted record";
    }
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every dictionary of the main menu whose items sit in a tree of groups:
// another program adds groups and a copy of an item, the user shows them,
// and the other program deletes some. He drags an item onto a deleted
// group, a group onto a deleted group, a deleted group onto another and the
// deleted item onto a group:
// each time he is told why nothing happened, nothing is written, and the
// tree or the list no longer shows what was deleted.
TEST_P(DropsMeanwhile, ADictionaryTreeTakesNothingAnotherProgramDeleted)
{
    // a message template, which a new database has none of
    exec(QStringLiteral("insert into cm_MailMessageTemplate (Name, Subject, IsPrivate, Owner_id, Group_id) "
                        "select 'Offer', 'Our offer', 0, %1, id from cm_MailMessageTemplateGroup where IsRoot = 1")
             .arg(m_adminId));
    ASSERT_EQ(count(QStringLiteral("select count(*) from cm_MailMessageTemplate")), 1);
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.giveUpMs = 120000; // a dictionary stays up while its drags are walked
    const QString gone = TranslateText(QStringLiteral("msgGroupDeletedMeanwhile"));
    const QString recordsGone = TranslateText(QStringLiteral("msgDroppedRecordsDeletedMeanwhile"));
    QStringList walked;
    const auto walk = [&](TdictTreeTemplate& dict) {
        SCOPED_TRACE(dict.objectName().toStdString());
        ASSERT_FALSE(dict.GroupsTable.isEmpty()) << "a tree of groups whose drops check nothing";
        QTreeView* tree = dict.tlGroup()->view();
        QTreeView* list = dict.grdData()->view();
        const QString groups = dict.GroupsTable;
        for (const char* name : {"Gone", "Gone too", "Kept", "Moved"})
            ASSERT_TRUE(tryExec(QStringLiteral("insert into %1 (Name, Parent_id, IsRoot) select '%2', id, 0 from %1 "
                                               "where IsRoot = 1")
                                    .arg(groups, QString::fromLatin1(name))));
        // the tree read again with its "Refresh", the list of the root group
        // with F5
        ASSERT_TRUE(usePopupMenu(tree->viewport(), shownCentre(tree, tree->model()->index(0, 0)),
                                 [&](QMenu* menu) { clickMenuItem(menu, dict.miRefresh()); }));
        ASSERT_TRUE(treeCell(tree, QStringLiteral("Gone")).isValid()) << "the groups added are not in the tree";
        const auto goToRoot = [&] {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, shownCentre(tree, tree->model()->index(0, 0)));
        };
        goToRoot();
        ASSERT_GT(list->model()->rowCount(), 0) << "the dictionary has no item to drag";
        ASSERT_TRUE(copyRow(dict.ItemsTable, firstId(*dict.grdData())));
        QTest::keyClick(list, Qt::Key_F5);
        ASSERT_TRUE(cellAnywhere(*list, QStringLiteral("Doomed")).isValid()) << "the copy is not in the list";
        const auto expectTold = [&](const char* what, const QStringList& said, const QString& told,
                                    const QMap<QString, QStringList>& before) {
            SCOPED_TRACE(what);
            EXPECT_EQ(said.join(u'\n').toStdString(), told.toStdString());
            EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
        };

        // an item onto a deleted group
        exec(QStringLiteral("delete from %1 where Name = 'Gone'").arg(groups));
        auto before = everyRow();
        expectTold("an item", dragOnto(list, firstListRow(list), tree, treeCell(tree, QStringLiteral("Gone")), driver),
                   gone, before);
        EXPECT_FALSE(treeCell(tree, QStringLiteral("Gone")).isValid()) << "the tree still shows the deleted group";

        // a group onto a deleted group
        exec(QStringLiteral("delete from %1 where Name = 'Gone too'").arg(groups));
        before = everyRow();
        expectTold("a group",
                   dragOnto(tree, treeCell(tree, QStringLiteral("Moved")), tree, treeCell(tree, QStringLiteral("Gone too")),
                            driver),
                   gone, before);
        EXPECT_FALSE(treeCell(tree, QStringLiteral("Gone too")).isValid()) << "the tree still shows the deleted group";

        // a deleted group onto a group: the record writer's own word
        exec(QStringLiteral("delete from %1 where Name = 'Moved'").arg(groups));
        before = everyRow();
        expectTold("the deleted group",
                   dragOnto(tree, treeCell(tree, QStringLiteral("Moved")), tree, treeCell(tree, QStringLiteral("Kept")),
                            driver),
                   TranslateText(QStringLiteral("msgRecordDeletedMeanwhile")), before);
        EXPECT_FALSE(treeCell(tree, QStringLiteral("Moved")).isValid()) << "the tree still shows the deleted group";

        // a deleted item onto a group
        goToRoot();
        ASSERT_TRUE(tryExec(QStringLiteral("delete from %1 where Name = 'Doomed'").arg(dict.ItemsTable))
                    || tryExec(QStringLiteral("delete from %1 where Code = 'Doomed'").arg(dict.ItemsTable)));
        before = everyRow();
        expectTold("a deleted item",
                   dragOnto(list, cellAnywhere(*list, QStringLiteral("Doomed")), tree, treeCell(tree, QStringLiteral("Kept")),
                            driver),
                   recordsGone, before);
        EXPECT_FALSE(cellAnywhere(*list, QStringLiteral("Doomed")).isValid()) << "the list still shows the deleted item";
        exec(QStringLiteral("delete from %1 where Name in ('Kept', 'Moved')").arg(groups));
        walked << dict.objectName();
    };
    driver.onOther = [&](QWidget* window) {
        if (auto* dict = qobject_cast<TdictTreeTemplate*>(window); dict && dict->isVisible())
            walk(*dict);
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // every registered dictionary, as the Dictionaries menu and the windows
    // open them
    for (const int code : RegisteredDictionaries()) {
        const TDictionaryEntry* entry = FindDictionary(code);
        if (!entry || entry->Modeless)
            continue;
        try {
            BrowseDictionary(code, false);
        } catch (const std::exception&) {
            // a dictionary that opens only from its own window (the values
            // of a user dictionary): none of its own is walked
        }
    }
    std::cout << "dictionaries walked: " << walked.join(u' ').toStdString() << std::endl;
    EXPECT_GE(walked.size(), 2);
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, DropsMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
