#include "TaskFixture.h"

#include "controls/TimeViewTestSupport.h"

#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "core/DataChain.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "forms/GridRoutines.h"
#include "framework/templates/TDetailsPanel.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTypes.h"
#include "platform/i18n/TranslateText.h"
#include "platform/print/ReportCell.h"
#include "platform/util/Colors.h"
#include "platform/util/DateMask.h"
#include "platform/util/DateTimeUtil.h"
#include "tasks/TScheduleReportLink.h"
#include "tasks/TaskScheduleRules.h"
#include "tasks/TfmTask.h"
#include "tasks/TfrmContactInTaskEdit.h"
#include "tasks/TfrmTaskEdit.h"
#include "support/TypedDates.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QPrintPreviewDialog>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <cmath>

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
    // the hint is the two dates with their times to the minute, in the
    // interface's language and also in a locale whose short time has seconds
    const QLocale saved;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString hint = TfmTask::DragHint(QDateTime(QDate(2030, 3, 10), QTime(9, 5, 40)),
                                               QDateTime(QDate(2030, 3, 10), QTime(10, 0, 10)));
        EXPECT_EQ(hint, locale.toString(QDate(2030, 3, 10), shortDateFormat()) + " 09:06 - "
                            + locale.toString(QDate(2030, 3, 10), shortDateFormat()) + " 10:00");
    }
    QLocale::setDefault(saved);
}

// A task added in the section shows its author at once; the editor tells who
// changed the state as soon as the user changes it; the work done reads as
// hours and minutes.
TEST_F(TaskSection, ANewTaskShowsItsAuthorAtOnceAndTheWorkReadsAsHoursAndMinutes)
{
    const struct Restore
    {
        ~Restore() { CurrentUserName.clear(); }
    } restore;
    CurrentUserName = QStringLiteral("User");
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        e.edtName->setFocus();
        QTest::keyClicks(e.edtName, QStringLiteral("Fresh task"));
        e.edtRealH->setFocus();
        e.edtRealH->selectAll();
        QTest::keyClicks(e.edtRealH, QStringLiteral("1"));
        e.edtRealM->setFocus();
        e.edtRealM->selectAll();
        QTest::keyClicks(e.edtRealM, QStringLiteral("5"));
        QTest::mouseClick(e.btnOK(), Qt::LeftButton);
    });
    QTest::mouseClick(section->btnNew(), Qt::LeftButton);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    ClientDataSet& list = dmTask->cdTask();
    ASSERT_TRUE(list.locate(QStringLiteral("Name"), QStringLiteral("Fresh task")));
    EXPECT_EQ(list.fieldByName(QStringLiteral("CreatorName")).asString(), QStringLiteral("User"));
    EXPECT_EQ(list.fieldByName(QStringLiteral("RealWork")).asInteger(), 65);
    DataGrid* grid = section->grdData();
    const QAbstractItemModel* model = grid->view()->model();
    const int work = grid->columnOfField(QStringLiteral("RealWork"));
    const int name = grid->columnOfField(QStringLiteral("Name"));
    const int creator = grid->columnOfField(QStringLiteral("CreatorName"));
    QStringList cells;
    for (int row = 0; row < model->rowCount(); ++row)
        if (grid->cellStyle(model->index(row, name), false).text == QLatin1String("Fresh task"))
            cells << grid->cellStyle(model->index(row, creator), false).text
                  << grid->cellStyle(model->index(row, work), false).text;
    EXPECT_EQ(cells, (QStringList{"User", "1:05"}));
    EXPECT_EQ(TfmTask::WorkText(0), QStringLiteral("0:00"));
    EXPECT_EQ(TfmTask::WorkText(600), QStringLiteral("10:00"));

    // a task whose state was changed long ago by another user
    exec("update cm_Task set StatusChangedAt = '2020-01-01 10:00:00', StatusChangedBy_id = 16 where id = 1");
    section->RefreshTaskList();
    ASSERT_TRUE(list.locate(QStringLiteral("ID"), 1));
    QString changedBefore;
    QString changedAfter;
    // in English, English dates
    const QLocale savedLocale;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(savedLocale); });
    onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
        changedBefore = e.lblStatusChanged->text();
        e.edtTaskState->setFocus();
        QTest::keyClick(e.edtTaskState, Qt::Key_Down);
        changedAfter = e.lblStatusChanged->text();
        QTest::mouseClick(e.btnCancel(), Qt::LeftButton);
    });
    QTest::mouseClick(section->btnEdit(), Qt::LeftButton);
    EXPECT_TRUE(changedBefore.endsWith(QStringLiteral("01/01/2020 10:00"))) << changedBefore.toStdString();
    EXPECT_TRUE(changedAfter.startsWith(QStringLiteral("User  ") + QDate::currentDate().toString("dd/MM/yyyy")))
        << changedAfter.toStdString();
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

