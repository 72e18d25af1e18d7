#pragma once

#include "callcentre/CallCenterGlobals.h"
#include "callcentre/TCallDetails.h"
#include "platform/store/StoredValues.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <memory>
#include <thread>

class QTimer;

namespace vcrm {

class CallCenterMessageWindow;
class CallCenterSession;
class ICallCenterDial;
class ICallDetailsFrame;
class TCoolTrayIcon;

// The one object through which the program uses the call centre: the
// workstation's settings (Settings.ini [CallCenterClient]), the connection
// (the ORB, this user's operator, the workstation's line and the listeners),
// the operator's status, the call events and the registration of calls, and
// the call tabs and dial panel of the extra panel. Main thread only.
//
// A lost server is noticed by a failing remote call or by a check every few
// seconds that runs off the main thread: the processor then counts as
// disconnected, says so once in the status bar and makes no remote call until
// the next Connect.
class TCallProcessor : public QObject
{
    Q_OBJECT

public:
    // What a balloon said last (the tray shows it only where there is one).
    struct Balloon
    {
        QString title;
        QString text;
    };

    // A call as the processor keeps what belongs to it: the server
    // connection it came on (ConnectionGeneration) and the server's id of
    // it. A restarted server gives the same ids again to other callers.
    struct TCallKey
    {
        quint64 Connection = 0;
        int CallID = 0;
        friend bool operator==(const TCallKey&, const TCallKey&) = default;
        friend size_t qHash(const TCallKey& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.Connection, key.CallID);
        }
    };

    TCallProcessor();
    ~TCallProcessor() override;

    // ---- settings
    bool Enabled = false;
    int ServerType = 0;
    QString ServerName;
    int IncomingCallPhoneType = 0, IncomingCallTaskType = 0, IncomingCallTaskPriority = 0,
        IncomingCallTaskState = 0, IncomingCallTaskResult = 0, IncomingCallTaskContactRole = 0;
    int OutgoingCallPhoneType = 0, OutgoingCallTaskType = 0, OutgoingCallTaskPriority = 0,
        OutgoingCallTaskState = 0, OutgoingCallTaskResult = 0, OutgoingCallTaskContactRole = 0;
    bool SwitchToPause = true, ShowTrayToolTip = true, FixInnerIncomingCalls = true, FixInnerOutgoingCalls = true,
         AutoCompleteCalls = true;

    static QString GetSettingsFileName();
    // Reads the 21 keys, then Connect(TapiDevice); false when the file cannot
    // be read (no Connect then).
    bool LoadSettings();
    bool SaveSettings();

    // ---- connection
    // Disconnects, then connects when Enabled: true when not enabled or
    // connected; a failure is shown and leaves the processor disconnected.
    bool Connect(int LineID);
    // Releases line, operator and ORB; never throws. A lost server gets no
    // remote call.
    void Disconnect();
    void OpenLine(int LineID);
    // The id of the line asked for last (kept across a loss and a failed
    // connect): the one the options' OK opens again; -1 before any.
    int LastLineID() const { return m_lineId; }
    // The name that line had on the server when it was last opened; empty
    // when it never opened.
    QString LastLineName() const { return m_lineName; }
    void CloseLine();
    CallCenter::Operators_ptr GetOperators(); // nil on any failure; caller owns
    CallCenter::Lines_ptr GetLines();
    int GetDeviceID();
    bool IsConnected(bool CheckEnabled);
    // IsConnected; when false says "ccCallCenterConnectionLost" in an error box.
    bool CheckConnection(bool CheckEnabled);
    // Enabled, the line open and the server not lost, asking the server
    // nothing: what the views check on every refresh (a lost server is
    // noticed by the background check and by failing calls).
    bool HasLine() const;
    // Whether the server is a distributed one; asked once per connection.
    bool IsDistributed();
    CallCenter::Operator_ptr Operator() const; // not owned; nil without one
    CallCenter::Line_ptr Line() const;         // not owned; nil without one
    // The server went away: disconnected from now on, told once.
    void ConnectionLost();
    bool IsLost() const { return m_lost; }
    // How often the background check runs while connected (0 stops it).
    void SetCheckInterval(int Milliseconds);

    // ---- operator status
    void SetOperatorStatus(int Status);
    void ChangeStatusAuto(int Status);
    // The operator's status, -1 without a connection.
    int OperatorStatus();
    static QString GetStatusCaption(int Status);
    void ShowStatusTip(int Status);
    void ShowIncomingCallTip(const QString& Number);
    const Balloon& LastBalloon() const { return m_lastBalloon; }
    static bool IsInnerNumber(const QString& Number);

    // ---- the messages of the listeners
    void WndProc(int Message, qint64 WParam, qint64 LParam);
    void ShowServerError(CallCenter::Base_ptr Source);

