/*
 * Keeps the data sets of the tasks subsystem and the rules for reading, writing and reminding. The
 * constructor builds named chains, whose client data sets the Open methods fill after binding a
 * filter or an id. TaskListCondition composes the WHERE text together with its parameters, and the
 * task list, the single task and the tray query share it. Posts and deletes pass through
 * before-handlers that write through dmModify, with rights rows saved in the row's own
 * transaction. A timer requeries due reminders, and signals carry the results and changes to the
 * windows and the tray.
 */
#include "tasks/TdmTask.h"

#include "controls/TCoolTrayIcon.h"
#include "core/DataChain.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/services/IMainWindow.h"
#include "core/sql/TSQLRightsCondition.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/LookupReread.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/db/DatabaseError.h"
#include "platform/util/Error.h"
#include "sales/TdmSales.h"
#include "tasks/TaskRules.h"

#include <QMenu>
#include <QTimer>

#include <utility>

namespace vcrm {

// Set by the factory in the module registration and set back to null just before the object is
// deleted.
TdmTask* dmTask = nullptr;

namespace {

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

constexpr int kTaskDataType = 4;
// The rights table for tasks. The list condition, the reminders, the checks on save and delete and
// the grants to participants all name it through this constant, so they judge a task by the same
// rows.
const QString kTaskRights = QStringLiteral("cm_admTaskRight");

// The task list: every lookup is joined to the task, so a task missing any of
// them is still listed; the participants are joined for the participant
// filter, and DISTINCT folds the rows they multiply.
const char* const kTaskSelect =
    "SELECT DISTINCT cm_Contact_2.Name AS StatusChangedName, cm_Task.StatusChangedAt, cm_Task.ResultDetails,\r\n"
    "  cm_Task.StatusChangedBy_id, cm_Task.StartCounter, cm_Task.RealWork, cm_Task.RealWorkSeconds,\r\n"
    "  cm_Task.Name, cm_Task.Type_id,\r\n"
    "  cm_Task.Result_id, cm_Task.Company_id, cm_Company.Name AS CompanyName, cm_Task.Sale_id,\r\n"
    "  cm_Task.StartDateTime, cm_Task.EndDateTime, cm_Task.CompletedDateTime, cm_Task.AlarmDateTime,\r\n"
    "  cm_Task.Priority_id, cm_Task.TaskState_ID, cm_Task.DonePercent, cm_Task.RecordCreator_id,\r\n"
    "  cm_Task.CreateDate, cm_Task.RecordModifier_id, cm_Task.EditDate, cm_Task.Manager_ID, cm_Task.isTask,\r\n"
    "  cm_TaskState.Name AS StateName, cm_TaskState.isFinish, cm_TaskState.isStart, cm_TaskState.Color,\r\n"
    "  cm_TaskResult.Name AS ResultName, cm_TaskType.Name AS TypeName, cm_Sale.Name AS SaleName,\r\n"
    "  cm_Contact.Name AS ResponsibleName, cm_Task.ID, cm_Department.Name AS DepartmentName,\r\n"
    "  cm_Task.isAppointment, cm_TaskPriority.Name AS PriorityName, cm_Task.ProcessItem_id,\r\n"
    "  cm_Task.Process_id, cm_Process.Name AS ProcessName, cm_ProcessItem.Name AS ProcessItemName,\r\n"
    "  cm_Contact_1.Name AS CreatorName, cm_MarketingEvent.Name AS MarketingEventName,\r\n"
    "  cm_Task.MarketingEvent_id, cm_Task.AlarmAuthorDateTime\r\n"
    "FROM cm_Task\r\n"
    "  LEFT JOIN cm_Sale ON cm_Task.Sale_id = cm_Sale.ID\r\n"
    "  LEFT JOIN cm_Contact AS cm_Contact_1 ON cm_Task.RecordCreator_id = cm_Contact_1.ID\r\n"
    "  LEFT JOIN cm_Company ON cm_Task.Company_id = cm_Company.ID\r\n"
    "  LEFT JOIN cm_MarketingEvent ON cm_Task.MarketingEvent_id = cm_MarketingEvent.id\r\n"
    "  LEFT JOIN cm_Contact ON cm_Contact.ID = cm_Task.Manager_ID\r\n"
    "  LEFT JOIN cm_Department ON cm_Department.ID = cm_Contact.Department_id\r\n"
    "  LEFT JOIN cm_Process ON cm_Process.id = cm_Task.Process_id\r\n"
    "  LEFT JOIN cm_ProcessItem ON cm_ProcessItem.id = cm_Task.ProcessItem_id\r\n"
    "  LEFT JOIN cm_ContactInTask ON cm_Task.ID = cm_ContactInTask.Task_id\r\n"
    "  LEFT JOIN cm_TaskPriority ON cm_TaskPriority.id = cm_Task.Priority_id\r\n"
    "  LEFT JOIN cm_TaskResult ON cm_TaskResult.ID = cm_Task.Result_id\r\n"
    "  LEFT JOIN cm_TaskState ON cm_TaskState.ID = cm_Task.TaskState_ID\r\n"
    "  LEFT JOIN cm_TaskType ON cm_TaskType.ID = cm_Task.Type_id\r\n"
    "  LEFT JOIN cm_Contact AS cm_Contact_2 ON cm_Task.StatusChangedBy_id = cm_Contact_2.ID";

// The inner join leaves out a participation whose contact row is gone, while the company and the
// role may be missing without losing the participant. IsWorker comes along from the contact.
const char* const kContactInTask =
    "SELECT cm_ContactInTask.ID, cm_ContactInTask.Contact_id, cm_ContactInTask.Task_id, cm_Contact.Phone1,\r\n"
    "  cm_Contact.EMailAddress1 AS EmailAddress1, cm_Contact.Name AS ContactName, cm_ContactInTask.Description,\r\n"
    "  cm_Contact.IsWorker, cm_TaskRole.Name AS RoleName, cm_ContactInTask.TaskRole_id,\r\n"
    "  cm_Company.Name AS CompanyName, cm_Contact.Company_id\r\n"
    "FROM ((cm_ContactInTask INNER JOIN cm_Contact ON cm_ContactInTask.Contact_id = cm_Contact.ID)\r\n"
    "  LEFT OUTER JOIN cm_Company ON cm_Contact.Company_id = cm_Company.ID)\r\n"
    "  LEFT OUTER JOIN cm_TaskRole ON cm_ContactInTask.TaskRole_id = cm_TaskRole.ID\r\n"
    "WHERE cm_ContactInTask.Task_id = :task_id";

// cm_SaleStage is joined twice because a step refers to two stages: alias 1 gives the name of the
// stop stage and alias 2 that of the sale stage. The outer joins keep steps in which these
// references are empty.
const char* const kProcessItem =
    "SELECT cm_ProcessItem.*, cm_TaskType.Name AS TaskTypeName,\r\n"
    "  cm_Contact.Name AS ResponsibleName, cm_SaleState.Name AS SaleStateName,\r\n"
    "  cm_SaleStage_2.Name AS SaleStageName, cm_SaleStage_1.Name AS StopStageName\r\n"
    "FROM ((((cm_ProcessItem LEFT OUTER JOIN\r\n"
    "  cm_SaleStage cm_SaleStage_1 ON cm_ProcessItem.StopStage_id = cm_SaleStage_1.ID) LEFT OUTER JOIN\r\n"
    "  cm_SaleStage cm_SaleStage_2 ON cm_ProcessItem.SaleStage_id = cm_SaleStage_2.ID) LEFT OUTER JOIN\r\n"
    "  cm_SaleState ON cm_ProcessItem.SaleState_id = cm_SaleState.ID) LEFT OUTER JOIN\r\n"
    "  cm_TaskType ON cm_ProcessItem.TaskType_id = cm_TaskType.ID) LEFT OUTER JOIN\r\n"
    "  cm_Contact ON cm_ProcessItem.responsible_id = cm_Contact.ID\r\n"
    "WHERE cm_ProcessItem.Process_id = :Process_id\r\n"
    "ORDER BY cm_ProcessItem.Name";

// A link has no process column of its own here; it belongs to the process of its start step. The
// inner joins leave out links without an existing start step or result.
const char* const kProcessItemLink =
    "SELECT cm_ProcessItemLink.id, cm_ProcessItemLink.StartItem_id, cm_ProcessItemLink.FinishItem_id,\r\n"
    "  cm_ProcessItemLink.TaskResult_id, cm_ProcessItem.Process_id, cm_TaskResult.Name AS TaskResultName,\r\n"
    "  cm_ProcessItemLink.StartPoint, cm_ProcessItemLink.EndPoint\r\n"
    "FROM (cm_ProcessItemLink INNER JOIN\r\n"
    "  cm_ProcessItem ON cm_ProcessItemLink.StartItem_id = cm_ProcessItem.id) INNER JOIN\r\n"
    "  cm_TaskResult ON cm_ProcessItemLink.TaskResult_id = cm_TaskResult.ID\r\n"
    "WHERE (cm_ProcessItem.Process_id = :Process_id)";

// The overlap of a task with the period, on its planned end or on its
// completion: it holds the period's start, holds its end, or lies inside.
const char* const kPeriodOverlap =
    "(((cm_Task.StartDateTime <= :StartDate) AND (:StartDate <= cm_Task.EndDateTime))\r\n"
    "  OR ((cm_Task.StartDateTime <= :EndDate) AND (:EndDate <= cm_Task.EndDateTime))\r\n"
    "  OR ((:StartDate <= cm_Task.StartDateTime) AND (cm_Task.EndDateTime <= :EndDate)))\r\n"
    " OR (((cm_Task.StartDateTime <= :StartDate) AND (:StartDate <= cm_Task.CompletedDateTime))\r\n"
    "  OR ((cm_Task.StartDateTime <= :EndDate) AND (:EndDate <= cm_Task.CompletedDateTime))\r\n"
    "  OR ((:StartDate <= cm_Task.StartDateTime) AND (cm_Task.CompletedDateTime <= :EndDate)))";

// The due reminders: the responsible's always, the author's while he may
// read the task (the rights condition, when there is one, joins that branch).
const char* const kAlarmSelect =
    "SELECT DISTINCT cm_Task.Name, cm_Task.Type_id, cm_Task.Result_id, cm_Task.Sale_id, cm_Task.StartDateTime,\r\n"
    "  cm_Task.EndDateTime, cm_Task.CompletedDateTime, cm_Task.AlarmDateTime, cm_Task.AlarmAuthorDateTime,\r\n"
    "  cm_Task.Priority_id, cm_Task.TaskState_ID, cm_Task.DonePercent, cm_Task.RecordCreator_id,\r\n"
    "  cm_Task.CreateDate, cm_Task.RecordModifier_id, cm_Task.EditDate, cm_Task.Manager_ID, cm_Task.isTask,\r\n"
    "  cm_TaskState.Name AS StateName, cm_TaskState.isFinish, cm_TaskState.isStart, cm_TaskState.Color,\r\n"
    "  cm_TaskResult.Name AS ResultName, cm_TaskType.Name AS TypeName, cm_Sale.Name AS SaleName,\r\n"
    "  cm_Contact.Name AS ResponsibleName, cm_Task.ID, cm_Department.Name AS DepartmentName,\r\n"
    "  cm_Task.isAppointment, cm_TaskPriority.Name AS PriorityName\r\n"
    "FROM cm_Task\r\n"
    "  LEFT JOIN cm_Sale ON cm_Task.Sale_id = cm_Sale.ID\r\n"
    "  LEFT JOIN cm_Contact ON cm_Contact.ID = cm_Task.Manager_ID\r\n"
    "  LEFT JOIN cm_Department ON cm_Department.ID = cm_Contact.Department_id\r\n"
    "  LEFT JOIN cm_TaskPriority ON cm_TaskPriority.id = cm_Task.Priority_id\r\n"
    "  LEFT JOIN cm_TaskResult ON cm_TaskResult.ID = cm_Task.Result_id\r\n"
    "  LEFT JOIN cm_TaskState ON cm_TaskState.ID = cm_Task.TaskState_ID\r\n"
    "  LEFT JOIN cm_TaskType ON cm_TaskType.ID = cm_Task.Type_id\r\n"
    "WHERE ((cm_Task.Manager_ID = :Contact_id) AND (cm_Task.AlarmDateTime <= :Now))\r\n"
    "  OR ((cm_Task.RecordCreator_id = :Contact_id) AND (cm_Task.AlarmAuthorDateTime <= :Now)%1)";

// Holds columns of cm_Task itself. Names joined in by kTaskSelect, such as CompanyName or
// StateName, belong to other tables and are left out. buildTasks applies the list both when the
// data set is built and after each opening.
const QStringList kTaskWritten = {
    QStringLiteral("Name!400"), QStringLiteral("Type_id!"), QStringLiteral("Result_id"), QStringLiteral("Sale_id"),
    QStringLiteral("StartDateTime!"), QStringLiteral("EndDateTime!"), QStringLiteral("CompletedDateTime"),
    QStringLiteral("AlarmDateTime"), QStringLiteral("TaskState_ID!"), QStringLiteral("DonePercent"),
    QStringLiteral("RecordCreator_id"), QStringLiteral("CreateDate"), QStringLiteral("RecordModifier_id"),
    QStringLiteral("EditDate"), QStringLiteral("Manager_ID!"), QStringLiteral("isTask"),
    QStringLiteral("isAppointment"), QStringLiteral("Priority_id"), QStringLiteral("ProcessItem_id"),
    QStringLiteral("Process_id"), QStringLiteral("StartCounter"), QStringLiteral("RealWork"), QStringLiteral("RealWorkSeconds"),
    QStringLiteral("Company_id"), QStringLiteral("MarketingEvent_id"), QStringLiteral("AlarmAuthorDateTime"),
    QStringLiteral("StatusChangedAt"), QStringLiteral("ResultDetails:200"), QStringLiteral("StatusChangedBy_id")};

const QStringList kContactInTaskWritten = {QStringLiteral("Contact_id!"), QStringLiteral("Task_id"),
                                           QStringLiteral("Description"), QStringLiteral("TaskRole_id")};

// Drops the milliseconds, so 10:15:30.750 becomes 10:15:30.000. The stamps and the :Now parameters
// made in this code are thus whole seconds.
QDateTime nowToTheSecond()
{
    const QDateTime t = QDateTime::currentDateTime();
    return t.addMSecs(-t.time().msec());
}

// Reads a null reference as 0. Two empty references therefore compare equal, and callers can test
// for a real id with "greater than 0".
qint64 idOf(const Field& f)
{
    return f.isNull() ? 0 : f.asInteger();
}

// Throws instead of returning a null pointer, so callers can use the result directly.
// RequeryAlarms calls it inside its try block and turns the error into a message.
Connection& connection()
{
    if (!dmConnection)
        throw Error(QStringLiteral("No database connection for the tasks"));
    return dmConnection->ADOConnection();
}

void declareDates(ClientDataSet& data, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        data.addField({latin(name), FieldType::DateTime});
}

} // namespace

// The builders run first because the signal handlers connected below work on the chains they
// create. The two queries get their connection each time they are opened, not here, and the alarm
// timer stays stopped until RestartAlarmTimer is called.
TdmTask::TdmTask(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("dmTask"));
    buildTasks();
    buildParticipants();
    buildDictionaries();
    buildProcesses();
    m_trayTask = new SqlQuery(this);
    m_trayTask->setObjectName(QStringLiteral("qrTrayTask"));
    m_alarm = new SqlQuery(this);
    m_alarm->setObjectName(QStringLiteral("qrAlarm"));
    m_alarmTimer = new QTimer(this);
    m_alarmTimer->setObjectName(QStringLiteral("tmrAlarm"));
    connect(m_alarmTimer, &QTimer::timeout, this, &TdmTask::tmrAlarmTimer);
    // a started or stopped work timer changes the tray picture
    connect(this, &TdmTask::workTimerChanged, this, &TdmTask::RefreshTrayIcon);
    // Until a list has been opened, the last filter stands for today alone.
    m_lastFilter.From = m_lastFilter.To = QDate::currentDate();
    if (dmMain)
        connect(dmMain, &TdmMain::contactsChanged, this, &TdmTask::contactsChanged);
}