TEST_F(TaskSection, TheParticipantsPageChangesParticipantsOnlyWithTheWriteRight)
{
    GoToRecorder window;
    exec("update cm_Contact set Company_id = 100 where id = 16");
    exec("insert into cm_ContactInTask (Task_id, Contact_id) values (4, 16)");
    TDetailsPanel* pages = section->DetailsPanel();
    ASSERT_NE(pages, nullptr);
    TWebTabSheet* sheet = pages->Page(QStringLiteral("tsContacts"));
    ASSERT_NE(sheet, nullptr);
    section->pcDetail()->setActivePage(sheet);
    const auto button = [sheet](const char* name) {
        return sheet->findChild<TWebStyleButton*>(QString::fromLatin1(name));
    };
    TWebStyleButton* add = button("btnNewContactInTask");
    TWebStyleButton* remove = button("btnDeleteContactInTask");
    TWebStyleButton* copy = button("btnCopyContactInTask");
    TWebStyleButton* edit = button("btnChangeContactInTask");
    ASSERT_TRUE(add && remove && copy && edit);
    const auto enabled = [&] {
        QString on;
        for (TWebStyleButton* b : {add, remove, copy, edit})
            on += b->isEnabled() ? u'1' : u'0';
        return on;
    };
    const auto choose = [this](int contact, bool ok) {
        onDialog<TfrmContactInTaskEdit>([contact, ok](TfrmContactInTaskEdit& d) {
            if (contact > 0) {
                d.MainDataSet()->fieldByName("Contact_id").setAsInteger(contact);
                d.ContactChanged();
            }
            d.MainDataSet()->fieldByName("TaskRole_id").setAsInteger(1);
            if (ok)
                d.btnOK()->click();
            else
                d.reject();
        });
    };

    // his own task: nobody takes part yet, so only Add
    ASSERT_TRUE(section->LocateTask(1));
    EXPECT_EQ(enabled(), QStringLiteral("1000"));
    choose(16, true);
    add->click();
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1 and Contact_id = 16 and TaskRole_id = 1"), 1);
    EXPECT_EQ(enabled(), QStringLiteral("1111"));
    choose(20, true);
    copy->click();
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1 and Contact_id = 20"), 1);
    choose(0, false); // a cancelled edit writes nothing
    edit->click();
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1"), 2);

    // the go-to items follow the participant: Customer has no company
    DataGrid* grid = sheet->findChild<DataGrid*>(QStringLiteral("grdContactInTask"));
    ASSERT_NE(grid, nullptr);
    ClientDataSet& participants = dmTask->cdContactInTask();
    ASSERT_EQ(participants.recordCount(), 2);
    QAction* goContact = sheet->findChild<QAction*>(QStringLiteral("pmiGoToContact"));
    QAction* goCompany = sheet->findChild<QAction*>(QStringLiteral("pmiGoToContactCompany"));
    ASSERT_TRUE(goContact && goCompany);
    for (const int contact : {16, 20}) {
        ASSERT_TRUE(participants.locate(QStringLiteral("Contact_id"), contact));
        Q_EMIT grid->popupRequested(GridHitInfo(), QPoint()); // the items' states, as a right click sets them
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (QAction* item : {goContact, goCompany})
            if (item->isEnabled())
                item->trigger();
    }
    EXPECT_EQ(window.opened, QStringList({"contacts:16", "bCompany:100", "contacts:20"}));

    // deleting asks first; No keeps the row
    ASSERT_TRUE(participants.locate(QStringLiteral("Contact_id"), 20));
    boxes.clear();
    boxes.answerWith({mbNo});
    remove->click();
    EXPECT_EQ(boxes.texts(), QStringList({TranslateText("msgDoYouWantDelContactFromTask")}));
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1"), 2);
    boxes.answerWith({mbYes});
    remove->click();
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1 and Contact_id = 20"), 0);
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 1"), 1);

    // a task he may only read: no change, the participant only shown
    ASSERT_TRUE(section->LocateTask(4));
    EXPECT_FALSE(section->RecordEditable);
    EXPECT_EQ(enabled(), QStringLiteral("0000"));
    bool okEnabled = true;
    onDialog<TfrmContactInTaskEdit>([&okEnabled](TfrmContactInTaskEdit& d) {
        okEnabled = d.btnOK()->isEnabled();
        d.reject();
    });
    ASSERT_EQ(participants.recordCount(), 1);
    Q_EMIT grid->view()->doubleClicked(grid->view()->model()->index(0, 0));
    EXPECT_FALSE(okEnabled);
    for (TWebStyleButton* b : {add, remove, copy})
        b->click(); // disabled: nothing happens
    EXPECT_EQ(count("cm_ContactInTask", "Task_id = 4"), 1);
}

