/*
 * Tests the client side of the call centre from its helper routines up to full starts in both
 * modes. In the distributed tests a simulator process plays the server: a text command makes it
 * call a listener of the client over IIOP, the listener posts a message, and the client records it
 * on the main thread as a Posted entry to compare. The ORB, root POA and environment sit in
 * process-wide globals, so RuntimeTest shuts them down after each of its tests, and the client
 * that uses them has to go first. Local mode loads a library from the program's folder; its start
 * failures and its exit are tried in a separate probe process, and the last test runs it in this
 * one.
 */
#include "GiopPeer.h"
#include "RuntimeClient.h"
#include "SimulatorProcess.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CallCenterEventsLib.h"
#include "callcentre/CallCenterGlobals.h"
#include "callcentre/CorbaText.h"
#include "callcentre/IiopProfile.h"
#include "callcentre/OrbLogger.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "support/TempDir.h"
#include "support/BuildPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <thread>

using namespace vcrm;
using vcrm::test::RuntimeClient;
using vcrm::test::SimulatorProcess;
using Posted = RuntimeClient::Posted;

namespace {

// The permission bits of group and others. Masking a file's permissions with this must leave
// nothing for a file that is private to its user; the owner's own bits are not judged.
constexpr QFile::Permissions kEveryoneElse =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// The call centre as the program starts it, in one test's folder; always shut
// down at the end, whatever the test did.
class RuntimeTest : public ::testing::Test
{
protected:
    // The client is dropped first because it was built on the ORB and environment that the next
    // line takes down. Some tests have already shut down by the time this runs, so a second
    // shutdown has to be harmless. The checks keep a leftover ORB or thread from reaching the next
    // test.
    void TearDown() override
    {
        m_client.reset();
        ShutdownCallCenter(g().CCOrb, g().CCRootPOA, g().CCEnvironment);
        EXPECT_FALSE(IsORBThreadRunning());
        EXPECT_TRUE(Orb::instance().isNil());
        OrbLogger::remove();
    }
    // One set of globals for the whole process, not one for each test: what a test leaves in it,
    // the next one would find.
    static CallCenterGlobals& g() { return callCenterGlobals(); }
    // Throws a CORBA system exception when no server answers on the port. The call time-out is a
    // parameter so that tests which wait for it to run out can pass a shorter one.
    void startDistributed(quint16 port, quint32 callTimeoutMs = 3000)
    {
        CallCenterStartOptions options;
        options.port = port;
        options.callTimeoutMs = callTimeoutMs;
        options.connectTimeoutMs = 2000;
        InitCallCenter(CallCenter::Distributed, QStringLiteral("127.0.0.1"), g().CCOrb, g().CCRootPOA,
                       g().CCEnvironment, options);
    }
    // Made on first use, since the ORB and environment exist only after a start. After
    // m_client.reset() the next call builds a new client, with an empty list of posted messages,
    // on whatever environment is current then.
    RuntimeClient& client()
    {
        if (!m_client)
            m_client = std::make_unique<RuntimeClient>(g().CCOrb, g().CCEnvironment);
        return *m_client;
    }

    // Stands in for the program's folder: the local-mode test copies the library here and the
    // start finds it.
    test::TempAppDir m_dir;
    std::unique_ptr<RuntimeClient> m_client;
};

} // namespace

// --- the small routines and tables