TdmTask::~TdmTask() = default;

// The reference points into m_chains itself, so a builder finishes with one chain before it adds
// the next. Adding a name again replaces its chain.
DataChain& TdmTask::add(const QString& name, const QString& sql)
{
    DataChain& chain = m_chains[name];
    chain = MakeDataChain(this, name, sql);
    return chain;
}

// Looks up without inserting, so a misspelled name ends in an error that tells the name and not in
// an empty chain with null pointers.
const DataChain& TdmTask::Chain(const QString& name) const
{
    const auto it = m_chains.constFind(name);
    if (it == m_chains.constEnd())
        throw Error(QStringLiteral("dmTask has no list %1").arg(name));
    return *it;
}

TSystemSettings TdmTask::Settings() const
{
    // A source set from outside goes before the main window's settings. With neither, the default
    // values of TSystemSettings apply.
    if (SettingsSource)
        return SettingsSource();
    if (IMainWindow* main = MainWindow())
        return main->SystemSettings();
    return {};
}

void TdmTask::contactsChanged()
{
    // names of responsibles and participants are joined into these lists
    for (ClientDataSet* list : {&cdTask(), &cdContactInTask()}) {
        // A list in the middle of an insert or edit is passed over, so the refresh does not
        // disturb the row being typed. It shows the old names until it is read again.
        if (list->isActive() && list->state() == DataSet::State::Browse)
            list->refresh();
    }
}

