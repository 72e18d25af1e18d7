/*
 * Drives a section list over a temporary database and checks the statement it builds, the rows it
 * shows and the commands it runs. The fixture supplies the frame, the group and filter panels, the
 * edit dialog and the logs; a test sets these up, acts on the frame and compares the list, the
 * tables and the logs. makeFrame() leaves the first read to Activate(), which gives room to change
 * the engine or the columns, while openFrame() returns with the list read. Opening already logs
 * script events, so tests clear the log just before the step they measure.
 */
#include "platform/print/ReportCell.h"
#include "platform/grid/DataGridReportLink.h"
#include "SectionDataFixture.h"

#include "core/IEventsListener.h"
#include "core/SectionEventCode.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TEventsDispatcher.h"
#include "framework/DefaultSectionScript.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLRightsCondition.h"
#include "forms/TfrmEditTemplate.h"
#include "core/TdmAddInfo.h"
#include "platform/data/MemTable.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "support/PopupMenus.h"

#include "support/TempDatabase.h"

#include <gmock/gmock.h>
#include <QTimer>
#include <QTemporaryDir>
#include <QPrintPreviewDialog>
#include <QPdfWriter>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QToolButton>

using namespace vcrm;
using namespace vcrm::test;

namespace {

using SectionData = SectionDataFixture;

// --- the statement -----------------------------------------------------------

TEST_F(SectionData, UserSeesOnlyRecordsHeOrHisGroupMayRead)
{
    // Gamma is in the table too, as the administrator's test shows; its absence here is the work
    // of the rights condition.
    TfmSectionData& frame = openFrame();
    ASSERT_NE(frame.RightsCondition(), nullptr);
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Beta", "Delta"}));
    // After opening, the focus is on the first row listed.
    EXPECT_EQ(frame.GetCurrentId(), alpha);
}

// The section's print command prints the rows on screen: the preview's
// pages are drawn from the grid's report, one line a row after the header.
TEST_F(SectionData, PrintingTheListPrintsItsRows)
{
    // As administrator all four records are listed, which fixes the number of lines to expect.
    login(5, true);
    TfmSectionData& frame = openFrame();
    ASSERT_EQ(listedNames().size(), 4);
    QToolButton* print = frame.findChild<QToolButton*>(QStringLiteral("btnPrint"));
    ASSERT_NE(print, nullptr);
    // Starts at -1 so that a preview that never opened, or had no report link, fails the check at
    // the end instead of passing as an empty report.
    int cells = -1;
    // The preview is modal, so the click below does not return until it is closed. The timer has
    // to be running before the click, because its handler does its work from inside the dialog's
    // own event loop.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Until the preview is the active modal window, the handler does nothing and waits for the
        // next tick, 5 ms later.
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // Stopped before printing, so that a later tick cannot start a second run.
        watch.stop();
        if (auto* link = preview->findChild<DataGridReportLink*>()) {
            // The PDF goes into a folder that is removed with this object; only the report's cells
            // are looked at, not the file.
            QTemporaryDir dir;
            QPdfWriter pdf(dir.filePath(QStringLiteral("list.pdf")));
            link->printTo(pdf); // what the preview's pages and the printer get
            cells = link->root() ? int(link->root()->children().size()) : 0;
        }
        // Closes the preview, which lets the mouse click return and the test go on. It is done
        // even when no link was found.
        preview->reject();
    });
    watch.start();
    QTest::mouseClick(print, Qt::LeftButton);
    // (the title,) the header and one line a row
    EXPECT_GE(cells, 1 + 4);
    // The upper bound catches rows printed twice: four rows give 5 lines, or 6 with a title.
    EXPECT_LE(cells, 1 + 1 + 4);
}

TEST_F(SectionData, AdministratorSeesEveryRecordWithoutARightsCondition)
{
    // The login comes before the frame is opened, since the rights condition is settled when the
    // statement is built.
    login(5, true);
    TfmSectionData& frame = openFrame();
    EXPECT_EQ(frame.RightsCondition(), nullptr);
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Beta", "Delta", "Gamma"}));
}

TEST_F(SectionData, GroupsAndFilterDecideTheConditions)
{
    // One row of the table: the state of the two panels and the names that must then be listed.
    struct Case
    {
        const char* name;
        bool root;
        bool dynamic;
        const char* filter;
        QStringList expected;
    };
    // Manuals holds Alpha and Beta, so the filter that excludes code A leaves only Beta there. The
    // dynamic group does not look at membership and lists Delta as well. Gamma passes that filter
    // too but stays out, so the user's rights apply in every case.
    const Case kCases[] = {
        {"the root group: no group condition", true, false, "", {"Alpha", "Beta", "Delta"}},
        {"a normal group: only its records", false, false, "", {"Alpha", "Beta"}},
        {"a dynamic group with an empty filter box: the empty list", false, true, "", {}},
        {"a dynamic group with a filter: the filter alone", false, true, "cm_LibraryItem.Code <> 'A'",
         {"Beta", "Delta"}},
        {"a normal group and a filter: both", false, false, "cm_LibraryItem.Code <> 'A'", {"Beta"}},
    };
    // One frame serves all the cases, which also shows that nothing of an earlier case's
    // conditions stays in the statement.
    TfmSectionData& frame = makeFrame(true, true);
    frame.Activate();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        groups.isRoot = c.root;
        groups.isFiltered = c.dynamic;
        // The root goes with group id 0, the same value the placeholder test compares #GROUPID#
        // with.
        groups.groupId = c.root ? 0 : manuals;
        filter.condition = {QString::fromLatin1(c.filter), {}};
        // The panels are only asked when the statement is built, so a change to them shows after a
        // refresh.
        frame.Refresh();
        EXPECT_EQ(listedNames(), c.expected);
    }
}

TEST_F(SectionData, WithoutAFilterPanelTheListStaysEmpty)
{
    // The first argument leaves out the filter panel. A missing panel is not the same as an empty
    // condition, with which the root group lists everything the user may read.
    openFrame(false);
    EXPECT_TRUE(listedNames().isEmpty());
}

