/*
 * Checks the task rules as plain functions over tables of values, and then the task data module
 * against a database filled by the fixture. The rule tests need no database: they fill a struct or
 * pass values and compare the answer. The others insert rows and rights with SQL, open a list
 * through dmTask, edit it as a dataset and read the tables back with SQL, so that the stored rows
 * are judged and not only the dataset. Unless a test logs in as somebody else, the current user is
 * contact 15; login(5, true) gives an administrator, whom the rights do not narrow.
 */
#include "TaskFixture.h"
#include "tasks/RecordTasksPages.h"

#include "core/SystemDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TaskRules.h"

#include <QSignalSpy>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Reads times to the minute only; a text in another form gives an invalid QDateTime, so seconds
// have to be added with addSecs.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

TEST(TaskRules, ProcessIntervalsAddMonthsOnlyForExactMultiples)
{
    // Whole multiples of 43800 minutes move by calendar months in one step: two months from 31
    // January give 31 March, where adding them one after the other would stop at 28 February and
    // end on 28 March. One minute more leaves the month rule: 43801 minutes are 30 days, 10 hours
    // and 1 minute, hence 2 March 20:01.
    const struct
    {
        const char* from;
        qint64 minutes;
        const char* expected;
    } cases[] = {
        {"2030-01-31 10:00", 43800, "2030-02-28 10:00"}, // a calendar month: the last day of February
        {"2032-01-31 10:00", 43800, "2032-02-29 10:00"}, // in a leap year
        {"2030-01-31 10:00", 60, "2030-01-31 11:00"},
        {"2030-01-31 10:00", 0, "2030-01-31 10:00"},
        {"2030-01-31 10:00", 87600, "2030-03-31 10:00"}, // two months
        {"2030-01-31 10:00", 90, "2030-01-31 11:30"},
        {"2030-01-31 10:00", 43801, "2030-03-02 20:01"}, // not a multiple: minutes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " + " + std::to_string(c.minutes));
        // Compared as ISO text so that a failure prints readable dates.
        EXPECT_EQ(AddProcessInterval(at(c.from), c.minutes).toString(Qt::ISODate).toStdString(),
                  at(c.expected).toString(Qt::ISODate).toStdString());
    }
}

TEST(TaskRules, DatesAreRefusedOnlyWhereTheyAreSetNow)
{
    const QDate today(2030, 5, 10);
    // Returns the message key, empty when the dates are accepted. The default old dates describe a
    // stored task that began yesterday and ends today; they matter only when isNew is false, as a
    // new task with the same start is still refused below.
    const auto check = [&](const char* start, const char* end, bool isNew, bool admin, bool pastAllowed,
                           const char* oldStart = "2030-05-09 10:00", const char* oldEnd = "2030-05-10 12:00") {
        TTaskDateCheck c;
        c.Start = at(start);
        c.End = at(end);
        c.IsNew = isNew;
        c.OldStart = at(oldStart);
        c.OldEnd = at(oldEnd);
        c.IsAdmin = admin;
        c.UserCanCreateTaskInPast = pastAllowed;
        c.Today = today;
        return CheckTaskDates(c).toStdString();
    };
    // the end before the start, for everybody; the same minute is accepted
    EXPECT_EQ(check("2030-05-10 10:00", "2030-05-10 09:59", true, true, true), "msgTaskBeginDateMustBeLessThenEndDate");
    EXPECT_EQ(check("2030-05-10 10:00", "2030-05-10 10:00", true, false, false), "");
    // a new task in the past, when the setting forbids it
    EXPECT_EQ(check("2030-05-09 10:00", "2030-05-10 12:00", true, false, false), "msgTaskBeginDateMustBeTodayOrGreater");
    // Both dates lie in the past here, and the start is the one reported.
    EXPECT_EQ(check("2030-05-08 10:00", "2030-05-09 12:00", true, false, false), "msgTaskBeginDateMustBeTodayOrGreater");
    EXPECT_EQ(check("2030-05-09 10:00", "2030-05-10 12:00", true, false, true), "");
    // An administrator may do this even with the setting off.
    EXPECT_EQ(check("2030-05-09 10:00", "2030-05-10 12:00", true, true, false), "");
    // an existing task that began yesterday keeps its dates and can be finished
    EXPECT_EQ(check("2030-05-09 10:00", "2030-05-10 12:00", false, false, false), "");
    // ... but a date moved into the past is refused
    EXPECT_EQ(check("2030-05-08 10:00", "2030-05-10 12:00", false, false, false), "msgTaskBeginDateMustBeTodayOrGreater");
    // The start is yesterday but unchanged, so it passes; only the end was moved, from today to
    // yesterday, and it gets its own message.
    EXPECT_EQ(check("2030-05-09 10:00", "2030-05-09 12:00", false, false, false), "msgTaskEndDateMustBeTodayOrGreater");
}

