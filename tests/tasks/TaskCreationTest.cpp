/*
 * Tests how tasks come into being: directly through CreateTaskEx, in the editor through CreateTask
 * or the "Task" command, and as the next step of a process through CreateNextProcessTask. onDialog
 * prepares what happens once the editor opens, so it stands before the call that opens it, and
 * values seen inside are carried out in local variables. CreateNextProcessTask starts from the
 * current row of dmTask's task list, which is therefore opened and positioned first. Results are
 * checked in the tables, and messages through the recorded boxes.
 */
#include "TaskFixture.h"

#include "controls/TWebStyleButton.h"
#include "core/registry/NewRecordRegistry.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/i18n/TranslateText.h"
#include "support/TempDatabase.h"
#include "support/TypedDates.h"
#include "tasks/TaskRules.h"
#include "tasks/TfrmContactInTaskEdit.h"
#include "tasks/TfrmTaskEdit.h"

#include <QComboBox>
#include <QLabel>
#include <gmock/gmock.h>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimeEdit>
#include <QAbstractItemView>
#include <QTest>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Text that does not fit the pattern gives an invalid date-time, so the expected values must be
// written to the minute, without seconds.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A date-time column as read back: a timestamp on the server, text on SQLite.
QDateTime stored(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    // The first 16 characters end at the minute: "2030-02-28 10:00:00" is read as 10:00 on that
    // day. Seconds are lost on this branch but kept for a timestamp, so exact comparisons should
    // use whole minutes.
    return QDateTime::fromString(v.toString().left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
}

class TaskCreation : public TaskFixture
{
protected:
    QDateTime dateOf(const char* column, qint64 id)
    {
        const QString sql = QStringLiteral("select %1 from cm_Task where id = %2").arg(QString::fromLatin1(column)).arg(id);
        return stored(scalar(sql));
    }
    // Arguments that pass the checks as they are: a named half-hour task tomorrow, which cannot
    // lie in the past at whatever time the test runs. The refusal cases change one thing in them.
    TTaskCreateArgs quiet()
    {
        TTaskCreateArgs a;
        a.ShowEditor = false;
        a.Name = QStringLiteral("Call back");
        const QDate tomorrow = QDate::currentDate().addDays(1);
        a.StartDateTime = QDateTime(tomorrow, QTime(9, 0));
        a.EndDateTime = QDateTime(tomorrow, QTime(9, 30));
        return a;
    }
};

TEST_F(TaskCreation, WithoutEditorTheEditorsDefaultsApplyAndParticipantsFollow)
{
    TTaskCreateArgs a = quiet();
    a.Description = QStringLiteral("Ask about the offer");
    a.Company_id = 101;
    a.Priority_id = 0; // not given
    // The 0 stands for no contact and must be left out, so three entries give the two participants
    // 16 and 20.
    a.Contacts = QVariantList{16, 0, 20};
    a.TaskRole_id = 1;
    const qint64 id = CreateTaskEx(a);
    ASSERT_GT(id, 0);
    // Responsible, state and type were not given and the priority was passed as 0, so these values
    // are the defaults: user 15, and 1 for the other three.
    EXPECT_EQ(count("cm_Task", QStringLiteral("id = %1 and Manager_ID = 15 and TaskState_ID = 1 and Type_id = 1 and "
                                              "Priority_id = 1 and DonePercent = 0 and isTask = 1 and "
                                              "Company_id = 101").arg(id)),
              1);
    EXPECT_EQ(scalar(QStringLiteral("select Description from cm_Task where id = %1").arg(id)).toString(),
              QStringLiteral("Ask about the offer"));
    EXPECT_EQ(column(QStringLiteral("select Contact_id from cm_ContactInTask where Task_id = %1 order by Contact_id")
                         .arg(id)),
              (QStringList{"16", "20"}));
    EXPECT_EQ(dateOf("StartDateTime", id), QDateTime(QDate::currentDate().addDays(1), QTime(9, 0)));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    // the list is left on the new task
    EXPECT_EQ(dmTask->cdTask().fieldByName("ID").asInteger(), id);
}

TEST_F(TaskCreation, ARefusalOfTheChecksOrOfTheWriterSavesNothing)
{
    // Without this setting turned off, yesterday's start would not be the reason for a refusal.
    settings.UserCanCreateTaskInPast = false;
    TTaskCreateArgs a = quiet();
    a.StartDateTime = QDateTime(QDate::currentDate().addDays(-1), QTime(9, 0));
    // -1 is the result for a task that was not created; a stored one returns its id, which is
    // above 0.
    EXPECT_EQ(CreateTaskEx(a), -1);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgTaskBeginDateMustBeTodayOrGreater"))});
    // Emptied so that the comparison further down sees just the next three messages, in the order
    // of their cases. The arguments are renewed for each case too, or an earlier fault would be
    // reported again.
    boxes.clear();
    // end before start
    a = quiet();
    a.EndDateTime = a.StartDateTime.toDateTime().addSecs(-60);
    EXPECT_EQ(CreateTaskEx(a), -1);
    // a responsible who is not a user
    a = quiet();
    // Contact 20 can take part in a task, as in the test above, but cannot be responsible for one.
    a.Manager_ID = 20;
    EXPECT_EQ(CreateTaskEx(a), -1);
    // a process without its step
    a = quiet();
    a.Process_id = 1;
    EXPECT_EQ(CreateTaskEx(a), -1);
    EXPECT_EQ(boxes.texts(), (QStringList{TranslateText(QStringLiteral("msgTaskBeginDateMustBeLessThenEndDate")),
                                          TranslateText(QStringLiteral("msgTaskResponsibleMustBeUser")),
                                          TranslateText(QStringLiteral("msgTaskNeedSelectProcess"))}));
    EXPECT_EQ(count("cm_Task"), 0);
    // A refusal must not leave the list in the middle of an insert, or the next operation would
    // work on the abandoned row.
    EXPECT_EQ(dmTask->cdTask().state(), DataSet::State::Browse);
}

// A task of step Call finished on 31 January 10:00 with result R: the next
// task follows the link of R, with its own step's delay and duration.
TEST_F(TaskCreation, FinishedProcessTasksCreateTheirNextStepsWithCalendarMonths)
{
    // The next steps belong to contact 16, not to administrator 5, so their tasks are stored
    // without showing the editor and no dialog is prepared here.
    login(5, true);
    {
        SqlQuery file(&db());
        // Step 11 is the one that creates the task Offer; its file is expected to be attached to
        // that task.
        file.setSql(QStringLiteral("update cm_ProcessItem set FileName = 'offer.txt', FileImage = :image where id = 11"));
        file.paramByName(QStringLiteral("image")).setAsBlob(QByteArray("the offer"));
        file.execSql();
    }
    // Result 1 leads to Offer, one month after completion and two months long. 31 January plus a
    // month becomes 28 February, the last day of that month in 2030, and the two months run from
    // there to 28 April, not to the end of April. Result 2 leads to Meet, an hour after completion
    // at 10:00 and 90 minutes long, so 11:00 to 12:30.
    const struct
    {
        int result;
        const char* completed;
        const char* name;
        const char* start;
        const char* end;
    } cases[] = {
        {1, "2030-01-31 10:00:00", "Offer", "2030-02-28 10:00", "2030-04-28 10:00"},
        {2, "2030-01-31 10:00:00", "Meet", "2030-01-31 11:00", "2030-01-31 12:30"},
    };
    int id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        task(id, "Call", 2, 15, "2030-01-31 09:00:00", "2030-01-31 09:30:00", c.completed);
        exec(QStringLiteral("update cm_Task set Result_id = %1, Process_id = 1, ProcessItem_id = 10, Sale_id = 50, "
                            "Company_id = 101 where id = %2")
                 .arg(c.result)
                 .arg(id));
        exec(QStringLiteral("insert into cm_ContactInTask (Task_id, Contact_id, TaskRole_id, Description) values "
                            "(%1, 20, 1, 'the buyer')")
                 .arg(id));
        // The task was inserted with its own id, so the counter is moved past it before the
        // program adds the next one.
        SchemaInstaller::moveIdentitiesPastRows(db());
        TTaskListFilter f;
        // The filter covers the day of the finished task, so that it is in the list and can be
        // located.
        f.From = f.To = QDate(2030, 1, 31);
        dmTask->OpenTaskList(f);
        ASSERT_TRUE(dmTask->cdTask().locate(QStringLiteral("ID"), QVariant(id)));
        CreateNextProcessTask();
        // The finished task stands at step 10, so excluding that step leaves the task just
        // created.
        const QString next = QStringLiteral("ProcessItem_id <> 10 and Name = '%1'").arg(QString::fromLatin1(c.name));
        ASSERT_EQ(count("cm_Task", next), 1);
        const qint64 nextId = scalar(QStringLiteral("select id from cm_Task where ") + next).toLongLong();
        EXPECT_EQ(dateOf("StartDateTime", nextId).toString(Qt::ISODate), at(c.start).toString(Qt::ISODate));
        EXPECT_EQ(dateOf("EndDateTime", nextId).toString(Qt::ISODate), at(c.end).toString(Qt::ISODate));
        // the step's responsible, the finished task's company and project, its participants
        EXPECT_EQ(count("cm_Task", QStringLiteral("id = %1 and Manager_ID = 16 and Company_id = 101 and Sale_id = 50 "
                                                  "and Process_id = 1").arg(nextId)),
                  1);
        // Role and description are copied with the participant, not the contact alone.
        EXPECT_EQ(count("cm_ContactInTask", QStringLiteral("Task_id = %1 and Contact_id = 20 and TaskRole_id = 1 and "
                                                           "Description = 'the buyer'").arg(nextId)),
                  1);
        // The next round inserts its task with an explicit id, which must lie behind the one the
        // program has just used: if task 1 led to task 2, the next is 3.
        id = int(nextId) + 1;
    }
    // the offer step moved the project and brought its file
    EXPECT_EQ(scalar("select SaleState_id from cm_Sale where id = 50").toInt(), 2);
    // The link table joins a task (Subj_id) to a file (File_id), so this finds the name of the
    // file by way of the task Offer.
    EXPECT_EQ(column("select f.Name from cm_FileInTask l inner join cm_File f on f.id = l.File_id "
                     "inner join cm_Task t on t.id = l.Subj_id where t.Name = 'Offer'"),
              QStringList{"offer.txt"});
    // Meet's step has no file, so the second round must not add a link.
    EXPECT_EQ(count("cm_FileInTask"), 1);
}