TEST_F(SectionData, FilterValuesTravelAsParameters)
{
    // The record is given the very text the filter looks for. The doubled quote is SQL's way to
    // write one quote inside a literal, so the stored name has a single one.
    exec("update cm_LibraryItem set Name = 'O''Brien; drop table cm_Contact' where Code = 'D'");
    filter.condition = {QStringLiteral("cm_LibraryItem.Name = :FilterName"),
                        {{QStringLiteral("FilterName"), QStringLiteral("O'Brien; drop table cm_Contact")}}};
    TfmSectionData& frame = openFrame();
    EXPECT_EQ(listedNames(), (QStringList{"O'Brien; drop table cm_Contact"}));
    EXPECT_EQ(frame.GetCurrentId(), delta);
    // Finding the record is not enough: the value must be absent from the statement's text, and
    // the contacts table must still have its five rows.
    EXPECT_FALSE(frame.GetQuery().sql().contains(QStringLiteral("O'Brien")));
    EXPECT_EQ(count(QStringLiteral("cm_Contact")), 5);
}

TEST_F(SectionData, FilterAndRightsGoTogetherEachWithItsValuesBound)
{
    // the filter asks for Alpha and Gamma; each user gets those he may read
    filter.condition = {QStringLiteral("cm_LibraryItem.Code in (:SectionFilter1, :SectionFilter2)"),
                        {{QStringLiteral("SectionFilter1"), QStringLiteral("A")},
                         {QStringLiteral("SectionFilter2"), QStringLiteral("G")}}};
    struct Case { const char* name; int user; bool admin; QStringList expected; };
    // The filter is the same for all three users. Alpha and Gamma both match it, so any difference
    // in the lists comes from the rights alone.
    const Case kCases[] = {
        {"user 15 reads Alpha only", 15, false, {"Alpha"}},
        {"user 16 reads Gamma only", 16, false, {"Gamma"}},
        {"an administrator both", 5, true, {"Alpha", "Gamma"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        login(c.user, c.admin);
        // Drops the previous user's frame, so that the next one is built and read wholly under the
        // new login.
        m_frame.reset();
        TfmSectionData& frame = openFrame();
        EXPECT_EQ(listedNames(), c.expected);
        const QString sql = frame.GetQuery().sql();
        // The rights parameter must be there for a user and must be missing for an administrator,
        // who has no rights condition to bind it to.
        EXPECT_EQ(sql.contains(u':' + kRightsContactParam), !c.admin) << sql.toStdString();
        // the user goes as a value, never as a number in the text
        EXPECT_FALSE(sql.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(c.user)))) << sql.toStdString();
    }
}

TEST_F(SectionData, PlaceholdersBecomeBoundParameters)
{
    // The frame is made but not yet activated, so the condition added below is part of the first
    // statement.
    TfmSectionData& frame = makeFrame(true, true);
    // a section's own condition naming the user and the group
    frame.Engine()->Conditions().AddCondition(
        QStringLiteral("#CONTACTID# = 15 and #GROUPID# = 0"), true, false);
    frame.Activate();
    const QString sql = frame.GetQuery().sql();
    // The condition holds only for user 15 at the root. A placeholder left in the text shows as a
    // '#', and a wrong value bound to either one would empty the list.
    EXPECT_FALSE(sql.contains(u'#')) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral(":SectionContactID")));
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Beta", "Delta"}));
}

TEST_F(SectionData, OneRecordStatementsIgnoreGroupFilterRightsAndOrder)
{
    // The order is added before the first read. Group and filter are changed after it without a
    // refresh, because BuildSQL() is called directly here.
    TfmSectionData& frame = makeFrame(true, true);
    frame.Engine()->Orders().AddOrder(QStringLiteral("cm_LibraryItem.Name"), 1, true, false);
    frame.Activate();
    groups.isRoot = false;
    groups.groupId = drafts;
    // Serves as a marker: if the filter got into a one-record statement, this text would be found
    // in it.
    filter.condition = {QStringLiteral("1 = 0"), {}};
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        const QString sql = frame.BuildSQL(kind);
        EXPECT_FALSE(sql.contains(QStringLiteral("cm_admLibraryRight"))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QStringLiteral("order by")));
        EXPECT_FALSE(sql.contains(QStringLiteral("1 = 0")));
        // The record is named by a parameter, so the text does not depend on which record is asked
        // for.
        EXPECT_TRUE(sql.contains(QStringLiteral("cm_LibraryItem.id = :SectionRecordID")));
    }
}

TEST_F(SectionData, AdditionalInformationColumnsAreReadWhenShown)
{
    TfmSectionData& frame = makeFrame();
    DataGrid& grid = frame.GetGrid();
    // The columns exist in the grid before the list is read, hidden at first.
    const int pages = grid.columnOfField(QStringLiteral("AddInfo1"));
    const int author = grid.columnOfField(QStringLiteral("AddInfo2"));
    ASSERT_GE(pages, 0);
    ASSERT_GE(author, 0);
    frame.Activate();
    // hidden columns cost nothing: not in the statement
    EXPECT_FALSE(frame.GetQuery().sql().contains(QStringLiteral("cm_LibraryInfo")));
    grid.setColumnVisible(pages, true);
    grid.setColumnVisible(author, true);
    QCoreApplication::processEvents(); // the column change reads the list again
    EXPECT_TRUE(frame.GetQuery().sql().contains(QStringLiteral("cm_LibraryInfo")));
    // GetFieldValue() reads the current record, so the focus is put on Alpha, the record with 120
    // pages and the author Ann.
    ASSERT_TRUE(frame.LocateId(alpha));
    EXPECT_EQ(frame.GetFieldValue(QStringLiteral("AddInfo1")).toInt(), 120);
    EXPECT_EQ(frame.GetFieldValue(QStringLiteral("AddInfo2")).toString(), QStringLiteral("Ann"));
}

// --- reading again -------------------------------------------------------------

