#include "TaskFixture.h"

#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TWebStyleLabel.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateMask.h"
#include "platform/util/DateTimeUtil.h"
#include "core/SectionOpeners.h"
#include "tasks/TaskScheduleRules.h"
#include "tasks/TfmTask.h"
#include "tasks/TfrmTaskEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace vcrm::test {

namespace {

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

TEST(TaskScheduleRules, ADragMovesOnlyAnEditableTaskToDatesTheEditorWouldTake)
{
    const QDate today(2030, 3, 10);
    // a writable task of user 15, from 11:00 to 12:00 today, made by 16
    const auto base = [&] {
        TScheduleDrag d;
        d.Right.Rights = 2;
        d.Right.UserId = 15;
        d.Right.ManagerId = 15;
        d.Right.End = at("2030-03-10 12:00");
        d.Right.Now = at("2030-03-10 08:00");
        d.CreatorId = 16;
        d.UserCanChangeTaskDate = true;
        d.UserCanCreateTaskInPast = false;
        d.OldStart = at("2030-03-10 11:00");
        d.OldEnd = at("2030-03-10 12:00");
        d.NewStart = at("2030-03-11 11:00");
        d.NewEnd = at("2030-03-11 12:00");
        d.Today = today;
        return d;
    };
    const struct
    {
        const char* name;
        std::function<void(TScheduleDrag&)> change;
        const char* refusal;
    } cases[] = {
        {"moved to tomorrow", [](TScheduleDrag&) {}, ""},
        {"read rights only", [](TScheduleDrag& d) { d.Right.Rights = 1; }, "msgTaskCantBeMovedReadOnly"},
        {"finished past task of another, past tasks read-only",
         [](TScheduleDrag& d) {
             d.Right.PastTaskReadOnly = true;
             d.Right.IsFinished = true;
             d.Right.ManagerId = 16;
             d.Right.End = at("2030-03-01 12:00");
         },
         "msgTaskCantBeMovedReadOnly"},
        {"dates locked for others than the author", [](TScheduleDrag& d) { d.UserCanChangeTaskDate = false; },
         "msgTaskDatesCantBeChanged"},
        {"the author moves it with dates locked",
         [](TScheduleDrag& d) {
             d.UserCanChangeTaskDate = false;
             d.CreatorId = 15;
         },
         ""},
        {"end dragged before the start",
         [](TScheduleDrag& d) {
             d.NewStart = at("2030-03-10 11:00");
             d.NewEnd = at("2030-03-10 10:00");
         },
         "msgTaskBeginDateMustBeLessThenEndDate"},
        {"moved into the past", [](TScheduleDrag& d) {
             d.NewStart = at("2030-03-09 11:00");
             d.NewEnd = at("2030-03-09 12:00");
         },
         "msgTaskBeginDateMustBeTodayOrGreater"},
        {"moved into the past by a user allowed to",
         [](TScheduleDrag& d) {
             d.UserCanCreateTaskInPast = true;
             d.NewStart = at("2030-03-09 11:00");
             d.NewEnd = at("2030-03-09 12:00");
         },
         ""},
        {"a task begun yesterday: only its end moves",
         [](TScheduleDrag& d) {
             d.OldStart = d.NewStart = at("2030-03-09 11:00");
             d.NewEnd = at("2030-03-10 15:00");
         },
         ""},
        {"an administrator moves anybody's task anywhere after its start",
         [](TScheduleDrag& d) {
             d.Right.IsAdmin = true;
             d.Right.Rights = 0;
             d.UserCanChangeTaskDate = false;
             d.NewStart = at("2030-03-01 11:00");
             d.NewEnd = at("2030-03-01 12:00");
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScheduleDrag d = base();
        c.change(d);
        EXPECT_EQ(CheckScheduleDrag(d), QString::fromLatin1(c.refusal));
    }
}

// The section over the task fixture, user 15 logged in (not an administrator).
class TaskSection : public TaskFixture
{
protected:
    void SetUp() override
    {
        TaskFixture::SetUp();
        login(15, false);
        const QDate today = QDate::currentDate();
        const auto day = [&](int offset, const char* time) {
            return QStringLiteral("%1 %2").arg(today.addDays(offset).toString(QStringLiteral("yyyy-MM-dd")),
                                              QString::fromLatin1(time));
        };
        // Today: on today; Overdue: unfinished, ended last week; Done: finished
        // last week; Later: next month; Others: today, of user 16 only
        const struct
        {
            int id;
            const char* name;
            int state;
            int manager;
            QString start, end;
        } rows[] = {
            {1, "Today", 1, 15, day(0, "11:00:00"), day(0, "12:00:00")},
            {2, "Overdue", 1, 15, day(-8, "09:00:00"), day(-7, "10:00:00")},
            {3, "Done", 2, 15, day(-8, "09:00:00"), day(-7, "10:00:00")},
            {4, "Later", 1, 15, day(30, "09:00:00"), day(30, "10:00:00")},
            {5, "Others", 1, 16, day(0, "09:00:00"), day(0, "10:00:00")},
        };
        for (const auto& r : rows)
            task(r.id, r.name, r.state, r.manager, r.start.toLatin1().constData(), r.end.toLatin1().constData());
        exec("update cm_Task set isAppointment = 1 where id in (1, 4)");
        exec("update cm_Task set RecordCreator_id = 15");
        exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(1, 15, null, 1, 1), (2, 15, null, 1, 1), (3, 15, null, 1, 1), (4, 15, null, 1, 0), "
             "(5, 15, null, 1, 1)");
        SchemaInstaller::moveIdentitiesPastRows(db());
        section = std::make_unique<TfmTask>(nullptr);
        section->EditForm = new TfrmTaskEdit(section.get());
        section->Initialize(QStringLiteral("fmTask\\grdTask"));
        section->Start();
    }
    void TearDown() override
    {
        section.reset();
        TaskFixture::TearDown();
    }
    // A date-time column as read back (a timestamp on the server, text on SQLite).
    QString stored(int id, const char* field)
    {
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select %1 from cm_Task where id = %2").arg(QString::fromLatin1(field)).arg(id));
        if (!q.next())
            return {};
        const QVariant v = q.value(0);
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return v.toString().left(16);
    }
    std::unique_ptr<TfmTask> section;
};

TEST_F(TaskSection, TheFiltersPickThePeriodTheExtrasAndTheParticipant)
{
    // both boxes ticked by default: today's, the overdue and the future tasks
    EXPECT_TRUE(section->dxShowAllNonComplete()->isChecked());
    EXPECT_TRUE(section->dxShowAllFuture()->isChecked());
    EXPECT_EQ(section->edtPeriod()->currentIndex(), 1) << "today";
    EXPECT_EQ(listed(), QStringList({"Later", "Overdue", "Today"}));

    section->dxShowAllFuture()->setChecked(false);
    EXPECT_EQ(listed(), QStringList({"Overdue", "Today"}));
    section->dxShowAllNonComplete()->setChecked(false);
    EXPECT_EQ(listed(), QStringList({"Today"}));

    // last week holds the finished task by its dates
    section->ChoosePeriod(4);
    EXPECT_EQ(section->edtPeriod()->currentIndex(), 4);
    EXPECT_EQ(listed(), QStringList({"Done", "Overdue"}));

    // a reversed range is refused and the other date follows
    boxes.clear();
    section->ChoosePeriod(1);
    section->edtFrom()->setDate(QDate::currentDate().addDays(1));
    EXPECT_EQ(boxes.texts().value(0), TranslateText("msgNeedValidDateRange"));
    EXPECT_EQ(section->edtTo()->date(), QDate::currentDate().addDays(1));
    EXPECT_EQ(section->edtPeriod()->currentIndex(), 3) << "tomorrow";

    // all users: the task of user 16 he may read
    section->ChoosePeriod(1);
    EXPECT_EQ(listed(), QStringList({"Today"}));
    section->SetAllUsers(true);
    EXPECT_FALSE(section->edtContact()->isEnabled());
    EXPECT_EQ(listed(), QStringList({"Others", "Today"}));
    section->SetAllUsers(false);
    section->SetParticipant(16);
    EXPECT_EQ(listed(), QStringList({"Others"}));
}

TEST_F(TaskSection, TheScheduleShowsAppointmentsAndDragsWriteOnlyAllowedMoves)
{
    // "All future" is a kept option: another test of the run may have left it off
    section->dxShowAllFuture()->setChecked(true);
    section->dxShowAllNonComplete()->setChecked(false);
    section->ShowSchedule(true);
    ASSERT_TRUE(section->ScheduleShown());
    // the schedule lists the tasks marked for it, one item each
    EXPECT_EQ(listed(), QStringList({"Later", "Today"}));
    TRBTimeView& view = *section->twTask();
    ASSERT_EQ(view.Items().GetCount(), 2);
    EXPECT_EQ(daysToDateTime(view.date()).date(), QDate::currentDate());

    const QDate today = QDate::currentDate();
    const QDateTime laterStart(today.addDays(30), QTime(9, 0));
    // a move of a writable task is written, with its duration
    boxes.clear();
    EXPECT_TRUE(section->MoveTask(1, QDateTime(today.addDays(1), QTime(14, 0)), QDateTime(today.addDays(1), QTime(15, 0))));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(stored(1, "StartDateTime"), QDateTime(today.addDays(1), QTime(14, 0)).toString("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(stored(1, "EndDateTime"), QDateTime(today.addDays(1), QTime(15, 0)).toString("yyyy-MM-dd HH:mm"));

    // refused moves leave the row and put the item back on the stored dates
    const struct
    {
        int id;
        QDateTime start, end;
        const char* warning;
    } refused[] = {
        {4, laterStart.addDays(1), laterStart.addDays(1).addSecs(3600), "msgTaskCantBeMovedReadOnly"},
        {1, QDateTime(today.addDays(1), QTime(14, 0)), QDateTime(today.addDays(1), QTime(13, 0)),
         "msgTaskBeginDateMustBeLessThenEndDate"},
    };
    settings.UserCanCreateTaskInPast = false;
    for (const auto& r : refused) {
        SCOPED_TRACE(r.warning);
        const QString start = stored(r.id, "StartDateTime");
        boxes.clear();
        EXPECT_FALSE(section->MoveTask(r.id, r.start, r.end));
        EXPECT_EQ(boxes.texts().value(0), TranslateText(QString::fromLatin1(r.warning)));
        EXPECT_EQ(stored(r.id, "StartDateTime"), start);
    }
    // into the past, without the right to
    boxes.clear();
    EXPECT_FALSE(section->MoveTask(1, QDateTime(today.addDays(-1), QTime(14, 0)),
                                   QDateTime(today.addDays(-1), QTime(15, 0))));
    EXPECT_EQ(boxes.texts().value(0), TranslateText("msgTaskBeginDateMustBeTodayOrGreater"));
    // the dragged item of a refused move is back where its task is
    for (int i = 0; i < view.Items().GetCount(); ++i) {
        if (view.Items().GetItem(i)->data() == 1) {
            EXPECT_EQ(daysToDateTime(view.Items().GetItem(i)->startTime()).toString("yyyy-MM-dd HH:mm"),
                      stored(1, "StartDateTime"));
        }
    }

    // a task no longer listed is told, nothing written
    boxes.clear();
    EXPECT_FALSE(section->MoveTask(3, laterStart, laterStart.addSecs(60)));
    EXPECT_EQ(boxes.texts().value(0), TranslateText("Can't locate dragged item"));

    // the all-day area takes no task
    bool allowed = true;
    ASSERT_TRUE(bool(view.events().OnDragItemToAllDay));
    view.events().OnDragItemToAllDay(view, *view.Items().GetItem(0), allowed);
    EXPECT_FALSE(allowed);
    // the hint is the two dates with their times
    EXPECT_EQ(TfmTask::DragHint(QDateTime(QDate(2030, 3, 10), QTime(9, 5)), QDateTime(QDate(2030, 3, 10), QTime(10, 0))),
              formatDateMask("ddddd t", QDateTime(QDate(2030, 3, 10), QTime(9, 5))) + " - "
                  + formatDateMask("ddddd t", QDateTime(QDate(2030, 3, 10), QTime(10, 0))));
}

TEST_F(TaskSection, TheStatusPanelHasOneLabelPerStateAndTheOpenerWidensToFindATask)
{
    QStringList labels;
    for (TWebStyleLabel* l : section->sbStatus()->findChildren<TWebStyleLabel*>())
        labels << l->caption();
    EXPECT_EQ(labels, QStringList({"Done", "New", "Waiting"}));
    // the state of the task it has already is only told
    ASSERT_TRUE(section->LocateTask(1));
    EXPECT_TRUE(section->RecordEditable);
    EXPECT_TRUE(section->btnDelete()->isEnabled());
    boxes.clear();
    for (TWebStyleLabel* l : section->sbStatus()->findChildren<TWebStyleLabel*>())
        if (l->caption() == QLatin1String("New"))
            l->click();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().value(0).contains(QStringLiteral("New")));

    // a task of another user and another period: the list widens to find it
    TSectionRequest request;
    request.id = 3;
    EXPECT_FALSE(section->LocateTask(3, true));
    EXPECT_TRUE(section->OpenRequest(request));
    EXPECT_TRUE(section->dxAllContact()->isChecked());
    EXPECT_EQ(dmTask->cdTask().fieldByName("Name").asString(), QStringLiteral("Done"));
    request.id = 999;
    EXPECT_FALSE(section->OpenRequest(request));
}

} // namespace vcrm::test