QString TdmTask::TaskSelect()
{
    return latin(kTaskSelect);
}

// Joins up to three parts with AND: participant, rights and period. Each part adds its own
// parameters as it adds its text, so that both stay in step. An invalid start or end date gives an
// empty condition, which OpenTaskList takes as an order to leave the list closed.
TSQLBoundText TdmTask::TaskListCondition(const TTaskListFilter& Filter, qint64 ContactId, bool IsAdmin)
{
    TSQLBoundText c;
    if (!Filter.From.isValid() || !Filter.To.isValid())
        return c;
    QStringList parts;
    // An id of 0 or less means no participant filter. The responsible counts as a participant even
    // when he has no row in cm_ContactInTask.
    if (Filter.ParticipantId > 0) {
        parts << QStringLiteral("((cm_ContactInTask.Contact_id = :Participant_id) OR (cm_Task.Manager_ID = "
                                ":Participant_id))");
        c.Params.append({QStringLiteral("Participant_id"), QVariant(Filter.ParticipantId)});
    }
    const TSQLBoundText rights = RightsCondition(QStringLiteral("cm_Task.id"), kTaskRights, ContactId, IsAdmin);
    if (!rights.IsEmpty()) {
        parts << rights.Text;
        AppendSQLParams(c.Params, rights.Params);
    }
    QString period = latin(kPeriodOverlap);
    // The two extensions are joined with OR and end up inside the parentheses added below. Outside
    // them they would get around the participant and rights parts, and tasks the user may not read
    // would be listed.
    if (Filter.ShowAllFuture)
        period += QStringLiteral("\r\n OR (cm_Task.EndDateTime >= :Now)");
    // In SQL a comparison with null is not true, so a task without a state does not come in
    // through this branch; it is listed if another branch of the period matches.
    if (Filter.ShowAllOverdue)
        period += QStringLiteral("\r\n OR ((cm_TaskState.isFinish <> 1) AND (cm_Task.EndDateTime <= :Now))");
    parts << QStringLiteral("(") + period + QStringLiteral(")");
    // The last day counts in full: a filter from 5 March to 5 March runs from 00:00:00 to
    // 23:59:59. A task from 4 March 22:00 to 5 March 02:00 holds the period's start and is listed.
    c.Params.append({QStringLiteral("StartDate"), QVariant(QDateTime(Filter.From, QTime(0, 0)))});
    c.Params.append({QStringLiteral("EndDate"), QVariant(QDateTime(Filter.To, QTime(23, 59, 59)))});
    // :Now occurs in the text only with one of the two extensions, so it is added to the
    // parameters under the same condition.
    if (Filter.ShowAllFuture || Filter.ShowAllOverdue)
        c.Params.append({QStringLiteral("Now"), QVariant(Filter.Now.isValid() ? Filter.Now : nowToTheSecond())});
    c.Text = parts.join(QStringLiteral("\r\n AND "));
    return c;
}