TEST_F(SectionData, RefreshShowsAnotherConnectionsWritesAndKeepsTheFocusedRecord)
{
    TfmSectionData& frame = openFrame();
    // The focus is moved off the first row, so that keeping it can be told apart from starting
    // again at the top.
    ASSERT_TRUE(frame.LocateId(delta));
    // A second connection to the same database plays another user; the frame gets no notice of
    // what it writes.
    Connection other;
    other.open(m_db.connectionString());
    other.execute(QStringLiteral("insert into cm_LibraryItem (Name, Code) values ('Epsilon', 'E')"));
    // Without a right to read it, the new record would stay hidden from user 15 even after the
    // refresh.
    other.execute(QStringLiteral("insert into cm_admLibraryRight (Subj_id, Contact_id, CanRead, CanWrite) "
                                 "select id, 15, 1, 0 from cm_LibraryItem where Code = 'E'"));
    other.execute(QStringLiteral("update cm_LibraryItem set Name = 'Alpha 2' where Code = 'A'"));
    frame.btnRefresh().click();
    EXPECT_EQ(listedNames(), (QStringList{"Alpha 2", "Beta", "Delta", "Epsilon"}));
    // The focus follows the record's id, although a name changed and a row was added.
    EXPECT_EQ(frame.GetCurrentId(), delta);
}

// The section frame listening to the list: what it was told.
class RecordingListener : public IEventsListener
{
public:
    // Keeps only the code of each event, in the order of arrival; the value and the sender are
    // ignored.
    void HandleEvent(int Code, const QVariant&, QObject*) override { codes.append(Code); }
    QList<int> codes;
};

TEST_F(SectionData, RefreshDataLetsTheSectionDecideWhenSomeoneListens)
{
    // Makes the script log its events, which is how the test sees whether the list was read.
    scriptEveryEvent();
    TfmSectionData& frame = openFrame();
    RecordingListener listener;
    frame.Dispatcher().AddListener(&listener);
    events.clear();
    frame.RefreshData();
    // With a listener present, RefreshData() only announces the wish to refresh and leaves the
    // reading to whoever listens.
    EXPECT_EQ(listener.codes, QList<int>{seDataRefresh});
    EXPECT_TRUE(events.isEmpty()); // the list itself was not read
    listener.codes.clear();
    ASSERT_TRUE(frame.LocateId(delta));
    // Asks only that the code is among those received, since moving the focus may send others as
    // well.
    EXPECT_TRUE(listener.codes.contains(seRecordChanged));
    // The listener is a local and the frame belongs to the fixture, so it is taken off before it
    // goes out of scope. With nobody listening, the next RefreshData() reads the list itself.
    frame.Dispatcher().RemoveListener(&listener);
    frame.RefreshData();
    EXPECT_EQ(events.count(QStringLiteral("OnBeforeOpen")), 1);
}

TEST_F(SectionData, RefreshInsideAnUpdateRunsOnceAtTheEnd)
{
    scriptEveryEvent();
    TfmSectionData& frame = openFrame();
    events.clear();
    // Updates nest. After two begins, the first end still leaves the frame inside an update, so
    // the two refreshes stay pending until the second end.
    frame.BeginUpdate();
    frame.BeginUpdate();
    frame.Refresh();
    frame.Refresh();
    frame.EndUpdate();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(frame.RefreshPending());
    frame.EndUpdate();
    // One close and one open for two requests: the requests are merged, not queued.
    EXPECT_EQ(events, (QStringList{"OnBeforeClose", "OnAfterClose", "OnBeforeOpen", "OnAfterOpen"}));
    EXPECT_FALSE(frame.RefreshPending());
}

TEST_F(SectionData, RefreshCurrentRecordRereadsOrDropsTheRow)
{
    TfmSectionData& frame = openFrame();
    ASSERT_TRUE(frame.LocateId(alpha));
    // Changed directly in the table, so the list keeps the old name until the row is read again.
    exec("update cm_LibraryItem set Name = 'Renamed' where Code = 'A'");
    frame.RefreshCurrentRecord();
    EXPECT_EQ(frame.GetFieldValue(QStringLiteral("Name")).toString(), QStringLiteral("Renamed"));
    EXPECT_EQ(frame.GetCurrentId(), alpha);
    exec("delete from cm_LibraryItem where Code = 'A'");
    // The record's statement now returns nothing, and the row is taken out of the list instead of
    // keeping its old values.
    frame.RefreshCurrentRecord();
    EXPECT_EQ(listedNames(), (QStringList{"Beta", "Delta"}));
}

// --- buttons ---------------------------------------------------------------------

TEST_F(SectionData, WithoutAnEditDialogAddCopyAndEditStayDisabled)
{
    // No dialog is set yet. The record itself could be written by this user, so the missing dialog
    // is what disables the commands.
    TfmSectionData& frame = openFrame();
    EXPECT_FALSE(frame.btnAddItem().isEnabled());
    EXPECT_FALSE(frame.btnCopyItem().isEnabled());
    EXPECT_FALSE(frame.btnEditItem().isEnabled());
    EXPECT_FALSE(frame.pmiAddItem().isEnabled());
    // The function plays the user in the dialog: it may change the fields, and its result stands
    // for OK (true) or Cancel (false).
    useEditForm([](DataSet&) { return false; });
    // The dialog is set after the list was opened, so the buttons have to be worked out again.
    frame.UpdateButtons();
    EXPECT_TRUE(frame.btnAddItem().isEnabled());
    EXPECT_TRUE(frame.btnCopyItem().isEnabled());
    EXPECT_TRUE(frame.btnEditItem().isEnabled());
    EXPECT_TRUE(frame.btnDeleteItem().isEnabled()); // user 15 writes Alpha
    // Moving to another record brings the buttons up to date without a further call.
    ASSERT_TRUE(frame.LocateId(beta));              // ... but only reads Beta
    EXPECT_FALSE(frame.btnDeleteItem().isEnabled());
    EXPECT_FALSE(frame.pmiDeleteItem().isEnabled());
}