TEST(TaskRules, PastFinishedTasksStayEditableForTheirResponsible)
{
    const QDateTime now = at("2030-05-10 09:00");
    // Every row is judged for user 15 at 09:00 on 10 May. Rights are 1 for reading and 2 for
    // writing. A writer loses the task only when all of these hold: the setting is on, the task is
    // finished, its end lies before today and somebody else is responsible. Each later writer row
    // breaks one of these conditions and is editable again.
    const struct
    {
        const char* name;
        bool admin;
        int rights;
        bool pastReadOnly;
        bool finished;
        // Who is responsible: 15 is the user himself, 16 somebody else.
        qint64 manager;
        const char* end;
        bool editable;
    } cases[] = {
        {"administrator", true, 0, true, true, 16, "2030-05-01 10:00", true},
        {"read only", false, 1, false, false, 15, "2030-05-20 10:00", false},
        {"writer", false, 2, false, true, 16, "2030-05-01 10:00", true},
        {"finished past task of another", false, 2, true, true, 16, "2030-05-01 10:00", false},
        {"finished past task of his own", false, 2, true, true, 15, "2030-05-01 10:00", true},
        {"finished task ending today", false, 2, true, true, 16, "2030-05-10 08:00", true},
        {"unfinished past task", false, 2, true, false, 16, "2030-05-01 10:00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTaskEditRight r;
        r.IsAdmin = c.admin;
        r.Rights = c.rights;
        r.PastTaskReadOnly = c.pastReadOnly;
        r.IsFinished = c.finished;
        r.ManagerId = c.manager;
        r.UserId = 15;
        r.End = at(c.end);
        r.Now = now;
        // The task that ended at 08:00 today is already over at 09:00 yet stays editable, so the
        // end is compared by day and not by time.
        EXPECT_EQ(TaskRecordEditable(r), c.editable);
    }
}

TEST(TaskRules, StoppingTheTimerAddsTheWholeMinutes)
{
    // From 09:00 to 10:15:40 are 75 whole minutes, the 40 seconds are dropped, and 30 + 75 gives
    // 105.
    EXPECT_EQ(RealWorkAfterStop(30, at("2030-05-10 09:00"), at("2030-05-10 10:15").addSecs(40)), 105);
    // A stop before the start must not take minutes away: the work done stays at 30.
    EXPECT_EQ(RealWorkAfterStop(30, at("2030-05-10 11:00"), at("2030-05-10 10:00")), 30);
    // Without a start time there is nothing to add.
    EXPECT_EQ(RealWorkAfterStop(30, QDateTime(), at("2030-05-10 10:00")), 30);
}

// Tasks around 10 March 2030 (now: noon that day):
//   A in the day, B overdue and open, C overdue but done, D next week,
//   E spanning the day (responsible Other), F planned before but completed in the day.
class TaskList : public TaskFixture
{
protected:
    // The base set-up runs first, because the rows below go into the fixture's database.
    void SetUp() override
    {
        TaskFixture::SetUp();
        task(1, "A", 1, 15, "2030-03-10 09:00:00", "2030-03-10 10:00:00");
        task(2, "B", 1, 15, "2030-03-01 09:00:00", "2030-03-02 10:00:00");
        task(3, "C", 2, 15, "2030-03-01 09:00:00", "2030-03-02 10:00:00", "2030-03-02 09:00:00");
        task(4, "D", 1, 15, "2030-03-20 09:00:00", "2030-03-21 10:00:00");
        task(5, "E", 1, 16, "2030-03-05 09:00:00", "2030-03-15 10:00:00");
        task(6, "F", 2, 15, "2030-03-08 09:00:00", "2030-03-08 10:00:00", "2030-03-10 11:00:00");
        // D has two participants, so a plain join to this table would show it twice. Contact 15
        // has no row here, which lets the tests tell taking part from being responsible.
        exec("insert into cm_ContactInTask (Task_id, Contact_id) values (4, 16), (4, 17), (1, 17)");
        // User may read A, B and D (D through his group)
        exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(1, 15, null, 1, 1), (2, 15, null, 1, 0), (4, null, 7, 1, 0)");
        SchemaInstaller::moveIdentitiesPastRows(db());
    }
    // Opens the list for 10 March and returns the names. Now is fixed at noon, so what counts as
    // overdue does not depend on the day the tests run. A participant of 0 means no participant
    // filter.
    QStringList list(bool overdue, bool future, qint64 participant = 0)
    {
        TTaskListFilter f;
        f.From = f.To = QDate(2030, 3, 10);
        f.ShowAllOverdue = overdue;
        f.ShowAllFuture = future;
        f.ParticipantId = participant;
        f.Now = at("2030-03-10 12:00");
        dmTask->OpenTaskList(f);
        return listed();
    }
};

TEST_F(TaskList, PeriodClausesPickTheTasksOfTheDayAndTheChosenExtras)
{
    login(5, true);
    // E is in the day because its period spans it, F because it was completed then, though planned
    // for the 8th. The two flags only add to these: overdue brings B, future brings D. C is in no
    // row, since a task that is done is not overdue.
    const struct
    {
        bool overdue;
        bool future;
        QStringList expected;
    } cases[] = {
        {false, false, {"A", "E", "F"}},
        {true, false, {"A", "B", "E", "F"}},
        {false, true, {"A", "D", "E", "F"}},
        {true, true, {"A", "B", "D", "E", "F"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.overdue) + "/" + std::to_string(c.future));
        EXPECT_EQ(list(c.overdue, c.future), c.expected);
    }
    // every task once, whatever number of participants it has
    EXPECT_EQ(dmTask->cdTask().recordCount(), 5);
}

TEST_F(TaskList, ParticipantAndRightsNarrowTheListWithTheirOwnValues)
{
    login(5, true);
    // Other takes part in D and is responsible for E
    EXPECT_EQ(list(true, true, 16), (QStringList{"D", "E"}));
    // Third takes part in A and D
    EXPECT_EQ(list(true, true, 17), (QStringList{"A", "D"}));
    // User reads A, B and D only; the participant filter is another value than his own id
    login(15, false);
    // F is missing although the user is responsible for it: being responsible gives no right to
    // read. E is missing for want of rights too.
    EXPECT_EQ(list(true, true), (QStringList{"A", "B", "D"}));
    EXPECT_EQ(list(true, true, 17), (QStringList{"A", "D"}));
    // He takes part in no task by a participant row, so A is found because he is responsible for
    // it.
    EXPECT_EQ(list(false, false, 15), (QStringList{"A"}));
    // no dates: the list stays closed
    dmTask->OpenTaskList(TTaskListFilter{});
    // The list was open from the call before, so an empty filter has to close it and not just
    // leave it alone.
    EXPECT_FALSE(dmTask->cdTask().isActive());
}

TEST_F(TaskList, JoinedNamesComeWithTheRows)
{
    login(5, true);
    // Gives F a value for each joined name. Responsible, creator and status changer are three
    // different contacts (15, 17 and 16), so a join that took the wrong contact column would show
    // a wrong name.
    exec("update cm_Task set Priority_id = 1, Result_id = 1, Sale_id = 50, Company_id = 101, Process_id = 1, "
         "ProcessItem_id = 10, StatusChangedBy_id = 16, RecordCreator_id = 17 where id = 6");
    // F is in the list without extras because it was completed on the day.
    list(false, false);
    ClientDataSet& rows = dmTask->cdTask();
    ASSERT_TRUE(rows.locate(QStringLiteral("ID"), QVariant(6)));
    // In the order of the field names in the loop below. Call stands twice, once as the task type
    // and once as the process step.
    const QStringList expected = {"Done", "1", "Agreed", "Call", "Deal", "User", "Normal", "Selling", "Call",
                                  "Third", "Beta", "Other"};
    QStringList got;
    for (const char* f : {"StateName", "isFinish", "ResultName", "TypeName", "SaleName", "ResponsibleName",
                          "PriorityName", "ProcessName", "ProcessItemName", "CreatorName", "CompanyName",
                          "StatusChangedName"})
        got << rows.fieldByName(QString::fromLatin1(f)).asString();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("StartDateTime")).asDateTime(), at("2030-03-08 09:00"));
}