TEST(CallCenterCommonRoutines, PortsEventNamesAndTypingKeys)
{
    EXPECT_EQ(CallCenterPort(CallCenter::Local), 10001);
    EXPECT_EQ(CallCenterPort(CallCenter::Distributed), 10002);
    // A number that is neither server type gives port 0 rather than an error.
    EXPECT_EQ(CallCenterPort(2), 0);
    EXPECT_EQ(CallEventName(0), QStringLiteral("Accepted"));
    EXPECT_EQ(CallEventName(CallCenter::OutgoingCallBusy), QStringLiteral("OutgoingCallBusy"));
    EXPECT_EQ(CallEventName(44), QStringLiteral("AddressState"));
    EXPECT_EQ(CallEventName(45), QStringLiteral("ForwardChanged")) << "the last member keeps its older name";
    // One past the last event, and below it one before the first, give an empty name; neither may
    // read outside the table.
    EXPECT_EQ(CallEventName(46), QString());
    EXPECT_EQ(CallEventName(-1), QString());
    struct Key { int code; bool typing; };
    // Codes chosen on both sides of the limits: 90 types and 91 does not, 105 types and 106 does
    // not. 0 and 65535 stand for values far from any key that types.
    const Key keys[] = {{8, true},   {9, false},   {12, true},  {13, false},  {27, true},  {32, true},
                        {37, false}, {40, false},  {46, true},  {48, true},   {57, true},  {64, false},
                        {65, true},  {90, true},   {91, false}, {96, true},   {101, true}, {105, true},
                        {106, false}, {112, false}, {0, false}, {65535, false}};
    for (const Key& k : keys) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(IsTypingKey(k.code), k.typing);
    }
}

// The number belongs to the name within the folder: report.doc gets 1 and then 2, while "name"
// starts at 1 again. Any directory in the given name is dropped, and a slash at the folder's end
// makes no difference. The file is created empty at once, which is what keeps its number taken.
TEST(CallCenterCommonRoutines, UniqueFilesAreNumberedFreshAndPrivate)
{
    test::TempAppDir dir;
    const QString folder = dir.filePath(QStringLiteral("attachments"));
    EXPECT_EQ(CreateUniqueFile(folder, QStringLiteral("C:/Temp/report.doc")), folder + QStringLiteral("/report[1].doc"));
    EXPECT_EQ(CreateUniqueFile(folder + QLatin1Char('/'), QStringLiteral("report.doc")),
              folder + QStringLiteral("/report[2].doc"));
    EXPECT_EQ(CreateUniqueFile(folder, QStringLiteral("name")), folder + QStringLiteral("/name[1]"));
    const QFileInfo made(folder + QStringLiteral("/name[1]"));
    EXPECT_TRUE(made.exists());
    EXPECT_EQ(made.size(), 0);
    EXPECT_EQ(made.permissions() & kEveryoneElse, QFile::Permissions());
    // a name from outside cannot reach another folder
    EXPECT_EQ(CreateUniqueFile(folder, QStringLiteral("../../escape.txt")), folder + QStringLiteral("/escape[1].txt"));
}

// --- the listeners

TEST(CallCenterListeners, PostTheirMessagesToTheMainThreadAndNothingAfterTheWindowIsGone)
{
    // Held by pointer so that the test can destroy the window while its listeners live on.
    auto window = std::make_unique<CallCenterMessageWindow>();
    std::vector<Posted> posted;
    // The last field notes whether the handler ran on the main thread. As it should run only
    // there, the vector needs no lock.
    QObject::connect(window.get(), &CallCenterMessageWindow::messageReceived, window.get(),
                     [&](int m, qint64 w, qint64 l) { posted.push_back({m, w, l, QThread::currentThread() == qApp->thread()}); });
    // Built without message numbers, these two listeners post nothing. The next one has a number
    // for errors but -1 for changes, so only its DoError posts.
    TBaseEvents_Impl silent(window->postBox());
    TLineEvents_Impl silentLine(window->postBox());
    TBaseEvents_Impl lineErrors(window->postBox(), WM_CC_LINE_ERROR, -1);
    TLineEvents_Impl lineEvents(window->postBox(), WM_CC_CALL_EVENT);
    // the ORB calls listeners on threads of its own
    std::thread caller([&] {
        silent.DoError(QStringLiteral("dropped"));
        silent.DoChange();
        silentLine.DoCallEvent(CallCenter::Ring, 3);
        lineErrors.DoError(QStringLiteral("No dial tone"));
        lineErrors.DoChange(); // no change message: nothing
        for (int id = 1; id <= 50; ++id)
            lineEvents.DoCallEvent(CallCenter::OutgoingCallBusy, id);
    });
    // Joined first, so all the messages are queued before the single pass over the events. One
    // error and 50 call events make 51; the silent listeners and the change add none.
    caller.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(posted.size(), 51u);
    // Plain numbers on purpose: they pin the values of WM_CC_LINE_ERROR and WM_CC_CALL_EVENT, and
    // 39 that of OutgoingCallBusy. The error takes index 0, so the event with call id n is found
    // at index n.
    EXPECT_EQ(posted.front(), (Posted{1526, 0, 0, true}));
    for (int id = 1; id <= 50; ++id)
        EXPECT_EQ(posted[size_t(id)], (Posted{1529, 39, id, true}));

    // a callback racing the window's end posts into nothing, not into freed memory
    std::thread late([&] {
        for (int i = 0; i < 2000; ++i)
            lineEvents.DoCallEvent(CallCenter::Ring, i);
    });
    // Runs while the other thread may still be posting. How many of its events get through is left
    // open; the test only demands that neither side crashes.
    window.reset();
    late.join();
    QCoreApplication::processEvents();
    lineErrors.DoError(QStringLiteral("after the window"));
}