TEST_F(SectionData, AReadOnlyFrameOpensTheDialogReadOnly)
{
    TfmSectionData& frame = openFrame();
    useEditForm([](DataSet&) { return false; });
    // Read-only stops adding, copying and deleting, but Edit stays enabled because it is the way
    // to look at a record.
    frame.SetReadOnly(true);
    EXPECT_FALSE(frame.btnAddItem().isEnabled());
    EXPECT_FALSE(frame.btnCopyItem().isEnabled());
    EXPECT_FALSE(frame.btnDeleteItem().isEnabled());
    EXPECT_TRUE(frame.btnEditItem().isEnabled());
    frame.btnEditItem().click();
    // The log's modes are 0 for a new record, 1 for editing and 2 for copying.
    EXPECT_EQ(formLog.mode, 1);
    EXPECT_TRUE(formLog.readOnly);
    EXPECT_EQ(formLog.rowsRead, 1);
}

TEST_F(SectionData, TheMenusKeysWorkInTheGrid)
{
    TfmSectionData& frame = openFrame();
    useEditForm([](DataSet&) { return false; });
    m_window->show();
    // as the user: the list's window active, the focus in the grid, then the key
    const auto press = [this, &frame](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // A shortcut reaches its action only in the active window, so each key press first
        // activates the window and focuses the grid.
        m_window->activateWindow();
        // A failed ASSERT leaves only this lambda, not the test; the key is then not sent and the
        // checks after the call fail.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        frame.GetGrid().view()->setFocus();
        QTest::keyClick(frame.GetGrid().view(), key, modifiers);
    };
    ASSERT_TRUE(frame.LocateId(delta));
    // The shortcuts belong to the menu's actions, and a disabled action does not answer its key.
    // This enables them now that there is a dialog.
    frame.UpdateButtons();
    press(Qt::Key_F2);
    EXPECT_EQ(formLog.mode, 1);
    EXPECT_EQ(formLog.recordIdGiven, delta);
    press(Qt::Key_Insert);
    EXPECT_EQ(formLog.mode, 0);
    press(Qt::Key_Insert, Qt::AltModifier);
    EXPECT_EQ(formLog.mode, 2);
    // Three keys, three dialogs: no key opened a second one.
    EXPECT_EQ(formsMade, 3);
}

// --- record commands -------------------------------------------------------------

TEST_F(SectionData, AddWritesTheRecordGivesItRightsAndAsksAboutTheGroup)
{
    scriptEveryEvent();
    MessageBoxRecorder boxes; // answers Yes
    // A group other than the root is current, so a new record would not belong to what is shown.
    // That is why the question is asked.
    groups.isRoot = false;
    groups.groupId = drafts;
    groups.groupName = QStringLiteral("Drafts");
    TfmSectionData& frame = openFrame(true, true);
    useEditForm([](DataSet& d) {
        d.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Zeta"));
        return true;
    });
    events.clear();
    frame.UpdateButtons();
    frame.btnAddItem().click();
    EXPECT_EQ(formLog.mode, 0);
    EXPECT_EQ(formLog.rowsRead, 0); // the statement names no record
    EXPECT_FALSE(formLog.readOnly);
    const qint64 zeta = idOf("cm_LibraryItem", "Zeta");
    // Stops here if the record was not written, as the checks below all build on its id.
    ASSERT_GT(zeta, 0);
    EXPECT_EQ(frame.GetCurrentId(), zeta);
    EXPECT_EQ(frame.GetFieldValue(QStringLiteral("Name")).toString(), QStringLiteral("Zeta"));
    // No open event is logged, so the new row came into the list without the whole list being read
    // again.
    EXPECT_EQ(events, (QStringList{"OnBeforeInsert", "OnAfterInsert"}));
    // The user who added the record gets rights on it; without them his own record would vanish
    // from his list at the next read.
    EXPECT_EQ(dmAdmin->GetRights(QStringLiteral("cm_admLibraryRight"), zeta, 15), 3);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts().at(0),
              QStringLiteral("Created item is not in group 'Drafts'.\r\nDo you want to set item member of this group?"));
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"),
                    QStringLiteral("Item_id = %1 and Group_id = %2").arg(zeta).arg(drafts)),
              1);
    // The group tree is refreshed once, after the record has joined the group.
    EXPECT_EQ(groups.refreshes, 1);
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("Action_id = 1 and Subj_id = %1").arg(zeta)), 1);
}

// A failure between the record's row and its rights leaves neither; the
// dialog keeps the input, and the next OK saves the record and its rights once.
TEST_F(SectionData, ANewRecordAndItsRightsAreSavedWholeOrNotAtAll)
{
    MessageBoxRecorder boxes;
    TfmSectionData& frame = openFrame();
    useEditForm([](DataSet& d) {
        d.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Zeta"));
        return true;
    });
    // From here the database refuses rows in the rights table. The item's own insert would
    // succeed, so the failure falls between the two writes.
    refuseInserts(QStringLiteral("cm_admLibraryRight"), true);
    frame.AddRecord(false);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem"), QStringLiteral("Name = 'Zeta'")), 0) << "no record without rights";
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(QStringLiteral("disk full"))) << boxes.texts().front().toStdString();
    // The list must not keep a row for the record that was not saved.
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Beta", "Delta"}));
    refuseInserts(QStringLiteral("cm_admLibraryRight"), false);
    // Forgets the first attempt's message before the second one, which is expected to succeed.
    boxes.clear();
    frame.AddRecord(false);
    ASSERT_EQ(count(QStringLiteral("cm_LibraryItem"), QStringLiteral("Name = 'Zeta'")), 1);
    const qint64 zeta = idOf("cm_LibraryItem", "Zeta");
    // Exactly one rights row, for contact 15 with read and write, so the refused attempt left
    // nothing behind to add to it.
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admLibraryRight"), zeta), QStringList{QStringLiteral("c15:1/1")});
}

