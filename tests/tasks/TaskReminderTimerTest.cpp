#include "TaskFixture.h"

#include "platform/data/SqlQuery.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/grid/DataGrid.h"
#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TWebStyleButton.h"
#include "tasks/TaskNotification.h"
#include "tasks/TaskRules.h"
#include "tasks/TaskSchemaUpgrade.h"
#include "tasks/TaskWorkTimer.h"
#include "tasks/TfrmReminder.h"
#include "tasks/TfrmTaskEdit.h"
#include "support/BuildPaths.h"
#include "support/TempDatabase.h"
#include "platform/db/SqliteLockWait.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QTest>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

#include <gmock/gmock.h>

#include <sqlite3.h>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Calls `react` when `watched` receives an event of `type`.
class EventWatch : public QObject
{
public:
    EventWatch(QObject* watched, QEvent::Type type, std::function<void()> react)
        : m_type(type), m_react(std::move(react))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_react();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_react;
};

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(TaskWorkTime, RunsAddUpToTheSecond)
{
    const struct
    {
        const char* name;
        TWorkTime before;
        const char* from;
        const char* to;
        TWorkTime after;
    } cases[] = {
        {"half past, less ten seconds", {0, 0}, "2030-05-10 10:00:40", "2030-05-10 10:30:10", {29, 30}},
        {"a short run keeps its seconds", {0, 0}, "2030-05-10 10:00:00", "2030-05-10 10:00:30", {0, 30}},
        {"a second short run makes a minute", {0, 30}, "2030-05-10 10:01:00", "2030-05-10 10:01:40", {1, 10}},
        {"added to what was there", {90, 50}, "2030-05-10 23:59:50", "2030-05-11 00:00:20", {91, 20}},
        {"started in the future", {5, 10}, "2030-05-10 11:00:00", "2030-05-10 10:00:00", {5, 10}},
        {"stored seconds out of range", {5, 75}, "2030-05-10 10:00:00", "2030-05-10 10:00:30", {5, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TWorkTime after = AddWorkTime(c.before, at(c.from), at(c.to));
        EXPECT_EQ(after.Minutes, c.after.Minutes);
        EXPECT_EQ(after.Seconds, c.after.Seconds);
    }
}

TEST(TaskReminderRules, SnoozeIntervalsAndTheTimerPeriod)
{
    const QDateTime now = at("2030-03-30 10:15:00");
    EXPECT_EQ(SnoozeUntil(0, now), at("2030-03-30 10:20:00"));
    EXPECT_EQ(SnoozeUntil(4, now), at("2030-03-30 11:15:00"));
    // a day is the same time of the next day, whatever the clocks do that night
    EXPECT_EQ(SnoozeUntil(8, now), at("2030-03-31 10:15:00"));
    EXPECT_EQ(SnoozeUntil(12, now), at("2030-04-13 10:15:00"));
    EXPECT_FALSE(SnoozeUntil(13, now).isValid());
    EXPECT_FALSE(SnoozeUntil(-1, now).isValid());
    EXPECT_EQ(AlarmIntervalMs(5), 300000);
    EXPECT_EQ(AlarmIntervalMs(0), 60000); // no busy ticking
    EXPECT_EQ(AlarmIntervalMs(-3), 60000);
}

TEST(TaskWorkTimer, TheBalloonTellsHowManyTasksActed)
{
    const TTimerBalloon some = TimerBalloon(true, 1, 3);
    EXPECT_FALSE(some.Warning);
    EXPECT_EQ(some.Title, TranslateText("Timer") + u' ' + TranslateText("tmrStarted"));
    EXPECT_EQ(some.Text, FormatPercentS(TranslateText("msgTimerActivatedForXTaskFromY"),
                                        {TranslateText("tmrStarted"), "1", "3"}));
    const TTimerBalloon all = TimerBalloon(false, 2, 2);
    EXPECT_FALSE(all.Warning);
    EXPECT_EQ(all.Text, FormatPercentS(TranslateText("msgTimerActivatedForXTask"), {TranslateText("tmrStopped"), "2"}));
    const TTimerBalloon none = TimerBalloon(true, 0, 2);
    EXPECT_TRUE(none.Warning);
    EXPECT_EQ(none.Text, TranslateText("msgTimerNotActivated"));
}

TEST(TaskWorkTimer, TheScheduleMarksOnlyTheTaskWhoseTimerChanged)
{
    TRBTimeView schedule;
    TRBTimeViewItem* first = schedule.Items().Add(QStringLiteral("Call"), false, 1.4, 1.5, 7);
    TRBTimeViewItem* second = schedule.Items().Add(QStringLiteral("Visit"), false, 1.6, 1.7, 8);
    SetScheduleItemReminder(schedule, 7, true);
    EXPECT_TRUE(first->reminder());
    EXPECT_FALSE(second->reminder());
    SetScheduleItemReminder(schedule, 7, false);
    SetScheduleItemReminder(schedule, 99, true);
    EXPECT_FALSE(first->reminder());
    EXPECT_FALSE(second->reminder());
}

TEST(TaskNotification, BodiesEscapeEveryValueAndEndLinesInCrLf)
{
    TTaskNotice n;
    n.Name = QStringLiteral("<b>Call</b> & \"quote\"");
    n.PriorityName = QStringLiteral("High");
    n.StateName = QStringLiteral("Done");
    n.StatusChangedName = QStringLiteral("Other");
    n.StatusChangedAt = QStringLiteral("10.05.2030 10:00");
    n.ResultName = QStringLiteral("Agreed");
    n.ResultDetails = QStringLiteral("<script>x</script>");
    n.ResponsibleName = QStringLiteral("User");
    n.CreatorName = QStringLiteral("Other");
    for (bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "open");
        n.Finished = finished;
        const TNotificationBodies b = TaskNotificationBodies(n);
        EXPECT_TRUE(b.Text.startsWith(TranslateText("Task:") + QStringLiteral(" <b>Call</b> & \"quote\"\r\n\r\n")));
        EXPECT_FALSE(b.Text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        EXPECT_TRUE(b.Text.contains(TranslateText("eStatusChanged:") + QStringLiteral(" Other   10.05.2030 10:00\r\n")));
        EXPECT_EQ(b.Text.contains(TranslateText("eResult:")), finished);
        EXPECT_EQ(b.Html.contains(TranslateText("ResultDetails:")), finished);
        // the user's texts never become markup
        EXPECT_TRUE(b.Html.contains(QStringLiteral("&lt;b&gt;Call&lt;/b&gt; &amp; &quot;quote&quot;")));
        EXPECT_FALSE(b.Html.contains(QStringLiteral("<b>Call")));
        EXPECT_FALSE(b.Html.contains(QStringLiteral("<script>")));
        EXPECT_TRUE(b.Html.startsWith(QStringLiteral("<HTML><BODY><FONT face=\"Tahoma\" size=\"1\"><b>")));
        EXPECT_TRUE(b.Html.endsWith(QStringLiteral("\r\n </FONT></BODY></HTML>")));
        // the task line is followed by an empty line, so two breaks
        EXPECT_TRUE(b.Html.contains(QStringLiteral("&quot;quote&quot;<BR><BR>\r\n<b>")));
        EXPECT_EQ(b.Html.count(QStringLiteral("<BR><BR>")), 3);
    }
}

// The task world of the fixture with reminders of user 15 (not an administrator):
//   1 his, due at 10:00; 2 his, due at 11:00; 3 Other's, he is the author
//   (due at 09:00, he may read it); 4 Other's, he is the author (due, no
//   rights); 5 Other's own; 6 his, finished, due, no rights rows.
class TaskReminders : public TaskFixture
{
protected:
    void SetUp() override
    {
        TaskFixture::SetUp();
        for (int id = 1; id <= 6; ++id)
            task(id, "Reminded", id == 6 ? 2 : 1, id <= 2 || id == 6 ? 15 : 16, "2030-05-10 09:00:00",
                 "2030-05-10 12:00:00");
        exec("update cm_Task set RecordCreator_id = 16");
        exec("update cm_Task set RecordCreator_id = 15 where id in (3, 4)");
        exec("update cm_Task set AlarmDateTime = '2030-05-10 10:00:00' where id in (1, 5, 6)");
        exec("update cm_Task set AlarmDateTime = '2030-05-10 11:00:00' where id = 2");
        exec("update cm_Task set AlarmAuthorDateTime = '2030-05-10 09:00:00' where id in (3, 4)");
        exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(1, 15, null, 1, 1), (2, 15, null, 1, 1), (3, 15, null, 1, 0)");
        dmTask->OptionsSource = [] {
            TTaskOptions o;
            o.PlayAlarmFile.clear();
            o.AlarmCheckInterval = 5;
            return o;
        };
    }
    QList<qint64> due(const char* now)
    {
        EXPECT_TRUE(dmTask->RequeryAlarms(at(now)));
        QList<qint64> ids;
        SqlQuery& q = dmTask->qrAlarm();
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName("ID").asInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QString stored(int id, const char* field)
    {
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select %1 from cm_Task where id = %2").arg(QString::fromLatin1(field)).arg(id));
        if (!q.next() || q.value(0).isNull())
            return QStringLiteral("null");
        const QVariant v = q.value(0);
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return v.toString().left(16).replace(u'T', u' ');
    }
};

TEST_F(TaskReminders, ARemindersComesDueForItsResponsibleAlwaysAndForItsAuthorWhileHeMayRead)
{
    EXPECT_EQ(due("2030-05-10 08:59:59"), QList<qint64>());
    EXPECT_EQ(due("2030-05-10 09:30:00"), (QList<qint64>{3}));
    // a finished task's reminder stays due; no rights are needed as responsible
    EXPECT_EQ(due("2030-05-10 10:30:00"), (QList<qint64>{1, 3, 6}));
    EXPECT_EQ(due("2030-05-10 11:00:00"), (QList<qint64>{1, 2, 3, 6}));
    // the read right taken away: the author no longer hears of task 3
    exec("update cm_admTaskRight set CanRead = 0 where Subj_id = 3");
    EXPECT_EQ(due("2030-05-10 11:00:00"), (QList<qint64>{1, 2, 6}));
    login(5, true); // the administrator's own reminders only
    exec("update cm_Task set Manager_ID = 5, AlarmDateTime = '2030-05-10 08:00:00' where id = 5");
    EXPECT_EQ(due("2030-05-10 11:00:00"), (QList<qint64>{5}));
}

TEST_F(TaskReminders, SnoozingAndDismissingChangeOnlyTheUsersOwnReminderTimes)
{
    const QDateTime now = at("2030-05-10 10:15:00");
    // both responsible and author of task 1, both due: both times move
    exec("update cm_Task set RecordCreator_id = 15, AlarmAuthorDateTime = '2030-05-10 10:00:00' where id = 1");
    dmTask->SetTaskAlarm(1, SnoozeUntil(8, now), now);
    EXPECT_EQ(stored(1, "AlarmDateTime"), QStringLiteral("2030-05-11 10:15"));
    EXPECT_EQ(stored(1, "AlarmAuthorDateTime"), QStringLiteral("2030-05-11 10:15"));
    // only the author of task 3: its responsible's time stays
    exec("update cm_Task set AlarmDateTime = '2030-05-10 09:00:00' where id = 3");
    dmTask->SetTaskAlarm(3, at("2030-05-10 12:00:00"), now);
    EXPECT_EQ(stored(3, "AlarmAuthorDateTime"), QStringLiteral("2030-05-10 12:00"));
    EXPECT_EQ(stored(3, "AlarmDateTime"), QStringLiteral("2030-05-10 09:00"));
    dmTask->SetTaskAlarm(1, QDateTime(), at("2030-05-11 10:15:00"));
    EXPECT_EQ(stored(1, "AlarmDateTime"), QStringLiteral("null"));
    EXPECT_EQ(stored(1, "AlarmAuthorDateTime"), QStringLiteral("null"));
    // another's task is not touched at all
    dmTask->SetTaskAlarm(5, QDateTime(), now);
    EXPECT_EQ(stored(5, "AlarmDateTime"), QStringLiteral("2030-05-10 10:00"));
    // a time still ahead is no reminder he had: his author's reminder of a
    // task whose responsible's one is due, and the time of a due one that
    // another user moved ahead meanwhile
    exec("update cm_Task set RecordCreator_id = 15, AlarmAuthorDateTime = '2030-05-17 09:00:00' where id = 2");
    dmTask->SetTaskAlarm(2, QDateTime(), at("2030-05-10 11:30:00"));
    EXPECT_EQ(stored(2, "AlarmDateTime"), QStringLiteral("null"));
    EXPECT_EQ(stored(2, "AlarmAuthorDateTime"), QStringLiteral("2030-05-17 09:00"));
    exec("update cm_Task set AlarmDateTime = '2030-05-12 09:00:00' where id = 6");
    dmTask->SetTaskAlarm(6, SnoozeUntil(0, now), now);
    EXPECT_EQ(stored(6, "AlarmDateTime"), QStringLiteral("2030-05-12 09:00"));
}

// The reminder window on the clock, driven with the mouse: putting off and
// switching off act on the reminders it shows, never on a time another user
// moved ahead while it was open, nor on the user's other reminder of the
// task that is not due yet.
TEST_F(TaskReminders, TheWindowLeavesEveryTimeNotDue)
{
    exec("update cm_Task set AlarmDateTime = '2020-05-10 10:00:00' where AlarmDateTime is not null");
    exec("update cm_Task set AlarmAuthorDateTime = '2020-05-10 09:00:00' where AlarmAuthorDateTime is not null");
    const QString ahead = QDate::currentDate().addYears(1).toString(Qt::ISODate) + QStringLiteral(" 09:00");
    // he is the author of task 2 as well, to be reminded as such next year
    exec(QStringLiteral("update cm_Task set RecordCreator_id = 15, AlarmAuthorDateTime = '%1:00' where id = 2").arg(ahead));
    QSignalSpy dueSpy(dmTask, &TdmTask::alarmsDue);
    dmTask->tmrAlarmTimer();
    ASSERT_EQ(dueSpy.count(), 1);
    TfrmReminder::ShowReminders(dueSpy.at(0).at(0).toInt());
    TfrmReminder* window = TfrmReminder::Instance();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // another user moves the reminder of task 1 ahead while the window shows it
    exec(QStringLiteral("update cm_Task set AlarmDateTime = '%1:00' where id = 1").arg(ahead));

    ASSERT_TRUE(window->grdData()->locateKey(QVariant(qint64(1))));
    QTest::mouseClick(window->btnOK(), Qt::LeftButton); // put off
    EXPECT_EQ(stored(1, "AlarmDateTime"), ahead);
    ASSERT_TRUE(window->grdData()->locateKey(QVariant(qint64(2))));
    QTest::mouseClick(window->btnCancel(), Qt::LeftButton); // switched off
    EXPECT_EQ(stored(2, "AlarmDateTime"), QStringLiteral("null"));
    EXPECT_EQ(stored(2, "AlarmAuthorDateTime"), ahead);
    delete window;
}

TEST_F(TaskReminders, TheTickShowsTheWindowWhichSnoozesDismissesAndGoesAwayWhenNothingIsLeft)
{
    // the tick runs on the clock: move the reminders into the past
    exec("update cm_Task set AlarmDateTime = '2020-05-10 10:00:00' where AlarmDateTime is not null");
    exec("update cm_Task set AlarmAuthorDateTime = '2020-05-10 09:00:00' where AlarmAuthorDateTime is not null");
    QSignalSpy dueSpy(dmTask, &TdmTask::alarmsDue);
    dmTask->RestartAlarmTimer();
    EXPECT_EQ(dmTask->tmrAlarm().interval(), 300000);
    EXPECT_TRUE(dmTask->tmrAlarm().isActive());
    dmTask->tmrAlarmTimer();
    EXPECT_TRUE(dmTask->tmrAlarm().isActive());
    ASSERT_EQ(dueSpy.count(), 1);
    EXPECT_EQ(dueSpy.at(0).at(0).toInt(), 4); // 1, 2, 6 as responsible, 3 as author
    TfrmReminder::ShowReminders(dueSpy.at(0).at(0).toInt());
    TfrmReminder* window = TfrmReminder::Instance();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), TfrmReminder::CaptionFor(4));
    EXPECT_EQ(window->dxSnooze()->count(), kSnoozeIntervals);
    EXPECT_EQ(window->dxSnooze()->currentIndex(), 0);

    // "1 day" on the focused reminder
    ASSERT_TRUE(window->grdData()->locateKey(QVariant(qint64(1))));
    window->dxSnooze()->setCurrentIndex(8);
    window->btnOK()->click();
    QApplication::processEvents();
    EXPECT_EQ(stored(1, "AlarmDateTime").left(10), QDate::currentDate().addDays(1).toString(Qt::ISODate));
    EXPECT_TRUE(window->isVisible());

    // a task editor open on a task of the list: the four buttons wait for it
    {
        TTaskListFilter list;
        list.From = QDate(2020, 1, 1);
        list.To = QDate(2040, 1, 1);
        dmTask->OpenTaskList(list);
        boxes.clear();
        TfrmTaskEdit editor(nullptr);
        editor.setModal(false);
        editor.show();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_FALSE(window->btnOK()->isEnabled());
        EXPECT_FALSE(window->btnShowTask()->isEnabled());
        editor.hide();
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(window->btnDismissAll()->isEnabled());
        EXPECT_THAT(boxes.texts(), ::testing::IsEmpty());
    }

    EXPECT_EQ(window->windowTitle(), TfrmReminder::CaptionFor(3));
    window->btnDismissAll()->click();
    QApplication::processEvents();
    for (int id : {2, 6})
        EXPECT_EQ(stored(id, "AlarmDateTime"), QStringLiteral("null")) << id;
    EXPECT_EQ(stored(3, "AlarmAuthorDateTime"), QStringLiteral("null"));
    EXPECT_EQ(stored(1, "AlarmDateTime").left(10), QDate::currentDate().addDays(1).toString(Qt::ISODate));
    EXPECT_EQ(stored(4, "AlarmAuthorDateTime"), QStringLiteral("2020-05-10 09:00")); // never shown, kept
    EXPECT_FALSE(window->isVisible());
    delete window;
}

// "Не напоминать все" that waits for the file another program holds: the
// wait window hides the reminder for its time; with nothing left to remind
// of, the reminder does not come back empty once the wait is over.
TEST_F(TaskReminders, DismissingAllWhileTheFileIsLockedLeavesNoEmptyReminderBehind)
{
    VCRM_SKIP_ON_SERVER("a file another program holds locked");
    ServerWaitWindow waitWindow(60000, 0);
    SqliteLockWait::setMonitor(&waitWindow);
    const auto noMonitor = qScopeGuard([] { SqliteLockWait::setMonitor(nullptr); });
    exec("update cm_Task set AlarmDateTime = '2020-05-10 10:00:00' where AlarmDateTime is not null");
    exec("update cm_Task set AlarmAuthorDateTime = '2020-05-10 09:00:00' where AlarmAuthorDateTime is not null");
    QSignalSpy dueSpy(dmTask, &TdmTask::alarmsDue);
    dmTask->tmrAlarmTimer();
    ASSERT_EQ(dueSpy.count(), 1);
    TfrmReminder::ShowReminders(dueSpy.at(0).at(0).toInt());
    TfrmReminder* window = TfrmReminder::Instance();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 10000));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_db.filePath()).constData(), &other), SQLITE_OK);
    const auto closeOther = qScopeGuard([other] { sqlite3_close(other); });
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO cm_Region (Name) VALUES ('other writer')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // the other writer commits once the wait window has hidden the reminder
    // (the wait lets no timer through: this goes with the hiding itself)
    bool hiddenForTheWait = false;
    EventWatch release(window, QEvent::Hide, [&] {
        if (hiddenForTheWait || !waitWindow.window())
            return;
        hiddenForTheWait = true;
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    QTest::mouseClick(window->btnDismissAll(), Qt::LeftButton);
    EXPECT_TRUE(hiddenForTheWait);
    for (int id : {1, 2, 6})
        EXPECT_EQ(stored(id, "AlarmDateTime"), QStringLiteral("null")) << id;
    // what waits for the window to be free runs in turn: this runs after it
    bool freeWorkDone = false;
    RunWhenWindowFree(nullptr, [&] { freeWorkDone = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return freeWorkDone; }, 10000));
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    delete window;
}

