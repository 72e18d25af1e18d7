/*
 * Exercises a call-centre simulator running in its own process from two sides: CORBA calls through
 * the client ORB and text commands through the simulator's standard input. The fixture gives a
 * test its own server and binds m_env to the port that server announced. Tests set up a situation
 * by command, then look for its effect in recorded callbacks, in journal lines or in the result of
 * a call. Callbacks arrive asynchronously, so a bounded wait comes before the recorded events are
 * compared. The stall and kill tests check how a call ends when no reply comes.
 */
#include "ClientSession.h"
#include "OrbFixture.h"
#include "SimulatorProcess.h"
#include "SimulatorTestSupport.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CorbaText.h"
#include "callcentre/simulator/SimulatorArguments.h"
#include "platform/util/Error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace vcrm;
using vcrm::test::ClientSession;
using vcrm::test::eventTexts;
using vcrm::test::SimulatorProcess;

namespace {

// The simulator executable serving over loopback IIOP; the test process is
// the client, bound to the environment by host and port.
class RemoteSimulatorTest : public ::testing::Test
{
protected:
    // The server comes first because bind() needs the port it announced. The POA manager is
    // activated before any listener is registered, so that callbacks can be dispatched. A fatal
    // failure here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_orb = Orb::init(vcrm::test::loopbackOrbOptions());
        m_orb.activatePoaManager();
        CORBA::Object_var object = m_orb.bind(CallCenter::Environment::_PD_repoId, QStringLiteral("127.0.0.1"),
                                              m_server.port());
        m_env = CallCenter::Environment::_narrow(object);
        ASSERT_FALSE(CORBA::is_nil(m_env));
        m_client = std::make_unique<ClientSession>(m_orb, m_env);
    }
    // References are released before the ORB they came from is destroyed. The server process ends
    // later, with the fixture, unless the test has killed it.
    void TearDown() override
    {
        m_client.reset();
        m_env = CallCenter::Environment::_nil();
        m_orb.destroy();
    }
    void connect()
    {
        m_client->registerOperator(7, QStringLiteral("Иван Петров"), QStringLiteral("WS-7"));
        ASSERT_TRUE(m_client->openLine(101));
    }

    // Declared first and so destroyed last, after the references and the ORB.
    SimulatorProcess m_server;
    Orb m_orb;
    CallCenter::Environment_var m_env;
    std::unique_ptr<ClientSession> m_client;
};

} // namespace

TEST_F(RemoteSimulatorTest, ClientRegistersAndTextsCrossAsUtf8)
{
    EXPECT_EQ(m_env->GetServerType(), CallCenter::Distributed);
    connect();
    CORBA::String_var name = m_client->op->GetObjectName();
    EXPECT_EQ(fromCorbaString(name), QStringLiteral("Иван Петров"));
    // The answer to "journal" keeps the "J " prefix, unlike the entries that waitForJournal()
    // compares.
    const QStringList journal = m_server.command(QStringLiteral("journal"));
    EXPECT_TRUE(journal.contains(QStringLiteral("J Operator#1.SetObjectName(\"Иван Петров\")")));
    EXPECT_TRUE(journal.contains(QStringLiteral("J Line#101.SetLineEventsListener(ref)")));
}

TEST_F(RemoteSimulatorTest, CallEventsAndErrorsArriveAsCallbacksInOrder)
{
    connect();
    const int id = m_server.commandValue(QStringLiteral("incoming 101 4957654321"));
    // commandValue() gives -1 on an error or a time-out, so a positive id also shows that the
    // command was accepted.
    ASSERT_GT(id, 0);
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(5, 3000));
    EXPECT_EQ(eventTexts(m_client->lineEvents->events()),
              (QStringList{"NewCall", "Offering", "IncomingCall", "CallerID", "Ring"}));
    CORBA::String_var caller = m_client->line->GetTrueCallerID(id);
    EXPECT_STREQ(caller, "4957654321");

    // Without the clear, the five events already recorded would satisfy the wait for two at once.
    m_client->lineEvents->clear();
    m_client->line->Answer(id); // one-way: seen in the events that follow
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(2, 3000));
    EXPECT_EQ(eventTexts(m_client->lineEvents->events()), (QStringList{"Connected", "IncomingCallConnected"}));
    EXPECT_TRUE(m_server.waitForJournal(QStringLiteral("Line#101.Answer(%1)").arg(id)));

    m_client->lineEvents->clear();
    EXPECT_EQ(m_server.command(QStringLiteral("event 101 ForwardState %1").arg(id)), QStringList{"ok"});
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(1, 3000));
    EXPECT_EQ(m_client->lineEvents->events().front().first, CallCenter::ForwardState);

    EXPECT_EQ(m_server.command(QStringLiteral("error Line#101 Нет гудка")), QStringList{"ok"});
    ASSERT_TRUE(m_client->lineErrors->waitForErrors(1, 3000));
    CORBA::String_var last = m_client->line->GetLastError();
    EXPECT_EQ(fromCorbaString(last), QStringLiteral("Нет гудка"));
    EXPECT_EQ(m_server.command(QStringLiteral("finish %1").arg(id)), QStringList{"ok"});
    EXPECT_FALSE(m_client->line->GetIsCallExists(id));
}

