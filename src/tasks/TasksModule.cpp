/*
 * Plugs the tasks subsystem into the program's registries: data module, dictionaries, startup
 * steps, main command, section, window moments and script functions. RegisterTasksModule only
 * hands over callbacks, and the registries run them later. What the callbacks share is the global
 * dmTask, set by the data module's factory and reset by its release. They read it at the moment
 * they run, and where it may be absent they test it for null. Reminders travel from the alarm
 * timer of dmTask by signal to the reminder window, while the tray icon is made once startup has
 * finished.
 */
#include "tasks/TasksModule.h"

#include "core/SystemDictionaries.h"
#include "core/SystemSettings.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/registry/StartupStepRegistry.h"
#include "core/services/IMainWindow.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/NewRecordRegistry.h"
#include "tasks/CallTaskServices.h"
#include "tasks/TaskCreation.h"
#include "tasks/TdmTask.h"
#include "tasks/TfmTask.h"
#include "tasks/RecordTasksPages.h"
#include "tasks/TfrmTaskEdit.h"
#include "core/SectionOpeners.h"
#include "core/TdmConnection.h"
#include "core/registry/MainWindowMoments.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "controls/TWebStyleButton.h"
#include "platform/util/Error.h"
#include "tasks/TaskNotification.h"
#include "tasks/TaskSchemaUpgrade.h"
#include "tasks/TaskTray.h"
#include "tasks/TaskWorkTimer.h"
#include "tasks/TfrmReminder.h"

#include <QTimer>

#include <utility>