// A reminder with a sound on a computer without an audio output plays
// nothing: the user is told why, once, not at every reminder.
TEST_F(TaskReminders, ASoundWithoutAnAudioOutputIsToldOnce)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this computer has an audio output";
    Dictionary::instance().load(test::BuiltDictionary());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bell.wav"));
    {
        // a valid PCM WAV: 8 kHz, mono, 8 bit, 800 samples of silence
        QByteArray wav = QByteArrayLiteral("RIFF") + QByteArray(4, 0) + "WAVEfmt " + QByteArray::fromHex("1000000001000100401f0000401f00000100080064617461")
            + QByteArray::fromHex("20030000") + QByteArray(800, char(0x80));
        const quint32 size = quint32(wav.size() - 8);
        for (int i = 0; i < 4; ++i)
            wav[4 + i] = char((size >> (8 * i)) & 0xFF);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(wav);
    }
    dmTask->OptionsSource = [file] {
        TTaskOptions o;
        o.PlayAlarmFile = file;
        o.AlarmCheckInterval = 5;
        return o;
    };
    boxes.clear();
    TfrmReminder::ShowReminders(1);
    TfrmReminder* window = TfrmReminder::Instance();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 10000));
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("no audio output device"))) << boxes.texts().first().toStdString();
    EXPECT_TRUE(boxes.texts().first().contains(file));
    // the next reminder shows the window again without another box
    window->hide();
    TfrmReminder::ShowReminders(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts().size(), 1);
    delete window;
}