// Another user deleted the record while its dialog was open: the save is
// refused, nothing is created again and the list no longer shows it.
TEST_F(SectionData, ARecordDeletedByAnotherUserLeavesTheListWhenItsSaveIsRefused)
{
    MessageBoxRecorder boxes;
    TfmSectionData& frame = openFrame();
    Connection other;
    other.open(m_db.connectionString());
    // The function runs while the dialog is open. The record is therefore still there when the
    // frame reads it and gone when the changed name is to be saved.
    useEditForm([&](DataSet& d) {
        other.execute(QStringLiteral("delete from cm_admLibraryRight where Subj_id = %1").arg(delta));
        other.execute(QStringLiteral("delete from cm_LibraryItem where id = %1").arg(delta));
        d.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Delta again"));
        return true;
    });
    ASSERT_TRUE(frame.LocateId(delta));
    frame.EditRecord();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(QStringLiteral("deleted by another user")))
        << boxes.texts().front().toStdString();
    // Looks for both names: the old one would mean the delete failed, the new one that the save
    // had created the record again.
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem"), QStringLiteral("Name in ('Delta', 'Delta again')")), 0);
    // The row leaves the list without a call to refresh it.
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Beta"}));
}

TEST_F(SectionData, ACancelledDialogLeavesTheListAsItWas)
{
    scriptEveryEvent();
    TfmSectionData& frame = openFrame();
    useEditForm([](DataSet&) { return false; });
    ASSERT_TRUE(frame.LocateId(delta));
    events.clear();
    frame.AddRecord(false);
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Beta", "Delta"}));
    // Back in Browse, the data set has no half-made row waiting to be posted.
    EXPECT_EQ(frame.GetDataSet().state(), DataSet::State::Browse);
    // The routine before the insert runs ahead of the dialog, so it is logged even though the user
    // cancels; the one after it runs only when a record was saved.
    EXPECT_EQ(events, (QStringList{"OnBeforeInsert"}));
    // Four with Gamma, which this user's list does not show.
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem")), 4);
}

TEST_F(SectionData, CopyStartsFromTheRecordsValuesAndAdditionalInformation)
{
    scriptEveryEvent();
    TfmSectionData& frame = openFrame();
    useEditForm([](DataSet& d) {
        d.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Alpha copy"));
        return true;
    });
    ASSERT_TRUE(frame.LocateId(alpha));
    events.clear();
    frame.AddRecord(true);
    EXPECT_EQ(formLog.mode, 2);
    // No stored row is read for the dialog, as with a new record; its values are filled in from
    // Alpha's.
    EXPECT_EQ(formLog.rowsRead, 0);
    // The name as the dialog found it, taken before the function above changed it.
    EXPECT_EQ(formLog.nameAtOpen, QStringLiteral("Alpha"));
    ASSERT_EQ(formLog.addInfo.size(), 2);
    // The additional information has its own table, so a copy of the item's fields alone would
    // lose these two values.
    EXPECT_EQ(formLog.addInfo.at(0).Value.toInt(), 120);
    EXPECT_EQ(formLog.addInfo.at(1).Value.toString(), QStringLiteral("Ann"));
    const qint64 copy = idOf("cm_LibraryItem", "Alpha copy");
    ASSERT_GT(copy, 0);
    EXPECT_NE(copy, alpha);
    EXPECT_EQ(frame.GetCurrentId(), copy);
    // The copy gets rights of its own for the user who made it.
    EXPECT_EQ(dmAdmin->GetRights(QStringLiteral("cm_admLibraryRight"), copy, 15), 3);
    // Copying has its own pair of events and does not run those of a plain insert.
    EXPECT_EQ(events, (QStringList{"OnBeforeCopy", "OnAfterCopy"}));
}

TEST_F(SectionData, EditWritesTheChangeAndRereadsTheRow)
{
    scriptEveryEvent();
    TfmSectionData& frame = openFrame();
    useEditForm([](DataSet& d) {
        d.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Delta edited"));
        return true;
    });
    ASSERT_TRUE(frame.LocateId(delta));
    events.clear();
    frame.EditRecord();
    EXPECT_EQ(formLog.mode, 1);
    EXPECT_EQ(formLog.rowsRead, 1);
    EXPECT_EQ(formLog.recordIdGiven, delta);
    EXPECT_FALSE(formLog.readOnly);
    // The table and the list's row are checked separately: the first shows that the change was
    // written, the second that the row was read back.
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_LibraryItem where id = %1").arg(delta)).toString(),
              QStringLiteral("Delta edited"));
    EXPECT_EQ(frame.GetFieldValue(QStringLiteral("Name")).toString(), QStringLiteral("Delta edited"));
    // No open or close is logged, so only the edited row was read again, not the list.
    EXPECT_EQ(events, (QStringList{"OnBeforeUpdate", "OnAfterUpdate"}));
}

TEST_F(SectionData, DeleteGoesThroughTheWriterForEverySelectedRow)
{
    scriptEveryEvent();
    MessageBoxRecorder boxes;
    TfmSectionData& frame = openFrame(true, true);
    // Refreshing the tree thus asks the list to refresh as well. Together with the list's own wish
    // to read after deleting, this could cause several reads, which the count below rules out.
    groups.onRefresh = [&frame] { frame.Refresh(); }; // as the section frame answers the tree
    useEditForm([](DataSet&) { return false; });
    MemTable lookup;
    frame.SetLookupDataSet(&lookup);
    // Kept to compare with at the end: deleting records must move the lookup's change time
    // forward.
    const quint64 before = DatasetsChangeTimes->FindByTarget(&lookup)->ChangeTime;
    // the list holds only the two writable records once Beta is unreadable
    exec(QStringLiteral("delete from cm_admLibraryRight where Subj_id = %1").arg(beta));
    frame.Refresh();
    ASSERT_EQ(listedNames(), (QStringList{"Alpha", "Delta"}));
    // Both rows are selected, so the question speaks of records in the plural and the delete runs
    // once for each.
    frame.GetGrid().selectAll();
    events.clear();
    // The set-up is not to be counted, only what the delete itself causes.
    groups.refreshes = 0;
    frame.DeleteSelected();
    EXPECT_EQ(boxes.texts(), (QStringList{"Are you sure you want to delete selected records?"}));
    EXPECT_TRUE(listedNames().isEmpty());
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem")), 2); // Beta and Gamma stay
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("Action_id = 3")), 2);
    // what belonged to the records went with them
    EXPECT_EQ(count(QStringLiteral("cm_LibraryInfo")), 0);
    EXPECT_EQ(count(QStringLiteral("cm_admLibraryRight"), QStringLiteral("Subj_id = %1").arg(alpha)), 0);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("Item_id = %1").arg(alpha)), 0);
    // The delete events run for each record, while the list is read and the tree refreshed once
    // for the whole command.
    EXPECT_EQ(events.count(QStringLiteral("OnBeforeDelete")), 2);
    EXPECT_EQ(events.count(QStringLiteral("OnAfterDelete")), 2);
    EXPECT_EQ(events.count(QStringLiteral("OnBeforeOpen")), 1); // the list was read once
    EXPECT_EQ(groups.refreshes, 1);
    EXPECT_GT(DatasetsChangeTimes->FindByTarget(&lookup)->ChangeTime, before);
}

