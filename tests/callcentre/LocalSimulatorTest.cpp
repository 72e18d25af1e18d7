#include "ClientSession.h"
#include "SimulatorTestSupport.h"

#include "callcentre/CorbaText.h"
#include "callcentre/Orb.h"
#include "callcentre/simulator/CallCenterSimulator.h"
#include "callcentre/simulator/SimCommandRunner.h"
#include "callcentre/simulator/SimJournal.h"
#include "callcentre/simulator/SimServer.h"
#include "platform/util/Error.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vcrm;
using vcrm::test::ClientSession;
using vcrm::test::eventTexts;

namespace {

// The simulator in the test's process, reached as the client reaches a local
// call-centre library: by the environment's object name in the process's ORB.
class LocalSimulatorTest : public ::testing::Test
{
protected:
    // The simulator has to be up before its environment is looked up, and the session needs the
    // result. If the lookup gives nil, the ASSERT ends SetUp(), GoogleTest skips the test body and
    // still runs TearDown(), where resetting an empty m_client does nothing.
    void SetUp() override
    {
        m_sim.runEnvironment(QStringLiteral("127.0.0.1"), 0);
        m_sim.initEnvironment();
        m_orb = Orb::instance();
        CORBA::Object_var object = m_orb.findObject(QLatin1String(Orb::environmentObjectName));
        CallCenter::Environment_var env = CallCenter::Environment::_narrow(object);
        ASSERT_FALSE(CORBA::is_nil(env));
        m_client = std::make_unique<ClientSession>(m_orb, env);
    }
    // Goes in the reverse order of SetUp(): the session ends while the simulator can still answer
    // it, then the simulator stops, and the ORB that both use goes last.
    void TearDown() override
    {
        m_client.reset();
        m_sim.stopEnvironment();
        m_orb.destroy();
    }
    // A failed ASSERT leaves connect() alone, not the test that called it, so one failure here can
    // be followed by others from the test body.
    void connect()
    {
        m_client->registerOperator(42, QStringLiteral("Иван Петров"), QStringLiteral("WS-7"));
        ASSERT_TRUE(m_client->openLine(101));
    }

    CallCenterSimulator m_sim;
    Orb m_orb;
    std::unique_ptr<ClientSession> m_client;
};

} // namespace

TEST_F(LocalSimulatorTest, RegistrationReachesTheServerInTheClientsOrder)
{
    connect();
    const QStringList expected = {
        QStringLiteral("Environment.GetOperatorsReference()"),
        // a killed program's operator of this user and computer would be signed off
        QStringLiteral("Operators.GetItemsCount()"),
        QStringLiteral("Operators.CreateItemReference(false)"),
        QStringLiteral("Operator#1.SetID(42)"),
        QStringLiteral("Operator#1.SetObjectName(\"Иван Петров\")"),
        QStringLiteral("Operator#1.SetComputerName(\"WS-7\")"),
        QStringLiteral("Environment.GetOperatorsReference()"),
        QStringLiteral("Operators.GetNextOrder()"),
        QStringLiteral("Operator#1.SetOrder(1)"),
        QStringLiteral("Operator#1.SetBaseEventsListener(ref)"),
        QStringLiteral("Environment.GetLinesReference()"),
        QStringLiteral("Lines.GetItemReferenceByID(101)"),
        QStringLiteral("Operator#1.SetLine(Line#101)"),
        QStringLiteral("Line#101.SetBaseEventsListener(ref)"),
        QStringLiteral("Line#101.SetLineEventsListener(ref)"),
        QStringLiteral("Line#101.SetEnabled(true)"),
    };
    // Compares the whole journal, so a call that is added, dropped or moved during registration
    // fails here. It comes before the getters below because calls from the client are journalled
    // too. Note the order it fixes: both listeners are set on the line before SetEnabled(true).
    EXPECT_EQ(m_sim.journal().lines(), expected);

    // By the CORBA mapping a returned string belongs to the caller; String_var frees it at the end
    // of the scope.
    CORBA::String_var name = m_client->op->GetObjectName();
    EXPECT_EQ(fromCorbaString(name), QStringLiteral("Иван Петров"));
    CORBA::String_var lineName = m_client->op->GetLineName();
    CORBA::String_var linePhone = m_client->op->GetLinePhoneNumber();
    EXPECT_EQ(fromCorbaString(lineName), QStringLiteral("Line 1"));
    EXPECT_EQ(fromCorbaString(linePhone), QStringLiteral("201"));
    EXPECT_EQ(m_client->line->GetOperatorID(), 42);
    EXPECT_EQ(m_client->line->GetDeviceID(), 101);
    EXPECT_EQ(m_client->environment->GetServerType(), CallCenter::Local);
    CORBA::String_var envName = m_client->environment->GetObjectName();
    EXPECT_FALSE(fromCorbaString(envName).isEmpty());
}

