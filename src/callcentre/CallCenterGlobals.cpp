#include "callcentre/CallCenterGlobals.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CorbaText.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>
#include <QUdpSocket>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace vcrm {

namespace {

constexpr int kLocal = CallCenter::Local;
constexpr int kDistributed = CallCenter::Distributed;

using RunEnvironmentProc = int (*)(const char* computerName, const char* port);
using PlainProc = int (*)();

// A local environment that did not start because another program listens on
// its port is told as such: the user can free the port or choose another.
void throwIfPortTaken(quint16 port)
{
    if (port == 0)
        return;
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, port) && probe.serverError() == QAbstractSocket::AddressInUseError)
        throw Error(TranslateText(QStringLiteral("The call centre port %1 is taken by another program.")).arg(port));
}

// The ORB thread: one per process, started and joined on the main thread.
struct OrbThread
{
    Orb orb;
    std::thread thread;
};

std::mutex& threadMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<OrbThread>& orbThread()
{
    static std::unique_ptr<OrbThread> thread;
    return thread;
}

// The library stays loaded until the program ends: code of it may still run
// on the ORB's threads, and its environment may be started again.
struct LoadedLibrary
{
    std::unique_ptr<QLibrary> library;
};

LoadedLibrary& loadedLibrary()
{
    static LoadedLibrary* loaded = new LoadedLibrary; // never freed, on purpose
    return *loaded;
}

// Whether this process started the library's environment, so that shutting
// down stops it (the server's own answer is not trusted for that).
bool& localEnvironmentRunning()
{
    static bool running = false;
    return running;
}

// What a shutdown does about the calls to the server the user stopped
// waiting for, which the ORB's destruction would wait for.
enum class GivenUpCalls
{
    AwaitInWindow, // waited for in the wait window; its Cancel throws PeerWaitCancelled
    Await,         // waited for plainly (no window is left)
    LeaveToEnd,    // the ORB goes down by itself once the last of them has ended
};

// ShutdownCallCenter, with the calls given up treated as `calls` says.
void shutdownCallCenter(Orb& ORB, PortableServer::POA_var& RootPOA, CallCenter::Environment_var& Environment,
                        GivenUpCalls calls);

// At exit the call centre is shut down whatever happened before (a start
// that failed half-way, a caller that never shut down): a thread still
// running the ORB's loop at the end of the process aborts it.
void shutdownAtExit()
{
    try {
        CallCenterGlobals& globals = callCenterGlobals();
        // no window is left to wait in
        shutdownCallCenter(globals.CCOrb, globals.CCRootPOA, globals.CCEnvironment, GivenUpCalls::Await);
    } catch (...) {
    }
}

void shutDownAtExitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // what the handler touches is made first, so that it is still there
        // when the handler runs (exit undoes in reverse order)
        callCenterGlobals();
        Orb::instance();
        IsORBThreadRunning();
        localEnvironmentRunning();
        loadedLibrary();
        std::atexit(shutdownAtExit);
    });
    // the environment's Qt objects need the application object: with one,
    // the shutdown runs while it is being destroyed, before the exit handlers
    static bool postRoutineAdded = false;
    if (!postRoutineAdded && QCoreApplication::instance()) {
        postRoutineAdded = true;
        qAddPostRoutine(shutdownAtExit);
    }
}

std::function<void()>& restartListener()
{
    static std::function<void()> listener;
    return listener;
}

int& serverWaits()
{
    static int waits = 0;
    return waits;
}

std::function<void()>& waitEndedListener()
{
    static std::function<void()> listener;
    return listener;
}

QString endpointAddressText(const QString& address)
{
    return address.contains(QLatin1Char(':')) ? QString(QLatin1Char('[') + address + QLatin1Char(']')) : address;
}

// The calls to the server whose wait the user cancelled and that still run:
// each goes on until the server answers or its time-out, and the ORB's
// destruction would wait for them where the windows cannot be painted.
struct AbandonedCalls
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    QString host; // the server the last of them went to
    // a shutdown left the ORB up for them: it is finished once they end
    bool shutdownPending = false;
};