// The filter is remembered even when it leaves the list closed. Extra is put in parentheses so
// that an OR inside it cannot loosen the other parts. BeforeOpen runs after the text and the
// parameters are set and before the reading, so it can still adjust the finished query.
void TdmTask::OpenTaskList(const TTaskListFilter& Filter, const TSQLBoundText& Extra,
                           const std::function<void(SqlQuery&)>& BeforeOpen)
{
    ClientDataSet& list = cdTask();
    list.close();
    m_lastFilter = Filter;
    TSQLBoundText c = TaskListCondition(Filter, CurrentUserID, CurrentUserIsAdmin);
    if (c.IsEmpty())
        return;
    if (!Extra.IsEmpty()) {
        c.Text += QStringLiteral("\r\n AND (") + Extra.Text + u')';
        AppendSQLParams(c.Params, Extra.Params);
    }
    list.provider()->setSql(TaskSelect() + QStringLiteral("\r\nWHERE ") + c.Text);
    BindSQLParams(*list.provider(), c.Params);
    if (BeforeOpen)
        BeforeOpen(*list.provider());
    list.open();
}

void TdmTask::OpenTask(qint64 TaskId)
{
    // the list's own condition over all dates, narrowed to the one task: the
    // rights of the user logged in still apply
    TTaskListFilter any;
    any.From = QDate(1900, 1, 1);
    any.To = QDate(2999, 12, 31);
    // OpenTaskList stores the filter it is given as the last one. Putting the former filter back
    // keeps the range from 1900 to 2999 from being taken for the period the user chose.
    const TTaskListFilter kept = m_lastFilter;
    TSQLBoundText one;
    one.Text = QStringLiteral("cm_Task.ID = :TaskID");
    one.Params.append({QStringLiteral("TaskID"), QVariant(TaskId)});
    OpenTaskList(any, one);
    m_lastFilter = kept;
}

void TdmTask::OpenParticipants(qint64 TaskId)
{
    ClientDataSet& list = cdContactInTask();
    // The parameter is read when the list opens, so the list has to be closed before another
    // task's id can take effect.
    list.close();
    list.provider()->paramByName(QStringLiteral("task_id")).setAsInteger(TaskId);
    list.open();
}

void TdmTask::OpenProcessItems(qint64 ProcessId)
{
    ClientDataSet& list = cdProcessItem();
    list.close();
    // Without a process, as with an id of 0, the parameter becomes -1. The list then opens with
    // its columns but no rows, and a grid or lookup on it still works.
    list.provider()->paramByName(QStringLiteral("Process_id")).setAsInteger(ProcessId > 0 ? ProcessId : -1);
    list.open();
}

void TdmTask::OpenProcessLinks(qint64 ProcessId)
{
    ClientDataSet& list = cdProcessItemLink();
    list.close();
    list.provider()->paramByName(QStringLiteral("Process_id")).setAsInteger(ProcessId > 0 ? ProcessId : -1);
    list.open();
}

// Shares m_trayTask with QueryTrayTasks, so whichever ran last decides which rows the query holds.
// This reading takes the user's own tasks as responsible that touch today: one from yesterday
// 22:00 to today 01:00 starts before the day's end and ends after its beginning, so it is
// included.
void TdmTask::OpenTrayTasks()
{
    SqlQuery& q = *m_trayTask;
    q.close();
    q.setConnection(&connection());
    q.setSql(TaskSelect()
             + QStringLiteral("\r\nWHERE (cm_Task.Manager_ID = :Manager_ID) AND (cm_Task.StartDateTime <= :DayEnd)"
                              " AND (:DayBegin <= cm_Task.EndDateTime)\r\nORDER BY cm_Task.StartDateTime"));
    const QDate today = QDate::currentDate();
    BindSQLParams(q, {{QStringLiteral("Manager_ID"), QVariant(qint64(CurrentUserID))},
                      {QStringLiteral("DayBegin"), QVariant(QDateTime(today, QTime(0, 0)))},
                      {QStringLiteral("DayEnd"), QVariant(QDateTime(today, QTime(23, 59, 59)))}});
    q.open();
}

// Lists that are already open are left as they are, with their rows and position. The names have
// to be ones that buildDictionaries registers, or Chain throws.
void TdmTask::OpenLookups()
{
    for (const char* name : {"TaskRole", "TaskState", "TaskType", "TaskResult", "TaskPriority", "Process"}) {
        ClientDataSet& list = *Chain(latin(name)).cd;
        if (!list.isActive())
            list.open();
    }
}

void TdmTask::ApplyObligatoryFields(const QString& List)
{
    KeepObligatoryFields(cdTask(), List);
}

// Changes the fields of the current row and leaves posting to the caller, so the row has to be in
// edit or insert state. A null StartCounter means that no timer runs, and nothing is touched.
// Empty work fields count as 0, and a data set without RealWorkSeconds gets the minutes alone.
void TdmTask::StopWorkTimer(DataSet& Task, const QDateTime& Now)
{
    Field& counter = Task.fieldByName(QStringLiteral("StartCounter"));
    if (counter.isNull())
        return;
    Field& work = Task.fieldByName(QStringLiteral("RealWork"));
    Field* seconds = Task.findField(QStringLiteral("RealWorkSeconds"));
    const TWorkTime before{work.isNull() ? 0 : int(work.asInteger()),
                           seconds && !seconds->isNull() ? int(seconds->asInteger()) : 0};
    const TWorkTime after = AddWorkTime(before, counter.asDateTime(), Now);
    work.setAsInteger(after.Minutes);
    if (seconds)
        seconds->setAsInteger(after.Seconds);
    // A filled StartCounter is the mark of a running timer, which TrayTaskRunning looks for.
    // Clearing it is also the change that taskBeforePost notices in order to emit
    // workTimerChanged. It comes last because the time run is computed from its value.
    counter.clear();
}

TTaskOptions TdmTask::Options() const
{
    return OptionsSource ? OptionsSource() : ReadTaskOptions();
}

void TdmTask::RestartAlarmTimer()
{
    m_alarmTimer->stop();
    // The options are read on each restart, so a changed check interval takes effect here and not
    // in a timer that is already running.
    m_alarmTimer->setInterval(AlarmIntervalMs(Options().AlarmCheckInterval));
    m_alarmTimer->start();
}