TEST_F(TaskCreation, NoNextTaskWithoutCompletionMeansNowAndWithoutALinkNothing)
{
    login(5, true);
    // This task is in the finished state but has no completion time, which is the case the second
    // half of the test needs.
    task(1, "Call", 2, 15, "2030-01-31 09:00:00", "2030-01-31 09:30:00");
    // Step 13 has no links to follow, so finishing it with a result creates nothing.
    task(2, "Close", 2, 15, "2030-01-31 09:00:00", "2030-01-31 09:30:00", "2030-01-31 09:30:00");
    exec("update cm_Task set Result_id = 2, Process_id = 1, ProcessItem_id = 10 where id = 1");
    exec("update cm_Task set Result_id = 1, Process_id = 1, ProcessItem_id = 13 where id = 2");
    SchemaInstaller::moveIdentitiesPastRows(db());
    TTaskListFilter f;
    f.From = f.To = QDate(2030, 1, 31);
    dmTask->OpenTaskList(f);
    ASSERT_TRUE(dmTask->cdTask().locate(QStringLiteral("ID"), QVariant(2)));
    CreateNextProcessTask();
    // Still the two tasks inserted above.
    EXPECT_EQ(count("cm_Task"), 2);
    ASSERT_TRUE(dmTask->cdTask().locate(QStringLiteral("ID"), QVariant(1)));
    // A minute is allowed on both sides, as the stored start may have lost its seconds and the
    // test itself takes time. Meet's usual delay of an hour is not added here: without a
    // completion time the next task starts now.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    CreateNextProcessTask();
    ASSERT_EQ(count("cm_Task", "Name = 'Meet'"), 1);
    const qint64 next = scalar("select id from cm_Task where Name = 'Meet'").toLongLong();
    EXPECT_GE(dateOf("StartDateTime", next), before);
    EXPECT_LE(dateOf("StartDateTime", next), QDateTime::currentDateTime().addSecs(60));
}