AbandonedCalls& abandonedCalls()
{
    // never freed: a call may end after the exit handlers ran
    static AbandonedCalls* calls = new AbandonedCalls;
    return *calls;
}

// The shutdown the calls given up held back, finished on the interface
// thread once the last of them has ended (a start meanwhile did it itself).
void finishPendingShutdown()
{
    {
        AbandonedCalls& calls = abandonedCalls();
        std::lock_guard lock(calls.mutex);
        if (!calls.shutdownPending || calls.running > 0)
            return;
    }
    // the references were let go by the shutdown that left it: the ORB is
    // the process's
    Orb orb;
    PortableServer::POA_var poa;
    CallCenter::Environment_var environment;
    try {
        shutdownCallCenter(orb, poa, environment, GivenUpCalls::Await);
    } catch (const std::exception& e) {
        CallCenterLog(QStringLiteral("Shutdown after the calls given up: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
    }
}

// Called with the calls' mutex held, on the thread the last call ended on.
void finishShutdownSoon()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { finishPendingShutdown(); }, Qt::QueuedConnection);
}

// One call to the server, owning its work: it counts as abandoned from the
// Cancel until the work and everything it holds (references into the ORB)
// are gone.
class ServerCall
{
public:
    explicit ServerCall(std::function<void()> work)
        : m_work(std::move(work))
    {
    }
    ~ServerCall()
    {
        m_work = nullptr;
        AbandonedCalls& calls = abandonedCalls();
        std::lock_guard lock(calls.mutex);
        m_ended = true;
        if (m_abandoned && --calls.running == 0) {
            calls.ended.notify_all();
            if (calls.shutdownPending)
                finishShutdownSoon();
        }
    }
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;

    void run() { m_work(); }
    void abandon(const QString& host)
    {
        AbandonedCalls& calls = abandonedCalls();
        std::lock_guard lock(calls.mutex);
        if (m_ended || m_abandoned)
            return;
        m_abandoned = true;
        ++calls.running;
        calls.host = host;
    }

private:
    std::function<void()> m_work;
    bool m_abandoned = false; // both guarded by the calls' mutex
    bool m_ended = false;
};

// Waits for `work` on the interface thread in the wait window (see
// AwaitCallCenterServer); false when cancelled.
bool awaitServer(std::function<void()> work, const QString& host)
{
    ++serverWaits();
    const auto ended = qScopeGuard([] {
        if (--serverWaits() == 0 && waitEndedListener())
            waitEndedListener()();
    });
    return ServerWaitWindow::awaitPeer(std::move(work), host);
}

void awaitAbandonedCalls()
{
    AbandonedCalls& calls = abandonedCalls();
    std::unique_lock lock(calls.mutex);
    calls.ended.wait(lock, [&] { return calls.running == 0; });
}

// Waits, in the wait window when `inWindow`, until no call the user stopped
// waiting for runs any more: the ORB's destruction then has none to wait
// for. Its Cancel throws PeerWaitCancelled.
void awaitAbandonedCallsEnd(bool inWindow)
{
    QString host;
    {
        AbandonedCalls& calls = abandonedCalls();
        std::lock_guard lock(calls.mutex);
        if (calls.running == 0)
            return;
        host = calls.host;
    }
    if (!inWindow)
        awaitAbandonedCalls();
    else if (!awaitServer(awaitAbandonedCalls, host)) // (no call itself: cancelled, it ends with them)
        throw PeerWaitCancelled(host);
}

} // namespace

void AwaitCallCenterServer(std::function<void()> work, const QString& host)
{
    const auto call = std::make_shared<ServerCall>(std::move(work));
    if (!awaitServer([call] { call->run(); }, host)) {
        call->abandon(host);
        throw PeerWaitCancelled(host);
    }
}

bool CallCenterServerAwaited()
{
    return serverWaits() > 0;
}

void SetCallCenterWaitEndedListener(std::function<void()> listener)
{
    waitEndedListener() = std::move(listener);
}

void SetCallCenterRestartListener(std::function<void()> listener)
{
    restartListener() = std::move(listener);
}

QString CallCenterLibraryFileName(int ServerKind)
{
    return ServerKind == 0 ? QStringLiteral("CallCenterClient.so") : QStringLiteral("CallCenterServer.so");
}