// Runs on the timer and is also called directly, at startup and after a failed reading. Without an
// open connection it returns quietly and leaves the timer as it is.
void TdmTask::tmrAlarmTimer()
{
    if (!dmConnection || !dmConnection->ADOConnection().isOpen())
        return;
    // no second tick while the query or its error box is running
    const bool running = m_alarmTimer->isActive();
    m_alarmTimer->stop();
    const bool read = RequeryAlarms(QDateTime(), TAlarmErrorReport::StatusStrip);
    // A direct call while the timer stands still does not start it. Where it was running, the full
    // interval counts again from the end of the query, however long that took.
    if (running)
        m_alarmTimer->start();
    // A failed reading tells nothing about what is due, so neither signal goes out and the
    // reminder window stays as it was.
    if (!read)
        return;
    const int due = m_alarm->recordCount();
    if (due > 0)
        emit alarmsDue(due);
    else
        emit alarmsNone();
}

// Returns whether the reminders were read. Controls are disabled while the query is closed and
// reopened, and both ways out enable them again, the failing one before any message is shown.
bool TdmTask::RequeryAlarms(const QDateTime& Now, TAlarmErrorReport Report)
{
    SqlQuery& q = *m_alarm;
    q.disableControls();
    try {
        q.close();
        q.setConnection(&connection());
        const TSQLBoundText rights =
            RightsCondition(QStringLiteral("cm_Task.id"), kTaskRights, CurrentUserID, CurrentUserIsAdmin);
        // The rights text goes into the author's branch, where %1 stands inside the closing
        // parenthesis. The responsible's branch has no rights condition, so he is reminded of his
        // tasks regardless. An empty condition replaces %1 with nothing.
        q.setSql(latin(kAlarmSelect).arg(rights.IsEmpty() ? QString() : QStringLiteral("\r\n    AND ") + rights.Text));
        TSQLParamList params = {{QStringLiteral("Contact_id"), QVariant(qint64(CurrentUserID))},
                                {QStringLiteral("Now"), QVariant(Now.isValid() ? Now : nowToTheSecond())}};
        AppendSQLParams(params, rights.Params);
        BindSQLParams(q, params);
        q.open();
    } catch (const Error& e) {
        q.enableControls();
        const QString text = TranslateText(QStringLiteral("msgUpdateAlarmError")) + u' ' + e.message();
        // The main window is sought just for reports to the status strip. Without one, the timer's
        // error is shown in a box too, so the message does not get lost.
        IMainWindow* main = Report == TAlarmErrorReport::StatusStrip ? MainWindow() : nullptr;
        if (!main) {
            ShowMessageDlg(text, mtError, MsgButtons::OK, 0);
            return false;
        }
        // the timer's work: no box over whatever the user is answering,
        // however often it fails
        main->SetStatusText(text);
        // A filled notice means that the strip shows an error of this query. It is emptied by the
        // next successful reading, and the retry below uses it to see whether there is still
        // something to do.
        m_alarmNotice = text;
        // a refresh that reads the database again reads the reminders too,
        // not only the timer's next tick: the line ends as the server answers
        RetryAfterRefresh(this, [this] {
            // The zero timer puts the retry off until control is back in the event loop, so the
            // query does not run inside the refresh that set it off. With this as context, the
            // call is dropped if the module is deleted first.
            QTimer::singleShot(0, this, [this] {
                if (!m_alarmNotice.isEmpty())
                    tmrAlarmTimer();
            });
        });
        return false;
    }
    q.enableControls();
    // read again: the line ends, unless another has been put over it
    EndStatusText(std::exchange(m_alarmNotice, QString()));
    // Sent after each successful reading, also with a count of 0, so that listeners can follow the
    // reminders going away.
    emit alarmsRequeried(q.recordCount());
    return true;
}

void TdmTask::SetTaskAlarm(qint64 TaskId, const QDateTime& Alarm, const QDateTime& Now)
{
    // each statement changes only the reminder that belongs to the user, and
    // only while it is due, as the reminders read it
    const QDateTime now = Now.isValid() ? Now : nowToTheSecond();
    // Author and responsible have separate reminders, and a user who is both may have just one of
    // them due. With AlarmDateTime 10:00, AlarmAuthorDateTime 15:00 and now 12:00, the second
    // statement moves the 10:00 one and the first leaves the 15:00 one alone. The column names put
    // into the text come from this loop; the values are bound as parameters.
    for (const char* column : {"AlarmAuthorDateTime", "AlarmDateTime"}) {
        const bool author = QLatin1String(column) == QLatin1String("AlarmAuthorDateTime");
        SqlQuery q(&connection());
        q.setSql(QStringLiteral("UPDATE cm_Task SET %1 = :Alarm WHERE cm_Task.ID = :id AND cm_Task.%2 = :CurrentUser "
                                "AND cm_Task.%1 <= :Now")
                     .arg(latin(column), author ? QStringLiteral("RecordCreator_id") : QStringLiteral("Manager_ID")));
        Param& alarm = q.paramByName(QStringLiteral("Alarm"));
        // The type is set by hand because a null value carries none. An invalid Alarm writes null,
        // which is not "<= :Now" in SQL, so that reminder is no longer due.
        alarm.setDataType(FieldType::DateTime);
        if (Alarm.isValid())
            alarm.setAsDateTime(Alarm);
        else
            alarm.setNull();
        q.paramByName(QStringLiteral("id")).setAsInteger(TaskId);
        q.paramByName(QStringLiteral("CurrentUser")).setAsInteger(CurrentUserID);
        BindSQLParams(q, {{QStringLiteral("Now"), QVariant(now)}});
        q.execSql();
    }
    if (dmModify)
        dmModify->TableChanged(QStringLiteral("cm_Task")); // lists holding the task read it again
}

// Also runs on workTimerChanged. With no visible icon the query is spared. Index 2 is the picture
// for a running timer and 1 the one for none.
void TdmTask::RefreshTrayIcon()
{
    if (!TaskTray || !TaskTray->iconVisible())
        return;
    QueryTrayTasks(QDate::currentDate(), nowToTheSecond());
    TaskTray->setIconIndex(TrayTaskRunning() ? 2 : 1);
}

// Takes the tasks of the day and the unfinished overdue ones in which the user is responsible or
// takes part, under the same rights as the list. Today has to be a valid date: an invalid one
// gives an empty condition, and the text would end in a bare AND.
void TdmTask::QueryTrayTasks(const QDate& Today, const QDateTime& Now)
{
    SqlQuery& q = *m_trayTask;
    q.close();
    q.setConnection(&connection());
    TTaskListFilter filter;
    filter.From = filter.To = Today;
    filter.ShowAllOverdue = true;
    filter.ParticipantId = CurrentUserID;
    filter.Now = Now;
    const TSQLBoundText c = TaskListCondition(filter, CurrentUserID, CurrentUserIsAdmin);
    q.setSql(TaskSelect() + QStringLiteral("\r\nWHERE (cm_Task.isTask = 1)\r\n AND ") + c.Text
             + QStringLiteral("\r\nORDER BY cm_Task.StartDateTime"));
    BindSQLParams(q, c.Params);
    q.open();
}

