#pragma once

#include "core/DataChain.h"
#include "core/SystemSettings.h"
#include "core/sql/TSQLBoundText.h"
#include "tasks/TaskOptions.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

namespace vcrm {

class ClientDataSet;
class Connection;
class DataSet;
class SqlQuery;
class TCoolTrayIcon;

// What the task list shows: the tasks meeting the days From to To (whole
// days), with ShowAllOverdue also every unfinished task whose end has
// passed, with ShowAllFuture every task ending now or later; only the tasks
// ParticipantId takes part in or is responsible for (0: everybody's).
struct TTaskListFilter
{
    QDate From;
    QDate To;
    bool ShowAllOverdue = false;
    bool ShowAllFuture = false;
    qint64 ParticipantId = 0;
    QDateTime Now; // invalid: the current time
};

// Where RequeryAlarms tells of a failed reading: in a box (the user asked
// for it), or in the main window's status strip (the timer's reading).
enum class TAlarmErrorReport { Box, StatusStrip };

// The tasks' data module: the task list, the participants of the current
// task, the task dictionaries (states, types, results, priorities, roles),
// the business processes with their steps and links, and today's tasks of
// the user. Every list is a chain (provider query, client dataset, data
// source) whose before-post and before-delete handlers are the only way its
// rows reach the database.
class TdmTask : public QObject
{
    Q_OBJECT
public:
    explicit TdmTask(QObject* parent = nullptr);
    ~TdmTask() override;

    // The chain of a list by its name without prefix ("Task", "TaskState").
    const DataChain& Chain(const QString& name) const;

    ClientDataSet& cdTask() const { return *Chain(QStringLiteral("Task")).cd; }
    DataSource& dsTask() const { return *Chain(QStringLiteral("Task")).ds; }
    ClientDataSet& cdContactInTask() const { return *Chain(QStringLiteral("ContactInTask")).cd; }
    DataSource& dsContactInTask() const { return *Chain(QStringLiteral("ContactInTask")).ds; }
    ClientDataSet& cdTaskState() const { return *Chain(QStringLiteral("TaskState")).cd; }
    DataSource& dsTaskState() const { return *Chain(QStringLiteral("TaskState")).ds; }
    ClientDataSet& cdTaskType() const { return *Chain(QStringLiteral("TaskType")).cd; }
    DataSource& dsTaskType() const { return *Chain(QStringLiteral("TaskType")).ds; }
    ClientDataSet& cdTaskResult() const { return *Chain(QStringLiteral("TaskResult")).cd; }
    ClientDataSet& cdTaskPriority() const { return *Chain(QStringLiteral("TaskPriority")).cd; }
    ClientDataSet& cdTaskRole() const { return *Chain(QStringLiteral("TaskRole")).cd; }
    ClientDataSet& cdProcess() const { return *Chain(QStringLiteral("Process")).cd; }
    ClientDataSet& cdProcessItem() const { return *Chain(QStringLiteral("ProcessItem")).cd; }
    ClientDataSet& cdProcessItemLink() const { return *Chain(QStringLiteral("ProcessItemLink")).cd; }
    // Today's tasks of the user logged in (OpenTrayTasks).
    SqlQuery& qrTrayTask() const { return *m_trayTask; }

    // The SELECT of the task list without a condition: every column of the
    // list, joined to the task from its states, types, people, project,
    // company, campaign, process and participants. Callers append " WHERE "
    // and a condition.
    static QString TaskSelect();
    // The list condition of a filter with every value bound (StartDate the
    // start of From, EndDate the end of To, Now, Participant_id) and the read
    // rights of ContactId unless IsAdmin. Empty dates give no condition.
    static TSQLBoundText TaskListCondition(const TTaskListFilter& Filter, qint64 ContactId, bool IsAdmin);
    // Reopens the task list for the filter, for the user logged in (and an
    // extra condition, from the filter box, when not empty). The list stays
    // closed when a date is missing. BeforeOpen, when given, is called with
    // the list's query, its statement and values set, just before it opens.
    void OpenTaskList(const TTaskListFilter& Filter, const TSQLBoundText& Extra = {},
                      const std::function<void(SqlQuery&)>& BeforeOpen = {});
    // Reopens the task list on one task, whatever the filter (an empty list
    // when there is none or the user may not read it).
    void OpenTask(qint64 TaskId);
    // The filter the list was opened with last (today only before that).
    const TTaskListFilter& LastTaskListFilter() const { return m_lastFilter; }

    // Reopens the participants of a task, the steps and the links of a
    // process (0: an empty list).
    void OpenParticipants(qint64 TaskId);
    void OpenProcessItems(qint64 ProcessId);
    void OpenProcessLinks(qint64 ProcessId);
    // Reopens today's tasks of the user logged in.
    void OpenTrayTasks();
    // Opens the task dictionaries and the processes when closed.
    void OpenLookups();

    // The system's required task fields ("#Name#Type_id#"), applied now and
    // after every later opening of the task list.
    void ApplyObligatoryFields(const QString& List);