TEST_F(TaskCreation, TheEditorCreatesATaskWithItsDefaultsAndTheTypedName)
{
    QString responsible;
    QString state;
    QDateTime start;
    QDateTime end;
    // The defaults are read before anything is typed, and the dialog is closed by OK, which lets
    // CreateTask return.
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        responsible = e.edtManager->currentText();
        state = e.edtTaskState->currentText();
        start = QDateTime(e.edtStartDate->date(), e.edtStartTime->time());
        end = QDateTime(e.edtEndDate->date(), e.edtEndTime->time());
        e.edtName->setFocus();
        e.edtName->setPlainText(QStringLiteral("Prepare the meeting"));
        e.btnOK()->click();
    });
    const QDateTime before = QDateTime::currentDateTime();
    // Nothing but the wish to see the editor is passed, so what it shows are its own defaults.
    const qint64 id = CreateTask(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                 QVariant(), QVariant(), true);
    ASSERT_GT(id, 0) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(responsible, QStringLiteral("User"));
    EXPECT_EQ(state, QStringLiteral("New"));
    // The proposed start is cut to the full minute and may therefore lie up to a minute before the
    // present; the next check allows two.
    EXPECT_EQ(start.time().second(), 0);
    EXPECT_LE(std::abs(start.secsTo(before)), 120);
    // A new task is proposed with a length of five hours, 5 * 3600 seconds.
    EXPECT_EQ(start.secsTo(end), 5 * 3600);
    EXPECT_EQ(count("cm_Task", QStringLiteral("id = %1 and Name = 'Prepare the meeting' and isAppointment = 0 and "
                                              "Manager_ID = 15").arg(id)),
              1);
}