TEST_F(TaskSection, ThePrintPreviewShowsTheWholeDayAndTheScheduleIsBackAfterwards)
{
    section->resize(1000, 600);
    section->show();
    section->edtScale()->setCurrentIndex(0); // 5 minutes: the day is far higher than the window
    section->ShowSchedule(true);
    QScrollArea* box = section->sbTask();
    TRBTimeView* view = section->twTask();
    QApplication::processEvents();
    view->setVScrollPosition(120);
    const int scroll = view->vScrollPosition();
    const int shownHeight = view->height();
    const int wholeDay = view->viewGeometry().timeAreaTop() + view->viewGeometry().timeAreaHeight();
    ASSERT_LT(shownHeight, wholeDay) << "the test needs a schedule that scrolls";

    QString title;
    int heightInPreview = 0;
    int reportHeight = 0;
    onDialog<QPrintPreviewDialog>([&](QPrintPreviewDialog& preview) {
        title = preview.windowTitle();
        heightInPreview = view->height();
        if (const ReportCell* root = section->plTask()->root())
            reportHeight = root->bounds.height();
        preview.reject();
    });
    TWebStyleButton* print = section->findChild<TWebStyleButton*>(QStringLiteral("btnPrintShedule"));
    ASSERT_NE(print, nullptr);
    print->click();
    EXPECT_EQ(title, TranslateText("Shedule"));
    EXPECT_GE(heightInPreview, wholeDay);
    EXPECT_GE(reportHeight, wholeDay);
    // the schedule is as it was
    QApplication::processEvents();
    EXPECT_TRUE(box->widgetResizable());
    EXPECT_TRUE(box->updatesEnabled());
    EXPECT_EQ(view->height(), shownHeight);
    EXPECT_EQ(view->vScrollPosition(), scroll);
}

