#pragma once

#include "forms/IAddInfoFrame.h"

#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

namespace vcrm {

class CustomGrid;
class TfrmTaskEdit;

// The values of a new task. Null (an invalid QVariant) means not given; ids
// of 0 or below count as not given. Contacts is one contact id or a list of
// them.
struct TTaskCreateArgs
{
    QVariant Name, Description, Type_id, Priority_id, Manager_ID, StartDateTime, EndDateTime, CompletedDateTime,
        RealWork, Sale_id, Company_id, Process_id, ProcessItem_id, MarketingEvent_id, IsTask, IsAppointment,
        Result_id, TaskState_ID, DonePercent, Contacts, TaskRole_id;
    TAddInfoValues AddInfoValues;
    bool ShowEditor = true;
};

// Where task creation runs: the task editor, the grid the edit driver works
// on, the add caption, and what the Tasks section does around a creation.
// Without a section, creation makes its own editor (owned by Owner, by
// default the main window) and an unshown grid over the task list.
struct TTaskCreationHost
{
    TfrmTaskEdit* Editor = nullptr;
    CustomGrid* Grid = nullptr;
    QString AddCaption;
    std::function<void()> ShowListPage;  // the section's list page before a creation
    std::function<void()> RecordChanged; // the section follows the new current task
    // The file of the task's process step was stored with the new task (the
    // section shows its files page).
    std::function<void(qint64 TaskId)> ProcessFileAttached;
};
// The Tasks section installs its own host; an empty host brings the default
// one back (made again on the next creation).
void SetTaskCreationHost(const TTaskCreationHost& Host);
// The host in use (the default one is made on first use).
TTaskCreationHost& TaskCreationHost();
// Frees the default editor and grid (end of the run, tests).
void ReleaseTaskCreationHost();

// Creates a task: a new row of dmTask's task list with the given values,
// completed by the editor's defaults, confirmed in the editor (ShowEditor) or
// checked and written without it; then its description, participants, the
// step's file and the additional fields, and the next tasks of its process
// when it was created finished. Returns the new task's id, or -1 when no task
// was saved (cancelled, refused by the editor's checks or by the writer).
qint64 CreateTaskEx(const TTaskCreateArgs& Args);
// The short form: the values most callers have; Reserved is not used.
qint64 CreateTask(const QVariant& Manager_ID, const QVariant& StartDateTime, const QVariant& EndDateTime,
                  const QVariant& Name, const QVariant& Reserved, const QVariant& Process_id,
                  const QVariant& ProcessItem_id, const QVariant& Sale_id, const QVariant& Company_id,
                  bool ShowEditor);
// The current task of the task list was just finished: creates the tasks of
// the steps its process's links lead to for its result, each starting its
// own step's delay after the completion (now without a completion) and
// lasting its step's duration, and hands the participants on.
void CreateNextProcessTask();
// Writes the description of a task by id; false when there is no such task.
bool SetTaskDescription(const QVariant& TaskId, const QVariant& Description);
// Adds one participant, or every one of a list (ids of 0 or below skipped).
void AddParticipants(qint64 TaskId, const QVariant& Contacts, const QVariant& TaskRoleId);
void AddParticipant(qint64 TaskId, qint64 ContactId, const QVariant& TaskRoleId);
// Stores the file of a process step (when it has one) with a task, as a
// stored file under the step's file name; true when a file was stored.
bool AttachProcessItemFile(qint64 TaskId, qint64 ProcessItemId);

} // namespace vcrm
