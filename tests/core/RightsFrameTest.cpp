/*
 * Drives the access rights pages, for records and for a worker's default rights, against a test
 * database. A test usually writes rights rows with plain SQL, shows a record in the frame, then
 * toggles a cell, adds or deletes, and compares the frame's list or the stored rows. The company
 * grid supplies the records the frame works on, a replaced picker supplies the grantee, and a
 * recorder collects the message boxes that would otherwise block. Several tests change the
 * database behind an open page, to show that rights are judged when the write happens, not when
 * the page was read.
 */
#include "MessageBoxRecorder.h"
#include "RightsFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "forms/TfmDefaultRights.h"
#include "forms/TfmSubjectRights.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "support/ComboByMouse.h"
#include "support/PopupMenus.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace vcrm::test {
namespace {

// Puts the frame on the company rights table with three situations: User may write company 100,
// may only read 101, and 102 has no rows at all. The current user is User, not an administrator,
// until a test logs in as someone else.
class RightsFrame : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(100, 15, null, 1, 1), (100, null, 7, 1, 0), (100, 16, null, 0, 0), (101, 15, null, 1, 0)");
        companies.setDataSet(&dmMain->cdCompany());
        dmMain->cdCompany().open();
        { GridColumn name; name.fieldName = QStringLiteral("Name"); companies.setColumns({name}); }
        frame.SubjectGrid = &companies;
        frame.SetRightsTable(QStringLiteral("cm_admCompanyRight"));
        // Answers with the test's pick instead of asking the user. An Id of 0 returns false, as if
        // nothing had been chosen.
        SetRightsPicker([this](DataSet&, TRightsGrantee& picked) {
            picked = pick;
            return picked.Id != 0;
        });
    }
    void TearDown() override
    {
        // The picker captured this test object, so it must be gone before the object is.
        SetRightsPicker({});
        RightsFixture::TearDown();
    }

    // "Name:read/write" per row of the frame's list.
    QStringList shown()
    {
        QStringList rows;
        ClientDataSet& cd = frame.cdRights();
        // Walking the list moves its current row, so a test that acts on a certain row calls rowOf
        // after this, not before.
        for (cd.first(); !cd.eof(); cd.next())
            rows << cd.fieldByName(QStringLiteral("Name")).asString() + u':'
                        + QString::number(cd.fieldByName(QStringLiteral("CanRead")).asInteger()) + u'/'
                        + QString::number(cd.fieldByName(QStringLiteral("CanWrite")).asInteger());
        return rows;
    }
    // Finds the row and also makes it current, which the delete and go-to-contact checks rely on.
    // recNo counts from 1, so the first record gives 0; -1 means the name is not in the list.
    int rowOf(const char* name)
    {
        ClientDataSet& cd = frame.cdRights();
        return cd.locate(QStringLiteral("Name"), QString::fromLatin1(name)) ? cd.recNo() - 1 : -1;
    }

    DataGrid companies;
    // Declared after the grid it points to, so it is destroyed first.
    TfmSubjectRights frame;
    TRightsGrantee pick;
};

TEST_F(RightsFrame, ShowsGroupsThenUsersWithTheirRights)
{
    frame.ShowRights(100);
    // Sales comes first as a group, then the users by name, although User's row was inserted
    // before both others.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Sales:1/0"), QStringLiteral("Other:0/0"), QStringLiteral("User:1/1")}));
    EXPECT_TRUE(frame.btnAdd().isEnabled());
    EXPECT_TRUE(frame.btnDelete().isEnabled());
    ASSERT_GE(rowOf("Other"), 0);
    EXPECT_TRUE(frame.actGoToContact().isEnabled());
    // Moving to another row is enough to update the action; no menu has to be opened.
    ASSERT_GE(rowOf("Sales"), 0);
    EXPECT_FALSE(frame.actGoToContact().isEnabled()); // a group is no contact

    frame.ShowRights(102);
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(frame.btnDelete().isEnabled());
    // A table that holds no rights is refused with an Error, not shown as an empty list.
    EXPECT_THROW(frame.SetRightsTable(QStringLiteral("cm_Company")), Error);
}