// A state whose colour is white (a new database's "New") and the highlight's
// white text stay readable on every row of the list, also on the light
// colour of overdue rows.
TEST_F(TaskSection, TaskRowsStayReadableWhateverTheStatesColour)
{
    struct OverdueOn : IServiceOptions
    {
        QString TempPath() const override { return {}; }
        void SetTempPath(const QString&) override {}
        bool IsWorkDayChecked(int day) const override { return day <= 5; }
        bool HighLightDelayed() const override { return true; }
    } overdueOn;
    const struct Restore
    {
        IServiceOptions* saved;
        ~Restore() { ServiceOptions = saved; }
    } restore{ServiceOptions};
    ServiceOptions = &overdueOn;
    exec("update cm_TaskState set Color = 16777215 where id = 1");
    // "All overdued" is a kept option: another test of the run may have left it off
    section->dxShowAllNonComplete()->setChecked(true);
    section->RefreshTaskList();
    DataGrid* grid = section->grdData();
    grid->setHighlightColor(QColor(0, 0, 128));
    grid->setHideSelectionColor(QColor(0xC0, 0xC0, 0xC0));
    const auto luminance = [](const QColor& c) {
        const auto channel = [](int value) {
            const double v = value / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QAbstractItemModel* model = grid->view()->model();
    const int nameColumn = grid->columnOfField(QStringLiteral("Name"));
    ASSERT_GT(model->rowCount(), 1);
    int overdueRows = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const GridCellStyle plain = grid->cellStyle(model->index(row, nameColumn), false);
        for (const bool selected : {false, true})
            for (const bool focus : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1%2%3")
                                 .arg(plain.text, selected ? QStringLiteral(" selected") : QString(),
                                      focus ? QStringLiteral(" focused") : QString())
                                 .toStdString());
                // the cell as the grid hands it to the hook
                GridCellStyle cell = plain;
                cell.selected = selected;
                cell.focused = false;
                cell.gridHasFocus = focus;
                cell.background = grid->palette().color(QPalette::Base);
                cell.textColor = grid->palette().color(QPalette::Text);
                if (selected) {
                    cell.background = focus ? grid->highlightColor() : grid->hideSelectionColor();
                    if (cell.background.lightness() < 160)
                        cell.textColor = grid->palette().color(QPalette::HighlightedText);
                }
                DrawTaskGridCell(*grid, cell);
                EXPECT_GE(contrast(cell.textColor, cell.background), 1.5)
                    << cell.textColor.name().toStdString() << " on " << cell.background.name().toStdString();
                if (plain.text == QLatin1String("Overdue")) {
                    ++overdueRows;
                    EXPECT_EQ(cell.background, selected && focus ? QColor(0xF5, 0xE5, 0xEF) : QColor(0xFF, 0xDF, 0xDF));
                    EXPECT_EQ(cell.textColor, QColor(Qt::black));
                }
            }
    }
    EXPECT_EQ(overdueRows, 4);

    // the state's label in the status panel is white too: it is drawn dark
    section->BuildStatusPanel();
    int newLabels = 0;
    for (TWebStyleLabel* label : section->sbStatus()->findChildren<TWebStyleLabel*>())
        if (label->caption() == QLatin1String("New")) {
            ++newLabels;
            EXPECT_EQ(label->fontColor(), WinColors::Black);
        } else if (label->caption() == QLatin1String("Done")) {
            EXPECT_EQ(label->fontColor(), WinColor(255)) << "a readable colour stays";
        }
    EXPECT_EQ(newLabels, 1);
}

} // namespace vcrm::test