// --- distributed mode, against the simulator over loopback IIOP

TEST_F(RuntimeTest, DistributedStartRegistersAnOperatorAndDeliversLineEventsInOrder)
{
    // Local to the test body, so the simulator object is destroyed before TearDown shuts the call
    // centre down. That shutdown must therefore manage without a server.
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    startDistributed(server.port());
    ASSERT_FALSE(CORBA::is_nil(g().CCEnvironment));
    // A call over the wire: it shows that the environment reference really reaches the server, not
    // just that it is set.
    EXPECT_EQ(g().CCEnvironment->GetServerType(), CallCenter::Distributed);
    EXPECT_TRUE(IsORBThreadRunning());
    // one new error log per distributed start, private to the user
    const QStringList logs = QDir(logsDir()).entryList({QStringLiteral("CallCenterClientError *.log")});
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(QFileInfo(logsDir() + logs.first()).permissions() & kEveryoneElse, QFile::Permissions());

    client().registerOperator(7, QStringLiteral("Иван Петров"));
    client().openLine(101);
    // The operator was registered before the line was opened, so once this entry is in the journal
    // the operator's must be too, and the next check need not wait.
    ASSERT_TRUE(server.waitForJournal(QStringLiteral("Line#101.SetEnabled(true)")));
    EXPECT_TRUE(server.journal().contains(QStringLiteral("Operator#1.SetObjectName(\"Иван Петров\")")));
    // the client's own objects listen where the server reaches them: loopback here
    const auto where = IiopProfile::fromIor(g().CCOrb.objectToString(client().lineEventsReference));
    ASSERT_TRUE(where);
    EXPECT_EQ(where->host, QStringLiteral("127.0.0.1"));

    // Odd ids ring and even ones report a call state, so a lost or swapped event shows in its type
    // as well as in its id.
    for (int id = 1; id <= 30; ++id)
        ASSERT_EQ(server.command(QStringLiteral("event 101 %1 %2")
                                     .arg(QLatin1String(id % 2 ? "Ring" : "CallState"), QString::number(id))),
                  QStringList{QStringLiteral("ok")});
    ASSERT_EQ(server.command(QStringLiteral("error Line#101 Нет гудка")), QStringList{QStringLiteral("ok")});
    // 30 events and the error sent after them, which must therefore be the last entry.
    ASSERT_TRUE(client().waitForPosted(31));
    for (int id = 1; id <= 30; ++id)
        EXPECT_EQ(client().posted[size_t(id - 1)],
                  (Posted{WM_CC_CALL_EVENT, id % 2 ? CallCenter::Ring : CallCenter::CallState, id, true}));
    EXPECT_EQ(client().posted.back(), (Posted{WM_CC_LINE_ERROR, 0, 0, true}));
    CORBA::String_var lastError = client().line->GetLastError();
    EXPECT_EQ(fromCorbaString(lastError), QStringLiteral("Нет гудка")) << "the text is asked for, not posted";
}