TEST_F(TaskFixture, ANewTaskIsStampedGivenRightsAndMovesItsProject)
{
    ClientDataSet& tasks = dmTask->cdTask();
    TTaskListFilter today;
    today.From = today.To = QDate::currentDate();
    dmTask->OpenTaskList(today);
    // The spy is connected before the first post, so that a signal sent by the insert would be
    // counted too.
    QSignalSpy timer(dmTask, &TdmTask::workTimerChanged);
    tasks.append();
    tasks.fieldByName("Name").setAsString("Send the offer");
    tasks.fieldByName("Type_id").setAsInteger(1);
    tasks.fieldByName("TaskState_ID").setAsInteger(1);
    tasks.fieldByName("Manager_ID").setAsInteger(16);
    tasks.fieldByName("StartDateTime").setAsDateTime(at("2030-03-10 09:00"));
    tasks.fieldByName("EndDateTime").setAsDateTime(at("2030-03-10 10:00"));
    tasks.fieldByName("Sale_id").setAsInteger(50);
    tasks.fieldByName("Process_id").setAsInteger(1);
    tasks.fieldByName("ProcessItem_id").setAsInteger(11);
    tasks.post();
    const qint64 id = tasks.fieldByName("ID").asInteger();
    // The key must be back in the row after the post, because the queries below look the task up
    // by it.
    ASSERT_GT(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("select RecordCreator_id from cm_Task where id = %1").arg(id)).toInt(), 15);
    EXPECT_EQ(scalar(QStringLiteral("select RecordModifier_id from cm_Task where id = %1").arg(id)).toInt(), 15);
    // The test gave no rights itself, so these rows come from posting the task.
    EXPECT_FALSE(rightsRows(QStringLiteral("cm_admTaskRight"), id).isEmpty());
    // the step's project state and stages
    EXPECT_EQ(scalar("select SaleState_id from cm_Sale where id = 50").toInt(), 2);
    // Posting a task on step 11 begins stage 61 and, as the next check shows, ends stage 60.
    EXPECT_EQ(count("cm_SaleStageInSale", "SaleStage_id = 61 and ActualDateBegin is not null"), 1);
    EXPECT_EQ(count("cm_SaleStageInSale", "SaleStage_id = 60 and ActualDateEnd is not null"), 1);
    EXPECT_EQ(timer.count(), 0);

    // starting the work timer is the only post that refreshes the tray
    tasks.edit();
    tasks.fieldByName("StartCounter").setAsDateTime(QDateTime::currentDateTime());
    tasks.post();
    EXPECT_EQ(timer.count(), 1);
    tasks.edit();
    tasks.fieldByName("Name").setAsString("Send the signed offer");
    tasks.post();
    // StartCounter is still filled in this post but did not change, so there is no second signal.
    EXPECT_EQ(timer.count(), 1);
}