namespace vcrm::test {

// Tasks changed by another part of the program (a synchronisation writing
// through the record writer, a reminder dismissed with a statement of its
// own) while the list is not on screen: the list's copy is marked stale and
// read again when it is next shown, so the editor opened on it then starts
// from the new values and saves without a conflict that is not one. On
// screen, a change made elsewhere is read again at once.
TEST_F(TaskSection, AListChangedElsewhereIsReadAgainWhenNextShown)
{
    exec("update cm_Task set AlarmDateTime = '2030-01-01 10:00:00', AlarmAuthorDateTime = '2030-01-01 10:00:00' "
         "where id = 1");
    section->RefreshTaskList();
    ASSERT_FALSE(section->isVisible());
    ASSERT_EQ(listed(), QStringList({"Later", "Overdue", "Today"}));
    ASSERT_TRUE(section->LocateTask(1));
    ASSERT_FALSE(dmTask->cdTask().fieldByName(QStringLiteral("AlarmDateTime")).isNull());

    // a synchronisation's own dataset renames the task through the writer
    SqlQuery query(&db());
    query.setSql(QStringLiteral("select id, Name from cm_Task where id = 1"));
    ClientDataSet synced;
    synced.setProvider(&query);
    WireRecordWriter(synced, QStringLiteral("cm_Task"), {QStringLiteral("Name")}, QString());
    synced.open();
    synced.edit();
    synced.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Today v4 (server)"));
    synced.post();
    // the reminder window dismisses its reminder, once it is due
    dmTask->SetTaskAlarm(1, QDateTime(), QDateTime(QDate(2030, 1, 1), QTime(10, 0)));
    EXPECT_TRUE(section->RefreshPending());
    EXPECT_EQ(listed(), QStringList({"Later", "Overdue", "Today"})) << "not read while hidden";

    section->show();
    EXPECT_FALSE(section->RefreshPending());
    EXPECT_EQ(listed(), QStringList({"Later", "Overdue", "Today v4 (server)"}));
    ASSERT_TRUE(section->LocateTask(1));
    EXPECT_TRUE(dmTask->cdTask().fieldByName(QStringLiteral("AlarmDateTime")).isNull());

    // the editor saves over the values it was given: no question, the
    // synchronised name and the dismissed reminder are not put back
    boxes.clear();
    onDialog<TfrmTaskEdit>([](TfrmTaskEdit& e) {
        EXPECT_EQ(e.edtName->toPlainText(), QStringLiteral("Today v4 (server)"));
        e.edtName->setFocus();
        QTest::keyClick(e.edtName, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(e.edtName, QStringLiteral(" + notes"));
        e.btnOK()->click();
    });
    section->EditRecord();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_Task where id = 1")).toString(), QStringLiteral("Today v4 (server) + notes"));
    EXPECT_TRUE(scalar(QStringLiteral("select AlarmDateTime from cm_Task where id = 1")).isNull());

    // on screen: a change made elsewhere is read again without being asked
    exec("update cm_Task set AlarmDateTime = '2030-01-01 10:00:00' where id = 1");
    section->RefreshTaskList();
    ASSERT_TRUE(section->LocateTask(1));
    ASSERT_FALSE(dmTask->cdTask().fieldByName(QStringLiteral("AlarmDateTime")).isNull());
    dmTask->SetTaskAlarm(1, QDateTime(), QDateTime(QDate(2030, 1, 1), QTime(10, 0)));
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            return dmTask->cdTask().locate(QStringLiteral("ID"), 1)
                   && dmTask->cdTask().fieldByName(QStringLiteral("AlarmDateTime")).isNull();
        },
        10000));
    EXPECT_FALSE(section->RefreshPending());
}

} // namespace vcrm::test

namespace vcrm::test {

// Another user moved the task meanwhile; the drag's save asks, and Cancel
// leaves the task as stored: the schedule draws it there, not where it was
// dragged nor where this window last read it.
TEST_F(TaskSection, ADragCancelledAtTheChangedMeanwhileQuestionShowsTheStoredTime)
{
    section->dxShowAllFuture()->setChecked(true);
    section->dxShowAllNonComplete()->setChecked(false);
    section->resize(900, 700);
    section->show();
    section->ShowSchedule(true);
    ASSERT_TRUE(section->ScheduleShown());
    TRBTimeView& view = *section->twTask();
    const auto itemOf = [&view](qint64 id) -> TRBTimeViewItem* {
        for (int i = 0; i < view.Items().GetCount(); ++i)
            if (view.Items().GetItem(i)->data() == id)
                return view.Items().GetItem(i);
        return nullptr;
    };
    const auto shownStart = [&] {
        const TRBTimeViewItem* item = itemOf(1);
        return item ? daysToDateTime(item->startTime()).toString("yyyy-MM-dd HH:mm") : QString();
    };
    TRBTimeViewItem* item = itemOf(1);
    ASSERT_NE(item, nullptr);
    const QDate today = QDate::currentDate();
    ASSERT_EQ(shownStart(), QDateTime(today, QTime(11, 0)).toString("yyyy-MM-dd HH:mm"));
    // the other user moves it to 15:00
    exec(QStringLiteral("update cm_Task set StartDateTime = '%1 15:00:00', EndDateTime = '%1 16:00:00', "
                        "RecordModifier_id = 16, EditDate = '%2' where id = 1")
             .arg(today.toString(QStringLiteral("yyyy-MM-dd")),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    const QString stored15 = stored(1, "StartDateTime");

    // this user drags it two hours down with the mouse and answers Cancel
    boxes.clear();
    boxes.answerWith({mbCancel});
    const QPoint from = view.GetItemRect(view.GetDay(0), *item).center();
    const int twoHours = view.TimeToY(1, 13 / 24.0) - view.TimeToY(1, 11 / 24.0);
    ASSERT_GT(twoHours, 12);
    press(view, from);
    move(view, from + QPoint(0, 12));
    move(view, from + QPoint(0, twoHours));
    release(view, from + QPoint(0, twoHours));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 10000));
    EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(stored(1, "StartDateTime"), stored15);
    // drawn at the stored 15:00
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownStart() == stored15; }, 10000)) << shownStart().toStdString();
}