TEST_F(LocalSimulatorTest, IncomingCallRingsIsAnsweredHeldAndFinished)
{
    connect();
    // A plain pointer that holds no reference of its own, so it is good only as long as m_client
    // keeps its line.
    CallCenter::Line_ptr line = m_client->line;
    const QString caller = QStringLiteral("4957654321");
    const CORBA::Long id = m_sim.incomingCall(101, caller);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(5, 2000));
    EXPECT_EQ(eventTexts(m_client->lineEvents->events()),
              (QStringList{"NewCall", "Offering", "IncomingCall", "CallerID", "Ring"}));
    EXPECT_EQ(m_client->lineEvents->events().back().second, id);

    EXPECT_EQ(line->GetOfferingCall(), id);
    // A value below 1 means that no call is active. The call is still ringing, so it is the
    // offering call and not yet the active one.
    EXPECT_LT(line->GetActiveCall(), 1);
    EXPECT_EQ(line->GetCallsCount(), 1);
    EXPECT_EQ(line->GetCall(0), id);
    EXPECT_TRUE(line->GetCallIsIncoming(id));
    CORBA::String_var trueCaller = line->GetTrueCallerID(id);
    EXPECT_EQ(fromCorbaString(trueCaller), caller);

    // Cleared before the action and not after it, or the events of Answer() could be wiped out
    // before the wait sees them.
    m_client->lineEvents->clear();
    line->Answer(id);
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(2, 2000));
    EXPECT_EQ(eventTexts(m_client->lineEvents->events()), (QStringList{"Connected", "IncomingCallConnected"}));
    EXPECT_TRUE(line->GetCallIsConnected(id));
    EXPECT_EQ(line->GetActiveCall(), id);
    EXPECT_EQ(m_client->op->IncCallsCount(), 1);

    CallCenter::Lines_var lines = m_client->lines();
    CORBA::String_var number = toCorbaString(caller);
    // The value is not checked; the variable is there to own the returned reference and release
    // it.
    CallCenter::Operator_var set = lines->SetLastContact(number, m_client->op);
    CallCenter::Operator_var last = lines->GetLastContact(number);
    // Asks whether both references lead to the same object. Comparing the pointers would not do,
    // as one object can have several references.
    EXPECT_TRUE(last->_is_equivalent(m_client->op));

    // the client keeps the hold state as a note and then holds the call
    EXPECT_TRUE(line->SetCallNote(id, "HoldType", "1"));
    m_client->lineEvents->clear();
    line->Hold(id);
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(2, 2000));
    EXPECT_EQ(eventTexts(m_client->lineEvents->events()), (QStringList{"Hold", "HoldCall"}));
    EXPECT_TRUE(line->GetCallIsHeld(id));
    EXPECT_LT(line->GetActiveCall(), 1);
    CORBA::String_var holdType = line->GetCallNote(id, "HoldType");
    EXPECT_STREQ(holdType, "1");
    line->Unhold(id);
    // The two getters part here: one tells the present state and goes back to false, the other
    // remembers that the call was on hold at some time.
    EXPECT_FALSE(line->GetCallIsHeld(id));
    EXPECT_TRUE(line->GetCallWasHeld(id));

    m_client->lineEvents->clear();
    ASSERT_TRUE(m_sim.finish(id));
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(3, 2000));
    EXPECT_EQ(eventTexts(m_client->lineEvents->events()), (QStringList{"Disconnected", "CallFinished", "CallDeallocate"}));
    EXPECT_FALSE(line->GetIsCallExists(id));
    EXPECT_LE(line->GetCall(0), 0); // a call that is gone reads as none
    // Asking for a note of a finished call gives an empty string, not an exception.
    CORBA::String_var gone = line->GetCallNote(id, "TaskID");
    EXPECT_STREQ(gone, "");
}