// The timer on the task list of user 15 on 2030-05-10: 1 stopped, 2 finished,
// 3 running since 10:00:40, 4 read-only for him.
class TaskTimer : public TaskReminders
{
protected:
    void SetUp() override
    {
        TaskReminders::SetUp();
        exec("update cm_Task set Manager_ID = 15, TaskState_ID = 1, RealWork = null, RealWorkSeconds = null");
        exec("update cm_Task set TaskState_ID = 2 where id = 2");
        exec("update cm_Task set StartCounter = '2030-05-10 10:00:40' where id = 3");
        exec("delete from cm_admTaskRight");
        exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(1, 15, null, 1, 1), (2, 15, null, 1, 1), (3, 15, null, 1, 1), (4, 15, null, 1, 0)");
        TTaskListFilter f;
        f.From = f.To = QDate(2030, 5, 10);
        dmTask->OpenTaskList(f);
    }
};

TEST_F(TaskTimer, StartingActsOnlyOnTasksThatMayStartAndStoppingKeepsTheSeconds)
{
    ClientDataSet& list = dmTask->cdTask();
    const QDateTime ten = at("2030-05-10 10:00:00");
    int acted = 0;
    for (qint64 id : {1, 2, 3})
        acted += ToggleTaskTimer(list, id, true, ten) == TTimerToggle::Done;
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(stored(1, "StartCounter"), QStringLiteral("2030-05-10 10:00"));
    EXPECT_EQ(stored(2, "StartCounter"), QStringLiteral("null"));
    // his write right is checked on every task, not only the focused one
    EXPECT_EQ(ToggleTaskTimer(list, 4, true, ten), TTimerToggle::Skipped);
    EXPECT_EQ(stored(4, "StartCounter"), QStringLiteral("null"));
    EXPECT_EQ(ToggleTaskTimer(list, 99, true, ten), TTimerToggle::NotFound);

    EXPECT_EQ(ToggleTaskTimer(list, 3, false, at("2030-05-10 10:30:10")), TTimerToggle::Done);
    EXPECT_EQ(scalar("select RealWork from cm_Task where id = 3").toInt(), 29);
    EXPECT_EQ(scalar("select RealWorkSeconds from cm_Task where id = 3").toInt(), 30);
    EXPECT_EQ(stored(3, "StartCounter"), QStringLiteral("null"));
    EXPECT_EQ(ToggleTaskTimer(list, 3, false, at("2030-05-10 10:40:00")), TTimerToggle::Skipped);

    // two short runs make a minute
    EXPECT_EQ(ToggleTaskTimer(list, 1, false, at("2030-05-10 10:00:30")), TTimerToggle::Done);
    ToggleTaskTimer(list, 1, true, at("2030-05-10 10:01:00"));
    ToggleTaskTimer(list, 1, false, at("2030-05-10 10:01:40"));
    EXPECT_EQ(scalar("select RealWork from cm_Task where id = 1").toInt(), 1);
    EXPECT_EQ(scalar("select RealWorkSeconds from cm_Task where id = 1").toInt(), 10);
}