// Another user deleted the task meanwhile; the drag's save says so, writes
// nothing back, and the schedule no longer draws the task.
TEST_F(TaskSection, ADragOfATaskDeletedMeanwhileWritesNothingAndTheScheduleDropsIt)
{
    section->dxShowAllFuture()->setChecked(true);
    section->dxShowAllNonComplete()->setChecked(false);
    section->resize(900, 700);
    section->show();
    section->ShowSchedule(true);
    ASSERT_TRUE(section->ScheduleShown());
    TRBTimeView& view = *section->twTask();
    const auto itemOf = [&view](qint64 id) -> TRBTimeViewItem* {
        for (int i = 0; i < view.Items().GetCount(); ++i)
            if (view.Items().GetItem(i)->data() == id)
                return view.Items().GetItem(i);
        return nullptr;
    };
    TRBTimeViewItem* item = itemOf(1);
    ASSERT_NE(item, nullptr);
    exec(QStringLiteral("delete from cm_Task where id = 1"));

    boxes.clear();
    const QPoint from = view.GetItemRect(view.GetDay(0), *item).center();
    const int twoHours = view.TimeToY(1, 13 / 24.0) - view.TimeToY(1, 11 / 24.0);
    press(view, from);
    move(view, from + QPoint(0, 12));
    move(view, from + QPoint(0, twoHours));
    release(view, from + QPoint(0, twoHours));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().isEmpty(); }, 10000));
    EXPECT_EQ(boxes.texts().join(u'\n'), TranslateText("msgRecordDeletedMeanwhile"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_Task where id = 1")).toInt(), 0)
        << "the task was written again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !itemOf(1); }, 10000)) << "the schedule still draws the deleted task";
}

// A task dragged on the schedule is stored where it was dropped: the item
// keeps the point pressed under the pointer, though the drag begins only once
// the mouse has moved the start-drag distance.
TEST_F(TaskSection, ADraggedTaskIsStoredWhereThePressedPointWasDropped)
{
    section->dxShowAllFuture()->setChecked(true);
    section->dxShowAllNonComplete()->setChecked(false);
    // on the screen, so that the drop finds the schedule under the pointer
    section->resize(800, 600);
    section->move(0, 0);
    section->show();
    section->ShowSchedule(true);
    ASSERT_TRUE(section->ScheduleShown());
    TRBTimeView& view = *section->twTask();
    const auto itemOf = [&view](qint64 id) -> TRBTimeViewItem* {
        for (int i = 0; i < view.Items().GetCount(); ++i)
            if (view.Items().GetItem(i)->data() == id)
                return view.Items().GetItem(i);
        return nullptr;
    };
    const QDate today = QDate::currentDate();
    const auto time = [&today](int minutes) {
        return QDateTime(today, QTime(minutes / 60, minutes % 60)).toString("yyyy-MM-dd HH:mm");
    };
    // the task lies 11:00 - 12:00; each drop follows the one before
    const struct
    {
        const char* name;
        int scale;      // index of the scale box
        int grab, drop; // minutes after midnight
        int start;
    } cases[] = {
        {"1 hour", 5, 11 * 60 + 40, 14 * 60, 13 * 60 + 20},
        {"15 minutes", 3, 13 * 60 + 35, 14 * 60 + 30, 14 * 60 + 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        section->edtScale()->setCurrentIndex(c.scale);
        view.ScrollToTime((c.grab - 60) / 1440.0);
        QCoreApplication::processEvents();
        TRBTimeViewItem* item = itemOf(1);
        ASSERT_NE(item, nullptr);
        const QRect rect = view.GetItemRect(view.GetDay(0), *item);
        const QPoint grab(rect.center().x(), yOf(view, c.grab));
        const QPoint drop(grab.x(), yOf(view, c.drop));
        ASSERT_TRUE(rect.contains(grab));
        ASSERT_EQ(minutesOf(view.YToTime(grab.y(), view.itemDragResolution(), true)), c.grab);
        ASSERT_EQ(minutesOf(view.YToTime(drop.y(), view.itemDragResolution(), true)), c.drop);
        QWidget* surface = view.viewport();
        ASSERT_EQ(QApplication::widgetAt(surface->mapToGlobal(drop)), surface);

        boxes.clear();
        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, grab);
        const QPoint started = grab + QPoint(0, QApplication::startDragDistance() + 2);
        QTest::mouseMove(surface, started);
        ASSERT_TRUE(item->dragging());
        // on in small steps, as a hand moves: the time hint below the pointer
        // stays out of its way
        for (QPoint p = started; p != drop;) {
            p.ry() += std::clamp(drop.y() - p.y(), -8, 8);
            QTest::mouseMove(surface, p);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, drop);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored(1, "StartDateTime") == time(c.start); }, 10000))
            << stored(1, "StartDateTime").toStdString() << " " << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(stored(1, "EndDateTime"), time(c.start + 60));
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    }
}

} // namespace vcrm::test

