/*
 * Starts and stops the work timers of tasks and words the result for the user. ToggleTaskTimer
 * does the change for one task; EnableTasksTimer applies it to the rows selected in the task
 * section, updates the schedule and shows one balloon for the whole selection. A running timer is
 * nothing but a StartCounter that is not null, so the state lives in the task row itself. Both
 * move the current row of the list they work on, and the caller of ToggleTaskTimer has to restore
 * it.
 */
#include "tasks/TaskWorkTimer.h"

#include "controls/TCoolTrayIcon.h"
#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TWebStyleButton.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "forms/GridRoutines.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TdmTask.h"
#include "tasks/TfmTask.h"

#include <QMenu>

namespace vcrm {

namespace {

QDateTime nowToTheSecond()
{
    const QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

} // namespace

bool UserMayChangeTask(qint64 Id)
{
    if (CurrentUserIsAdmin)
        return true;
    // Level 2 is the same threshold TaskRecordEditable uses; without dmAdmin anybody but an
    // administrator is refused.
    return dmAdmin && dmAdmin->GetRights(QStringLiteral("cm_admTaskRight"), Id, CurrentUserID) >= 2;
}

TTimerToggle ToggleTaskTimer(ClientDataSet& Tasks, qint64 Id, bool Start, const QDateTime& Now)
{
    if (!Tasks.isActive() || !Tasks.locate(QStringLiteral("ID"), QVariant(Id)))
        return TTimerToggle::NotFound;
    if (Tasks.fieldByName(QStringLiteral("isFinish")).asInteger() == 1)
        return TTimerToggle::Skipped;
    const bool running = !Tasks.fieldByName(QStringLiteral("StartCounter")).isNull();
    // Starting a running timer would overwrite StartCounter and lose the time since its first
    // start, so a task already in the wanted state is left alone.
    if (running == Start || !UserMayChangeTask(Id))
        return TTimerToggle::Skipped;
    // a refused write leaves the list as the database has it
    AutoEdit change(Tasks);
    if (Start)
        Tasks.fieldByName(QStringLiteral("StartCounter")).setAsDateTime(Now);
    else
        TdmTask::StopWorkTimer(Tasks, Now);
    change.post();
    return TTimerToggle::Done;
}

TTimerBalloon TimerBalloon(bool Start, int Acted, int Selected)
{
    TTimerBalloon b;
    const QString action = TranslateText(Start ? QStringLiteral("tmrStarted") : QStringLiteral("tmrStopped"));
    b.Title = TranslateText(QStringLiteral("Timer")) + u' ' + action;
    // With 5 selected, 0 acted on gives the warning, 2 the text "X from Y" and 5 the plain count.
    if (Acted <= 0) {
        b.Text = TranslateText(QStringLiteral("msgTimerNotActivated"));
        b.Warning = true;
    } else if (Acted < Selected) {
        b.Text = FormatPercentS(TranslateText(QStringLiteral("msgTimerActivatedForXTaskFromY")),
                                {action, QString::number(Acted), QString::number(Selected)});
    } else {
        b.Text = FormatPercentS(TranslateText(QStringLiteral("msgTimerActivatedForXTask")),
                                {action, QString::number(Selected)});
    }
    return b;
}

void SetScheduleItemReminder(TRBTimeView& Schedule, qint64 Id, bool Running)
{
    const TRBTimeViewItems& items = Schedule.Items();
    // The loop goes on after a match, so several items with the same task id are all updated.
    for (int i = 0; i < items.GetCount(); ++i) {
        TRBTimeViewItem* item = items.GetItem(i);
        if (item->data() == Id && item->reminder() != Running)
            item->SetReminder(Running);
    }
}

TTimerBalloon EnableTasksTimer(TfmTask& Section, bool Start, const QDateTime& Now)
{
    // The section's delete button serves as the gate here: while it is disabled, no timer is
    // touched and an empty balloon returns.
    if (!dmTask || !Section.btnDelete()->isEnabled())
        return {};
    // One moment is taken for the whole selection, so all its timers start or stop at the same
    // time.
    const QDateTime at = Now.isValid() ? Now : nowToTheSecond();
    QList<qint64> ids;
    // An ID selected twice is kept once; otherwise the second pass would be skipped and the
    // balloon would report fewer tasks acted on than selected.
    for (const QVariant& id : GetSelectedValues(*Section.grdData(), QStringLiteral("ID"), false))
        if (!ids.contains(id.toLongLong()))
            ids << id.toLongLong();
    if (ids.isEmpty())
        return {};
    ClientDataSet& tasks = dmTask->cdTask();
    const QVariant current = tasks.isActive() && !tasks.isEmpty() ? tasks.fieldByName(QStringLiteral("ID")).value()
                                                                   : QVariant();
    int acted = 0;
    // Tasks that are finished, not found, not permitted or already in the wanted state are passed
    // over and only lower the count.
    for (qint64 id : ids) {
        if (ToggleTaskTimer(tasks, id, Start, at) != TTimerToggle::Done)
            continue;
        ++acted;
        if (TRBTimeView* schedule = Section.twTask())
            SetScheduleItemReminder(*schedule, id, Start);
    }
    if (current.isValid())
        tasks.locate(QStringLiteral("ID"), current);
    const TTimerBalloon balloon = TimerBalloon(Start, acted, int(ids.size()));
    // The balloon is returned even when no icon is there to show it.
    if (TCoolTrayIcon* tray = dmTask->TaskTray; tray && tray->iconVisible())
        tray->ShowBalloonHint(balloon.Title, balloon.Text,
                              balloon.Warning ? TCoolTrayIcon::bitWarning : TCoolTrayIcon::bitInfo, 10);
    return balloon;
}

} // namespace vcrm
