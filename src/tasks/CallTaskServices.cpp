/*
 * Fills the task slots of the call registration services, so that a call can make a task, be
 * written into an existing one, or ask which task is current. Making and updating both first see
 * to it that the Tasks section is there. An update puts the section's shared data set on the task,
 * edits it through the section's own form and then gives the section its list back. The call's
 * notes go past the data set: they are written by SQL along with the record's save.
 */
#include "tasks/CallTaskServices.h"

#include "callcentre/CallRegistrationServices.h"
#include "controls/ControlTypes.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TaskCreation.h"
#include "tasks/TaskRules.h"
#include "tasks/TdmTask.h"
#include "tasks/TfmTask.h"
#include "tasks/TfrmTaskEdit.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "platform/grid/DataGrid.h"

namespace vcrm {

namespace {

const QString kTaskRights = QStringLiteral("cm_admTaskRight");

// An id of zero or below means none here and is passed on as null, not as 0.
QVariant idOrNull(int id)
{
    return id > 0 ? QVariant(id) : QVariant();
}

QVariant timeOrNull(const QDateTime& time)
{
    return time.isValid() ? QVariant(time) : QVariant();
}

// The Tasks section is made when it never was, if the user agrees; false
// when he does not or it cannot be made.
bool ensureTasksSection()
{
    if (!dmTask)
        return false;
    if (dmTask->cdTask().isActive() && TfmTask::Instance())
        return true;
    if (ShowMessageDlg(TranslateText(QStringLiteral("msgTaskPageIsNotActive")), mtConfirmation, MsgButtons::YesNo, 0) != ModalResult::mrYes)
        return false;
    if (IMainWindow* window = MainWindow())
        window->CreateSection(QStringLiteral("bTask"));
    // CreateSection's outcome is not looked at above, and without a main window it was not called,
    // so the frame itself is the proof.
    if (!TfmTask::Instance()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantActivateTaskPage")), mtWarning, MsgButtons::OK, 0);
        return false;
    }
    return true;
}

// Gives the new task's id, 0 when the Tasks section is not there, or -1 when CreateTaskEx returned
// no positive id.
int createTask(const TCallTaskValues& v)
{
    if (!ensureTasksSection())
        return 0;
    TTaskCreateArgs a;
    a.Name = v.Name;
    a.Description = v.Description;
    a.Type_id = idOrNull(v.TypeID);
    a.Priority_id = idOrNull(v.PriorityID);
    a.Manager_ID = idOrNull(v.ManagerID);
    a.StartDateTime = timeOrNull(v.StartDateTime);
    a.EndDateTime = timeOrNull(v.EndDateTime);
    a.CompletedDateTime = timeOrNull(v.CompletedDateTime);
    a.RealWork = v.RealWork;
    a.Company_id = idOrNull(v.CompanyID);
    a.IsTask = true;
    a.IsAppointment = false;
    a.Result_id = idOrNull(v.ResultID);
    a.TaskState_ID = idOrNull(v.TaskStateID);
    a.DonePercent = v.DonePercent;
    a.Contacts = idOrNull(v.ContactID);
    a.TaskRole_id = idOrNull(v.ContactRoleID);
    a.AddInfoValues = v.AddInfo;
    a.ShowEditor = true;
    const qint64 id = CreateTaskEx(a);
    return id > 0 ? int(id) : -1;
}

// Whether the user may write the task now on the list's current row.
bool currentTaskWritable(const ClientDataSet& list)
{
    if (CurrentUserIsAdmin)
        return true;
    TTaskEditRight right;
    // Without dmAdmin the rights count as 0. The list must already stand on the task, and dmTask
    // must exist, which ensureTasksSection has checked for the caller.
    right.Rights = dmAdmin ? dmAdmin->GetRights(kTaskRights, list.fieldByName(QStringLiteral("ID")).asInteger(),
                                                CurrentUserID)
                           : 0;
    right.PastTaskReadOnly = dmTask->Settings().PastTaskReadOnly;
    right.IsFinished = list.fieldByName(QStringLiteral("isFinish")).asInteger() != 0;
    right.ManagerId = list.fieldByName(QStringLiteral("Manager_ID")).asInteger();
    right.UserId = CurrentUserID;
    const Field& end = list.fieldByName(QStringLiteral("EndDateTime"));
    right.End = end.isNull() ? QDateTime() : end.asDateTime();
    right.Now = QDateTime::currentDateTime();
    return TaskRecordEditable(right);
}

// The task is looked up by its id, not in the section's filtered list (a
// task outside the list would be missed): the list is read for that task
// alone while the editor runs, and read again as the section had it after.
TCallTaskUpdate updateTask(int TaskID, const std::optional<QString>& Subject, const std::optional<QString>& Content,
                           const std::optional<QString>& ContentOver, const TAddInfoValues& AddInfo)
{
    if (!ensureTasksSection())
        return TCallTaskUpdate::Refused;
    TfmTask* frame = TfmTask::Instance();
    auto* editor = qobject_cast<TfrmTaskEdit*>(frame->EditForm);
    if (!editor)
        return TCallTaskUpdate::Unavailable;
    ClientDataSet& list = dmTask->cdTask();
    // locate also moves the list to the task when it finds it. The answer is kept because
    // restore() has to reload the list only where OpenTask replaced it.
    const bool listed = list.isActive() && list.locate(QStringLiteral("ID"), QVariant(qint64(TaskID)));
    const auto restore = [&] {
        if (!listed)
            frame->RefreshTaskList();
    };
    if (!listed) {
        dmTask->OpenTask(TaskID);
        if (!list.isActive() || !list.locate(QStringLiteral("ID"), QVariant(qint64(TaskID)))) {
            restore();
            return TCallTaskUpdate::Unavailable;
        }
    }
    // a task the user may not write gets nothing: a new task takes the call
    if (!currentTaskWritable(list)) {
        restore();
        return TCallTaskUpdate::Unavailable;
    }
    if (dmMain)
        dmMain->RefreshLookups();
    // The row is in edit mode before the form opens, so the new subject is saved or cancelled
    // together with what the user changes there.
    list.edit();
    if (Subject)
        list.fieldByName(QStringLiteral("Name")).setValue(*Subject);
    // May be set without asking, since currentTaskWritable has passed by now.
    editor->RecordEditable = true;
    editor->PresetAddInfoValues = AddInfo;
    editor->AddInfoFrame()->SetRecordId(TaskID);
    // the notes go with the task's own save, over the notes the operator
    // last saw: changed since, the save asks as it asks about the task's row
    std::optional<QString> notes = Content;
    std::optional<QString> notesOver = ContentOver;
    bool notesWritten = false;
    // The flag is reset first, so it speaks for the last run alone. The stored text is read, with
    // a row lock on a server database, and compared with what the operator saw. If notesOver is
    // "A" and the row holds "B", the save stops with a conflict; the callback handed along sets
    // notesOver to "B", so a later run writes unless the text has changed again. Without notesOver
    // the text is written with no comparison.
    const auto writeNotes = [&] {
        notesWritten = false;
        if (!notes)
            return;
        Connection& db = dmConnection->ADOConnection();
        SqlQuery stored(&db);
        stored.setSql(QStringLiteral("SELECT Description FROM cm_Task WHERE id = :id")
                      + (db.dialect().isServer() ? QStringLiteral(" FOR UPDATE") : QString()));
        stored.paramByName(QStringLiteral("id")).setAsInteger(TaskID);
        stored.open();
        const QString now = stored.isEmpty() ? QString() : stored.field(0).asString();
        stored.close();
        if (notesOver && now != *notesOver) {
            RowConflict conflict;
            conflict.fields << QStringLiteral("Description");
            conflict.current << now;
            throw RowsChangedMeanwhile(std::move(conflict), [&notesOver, now] { notesOver = now; });
        }
        SqlQuery write(&db);
        write.setSql(QStringLiteral("UPDATE cm_Task SET Description = :Description WHERE id = :id"));
        write.paramByName(QStringLiteral("Description")).setAsString(*notes);
        write.paramByName(QStringLiteral("id")).setAsInteger(TaskID);
        write.execSql();
        notesWritten = true;
    };
    // Declared after the variables its callbacks hold by reference, so it is destroyed before
    // them. Once notes is reset, writeNotes has nothing left to do.
    const WrittenWithRecord withNotes(list, writeNotes, [&notes] { notes.reset(); });
    const FollowedWithRecord followed(list, [editor](const Field& f) { return editor->FieldFollows(f); });
    bool posted = false;
    try {
        posted = EditWithEditForm(editor, frame->EditCaption, frame->grdData(), {}, false);
    } catch (...) {
        // The editor belongs to the section and outlives this call, so the preset values must not
        // wait there for the next task. The open edit is dropped before restore() reads the list
        // again.
        editor->PresetAddInfoValues.clear();
        if (list.isEditing())
            list.cancel();
        restore();
        throw;
    }
    editor->PresetAddInfoValues.clear();
    if (posted) {
        editor->AddInfoFrame()->SetRecordId(TaskID); // its values were saved with the task
        if (editor->JustFinished)
            CreateNextProcessTask();
        // The notes were written by plain SQL, which the data set knows nothing of.
        if (notesWritten && dmModify)
            dmModify->TableChanged(QStringLiteral("cm_Task")); // lists holding the task read it again
    } else if (list.isEditing()) {
        list.cancel();
    }
    // restore() does nothing for a task that was in the list, so that case is refreshed here; for
    // a task outside it, restore() below reloads the section's own list.
    if (listed)
        frame->RefreshIfNotEditing();
    restore();
    return posted ? TCallTaskUpdate::Updated : TCallTaskUpdate::Cancelled;
}

} // namespace

void InstallCallTaskServices()
{
    TCallRegistrationServices& services = CallRegistrationServices();
    services.CreateTask = createTask;
    services.UpdateTask = updateTask;
    // Gives -1 when there is no current task: no dmTask, or its list closed or empty.
    services.CurrentTaskID = [] {
        if (!dmTask || !dmTask->cdTask().isActive() || dmTask->cdTask().isEmpty())
            return -1;
        return int(dmTask->cdTask().fieldByName(QStringLiteral("ID")).asInteger());
    };
}

} // namespace vcrm