TEST_F(RightsFrame, ARightClickOpensTheColumnMenusWithGoToContactOnTopAndTheFramesMenuOnRows)
{
    frame.ShowRights(100);
    frame.resize(400, 300);
    frame.show();
    // Header positions and row rectangles serve as click targets below, so the window has to be
    // laid out and on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_GE(rowOf("Other"), 0);
    QHeaderView* header = frame.grdRights().view()->header();
    const int column = frame.grdRights().columnOfField(QStringLiteral("Name"));
    // Clicks 5 pixels into the Name header at half its height; the viewport position takes
    // scrolling into account.
    QMenu* menu = rightClickMenu(header->viewport(),
                             QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions().at(0)->text(), frame.actGoToContact().text());
    EXPECT_TRUE(menu->actions().at(0)->isEnabled()) << "a user's row is current";
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());
    EXPECT_EQ(menu->actions().at(2)->text(), TranslateText(QStringLiteral("Sort Ascending")));
    closePopupMenu(menu);
    // on the rows: the frame's own menu, its item brought up to date first
    ASSERT_GE(rowOf("Sales"), 0);
    // Made wrong on purpose: the check after the click passes only if opening the menu sets the
    // action again for the group row.
    frame.actGoToContact().setEnabled(true);
    QTreeView* view = frame.grdRights().view();
    menu = rightClickMenu(view->viewport(), view->visualRect(view->currentIndex()).center());
    ASSERT_EQ(menu, &frame.pmGrid());
    EXPECT_FALSE(frame.actGoToContact().isEnabled()) << "a group is no contact";
    closePopupMenu(menu);
}

TEST_F(RightsFrame, CheckClicksStoreTheRowAtOnce)
{
    // after is the whole row as shown() prints it once the click is stored. The cases build on
    // each other, so their order matters: Other goes from 0/0 to 1/1, back to 0/0 and then to 1/0.
    struct Case { const char* name; const char* row; const char* field; const char* after; };
    // the user's own write row last: without it he may change nothing more
    const Case cases[] = {
        {"write on a row without read sets both", "Other", "CanWrite", "Other:1/1"},
        {"read on a read-and-write row clears both", "Other", "CanRead", "Other:0/0"},
        {"read toggles", "Other", "CanRead", "Other:1/0"},
        {"write toggles", "Sales", "CanWrite", "Sales:1/1"},
        {"write off keeps read", "Sales", "CanWrite", "Sales:1/0"},
        {"the name column changes nothing", "Other", "Name", "Other:1/0"},
        {"his own write taken off keeps read", "User", "CanWrite", "User:1/0"},
    };
    frame.ShowRights(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.ToggleRight(rowOf(c.row), QString::fromLatin1(c.field));
        EXPECT_TRUE(shown().contains(QString::fromLatin1(c.after))) << shown().join(u' ').toStdString();
    }
    // Stored rows come in id order, unlike the list: User, Sales, Other.
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admCompanyRight"), 100),
              (QStringList{QStringLiteral("c15:1/0"), QStringLiteral("g7:1/0"), QStringLiteral("c16:1/0")}));
    // With Editable off the click is ignored, so Other stays at 1/0.
    frame.Editable = false;
    frame.ToggleRight(rowOf("Other"), QStringLiteral("CanWrite"));
    EXPECT_TRUE(shown().contains(QStringLiteral("Other:1/0")));
}

