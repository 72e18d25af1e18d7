#pragma once

#include <QDateTime>
#include <QString>

namespace vcrm {

// One month of a business-process interval, in minutes.
inline constexpr qint64 kMinutesPerProcessMonth = 43800;

// Adds a business-process interval (delay or duration, in minutes) to From:
// an exact multiple of 43800 (zero included) counts as that many calendar
// months, so 31 January + 43800 is the last day of February at the same
// time; any other value is added as minutes.
QDateTime AddProcessInterval(const QDateTime& From, qint64 Minutes);

// What the date checks of the task editor are given.
struct TTaskDateCheck
{
    QDateTime Start;
    QDateTime End;
    bool IsNew = false;        // the task is being created (or copied)
    QDateTime OldStart;        // the stored dates of an existing task
    QDateTime OldEnd;
    bool IsAdmin = false;
    bool UserCanCreateTaskInPast = true;
    QDate Today;               // invalid: the current date
};

// The warning key of the first refused date rule, or empty: the end before
// the start; for a non-administrator without UserCanCreateTaskInPast a start
// or an end before today, judged only on a new task or on a date that was
// changed, so an existing task that began in the past can still be edited
// and finished.
QString CheckTaskDates(const TTaskDateCheck& Check);

// What decides whether the current task may be changed by the user.
struct TTaskEditRight
{
    bool IsAdmin = false;
    int Rights = 0;              // the user's level on the task (2 = read and write)
    bool PastTaskReadOnly = false;
    bool IsFinished = false;
    qint64 ManagerId = 0;        // the task's responsible
    qint64 UserId = 0;           // the user asking
    QDateTime End;               // the task's planned end
    QDateTime Now;
};

// An administrator may always change a task, anybody else with write rights
// (level 2 or more). With PastTaskReadOnly a finished task whose end day is
// over becomes read-only, except for its responsible, who keeps editing his
// own finished past task.
bool TaskRecordEditable(const TTaskEditRight& Right);

// The work timer's stop: the whole minutes from Started to Now added to
// RealWork (a timer started in the future adds nothing).
int RealWorkAfterStop(int RealWork, const QDateTime& Started, const QDateTime& Now);

// The work done on a task: whole minutes (RealWork, what every reader and the
// editor use) and the seconds below a minute that stopped timers left over
// (RealWorkSeconds, 0 to 59), so that short runs add up.
struct TWorkTime
{
    int Minutes = 0;
    int Seconds = 0;
};
// The work timer's stop with the seconds carried: the time from Started to
// Now added to Before, the seconds past a minute becoming minutes (a timer
// started in the future adds nothing; seconds out of range count as 0).
TWorkTime AddWorkTime(TWorkTime Before, const QDateTime& Started, const QDateTime& Now);

// The reminder snooze list: "5 minutes" (0) to "2 weeks" (12).
inline constexpr int kSnoozeIntervals = 13;
// The new reminder time for snooze item Index from Now: days and weeks move
// the calendar day and keep the time of day; invalid for an unknown index.
QDateTime SnoozeUntil(int Index, const QDateTime& Now);
// The reminder timer's period for an interval in minutes; an interval below
// one minute counts as one (0 ms would tick without a pause).
int AlarmIntervalMs(int Minutes);

} // namespace vcrm
