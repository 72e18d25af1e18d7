#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace vcrm {

class ClientDataSet;
class TfmTask;
class TRBTimeView;

// What starting or stopping the work timer of one task came to.
enum class TTimerToggle
{
    Done,     // started, or stopped with the time added
    Skipped,  // finished, already in that state, or not the user's to change
    NotFound, // not in the list
};

// Whether the user logged in may change task Id: an administrator always,
// anybody else with write rights on it.
bool UserMayChangeTask(qint64 Id);

// Starts (Start) or stops the work timer of task Id in the task list: a
// start sets StartCounter to Now, a stop adds the time run to the task's
// work (TdmTask::StopWorkTimer); the row is posted through the list's
// writer. A finished task, a task already running (started) or stopped
// (stopped), and a task the user may not change are skipped.
TTimerToggle ToggleTaskTimer(ClientDataSet& Tasks, qint64 Id, bool Start, const QDateTime& Now);

// The balloon that tells how a start or stop went: Acted of Selected tasks.
struct TTimerBalloon
{
    QString Title;
    QString Text;
    bool Warning = false; // a warning icon, otherwise information
};
TTimerBalloon TimerBalloon(bool Start, int Acted, int Selected);

// Marks (Running) or unmarks the schedule item of task Id as a task whose
// work timer runs; the schedule draws such an item bold.
void SetScheduleItemReminder(TRBTimeView& Schedule, qint64 Id, bool Running);

// The Tasks section's command: the work timer of every selected task (the
// focused one when none is) started or stopped, and the outcome told in a
// balloon of the task tray icon; nothing while the current task may not be
// changed. Returns the balloon (empty texts when nothing ran).
TTimerBalloon EnableTasksTimer(TfmTask& Section, bool Start, const QDateTime& Now = QDateTime());

} // namespace vcrm