CallCenterGlobals& callCenterGlobals()
{
    static CallCenterGlobals globals;
    return globals;
}

QString LocalAddressTowards(const QString& host, quint16 port)
{
    QUdpSocket probe; // connecting a datagram socket sends nothing; it only picks the route
    probe.connectToHost(host, port);
    if (probe.waitForConnected(3000)) {
        const QHostAddress local = probe.localAddress();
        if (!local.isNull())
            return local.toString();
    }
    return QStringLiteral("127.0.0.1"); // nothing outside can reach us then, and the bind fails by itself
}

CORBA::Object_ptr BindEnvironment(const Orb& ORB, const QString& host, quint16 port)
{
    const auto bound = std::make_shared<CORBA::Object_var>();
    AwaitCallCenterServer([ORB, host, port, bound] { *bound = ORB.bind(CallCenter::Environment::_PD_repoId, host, port); },
                host);
    return bound->_retn();
}

bool RunORBThread(const Orb& ORB)
{
    try {
        std::lock_guard lock(threadMutex());
        if (orbThread())
            throw Error(QStringLiteral("the ORB thread is already running"));
        auto state = std::make_unique<OrbThread>();
        state->orb = ORB;
        state->thread = std::thread([orb = ORB] {
            try {
                orb.run();
            } catch (const CORBA::Exception& e) {
                CallCenterLog(QStringLiteral("TORBThread.Execute error: %1").arg(describeCorbaException(e)));
            } catch (const std::exception& e) {
                CallCenterLog(QStringLiteral("TORBThread.Execute error: %1").arg(QString::fromLocal8Bit(e.what())));
            }
        });
        orbThread() = std::move(state);
        return true;
    } catch (const std::exception& e) {
        CallCenterLog(QStringLiteral("RunORBThread error: %1").arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}

bool StopORBThread()
{
    std::unique_ptr<OrbThread> state;
    {
        std::lock_guard lock(threadMutex());
        state = std::move(orbThread());
    }
    if (!state)
        return true;
    try {
        state->orb.shutdown();
        if (state->thread.joinable())
            state->thread.join();
        return true;
    } catch (const CORBA::Exception& e) {
        CallCenterLog(QStringLiteral("StopORBThread error: %1").arg(describeCorbaException(e)));
    } catch (const std::exception& e) {
        CallCenterLog(QStringLiteral("StopORBThread error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    if (state->thread.joinable())
        state->thread.detach(); // its ORB ends it; nothing of ours is left for it to touch
    return false;
}

bool IsORBThreadRunning()
{
    std::lock_guard lock(threadMutex());
    return orbThread() != nullptr;
}

bool LoadCallCenterLibrary(int ServerKind)
{
    LoadedLibrary& loaded = loadedLibrary();
    if (loaded.library)
        return true;
    // by its full path: a library of that name elsewhere on the search path
    // (or in the working folder) is never picked up
    auto library = std::make_unique<QLibrary>(applicationFilePath(CallCenterLibraryFileName(ServerKind)));
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        CallCenterLog(library->errorString());
        throw Error(TranslateText(QStringLiteral("Error loading Call Centre library.")));
    }
    loaded.library = std::move(library);
    return true;
}

QFunctionPointer GetCallCenterProc(int ServerKind, const char* Name)
{
    LoadCallCenterLibrary(ServerKind);
    const QFunctionPointer proc = loadedLibrary().library->resolve(Name);
    if (!proc)
        throw Error(TranslateText(QStringLiteral("Error loading Call Centre library procedure %1."))
                        .arg(QString(QLatin1Char('\'') + QLatin1String(Name) + QLatin1Char('\''))));
    return proc;
}

void InitCallCenter(int ServerType, const QString& Host, Orb& ORB, PortableServer::POA_var& RootPOA,
                    CallCenter::Environment_var& Environment, const CallCenterStartOptions& options)
{
    shutDownAtExitOnce();
    if (const auto listener = restartListener())
        listener();
    // the user asked for this start: the calls given up before it, which
    // hold the ORB of the process, are waited for in the wait window
    shutdownCallCenter(ORB, RootPOA, Environment, GivenUpCalls::AwaitInWindow);
    // a type the port table does not know can only come from a hand-edited
    // setting: refused rather than guessed
    if (ServerType != kLocal && ServerType != kDistributed)
        throw Error(QStringLiteral("Unknown call-centre server type %1").arg(ServerType));
    const quint16 port = options.port.value_or(CallCenterPort(ServerType));
    CallCenterLog(QStringLiteral("InitCallCenter: %1 : %2").arg(Host, QString::number(CallCenterPort(ServerType))));
    if (ServerType == kDistributed) {
        OrbOptions orbOptions;
        orbOptions.endpointHost =
            endpointAddressText(AskCallCenterServer(Host, [Host, port] { return LocalAddressTowards(Host, port); }));
        orbOptions.callTimeoutMs = options.callTimeoutMs;
        orbOptions.connectTimeoutMs = options.connectTimeoutMs;
        ORB = Orb::init(orbOptions);
        CreateCallCenterErrorLog(logsDir(), QStringLiteral("Client"));
    } else {
        const auto run = reinterpret_cast<RunEnvironmentProc>(GetCallCenterProc(ServerType, "RunEnvironment"));
        const QByteArray computer = GetLocalComputerName().toUtf8();
        const QByteArray portText = QByteArray::number(port);
        const int started = run(computer.constData(), portText.constData());
        localEnvironmentRunning() = true; // what did start is stopped by the shutdown
        if (!started)
            throwIfPortTaken(port);
        reinterpret_cast<PlainProc>(GetCallCenterProc(ServerType, "InitEnvironment"))();
        ORB = Orb::instance();
        if (ORB.isNil()) {
            throwIfPortTaken(port);
            throw Error(QStringLiteral("Call Centre server not started."));
        }
    }
    RootPOA = ORB.rootPoa();
    PortableServer::POAManager_var manager = RootPOA->the_POAManager();
    manager->activate();
    RunORBThread(ORB);
    CORBA::Object_var object = ServerType == kDistributed
                                   ? BindEnvironment(ORB, Host, port)
                                   : ORB.findObject(QLatin1String(Orb::environmentObjectName));
    Environment = CallCenter::Environment::_narrow(object);
    if (CORBA::is_nil(Environment))
        throw Error(QStringLiteral("Call Centre server not started."));
}

void ShutdownCallCenter(Orb& ORB, PortableServer::POA_var& RootPOA, CallCenter::Environment_var& Environment)
{
    shutdownCallCenter(ORB, RootPOA, Environment, GivenUpCalls::LeaveToEnd);
}

namespace {

void shutdownCallCenter(Orb& ORB, PortableServer::POA_var& RootPOA, CallCenter::Environment_var& Environment,
                        GivenUpCalls given)
{
    // the references go whatever fails below
    Environment = CallCenter::Environment::_nil();
    RootPOA = PortableServer::POA::_nil();
    Orb orb = ORB;
    ORB = Orb();
    // the calls given up end first; the ORB goes down only then, so that
    // nothing below waits for them. Left to end, or the wait for them
    // cancelled, it all stays as it is until they have ended (or the next
    // start finds the ORB of the process).
    AbandonedCalls& calls = abandonedCalls();
    if (given == GivenUpCalls::LeaveToEnd) {
        std::lock_guard lock(calls.mutex);
        if (calls.running > 0) {
            calls.shutdownPending = true;
            return;
        }
    } else {
        try {
            awaitAbandonedCallsEnd(given == GivenUpCalls::AwaitInWindow);
        } catch (const PeerWaitCancelled&) {
            std::lock_guard lock(calls.mutex);
            calls.shutdownPending = true;
            throw;
        }
    }
    {
        std::lock_guard lock(calls.mutex);
        calls.shutdownPending = false;
    }
    std::exception_ptr failure;
    if (localEnvironmentRunning()) {
        localEnvironmentRunning() = false;
        try {
            reinterpret_cast<PlainProc>(GetCallCenterProc(kLocal, "StopEnvironment"))();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    StopORBThread();
    if (orb.isNil())
        orb = Orb::instance(); // a library may have started one that no thread ran yet
    try {
        orb.destroy();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

} // namespace vcrm