    // ---- call tabs and dial panel
    void OpenCallDetails(const TCallDetails& Details);
    // The tab of a call no server knows, typed in by hand: it belongs to no
    // server connection (TypedInConnection), so no server is asked about it
    // or told of it, and no call of a server is ever taken for it.
    void OpenTypedInCallDetails(const TCallDetails& Details);
    static constexpr quint64 TypedInConnection = ~quint64(0); // never a connection's number
    ICallDetailsFrame* FindCallDetails(int CallID);
    // Whether the call tab belongs to the server connection of now. A tab
    // left from an earlier connection (the server restarted, the options
    // were changed) serves only for registering what was typed in it: a call
    // id of the new server is another call.
    bool IsCurrentCallTab(const QObject* Tab) const;
    // Changes with every connect and disconnect.
    quint64 ConnectionGeneration() const { return m_connectionGeneration; }
    // The connection the call tab's call came on; 0 for a tab the processor
    // did not open.
    quint64 TabConnection(const QObject* Tab) const;
    // The call tab shown on that tab sheet of the extra panel.
    ICallDetailsFrame* FindCallDetailsBySheet(const QObject* Sheet);
    ICallDetailsFrame* FindCallDetailsByHoldType(std::initializer_list<THoldType> HoldTypes);
    ICallDetailsFrame* FindActiveCallDetails();
    QList<ICallDetailsFrame*> CallDetailsList();
    void ShowCurrentCall();
    // Refreshes every call tab and the dial panel now.
    void RefreshViews();
    // Refreshes them soon, at most once a frame however many events ask: a
    // burst of line events costs one refresh per frame, not one per event.
    void RequestRefresh();
    bool RefreshPending() const;

    // What a call's tab shows of the call, as the server said it last.
    struct TCallStatus
    {
        bool Exists = false;
        bool Alive = false;
        bool Offering = false;
        bool Active = false;
        int HoldType = htNone;
    };
    // The call's status; the server is asked only when an event or a command
    // of ours may have changed it since it was last read (nothing is asked
    // without a line, and the status is then that of a dead call).
    TCallStatus CallStatus(int CallID);
    // The next CallStatus of the call asks the server again.
    void ForgetCallStatus(int CallID);
    ICallCenterDial* DialFrame();
    void ShowDialFrame(int CallID, TDialSubjectType SubjectType, int SubjectID, const QString& Phone, int TaskID);
    void CloseDialFrame(int CallID, bool Force);
    // What the operator dials from the dial panel: it belongs to that dial,
    // the call the panel has now or the one the server makes for it, and ends
    // with it (connected, busy, redirected, finished, cancelled, or the
    // connection gone); no other call takes its contact or company.
    void SetDialContext(TDialSubjectType SubjectType, int SubjectID, const QString& Phone);
    void ResetDialContext();
    TDialSubjectType DialSubjectType() const { return m_dialSubjectType; }
    int DialSubjectID() const { return m_dialSubjectID; }
    QString DialPhone() const { return m_dialPhone; }
    void DialTask(int TaskID);
    // The options and operators dialogs come with their own windows.
    bool ShowOptions(int PageIndex);
    int SelectOperator();

    // ---- database helpers (bound statements)
    bool TaskExists(int TaskID);
    bool SelectFieldValues(const QString& Sql, const QVariantMap& Params, const QStringList& FieldNames,
                           QVariantList& Values);
    bool SelectTaskFieldValues(int TaskID, const QStringList& FieldNames, QVariantList& Values);
    bool GetTaskContact(int TaskID, int& ContactID, int& IsWorker);
    QString GetContactPhone(int ContactID);
    QString GetCompanyPhone(int CompanyID);

    // ---- call events (TCallProcessorEvents.cpp)
    void DoCallEvent(int EventType, int CallID);
    int GetHoldType(int CallID);
    void SetHoldType(int CallID, THoldType HoldType);
    int GetCallTaskID(int CallID);
    void AutoCompleteCall(int CallID);

    // ---- registration (TCallProcessorRegistration.cpp)
    // Registers a completed call of the connection of now; false for a call
    // whose registration is already running, and when the operator would
    // not open the Tasks section for the call's task (nothing of the call
    // written: its tab keeps what he typed). A failure of the database is
    // thrown; the operator's status is then back as it was.
    bool RegisterCall(const TCallDetails& Details);
    // The same for a call of that connection. A call of an earlier one (its
    // tab outlived a restart or a change of server) is written from what its
    // tab holds and what the program kept of it: no server is asked or told
    // anything, its id there now names another call.
    bool RegisterCall(const TCallDetails& Details, quint64 Connection);
    bool CreateCompanyFromCall(TCallDetails& Details);
    bool CreateContactFromCall(TCallDetails& Details);
    bool EnsurePhoneType(int PhoneTypeID);
    bool AddPhoneFromCall(TCallDetails& Details);
    // The new task's id, or -1; Refused (when given) says whether the
    // operator would not open the Tasks section for it.
    int CreateTaskFromCall(const TCallDetails& Details, bool* Refused = nullptr);
    // 1 written, 0 cancelled or refused, -1 the task cannot take it;
    // Refused as for CreateTaskFromCall.
    int UpdateTaskFromCall(int TaskID, const TCallDetails& Details, bool* Refused = nullptr);

