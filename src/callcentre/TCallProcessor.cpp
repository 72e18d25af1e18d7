#include "callcentre/TCallProcessor.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CallCenterErrors.h"
#include "callcentre/CallCenterEventsLib.h"
#include "callcentre/CallCenterSession.h"
#include "callcentre/CorbaText.h"
#include "callcentre/ICallViews.h"
#include "controls/TCoolTrayIcon.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/services/IMainWindow.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTime>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace vcrm {

namespace {

const QString kSection = QStringLiteral("CallCenterClient");
constexpr int kDefaultCheckMs = 5000;

TCallProcessor*& instance()
{
    static TCallProcessor* processor = nullptr;
    return processor;
}

CallCenterStartOptions& startOptions()
{
    // A call waits with the windows answering, and after the wait window's
    // delay (two seconds) the user may stop waiting: the time-out leaves him
    // that time, and stays short, since shutting the call centre down waits
    // for the calls given up (and the liveness check is given up only then).
    static CallCenterStartOptions options = [] {
        CallCenterStartOptions o;
        o.callTimeoutMs = 4000;
        o.connectTimeoutMs = 3000;
        return o;
    }();
    return options;
}

CallCenterGlobals& g()
{
    return callCenterGlobals();
}

QString translated(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}

// The status the buttons were last set to from the server's answer.
int& shownOperatorStatus()
{
    static int status = -1;
    return status;
}

void pressStatusButton(int status)
{
    IMainWindow* window = MainWindow();
    const char* names[] = {"ccOperatorReady", "ccOperatorBusy", "ccOperatorPause"};
    if (!window || status < 0 || status > 2)
        return;
    if (QAction* button = window->FindCommand(QString::fromLatin1(names[status])); button && !button->isChecked())
        button->setChecked(true);
}

} // namespace

void SyncOperatorState()
{
    TCallProcessor* processor = ExistingCallProcessor();
    if (!processor || !MainWindow())
        return;
    const int status = processor->OperatorStatus();
    if (status < 0 || status > 2)
        return;
    shownOperatorStatus() = status;
    pressStatusButton(status);
}

void ShowLastOperatorState()
{
    pressStatusButton(shownOperatorStatus());
}

// ---- the instance

TCallProcessor* CallProcessorInstance()
{
    if (!instance()) {
        instance() = new TCallProcessor;
        QObject::connect(instance(), &TCallProcessor::connectionChanged, [] { CallCentreConnectionChanged(); });
        instance()->LoadSettings();
    }
    return instance();
}

TCallProcessor* ExistingCallProcessor()
{
    return instance();
}

void FreeCallProcessor()
{
    delete std::exchange(instance(), nullptr);
    CallCentreConnectionChanged();
}

CallCenter::Environment_ptr CallCenterEnvironment()
{
    return g().CCEnvironment.in();
}

CallCenter::Operators_ptr CallCenterOperators()
{
    return CallProcessorInstance()->GetOperators();
}

CallCenter::Operator_ptr CallCenterOperator()
{
    return CallProcessorInstance()->Operator();
}

CallCenter::Lines_ptr CallCenterLines()
{
    return CallProcessorInstance()->GetLines();
}

CallCenter::Line_ptr CallCenterLine()
{
    return CallProcessorInstance()->Line();
}

void SetCallProcessorStartOptions(const CallCenterStartOptions& options)
{
    startOptions() = options;
}

const CallCenterStartOptions& CallProcessorStartOptions()
{
    return startOptions();
}

// ---- creation

TCallProcessor::TCallProcessor()
    : m_window(new CallCenterMessageWindow(this))
    , m_checkTimer(new QTimer(this))
    , m_refreshTimer(new QTimer(this))
{
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { RefreshViews(); });
    connect(m_window, &CallCenterMessageWindow::messageReceived, this,
            [this](int message, qint64 wParam, qint64 lParam) { WndProc(message, wParam, lParam); });
    m_checkTimer->setInterval(kDefaultCheckMs);
    // another start of the call centre (the options dialog listing a
    // server's lines) signs this workstation off cleanly first
    SetCallCenterRestartListener([this] {
        if (!m_connecting)
            Disconnect();
    });
    // what the server told while a call to it waited is handled once no call
    // waits any more, as soon as the interface thread is free
    SetCallCenterWaitEndedListener([this] {
        if (!m_deferred.isEmpty())
            QMetaObject::invokeMethod(this, [this] { handleDeferred(); }, Qt::QueuedConnection);
    });
    connect(m_checkTimer, &QTimer::timeout, this, [this] { startCheck(); });
    ResetDialContext();
}