TEST_F(TaskFixture, ParticipantsGetRightsOnlyWhenTheyAreUsers)
{
    task(1, "Talk", 1, 15, "2030-03-10 09:00:00", "2030-03-10 10:00:00");
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(1, 15, null, 1, 1), (1, 17, null, 1, 0)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    const auto add = [](int contact) {
        AddParticipant(1, contact, QVariant(1));
    };
    // The settings count at the time of each call, which is why they can be switched between the
    // calls.
    settings.SetReadAccessAfterInsert = true;
    settings.SetWriteAccessAfterInsert = false;
    add(20); // a customer: no rights rows
    add(16); // a user without rights: reads now
    add(17); // already reads: nothing more without the write setting
    // Each text is the contact, then read/write. Contact 20 is absent, and 17 keeps 1/0.
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admTaskRight"), 1),
              (QStringList{"c15:1/1", "c17:1/0", "c16:1/0"}));
    settings.SetWriteAccessAfterInsert = true;
    add(17); // now his own row is raised to write
    // 17 keeps his place in the list: his row was updated and no second one was added.
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admTaskRight"), 1),
              (QStringList{"c15:1/1", "c17:1/1", "c16:1/0"}));
    // Four calls leave four participant rows, with 17 counted twice and the customer included;
    // only the rights depend on being a user.
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1"), 4);
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1 and TaskRole_id = 1"), 4);
}

// The users are read once: a contact another user made a worker since is a
// user all the same, and gets his rights as a participant.
TEST_F(TaskFixture, AParticipantMadeAWorkerElsewhereSinceTheUsersWereReadGetsRights)
{
    task(1, "Talk", 1, 15, "2030-03-10 09:00:00", "2030-03-10 10:00:00");
    SchemaInstaller::moveIdentitiesPastRows(db());
    settings.SetReadAccessAfterInsert = true;
    AddParticipant(1, 16, QVariant(1)); // the users are read
    // Written with SQL, past the application, and after the users were read. Done before the first
    // AddParticipant, it would already be in what that call reads and the test would prove
    // nothing.
    exec("update cm_Contact set IsWorker = 1 where id = 20");
    AddParticipant(1, 20, QVariant(1));
    EXPECT_EQ(rightsRows(QStringLiteral("cm_admTaskRight"), 1), (QStringList{"c16:1/0", "c20:1/0"}));
}