    // Runs a step that talks to the server: a failing remote call marks the
    // connection lost instead of reaching the user once per event.
    template<typename Step>
    bool remote(Step step);

    // What a call to the server works with: references of its own to the
    // server's objects of the connection of now (nil where there is none).
    struct TServer
    {
        Orb orb;
        CallCenter::Environment_var Environment;
        CallCenter::Operator_var Operator;
        CallCenter::Line_var Line;
    };
    // Every call to the server goes through here: `work(const TServer&)`
    // runs off the interface thread (AwaitCallCenterServer) while the windows
    // answer, and after a while the wait window names the server; its
    // Cancel throws PeerWaitCancelled, and nothing the work was to bring is
    // used. So `work` owns what it uses (values, the TServer given). A
    // failure of the server is thrown here; the server's messages that come
    // meanwhile are handled after, in order.
    template<typename Work>
    auto ask(Work work);
    // ask() inside remote(): its result, or `fallback` when the server is
    // lost or fails (it counts lost then). Cancel is thrown.
    template<typename Result, typename Work>
    Result askOr(Result fallback, Work work);
    // The same for a work without result: false when lost or failed.
    template<typename Work>
    bool tell(Work work);
    // The server the connection of now talks to, as the wait window names it.
    QString ServerHost() const { return m_serverHost; }

signals:
    // The connection came or went (after Connect, Disconnect, a loss).
    void connectionChanged();
    // A call event of the protocol's members arrived and is being handled.
    void callEventArrived(int EventType, int CallID);

private:
    // The settings of Settings.ini by name, as the fields hold them.
    QList<std::pair<QString, QVariant>> settingValues() const;
    StoredValues m_stored; // as last read or written

    void HandleIncomingCall(int CallID);
    void HandleIncomingCallConnected(int CallID);
    void HandleRedirectingID(int CallID);
    void HandleOutgoingCall(int CallID);
    void HandleOutgoingCallConnected(int CallID);
    void HandleOutgoingCallBusy(int CallID);
    void HandleRedirectionID(int CallID);
    void HandleCallerID(int CallID);
    void HandleCalledID(int CallID);
    void HandleHandset(int CallID);
    void HandleCallFinished(int CallID);
    void HandleForwardState(int CallID);
    // The dial panel, when it belongs to the connection of now: a panel of an
    // earlier one is closed (its call and what was dialled there belong to
    // another server), so a call of this server gets a fresh panel.
    ICallCenterDial* currentDialPanel();
    // AddPhoneFromCall as a step the registration may skip: why it was
    // skipped, or empty.
    QString addPhoneOrSkip(TCallDetails& Details);
    // The panel's call is CallID, of the connection of now.
    void giveDialCall(ICallCenterDial* Dial, int CallID);
    // The call ended or the server dropped it: the dial context and the dial
    // panel let it go.
    void forgetEndedCall(int CallID);
    // Whether the dial context belongs to this call of the connection of now
    // (a dial the server has not yet given an id belongs to the next one).
    bool dialedFor(int CallID) const;

    void remoteFailed(const CORBA::SystemException& error);
    // The references of the connection of now, for a call to the server.
    TServer server() const;
    // Disconnect; the server is told only when `tellServer`.
    void closeConnection(bool tellServer);
    // A message of the listeners, handled now.
    void handleMessage(int Message, qint64 WParam, qint64 LParam);
    // Handles the messages that came while a call to the server waited.
    void handleDeferred();
    // The connection came back: the status bar no longer says it is lost,
    // the status buttons show the operator's status, the tabs follow.
    void connectionRestored(bool WasLostTold);
    // Signs off the operator registered before a loss when the server still
    // has it as ours; false when the user stopped waiting for the server.
    bool signOffLostOperator();
    void startCheck();
    void checkFinished(bool alive, quint64 generation);
    void joinCheck();
    void notifyConnectionChanged();
    void showBalloon(const QString& title, const QString& text);
    void forgetDeadFrames();
    void openCallDetails(const TCallDetails& Details, const TCallKey& Call);
    TCallKey currentCall(int CallID) const { return {m_connectionGeneration, CallID}; }
    // What was kept of a call whose tab is gone (registered or not).
    void forgetCall(const TCallKey& Call);
    // The calls of ended connections that have no tab left.
    void forgetCallsWithoutTab();

