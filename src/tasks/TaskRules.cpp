/*
 * Holds the task decisions on dates, edit rights, work time and reminders as plain calculations
 * without a database or a window. Callers pass in the rows' values and the current time; only
 * CheckTaskDates falls back to the system date. Refusals come back as message keys, an empty one
 * meaning allowed.
 */
#include "tasks/TaskRules.h"

namespace vcrm {

QDateTime AddProcessInterval(const QDateTime& From, qint64 Minutes)
{
    // 87600 leaves no remainder and becomes 2 calendar months; 43801 leaves 1 and is added as
    // 43801 minutes.
    if (Minutes % kMinutesPerProcessMonth == 0)
        return From.addMonths(int(Minutes / kMinutesPerProcessMonth));
    return From.addSecs(Minutes * 60);
}

QString CheckTaskDates(const TTaskDateCheck& Check)
{
    if (Check.End < Check.Start)
        return QStringLiteral("msgTaskBeginDateMustBeLessThenEndDate");
    if (Check.IsAdmin || Check.UserCanCreateTaskInPast)
        return {};
    const QDate today = Check.Today.isValid() ? Check.Today : QDate::currentDate();
    const bool startChanged = Check.IsNew || Check.Start != Check.OldStart;
    const bool endChanged = Check.IsNew || Check.End != Check.OldEnd;
    if (startChanged && Check.Start.date() < today)
        return QStringLiteral("msgTaskBeginDateMustBeTodayOrGreater");
    if (endChanged && Check.End.date() < today)
        return QStringLiteral("msgTaskEndDateMustBeTodayOrGreater");
    return {};
}

bool TaskRecordEditable(const TTaskEditRight& Right)
{
    if (Right.IsAdmin)
        return true;
    if (Right.Rights < 2)
        return false;
    if (!Right.PastTaskReadOnly || !Right.IsFinished)
        return true;
    if (Right.ManagerId != 0 && Right.ManagerId == Right.UserId)
        return true;
    // past: later than the end of the day of its planned end
    const QDateTime endOfDay(Right.End.date().addDays(1), QTime(0, 0));
    // A planned end of 10 May 14:00 gives 11 May 00:00, so the task stays editable through the
    // whole of 10 May.
    return !(Right.Now >= endOfDay);
}

int RealWorkAfterStop(int RealWork, const QDateTime& Started, const QDateTime& Now)
{
    if (!Started.isValid() || !Now.isValid() || Now <= Started)
        return RealWork;
    return RealWork + int(Started.secsTo(Now) / 60);
}

TWorkTime AddWorkTime(TWorkTime Before, const QDateTime& Started, const QDateTime& Now)
{
    if (Before.Seconds < 0 || Before.Seconds > 59)
        Before.Seconds = 0;
    if (!Started.isValid() || !Now.isValid() || Now <= Started)
        return Before;
    // With 2 minutes 50 seconds before and a run of 75 seconds this is 125, which returns 4
    // minutes 5 seconds.
    const qint64 seconds = qint64(Before.Seconds) + Started.secsTo(Now);
    return {Before.Minutes + int(seconds / 60), int(seconds % 60)};
}

QDateTime SnoozeUntil(int Index, const QDateTime& Now)
{
    // minutes; the day steps are calendar days
    static constexpr int kMinutes[kSnoozeIntervals] = {5, 10, 15, 30, 60, 120, 240, 480, 1440, 2880, 4320, 10080, 20160};
    if (Index < 0 || Index >= kSnoozeIntervals)
        return {};
    const int minutes = kMinutes[Index];
    if (minutes % 1440 == 0)
        return Now.addDays(minutes / 1440);
    return Now.addSecs(qint64(minutes) * 60);
}

int AlarmIntervalMs(int Minutes)
{
    return qMax(1, Minutes) * 60000;
}

} // namespace vcrm