TEST_F(LocalSimulatorTest, DialConnectBusyAndCancel)
{
    connect();
    CallCenter::Line_ptr line = m_client->line;
    EXPECT_LT(line->GetOfferingCall(), 1);
    EXPECT_LT(line->GetActiveCall(), 1);

    line->Dial(0, "5551234", 42);
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(3, 2000));
    EXPECT_EQ(eventTexts(m_client->lineEvents->events()), (QStringList{"Dialing", "OutgoingCall", "CalledID"}));
    // Dial() is one-way in the IDL and has no result, so the id of the new call has to be taken
    // from the first event.
    const CORBA::Long id = m_client->lineEvents->events().front().second;
    EXPECT_TRUE(m_sim.journal().contains(QStringLiteral("Line#101.Dial(0, \"5551234\", 42)")));
    CORBA::String_var called = line->GetCalledID(id);
    EXPECT_STREQ(called, "5551234");
    // The third argument of Dial() is kept as the TaskID note in text form: 42 is read back as
    // "42".
    CORBA::String_var task = line->GetCallNote(id, "TaskID");
    EXPECT_STREQ(task, "42");
    EXPECT_TRUE(line->GetCallIsDialing(id));

    m_client->lineEvents->clear();
    ASSERT_TRUE(m_sim.connect(id));
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(3, 2000));
    EXPECT_EQ(eventTexts(m_client->lineEvents->events()).last(), QStringLiteral("OutgoingCallConnected"));
    CORBA::String_var connected = line->GetConnectedID(id);
    EXPECT_STREQ(connected, "5551234");
    line->CancelDial(id); // the client ends a connected call this way too
    EXPECT_FALSE(line->GetIsCallExists(id));

    // a dial with no task: no task note; the busy call is cancelled with the rest
    m_client->lineEvents->clear();
    line->Dial(0, "5550000", -1);
    // Waiting for the first event is enough, because it already carries the id.
    ASSERT_TRUE(m_client->lineEvents->waitForEvents(1, 2000));
    const CORBA::Long second = m_client->lineEvents->events().front().second;
    CORBA::String_var noTask = line->GetCallNote(second, "TaskID");
    EXPECT_STREQ(noTask, "");
    EXPECT_FALSE(m_sim.answer(second)) << "answer is for incoming calls";
    ASSERT_TRUE(m_sim.busy(second));
    EXPECT_TRUE(line->GetCallIsBusy(second));
    line->CancelBusyCalls();
    EXPECT_FALSE(line->GetIsCallExists(second));
}

TEST_F(LocalSimulatorTest, LinesListInNameOrderWithDeviceIds)
{
    connect();
    CallCenter::Lines_var lines = m_client->lines();
    ASSERT_FALSE(CORBA::is_nil(lines));
    // Sorting comes before the loop because the loop reads by position and pairs name i with id i.
    // In name order "City line" leads, so its id 900 stands before 101, 102 and 103.
    lines->SortByName();
    ASSERT_EQ(lines->GetItemsCount(), 4);
    QStringList names;
    QList<CORBA::Long> ids;
    for (CORBA::Long i = 0; i < 4; ++i) {
        CORBA::String_var name = lines->GetItemName(i);
        names.append(fromCorbaString(name));
        ids.append(lines->GetItemID(i));
    }
    EXPECT_EQ(names, (QStringList{"City line", "Line 1", "Line 2", "Line 3"}));
    EXPECT_EQ(ids, (QList<CORBA::Long>{900, 101, 102, 103}));

    // An id that no line has gives an empty reference instead of an exception, and openLine()
    // reports false for it.
    CORBA::String_var none = lines->GetItemReferenceByID(555);
    EXPECT_STREQ(none, "");
    EXPECT_FALSE(m_client->openLine(555));
    EXPECT_TRUE(lines->GetIsOuterLinePhoneNumber("4951234567"));
    EXPECT_FALSE(lines->GetIsOuterLinePhoneNumber("201"));
    EXPECT_FALSE(lines->GetIsOuterLinePhoneNumber(""));
}