TEST_F(SectionData, DeleteIsRefusedWhenAnySelectedRowIsReadOnly)
{
    MessageBoxRecorder boxes;
    TfmSectionData& frame = openFrame();
    useEditForm([](DataSet&) { return false; });
    ASSERT_TRUE(frame.LocateId(alpha));
    frame.GetGrid().selectAll(); // Alpha and Delta writable, Beta read only
    frame.UpdateButtons();
    ASSERT_TRUE(frame.btnDeleteItem().isEnabled()); // the focused row is writable
    // The button follows the focused row alone, so the command has to check the whole selection.
    // One read-only row stops it before anything is deleted: Alpha and Delta stay too.
    frame.DeleteSelected();
    ASSERT_EQ(boxes.texts().size(), 1);
    // The only box is a warning; the question whether to delete is never reached.
    EXPECT_EQ(boxes.boxes().at(0).caption, QStringLiteral("Warning"));
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItem")), 4);
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Beta", "Delta"}));
}

TEST_F(SectionData, DroppedRowsJoinTheGroupAndGoingToARecordShowsItsGroup)
{
    TfmSectionData& frame = openFrame(true, true);
    ASSERT_TRUE(frame.LocateId(delta));
    // With no other selection, the focused record is the one that joins the group.
    frame.PutSelectedInGroup(drafts);
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"),
                    QStringLiteral("Item_id = %1 and Group_id = %2").arg(delta).arg(drafts)),
              1);
    EXPECT_EQ(groups.refreshes, 1);

    // The panels are set so that something must change: another group than the root is current,
    // and the filter has a condition that is not empty, though it hides nothing.
    groups.isRoot = false;
    filter.condition = {QStringLiteral("1 = 1"), {}};
    frame.GoToRecord(alpha);
    // Alpha is a member of manuals, so that is the group the tree is sent to, and the filter is
    // cleared so that it cannot hide the record.
    EXPECT_EQ(groups.located, manuals);
    EXPECT_EQ(filter.cleared, 1);
    exec(QStringLiteral("delete from cm_LibraryItemInGroup where Item_id = %1").arg(alpha));
    frame.GoToRecord(alpha);
    EXPECT_EQ(groups.located, 0); // in no group: the root
}

// Rows dropped on a group join it together: when the database refuses one
// of them, none joins and the refusal reaches the command that tells it.
TEST_F(SectionData, DroppedRowsOfWhichOneIsRefusedLeaveTheGroupAsItWas)
{
    TfmSectionData& frame = openFrame(true, true);
    frame.GetGrid().selectAll();
    // With a single row nothing would have been written before the refusal, and the test would
    // prove nothing about undoing it.
    ASSERT_GE(frame.GetSelectedIds().size(), 2);
    // Compared with at the end, so the test does not depend on who is in the group to begin with.
    const qint64 before = count(QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("Group_id = %1").arg(drafts));
    // the last of the rows to join is refused, after the others were written
    refuseRowsWhere(db(), QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("no_members"),
                    QStringLiteral("INSERT"), QStringLiteral("NEW.Item_id = %1").arg(frame.GetSelectedIds().last()),
                    QStringLiteral("members refused"));
    try {
        // Must throw. If it returns, the next line reports the failure, since an empty catch would
        // otherwise pass unnoticed.
        frame.PutSelectedInGroup(drafts);
        ADD_FAILURE() << "the refusal was not passed on";
    } catch (const std::exception& e) {
        EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("members refused"));
    }
    // The rows written before the refused one were taken back with it.
    EXPECT_EQ(count(QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("Group_id = %1").arg(drafts)), before);
    // Lifts the refusal set up above, found again by the same table and name.
    acceptNewRows(db(), QStringLiteral("cm_LibraryItemInGroup"), QStringLiteral("no_members"));
}