TCallProcessor::~TCallProcessor()
{
    SetCallCenterRestartListener({});
    SetCallCenterWaitEndedListener({});
    Disconnect();
}

// ---- settings

QString TCallProcessor::GetSettingsFileName()
{
    return applicationFilePath(QStringLiteral("Settings.ini"));
}

QList<std::pair<QString, QVariant>> TCallProcessor::settingValues() const
{
    QList<std::pair<QString, QVariant>> values;
    values.append({QStringLiteral("Enabled"), Enabled});
    values.append({QStringLiteral("ServerType"), ServerType});
    values.append({QStringLiteral("ServerName"), ServerName});
    const std::pair<const char*, int> numbers[] = {
        {"IncomingCallPhoneType", IncomingCallPhoneType},
        {"IncomingCallTaskType", IncomingCallTaskType},
        {"IncomingCallTaskPriority", IncomingCallTaskPriority},
        {"IncomingCallTaskState", IncomingCallTaskState},
        {"IncomingCallTaskResult", IncomingCallTaskResult},
        {"IncomingCallTaskContactRole", IncomingCallTaskContactRole},
        {"OutgoingCallPhoneType", OutgoingCallPhoneType},
        {"OutgoingCallTaskType", OutgoingCallTaskType},
        {"OutgoingCallTaskPriority", OutgoingCallTaskPriority},
        {"OutgoingCallTaskState", OutgoingCallTaskState},
        {"OutgoingCallTaskResult", OutgoingCallTaskResult},
        {"OutgoingCallTaskContactRole", OutgoingCallTaskContactRole},
    };
    for (const auto& [name, value] : numbers)
        values.append({QString::fromLatin1(name), value});
    const std::pair<const char*, bool> switches[] = {
        {"SwitchToPause", SwitchToPause},
        {"ShowTrayToolTip", ShowTrayToolTip},
        {"FixInnerIncomingCalls", FixInnerIncomingCalls},
        {"FixInnerOutgoingCalls", FixInnerOutgoingCalls},
        {"AutoCompleteCalls", AutoCompleteCalls},
    };
    for (const auto& [name, value] : switches)
        values.append({QString::fromLatin1(name), value});
    return values;
}

bool TCallProcessor::LoadSettings()
{
    int tapiDevice = -1;
    try {
        IniFile ini(GetSettingsFileName(), IniFile::Mode::InMemory);
        ini.checkReadable();
        const auto readInt = [&](const char* key, int& field) {
            field = ini.readInteger(kSection, QString::fromLatin1(key), field);
        };
        const auto readBool = [&](const char* key, bool& field) {
            field = ini.readBool(kSection, QString::fromLatin1(key), field);
        };
        tapiDevice = ini.readInteger(kSection, QStringLiteral("TapiDevice"), -1);
        readBool("Enabled", Enabled);
        readInt("ServerType", ServerType);
        ServerName = ini.readString(kSection, QStringLiteral("ServerName"), ServerName);
        readInt("IncomingCallPhoneType", IncomingCallPhoneType);
        readInt("IncomingCallTaskType", IncomingCallTaskType);
        readInt("IncomingCallTaskPriority", IncomingCallTaskPriority);
        readInt("IncomingCallTaskState", IncomingCallTaskState);
        readInt("IncomingCallTaskResult", IncomingCallTaskResult);
        readInt("IncomingCallTaskContactRole", IncomingCallTaskContactRole);
        readInt("OutgoingCallPhoneType", OutgoingCallPhoneType);
        readInt("OutgoingCallTaskType", OutgoingCallTaskType);
        readInt("OutgoingCallTaskPriority", OutgoingCallTaskPriority);
        readInt("OutgoingCallTaskState", OutgoingCallTaskState);
        readInt("OutgoingCallTaskResult", OutgoingCallTaskResult);
        readInt("OutgoingCallTaskContactRole", OutgoingCallTaskContactRole);
        readBool("SwitchToPause", SwitchToPause);
        readBool("ShowTrayToolTip", ShowTrayToolTip);
        readBool("FixInnerIncomingCalls", FixInnerIncomingCalls);
        readBool("FixInnerOutgoingCalls", FixInnerOutgoingCalls);
        readBool("AutoCompleteCalls", AutoCompleteCalls);
        m_stored.remember(ini, kSection, QStringLiteral("TapiDevice"), tapiDevice);
        for (const auto& [name, value] : settingValues())
            m_stored.remember(ini, kSection, name, value);
    } catch (const std::exception&) {
        return false;
    }
    return Connect(tapiDevice);
}