TEST_F(RuntimeTest, ClosingALineDeactivatesAndFreesItsListeners)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    startDistributed(server.port());
    client().registerOperator(7, QStringLiteral("Operator"));
    client().openLine(101);
    // A reference of the test's own, which outlives closeLine(). Through it the call below reaches
    // an ORB that still runs but no longer knows the object, hence OBJECT_NOT_EXIST and not a
    // connection failure.
    CallCenter::BaseEvents_var oldErrors = CallCenter::BaseEvents::_duplicate(client().lineErrorsReference);
    client().closeLine();
    EXPECT_TRUE(client().lineErrors.expired()) << "the servant and its listener are freed";
    EXPECT_TRUE(client().lineEvents.expired());
    EXPECT_THROW(oldErrors->DoError("late"), CORBA::OBJECT_NOT_EXIST);
    // the server no longer calls the closed line's listeners
    ASSERT_EQ(server.command(QStringLiteral("event 101 Ring 5")), QStringList{QStringLiteral("ok")});
    // The second line serves as a marker: its event 6 shows that delivery still works, so the
    // absence of event 5 means something.
    client().openLine(102);
    ASSERT_EQ(server.command(QStringLiteral("event 102 Ring 6")), QStringList{QStringLiteral("ok")});
    ASSERT_TRUE(client().waitForPosted(1));
    // One more pass, so that a stray event 5 still in the queue would appear in the comparison of
    // the whole list.
    QCoreApplication::processEvents();
    EXPECT_EQ(client().posted, (std::vector<Posted>{{WM_CC_CALL_EVENT, CallCenter::Ring, 6, true}}));
}

TEST_F(RuntimeTest, AnAbsentDeadOrSilentServerNeverHoldsUpTheClient)
{
    // a port nobody listens on
    quint16 freePort = 0;
    {
        // Started only to learn a port that was free a moment ago; it is gone again at the end of
        // this block.
        SimulatorProcess probe;
        ASSERT_TRUE(probe.start());
        freePort = probe.port();
    }
    EXPECT_THROW(startDistributed(freePort, 1000), CORBA::SystemException);
    // Shutdown also has to clear up after a start that failed halfway, or the starts below would
    // meet its remains.
    ShutdownCallCenter(g().CCOrb, g().CCRootPOA, g().CCEnvironment);

    struct Case { const char* name; std::function<void(SimulatorProcess&)> breakIt; };
    const Case cases[] = {
        {"killed", [](SimulatorProcess& s) { s.kill(); }},
        // it would answer only after the test's end: the call's time-out is
        // the only way back
        {"stalled", [](SimulatorProcess& s) { s.command(QStringLiteral("stall 600000")); }},
    };
    // Both cases break the server after a successful start, so the environment reference is still
    // set and it is the call that has to fail. With a stalled server that takes the 1000 ms given
    // to the start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorProcess server;
        ASSERT_TRUE(server.start());
        startDistributed(server.port(), 1000);
        client().registerOperator(7, QStringLiteral("Operator"));
        c.breakIt(server);
        EXPECT_THROW(g().CCEnvironment->GetServerType(), CORBA::SystemException);
        // Released before the requests are counted, so that anything its release asks of the
        // server does not count against the shutdown.
        m_client.reset();
        // what a running server counts (a killed one counts nothing)
        const int asked = server.commandValue(QStringLiteral("requests"));
        ShutdownCallCenter(g().CCOrb, g().CCRootPOA, g().CCEnvironment);
        EXPECT_EQ(server.commandValue(QStringLiteral("requests")), asked) << "shutdown makes no remote call";
        EXPECT_TRUE(CORBA::is_nil(g().CCEnvironment));
        EXPECT_FALSE(IsORBThreadRunning());
        server.kill();
    }
}