namespace vcrm::test {

namespace {

// A date-time column to the second, as read back (a timestamp on the server,
// text on SQLite); empty for Null.
QString toTheSecond(Connection& db, int id, const char* field)
{
    QSqlQuery q(db.database());
    q.exec(QStringLiteral("select %1 from cm_Task where id = %2").arg(QString::fromLatin1(field)).arg(id));
    if (!q.next() || q.value(0).isNull())
        return {};
    const QVariant v = q.value(0);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString().left(19);
}

} // namespace

// A task whose times carry seconds (a registered call, a snoozed reminder)
// is edited while another user's program dismisses its reminder and stops a
// work timer on it. This user changes the name, in one case the start as
// well, and confirms: nobody is asked about a change meanwhile, the times he
// left alone keep their seconds, the dismissed reminder stays dismissed and
// the counted work stays; a start he typed is stored as typed.
TEST_F(TaskSection, AnEditLeavesTheTimesAndWorkItDidNotTouchAsStored)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const auto todayAt = [&today](const char* time) -> QString { return today + u' ' + QString::fromLatin1(time); };
    struct Case
    {
        const char* name;
        const char* typedStart; // typed into the start time box, or null
        QString start;          // stored afterwards
    };
    const Case cases[] = {
        {"only the name typed", nullptr, todayAt("11:00:37")},
        {"the start typed too", "1030", todayAt("10:30:00")},
    };
    Connection other;
    other.open(m_db.connectionString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update cm_Task set Name = 'Today', StartDateTime = '%1', EndDateTime = '%2', "
                            "AlarmDateTime = '%3', RealWork = null where id = 1")
                 .arg(todayAt("11:00:37"), todayAt("12:00:15"), todayAt("10:55:42")));
        section->RefreshTaskList();
        ASSERT_TRUE(section->LocateTask(1));
        boxes.clear();
        bool shown = false;
        onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
            shown = true;
            EXPECT_TRUE(e.chbRemind->isChecked());
            // the reminder dismissed and the timer stopped in the other program
            other.execute(QStringLiteral("update cm_Task set AlarmDateTime = null, RealWork = 30 where id = 1"));
            QTest::mouseClick(e.edtName->viewport(), Qt::LeftButton);
            QTest::keyClick(e.edtName, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(e.edtName, QStringLiteral(" call back"));
            if (c.typedStart) {
                ASSERT_TRUE(enterBox(e.edtStartTime, BoxEntry::LeftEdge));
                QTest::keyClicks(e.edtStartTime, QString::fromLatin1(c.typedStart));
            }
            QTest::mouseClick(e.btnOK(), Qt::LeftButton);
            if (e.isVisible()) {
                ADD_FAILURE() << "the editor stayed open: " << boxes.texts().join(u'\n').toStdString();
                e.reject();
            }
        });
        section->EditRecord();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select Name from cm_Task where id = 1")).toString(),
                  QStringLiteral("Today call back"));
        EXPECT_EQ(toTheSecond(db(), 1, "StartDateTime"), c.start);
        EXPECT_EQ(toTheSecond(db(), 1, "EndDateTime"), todayAt("12:00:15"));
        EXPECT_EQ(toTheSecond(db(), 1, "AlarmDateTime"), QString()) << "the dismissed reminder stays dismissed";
        EXPECT_EQ(scalar(QStringLiteral("select RealWork from cm_Task where id = 1")).toInt(), 30);
    }
}