bool TdmTask::TrayTaskRunning() const
{
    SqlQuery& q = *m_trayTask;
    if (!q.isActive())
        return false;
    // Walks the shared query itself, so its position changes: it stops on the first row with a
    // running timer, or at the end. A query that has not been opened counts as no timer running.
    for (q.first(); !q.eof(); q.next())
        if (!q.fieldByName(QStringLiteral("StartCounter")).isNull())
            return true;
    return false;
}

// Refuses by throwing, so a hook that calls it before a save or delete stops the operation before
// anything is written.
void TdmTask::RequireProcessWriter()
{
    if (!CurrentUserIsAdmin)
        throw Error(TranslateText(QStringLiteral("msgOnlyAdminChangesProcesses")));
}

bool TdmTask::IsSameResultLinkError(const QString& Message)
{
    // the server names the index; SQLite names its columns
    const QString upper = Message.toUpper();
    // The comparison is in upper case on both sides. A SQLite text such as "UNIQUE constraint
    // failed: cm_ProcessItemLink.StartItem_id, cm_ProcessItemLink.TaskResult_id" matches the
    // second test, which depends on the order of the two columns in the index.
    return upper.contains(QStringLiteral("IX_CM_PROCESSITEMLINK"))
        || upper.contains(QStringLiteral("CM_PROCESSITEMLINK.STARTITEM_ID, CM_PROCESSITEMLINK.TASKRESULT_ID"));
}

// An empty text means that there is nothing to ask. The answer rests on LastChangeKind and the Old
// values that the data set's events recorded, so it speaks of the latest change, with the cursor
// still on that task.
QString TdmTask::NotificationQuestion() const
{
    const DataSet& task = cdTask();
    if (!task.isActive() || task.isEmpty() || LastChangeKind == 3 || LastChangeKind == 0)
        return {};
    // No question when one person is responsible, author and last editor at once, as there is
    // nobody else to tell. With author 5, editor 5 and responsible 5 the result is empty; with
    // responsible 7 the test goes on.
    const qint64 manager = idOf(task.fieldByName(QStringLiteral("Manager_ID")));
    if (manager == idOf(task.fieldByName(QStringLiteral("RecordCreator_id")))
        && manager == idOf(task.fieldByName(QStringLiteral("RecordModifier_id"))))
        return {};
    const QString name = task.fieldByName(QStringLiteral("Name")).asString();
    if (LastChangeKind == 1)
        return FormatPercentS(TranslateText(QStringLiteral("msgConfirmation%sNewTaskStatusChanged")), {name});
    // After an edit, a question comes up if the responsible, the name or the state differs from
    // the values kept before the edit. A change of, say, the dates alone asks nothing.
    if (manager == OldManagerId && name == OldTaskName
        && idOf(task.fieldByName(QStringLiteral("TaskState_ID"))) == OldTaskStateId)
        return {};
    return FormatPercentS(TranslateText(QStringLiteral("msgConfirmation%sTaskStatusChanged")), {name});
}

void TdmTask::buildTasks()
{
    // The condition 1 = 0 lets the list open with its columns and no rows before a filter has been
    // given. OpenTaskList later replaces the whole text.
    DataChain& chain = add(QStringLiteral("Task"), TaskSelect() + QStringLiteral("\r\nWHERE 1 = 0"));
    ClientDataSet& task = *chain.cd;
    declareDates(task, {"StatusChangedAt", "StartCounter", "StartDateTime", "EndDateTime", "CompletedDateTime",
                        "AlarmDateTime", "CreateDate", "EditDate", "AlarmAuthorDateTime"});
    MarkWrittenFields(task, kTaskWritten);
    // The fields are marked again once the query has delivered its columns, and the labels of
    // joined columns are translated at the same point, when those fields exist to be found.
    task.setAfterOpen([](DataSet& d) {
        MarkWrittenFields(d, kTaskWritten);
        d.fieldByName(QStringLiteral("Name")).setDisplayLabel(TranslateText(QStringLiteral("TaskName")));
        d.fieldByName(QStringLiteral("CompanyName")).setDisplayLabel(TranslateText(QStringLiteral("Company")));
        d.fieldByName(QStringLiteral("ProcessName")).setDisplayLabel(TranslateText(QStringLiteral("Process")));
    });
    // Keeps the values NotificationQuestion compares with later. They are taken before the edit
    // begins, since the fields then still hold the stored row.
    task.setBeforeEdit([this](DataSet& d) {
        OldTaskStateId = idOf(d.fieldByName(QStringLiteral("TaskState_ID")));
        OldManagerId = idOf(d.fieldByName(QStringLiteral("Manager_ID")));
        OldTaskName = d.fieldByName(QStringLiteral("Name")).asString();
    });
    // The kinds are 1 for a new row, 2 for an edited one and, in the delete handler, 3.
    task.setAfterInsert([this](DataSet&) { LastChangeKind = 1; });
    task.setAfterEdit([this](DataSet&) { LastChangeKind = 2; });
    task.setBeforePost([this](DataSet& d) { taskBeforePost(d); });
    NoteWrittenTable(task, QStringLiteral("cm_Task"));
    task.setAfterPost([this](DataSet&) { emit taskWritten(); });
    task.setBeforeDelete([](DataSet& d) {
        if (dmTask)
            dmTask->LastChangeKind = 3;
        // A user who is no administrator needs a right of at least 2 on the task. The refusal
        // aborts before DeleteRecord is reached, so neither the database nor the list loses the
        // row.
        if (!CurrentUserIsAdmin && dmAdmin
            && dmAdmin->GetRights(kTaskRights, idOf(d.fieldByName(QStringLiteral("ID"))), CurrentUserID) < 2) {
            ShowMessageDlg(TranslateText(QStringLiteral("cmdCantDeleteTask"),
                                         d.fieldByName(QStringLiteral("Name")).asString()),
                           mtWarning, MsgButtons::OK, 0);
            abortOperation();
        }
        dmModify->DeleteRecord(QStringLiteral("cm_Task"), d, TranslateText(QStringLiteral("msgDeleteTask")));
    });
    task.setAfterDelete([this](DataSet&) { emit taskWritten(); });
}