    CallCenterMessageWindow* m_window = nullptr; // child
    std::unique_ptr<CallCenterSession> m_session; // while started
    bool m_lost = false;
    bool m_lostTold = false;
    bool m_connecting = false; // our own InitCallCenter runs

    QString m_serverHost; // of the connection of now
    // messages of the listeners that came while a call to the server waited,
    // with the connection they came on
    struct TDeferred
    {
        int Message;
        qint64 WParam;
        qint64 LParam;
        quint64 Connection;
    };
    QList<TDeferred> m_deferred;

    QTimer* m_checkTimer = nullptr; // child
    std::thread m_checkThread;
    // shared with the check's thread, which may outlive a wait for it that
    // the user gave up
    std::shared_ptr<std::atomic<bool>> m_checkRunning = std::make_shared<std::atomic<bool>>(false);
    quint64 m_connectionGeneration = 0; // a check's answer about an older connection is dropped

    TDialSubjectType m_dialSubjectType = TDialSubjectType::dsPhoneNumber;
    int m_dialSubjectID = -1;
    QString m_dialPhone;
    TCallKey m_dialCall; // the call the dial context belongs to; id 0 until the server names it
    QList<QPointer<QObject>> m_frameObjects;  // the call tabs, in the order they opened
    QList<ICallDetailsFrame*> m_frames;       // the same, through their interface
    QHash<const QObject*, TCallKey> m_frameCalls; // the call of each tab, with its connection
    bool m_showingServerError = false;
    QStringList m_pendingServerErrors; // come while a server error is shown
    QStringList m_shownServerErrors;   // those in the box on screen
    QPointer<QObject> m_dialObject;
    ICallCenterDial* m_dial = nullptr;        // valid while m_dialObject lives
    quint64 m_dialConnection = 0;             // the connection whose call the panel has

    QHash<TCallKey, TCallStatus> m_callStatus; // the calls of the tabs, as last read
    QTimer* m_refreshTimer = nullptr;       // child; a refresh asked for and not yet run
    QElapsedTimer m_sinceRefresh;
    int m_lineId = -1;
    QString m_lineName; // of m_lineId, as the server named it
    int m_distributed = -1; // the server type's answer, -1 not asked on this connection
    // the "TaskID" note of connected calls, read while the call still
    // exists; kept until the call's tab goes
    QHash<TCallKey, int> m_callTasks;
    QSet<TCallKey> m_registering; // calls whose registration runs now
    QSet<TCallKey> m_completing;  // calls whose question runs now
    Balloon m_lastBalloon;
    std::unique_ptr<TCoolTrayIcon> m_tray;
};

template<typename Work>
auto TCallProcessor::ask(Work work)
{
    return AskCallCenterServer(m_serverHost, [work = std::move(work), server = server()] { return work(server); });
}

template<typename Result, typename Work>
Result TCallProcessor::askOr(Result fallback, Work work)
{
    Result result = fallback;
    remote([&] { result = ask(std::move(work)); });
    return result;
}

template<typename Work>
bool TCallProcessor::tell(Work work)
{
    return remote([&] { ask(std::move(work)); });
}

template<typename Step>
bool TCallProcessor::remote(Step step)
{
    if (m_lost)
        return false;
    try {
        step();
        return true;
    } catch (const CORBA::SystemException& error) {
        remoteFailed(error);
        return false;
    }
}

// The instance; the first call makes it (it loads the settings and connects).
TCallProcessor* CallProcessorInstance();
// The instance when there is one, never making it.
TCallProcessor* ExistingCallProcessor();
void FreeCallProcessor();
// Presses the main window's status button of the operator's status (the
// button already down stays so).
void SyncOperatorState();
// Presses the button of the status SyncOperatorState found last, asking the
// server nothing: after a status change the user stopped waiting for.
void ShowLastOperatorState();
CallCenter::Environment_ptr CallCenterEnvironment(); // not owned
CallCenter::Operators_ptr CallCenterOperators();     // caller owns
CallCenter::Operator_ptr CallCenterOperator();       // not owned
CallCenter::Lines_ptr CallCenterLines();             // caller owns
CallCenter::Line_ptr CallCenterLine();               // not owned

// How the processor starts the ORB (port and time-outs); remote calls of the
// window get a short time-out. Set before the instance connects.
void SetCallProcessorStartOptions(const CallCenterStartOptions& options);
const CallCenterStartOptions& CallProcessorStartOptions();

} // namespace vcrm