// The start and end boxes of the editor, filled with today and now, entered
// any way, take a date and a time typed over them in every form Russian
// allows; the task is stored at those moments (a click at the left edge once
// stored 10.05.2026 14:30 as 2026-05-16 19:30). (The editor is made once a
// run, in the run's language.)
TEST_F(TaskCreation, TheEditorStoresTheStartAndEndAsTyped)
{
    // The destructor brings English back even when a failed assertion leaves the test early; later
    // tests would otherwise run in Russian.
    struct Restore
    {
        ~Restore() { applyInterfaceLocale(Dictionary::English); }
    } restore;
    applyInterfaceLocale(Dictionary::Russian);
    const char* times[] = {"14:30", "1430", "14:30"}; // full, digits alone, full again
    int run = 0;
    for (const TypedDateCase& c : kTypedDateCases)
    for (const BoxEntryCase& e : kBoxEntries) {
        // Cases of other languages are passed over before the counter moves, so they do not
        // disturb the rotation of the time forms.
        if (c.language != Dictionary::Russian)
            continue;
        SCOPED_TRACE(std::string(c.name) + ", " + e.name);
        // The time forms take turns over the combinations: runs 0, 1 and 2 type 14:30, 1430 and
        // 14:30 again, run 3 starts over.
        const char* time = times[run++ % 3];
        QString shown;
        onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& t) {
            // A failed assertion in here leaves only this helper, not the dialog's steps, so the
            // remaining boxes are still filled and the editor still gets its OK.
            const auto type = [&](QWidget* box, const QString& text) {
                ASSERT_TRUE(enterBox(box, e.entry));
                QTest::keyClicks(box, text);
            };
            type(t.edtStartDate, QString::fromLatin1(c.typed));
            type(t.edtStartTime, QString::fromLatin1(time));
            type(t.edtEndDate, QStringLiteral("01.06.2029"));
            type(t.edtEndTime, QStringLiteral("1545"));
            // The click takes the focus from the end time box, so its text is finished before the
            // name is typed.
            QTest::mouseClick(t.edtName->viewport(), Qt::LeftButton);
            QTest::keyClicks(t.edtName, QStringLiteral("Typed date"));
            // The texts are read while the editor is open and must show the date in full, with
            // 14:30 for either way of typing the time.
            shown = t.edtStartDate->text() + u' ' + t.edtStartTime->text();
            QTest::mouseClick(t.btnOK(), Qt::LeftButton);
        });
        const qint64 id = CreateTask(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                     QVariant(), QVariant(), true);
        ASSERT_GT(id, 0) << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(shown, c.shown + QStringLiteral(" 14:30"));
        EXPECT_EQ(dateOf("StartDateTime", id), QDateTime(c.stored, QTime(14, 30)));
        // 1545 was typed without a colon and has to be stored as 15:45.
        EXPECT_EQ(dateOf("EndDateTime", id), QDateTime(QDate(2029, 6, 1), QTime(15, 45)));
    }
}

// Escape with the "State" list open closes the list only: the editor keeps
// what was typed; the next Escape cancels it. The keys come as the keyboard
// sends them, to the editor's window.
TEST_F(TaskCreation, EscapeWithAnOpenListClosesOnlyTheList)
{
    // These start as false, so the checks at the end also fail if the dialog's steps did not run.
    bool listOpened = false, listClosed = false, editorStayed = false;
    QString typed;
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        // The name is typed first so that there is something to lose if the Escape reached the
        // editor.
        e.edtName->setFocus();
        QTest::keyClicks(e.edtName, QStringLiteral("Typed before the list"));
        QTest::mouseClick(e.edtTaskState, Qt::LeftButton);
        // The list opens and closes through the event loop, so both moments are waited for, up to
        // five seconds, instead of being checked at once.
        listOpened = QTest::qWaitFor([&] { return e.edtTaskState->view()->isVisible(); }, 5000);
        QTest::keyClick(e.windowHandle(), Qt::Key_Escape);
        listClosed = QTest::qWaitFor([&] { return !e.edtTaskState->view()->isVisible(); }, 5000);
        // Read between the two Escapes; after the second one the editor is gone and this would say
        // nothing about the first.
        editorStayed = e.isVisible();
        typed = e.edtName->toPlainText();
        QTest::keyClick(e.windowHandle(), Qt::Key_Escape);
    });
    // The second Escape ends the editor as Cancel does, hence -1.
    EXPECT_EQ(CreateTask(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                         QVariant(), QVariant(), true),
              -1);
    EXPECT_TRUE(listOpened);
    EXPECT_TRUE(listClosed);
    EXPECT_TRUE(editorStayed);
    EXPECT_EQ(typed, QStringLiteral("Typed before the list"));
    EXPECT_EQ(count("cm_Task"), 0) << "the second Escape cancels";
}