TEST_F(RuntimeTest, AnEventOutOfRangeFromAPeerIsRefusedAndPostsNothing)
{
    // An ORB of the test's own, outside the globals. TearDown's shutdown is not given it, yet
    // TearDown expects no ORB to be left, so the test must destroy it itself.
    Orb orb = Orb::init(OrbOptions{QStringLiteral("127.0.0.1"), 0, 2000, 2000});
    orb.activatePoaManager();
    CallCenterMessageWindow window;
    std::vector<Posted> posted;
    QObject::connect(&window, &CallCenterMessageWindow::messageReceived, &window,
                     [&](int m, qint64 w, qint64 l) { posted.push_back({m, w, l, true}); });
    PortableServer::Servant_var<TLineEvents_serv> servant =
        new TLineEvents_serv(std::make_shared<TLineEvents_Impl>(window.postBox(), WM_CC_CALL_EVENT));
    CallCenter::LineEvents_var listener = servant->activate();
    const auto ior = test::giop::Ior::parse(orb.objectToString(listener));
    ASSERT_TRUE(ior);
    // Speaks the protocol directly, with the address and object key read from the listener's
    // reference. The body is written by hand, which lets it carry event numbers that do not exist.
    test::giop::Client peer;
    ASSERT_TRUE(peer.connectTo(ior->host, ior->port));
    // DoCallEvent is one-way: the peer sends it without waiting for a reply
    const auto event = [&](quint32 type, qint32 callId) {
        return peer.call(
            ior->objectKey, "DoCallEvent",
            [&](test::giop::CdrOut& out) {
                out.ulong(type);
                out.ulong(quint32(callId));
            },
            std::nullopt, 3000, false);
    };
    ASSERT_TRUE(event(99, 5)); // no such event
    // As an unsigned number this is 4294967295; read as signed it would be -1. So the check has to
    // hold at both ends of the range.
    ASSERT_TRUE(event(quint32(-1), 6));
    ASSERT_TRUE(event(CallCenter::CallState, 7));
    // one connection is served in order: the good event comes after the bad ones
    const QDeadlineTimer deadline(5000);
    // Stops at the first message or after five seconds. If a bad event had been posted it would
    // have come first and the comparison below would fail.
    while (posted.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, (std::vector<Posted>{{WM_CC_CALL_EVENT, CallCenter::CallState, 7, true}}));
    // The listener is deactivated and its reference released while the ORB still exists;
    // destroying the ORB comes last.
    servant->deactivate();
    listener = CallCenter::LineEvents::_nil();
    orb.destroy();
}

// --- local mode: the library beside the program

namespace {

// The call centre library as the build made it, and the program that hosts
// it in a process of its own.
QString clientLibrary()
{
    return test::ProgramFile(CallCenterLibraryFileName(0));
}

// Takes the program's folder as its first argument and answers with one line on standard output:
// "ok" and a number, or "error" and the message.
QString localProbe()
{
    return test::BuildPath(QStringLiteral("tests/callcentre_local_probe"));
}

// The folder must end in a slash, as the name is simply appended. An older copy is removed first
// because QFile::copy does not overwrite. Whatever the source is called, the copy bears the
// library's name, so a test library can take its place. Returns an empty string when the copy
// fails.
QString copyLibrary(const QString& from, const QString& folder)
{
    const QString target = folder + CallCenterLibraryFileName(0);
    QFile::remove(target);
    return QFile::copy(from, target) ? target : QString();
}

} // namespace

TEST(LocalRuntime, TheLibraryIsTakenOnlyFromTheProgramsFolder)
{
    // An empty library means that nothing is copied; inOtherFolder puts the copy beside the
    // program's folder instead of into it. The answer is the probe's whole output.
    struct Case { const char* name; QString library; bool inOtherFolder; QString answer; };
    const Case cases[] = {
        {"library present", clientLibrary(), false, QStringLiteral("ok 0")},
        {"no library", QString(), false, QStringLiteral("error Error loading Call Centre library.")},
        {"library only on the search path", clientLibrary(), true, QStringLiteral("error Error loading Call Centre library.")},
        {"library without InitEnvironment", test::BuildPath(QStringLiteral("tests/libtest_callcentre_noinit.so")), false,
         QStringLiteral("error Error loading Call Centre library procedure 'InitEnvironment'.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempAppDir dir;
        const QString program = dir.filePath(QStringLiteral("program/"));
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere/"));
        QDir().mkpath(program);
        QDir().mkpath(elsewhere);
        if (!c.library.isEmpty()) {
            ASSERT_FALSE(copyLibrary(c.library, c.inOtherFolder ? elsewhere : program).isEmpty());
        }
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Every case runs with the other folder on the loader's path and as the working directory.
        // A load by bare name would find the library there, and the third case would answer "ok".
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), elsewhere);
        probe.setProcessEnvironment(env);
        probe.setWorkingDirectory(elsewhere);
        probe.start(localProbe(), {program});
        ASSERT_TRUE(probe.waitForFinished(20000));
        const QString answer = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        EXPECT_EQ(answer, c.answer) << probe.readAllStandardError().toStdString();
    }
}