// Whether the user may change a record's rights is asked in the write, not
// only by the page's buttons: a page left editable on a record whose write
// right another user took from him meanwhile changes nothing, and the
// refusal names the record as the list shows it.
TEST_F(RightsFrame, ARecordWhoseWriteRightIsGoneHasNoRightChangedOrDeleted)
{
    ASSERT_TRUE(companies.locateKey(100));
    frame.ShowRights(100);
    ASSERT_TRUE(frame.btnDelete().isEnabled());
    // Plain SQL, so the frame is not told: its list still holds User's row.
    exec("delete from cm_admCompanyRight where Subj_id = 100 and Contact_id = 15");
    // Taken after the row is gone, so it holds the two rows that must survive both attempts:
    // g7:1/0 and c16:0/0.
    const QStringList stored = rightsRows(QStringLiteral("cm_admCompanyRight"), 100);
    const QString refused = TranslateText(QStringLiteral("msgCantChangeAccessRightsOf"), QStringLiteral("Alpha"));
    MessageBoxRecorder boxes;
    // a check cell, then Delete on one row and on all of them
    ASSERT_GE(rowOf("Other"), 0);
    // Through runCommand the refusal comes out as a message box, where the recorder can count it.
    runCommand(&frame, [&] { frame.ToggleRight(rowOf("Other"), QStringLiteral("CanWrite")); });
    EXPECT_EQ(shown().size(), stored.size()) << "the list shows the rows as stored";
    frame.grdRights().selectAll();
    // Makes sure Delete runs on several rows, not just on the current one.
    ASSERT_GT(frame.grdRights().selectedCount(), 1);
    runCommand(&frame, [&] { frame.DeleteRights(); });
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admCompanyRight"), 100), stored);
    // One box for the check cell and one for the whole Delete, not one per selected row.
    EXPECT_EQ(boxes.texts().filter(refused).size(), 2) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(shown().size(), stored.size()) << "the list shows the rows as stored";
    // with his right back, the rows chosen go together
    exec("insert into cm_admCompanyRight (Subj_id, Contact_id, CanRead, CanWrite) values (100, 15, 1, 1)");
    // Brings the reinserted row into the list, so that selectAll covers it as well.
    frame.RefreshKeepPosition();
    frame.grdRights().selectAll();
    boxes.clear();
    runCommand(&frame, [&] { frame.DeleteRights(); });
    // His own row goes along with the others; losing his right with it must not leave some of them
    // behind.
    EXPECT_TRUE(rightsRows(QStringLiteral("cm_admCompanyRight"), 100).isEmpty());
}

// Another user's session on the test database.
class OtherSession
{
public:
    explicit OtherSession(const QString& connectionString)
    {
        const auto value = [&](const char* key) {
            return Connection::connectionValue(connectionString, QLatin1String(key));
        };
        // libpq takes key=value pairs, so the needed parts are picked out of the application's
        // connection string.
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                    .arg(value("Host"), value("Port"), value("Database"), value("User ID"))
                                    .toUtf8();
        m_conn = PQconnectdb(info.constData());
    }
    ~OtherSession() { PQfinish(m_conn); }
    // A copy would call PQfinish on the same connection a second time.
    OtherSession(const OtherSession&) = delete;
    OtherSession& operator=(const OtherSession&) = delete;
    // The first value of the answer, or the error.
    QString run(const char* sql)
    {
        // PQexec waits for the answer, so an UPDATE that succeeds here holds its row locks by the
        // time run returns.
        PGresult* r = PQexec(m_conn, sql);
        // A command without rows, such as BEGIN, gives an empty text when it succeeds, as the
        // error message is then empty.
        const QString value = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                                               : QString::fromUtf8(PQresultErrorMessage(r));
        // The value is already copied into a QString, so the result that owned it can be released.
        PQclear(r);
        return value;
    }

private:
    PGconn* m_conn = nullptr; // owned
};