// A project chosen in the editor brings its company until the user clicks or
// keys in the company box: then the company he looked at stays, even one he
// did not choose anew.
TEST_F(TaskSection, AProjectChosenAfterAClickOrKeyInTheCompanyBoxLeavesTheCompany)
{
    exec("insert into cm_Sale (id, Name, SaleType_id, SaleState_id, Responsible_id, Company_id, StartDate, "
         "CloseByDate, CurrencyRate, Amount, Probability) values "
         "(51, 'Second deal', 1, 1, 15, 101, '2030-01-01 00:00:00', '2030-12-31 00:00:00', 1, 0, 50)");
    exec("insert into cm_admSaleRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(50, 15, null, 1, 1), (51, 15, null, 1, 1)");
    exec("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
         "(100, 15, null, 1, 1), (101, 15, null, 1, 1), (102, 15, null, 1, 1)");
    struct Case
    {
        const char* name;
        std::function<void(TfrmTaskEdit&)> touch; // what the user does in the company box first
        int company;                              // stored afterwards
    };
    const Case cases[] = {
        {"untouched: the project's company", [](TfrmTaskEdit&) {}, 101},
        {"its list opened by a click and closed",
         [](TfrmTaskEdit& e) {
             QTest::mouseClick(e.edtCompany, Qt::LeftButton);
             QWidget* list = QApplication::activePopupWidget();
             ASSERT_NE(list, nullptr);
             QTest::keyClick(list, Qt::Key_Escape);
             ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
         },
         102},
        {"tabbed through",
         [](TfrmTaskEdit& e) {
             e.edtCompany->setFocus(Qt::TabFocusReason);
             QTest::keyClick(e.edtCompany, Qt::Key_Tab);
         },
         102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("update cm_Task set Sale_id = 50, Company_id = 102 where id = 1");
        section->RefreshTaskList();
        ASSERT_TRUE(section->LocateTask(1));
        boxes.clear();
        bool shown = false;
        onDialog<TfrmTaskEdit>([&](TfrmTaskEdit& e) {
            shown = true;
            c.touch(e);
            e.edtSale->setFocus(Qt::TabFocusReason);
            QTest::keyClick(e.edtSale, Qt::Key_Home);
            for (int i = 0; i < e.edtSale->count() && e.edtSale->currentText() != QLatin1String("Second deal"); ++i)
                QTest::keyClick(e.edtSale, Qt::Key_Down);
            EXPECT_EQ(e.edtSale->currentText(), QStringLiteral("Second deal"));
            QTest::mouseClick(e.btnOK(), Qt::LeftButton);
            if (e.isVisible()) {
                ADD_FAILURE() << "the editor stayed open: " << boxes.texts().join(u'\n').toStdString();
                e.reject();
            }
        });
        section->EditRecord();
        ASSERT_TRUE(shown);
        EXPECT_EQ(scalar(QStringLiteral("select Sale_id from cm_Task where id = 1")).toInt(), 51);
        EXPECT_EQ(scalar(QStringLiteral("select Company_id from cm_Task where id = 1")).toInt(), c.company);
    }
}

} // namespace vcrm::test