TEST_F(LocalSimulatorTest, OperatorsListAndDisconnect)
{
    connect();
    CallCenter::Operators_var ops = m_client->operators();
    ASSERT_EQ(ops->GetItemsCount(), 1);
    // The list hands out a reference as text, so it takes stringToObject() and _narrow() to get an
    // Operator from it. It leads to the same server object as m_client->op, which is why a status
    // set through one is read through the other.
    CORBA::String_var reference = ops->GetItemReference(0);
    CORBA::Object_var object = m_orb.stringToObject(fromCorbaString(reference));
    CallCenter::Operator_var listed = CallCenter::Operator::_narrow(object);
    ASSERT_FALSE(CORBA::is_nil(listed));
    EXPECT_EQ(listed->GetID(), 42);
    EXPECT_EQ(listed->GetStatus(), CallCenter::OperatorReady);
    m_client->op->SetStatus(CallCenter::OperatorPause);
    EXPECT_EQ(listed->GetStatus(), CallCenter::OperatorPause);
    CORBA::String_var computer = listed->GetComputerName();
    EXPECT_STREQ(computer, "WS-7");
    // The test does not set this time, so it can check no more than a lower bound for the year.
    const CallCenter::ServerDateTime login = listed->GetLoginTime();
    EXPECT_GE(login.Year, 2024);

    // Takes a reference of the test's own, to be used after disconnect(). It does not keep the
    // operator alive on the server: the pointer stays valid, but a call through it throws
    // OBJECT_NOT_EXIST.
    CallCenter::Operator_var registered = CallCenter::Operator::_duplicate(m_client->op);
    m_client->disconnect();
    EXPECT_EQ(ops->GetItemsCount(), 0);
    EXPECT_THROW(registered->GetID(), CORBA::OBJECT_NOT_EXIST);
    EXPECT_EQ(m_client->line->GetOperatorID(), -1); // the line let go of it
}

TEST_F(LocalSimulatorTest, ServerErrorsReachTheListenerAndGetLastError)
{
    connect();
    // The object is named as it is in the journal. The text goes to that object's listener and can
    // be read again with GetLastError(). A name that no object has, such as Line#555 below, gives
    // false.
    ASSERT_TRUE(m_sim.raiseError(QStringLiteral("Line#101"), QStringLiteral("Нет гудка")));
    ASSERT_TRUE(m_client->lineErrors->waitForErrors(1, 2000));
    EXPECT_EQ(m_client->lineErrors->errors(), QStringList{QStringLiteral("Нет гудка")});
    CORBA::String_var last = m_client->line->GetLastError();
    EXPECT_EQ(fromCorbaString(last), QStringLiteral("Нет гудка"));

    ASSERT_TRUE(m_sim.raiseError(QStringLiteral("Operator#1"), QString()));
    ASSERT_TRUE(m_client->operatorErrors->waitForErrors(1, 2000));
    EXPECT_EQ(m_client->operatorErrors->errors(), QStringList{QString()}); // an empty text still arrives
    EXPECT_FALSE(m_sim.raiseError(QStringLiteral("Line#555"), QStringLiteral("x")));
}

TEST_F(LocalSimulatorTest, ClosedLineGetsNoMoreEvents)
{
    connect();
    m_client->closeLine();
    EXPECT_TRUE(m_sim.journal().contains(QStringLiteral("Line#101.SetLineEventsListener(nil)")));
    // The call itself is accepted, so the silence checked next comes from the removed listener and
    // not from a missing call. A pass takes the full 200 ms, as there is no event to end the wait.
    EXPECT_GT(m_sim.incomingCall(101, QStringLiteral("123")), 0);
    EXPECT_FALSE(m_client->lineEvents->waitForEvents(1, 200));
}