TEST_F(TaskCreation, TheEditorRefusesAPastStartAndKeepsTheTaskOpen)
{
    settings.UserCanCreateTaskInPast = false;
    bool stillOpen = false;
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        e.edtName->setPlainText(QStringLiteral("Late call"));
        e.edtStartDate->setDate(QDate::currentDate().addDays(-1));
        e.btnOK()->click();
        stillOpen = e.isVisible();
        // The refused OK leaves the editor open, so the dialog must be cancelled here for
        // CreateTask to return.
        e.btnCancel()->click();
    });
    EXPECT_EQ(CreateTask(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                         QVariant(), QVariant(), true),
              -1);
    EXPECT_TRUE(stillOpen);
    // One message is expected: cancelling afterwards must not add another.
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgTaskBeginDateMustBeTodayOrGreater"))});
    EXPECT_EQ(count("cm_Task"), 0);
}

// A new task of a contact, made through the program's "Task" command for
// another section's record: when its participant cannot be stored, the
// editor says why and stays open, and nothing of the task is stored, neither
// then nor after the user gives up.
TEST_F(TaskCreation, ATaskWhoseParticipantIsRefusedIsNotStoredAtAll)
{
    // The command is looked up by its registered name, and the same handler serves the refused and
    // the accepted attempt.
    const TNewRecordHandler newTask = FindNewRecordHandler(QStringLiteral("Task"));
    ASSERT_TRUE(newTask);
    // From here on new rows in the participants' table fail with the given text, until
    // acceptNewRows is called with the same table and name.
    refuseNewRows(db(), QStringLiteral("cm_ContactInTask"), QStringLiteral("no_participants"),
                  QStringLiteral("participants refused"));
    bool stillOpen = false;
    QStringList told;
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        QTest::mouseClick(e.edtName->viewport(), Qt::LeftButton);
        QTest::keyClicks(e.edtName, QStringLiteral("Visit the buyer"));
        QTest::mouseClick(e.btnOK(), Qt::LeftButton);
        // Copied before Cancel, which proves that the reason was told while the editor was still
        // open.
        told = boxes.texts();
        stillOpen = e.isVisible();
        QTest::mouseClick(e.btnCancel(), Qt::LeftButton);
    });
    // Contact 20 is handed over as a field value and becomes the new task's participant, whose row
    // is the one refused.
    const TNewRecord made = newTask({{QStringLiteral("Contact_id"), 20}});
    EXPECT_FALSE(made.Confirmed);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(told.size(), 1);
    EXPECT_THAT(told.first().toStdString(), ::testing::HasSubstr("participants refused"));
    // The refusal comes at the participant, yet the task and its rights must be gone too: they are
    // stored together or not at all.
    EXPECT_EQ(count("cm_Task"), 0);
    EXPECT_EQ(count("cm_ContactInTask"), 0);
    EXPECT_EQ(count("cm_admTaskRight"), 0);
    // the refusal gone, the same command stores the task with its participant
    acceptNewRows(db(), QStringLiteral("cm_ContactInTask"), QStringLiteral("no_participants"));
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        QTest::mouseClick(e.edtName->viewport(), Qt::LeftButton);
        QTest::keyClicks(e.edtName, QStringLiteral("Visit the buyer"));
        QTest::mouseClick(e.btnOK(), Qt::LeftButton);
    });
    ASSERT_TRUE(newTask({{QStringLiteral("Contact_id"), 20}}).Confirmed) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(count("cm_Task", "Name = 'Visit the buyer'"), 1);
    EXPECT_EQ(count("cm_ContactInTask", "Contact_id = 20"), 1);
}