TEST_F(SectionData, ARightClickOpensTheColumnMenusWithTheListsItemsOnTopAndTheListsMenuOnRows)
{
    TfmSectionData& frame = openFrame();
    useEditForm([](DataSet&) { return false; });
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    ASSERT_TRUE(frame.LocateId(delta));
    frame.SetReadOnly(true); // the menu's items follow the buttons when it opens
    QHeaderView* header = frame.GetGrid().view()->header();
    // Takes whichever column lies a quarter of the way across, so the test does not depend on the
    // order or width of the columns.
    const int column = header->logicalIndexAt(header->viewport()->width() / 4);
    QMenu* menu = rightClickMenu(header->viewport(),
                             QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    ASSERT_NE(menu, nullptr);
    // Separators become "-", so that the places of the items can be compared in one list of texts.
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    const int sort = texts.indexOf(TranslateText(QStringLiteral("Sort Ascending")));
    ASSERT_GT(sort, 0) << texts.join(u'|').toStdString();
    // Sort Ascending is the first of the column's own items, and a separator divides them from the
    // list's items above.
    EXPECT_EQ(texts.at(sort - 1), QStringLiteral("-"));
    EXPECT_EQ(texts.first(), frame.pmnuData().actions().first()->text());
    EXPECT_EQ(texts.count(frame.pmnuData().actions().first()->text()), 1) << "the list's items once, on top";
    EXPECT_FALSE(menu->actions().first()->isEnabled()) << "Add... follows the read-only list";
    // Closed before the next right click opens another menu.
    closePopupMenu(menu);
    // on a row: the list's own menu
    QTreeView* view = frame.GetGrid().view();
    menu = rightClickMenu(view->viewport(), view->visualRect(view->currentIndex()).center());
    // The very same menu object, not a copy holding the same items.
    EXPECT_EQ(menu, &frame.pmnuData());
    if (menu)
        closePopupMenu(menu);
}

TEST_F(SectionData, GoToItemsOpenTheReferencedRecord)
{
    TfmSectionData& frame = makeFrame();
    // The field has to be known before the menu is built and the list is read. Its last argument,
    // 2, is the section that OnGoToSection receives below.
    frame.Engine()->From().GetItem(0)->Fields.AddField(QStringLiteral("cm_LibraryItem.RecordCreator_id"),
                                                        QStringLiteral("Author_id"), QStringLiteral("Author"),
                                                        dtInteger, ffAlwaysSelected, -1, true, false, -1, 2);
    frame.BuildGoToMenu();
    frame.Activate();
    useEditForm([](DataSet&) { return false; });
    QList<QPair<int, QVariant>> opened;
    // Records the request instead of opening a section, so the test can see which section and
    // which record were asked for.
    frame.OnGoToSection = [&opened](int section, const QVariant& id) { opened.append({section, id}); };
    ASSERT_EQ(frame.GoToItems().size(), 1);
    QAction* item = frame.GoToItems().at(0);
    EXPECT_EQ(item->text(), QStringLiteral("Go to 'Author'"));
    const QList<QAction*> menu = frame.pmnuData().actions();
    EXPECT_EQ(menu.indexOf(item), 5); // right after the four record commands and their separator
    ASSERT_TRUE(frame.LocateId(alpha));
    frame.UpdateGoToMenu();
    EXPECT_FALSE(item->isEnabled()); // no creator: nothing to go to
    // Triggering the disabled item must not reach OnGoToSection with an empty id.
    item->trigger();
    EXPECT_TRUE(opened.isEmpty());
    exec(QStringLiteral("update cm_LibraryItem set RecordCreator_id = 16 where id = %1").arg(delta));
    // The item takes the id from the list's row, so the new creator counts only once the list has
    // been read again.
    frame.Refresh();
    ASSERT_TRUE(frame.LocateId(delta));
    frame.UpdateGoToMenu();
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0).first, 2);
    EXPECT_EQ(opened.at(0).second.toInt(), 16);
}

// --- script ----------------------------------------------------------------------

TEST_F(SectionData, AFailingScriptRoutineIsShownAndTheListStillOpens)
{
    MessageBoxRecorder boxes;
    // The zero is held in a variable, so the script is accepted and fails only when the routine
    // runs. It is set before the frame opens, so the first read already meets it.
    m_script.SetScriptText(QStringLiteral("procedure OnBeforeOpen; var i: Integer; begin i := 0; i := 1 div i; end;"));
    openFrame();
    EXPECT_EQ(listedNames(), (QStringList{"Alpha", "Beta", "Delta"}));
    // One box for one failure; the error is told to the user and goes no further, so the rows are
    // still read.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).startsWith(QStringLiteral("Error executing script for method 'OnBeforeOpen'\r\n")))
        << boxes.texts().at(0).toStdString();
}

TEST_F(SectionData, TheScriptButtonEditsTheSectionsStoredScript)
{
    TfmSectionData& frame = openFrame();
    frame.SetScriptButtonVisible(true);
    // The request is turned down without an error. It has to be made again after the login,
    // because the refusal is not remembered as a wish.
    EXPECT_FALSE(frame.GetScriptButtonVisible()); // not for a user
    login(5, true);
    frame.SetScriptButtonVisible(true);
    ASSERT_TRUE(frame.GetScriptButtonVisible());
    QString offered;
    // Replaces the editor's window: it notes the script offered and stores another one under the
    // section's name, as a user who rewrites it and presses OK would.
    TfrmEditTemplate::SetScriptEditor([&offered](IScriptCaller& caller, ScriptEngine&, DataSet*, QWidget*) {
        offered = caller.GetDefaultScript();
        dmAddInfo->SaveScriptBody(caller.GetScriptObjectName(),
                                  QStringLiteral("procedure OnAfterOpen; begin ShowMessage('stored'); end;"));
        return ModalResult::mrOk;
    });
    const bool ok = frame.EditScript();
    // The editor is set for the whole class and holds a reference to a local of this test, so it
    // is removed before the test ends.
    TfrmEditTemplate::SetScriptEditor({});
    EXPECT_TRUE(ok);
    EXPECT_TRUE(offered.contains(QStringLiteral("procedure OnBeforeOpen;")));
    // Reading the list runs the script just stored. Its message lands in the log, which shows that
    // the frame took over the new text without being opened again.
    frame.Refresh();
    EXPECT_EQ(events, QStringList{QStringLiteral("stored")});
}

// --- the default section script ------------------------------------------------------