bool TCallProcessor::SaveSettings()
{
    // Only the settings changed here since they were read or written (and
    // those not stored yet): the same user's other instance of the program
    // may have stored the others meanwhile.
    try {
        // a file left as it was leaves the values still to be written
        m_stored.writing([&] {
            IniFile ini(GetSettingsFileName(), IniFile::Mode::InMemory);
            ini.checkReadable();
            const QString section = kSection;
            // without an open line the line chosen before stays: -1 would lose it
            if (const int device = GetDeviceID(); device >= 0)
                m_stored.write(ini, section, QStringLiteral("TapiDevice"), device);
            for (const auto& [name, value] : settingValues())
                m_stored.write(ini, section, name, value);
            ini.updateFile();
        });
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- connection

void TCallProcessor::remoteFailed(const CORBA::SystemException& error)
{
    CallCenterLog(QStringLiteral("Call centre request failed: %1").arg(describeCorbaException(error)));
    ConnectionLost();
}

TCallProcessor::TServer TCallProcessor::server() const
{
    TServer server;
    server.orb = g().CCOrb;
    server.Environment = CallCenter::Environment::_duplicate(g().CCEnvironment.in());
    server.Operator = CallCenter::Operator::_duplicate(Operator());
    server.Line = CallCenter::Line::_duplicate(Line());
    return server;
}

CallCenter::Operator_ptr TCallProcessor::Operator() const
{
    return m_session ? m_session->op.in() : CallCenter::Operator::_nil();
}

CallCenter::Line_ptr TCallProcessor::Line() const
{
    return m_session ? m_session->line.in() : CallCenter::Line::_nil();
}

bool TCallProcessor::Connect(int LineID)
{
    // a server that only stalled still lists the operator registered before
    // the loss: it is signed off first, so that no ghost stays beside the new one
    const bool signedOff = !(m_lost && m_session) || signOffLostOperator();
    const bool lostTold = m_lostTold;
    Disconnect();
    if (LineID != m_lineId)
        m_lineName.clear();
    m_lineId = LineID;
    if (Enabled && !signedOff) {
        // the user stopped waiting for that server: it is asked nothing more
        // now, and the start that would wait for it again does not come
        const QString cancelled = PeerWaitCancelled(m_serverHost).message();
        CallCenterLog(QStringLiteral("Connect: %1").arg(cancelled));
        ShowMessageDlg(cancelled, mtError, MsgButtons::OK, 0);
        notifyConnectionChanged();
        RequestRefresh();
        return false;
    }
    if (!Enabled) {
        // a call centre turned off has no connection to lose: the line that
        // told the loss of the one before ends (one put over it since stays)
        m_lost = false;
        m_lostTold = false;
        if (lostTold)
            EndStatusText(translated("ccCallCenterConnectionLost"));
        notifyConnectionChanged();
        return true;
    }
    QString failure;
    bool answered = true; // the server: it is not asked again when the user stopped waiting for it
    try {
        m_connecting = true;
        const auto connected = qScopeGuard([this] { m_connecting = false; });
        m_serverHost = ServerType == CallCenter::Distributed ? ServerName.trimmed() : GetLocalComputerName();
        InitCallCenter(ServerType, ServerName.trimmed(), g().CCOrb, g().CCRootPOA, g().CCEnvironment,
                       CallProcessorStartOptions());
        m_session = std::make_unique<CallCenterSession>(g().CCOrb, g().CCEnvironment, m_serverHost);
        m_session->RegisterOperator(
            CurrentUserID, CurrentUserName, GetLocalComputerName(),
            std::make_shared<TBaseEvents_Impl>(m_window->postBox(), WM_CC_OPERATOR_ERROR, -1),
            translated("Error registering operator on server."));
        OpenLine(LineID);
        m_lost = false;
        m_lostTold = false;
        ++m_connectionGeneration;
        if (m_checkTimer->interval() > 0)
            m_checkTimer->start();
        notifyConnectionChanged();
        connectionRestored(lostTold);
        return true;
    } catch (const CORBA::Exception& e) {
        failure = CallCenterErrorText(e);
    } catch (const PeerWaitCancelled& e) {
        failure = e.message();
        answered = false;
    } catch (const std::exception& e) {
        failure = CallCenterErrorText(e);
    }
    CallCenterLog(QStringLiteral("Connect: %1").arg(failure));
    closeConnection(answered && !m_lost);
    ShowMessageDlg(failure, mtError, MsgButtons::OK, 0);
    notifyConnectionChanged();
    RequestRefresh(); // the tabs show their calls as gone
    return false;
}

void TCallProcessor::connectionRestored(bool WasLostTold)
{
    // the line that told the loss ends; one put over it since stays
    if (WasLostTold)
        EndStatusText(translated("ccCallCenterConnectionLost"));
    SyncOperatorState();
    m_callStatus.clear();
    RequestRefresh();
}

bool TCallProcessor::signOffLostOperator()
{
    // the old references still reach the server the operator was registered
    // on; only an operator that is still this user's on this computer goes
    // (a restarted server may give its key to someone else), and the first
    // failing call ends the attempt (a dead server costs one time-out at most)
    const CallCenter::Operator_ptr op = Operator();
    if (CORBA::is_nil(op))
        return true;
    try {
        const bool ours = ask([user = CurrentUserID, here = GetLocalComputerName()](const TServer& server) {
            const CORBA::String_var computer = server.Operator->GetComputerName();
            return server.Operator->GetID() == user && fromCorbaString(computer) == here;
        });
        if (!ours)
            return true;
        const bool answered = m_session->CloseLine(true);
        m_session->SignOff(answered);
        if (!answered)
            return false;
        CallCenterLog(QStringLiteral("The operator registered before the loss is signed off"));
    } catch (const PeerWaitCancelled&) {
        return false;
    } catch (...) {
    }
    return true;
}

void TCallProcessor::OpenLine(int LineID)
{
    if (!m_session)
        return;
    if (LineID != m_lineId)
        m_lineName.clear();
    m_lineId = LineID;
    if (!m_session->OpenLine(LineID, std::make_shared<TBaseEvents_Impl>(m_window->postBox(), WM_CC_LINE_ERROR, -1),
                             std::make_shared<TLineEvents_Impl>(m_window->postBox(), WM_CC_CALL_EVENT)))
        return;
    // the options name the line by it while its server cannot be asked
    try {
        m_lineName = ask([](const TServer& server) {
            const CORBA::String_var name = server.Line->GetObjectName();
            return fromCorbaString(name);
        });
    } catch (const CORBA::Exception&) {
    }
}

void TCallProcessor::CloseLine()
{
    if (m_session)
        m_session->CloseLine(!m_lost);
}

void TCallProcessor::Disconnect()
{
    // a lost server is not asked for anything: it would only time out
    closeConnection(!m_lost);
}

void TCallProcessor::closeConnection(bool tellServer)
{
    const bool wasConnected = !CORBA::is_nil(g().CCEnvironment) || m_session;
    m_checkTimer->stop();
    try {
        joinCheck();
    } catch (const PeerWaitCancelled&) {
        tellServer = false; // the check's thread ends by itself; the server is silent
    }
    if (m_session) {
        // once the user stopped waiting for the server it is asked nothing more
        m_session->SignOff(m_session->CloseLine(tellServer) && tellServer);
        m_session.reset();
    }
    try {
        ShutdownCallCenter(g().CCOrb, g().CCRootPOA, g().CCEnvironment);
    } catch (...) {
    }
    ++m_connectionGeneration;
    m_distributed = -1;
    m_callStatus.clear();
    ResetDialContext(); // a dial ends with its connection
    forgetCallsWithoutTab();
    if (wasConnected)
        notifyConnectionChanged();
}

CallCenter::Operators_ptr TCallProcessor::GetOperators()
{
    if (!m_session || m_lost)
        return CallCenter::Operators::_nil();
    try {
        return m_session->Operators();
    } catch (const PeerWaitCancelled&) {
        throw;
    } catch (...) {
        return CallCenter::Operators::_nil();
    }
}

CallCenter::Lines_ptr TCallProcessor::GetLines()
{
    if (!m_session || m_lost)
        return CallCenter::Lines::_nil();
    try {
        return m_session->Lines();
    } catch (const PeerWaitCancelled&) {
        throw;
    } catch (...) {
        return CallCenter::Lines::_nil();
    }
}

int TCallProcessor::GetDeviceID()
{
    if (CORBA::is_nil(Line()))
        return -1;
    return askOr(-1, [](const TServer& server) { return int(server.Line->GetDeviceID()); });
}

bool TCallProcessor::IsConnected(bool CheckEnabled)
{
    if (CheckEnabled && !Enabled)
        return false;
    if (m_lost || CORBA::is_nil(g().CCEnvironment) || CORBA::is_nil(Operator()) || CORBA::is_nil(Line()))
        return false;
    bool connected = false;
    try {
        connected = ask([](const TServer& server) {
            if (server.Line->GetDeviceID() < 0)
                return false;
            const CORBA::String_var name = server.Environment->GetObjectName();
            return !fromCorbaString(name).isEmpty();
        });
    } catch (const CORBA::SystemException&) {
        ConnectionLost();
    } catch (const PeerWaitCancelled&) {
        throw;
    } catch (...) {
    }
    return connected;
}

bool TCallProcessor::HasLine() const
{
    return Enabled && !m_lost && m_session && !CORBA::is_nil(g().CCEnvironment) && !CORBA::is_nil(Operator())
           && !CORBA::is_nil(Line());
}

bool TCallProcessor::IsDistributed()
{
    if (m_distributed < 0 && HasLine()) {
        const int distributed = askOr(-1, [](const TServer& server) {
            return server.Environment->GetServerType() == CallCenter::Distributed ? 1 : 0;
        });
        if (distributed >= 0)
            m_distributed = distributed;
    }
    return m_distributed == 1;
}

bool TCallProcessor::CheckConnection(bool CheckEnabled)
{
    if (IsConnected(CheckEnabled))
        return true;
    ShowMessageDlg(translated("ccCallCenterConnectionLost"), mtError, MsgButtons::OK, 0);
    return false;
}

void TCallProcessor::ConnectionLost()
{
    if (m_lost)
        return;
    m_lost = true;
    m_checkTimer->stop();
    ResetDialContext(); // no dial of the lost server connects any more
    CallCenterLog(QStringLiteral("The call centre server is lost"));
    if (!m_lostTold) {
        m_lostTold = true;
        if (IMainWindow* window = MainWindow())
            window->SetStatusText(translated("ccCallCenterConnectionLost"));
    }
    notifyConnectionChanged();
    // the tabs no longer offer Hold and Transfer nor show a call as active
    m_callStatus.clear();
    RequestRefresh();
}

void TCallProcessor::SetCheckInterval(int Milliseconds)
{
    m_checkTimer->setInterval(std::max(Milliseconds, 0));
    if (Milliseconds <= 0)
        m_checkTimer->stop();
    else if (!m_lost && !CORBA::is_nil(Line()))
        m_checkTimer->start();
}

void TCallProcessor::startCheck()
{
    if (m_lost || *m_checkRunning || CORBA::is_nil(Operator()) || CORBA::is_nil(Line()))
        return;
    joinCheck(); // the last one has ended: only its thread is left
    const auto running = m_checkRunning;
    *running = true;
    const QPointer<TCallProcessor> self(this);
    CallCenter::Operator_var op = CallCenter::Operator::_duplicate(Operator());
    CallCenter::Line_var line = CallCenter::Line::_duplicate(Line());
    CallCenter::LineEvents_var mine = CallCenter::LineEvents::_duplicate(m_session->lineEventsReference);
    const quint64 generation = m_connectionGeneration;
    // off the main thread: a stalled server costs the window nothing; our
    // listener still set on the line tells that the server is the one we
    // registered with (a restarted one has forgotten us)
    // the thread owns what it uses: a wait for it may be given up, and the
    // processor may go before it ends
    m_checkThread = std::thread([self, running, op, line, mine, generation]() mutable {
        bool alive = false;
        try {
            op->GetID();
            CallCenter::LineEvents_var listener = line->GetLineEventsListener();
            alive = !CORBA::is_nil(listener) && listener->_is_equivalent(mine);
        } catch (...) {
            alive = false;
        }
        op = CallCenter::Operator::_nil();
        line = CallCenter::Line::_nil();
        mine = CallCenter::LineEvents::_nil();
        QMetaObject::invokeMethod(
            qApp,
            [self, alive, generation] {
                if (self)
                    self->checkFinished(alive, generation);
            },
            Qt::QueuedConnection);
        *running = false;
    });
}

void TCallProcessor::checkFinished(bool alive, quint64 generation)
{
    if (generation == m_connectionGeneration && !alive)
        ConnectionLost();
}

void TCallProcessor::joinCheck()
{
    if (!m_checkThread.joinable())
        return;
    // bounded by the remote calls' time-out; meanwhile the windows answer,
    // and the user may stop waiting (the thread then ends by itself)
    const auto check = std::make_shared<std::thread>(std::move(m_checkThread));
    const auto running = std::exchange(m_checkRunning, std::make_shared<std::atomic<bool>>(false));
    if (*running)
        AwaitCallCenterServer([check] { check->join(); }, m_serverHost);
    else
        check->join();
}

void TCallProcessor::notifyConnectionChanged()
{
    Q_EMIT connectionChanged();
}

// ---- operator status

int TCallProcessor::OperatorStatus()
{
    if (CORBA::is_nil(Operator()))
        return -1;
    return askOr(-1, [](const TServer& server) { return int(server.Operator->GetStatus()); });
}

void TCallProcessor::SetOperatorStatus(int Status)
{
    if (CORBA::is_nil(Operator()) || Status < 0 || Status > 2)
        return;
    remote([&] {
        // calls that rang while he was busy or paused get their tabs now
        const QList<int> offering = ask([Status](const TServer& server) {
            server.Operator->SetStatus(CallCenter::OperatorStatus(Status));
            QList<int> calls;
            if (CORBA::is_nil(server.Line))
                return calls;
            const int count = server.Line->GetCallsCount();
            for (int i = 0; i < count; ++i) {
                const int callId = server.Line->GetCall(i);
                if (callId > 0 && server.Line->GetCallIsOffering(callId))
                    calls << callId;
            }
            return calls;
        });
        for (int callId : offering)
            if (!FindCallDetails(callId))
                HandleIncomingCall(callId);
    });
}

void TCallProcessor::ChangeStatusAuto(int Status)
{
    if (!IsConnected(true))
        return;
    const int current = OperatorStatus();
    if (current < 0 || current == Status || current == CallCenter::OperatorBusy)
        return;
    SetOperatorStatus(Status);
    SyncOperatorState();
    ShowStatusTip(Status);
}

QString TCallProcessor::GetStatusCaption(int Status)
{
    switch (Status) {
    case 0:
        return translated("ccOperatorReady");
    case 1:
        return translated("ccOperatorBusy");
    case 2:
        return translated("ccOperatorPause");
    default:
        return QString();
    }
}

void TCallProcessor::ShowStatusTip(int Status)
{
    showBalloon(translated("Status autochange"),
                FormatPercentS(translated("Your status is automatically changed to \"%s\""), {GetStatusCaption(Status)}));
}

void TCallProcessor::ShowIncomingCallTip(const QString& Number)
{
    showBalloon(translated("Incoming call"),
                FormatPercentS(translated("New incoming call resieved from \"%s\" at \"%s\""),
                               {Number, QLocale().toString(QTime::currentTime(), QLocale::LongFormat)}));
}

void TCallProcessor::showBalloon(const QString& title, const QString& text)
{
    if (!ShowTrayToolTip)
        return;
    m_lastBalloon = {title, text};
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return; // no notification area: the balloon has nowhere to go
    if (!m_tray) {
        m_tray = std::make_unique<TCoolTrayIcon>();
        m_tray->setIcon(QApplication::windowIcon().isNull()
                            ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation)
                            : QApplication::windowIcon());
    }
    m_tray->setIconVisible(true);
    m_tray->ShowBalloonHint(title, text, TCoolTrayIcon::bitInfo, 10);
}

bool TCallProcessor::IsInnerNumber(const QString& Number)
{
    const int length = int(Number.trimmed().size());
    return length >= 1 && length <= 4;
}

// ---- the listeners' messages

void TCallProcessor::WndProc(int Message, qint64 WParam, qint64 LParam)
{
    // a lost server's late messages are not answered: that would mean
    // remote calls
    if (m_lost)
        return;
    // what the server tells while a call to it waits comes after the call,
    // in the order it was told
    if (CallCenterServerAwaited() || !m_deferred.isEmpty()) {
        m_deferred.append({Message, WParam, LParam, m_connectionGeneration});
        if (!CallCenterServerAwaited())
            QMetaObject::invokeMethod(this, [this] { handleDeferred(); }, Qt::QueuedConnection);
        return;
    }
    handleMessage(Message, WParam, LParam);
}

void TCallProcessor::handleDeferred()
{
    while (!m_deferred.isEmpty() && !CallCenterServerAwaited()) {
        const TDeferred message = m_deferred.takeFirst();
        // a message of an earlier connection names calls of another server
        if (m_lost || message.Connection != m_connectionGeneration)
            continue;
        handleMessage(message.Message, message.WParam, message.LParam);
    }
}

void TCallProcessor::handleMessage(int Message, qint64 WParam, qint64 LParam)
{
    try {
        switch (Message) {
        case WM_CC_OPERATOR_ERROR:
            ShowServerError(Operator());
            break;
        case WM_CC_LINE_ERROR:
            ShowServerError(Line());
            break;
        case WM_CC_CALL_EVENT:
            DoCallEvent(int(WParam), int(LParam));
            break;
        default:
            break;
        }
    } catch (const CORBA::SystemException& e) {
        CallCenterLog(QStringLiteral("Call event failed: %1").arg(describeCorbaException(e)));
        ConnectionLost();
    } catch (const Abort&) {
    } catch (const CORBA::Exception& e) {
        ShowMessageDlg(CallCenterErrorText(e), mtError, MsgButtons::OK, 0);
    } catch (const std::exception& e) {
        ShowMessageDlg(CallCenterErrorText(e), mtError, MsgButtons::OK, 0);
    }
}

void TCallProcessor::ShowServerError(CallCenter::Base_ptr Source)
{
    QString text;
    if (!CORBA::is_nil(Source) && !remote([&] {
            text = ask([source = CallCenter::Base_var(CallCenter::Base::_duplicate(Source))](const TServer&) {
                const CORBA::String_var error = source->GetLastError();
                return fromCorbaString(error);
            });
        }))
        return;
    // Errors that come while one is shown wait for its OK and then show in
    // one box, each text once: a storm of them never stacks boxes.
    // (The server keeps one last error: a burst reads the same text.)
    if (m_showingServerError) {
        if (!m_pendingServerErrors.contains(text) && !m_shownServerErrors.contains(text))
            m_pendingServerErrors << text;
        return;
    }
    m_showingServerError = true;
    const auto shown = qScopeGuard([this] {
        m_showingServerError = false;
        m_shownServerErrors.clear();
    });
    m_shownServerErrors = QStringList{text};
    while (!m_shownServerErrors.isEmpty()) {
        ShowMessageDlg(
            QStringLiteral("%1: %2").arg(translated("Call Centre server error"), m_shownServerErrors.join(u'\n')),
            mtError, MsgButtons::OK, 0);
        m_shownServerErrors = std::exchange(m_pendingServerErrors, {});
    }
}

} // namespace vcrm

#include "moc_TCallProcessor.cpp"