// The next step's task goes in with the finished task's participants and the
// step's file, or not at all: a refusal of either leaves no next task, and
// the command that finished the task is told.
TEST_F(TaskCreation, ANextStepsTaskIsStoredWithItsParticipantsAndFileOrNotAtAll)
{
    login(5, true);
    {
        SqlQuery file(&db());
        file.setSql(QStringLiteral("update cm_ProcessItem set FileName = 'offer.txt', FileImage = :image where id = 11"));
        file.paramByName(QStringLiteral("image")).setAsBlob(QByteArray("the offer"));
        file.execSql();
    }
    // Finished at 10:00 with result 1, whose link leads to step 11, so the next task needs both a
    // participant row and a file row.
    task(1, "Call", 2, 15, "2030-01-31 09:00:00", "2030-01-31 09:30:00", "2030-01-31 10:00:00");
    exec("update cm_Task set Result_id = 1, Process_id = 1, ProcessItem_id = 10 where id = 1");
    exec("insert into cm_ContactInTask (Task_id, Contact_id, TaskRole_id) values (1, 20, 1)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    TTaskListFilter f;
    f.From = f.To = QDate(2030, 1, 31);
    // The two tables are refused in turn, so the failure strikes once at the participants and once
    // at the file.
    for (const char* refused : {"cm_ContactInTask", "cm_FileInTask"}) {
        SCOPED_TRACE(refused);
        const QString table = QString::fromLatin1(refused);
        refuseNewRows(db(), table, QStringLiteral("no_rows"), QStringLiteral("rows refused"));
        // The list is opened and positioned again in each round, so the attempt starts from task 1
        // whatever row the failed one left current.
        dmTask->OpenTaskList(f);
        ASSERT_TRUE(dmTask->cdTask().locate(QStringLiteral("ID"), QVariant(1)));
        // The refusal must reach the caller as an exception. A normal return is reported as a
        // failure, and the counts below are still checked.
        try {
            CreateNextProcessTask();
            ADD_FAILURE() << "the refusal was not passed on";
        } catch (const std::exception& e) {
            EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("rows refused"));
        }
        // Lifted before the next round, so that only one table refuses at a time.
        acceptNewRows(db(), table, QStringLiteral("no_rows"));
        // What remains is the finished task with its one participant. The file itself must be gone
        // as well as its link, or it would be left without an owner.
        EXPECT_EQ(count("cm_Task"), 1);
        EXPECT_EQ(count("cm_ContactInTask"), 1);
        EXPECT_EQ(count("cm_FileInTask"), 0);
        EXPECT_EQ(count("cm_File"), 0);
        // Both lists must be out of insert or edit, or the next attempt would meet a half-made
        // row.
        EXPECT_EQ(dmTask->cdTask().state(), DataSet::State::Browse);
        EXPECT_EQ(dmTask->cdContactInTask().state(), DataSet::State::Browse);
    }
    dmTask->OpenTaskList(f);
    ASSERT_TRUE(dmTask->cdTask().locate(QStringLiteral("ID"), QVariant(1)));
    // With nothing refused the same call succeeds, which shows that the failed attempts left
    // nothing in its way.
    CreateNextProcessTask();
    EXPECT_EQ(count("cm_Task", "Name = 'Offer'"), 1);
    // One row of the finished task and one copied to Offer.
    EXPECT_EQ(count("cm_ContactInTask", "Contact_id = 20"), 2);
    EXPECT_EQ(count("cm_FileInTask"), 1);
}

TEST_F(TaskCreation, StateAndResultFollowTheStepsLinksInTheEditor)
{
    QStringList offered;
    QStringList offeredWithoutLinks;
    QString completedSet;
    QString resultAfterReopen;
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        DataSet& row = *e.MainDataSet();
        // finishing sets the completion and 100 %
        row.fieldByName("TaskState_ID").setAsInteger(2);
        e.TaskStateChange(true);
        completedSet = row.fieldByName("CompletedDateTime").isNull() ? QString() : QStringLiteral("set");
        EXPECT_EQ(row.fieldByName("DonePercent").asInteger(), 100);
        EXPECT_TRUE(e.edtResult->isEnabled());
        // The data module's result list is read directly: its rows are what the editor currently
        // offers for the step.
        ClientDataSet& results = dmTask->cdTaskResult();
        for (results.first(); !results.eof(); results.next())
            offered << results.fieldByName("Name").asString();
        // a step without links offers every result of its type
        row.fieldByName("ProcessItem_id").setAsInteger(13);
        e.RestrictResults();
        // Both lists turn out equal in this data, as step 10 links both results of its type; this
        // flag is what tells the two cases apart.
        EXPECT_TRUE(e.ItemHasNoLinks);
        for (results.first(); !results.eof(); results.next())
            offeredWithoutLinks << results.fieldByName("Name").asString();
        // Back on a step with links, so the next call judges the result by the restricted list.
        row.fieldByName("ProcessItem_id").setAsInteger(10);
        e.RestrictResults();
        row.fieldByName("Result_id").setAsInteger(3); // a Meeting result is not offered: cleared
        e.RestrictResults();
        resultAfterReopen = row.fieldByName("Result_id").isNull() ? QStringLiteral("cleared") : QString();
        // back to an open state: result and completion go
        row.fieldByName("Result_id").setAsInteger(1);
        row.fieldByName("TaskState_ID").setAsInteger(3);
        e.TaskStateChange(true);
        EXPECT_TRUE(row.fieldByName("Result_id").isNull());
        EXPECT_TRUE(row.fieldByName("CompletedDateTime").isNull());
        // Ends the editor without saving, which is why CreateTaskEx gives -1 below.
        e.btnCancel()->click();
    });
    // ShowEditor is left at its default, so the editor opens on step 10 of the process.
    TTaskCreateArgs a;
    a.Process_id = 1;
    a.ProcessItem_id = 10;
    EXPECT_EQ(CreateTaskEx(a), -1);
    EXPECT_EQ(completedSet, QStringLiteral("set"));
    // the step's links lead on for Agreed and Refused
    EXPECT_EQ(offered, (QStringList{"Agreed", "Refused"}));
    EXPECT_EQ(offeredWithoutLinks, (QStringList{"Agreed", "Refused"}));
    EXPECT_EQ(resultAfterReopen, QStringLiteral("cleared"));
}