TEST(DefaultSectionScript, ListsEveryEventThenTheActions)
{
    // The name goes into the script's heading. It is a global, so it is cleared again once the
    // three scripts are made.
    CurrentUserName = QStringLiteral("ann");
    const QStringList none;
    const QStringList send{QStringLiteral("Send")};
    // A null list means there is no actions panel; an empty list is a panel without actions. Both
    // must give the same script.
    const QString withoutPanel = DefaultSectionScript(nullptr);
    const QString noActions = DefaultSectionScript(&none);
    const QString oneAction = DefaultSectionScript(&send);
    CurrentUserName.clear();

    EXPECT_TRUE(withoutPanel.startsWith(QStringLiteral("// Default Event Handler. \n\n// Generated by ann at ")));
    EXPECT_TRUE(withoutPanel.contains(QStringLiteral(
        "\n\n// Procedure called when the section is created.\nprocedure OnCreate;\nbegin\n  //Place your code "
        "here.\nend;\n\n// Procedure called when the section is initialized.\nprocedure OnInitialize;\n")));
    EXPECT_TRUE(withoutPanel.endsWith(QStringLiteral(
        "// Procedure called when the details page is changed.\nprocedure OnDetailsPageChange(DetailsPageCaption: "
        "String);\nbegin\n  //Place your code here.\nend;\n\n")));
    // One routine for each event; the action adds one more, which makes the 19 counted in the
    // engine below.
    EXPECT_EQ(withoutPanel.count(QStringLiteral("procedure ")), 18);
    EXPECT_FALSE(withoutPanel.contains(u'\r'));
    EXPECT_FALSE(withoutPanel.contains(u'}')) << "no brace closes what no brace opened";
    // an actions panel without actions adds nothing
    EXPECT_EQ(noActions, withoutPanel);
    EXPECT_EQ(oneAction, withoutPanel
                             + QStringLiteral("// Procedures below called when user clicked on the actions label\n\n"
                                              "procedure OnSendExecute;\nbegin\n  //Place your code here.\nend;\n\n"));

    ScriptEngine engine;
    engine.setScriptText(oneAction);
    // checkSyntax() returns the error, if there is one, so false means that the script was
    // accepted.
    ASSERT_FALSE(engine.checkSyntax());
    EXPECT_EQ(engine.routineNames().size(), 19);
    // Every routine is called with one argument, although OnCreate declares none and
    // OnDetailsPageChange one; a surplus argument must not make a call fail.
    for (const QString& name : engine.routineNames())
        EXPECT_NO_THROW(engine.call(name, {7})) << name.toStdString();
}

} // namespace

// --- simple mode -------------------------------------------------------------

namespace {

// Clicks just inside the left edge of the field's column, at half height. The grid must be shown
// and the column within the visible part of the header.
void clickHeaderOf(DataGrid& grid, const QString& field)
{
    QHeaderView* header = grid.view()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(grid.columnOfField(field)) + 5, header->height() / 2));
}

// Reads by row number from the data set, not from the view, and does not move the current record.
// The caller must not ask for more rows than there are.
QStringList firstNames(DataSet& data, int count)
{
    QStringList names;
    const int name = data.fieldByName(QStringLiteral("Name")).index();
    for (int r = 0; r < count; ++r)
        names << data.storedValue(r, name).toString();
    return names;
}

} // namespace

// Simple mode in a section: the list reads its count and first page, not
// every record; a header click has the server sort and read the first page
// again; a refresh keeps the mode and the order.
TEST_F(SectionData, SimpleModeReadsOnlyAPageAndAHeaderClickSortsOnTheServer)
{
    // The items added below get no rights rows, so only an administrator sees them all. 37 and 500
    // have no common factor, so each remainder from 0 to 499 comes up once: i = 1 gives N1037 and
    // i = 500 gives N1000. With the four records of the fixture that makes 504.
    login(5, true);
    // 500 more items named N1000 .. N1499 in a scrambled order
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 500) "
         "insert into cm_LibraryItem (Name, Code) select 'N' || (1000 + (i * 37) % 500), 'C' from n");
    TfmSectionData& frame = makeFrame();
    DataGrid& grid = frame.GetGrid();
    m_window->resize(800, 600);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    // The mode is switched before the list is first read, so that read already goes by pages.
    frame.findChild<QToolButton*>(QStringLiteral("iMode"))->click();
    ASSERT_TRUE(grid.isSimpleMode());
    frame.Activate();
    ClientDataSet& data = frame.GetDataSet();
    EXPECT_EQ(data.recordCount(), 504);
    EXPECT_EQ(data.pageReads(), 1);
    EXPECT_EQ(data.cachedPageCount(), 1) << "one page of 200 rows in memory, not 504 rows";
    // The ordinary query, which would fetch every record, is not open in this mode.
    EXPECT_FALSE(frame.GetQuery().isActive());
    // Forces the window to paint, which asks the data set for the rows in view.
    m_window->grab();
    EXPECT_EQ(data.pageReads(), 1) << "the first paint shows rows of the first page";

    clickHeaderOf(grid, QStringLiteral("Name"));
    EXPECT_TRUE(grid.isSimpleMode());
    EXPECT_EQ(grid.sortOrder(grid.columnOfField(QStringLiteral("Name"))), GridSortOrder::Ascending);
    // The click reads the list anew and the count starts again with it, so 1 means that sorting
    // needed only the first page.
    EXPECT_EQ(data.pageReads(), 1);
    EXPECT_EQ(data.recordCount(), 504);
    EXPECT_EQ(firstNames(data, 6), (QStringList{"Alpha", "Beta", "Delta", "Gamma", "N1000", "N1001"}));
    EXPECT_EQ(frame.GetCurrentId(), alpha) << "the top of the new order";

    // A second click on the same column turns the order round.
    clickHeaderOf(grid, QStringLiteral("Name"));
    EXPECT_EQ(firstNames(data, 3), (QStringList{"N1499", "N1498", "N1497"}));
    // Rows count from 0, so 503 is the last of 504. It lies far outside the first page of 200 and
    // has to be fetched for this check.
    EXPECT_EQ(data.storedValue(503, data.fieldByName(QStringLiteral("Name")).index()).toString(), "Alpha")
        << "the last page read backwards";

    frame.Refresh();
    EXPECT_TRUE(grid.isSimpleMode());
    // Again 1, although the check above had fetched a further page: a refresh starts over with the
    // first page and does not bring back the others.
    EXPECT_EQ(data.pageReads(), 1);
    EXPECT_EQ(firstNames(data, 2), (QStringList{"N1499", "N1498"}));
}