// On the server, while the user changes a record's rights, another user
// takes his write right on it in a transaction not yet committed when the
// change begins: the change waits for it and then refuses, whether it is a
// check cell, Delete or Add. (A file database lets one writer in at a time.)
TEST_F(RightsFrame, ARightTakenWhileTheRightsAreChangedIsHeldAndRefusesTheChange)
{
    if (!onServer())
        GTEST_SKIP() << "the file database lets one writer in at a time";
    struct Case
    {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a check cell", [this] { frame.ToggleRight(rowOf("Other"), QStringLiteral("CanWrite")); }},
        {"delete", [this] {
             // Delete acts on the current row, which rowOf sets. A failing ASSERT leaves only this
             // lambda, not the test.
             ASSERT_GE(rowOf("Other"), 0);
             frame.DeleteRights();
         }},
        {"add", [this] {
             pick = {17, true};
             frame.AddRights();
         }},
    };
    ASSERT_TRUE(companies.locateKey(100));
    const QString refused = TranslateText(QStringLiteral("msgCantChangeAccessRightsOf"), QStringLiteral("Alpha"));
    // Add reports how many records were refused, here 1, instead of a single name, so that text is
    // accepted below as well. simplified() evens out the white space before the comparison.
    const QString notFull = TranslateText(QStringLiteral("msgNotHaveFullAccessRight"), 1).simplified();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left User with 1/0, so each one starts from fresh rows with his write
        // right intact.
        exec("delete from cm_admCompanyRight where Subj_id = 100");
        exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(100, 15, null, 1, 1), (100, 16, null, 0, 0)");
        // Read before the other session touches anything, so the page shows User's full right.
        frame.ShowRights(100);
        OtherSession other(m_db.connectionString());
        other.run("BEGIN");
        // Until it is committed, this keeps the row locked while other sessions still read
        // CanWrite = 1.
        other.run("UPDATE cm_admCompanyRight SET CanWrite = 0 WHERE Subj_id = 100 AND Contact_id = 15");
        // the other user commits once the change waits for his rows, or
        // once it ended without waiting
        std::atomic<bool> ended{false};
        // Written by the committing thread and read by the test's thread, hence atomic, like ended
        // in the other direction.
        std::atomic<bool> waited{false};
        // The test's thread blocks inside the change, so the commit that frees it has to come from
        // another thread.
        std::thread commit([&] {
            // Polling has its own session: each query then runs outside the open transaction and
            // sees the current activity.
            OtherSession watch(m_db.connectionString());
            while (!ended) {
                // Counts the sessions of this database that wait for a lock; the change under test
                // is the one expected here.
                if (watch.run("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                              "AND wait_event_type = 'Lock'")
                        .toInt()
                    > 0) {
                    waited = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Reached on both ways out of the loop, so the lock is released even if the change did
            // not wait.
            other.run("COMMIT");
        });
        MessageBoxRecorder boxes;
        runCommand(&frame, c.change);
        // Must be set before join: if nothing waited, the thread would otherwise go on polling and
        // join would not return.
        ended = true;
        commit.join();
        EXPECT_TRUE(waited) << "the change did not wait for the right being taken";
        // User's 1/0 comes from the other session; the row of 16 is untouched and 17 was not
        // added.
        EXPECT_EQ(rightsRows(QStringLiteral("cm_admCompanyRight"), 100),
                  (QStringList{QStringLiteral("c15:1/0"), QStringLiteral("c16:0/0")}));
        const QString told = boxes.texts().join(u' ').simplified();
        EXPECT_TRUE(told.contains(refused) || told.contains(notFull)) << told.toStdString();
    }
}

// Rights granted on several records at once, on some of which the user may
// only read: none of them receives the grant, and he is told which records
// he may not change, by name.
TEST_F(RightsFrame, AGrantOnRecordsSomeOfWhichTheUserMayNotChangeIsStoredOnTheOthersAndNamesThem)
{
    pick = {17, true};
    // selectAll has to reach all three companies, so the grid must allow several selected rows.
    companies.setMultiSelect(true);
    companies.selectAll();
    ASSERT_EQ(companies.selectedKeyValues().size(), 3); // Alpha (his to write), Beta (read), Gamma (none)
    frame.ShowRights(100);
    MessageBoxRecorder boxes;
    const auto storedOf = [this](qint64 record) {
        return rightsRows(QStringLiteral("cm_admCompanyRight"), record).join(u' ');
    };
    // Kept from before the grant for comparison: c15:1/0 for Beta and nothing for Gamma.
    const QString beta = storedOf(101), gamma = storedOf(102);
    frame.AddRights();
    EXPECT_TRUE(rightsRows(QStringLiteral("cm_admCompanyRight"), 100).contains(QStringLiteral("c17:1/1")));
    EXPECT_EQ(storedOf(101), beta);
    EXPECT_EQ(storedOf(102), gamma);
    // The question comes first and the report second, which is why the checks below read index 1.
    ASSERT_EQ(boxes.boxes().size(), 2);
    const QString told = boxes.texts().at(1).simplified();
    // 2 of the 3 records were passed over: Beta and Gamma.
    EXPECT_TRUE(told.contains(TranslateText(QStringLiteral("msgCantSetAccessRightforXforYObjects"), 2, 3)));
    EXPECT_TRUE(told.contains(TranslateText(QStringLiteral("msgNotHaveFullAccessRight"), 2).simplified()));
    EXPECT_TRUE(told.contains(QStringLiteral("\"Beta\"")) && told.contains(QStringLiteral("\"Gamma\""))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("Alpha")));
    // an administrator grants on the two passed over; the first has it already
    login(5, true);
    boxes.clear();
    frame.AddRights();
    for (qint64 record : {100, 101, 102})
        EXPECT_TRUE(rightsRows(QStringLiteral("cm_admCompanyRight"), record).contains(QStringLiteral("c17:1/1")))
            << record;
    ASSERT_EQ(boxes.boxes().size(), 2);
    // The count is 1, for Alpha, which took the grant in the first round.
    EXPECT_TRUE(boxes.texts().at(1).simplified().contains(
        TranslateText(QStringLiteral("msgAlreadyHaveRights")).arg(1).simplified()));
}

TEST_F(RightsFrame, AddGrantsOnlyWhereTheUserMayWriteAndReportsTheRest)
{
    pick = {17, true};
    MessageBoxRecorder boxes;
    ASSERT_TRUE(companies.locateKey(100)); // User has write access
    frame.ShowRights(100);
    frame.AddRights();
    EXPECT_TRUE(rightsRows(QStringLiteral("cm_admCompanyRight"), 100).contains(QStringLiteral("c17:1/1")));
    EXPECT_EQ(boxes.boxes().size(), 1); // the question only

    boxes.clear();
    frame.AddRights(); // the same grant again
    ASSERT_EQ(boxes.boxes().size(), 2);
    // The second box counts the records that already hold the grant, here the one shown.
    EXPECT_TRUE(boxes.texts().at(1).simplified().contains(TranslateText(QStringLiteral("msgAlreadyHaveRights")).arg(1).simplified()));

    boxes.clear();
    ASSERT_TRUE(companies.locateKey(101)); // read access only
    frame.ShowRights(101);
    frame.AddRights();
    // The single row is unchanged: being able to read a record does not allow granting rights on
    // it.
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admCompanyRight"), 101), QStringList{QStringLiteral("c15:1/0")});
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.texts().at(1).simplified().contains(TranslateText(QStringLiteral("msgNotHaveFullAccessRight")).arg(1).simplified()));

    boxes.clear();
    // Id 0 makes the picker return false, so AddRights stops before its question.
    pick = {};
    frame.AddRights(); // nothing picked: nothing asked
    EXPECT_TRUE(boxes.boxes().isEmpty());
    // The user and group query belongs to dmAdmin, not to the frame, so a filter left on it would
    // outlast this call.
    EXPECT_FALSE(dmAdmin->qrAdmUserAndGroup().isFiltered());
}