TEST_F(TaskTimer, TheTrayListHoldsTodaysAndOverdueTasksAndTellsWhetherOneRuns)
{
    const QDateTime now = at("2030-05-10 13:00:00");
    dmTask->QueryTrayTasks(QDate(2030, 5, 10), now);
    EXPECT_EQ(dmTask->qrTrayTask().recordCount(), 4);
    EXPECT_TRUE(dmTask->TrayTaskRunning()); // task 3
    exec("update cm_Task set StartCounter = null");
    dmTask->QueryTrayTasks(QDate(2030, 5, 10), now);
    EXPECT_FALSE(dmTask->TrayTaskRunning());
    // a running task of another day, not overdue, is no running task of today
    exec("update cm_Task set StartCounter = '2030-05-12 09:00:00', StartDateTime = '2030-05-12 09:00:00', "
         "EndDateTime = '2030-05-12 10:00:00' where id = 1");
    dmTask->QueryTrayTasks(QDate(2030, 5, 10), now);
    EXPECT_FALSE(dmTask->TrayTaskRunning());
    // an overdue unfinished one is
    dmTask->QueryTrayTasks(QDate(2030, 5, 13), at("2030-05-13 09:00:00"));
    EXPECT_TRUE(dmTask->TrayTaskRunning());
}

