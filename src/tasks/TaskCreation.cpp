/*
 * Creates tasks as new rows of dmTask's shared task list, passing them through the task editor
 * either shown or unshown. The public entry points end in createTask, which takes its editor and
 * grid from the host, fills the row, saves it and writes the dependent data from a callback during
 * that save. When the stored task is already finished, CreateNextProcessTask reads the links of
 * its process step and calls createTask again for the steps that follow. Both work on the list's
 * current row, so that row has to be the right one before control passes between them.
 */
#include "tasks/TaskCreation.h"
#include "forms/RequiredFields.h"

#include "controls/TWebStyleButton.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "forms/EditFormRoutines.h"
#include "framework/addinfo/FileStore.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "tasks/TaskRules.h"
#include "tasks/TdmTask.h"
#include "tasks/TfrmTaskEdit.h"

#include <QPointer>
#include <QScopeGuard>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vcrm {

namespace {

// The editor and the unshown grid of creation without a section; the grid
// is the editor's child.
struct DefaultHost
{
    // QPointer turns null when Qt destroys the widget elsewhere, for example together with its
    // parent, so ReleaseTaskCreationHost does not delete it twice.
    QPointer<TfrmTaskEdit> editor;
    QPointer<DataGrid> grid;
};

DefaultHost& defaults()
{
    static DefaultHost host;
    return host;
}

// The host in use. Its empty members are filled by TaskCreationHost, so code that needs an editor
// or a grid goes through that function and not through this one.
TTaskCreationHost& installed()
{
    static TTaskCreationHost host;
    return host;
}

// Brings an id of whatever type to a qint64 or to null: 7 and "7" both give 7, while 0, -1 and
// "abc" give null.
QVariant nullIfNotPositive(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok && n > 0 ? QVariant(n) : QVariant();
}

bool given(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

// A value that is not given leaves the field untouched, so the editor's defaults can still fill
// it.
void setIfGiven(DataSet& d, const char* field, const QVariant& v)
{
    if (given(v))
        d.fieldByName(QString::fromLatin1(field)).setValue(v);
}

// A null id reads as 0, which the checks for positive ids turn away.
qint64 idOf(const Field& f)
{
    return f.isNull() ? 0 : f.asInteger();
}

// Enables the editor's Cancel again however the creation ends.
struct CancelGuard
{
    // Stays null when Cancel was not disabled; the destructor then does nothing.
    TfrmTaskEdit* editor = nullptr;
    ~CancelGuard()
    {
        if (editor)
            editor->btnCancel()->setEnabled(true);
    }
};

// Writes, in the transaction of the task being created, what it is created
// with beside its own row (the finished task's participants for a next step).
using WrittenWithTask = std::function<void(qint64 TaskId)>;

// Declared ahead because createTask and CreateNextProcessTask call each other. FollowUp false
// leaves the next steps to the caller, and alsoWrite runs once the new task's id is known.
qint64 createTask(const TTaskCreateArgs& Args, bool FollowUp, const WrittenWithTask& alsoWrite = {});
void copyParticipants(qint64 fromTask, qint64 toTask);

} // namespace

void SetTaskCreationHost(const TTaskCreationHost& Host)
{
    installed() = Host;
}

// Each missing part is filled on its own, so a host may bring an editor and no grid. The editor
// comes first because the grid is made as its child.
TTaskCreationHost& TaskCreationHost()
{
    TTaskCreationHost& host = installed();
    if (!host.Editor) {
        DefaultHost& d = defaults();
        if (!d.editor) {
            // Without a main window the editor has no parent, and ReleaseTaskCreationHost is what
            // frees it.
            IMainWindow* main = MainWindow();
            d.editor = new TfrmTaskEdit(main ? main->Window() : nullptr);
        }
        host.Editor = d.editor;
    }
    if (!host.Grid) {
        DefaultHost& d = defaults();
        if (!d.grid) {
            d.grid = new DataGrid(host.Editor);
            d.grid->hide();
            d.grid->setDataSet(dmTask ? &dmTask->cdTask() : nullptr);
        }
        host.Grid = d.grid.data();
    }
    if (host.AddCaption.isEmpty())
        host.AddCaption = TranslateText(QStringLiteral("msgAddTask"));
    return host;
}

void ReleaseTaskCreationHost()
{
    // The host is emptied first so that it keeps no pointer to the widgets deleted below.
    installed() = {};
    DefaultHost& d = defaults();
    delete d.grid.data();
    delete d.editor.data();
}

qint64 CreateTaskEx(const TTaskCreateArgs& Args)
{
    return createTask(Args, true);
}

namespace {

// Returns the id of the stored task, or -1 when the user or a check refused it. Errors other than
// Abort reach the caller as exceptions, so -1 does not stand for a failed write in the branch
// without the editor.
qint64 createTask(const TTaskCreateArgs& Args, bool FollowUp, const WrittenWithTask& alsoWrite)
{
    if (!dmTask)
        throw Error(QStringLiteral("The tasks are not part of the program"));
    TTaskCreationHost& host = TaskCreationHost();
    if (host.ShowListPage)
        host.ShowListPage();
    if (dmMain)
        dmMain->RefreshLookups();
    // Works on a copy because the ids are rewritten in place. After the loop a given id is a
    // positive one, so an id of 0 is never written to the row. Contacts is left out since it may
    // be a list; AddParticipant sifts its ids.
    TTaskCreateArgs a = Args;
    for (QVariant* id : {&a.Type_id, &a.Priority_id, &a.Manager_ID, &a.Sale_id, &a.Company_id, &a.Process_id,
                         &a.ProcessItem_id, &a.MarketingEvent_id, &a.Result_id, &a.TaskState_ID, &a.TaskRole_id})
        *id = nullIfNotPositive(*id);

    ClientDataSet& task = dmTask->cdTask();
    if (!task.isActive()) {
        // a closed list is opened for today, as the section would show it
        TTaskListFilter today;
        today.From = today.To = QDate::currentDate();
        today.ParticipantId = CurrentUserID;
        dmTask->OpenTaskList(today);
    }
    TfrmTaskEdit& editor = *host.Editor;
    // The row must be appended before any value is set, or the values would go to the task that
    // was current until now.
    task.append();
    editor.RecordEditable = true;
    setIfGiven(task, "Name", a.Name);
    setIfGiven(task, "Type_id", a.Type_id);
    setIfGiven(task, "Priority_id", a.Priority_id);
    setIfGiven(task, "Manager_ID", a.Manager_ID);
    setIfGiven(task, "StartDateTime", a.StartDateTime);
    setIfGiven(task, "EndDateTime", a.EndDateTime);
    setIfGiven(task, "CompletedDateTime", a.CompletedDateTime);
    setIfGiven(task, "RealWork", a.RealWork);
    setIfGiven(task, "Sale_id", a.Sale_id);
    setIfGiven(task, "Company_id", a.Company_id);
    setIfGiven(task, "Process_id", a.Process_id);
    setIfGiven(task, "ProcessItem_id", a.ProcessItem_id);
    setIfGiven(task, "MarketingEvent_id", a.MarketingEvent_id);
    // Both flags default to 1: a caller that gives neither gets a task that is also an
    // appointment, and only an explicit false writes 0.
    task.fieldByName(QStringLiteral("isTask")).setAsInteger(given(a.IsTask) ? (a.IsTask.toBool() ? 1 : 0) : 1);
    task.fieldByName(QStringLiteral("isAppointment"))
        .setAsInteger(given(a.IsAppointment) ? (a.IsAppointment.toBool() ? 1 : 0) : 1);
    setIfGiven(task, "Result_id", a.Result_id);
    setIfGiven(task, "TaskState_ID", a.TaskState_ID);
    setIfGiven(task, "DonePercent", a.DonePercent);
    // The preset values stay in the editor while it runs and are cleared afterwards, so the next
    // creation does not inherit them. Record id 0 stands for a task not stored yet; the real id
    // follows after the save.
    editor.PresetAddInfoValues = a.AddInfoValues;
    editor.AddInfoFrame()->SetRecordId(0);

    // the description, the participants and the step's file go in the task's
    // own transaction: the task is stored with all of them or not at all
    bool fileAttached = false;
    const auto withTask = [&] {
        if (task.state() != DataSet::State::Insert)
            return; // a later save of the stored task in the same card
        // SetTaskDescription looks the task up in the database by this id, so the task's own row
        // has to be written before this callback runs.
        const qint64 newId = idOf(task.fieldByName(QStringLiteral("ID")));
        SetTaskDescription(newId, a.Description);
        AddParticipants(newId, a.Contacts, a.TaskRole_id);
        if (alsoWrite)
            alsoWrite(newId);
        // The result is only remembered here; the section hears of the file further down, once the
        // whole save has succeeded.
        fileAttached = given(a.ProcessItem_id) && AttachProcessItemFile(newId, a.ProcessItem_id.toLongLong());
    };
    // Held in an optional so that it can be ended before the function returns. The callback refers
    // to local variables, so it must not outlive this call.
    std::optional<WrittenWithRecord> follows(std::in_place, task, withTask);
    bool saved = false;
    // the participants of a task that was not stored are not shown either
    const auto dropUnsavedParticipants = qScopeGuard([&saved] {
        if (!saved && dmTask)
            DropUnstoredRows(dmTask->cdContactInTask());
    });
    if (a.ShowEditor) {
        saved = EditWithEditForm(&editor, host.AddCaption, host.Grid, {}, false);
    } else {
        // the editor's defaults and checks without showing it; a refusal saves nothing
        editor.dsMainEdit()->setEnabled(true);
        try {
            editor.PrepareEditor();
            // The required fields are checked only when the editor has accepted its values and
            // stored them in the row. FinishEditing follows in both cases, before anything is
            // posted.
            const bool accepted = editor.ValidateAndStore() && CheckRequiredFields(task, &editor);
            editor.FinishEditing();
            if (accepted) {
                PostWithAddInfo(task, editor.AddInfoFrame());
                saved = true;
            }
        } catch (const Abort&) {
            // Abort counts as a refusal, not an error: the row is cancelled below and the caller
            // gets -1.
            saved = false;
        } catch (...) {
            editor.FinishEditing();
            // The unfinished row is taken back before the error goes on, so the list is not left
            // in the middle of an insert.
            if (task.isEditing())
                task.cancel();
            throw;
        }
        editor.dsMainEdit()->setEnabled(false);
        // A refused row is still being inserted at this point; cancelling removes it from the
        // list.
        if (!saved && task.isEditing())
            task.cancel();
    }
    editor.PresetAddInfoValues.clear();
    follows.reset(); // a next step's task is created without this one's
    if (!saved)
        return -1;

    // Kept in a local variable because the follow-up tasks below move the current row; the caller
    // still gets the id of the task it asked for.
    const qint64 id = idOf(task.fieldByName(QStringLiteral("ID")));
    if (fileAttached && host.ProcessFileAttached)
        host.ProcessFileAttached(id);
    editor.AddInfoFrame()->SetRecordId(id); // its values were saved with the task
    // CreateNextProcessTask reads the current row, so the list must stand on the new task first.
    task.locate(QStringLiteral("ID"), QVariant(id));
    // Next steps pass FollowUp as false and are followed up by the loop that created them,
    // otherwise their successors would be created twice. Each nested creation calls RecordChanged
    // itself, before the call below for this task.
    if (FollowUp && editor.JustFinished)
        CreateNextProcessTask();
    if (host.RecordChanged)
        host.RecordChanged();
    return id;
}

} // namespace

qint64 CreateTask(const QVariant& Manager_ID, const QVariant& StartDateTime, const QVariant& EndDateTime,
                  const QVariant& Name, const QVariant& /*Reserved*/, const QVariant& Process_id,
                  const QVariant& ProcessItem_id, const QVariant& Sale_id, const QVariant& Company_id,
                  bool ShowEditor)
{
    // What has no parameter here stays not given, so the task gets both flags set and no
    // participants from the arguments.
    TTaskCreateArgs a;
    a.Manager_ID = Manager_ID;
    a.StartDateTime = StartDateTime;
    a.EndDateTime = EndDateTime;
    a.Name = Name;
    a.Process_id = Process_id;
    a.ProcessItem_id = ProcessItem_id;
    a.Sale_id = Sale_id;
    a.Company_id = Company_id;
    a.ShowEditor = ShowEditor;
    return CreateTaskEx(a);
}

// Follows the process link by link: a next task that is itself created finished leads to another
// call, until a task is left open, is not saved or has no link for its result. Does nothing when
// the current task belongs to no process step.
void CreateNextProcessTask()
{
    if (!dmTask || !dmConnection)
        return;
    ClientDataSet& task = dmTask->cdTask();
    if (!task.isActive() || task.isEmpty())
        return;
    const Field& process = task.fieldByName(QStringLiteral("Process_id"));
    const Field& item = task.fieldByName(QStringLiteral("ProcessItem_id"));
    if (process.isNull() || item.isNull())
        return;
    struct Next
    {
        QString name;
        QVariant type, duration, delay, responsible, process, finishItem;
    };
    // The steps are copied out and the query is gone before the first task is created, so no open
    // query waits behind a shown editor.
    std::vector<Next> steps;
    {
        SqlQuery q(&dmConnection->ADOConnection());
        // Picks the steps at the far end of the links that leave this step with this result. If
        // step 5 leads to 6 on result 1 and to 7 on result 2, a task finished with result 1 yields
        // only step 6. Several links with the same result yield several tasks in link order, and a
        // null result matches none, as SQL equality with null is never true.
        q.setSql(QStringLiteral(
            "SELECT cm_ProcessItem.Name, cm_ProcessItem.TaskType_id, cm_ProcessItem.duration, cm_ProcessItem.TaskDelay,\r\n"
            "  cm_ProcessItem.responsible_id, cm_ProcessItem.Process_id, cm_ProcessItemLink.FinishItem_id\r\n"
            "FROM cm_ProcessItem INNER JOIN cm_ProcessItemLink ON cm_ProcessItem.id = cm_ProcessItemLink.FinishItem_id\r\n"
            "WHERE (cm_ProcessItemLink.StartItem_id = :StartItem_id) AND (cm_ProcessItemLink.TaskResult_id = :TaskResult_id)\r\n"
            "ORDER BY cm_ProcessItemLink.id"));
        q.paramByName(QStringLiteral("StartItem_id")).setAsInteger(item.asInteger());
        q.paramByName(QStringLiteral("TaskResult_id")).setValue(task.fieldByName(QStringLiteral("Result_id")).value());
        q.open();
        for (q.first(); !q.eof(); q.next())
            steps.push_back({q.field(0).asString(), q.field(1).value(), q.field(2).value(), q.field(3).value(),
                             q.field(4).value(), q.field(5).value(), q.field(6).value()});
    }
    if (steps.empty())
        return;
    // Everything needed from the finished task is read now, because createTask appends to the same
    // list and moves its current row.
    const qint64 finishedId = idOf(task.fieldByName(QStringLiteral("ID")));
    const Field& completedField = task.fieldByName(QStringLiteral("CompletedDateTime"));
    const QDateTime completed = completedField.isNull() ? QDateTime() : completedField.asDateTime();
    const QVariant company = task.fieldByName(QStringLiteral("Company_id")).value();
    const QVariant event = task.fieldByName(QStringLiteral("MarketingEvent_id")).value();
    const QVariant sale = task.fieldByName(QStringLiteral("Sale_id")).value();
    const QVariant manager = task.fieldByName(QStringLiteral("Manager_ID")).value();
    const TSystemSettings settings = dmTask->Settings();

    for (const Next& s : steps) {
        // each next task waits its own step's delay after the completion
        const QDateTime now = QDateTime::currentDateTime();
        // A missing delay means now, even when the completion is known. Now is cut to the minute:
        // 14:23:45 becomes 14:23:00.
        const QDateTime start = (!completed.isValid() || !given(s.delay))
            ? QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()))
            : AddProcessInterval(completed, s.delay.toLongLong());
        // Without a duration the interval added to the start is 0.
        const QDateTime end = AddProcessInterval(start, given(s.duration) ? s.duration.toLongLong() : 0);
        // A step that names nobody stays with the manager of the finished task.
        const QVariant responsible = given(s.responsible) ? s.responsible : manager;
        TTaskCreationHost& host = TaskCreationHost();
        CancelGuard guard;
        // When the next task is compulsory, Cancel is disabled for this pass of the loop only; the
        // guard enables it again at the end of the pass.
        if (settings.NextTaskByProcessRequared) {
            host.Editor->btnCancel()->setEnabled(false);
            guard.editor = host.Editor;
        }
        TTaskCreateArgs a;
        a.Name = s.name;
        a.Description = QString();
        a.Type_id = s.type;
        a.Manager_ID = responsible;
        a.StartDateTime = start;
        a.EndDateTime = end;
        a.Sale_id = sale;
        a.Company_id = company;
        a.MarketingEvent_id = event;
        // The new task stands on the step the link leads to, which is where a further call
        // continues the process.
        a.Process_id = s.process;
        a.ProcessItem_id = s.finishItem;
        a.IsTask = true;
        a.DonePercent = 0;
        // The current user's own tasks open in the editor; another person's do so only with
        // ShowStrangeTask. For user 3, a task for 3 is shown, while one for 8 is otherwise checked
        // and stored unseen.
        a.ShowEditor = responsible.toLongLong() == CurrentUserID || settings.ShowStrangeTask;
        // the finished task's participants go with the next task, and its
        // follow-up waits until they are there
        const qint64 id = createTask(a, false, [finishedId](qint64 nextId) { copyParticipants(finishedId, nextId); });
        // A task that was not saved gives -1 and ends only its own branch; the loop goes on with
        // the other steps. The locate is needed because the recursive call starts from the current
        // row.
        if (id > 0 && host.Editor->JustFinished && task.locate(QStringLiteral("ID"), QVariant(id)))
            CreateNextProcessTask();
    }
}