TEST_F(RightsFrame, DeleteRemovesTheCurrentRowThroughTheWriter)
{
    frame.ShowRights(100);
    // Makes Other's row the one to delete.
    ASSERT_GE(rowOf("Other"), 0);
    MessageBoxRecorder boxes;
    frame.DeleteRights();
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admCompanyRight"), 100),
              (QStringList{QStringLiteral("c15:1/1"), QStringLiteral("g7:1/0")}));
    // The deletion also has to leave exactly one entry in the change log.
    EXPECT_EQ(count(QStringLiteral("cm_ChangeLog"), QStringLiteral("TableName = 'cm_admCompanyRight' and Action_id = 3")), 1);
}

TEST_F(RightsFrame, DefaultRightsFollowTheChosenSection)
{
    // One row in each of the sections 1, 2 and 12, so a row shown or changed in the wrong section
    // is noticed.
    exec("insert into cm_admDefaultRight (Subj_id, Group_id, Contact_id, CanRead, CanWrite, DataType, Subj_Type) values "
         "(15, 7, null, 1, 0, 1, null), (15, null, 16, 1, 1, 2, null), (15, null, 17, 1, 1, 12, 1)");
    exec("insert into cm_DocumentType (id, Name) values (2, 'Contract')");
    MessageBoxRecorder boxes; // an error would show a box instead of blocking
    TfmDefaultRights defaults;
    defaults.FillSections();
    EXPECT_EQ(defaults.edtSection().count(), 11);
    const auto choose = [&](int section) {
        defaults.edtSection().setCurrentIndex(defaults.edtSection().findData(section));
        // Qt sends activated only for a user's choice, not for setCurrentIndex called from code,
        // so it is emitted by hand.
        Q_EMIT defaults.edtSection().activated(defaults.edtSection().currentIndex());
    };
    defaults.OwnerId = 15;
    choose(1);
    // RecordType is 0 here, and the row listed for this section has a null Subj_Type.
    EXPECT_EQ(defaults.RecordType(), 0);
    QStringList names;
    for (ClientDataSet& cd = defaults.cdRights(); names.size() < cd.recordCount(); cd.next())
        names << cd.fieldByName(QStringLiteral("Name")).asString();
    EXPECT_EQ(names, QStringList{QStringLiteral("Sales")});
    choose(12);
    // Section 12 opens on type 1, not on the type 2 inserted above, so the row with Subj_Type 1 is
    // listed.
    EXPECT_EQ(defaults.RecordType(), 1);
    EXPECT_EQ(defaults.cdRights().recordCount(), 1);
    choose(2);
    defaults.cdRights().first();
    // Takes write off the one row of section 2, from 1 to 0.
    defaults.ToggleRight(0, QStringLiteral("CanWrite"));
    // only the contacts section's row changed
    QStringList rows;
    // Builds one section:CanWrite text per stored row. Section 1 had 0 and section 12 had 1 from
    // the start, so a toggle that reached either would show.
    for (const QString& type : column(QStringLiteral("select DataType from cm_admDefaultRight order by id")))
        rows << type + u':'
                    + column(QStringLiteral("select CanWrite from cm_admDefaultRight where DataType = %1").arg(type)).join(u',');
    EXPECT_EQ(rows.join(u','), QStringLiteral("1:0,2:0,12:1"));
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    choose(12);
    defaults.resize(560, 160);
    defaults.show();
    // The picture is saved only when the variable names a directory; otherwise the run leaves no
    // file.
    const QString dir = qEnvironmentVariable("VCRM_SHOT_DIR");
    if (!dir.isEmpty())
        defaults.grab().save(dir + QStringLiteral("/default-rights.png"));
}