    // Stops the work timer of the task row being edited: the time since
    // StartCounter is added to RealWork (whole minutes) and RealWorkSeconds
    // (the seconds left over, so short runs add up), StartCounter cleared.
    // The one place a running timer is stopped.
    static void StopWorkTimer(DataSet& Task, const QDateTime& Now);

    // --- reminders
    // The due reminders of the user logged in, as RequeryAlarms read them.
    SqlQuery& qrAlarm() const { return *m_alarm; }
    // Ticks every reminder interval once RestartAlarmTimer started it.
    QTimer& tmrAlarm() const { return *m_alarmTimer; }
    // Stops the reminder timer and starts it with the interval of the settings.
    void RestartAlarmTimer();
    // The timer's tick (start-up calls it once too): while the database is
    // connected, RequeryAlarms with the timer paused, then alarmsDue with
    // the number of due reminders, or alarmsNone.
    void tmrAlarmTimer();
    // Reopens qrAlarm: the tasks whose responsible is the user and whose
    // reminder time has come, and those whose author he is, whose author's
    // reminder time has come and which he may still read. An error is shown
    // (in a box, or for the timer's reading in the main window's status
    // strip, which the next good reading clears) and gives false. Now: the
    // current time when invalid.
    bool RequeryAlarms(const QDateTime& Now = QDateTime(), TAlarmErrorReport Report = TAlarmErrorReport::Box);
    // Sets the user's own reminder times of a task (the responsible's when
    // he is the responsible, the author's when he is the author) to Alarm; an
    // invalid Alarm switches them off. Only a reminder due at Now (the
    // current time when invalid) is one the user was reminded of: a time
    // still ahead (his other reminder of the task, or one another user set
    // meanwhile) is left as it is.
    void SetTaskAlarm(qint64 TaskId, const QDateTime& Alarm, const QDateTime& Now = QDateTime());
    // Where the reminders and the tray read the general settings; the user's
    // stored settings by default.
    std::function<TTaskOptions()> OptionsSource;
    TTaskOptions Options() const;

    // --- the task tray icon
    // The main window's task tray icon while there is one (not owned).
    QPointer<TCoolTrayIcon> TaskTray;
    // While the tray icon is shown: reads today's tasks of the user into
    // qrTrayTask (QueryTrayTasks) and shows image 2 when one of them has its
    // work timer running, else image 1.
    void RefreshTrayIcon();
    // Reopens qrTrayTask with the tasks of the user (responsible or taking
    // part) meeting Today or overdue and unfinished, that he may read, by
    // their start.
    void QueryTrayTasks(const QDate& Today, const QDateTime& Now);
    // Whether one row of qrTrayTask has its work timer running.
    bool TrayTaskRunning() const;
    // Processes, their steps and links are written by administrators only:
    // throws Error for anybody else. Every write of them checks it.
    static void RequireProcessWriter();

    // Whether a database error is the violation of the one-link-per-step-and-
    // result index, on either engine.
    static bool IsSameResultLinkError(const QString& Message);

    // What the module knows of the last change of the task list: 1 insert
    // started, 2 edit started, 3 delete begun; and the task's state,
    // responsible and name when its edit began.
    int LastChangeKind = 0;
    qint64 OldTaskStateId = 0;
    qint64 OldManagerId = 0;
    QString OldTaskName;
    // The translated question to ask after the last post whether the
    // responsible should be told of it, or empty when nothing changed that
    // concerns him (a new task he made himself, an edit that left his name,
    // the task's name and state as they were, a delete).
    QString NotificationQuestion() const;

    // Where the write rules read the system settings; by default the main
    // window's (all defaults without one).
    std::function<TSystemSettings()> SettingsSource;
    TSystemSettings Settings() const;

signals:
    // A post changed the running work timer (started or stopped).
    void workTimerChanged();
    // A task state was written or deleted (the status panel follows).
    void taskStatesChanged();
    // A task row was written or deleted.
    void taskWritten();
    // A tick found reminders due (Count of them) or none.
    void alarmsDue(int Count);
    void alarmsNone();
    // qrAlarm was read again (Count rows).
    void alarmsRequeried(int Count);

private:
    DataChain& add(const QString& name, const QString& sql);
    void buildTasks();
    void buildParticipants();
    void buildDictionaries();
    void buildProcesses();
    void taskBeforePost(DataSet& d);
    void participantBeforePost(DataSet& d);
    void grantParticipantRights(qint64 TaskId, qint64 ContactId);
    void contactsChanged();

    QHash<QString, DataChain> m_chains;
    SqlQuery* m_trayTask = nullptr; // child
    SqlQuery* m_alarm = nullptr;    // child
    QTimer* m_alarmTimer = nullptr; // child
    QString m_alarmNotice; // the status strip's line telling the timer's reading failed
    TTaskListFilter m_lastFilter;
};

extern TdmTask* dmTask;

} // namespace vcrm