// A local start on a port another program listens on says so.
TEST(LocalRuntime, APortTakenByAnotherProgramIsNamed)
{
    test::TempAppDir dir;
    const QString program = dir.filePath(QStringLiteral("program/"));
    QDir().mkpath(program);
    ASSERT_FALSE(copyLibrary(clientLibrary(), program).isEmpty());
    QTcpServer other;
    // Port 0 lets the system pick a free port, so the test does not depend on a fixed one.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    QProcess probe;
    probe.start(localProbe(), {program, QStringLiteral("--port"), QString::number(other.serverPort())});
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
              QStringLiteral("error The call centre port %1 is taken by another program.").arg(other.serverPort()))
        << probe.readAllStandardError().toStdString();
    // the port free again: the server starts on it
    const quint16 port = other.serverPort();
    other.close();
    probe.start(localProbe(), {program, QStringLiteral("--port"), QString::number(port)});
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("ok 0"))
        << probe.readAllStandardError().toStdString();
}

// A process that ends with the local call centre still running (its ORB
// thread and environment up) ends normally: the exit handler shuts it down.
TEST(LocalRuntime, AProcessLeavingTheCallCentreRunningStillExitsCleanly)
{
    test::TempAppDir dir;
    const QString program = dir.filePath(QStringLiteral("program/"));
    QDir().mkpath(program);
    ASSERT_FALSE(copyLibrary(clientLibrary(), program).isEmpty());
    QProcess probe;
    probe.start(localProbe(), {program, QStringLiteral("--leave-running")});
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("ok 0"));
    // The answer alone does not show how the process ended. A crash on the way out gives CrashExit
    // here, and a failing exit handler could still spoil the code checked next.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.exitCode(), 0);
}

TEST_F(RuntimeTest, LocalModeRunsTheEnvironmentInThisProcessAndStartsAgainCleanly)
{
    ASSERT_FALSE(copyLibrary(clientLibrary(), m_dir.path()).isEmpty());
    CallCenterStartOptions options;
    options.port = 0;
    // Two rounds in one process, with no shutdown between them: the second start has to replace
    // what the first left in the globals.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        m_client.reset();
        // the second start undoes the first: its environment and ORB thread stop first
        InitCallCenter(CallCenter::Local, QString(), g().CCOrb, g().CCRootPOA, g().CCEnvironment, options);
        ASSERT_FALSE(CORBA::is_nil(g().CCEnvironment));
        EXPECT_EQ(g().CCEnvironment->GetServerType(), CallCenter::Local);
        EXPECT_TRUE(IsORBThreadRunning());
        client().registerOperator(42, QStringLiteral("Оператор"));
        client().openLine(101);
        CORBA::String_var name = client().op->GetObjectName();
        EXPECT_EQ(fromCorbaString(name), QStringLiteral("Оператор"));
        // No simulator here: the calls go to the line object of the environment in this process,
        // and its events come back through the client's listeners in the order of the calls. Each
        // round has a new client, so exactly two are expected.
        client().line->DoCallState(11);
        client().line->DoRing(12);
        ASSERT_TRUE(client().waitForPosted(2));
        EXPECT_EQ(client().posted, (std::vector<Posted>{{WM_CC_CALL_EVENT, CallCenter::CallState, 11, true},
                                                        {WM_CC_CALL_EVENT, CallCenter::Ring, 12, true}}));
        // the environment listens on loopback only
        const auto where = IiopProfile::fromIor(g().CCOrb.objectToString(g().CCEnvironment));
        ASSERT_TRUE(where);
        EXPECT_EQ(where->host, QStringLiteral("127.0.0.1"));
    }
}
