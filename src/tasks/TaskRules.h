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

} // namespace vcrm