// Another worker's default rights are his administrator's to change: a
// user who is none changes nothing of them, whatever the page allows, and
// an administrator does.
TEST_F(RightsFrame, AnotherWorkersDefaultRightsAreChangedOnlyByAnAdministrator)
{
    exec("insert into cm_admDefaultRight (Subj_id, Group_id, Contact_id, CanRead, CanWrite, DataType, Subj_Type) values "
         "(16, null, 17, 1, 0, 1, null)");
    DataGrid workers;
    workers.setDataSet(&dmMain->cdContact());
    dmMain->cdContact().open();
    { GridColumn name; name.fieldName = QStringLiteral("Name"); workers.setColumns({name}); }
    // The refusal names the worker as this grid shows him, so the grid has to stand on Other.
    ASSERT_TRUE(workers.locateKey(16));
    MessageBoxRecorder boxes;
    TfmDefaultRights defaults;
    defaults.SubjectGrid = &workers;
    defaults.FillSections();
    // Only sets the box, without activated; ShowRights below then loads the rows of section 1.
    defaults.edtSection().setCurrentIndex(defaults.edtSection().findData(1));
    defaults.ShowRights(16, 0);
    ASSERT_EQ(defaults.cdRights().recordCount(), 1);
    // Toggles write on the only row and returns what is stored afterwards, so a refused click
    // shows as an unchanged 0.
    const auto write = [&] {
        runCommand(&defaults, [&] { defaults.ToggleRight(0, QStringLiteral("CanWrite")); });
        return column(QStringLiteral("select CanWrite from cm_admDefaultRight where Subj_id = 16"));
    };
    EXPECT_EQ(write(), QStringList{QStringLiteral("0")});
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgCantChangeAccessRightsOf"), QStringLiteral("Other"))});
    // The page is not opened again: the same click succeeds once the current user is an
    // administrator.
    login(5, true);
    EXPECT_EQ(write(), QStringList{QStringLiteral("1")});
}