// Does the saving of a task row from within its post: stamps first, then the rights question, then
// the write with its follow-ups. An exception along the way leaves the post undone and the signal
// at the end unsent.
void TdmTask::taskBeforePost(DataSet& d)
{
    const Field& counter = d.fieldByName(QStringLiteral("StartCounter"));
    // Compared before the save and kept, because the signal that depends on it goes out after the
    // row is written.
    const bool counterChanged = counter.oldValue() != counter.value();
    const bool inserting = d.state() == DataSet::State::Insert;
    // the stamps of the author and of the last change
    Field& creator = d.fieldByName(QStringLiteral("RecordCreator_id"));
    const QDateTime now = nowToTheSecond();
    // An existing row without an author is treated like a new one here: whoever saves it becomes
    // its author, with the current time as its creation date.
    if (inserting || creator.isNull()) {
        creator.setAsInteger(CurrentUserID);
        d.fieldByName(QStringLiteral("CreateDate")).setAsDateTime(now);
        // the list shows the author's name at once, not after the next reading
        if (Field* name = d.findField(QStringLiteral("CreatorName")))
            name->setAsString(CurrentUserName);
    }
    d.fieldByName(QStringLiteral("RecordModifier_id")).setAsInteger(CurrentUserID);
    d.fieldByName(QStringLiteral("EditDate")).setAsDateTime(now);

    // the row, its rights and the project its process step moves are one
    // unit, written in the writer's transaction (so that no transaction is
    // open while the writer asks about a row changed meanwhile)
    Connection& db = connection();
    // Called ahead of SaveRecord so that a question to the user does not hold a transaction open
    // while it waits for the answer.
    if (dmAdmin)
        dmAdmin->AskRightsBeforeSave(inserting, kTaskRights, idOf(d.fieldByName(QStringLiteral("ID"))),
                                     idOf(d.fieldByName(QStringLiteral("Manager_ID"))));
    dmModify->SaveRecord(QStringLiteral("cm_Task"), d, {}, [&] {
        // The id is read inside the callback and not captured beforehand, because a new row may
        // get its key only when it is written.
        const qint64 id = idOf(d.fieldByName(QStringLiteral("ID")));
        if (dmAdmin)
            dmAdmin->SetRightsAfterPost(inserting, kTaskRights, id, idOf(d.fieldByName(QStringLiteral("Manager_ID"))),
                                        kTaskDataType, 0);
        // The process step moves the project when the task is created. Saving the same task again
        // later must not move it a second time, for the project may have gone on since.
        if (inserting)
            TdmSales::ApplyProcessItemToSale(db, idOf(d.fieldByName(QStringLiteral("Sale_id"))),
                                             idOf(d.fieldByName(QStringLiteral("ProcessItem_id"))));
    });
    // RefreshTrayIcon answers this signal by reading the tasks from the database, so the new
    // counter has to be saved by then.
    if (counterChanged)
        emit workTimerChanged();
}

void TdmTask::buildParticipants()
{
    DataChain& chain = add(QStringLiteral("ContactInTask"), latin(kContactInTask));
    ClientDataSet& list = *chain.cd;
    // Until OpenParticipants binds a task, the parameter is -1 and an opened list is empty.
    chain.qr->paramByName(QStringLiteral("task_id")).setAsInteger(-1);
    MarkWrittenFields(list, kContactInTaskWritten);
    list.setAfterOpen([](DataSet& d) {
        MarkWrittenFields(d, kContactInTaskWritten);
        // The bit is added to the tag with OR, so other marks already kept in the tag survive.
        if (Field* id = d.findField(QStringLiteral("ID")))
            id->setTag(id->tag() | 1); // not copied
        if (Field* mail = d.findField(QStringLiteral("EmailAddress1")))
            mail->setDisplayLabel(TranslateText(QStringLiteral("E-mail")));
    });
    // A new participant takes the id of the task the list stands on. With the task list closed or
    // empty, Task_id stays as it is and has to come from the code that adds the row.
    list.setAfterInsert([this](DataSet& d) {
        const ClientDataSet& task = cdTask();
        if (task.isActive() && !task.isEmpty())
            d.fieldByName(QStringLiteral("Task_id")).setValue(task.fieldByName(QStringLiteral("ID")).value());
    });
    list.setBeforePost([this](DataSet& d) { participantBeforePost(d); });
    NoteWrittenTable(list, QStringLiteral("cm_ContactInTask"));
    list.setBeforeDelete([](DataSet& d) {
        dmModify->DeleteRecord(QStringLiteral("cm_ContactInTask"), d,
                               TranslateText(QStringLiteral("msgDeleteContactInTask")));
    });
}

void TdmTask::participantBeforePost(DataSet& d)
{
    // the participant's rights follow his saved row, in the row's own
    // transaction (none stays open while the writer asks about a row
    // changed meanwhile)
    TdmModify::AlsoWriteCallback rights;
    // Editing an existing participant passes an empty callback and leaves rights alone. The lambda
    // holds d by reference, which is sound because SaveRecord is given it and finishes within this
    // call.
    if (d.state() == DataSet::State::Insert)
        rights = [this, &d] {
            grantParticipantRights(idOf(d.fieldByName(QStringLiteral("Task_id"))),
                                   idOf(d.fieldByName(QStringLiteral("Contact_id"))));
        };
    dmModify->SaveRecord(QStringLiteral("cm_ContactInTask"), d, {}, rights);
}

void TdmTask::grantParticipantRights(qint64 TaskId, qint64 ContactId)
{
    const TSystemSettings settings = Settings();
    // Ends early when neither setting asks for rights or when an id is missing, which idOf reports
    // as 0.
    if (!dmAdmin || TaskId <= 0 || ContactId <= 0
        || !(settings.SetReadAccessAfterInsert || settings.SetWriteAccessAfterInsert))
        return;
    // The list is refreshed before the search because being found in it decides whether the
    // contact is a user. A participant from a customer's company, who has no login, ends at the
    // search below and gets no rights rows.
    dmAdmin->RefreshUserLists();
    SqlQuery& users = dmAdmin->qrAdmUser();
    // a worker another user added since the list was read is a user too
    if (!locateRereading(users, QStringLiteral("ID"), QVariant(ContactId)))
        return; // not a user: no rights rows
    dmAdmin->GrantAtLeast(kTaskRights, TaskId, ContactId, settings.SetReadAccessAfterInsert,
                          settings.SetWriteAccessAfterInsert);
}