namespace {

// Runs inside the save of the new task, as its alsoWrite callback, so the copies are stored or
// dropped with that task. The outer joins keep a participant whose contact or role row is missing;
// only the name is null then.
void copyParticipants(qint64 fromTask, qint64 toTask)
{
    SqlQuery old(&dmConnection->ADOConnection());
    old.setSql(QStringLiteral("SELECT cm_ContactInTask.Contact_id, cm_ContactInTask.Description, "
                              "cm_ContactInTask.TaskRole_id, cm_Contact.Name AS ContactName, "
                              "cm_TaskRole.Name AS RoleName\r\n"
                              "FROM (cm_ContactInTask LEFT OUTER JOIN cm_Contact ON "
                              "cm_ContactInTask.Contact_id = cm_Contact.ID)\r\n"
                              "  LEFT OUTER JOIN cm_TaskRole ON cm_ContactInTask.TaskRole_id = cm_TaskRole.ID\r\n"
                              "WHERE cm_ContactInTask.Task_id = :oldTask_id ORDER BY cm_ContactInTask.ID"));
    old.paramByName(QStringLiteral("oldTask_id")).setAsInteger(fromTask);
    old.open();
    ClientDataSet& participants = dmTask->cdContactInTask();
    // The participants list is shared, so it is opened for the new task before the first row is
    // appended.
    dmTask->OpenParticipants(toTask);
    for (old.first(); !old.eof(); old.next()) {
        participants.append();
        participants.fieldByName(QStringLiteral("Task_id")).setAsInteger(toTask);
        participants.fieldByName(QStringLiteral("Contact_id")).setValue(old.field(0).value());
        participants.fieldByName(QStringLiteral("Description")).setValue(old.field(1).value());
        participants.fieldByName(QStringLiteral("TaskRole_id")).setValue(old.field(2).value());
        participants.fieldByName(QStringLiteral("ContactName")).setValue(old.field(3).value());
        participants.fieldByName(QStringLiteral("RoleName")).setValue(old.field(4).value());
        participants.post();
    }
}

} // namespace