TEST_F(LocalSimulatorTest, WhatTheSimulatorDoesNotServe)
{
    // no SQL for any peer, no files named by a peer
    CallCenter::Environment_ptr env = m_client->environment;
    CallCenter::Database_var database = env->GetDatabase();
    ASSERT_FALSE(CORBA::is_nil(database));
    CallCenter::Lines_var lines = m_client->lines();
    // The lambdas put off each call until EXPECT_THROW runs it; made while the table is built, the
    // first exception would end the test. They capture the locals by reference, so the table must
    // not outlive them.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"ExecuteSQL", [&] { database->ExecuteSQL("delete from cm_Task"); }},
        {"GetConnectionString", [&] { CORBA::String_var s = database->GetConnectionString(); }},
        {"TestConnection", [&] { CORBA::String_var e; database->TestConnection("Provider=SQLite", e.out()); }},
        {"LoadFromIniFile", [&] { env->LoadFromIniFile("/etc/passwd", "x"); }},
        {"SaveItemsToIniFile", [&] { lines->SaveItemsToIniFile("/tmp/x.ini", "x"); }},
        {"SetIniFilesPath", [&] { env->SetIniFilesPath("/"); }},
        {"CreateItem on Lines", [&] { CallCenter::ContainerItem_var i = lines->CreateItem(false); }},
    };
    for (const auto& [name, call] : refused) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(), CORBA::NO_IMPLEMENT);
    }
    // Rules are answered in another way than the calls above: a nil reference and an empty string,
    // with no exception. A caller has to test for nil before using the result.
    CallCenter::Rules_var rules = env->GetRules();
    EXPECT_TRUE(CORBA::is_nil(rules));
    CORBA::String_var rulesReference = env->GetRulesReference();
    EXPECT_STREQ(rulesReference, "");
}

// Binds a free port: a fixed one fails whenever something else listens there.
TEST(LocalSimulator, RunsOnTheGivenPortAndOnlyOnce)
{
    CallCenterSimulator sim;
    sim.runEnvironment(QStringLiteral("127.0.0.1"), 0);
    sim.initEnvironment();
    EXPECT_NE(sim.port(), 0);
    // The second start throws while the first is still running, and the first stays in place until
    // stopEnvironment() ends it.
    EXPECT_THROW(sim.runEnvironment(QStringLiteral("127.0.0.1"), 0), vcrm::Error);
    sim.stopEnvironment();
    EXPECT_FALSE(sim.isRunning());
    Orb::instance().destroy();
}

// A simulator that runs for weeks: the journal keeps its latest lines and the
// registrations a client can pile up are bounded, the oldest giving way.
TEST(LocalSimulator, JournalAndRegistrationsStayWithinTheirLimitsAndTheOldestGiveWay)
{
    SimLimits limits;
    limits.journalLines = 5;
    limits.operators = 3;
    limits.lastContacts = 2;
    CallCenterSimulator sim(CallCenterSimulator::defaultLines(), limits);
    sim.runEnvironment(QStringLiteral("127.0.0.1"), 0);
    sim.initEnvironment();
    {
        // The inner block releases these CORBA references before the simulator stops and the ORB
        // is destroyed.
        CORBA::Object_var object = Orb::instance().findObject(QLatin1String(Orb::environmentObjectName));
        CallCenter::Environment_var env = CallCenter::Environment::_narrow(object);
        ASSERT_FALSE(CORBA::is_nil(env));
        CallCenter::Operators_var operators = env->GetOperators();
        // Keeps a reference to each operator, so that the test can ask them one by one which is
        // still there. With a limit of 3, the fourth CreateItem() pushes out made[0].
        std::vector<CallCenter::ContainerItem_var> made;
        for (int i = 0; i < 3; ++i)
            made.push_back(operators->CreateItem(false));
        // one more registration drops the oldest operator instead of refusing service
        CallCenter::ContainerItem_var fourth = operators->CreateItem(false);
        EXPECT_EQ(operators->GetItemsCount(), 3);
        EXPECT_THROW(made.front()->GetID(), CORBA::OBJECT_NOT_EXIST);
        EXPECT_NO_THROW(made[1]->GetID());
        EXPECT_NO_THROW(fourth->GetID());

        CallCenter::Lines_var lines = env->GetLines();
        // made[0] is gone by now, so made[1] serves. CreateItem() returns the base type
        // ContainerItem, and SetLastContact() is given an Operator, hence the _narrow().
        CallCenter::Operator_var op = CallCenter::Operator::_narrow(made[1]);
        // With room for two numbers, 5550001 and 5550002 fill the list. Setting 5550001 again
        // makes 5550002 the oldest, so 5550003 pushes out 5550002. If a repeat did not renew the
        // number, 5550001 would go instead.
        CallCenter::Operator_var kept = lines->SetLastContact("5550001", op);
        kept = lines->SetLastContact("5550002", op);
        kept = lines->SetLastContact("5550001", op); // a known number takes no more room, and is the newest now
        EXPECT_NO_THROW(kept = lines->SetLastContact("5550003", op));
        struct Remembered { const char* number; bool kept; };
        for (const Remembered r : {Remembered{"5550001", true}, {"5550002", false}, {"5550003", true}}) {
            SCOPED_TRACE(r.number);
            kept = lines->GetLastContact(r.number);
            EXPECT_EQ(!CORBA::is_nil(kept), r.kept) << "the number that called longest ago gives way";
        }

        // These 21 calls are more than the five lines the journal holds, so what remains is four
        // times GetItemsCount() and then GetMaxID(). That gives the first and last line checked
        // below.
        for (int i = 0; i < 20; ++i)
            operators->GetItemsCount();
        operators->GetMaxID();
    }
    const QStringList journal = sim.journal().lines();
    ASSERT_EQ(journal.size(), 5);
    EXPECT_EQ(journal.last(), QStringLiteral("Operators.GetMaxID()")) << "the latest lines are kept";
    EXPECT_EQ(journal.first(), QStringLiteral("Operators.GetItemsCount()"));
    sim.stopEnvironment();
    Orb::instance().destroy();
}