namespace vcrm {

namespace {

void registerDataModule()
{
    // The factory connects with dmTask itself as the context object, so both connections end when
    // the module is deleted and no signal can reach a lambda after that.
    RegisterDataModule({QStringLiteral("TdmTask"), StartupOrder::Task,
                        [] {
                            dmTask = new TdmTask();
                            // the reminder window follows the ticks
                            QObject::connect(dmTask, &TdmTask::alarmsDue, dmTask,
                                             [](int count) { TfrmReminder::ShowReminders(count); });
                            QObject::connect(dmTask, &TdmTask::alarmsNone, dmTask,
                                             [] { TfrmReminder::HideReminders(); });
                        },
                        [] {
                            ReleaseTaskCreationHost();
                            // The global is set to null before the destructor runs, so code
                            // reached during destruction finds no module instead of a
                            // half-destroyed one.
                            delete std::exchange(dmTask, nullptr);
                        }});
}

// One row of the table in registerDictionaries. The code is the number the dictionary is
// registered under, and chain is the name given to TdmTask::Chain, so it has to match a name that
// dmTask registered with add; an unknown name throws there.
struct TaskLookup
{
    int code;
    const char* className;
    const char* caption;
    const char* keys;
    const char* chain;
    QList<TLookupColumn> columns;
    QList<TLookupEditField> fields;
};

// Leaves pickCode and nameField at their defaults, so a field of kind Lookup still needs both from
// the caller, as resultType below gets them.
TLookupEditField editLine(const char* field, const char* label, TLookupEditField::Kind kind = TLookupEditField::Line)
{
    TLookupEditField f;
    f.field = QString::fromLatin1(field);
    f.label = QString::fromLatin1(label);
    f.kind = kind;
    return f;
}

TLookupColumn column(const char* field, unsigned flags = 0)
{
    return {QString::fromLatin1(field), flags};
}

void registerDictionaries()
{
    using C = TLookupColumn;
    const TLookupColumn id = column("id", C::Hidden | C::Fixed);
    // The type of a task result is picked from another dictionary. Pick code 18 is the task types
    // row of the table below, and TaskTypeName is the joined column in the TaskResult query that
    // carries the name to show.
    TLookupEditField resultType = editLine("TaskType_id", "eTaskType:", TLookupEditField::Lookup);
    resultType.pickCode = 18;
    resultType.nameField = QStringLiteral("TaskTypeName");
    const QList<TaskLookup> lookups = {
        {18, "TdictTaskType", "Task types", "TaskType", "TaskType",
         {id, column("Name", C::SortAscending), column("Description", C::Memo)},
         {editLine("Name", "Name:"), editLine("Description", "Description:", TLookupEditField::Memo)}},
        {19, "TdictTaskResult", "Task results", "TaskResult", "TaskResult",
         {id, column("Name", C::SortAscending), column("TaskTypeName")},
         {editLine("Name", "Name:"), resultType}},
        {23, "TdictTaskState", "Task states", "TaskState", "TaskState",
         {id, column("Name", C::SortAscending), column("isStart", C::Check), column("isFinish", C::Check),
          column("Description", C::Memo)},
         {editLine("Name", "Name:"), editLine("Description", "Description:", TLookupEditField::Memo)}},
        {25, "TdictTaskRole", "Role in task", "TaskRole", "TaskRole",
         {id, column("Name", C::SortAscending), column("Description", C::Memo)},
         {editLine("Name", "Name:"), editLine("Description", "Description:", TLookupEditField::Memo)}},
        {27, "TdictTaskPriority", "Task priorities", "TaskPriority", "TaskPriority",
         {id, column("OrderNumber", C::SortAscending), column("Name")},
         {editLine("Name", "Name:"), editLine("OrderNumber", "Order number:")}},
    };
    // The table is a local and is gone when the callbacks run, so what they need is first copied
    // into QString and QList values and captured by value.
    for (const TaskLookup& l : lookups) {
        TDictionaryEntry entry = DictionaryEntry(l.className, l.keys);
        const QString className = QString::fromLatin1(l.className);
        const QString caption = QString::fromLatin1(l.caption);
        const QString chain = QString::fromLatin1(l.chain);
        const QList<TLookupColumn> columns = l.columns;
        // dmTask is looked at when the window is made, not at registration, when it may not exist
        // yet. Without the module the window gets a null data set.
        entry.CreateWindow = [=](QWidget* owner) {
            return new TdictLookup(className, caption, columns, dmTask ? dmTask->Chain(chain).cd : nullptr, false,
                                   owner);
        };
        QList<TLookupEditField> fields = l.fields;
        // Skips the five letters of "Tdict": "TdictTaskType" leaves "TaskType", and the form is
        // named "frmTaskTypeEdit". A class name in the table therefore has to begin with a
        // five-letter prefix.
        const QString form = QStringLiteral("frm") + className.mid(5) + QStringLiteral("Edit");
        // The lambda is mutable because it writes the list pointer into its own copy of the
        // fields. Each Lookup field gets the task types list, whatever its pickCode says, so a
        // dictionary that picks from another list needs a case of its own here.
        entry.CreateEditForm = [=](QWidget* owner) mutable -> TfrmEditTemplate* {
            for (TLookupEditField& f : fields)
                if (f.kind == TLookupEditField::Lookup && dmTask)
                    f.list = &dmTask->cdTaskType();
            return new TfrmLookupEdit(form, fields, dmTask ? dmTask->Chain(chain).cd : nullptr, owner);
        };
        entry.BeforeRequest = [chain](TdictTemplate& w) {
            RequireDataModule(dmTask, "dmTask");
            OpenDictionaryData(w, *dmTask->Chain(chain).cd);
        };
        RegisterDictionary(l.code, std::move(entry));
        // the system dictionaries and the settings dialog read the same list
        RegisterSystemDictionaryDataSet(l.code, [chain]() -> DataSet* {
            return dmTask ? dmTask->Chain(chain).cd : nullptr;
        });
    }
}

void registerStartupSteps()
{
    RegisterStartupStep(QStringLiteral("msgTaskTypeOpens"), [] {
        if (!dmTask)
            return;
        if (dmConnection) {
            try {
                // The two upgrades have separate try blocks: an Error while adding the columns
                // does not keep the indexes from being tried, and an Error from either still lets
                // the lists below open.
                EnsureTaskColumns(dmConnection->ADOConnection());
            } catch (const Error&) {
                // a user who may not change the tables works on; the next
                // start by one who may adds the column
            }
            try {
                EnsureTaskIndexes(dmConnection->ADOConnection());
            } catch (const Error&) {
                // likewise: without them the reminders are read all the same
            }
        }
        dmTask->cdTaskState().open();
        dmTask->cdTaskType().open();
    });
    // once the system settings are read: the required task fields
    RegisterStartupStep(QStringLiteral("msgOptionsDataOpens"), [] {
        IMainWindow* main = MainWindow();
        if (dmTask && main)
            dmTask->ApplyObligatoryFields(main->SystemSettings().ObligatoryTaskFields);
    });
}

// The Tasks section at a task: its responsible's tasks over the task's days.
TSectionRequest TaskRequest(qint64 TaskId)
{
    // Needs dmConnection. When no row has this id, the request carries the id alone, and its
    // contact and period keep their defaults.
    TSectionRequest request;
    request.id = int(TaskId);
    SqlQuery q(&dmConnection->ADOConnection());
    q.setSql(QStringLiteral("SELECT Manager_ID, StartDateTime, EndDateTime FROM cm_Task WHERE ID = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(TaskId);
    q.open();
    if (!q.isEmpty()) {
        const Field& manager = q.fieldByName(QStringLiteral("Manager_ID"));
        request.contactId = manager.isNull() ? 0 : int(manager.asInteger());
        // Pairs each date column with the request member it fills. The time of day is cut off: a
        // task from 5 March 14:30 to 7 March 09:00 gives a period of 5 March 00:00 to 7 March
        // 00:00. A null date leaves its member untouched.
        for (auto [name, moment] : {std::pair{"StartDateTime", &request.periodStart},
                                    std::pair{"EndDateTime", &request.periodEnd}}) {
            const Field& f = q.fieldByName(QString::fromLatin1(name));
            if (!f.isNull())
                *moment = QDateTime(f.asDateTime().date(), QTime(0, 0));
        }
    }
    return request;
}

void registerCreation()
{
    // the main window's command: a new task of the user, in the editor
    RegisterMainCommand(QStringLiteral("Create Task"), [] {
        CreateTask(QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                   QVariant(), true);
    });
    // a task for a record of another section (its company, project, contact)
    RegisterNewRecordHandler(QStringLiteral("Task"), [](const QVariantMap& presets) {
        TTaskCreateArgs a;
        // A key missing from the map yields an invalid QVariant, so the calling section passes
        // just the presets it has.
        a.Company_id = presets.value(QStringLiteral("Company_id"));
        a.Sale_id = presets.value(QStringLiteral("Sale_id"));
        a.Contacts = presets.value(QStringLiteral("Contact_id"));
        const qint64 id = CreateTaskEx(a);
        // An id of zero or less means that no task came about. The answer is then a plain false,
        // and TaskRequest is not asked to look up a row that is not there.
        if (id <= 0)
            return TNewRecord(false);
        return TNewRecord(id, QStringLiteral("bTask"), TaskRequest(id));
    });
}

void registerTasksSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bTask");
    // The steps build on one another: the editor and the captions are in place before the actions
    // frame and the grid are set up, and the lookup lists are open before Start runs.
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmTask(parent);
        frame->EditForm = new TfrmTaskEdit(frame);
        frame->AddCaption = TranslateText(QStringLiteral("msgAddTask"));
        frame->EditCaption = TranslateText(QStringLiteral("msgEditTask"));
        frame->CopyCaption = TranslateText(QStringLiteral("msgCopyTask"));
        frame->DeleteConfirmText = TranslateText(QStringLiteral("msgDelTask"));
        frame->CreateActionsFrame(4);
        frame->Initialize(QStringLiteral("fmTask\\grdTask"));
        if (dmTask)
            dmTask->OpenLookups();
        frame->Start();
        return frame;
    };
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        // The cast relies on the frame having come from the create callback above, which makes a
        // TfmTask; the closing callback relies on the same.
        return static_cast<TfmTask*>(frame)->OpenRequest(request);
    };
    opener.closing = [](QWidget* frame) {
        auto* tasks = static_cast<TfmTask*>(frame);
        tasks->SaveDescription();
        tasks->SaveLayout();
    };
    RegisterSectionOpener(opener);
}

// The reminders and the tray icon start with the user's work and follow the
// general settings.
void registerMainWindowMoments()
{
    RegisterMainWindowMoment(TMainWindowMoment::StartupFinished, [] {
        if (!dmTask)
            return;
        // A started timer first fires after a full interval, so one tick is run by hand to bring
        // up reminders that are already due.
        dmTask->RestartAlarmTimer();
        dmTask->tmrAlarmTimer();
        IMainWindow* main = MainWindow();
        // Instance() guards against a second icon. The new object is not kept here; the line after
        // asks Instance() for it again, which also covers an icon made earlier.
        if (main && main->Window() && !TTaskTray::Instance())
            new TTaskTray(main->Window());
        // the icon and its task list follow once the main window is up
        if (TTaskTray* tray = TTaskTray::Instance())
            QTimer::singleShot(0, tray, [tray] {
                if (dmTask)
                    tray->ApplyOption(dmTask->Options().ShowTimerIconInTray);
            });
    });
    RegisterMainWindowMoment(TMainWindowMoment::OptionsConfirmed, [] {
        if (!dmTask)
            return;
        // The new options are applied to the icon if there is one. Restarting the timer afterwards
        // reads the check interval anew, and the wait begins again from zero.
        if (TTaskTray* tray = TTaskTray::Instance())
            tray->ApplyOption(dmTask->Options().ShowTimerIconInTray);
        dmTask->RestartAlarmTimer();
    });
}

// The section's routines offered to every script; each does nothing while
// the section does not exist.
void registerScriptRoutines()
{
    // The functions find the section through TfmTask::Instance() on each call and return an empty
    // variant. The balloon that EnableTasksTimer returns is not passed on to the script.
    RegisterScriptLibrary([](ScriptEngine& scripter, QObject*) {
        scripter.registry().addFunction(QStringLiteral("EnableTasksTimer"), 1, 1, [](const QVariantList& args) {
            if (TfmTask* tasks = TfmTask::Instance())
                EnableTasksTimer(*tasks, args.value(0).toBool());
            return QVariant();
        });
        scripter.registry().addFunction(QStringLiteral("SendTaskNotification"), 0, 0, [](const QVariantList&) {
            if (TfmTask::Instance() && dmTask)
                SendTaskNotification(dmTask->cdTask());
            return QVariant();
        });
        scripter.registry().addFunction(QStringLiteral("CreateTaskNote"), 0, 0, [](const QVariantList&) {
            TfmTask* tasks = TfmTask::Instance();
            // Whether the note is made hangs on the Delete button being enabled, so a change to
            // when that button is enabled changes this script function too.
            if (tasks && dmTask && tasks->btnDelete()->isEnabled())
                CreateTaskNote(dmTask->cdTask());
            return QVariant();
        });
    });
}

} // namespace

void RegisterTasksModule()
{
    static bool registered = false;
    // Sets the flag and tests its former value in one step, so a second call returns before
    // anything is registered twice. The flag is already up while the registrations below run.
    if (std::exchange(registered, true))
        return;
    registerDataModule();
    registerDictionaries();
    registerStartupSteps();
    registerCreation();
    registerTasksSection();
    RegisterRecordTasksPages();
    registerMainWindowMoments();
    registerScriptRoutines();
    InstallCallTaskServices();
}

} // namespace vcrm