TEST_F(TaskCreation, FinishingInTheEditorStopsTheTimerAndCreatesTheNextTask)
{
    login(5, true);
    task(1, "Call", 1, 15, "2030-01-31 09:00:00", "2030-01-31 09:30:00");
    // The timer was started 25 minutes ago and 5 minutes of work are already recorded, so stopping
    // it has to give about 30. The check accepts 29 to 31, as rounding and the running time of the
    // test can shift the value by a minute.
    const QString started = QDateTime::currentDateTime().addSecs(-25 * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    exec(QStringLiteral("update cm_Task set Process_id = 1, ProcessItem_id = 10, RealWork = 5, StartCounter = '%1' "
                        "where id = 1").arg(started));
    SchemaInstaller::moveIdentitiesPastRows(db());
    TTaskListFilter f;
    f.From = f.To = QDate(2030, 1, 31);
    dmTask->OpenTaskList(f);
    // The editor belongs to the host and outlives the dialog, so JustFinished can still be read
    // after it has closed.
    TfrmTaskEdit& editor = *TaskCreationHost().Editor;
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        DataSet& row = *e.MainDataSet();
        row.fieldByName("TaskState_ID").setAsInteger(2);
        e.TaskStateChange(true);
        // Result 2 is chosen because its link leads to Meet, the task looked for at the end.
        row.fieldByName("Result_id").setAsInteger(2);
        e.btnOK()->click();
    });
    // No row is located here: the list of that day holds a single task, which is the current one.
    ASSERT_TRUE(EditWithEditForm(&editor, QStringLiteral("Edit"), TaskCreationHost().Grid, {}, false));
    EXPECT_TRUE(editor.JustFinished);
    EXPECT_EQ(count("cm_Task", "id = 1 and StartCounter is null and RealWork >= 29 and RealWork <= 31"), 1)
        << scalar("select RealWork from cm_Task where id = 1").toString().toStdString();
    // The editor only notes that the task was finished; the next one is created by this separate
    // call.
    CreateNextProcessTask();
    EXPECT_EQ(count("cm_Task", "Name = 'Meet' and Manager_ID = 16"), 1);
}

TEST_F(TaskCreation, TheEditorOffersTheStepsDurationAndAsksBeforeStoppingTheProcess)
{
    // The panel flags start with the value that fails, so the test cannot pass unless the dialog's
    // steps ran.
    bool panelShown = false;
    bool panelAfterCorrection = true;
    QDateTime corrected;
    QString recommendation;
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        // the Call step lasts an hour; the new task five
        panelShown = e.pnlDateChange->isVisible();
        recommendation = e.lblDuration->text();
        // Moves the end to the step's duration, one hour after the start, and with that the panel
        // has nothing left to propose.
        e.CorrectDuration();
        panelAfterCorrection = e.pnlDateChange->isVisible();
        corrected = QDateTime(e.edtEndDate->date(), e.edtEndTime->time());
        // An hour and a half is stored as one number of minutes, 60 + 30 = 90.
        e.edtRealH->setValue(1);
        e.edtRealM->setValue(30);
        // finished without a result on a step with links: asked, and Yes goes back
        DataSet& row = *e.MainDataSet();
        row.fieldByName("TaskState_ID").setAsInteger(2);
        e.TaskStateChange(true);
        // The answers are used up in order: Yes at the first OK returns to the editor, No at the
        // second saves the task without a result.
        boxes.answerWith({mbYes, mbNo});
        e.btnOK()->click();
        EXPECT_TRUE(e.isVisible());
        e.btnOK()->click(); // No: saved, the process stops here
    });
    TTaskCreateArgs a;
    a.Process_id = 1;
    a.ProcessItem_id = 10;
    const qint64 id = CreateTaskEx(a);
    ASSERT_GT(id, 0) << boxes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(panelShown);
    EXPECT_FALSE(panelAfterCorrection);
    EXPECT_THAT(recommendation.toStdString(), ::testing::HasSubstr("1"));
    EXPECT_EQ(dateOf("EndDateTime", id), dateOf("StartDateTime", id).addSecs(3600));
    EXPECT_EQ(corrected, dateOf("EndDateTime", id));
    EXPECT_EQ(scalar(QStringLiteral("select RealWork from cm_Task where id = %1").arg(id)).toInt(), 90);
    // Two clicks on OK, two questions and no other message.
    EXPECT_EQ(boxes.texts().size(), 2);
    // the step's name became the task's name, as none was typed
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_Task where id = %1").arg(id)).toString(), QStringLiteral("Call"));
    // finished without a result: no next task
    EXPECT_EQ(count("cm_Task"), 1);
}