TEST_F(RemoteSimulatorTest, ReferencesOfTheWrongInterfaceNarrowToNil)
{
    CORBA::String_var linesText = m_env->GetLinesReference();
    CORBA::Object_var lines = m_orb.stringToObject(fromCorbaString(linesText));
    EXPECT_TRUE(CORBA::is_nil(CallCenter::Operators::_narrow(lines)));
    // The same reference narrows to an interface it does support, so the nil above is about the
    // type and not about a dead reference.
    EXPECT_FALSE(CORBA::is_nil(CallCenter::Container::_narrow(lines)));
    // the server is asked: its environment is no list of lines
    CORBA::Object_var notLines = m_orb.bind(CallCenter::Lines::_PD_repoId, QStringLiteral("127.0.0.1"), m_server.port());
    EXPECT_TRUE(CORBA::is_nil(notLines));
}

TEST_F(RemoteSimulatorTest, AStalledServerTimesOutInsteadOfHanging)
{
    // the server would answer only after the test's end: the time-out is
    // the only way the call can come back
    ASSERT_EQ(m_server.command(QStringLiteral("stall 600000")), QStringList{"ok"});
    // The limit is in milliseconds and applies to calls on this reference. Commands go through
    // standard input and are not subject to it.
    omniORB::setClientCallTimeout(m_env, 300);
    EXPECT_THROW(CORBA::String_var name = m_env->GetObjectName(), CORBA::TIMEOUT);
    m_server.kill(); // it would hold its end until the stall is over
}

TEST_F(RemoteSimulatorTest, AStallOfOneOperationHoldsOnlyItsRequests)
{
    ASSERT_EQ(m_server.command(QStringLiteral("stall 600000 GetServerType")), QStringList{"ok"});
    omniORB::setClientCallTimeout(m_env, 300);
    EXPECT_NO_THROW(CORBA::String_var name = m_env->GetObjectName()); // another operation: answered at once
    EXPECT_THROW(m_env->GetServerType(), CORBA::TIMEOUT);
    // Commands are still answered while the operation stalls. On a time-out value(0) gives an
    // empty string, which fails the check without indexing an empty list.
    EXPECT_TRUE(m_server.command(QStringLiteral("stall 1 GetServerType extra")).value(0).startsWith("error usage"));
    m_server.kill(); // it would hold its end until the stall is over
}

TEST_F(RemoteSimulatorTest, AServerThatVanishesMidCallRaises)
{
    ASSERT_EQ(m_server.command(QStringLiteral("stall 20000")), QStringList{"ok"});
    // The lambda copies this handle, so the thread holds a reference of its own.
    CallCenter::Environment_var env = CallCenter::Environment::_duplicate(m_env);
    auto call = std::async(std::launch::async, [env] {
        CORBA::String_var name = env->GetObjectName();
        return QString::fromUtf8(name.in());
    });
    // The kill must wait until the request has reached the server, or the call could fail before
    // it was ever waiting for a reply.
    ASSERT_TRUE(m_server.waitForJournal(QStringLiteral("Environment.GetObjectName()")));
    m_server.kill();
    // An exception also makes the future ready; get() then rethrows it here.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_THROW(call.get(), CORBA::SystemException);
    // later calls fail at once as well
    EXPECT_THROW(m_env->GetServerType(), CORBA::SystemException);
}

TEST_F(RemoteSimulatorTest, CallbacksWhileTheClientOrbShutsDownHarmNoOne)
{
    connect();
    ASSERT_EQ(m_server.command(QStringLiteral("burst 101 400")), QStringList{"ok"});
    // Five arrived events show that the burst is under way when the ORB goes down.
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(5, 3000));
    m_orb.shutdown();
    m_client.reset();
    m_env = CallCenter::Environment::_nil();
    m_orb.destroy(); // waits for callbacks still running, refuses the rest
    // The server has to outlive callbacks to a client that is gone.
    EXPECT_EQ(m_server.command(QStringLiteral("ping")), QStringList{"ok"});
}

// The default is checked without binding it: the port may be taken by a
// simulator a developer runs beside the suite. Every other test binds a free port.
TEST(RemoteSimulator, ServesOnLoopbackPort10002ByDefault)
{
    const SimulatorArguments defaults = SimulatorArguments::parse({});
    EXPECT_EQ(defaults.port, 10002);
    EXPECT_EQ(defaults.port, CallCenterPort(CallCenter::Distributed));
    EXPECT_EQ(defaults.host, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(defaults.echoJournal);

    const SimulatorArguments given = SimulatorArguments::parse(
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--host"), QStringLiteral("::1"),
         QStringLiteral("--echo-journal"), QStringLiteral("--log-dir"), QStringLiteral("/tmp/x")});
    // Port 0 is valid; the fixture's server is started with it.
    EXPECT_EQ(given.port, 0);
    EXPECT_EQ(given.host, QStringLiteral("::1"));
    EXPECT_TRUE(given.echoJournal);
    EXPECT_EQ(given.logDir, QStringLiteral("/tmp/x"));
    // A port above 65535, an option without its value and an unknown option.
    for (const QStringList& bad : {QStringList{QStringLiteral("--port"), QStringLiteral("70000")},
                                   QStringList{QStringLiteral("--port")}, QStringList{QStringLiteral("--bogus")}}) {
        SCOPED_TRACE(bad.join(u' ').toStdString());
        EXPECT_THROW(SimulatorArguments::parse(bad), Error);
    }
}