TEST_F(TaskTimer, NotificationsGoToEachMailboxOnceAndOnlyToEmployees)
{
    // responsible and author are the same user: one address
    exec("update cm_Task set RecordCreator_id = 15 where id = 1");
    EXPECT_EQ(TaskNotificationRecipients(1, 15, 15), QStringLiteral("user@example.org"));
    exec("update cm_Contact set EmailAddress2 = 'USER@example.org' where id = 15");
    exec("update cm_Contact set EmailAddress2 = 'other2@example.org' where id = 16");
    exec("insert into cm_ContactInTask (Task_id, Contact_id) values (1, 20), (1, 16), (1, 17)");
    // the customer is no employee; Third has no address
    EXPECT_EQ(TaskNotificationRecipients(1, 15, 15),
              QStringLiteral("user@example.org;other@example.org;other2@example.org"));
    EXPECT_EQ(GetWorkerEmails(20), QString());
    EXPECT_EQ(GetWorkerEmails(16), QStringLiteral("other@example.org;other2@example.org"));
    // nobody to write to: told, nothing sent
    exec("update cm_Task set Manager_ID = 17, RecordCreator_id = 17 where id = 2");
    TTaskListFilter f;
    f.From = f.To = QDate(2030, 5, 10);
    dmTask->OpenTaskList(f);
    ASSERT_TRUE(dmTask->cdTask().locate("ID", QVariant(2)));
    SendTaskNotification(dmTask->cdTask());
    EXPECT_EQ(boxes.texts(), QStringList{TranslateText("msgCantSendMsgWithoutRecpt")});
}