void TdmTask::buildDictionaries()
{
    // One row per dictionary: chain name, query, key of the delete question and written columns.
    // The joined TaskTypeName of the results is missing from its written list because it belongs
    // to cm_TaskType, and the join there leaves out results without an existing type.
    const struct
    {
        const char* name;
        const char* sql;
        const char* deleteKey;
        QStringList written;
    } lists[] = {
        {"TaskState", "SELECT * FROM cm_TaskState ORDER BY Name", "msgDeleteTaskState",
         {QStringLiteral("Name!40"), QStringLiteral("Color"), QStringLiteral("Description"),
          QStringLiteral("isFinish"), QStringLiteral("isStart")}},
        {"TaskType", "SELECT * FROM cm_TaskType ORDER BY Name", "msgDeleteTaskType",
         {QStringLiteral("Name!40"), QStringLiteral("Description")}},
        {"TaskResult",
         "SELECT cm_TaskResult.*, cm_TaskType.Name AS TaskTypeName FROM cm_TaskResult, cm_TaskType\r\n"
         "WHERE cm_TaskType.id = cm_TaskResult.TaskType_id\r\nORDER BY cm_TaskResult.Name",
         "msgDeleteTaskResult", {QStringLiteral("Name!40"), QStringLiteral("TaskType_id!")}},
        {"TaskPriority", "SELECT * FROM cm_TaskPriority ORDER BY OrderNumber", "msgDeleteTaskPriority",
         {QStringLiteral("Name!50"), QStringLiteral("OrderNumber!")}},
        {"TaskRole", "SELECT * FROM cm_TaskRole ORDER BY Name", "msgDeleteTaskRole",
         {QStringLiteral("Name!40"), QStringLiteral("Description")}},
        {"Process", "SELECT id, Name, Description FROM cm_Process ORDER BY Name", "msgDeleteProcess",
         {QStringLiteral("Name!50"), QStringLiteral("Description")}},
    };
    for (const auto& l : lists) {
        DataChain& chain = add(latin(l.name), latin(l.sql));
        WriterHooks hooks;
        if (QLatin1String(l.name) == QLatin1String("TaskState")) {
            // told once the row is posted or gone: a listener reads the
            // states through this very list, which is still in the middle
            // of its post (or delete) while the row is written
            chain.cd->setAfterPost([this](DataSet&) { emit taskStatesChanged(); });
            chain.cd->setAfterDelete([this](DataSet&) { emit taskStatesChanged(); });
            // Both flags start as 0 and not as null. The overdue condition compares isFinish with
            // 1, and a null would make that comparison fail, so tasks in such a state would drop
            // out of it.
            chain.cd->setOnNewRecord([](DataSet& d) {
                d.fieldByName(QStringLiteral("isFinish")).setAsInteger(0);
                d.fieldByName(QStringLiteral("isStart")).setAsInteger(0);
            });
        }
        // Changing processes is for administrators, so this dictionary gets the check before
        // saving and before deleting. The others are wired with empty hooks.
        if (QLatin1String(l.name) == QLatin1String("Process")) {
            hooks.BeforeSave = [](DataSet&) { RequireProcessWriter(); };
            hooks.BeforeDelete = [](DataSet&) { RequireProcessWriter(); };
        }
        // The table name is made from the chain name: "TaskRole" becomes "cm_TaskRole". A
        // dictionary whose table does not follow this pattern cannot be added to the array as it
        // stands.
        WireRecordWriter(*chain.cd, QLatin1String("cm_") + latin(l.name), l.written, latin(l.deleteKey), hooks);
    }
    if (DatasetsChangeTimes) {
        // the results carry their type's name
        DatasetsChangeTimes->RegisterLookup(&cdTaskType(), &cdTaskResult());
    }
}

void TdmTask::buildProcesses()
{
    // The steps and the links are part of a process, so both tables get the same administrator
    // check as the process list itself.
    WriterHooks writerOnly;
    writerOnly.BeforeSave = [](DataSet&) { RequireProcessWriter(); };
    writerOnly.BeforeDelete = [](DataSet&) { RequireProcessWriter(); };
    DataChain& items = add(QStringLiteral("ProcessItem"), latin(kProcessItem));
    // an empty list until a process is chosen (the editors' lookups may open it first)
    items.qr->paramByName(QStringLiteral("Process_id")).setAsInteger(-1);
    // A new step begins with a duration and a delay of 0, so both columns hold numbers even if the
    // user leaves them alone.
    items.cd->setOnNewRecord([](DataSet& d) {
        d.fieldByName(QStringLiteral("duration")).setAsInteger(0);
        d.fieldByName(QStringLiteral("TaskDelay")).setAsInteger(0);
    });
    WireRecordWriter(*items.cd, QStringLiteral("cm_ProcessItem"),
                     {QStringLiteral("Name!120"), QStringLiteral("TaskType_id!"), QStringLiteral("duration"),
                      QStringLiteral("Process_id"), QStringLiteral("responsible_id"), QStringLiteral("X"),
                      QStringLiteral("Y"), QStringLiteral("W"), QStringLiteral("H"), QStringLiteral("isNew"),
                      QStringLiteral("TaskDelay"), QStringLiteral("SaleState_id"), QStringLiteral("SaleStage_id"),
                      QStringLiteral("StopStage_id"), QStringLiteral("FileName:200"), QStringLiteral("FileImage")},
                     QStringLiteral("msgDeleteProcessItem"), writerOnly);

    DataChain& links = add(QStringLiteral("ProcessItemLink"), latin(kProcessItemLink));
    // As with the steps, -1 keeps the list empty until OpenProcessLinks binds a process.
    links.qr->paramByName(QStringLiteral("Process_id")).setAsInteger(-1);
    const QStringList written = {QStringLiteral("StartItem_id"), QStringLiteral("FinishItem_id"),
                                 QStringLiteral("TaskResult_id!"), QStringLiteral("StartPoint"),
                                 QStringLiteral("EndPoint")};
    WireRecordWriter(*links.cd, QStringLiteral("cm_ProcessItemLink"), written, QStringLiteral("msgDeleteProcessItemLink"),
                     writerOnly);
    // a second link of one step for the same result is refused by the index
    // (also one another user gave the step meanwhile); the row stays as the
    // user chose it, for his link dialog to offer another result
    links.cd->setBeforePost([](DataSet& d) {
        // This handler, set after WireRecordWriter, makes the administrator check and the save
        // itself. The save has to happen here so that its error can be caught and told in words.
        RequireProcessWriter();
        try {
            dmModify->SaveRecord(QStringLiteral("cm_ProcessItemLink"), d);
        } catch (const Error& e) {
            // the engine's own text names the index; the message is in words
            const auto* refused = dynamic_cast<const DatabaseError*>(&e);
            // A database error is judged by the server's own text, other errors by their message.
            // Whatever is not the duplicate link is thrown on unchanged, so unrelated failures are
            // not reported as a repeated result.
            if (!IsSameResultLinkError(refused ? refused->serverText() : e.message()))
                throw;
            ShowMessageDlg(TranslateText(QStringLiteral("msgProcessSameResultIsNotAllowed")), mtWarning,
                           MsgButtons::OK, 0);
            // Aborting after the message ends the post without a second error and leaves the row
            // in its insert or edit state.
            abortOperation();
        }
    });
}

} // namespace vcrm

#include "moc_TdmTask.cpp"