TEST_F(LocalSimulatorTest, CommandsDriveTheGenerator)
{
    connect();
    SimCommandRunner runner(m_sim);
    const QStringList incoming = runner.execute(QStringLiteral("incoming 101 555"));
    ASSERT_EQ(incoming.size(), 1);
    ASSERT_TRUE(incoming.first().startsWith(QLatin1String("ok ")));
    // Skips the three characters of "ok ", so an answer "ok 7" leaves the id "7" for the commands
    // below.
    const QString id = incoming.first().mid(3);

    struct Case
    {
        QString command;
        QString answer; // the start of the last line
    };
    // The rows share one call and depend on their order. The second answer fails because the first
    // has connected the call, and finish stands behind the rows that still need it.
    const Case cases[] = {
        {QStringLiteral("answer ") + id, QStringLiteral("ok")},
        {QStringLiteral("answer ") + id, QStringLiteral("error no call")}, // already connected
        {QStringLiteral("hold ") + id, QStringLiteral("ok")},
        {QStringLiteral("unhold ") + id, QStringLiteral("ok")},
        {QStringLiteral("redirect ") + id + QStringLiteral(" 777"), QStringLiteral("ok")},
        {QStringLiteral("event 101 AddressState ") + id, QStringLiteral("ok")},
        {QStringLiteral("event 101 Nope 1"), QStringLiteral("error usage")},
        {QStringLiteral("incoming 555 1"), QStringLiteral("error no line")},
        {QStringLiteral("error Operator#1 Сбой"), QStringLiteral("ok")},
        {QStringLiteral("stall -1"), QStringLiteral("error usage")},
        {QStringLiteral("finish ") + id, QStringLiteral("ok")},
        {QStringLiteral("finish x"), QStringLiteral("error usage")},
        {QStringLiteral("dance"), QStringLiteral("error unknown command")},
        {QStringLiteral("   "), QStringLiteral("error empty")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        const QStringList answer = runner.execute(c.command);
        ASSERT_FALSE(answer.isEmpty());
        // A command may answer with several lines, and the last one holds the outcome. Comparing
        // just its start leaves room for details behind it, such as an id.
        EXPECT_TRUE(answer.last().startsWith(c.answer)) << answer.last().toStdString();
    }
    // Exactly one error is expected, the one from the "error Operator#1" row; the commands that
    // failed must not show up at the operator's listener.
    EXPECT_EQ(m_client->operatorErrors->errors(), QStringList{QStringLiteral("Сбой")});
    CORBA::String_var redirected = m_client->line->GetRedirectingID(id.toInt());
    EXPECT_STREQ(redirected, ""); // the call is gone

    const QStringList journal = runner.execute(QStringLiteral("journal"));
    // The closing line gives the number of lines before it: 20 journal lines make a list of 21
    // that ends in "ok 20".
    EXPECT_EQ(journal.last(), QStringLiteral("ok %1").arg(journal.size() - 1));
    EXPECT_TRUE(journal.contains(QStringLiteral("J Line#101.SetEnabled(true)")));
    EXPECT_FALSE(runner.quitRequested());
    // The test sees quit as a flag on the runner; the simulator is still stopped by TearDown(), as
    // in the other fixture tests.
    runner.execute(QStringLiteral("quit"));
    EXPECT_TRUE(runner.quitRequested());
}