TEST_F(TaskTimer, AnOlderDatabaseGetsTheSecondsColumnOnce)
{
    exec("alter table cm_Task drop column RealWorkSeconds");
    EnsureTaskColumns(db());
    EnsureTaskColumns(db()); // a second start finds it there
    EXPECT_EQ(count("cm_Task", "RealWorkSeconds is null"), 6);
}

TEST_F(TaskReminders, AnOlderDatabaseGetsTheReminderIndexesOnce)
{
    const bool server = db().dialect().isServer();
    const auto indexes = [&] {
        return server ? count("pg_indexes", "indexname in ('ix_cm_task_alarm', 'ix_cm_task_alarmauthor')")
                      : count("sqlite_master", "type = 'index' and name in ('IX_cm_Task_Alarm', 'IX_cm_Task_AlarmAuthor')");
    };
    ASSERT_EQ(indexes(), 2); // a new database has them
    exec("drop index IX_cm_Task_Alarm");
    exec("drop index IX_cm_Task_AlarmAuthor");
    ASSERT_EQ(indexes(), 0);
    EnsureTaskIndexes(db());
    EnsureTaskIndexes(db()); // a second start finds them there
    EXPECT_EQ(indexes(), 2);
    // read by them, the reminders due are the same
    EXPECT_EQ(due("2030-05-10 10:30:00"), (QList<qint64>{1, 3, 6}));
}

} // namespace