TEST_F(TaskCreation, ARequiredNextTaskCannotBeCancelled)
{
    login(5, true);
    // With this setting the next task is obligatory, and the editor for it must not offer a way
    // out.
    settings.NextTaskByProcessRequared = true;
    exec("update cm_ProcessItem set responsible_id = 5 where id = 12"); // the administrator's own: shown
    task(1, "Call", 2, 15, "2030-01-31 09:00:00", "2030-01-31 09:30:00", "2030-01-31 10:00:00");
    // Result 2 leads to step 12, Meet, whose responsible was just changed to the logged-in user.
    exec("update cm_Task set Result_id = 2, Process_id = 1, ProcessItem_id = 10 where id = 1");
    SchemaInstaller::moveIdentitiesPastRows(db());
    TTaskListFilter f;
    f.From = f.To = QDate(2030, 1, 31);
    dmTask->OpenTaskList(f);
    ASSERT_TRUE(dmTask->cdTask().locate(QStringLiteral("ID"), QVariant(1)));
    // Both start as true, the failing value, so a dialog that did not appear is noticed.
    bool cancelEnabled = true;
    bool closedByCancel = true;
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        cancelEnabled = e.btnCancel()->isEnabled();
        e.reject(); // Esc or the window's close: refused while Cancel is off
        closedByCancel = !e.isVisible();
        // OK is the only way left to close the editor, and CreateNextProcessTask waits for that.
        e.btnOK()->click();
    });
    CreateNextProcessTask();
    EXPECT_FALSE(cancelEnabled);
    EXPECT_FALSE(closedByCancel);
    EXPECT_EQ(count("cm_Task", "Name = 'Meet' and Manager_ID = 5"), 1);
    // The editor is used again for other tasks, so Cancel must come back on; it would otherwise
    // stay off for tasks that may be cancelled.
    EXPECT_TRUE(TaskCreationHost().Editor->btnCancel()->isEnabled());
}

TEST_F(TaskCreation, TheParticipantDialogAddsAUserWithHisRights)
{
    // These two settings decide the rights a participant receives on being added; both are on, so
    // reading and writing are expected below.
    settings.SetReadAccessAfterInsert = true;
    settings.SetWriteAccessAfterInsert = true;
    task(1, "Talk", 1, 15, "2030-03-10 09:00:00", "2030-03-10 10:00:00");
    SchemaInstaller::moveIdentitiesPastRows(db());
    TTaskListFilter f;
    f.From = f.To = QDate(2030, 3, 10);
    f.ParticipantId = 0;
    login(5, true);
    dmTask->OpenTaskList(f);
    // The participants of task 1 are opened, so the row appended later belongs to that task
    // without the dialog naming it.
    dmTask->OpenParticipants(1);
    dmMain->cdContactLookup().open();
    TfrmContactInTaskEdit dialog;
    // A grid of its own over the participants, as EditWithEditForm is given one along with the
    // form.
    DataGrid grid;
    grid.setDataSet(&dmTask->cdContactInTask());
    onDialog<TfrmContactInTaskEdit>([](TfrmContactInTaskEdit& d) {
        d.MainDataSet()->fieldByName("Contact_id").setAsInteger(16);
        // Called after the contact is set in the row, since the field is changed directly and not
        // through the box.
        d.ContactChanged();
        d.MainDataSet()->fieldByName("TaskRole_id").setAsInteger(1);
        d.btnOK()->click();
    });
    // The new row must exist before the dialog opens, because the steps above write the contact
    // and the role into it.
    dmTask->cdContactInTask().append();
    ASSERT_TRUE(EditWithEditForm(&dialog, QStringLiteral("Add"), &grid, {}, false));
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1 and Contact_id = 16 and TaskRole_id = 1"), 1);
    // One rights row for contact 16, with reading and writing both 1.
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admTaskRight"), 1), QStringList{"c16:1/1"});
    // The name is available in the list right after saving, without opening the participants
    // again.
    EXPECT_EQ(dmTask->cdContactInTask().fieldByName("ContactName").asString(), QStringLiteral("Other"));
}

} // namespace