TEST_F(TaskFixture, AParticipantWhoseRightsFailIsNotSavedEither)
{
    task(1, "Talk", 1, 15, "2030-03-10 09:00:00", "2030-03-10 10:00:00");
    // Needed for the failure: with this setting the call has to write to the rights table that is
    // dropped below.
    settings.SetReadAccessAfterInsert = true;
    // the rights table is gone: the participant's row goes back with them
    exec("drop table cm_admTaskRight");
    EXPECT_ANY_THROW(AddParticipant(1, 16, QVariant()));
    // The participant's row and the rights stand or fall together, so none is left behind.
    EXPECT_EQ(count("cm_ContactInTask"), 0);
}

TEST_F(TaskFixture, ASecondLinkForTheSameResultIsRefusedWithItsOwnMessage)
{
    login(5, true); // processes are an administrator's
    dmTask->OpenProcessLinks(1);
    ClientDataSet& links = dmTask->cdProcessItemLink();
    ASSERT_EQ(links.recordCount(), 2);
    links.append();
    links.fieldByName("StartItem_id").setAsInteger(10);
    // The step and the result decide, as the second half shows: with the same two steps and
    // another result the link is accepted.
    links.fieldByName("FinishItem_id").setAsInteger(13);
    links.fieldByName("TaskResult_id").setAsInteger(1);
    // Abort carries no text for the user; the message has been shown in a box before it, and the
    // next check finds just that one.
    EXPECT_THROW(links.post(), Abort);
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText(QStringLiteral("msgProcessSameResultIsNotAllowed"))});
    // the row stays as chosen, for the dialog that posts it to offer another result
    EXPECT_EQ(links.state(), DataSet::State::Insert);
    EXPECT_EQ(links.fieldByName("StartItem_id").asInteger(), 10);
    EXPECT_EQ(count("cm_ProcessItemLink"), 2);
    // another result from the same step is a new link
    links.fieldByName("TaskResult_id").setAsInteger(3);
    // Posts the same pending row again, without a new append, as the dialog does after a refusal.
    links.post();
    EXPECT_EQ(count("cm_ProcessItemLink"), 3);
}