// The result tells whether the task exists, not whether something was written: without a given
// description an existing task keeps its text and the result is still true.
bool SetTaskDescription(const QVariant& TaskId, const QVariant& Description)
{
    if (!dmConnection || !given(TaskId))
        return false;
    Connection& db = dmConnection->ADOConnection();
    SqlQuery q(&db);
    q.setSql(QStringLiteral("SELECT id FROM cm_Task WHERE id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(TaskId.toLongLong());
    q.open();
    if (q.isEmpty())
        return false;
    q.close();
    if (given(Description)) {
        SqlQuery u(&db);
        u.setSql(QStringLiteral("UPDATE cm_Task SET Description = :Description WHERE id = :id"));
        u.paramByName(QStringLiteral("Description")).setAsString(Description.toString());
        u.paramByName(QStringLiteral("id")).setAsInteger(TaskId.toLongLong());
        u.execSql();
        if (dmModify)
            dmModify->TableChanged(QStringLiteral("cm_Task")); // lists holding the task read it again
    }
    return true;
}

void AddParticipants(qint64 TaskId, const QVariant& Contacts, const QVariant& TaskRoleId)
{
    if (!given(Contacts))
        return;
    // The type tests send a single number or string to the call at the end, even where QVariant
    // could present it as a list. A list of 5, 0 and 9 adds contacts 5 and 9, since AddParticipant
    // skips the 0; a text that is no number converts to 0 and adds nobody.
    if (Contacts.canConvert<QVariantList>() && Contacts.typeId() != QMetaType::QString
        && Contacts.typeId() != QMetaType::LongLong && Contacts.typeId() != QMetaType::Int) {
        for (const QVariant& c : Contacts.toList())
            AddParticipant(TaskId, c.toLongLong(), TaskRoleId);
        return;
    }
    AddParticipant(TaskId, Contacts.toLongLong(), TaskRoleId);
}

void AddParticipant(qint64 TaskId, qint64 ContactId, const QVariant& TaskRoleId)
{
    if (ContactId <= 0 || !dmTask)
        return;
    ClientDataSet& participants = dmTask->cdContactInTask();
    dmTask->OpenParticipants(TaskId);
    participants.append();
    participants.fieldByName(QStringLiteral("Contact_id")).setAsInteger(ContactId);
    participants.fieldByName(QStringLiteral("Task_id")).setAsInteger(TaskId);
    // The role is cleaned here too because this function can be called directly: a role of 0 or
    // below is stored as null.
    participants.fieldByName(QStringLiteral("TaskRole_id")).setValue(nullIfNotPositive(TaskRoleId));
    participants.post();
}

bool AttachProcessItemFile(qint64 TaskId, qint64 ProcessItemId)
{
    if (!dmConnection || TaskId <= 0 || ProcessItemId <= 0)
        return false;
    Connection& db = dmConnection->ADOConnection();
    SqlQuery q(&db);
    q.setSql(QStringLiteral("SELECT FileName, FileImage FROM cm_ProcessItem WHERE cm_ProcessItem.id = :PIID"));
    q.paramByName(QStringLiteral("PIID")).setAsInteger(ProcessItemId);
    q.open();
    // A null FileImage means the step has no file, which is an ordinary case and not an error.
    if (q.isEmpty() || q.field(1).isNull())
        return false;
    // Name and content are copied out before the query is closed, as its fields cannot be relied
    // on afterwards.
    const QString name = q.field(0).asString();
    const QByteArray content = q.field(1).asBytes();
    q.close();
    FileStore store(db);
    store.storeFile(name, false, false, QStringLiteral("cm_FileInTask"), TaskId, true, CurrentUserID, content, name);
    return true;
}

} // namespace vcrm