// The document types another user adds and deletes after the page read
// them: the type box, dropped down with the mouse, offers them as stored now
// and keeps the type chosen.
TEST_F(RightsFrame, DefaultRightsOfferTheDocumentTypesAsStoredNow)
{
    exec("insert into cm_DocumentType (id, Name) values (2, 'Contract'), (3, 'Leaving')");
    MessageBoxRecorder boxes;
    TfmDefaultRights defaults;
    defaults.FillSections();
    defaults.OwnerId = 15;
    defaults.resize(700, 200);
    defaults.show();
    QComboBox& sections = defaults.edtSection();
    sections.setCurrentIndex(sections.findData(12));
    Q_EMIT sections.activated(sections.currentIndex());
    QComboBox& types = defaults.lupType();
    // The type box has to appear after the section is chosen before the mouse can reach it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return types.isVisible(); }));
    ASSERT_TRUE(chooseByMouse(&types, QStringLiteral("Contract")));

    exec("insert into cm_DocumentType (id, Name) values (4, 'Added elsewhere')");
    exec("delete from cm_DocumentType where id = 3");
    // Dropping the list down is what brings the types up to date; nothing told the page of the two
    // changes above.
    QTest::mouseClick(&types, Qt::LeftButton);
    ASSERT_TRUE(types.view()->isVisible());
    QStringList offered;
    for (int i = 0; i < types.count(); ++i)
        offered << types.itemText(i);
    types.hidePopup();
    EXPECT_TRUE(offered.contains(QStringLiteral("Added elsewhere"))) << offered.join(u',').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Leaving"))) << offered.join(u',').toStdString();
    // Refilling the box must not lose the choice: both the text and the id, 2, still belong to
    // Contract.
    EXPECT_EQ(types.currentText(), QStringLiteral("Contract"));
    EXPECT_EQ(defaults.RecordType(), 2);
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(RightsFrame, LooksRightWithAFewRows)
{
    frame.ShowRights(100);
    frame.resize(420, 180);
    frame.show();
    const QString dir = qEnvironmentVariable("VCRM_SHOT_DIR");
    if (!dir.isEmpty())
        frame.grab().save(dir + QStringLiteral("/rights-frame.png"));
    EXPECT_EQ(frame.grdRights().columnCount(), 5);
    // Three rows for company 100: Sales, Other and User.
    EXPECT_EQ(frame.grdRights().view()->model()->rowCount(), 3);
}

} // namespace
} // namespace vcrm::test