TEST_F(TaskFixture, DeletingNeedsWriteRightsAndNotificationQuestionsFollowTheChange)
{
    task(1, "Talk", 1, 15, "2030-03-10 09:00:00", "2030-03-10 10:00:00");
    exec("update cm_Task set RecordCreator_id = 15, RecordModifier_id = 15 where id = 1");
    // Write rights for the user, who needs the task in his list and, further down, the right to
    // delete it.
    exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values (1, 15, null, 1, 1)");
    SchemaInstaller::moveIdentitiesPastRows(db());
    TTaskListFilter f;
    f.From = f.To = QDate(2030, 3, 10);
    dmTask->OpenTaskList(f);
    ClientDataSet& tasks = dmTask->cdTask();
    ASSERT_EQ(tasks.recordCount(), 1);
    // his own task: nothing to tell anybody
    tasks.edit();
    tasks.fieldByName("TaskState_ID").setAsInteger(3);
    // On failure prints the boxes shown, since an Abort alone would not tell why the post was
    // refused.
    ASSERT_NO_THROW(tasks.post()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(dmTask->NotificationQuestion(), QString());
    // handed to Other: asked; then only dates changed: not asked
    tasks.edit();
    tasks.fieldByName("Manager_ID").setAsInteger(16);
    tasks.post();
    EXPECT_FALSE(dmTask->NotificationQuestion().isEmpty());
    tasks.edit();
    tasks.fieldByName("EndDateTime").setAsDateTime(at("2030-03-10 11:00"));
    tasks.post();
    // The task still belongs to Other, so the question is worked out anew for each post from what
    // that post changed.
    EXPECT_EQ(dmTask->NotificationQuestion(), QString());

    // Allows deleting in general, so that the refusal below can come only from the missing write
    // right on this task.
    session.UserCanDeleteRecords = true;
    exec("update cm_admTaskRight set CanWrite = 0");
    EXPECT_THROW(tasks.deleteRecord(), Abort);
    EXPECT_EQ(count("cm_Task"), 1);
    // The one box is the refusal: the three posts before it showed none.
    EXPECT_EQ(boxes.texts().size(), 1);
    exec("update cm_admTaskRight set CanWrite = 1");
    // Works with the same open list once the right is back in the table, so the right is read at
    // the time of deleting.
    tasks.deleteRecord();
    EXPECT_EQ(count("cm_Task"), 0);
}

TEST_F(TaskFixture, TheTrayListHoldsTodaysTasksOfTheUser)
{
    // The tray takes its day from the clock and not from a filter, so these rows need real dates
    // instead of those of 2030.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    // Returns a byte array by value. The constData pointers taken from it below hold until the end
    // of the full statement, which is long enough for task() to use them; do not keep them in a
    // variable.
    const auto day = [](const QString& date, const char* time) { return (date + u' ' + QLatin1String(time)).toUtf8(); };
    task(1, "Mine today", 1, 15, day(today, "09:00:00").constData(), day(today, "10:00:00").constData());
    task(2, "Mine since yesterday", 1, 15, day(yesterday, "09:00:00").constData(), day(today, "23:00:00").constData());
    task(3, "Mine yesterday", 1, 15, day(yesterday, "09:00:00").constData(), day(yesterday, "10:00:00").constData());
    task(4, "Theirs today", 1, 16, day(today, "09:00:00").constData(), day(today, "10:00:00").constData());
    dmTask->OpenTrayTasks();
    QStringList names;
    SqlQuery& tray = dmTask->qrTrayTask();
    for (tray.first(); !tray.eof(); tray.next())
        names << tray.fieldByName("Name").asString();
    // The task that began earlier comes first although its id is greater. Mine today ends at 10:00
    // and is expected at whatever hour the test runs, so the whole day counts.
    EXPECT_EQ(names, (QStringList{"Mine since yesterday", "Mine today"}));
}

TEST_F(TaskFixture, TheTaskDictionariesAreRegisteredOnTheModulesLists)
{
    for (int code : {18, 19, 23, 25, 27}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(IsDictionaryRegistered(code));
        EXPECT_NE(SystemDictionaryDataSet(code), nullptr);
    }
    // Compares addresses: the dictionary works on the module's own dataset and not on a copy, so
    // both see the same rows.
    EXPECT_EQ(SystemDictionaryDataSet(23), &dmTask->cdTaskState());
    // the results list names its type
    dmTask->cdTaskResult().open();
    ASSERT_TRUE(dmTask->cdTaskResult().locate(QStringLiteral("ID"), QVariant(3)));
    EXPECT_EQ(dmTask->cdTaskResult().fieldByName("TaskTypeName").asString(), QStringLiteral("Meeting"));
    // required task fields from the system setting
    dmTask->ApplyObligatoryFields(QStringLiteral("#Name#Priority_id#"));
    TTaskListFilter f;
    f.From = f.To = QDate::currentDate();
    dmTask->OpenTaskList(f);
    EXPECT_TRUE(dmTask->cdTask().fieldByName("Priority_id").isRequired());
    EXPECT_FALSE(dmTask->cdTask().fieldByName("Company_id").isRequired());
}

} // namespace

TEST_F(TaskList, AContactsTasksAreThoseHeTakesPartInOrLeadsAndTheUserMayRead)
{
    // 16 leads E; 17 takes part in A and D; User (15) reads A, B and D
    const auto tasksOf = [this](qint64 contact) {
        // Only builds the text and its values; the rights narrow the result through the user and
        // administrator arguments.
        const TSQLBoundText s = ContactTasksStatement(contact, CurrentUserID, CurrentUserIsAdmin);
        // The contact must travel as a bound value and not be written into the text; the calls
        // with 17 are the ones that would show it.
        EXPECT_FALSE(s.Text.contains(QStringLiteral("17")));
        ClientDataSet& list = dmTask->cdTask();
        // The dataset is used again for each contact, so it is closed before its provider gets
        // another statement, and the values are bound to that statement before it is opened.
        list.close();
        list.provider()->setSql(s.Text);
        BindSQLParams(*list.provider(), s.Params);
        list.open();
        return listed();
    };
    login(5, true);
    EXPECT_EQ(tasksOf(17), QStringList({"A", "D"}));
    // D because he takes part in it, E because he leads it.
    EXPECT_EQ(tasksOf(16), QStringList({"D", "E"}));
    login(15, false);
    EXPECT_EQ(tasksOf(17), QStringList({"A", "D"}));
    // E drops out: 16 leads it, but the user has no right to read it.
    EXPECT_EQ(tasksOf(16), QStringList({"D"}));
}
