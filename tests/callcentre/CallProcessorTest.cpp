// The call processor in the program as wired (started on a temporary database
// and logged in), against the simulator over loopback IIOP: the connection,
// the commands and the menu, the operator's status, the call events, the
// registration of calls and a server that goes away.
#include "CallProcessorFixture.h"
#include "RecordingCallViews.h"
#include "SimulatorProcess.h"

#include "core/navigation/MainWindowFixture.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CallCenterGlobals.h"
#include "callcentre/CorbaText.h"
#include "callcentre/TCallProcessor.h"
#include "callcentre/TfrmCallCenterOptions.h"
#include "core/registry/MainCommandRegistry.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/i18n/TranslateText.h"
#include "support/BuildPaths.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QSqlError>
#include <QTcpServer>
#include <QSqlQuery>
#include <QSet>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

namespace vcrm::test {
namespace {

QString tr(const char* text)
{
    return TranslateText(QString::fromLatin1(text));
}


// The processor's own look at the server: the environment and the operator
// answer through the references it holds.
QString operatorName(TCallProcessor& p)
{
    CORBA::String_var name = p.Operator()->GetObjectName();
    return fromCorbaString(name);
}

TEST_F(CallProcessorTest, ConnectsInBothModesAndTheMenuFollows)
{
    // not enabled: nothing starts, the commands refuse
    TCallProcessor* p = connect("Enabled=0\n", std::nullopt);
    EXPECT_FALSE(p->IsConnected(true));
    EXPECT_FALSE(IsORBThreadRunning());
    EXPECT_FALSE(commandsEnabled());
    EXPECT_FALSE(frmMain->callCentreBar()->isVisibleTo(frmMain));
    // the disabled command's handler, as the dial panel and the call tabs
    // reach it, refuses too
    FindMainCommand(QStringLiteral("ccDial"))();
    EXPECT_EQ(m_driver.messages, QStringList{tr("ccCallCenterConnectionLost")});
    m_driver.messages.clear();

    // distributed: this user's operator, registered in the order the server expects
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(commandsEnabled());
    EXPECT_TRUE(frmMain->callCentreBar()->isVisibleTo(frmMain));
    EXPECT_EQ(p->Operator()->GetID(), adminId());
    EXPECT_EQ(operatorName(*p), QStringLiteral("Administrator"));
    EXPECT_EQ(p->GetDeviceID(), 101);
    ASSERT_TRUE(server.waitForJournal(QStringLiteral("Line#101.SetEnabled(true)")));
    EXPECT_TRUE(inOrder(server.journal(),
                        {QStringLiteral("Operators.CreateItemReference(false)"),
                         QStringLiteral("Operator#1.SetID(%1)").arg(adminId()),
                         QStringLiteral("Operator#1.SetObjectName(\"Administrator\")"),
                         QStringLiteral("Operator#1.SetComputerName("), QStringLiteral("Operators.GetNextOrder()"),
                         QStringLiteral("Operator#1.SetOrder(1)"), QStringLiteral("Operator#1.SetBaseEventsListener("),
                         QStringLiteral("Lines.GetItemReferenceByID(101)"), QStringLiteral("Operator#1.SetLine(Line#101)"),
                         QStringLiteral("Line#101.SetBaseEventsListener("),
                         QStringLiteral("Line#101.SetLineEventsListener("), QStringLiteral("Line#101.SetEnabled(true)")}))
        << server.journal().join(u'\n').toStdString();
    // texts to and from the root object cross in Cyrillic (the address names GIOP 1.2)
    CallCenter::Environment_ptr env = CallCenterEnvironment();
    env->SetObjectName("Сервер звонков");
    CORBA::String_var serverName = env->GetObjectName();
    EXPECT_EQ(fromCorbaString(serverName), QStringLiteral("Сервер звонков"));

    // another start of the call centre (the options dialog listing a server's
    // lines) signs this workstation off first: no operator of ours is left behind
    CallCenterGlobals& g = callCenterGlobals();
    InitCallCenter(CallCenter::Distributed, QStringLiteral("127.0.0.1"), g.CCOrb, g.CCRootPOA, g.CCEnvironment,
                   CallCenterStartOptions{server.port(), 2000, 2000});
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Operators.DeleteItem(Operator#1)")));
    EXPECT_FALSE(p->IsConnected(true));
    ASSERT_TRUE(p->Connect(101));
    ASSERT_TRUE(p->IsConnected(true));

    // disconnecting signs the operator off and stops everything
    p->Disconnect();
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Operators.DeleteItem(Operator#2)")));
    EXPECT_FALSE(p->IsConnected(true));
    EXPECT_FALSE(IsORBThreadRunning());
    EXPECT_FALSE(commandsEnabled());

    // a line the server does not have: the operator is there, the processor is not connected
    p = connectTo(server, "TapiDevice=555\n");
    EXPECT_FALSE(CORBA::is_nil(p->Operator()));
    EXPECT_FALSE(p->IsConnected(true));
    server.kill();

    // a server that is not there: one clear message, disconnected, no ORB left running
    m_driver.messages.clear();
    p = connectTo(server);
    EXPECT_FALSE(p->IsConnected(true));
    EXPECT_EQ(m_driver.messages, QStringList{tr("Call Centre server not started.")});
    EXPECT_FALSE(IsORBThreadRunning());
    m_driver.messages.clear();

    // local: the environment in this process, from the library beside the program
    ASSERT_TRUE(QFile::copy(ProgramFile(CallCenterLibraryFileName(0)), m_appDir.filePath(CallCenterLibraryFileName(0))));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        p = connect("Enabled=1\nServerType=0\nTapiDevice=102\n", quint16(0));
        ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(CallCenterEnvironment()->GetServerType(), CallCenter::Local);
        EXPECT_EQ(p->GetDeviceID(), 102);
        EXPECT_EQ(operatorName(*p), QStringLiteral("Administrator"));
        CallCenter::Operators_var operators = p->GetOperators();
        EXPECT_EQ(operators->GetItemsCount(), 1) << "a second start leaves no operator of the first behind";
    }
    FreeCallProcessor();
    EXPECT_FALSE(IsORBThreadRunning());
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

TEST_F(CallProcessorTest, StatusButtonsAndAutomaticChanges)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    run(QStringLiteral("ccOperatorBusy"));
    EXPECT_EQ(p->OperatorStatus(), CallCenter::OperatorBusy);
    EXPECT_TRUE(frmMain->Command(QStringLiteral("ccOperatorBusy"))->isChecked());
    run(QStringLiteral("ccOperatorReady"));
    EXPECT_EQ(p->OperatorStatus(), CallCenter::OperatorReady);
    EXPECT_TRUE(frmMain->Command(QStringLiteral("ccOperatorReady"))->isChecked());

    struct Case
    {
        const char* name;
        int from, to;
        bool tips;
        int after;
        bool balloon;
    };
    const Case cases[] = {
        {"ready to pause", 0, 2, true, 2, true},
        {"busy stays busy", 1, 2, true, 1, false},
        {"the same status changes nothing", 2, 2, true, 2, false},
        {"without tips no balloon, the rest as before", 2, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->SetOperatorStatus(c.from);
        p->ShowTrayToolTip = c.tips;
        const TCallProcessor::Balloon before = p->LastBalloon();
        p->ChangeStatusAuto(c.to);
        EXPECT_EQ(p->OperatorStatus(), c.after);
        const char* buttons[] = {"ccOperatorReady", "ccOperatorBusy", "ccOperatorPause"};
        if (c.after != c.from) {
            EXPECT_TRUE(frmMain->Command(QString::fromLatin1(buttons[c.after]))->isChecked());
        }
        EXPECT_EQ(p->LastBalloon().text != before.text || p->LastBalloon().title != before.title, c.balloon);
    }
    p->ShowTrayToolTip = true;
    p->SetOperatorStatus(0);
    p->ChangeStatusAuto(2);
    EXPECT_EQ(p->LastBalloon().title, tr("Status autochange"));
    EXPECT_TRUE(p->LastBalloon().text.contains(tr("ccOperatorPause")));
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

// Waits until the condition holds while the main loop delivers the events.
bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, ms);
}

// The call events the processor has handled. The server sends a call's events
// in order on one connection, so once the last one it sends for a step is
// handled (and the views refreshed) whatever that step could show is shown.
class HandledCallEvents
{
public:
    explicit HandledCallEvents(TCallProcessor& p)
        : m_p(p)
    {
        QObject::connect(&p, &TCallProcessor::callEventArrived, &m_context,
                         [this](int type, int call) { m_seen.append({type, call}); });
    }
    bool waitFor(CallCenter::CallEventType type, int call)
    {
        return vcrm::test::waitFor([&] { return m_seen.contains({int(type), call}) && !m_p.RefreshPending(); });
    }

private:
    TCallProcessor& m_p;
    QObject m_context;
    QList<std::pair<int, int>> m_seen;
};

TEST_F(CallProcessorTest, CallEventsOpenTheTabsAndTheDialPanel)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    RecordingCallViews views;
    TCallProcessor* p = connectTo(server);
    ASSERT_TRUE(p->IsConnected(true));
    HandledCallEvents handled(*p);
    const auto callOf = [&](const QString& command) { return server.commandValue(command); };

    // an incoming call while the operator is busy: no balloon, no tab; Ready
    // while it still rings opens its tab
    p->SetOperatorStatus(CallCenter::OperatorBusy);
    const int ringing = callOf(QStringLiteral("incoming 101 5550001"));
    ASSERT_TRUE(handled.waitFor(CallCenter::Ring, ringing));
    EXPECT_EQ(views.frameOf(ringing), nullptr);
    EXPECT_TRUE(p->LastBalloon().title.isEmpty());
    run(QStringLiteral("ccOperatorReady"));
    ASSERT_NE(views.frameOf(ringing), nullptr);
    EXPECT_EQ(views.frameOf(ringing)->details.Phone, QStringLiteral("5550001"));
    EXPECT_FALSE(views.frameOf(ringing)->details.IsOutgoing);
    EXPECT_TRUE(views.frameOf(ringing)->visible);
    EXPECT_EQ(p->LastBalloon().title, tr("Incoming call"));
    EXPECT_TRUE(server.waitForJournal(QStringLiteral("Lines.SetLastContact(\"5550001\", Operator#1)")));

    // an extension calling with inner calls not fixed: the balloon, no tab
    p->FixInnerIncomingCalls = false;
    const int inner = callOf(QStringLiteral("incoming 101 204"));
    ASSERT_TRUE(waitFor([&] { return p->LastBalloon().text.contains(QStringLiteral("\"204\"")); }));
    ASSERT_TRUE(handled.waitFor(CallCenter::Ring, inner));
    EXPECT_EQ(views.frameOf(inner), nullptr);
    EXPECT_EQ(views.dial(), nullptr);

    // the held call keeps its note; the server is not asked to hold it twice
    server.command(QStringLiteral("answer %1").arg(ringing));
    ASSERT_EQ(server.command(QStringLiteral("hold %1").arg(ringing)), QStringList{QStringLiteral("ok")});
    ASSERT_TRUE(waitFor([&] { return p->GetHoldType(ringing) == htHold; }));
    EXPECT_FALSE(server.journal().contains(QStringLiteral("Line#101.Hold(%1)").arg(ringing)));
    server.command(QStringLiteral("unhold %1").arg(ringing));
    ASSERT_TRUE(waitFor([&] { return p->GetHoldType(ringing) == htNone; }));
    server.command(QStringLiteral("transfer %1").arg(ringing));
    ASSERT_TRUE(waitFor([&] { return p->GetHoldType(ringing) == htTransfer; }));
    EXPECT_FALSE(server.journal().contains(QStringLiteral("Line#101.SetupTransfer(%1)").arg(ringing)));
    ASSERT_NE(views.dial(), nullptr) << "the panel opens for the number to transfer to";
    EXPECT_EQ(views.dial()->callId, 0);
    EXPECT_TRUE(views.dial()->phone.isEmpty());
    p->CloseDialFrame(0, true);
    ASSERT_TRUE(waitFor([&] { return views.dial() == nullptr; }));

    // dialled for a company: the connected call's tab has it, the context is reset
    p->SetDialContext(TDialSubjectType::dsCompany, 77, QStringLiteral("5550002"));
    p->Line()->Dial(0, "5550002", -1);
    ASSERT_TRUE(waitFor([&] { return views.dial() && views.dial()->callId > 0; }));
    const int dialled = views.dial()->callId;
    EXPECT_EQ(views.dial()->phone, QStringLiteral("5550002"));
    server.command(QStringLiteral("connect %1").arg(dialled));
    ASSERT_TRUE(waitFor([&] { return views.frameOf(dialled) != nullptr; }));
    EXPECT_TRUE(views.frameOf(dialled)->details.IsOutgoing);
    EXPECT_EQ(views.frameOf(dialled)->details.CompanyID, 77);
    EXPECT_EQ(views.frameOf(dialled)->details.ContactID, 0);
    EXPECT_EQ(p->DialSubjectID(), -1);
    EXPECT_TRUE(waitFor([&] { return views.dial() == nullptr; })) << "a connected call closes the panel";

    // busy: the panel says so and a finished call does not close it
    p->Line()->Dial(0, "5550003", -1);
    ASSERT_TRUE(waitFor([&] { return views.dial() && views.dial()->callId > 0; }));
    const int busy = views.dial()->callId;
    server.command(QStringLiteral("busy %1").arg(busy));
    ASSERT_TRUE(waitFor([&] { return views.dial() && views.dial()->messageType == 2; }));
    EXPECT_EQ(views.dial()->message, tr("Number is busy"));
    server.command(QStringLiteral("finish %1").arg(busy));
    ASSERT_TRUE(handled.waitFor(CallCenter::CallFinished, busy));
    EXPECT_NE(views.dial(), nullptr);
    p->CloseDialFrame(0, true);
    ASSERT_TRUE(waitFor([&] { return views.dial() == nullptr; }));

    // redirected: the panel says where to
    p->Line()->Dial(0, "5550004", -1);
    ASSERT_TRUE(waitFor([&] { return views.dial() && views.dial()->callId > 0; }));
    server.command(QStringLiteral("redirect %1 5550009").arg(views.dial()->callId));
    ASSERT_TRUE(waitFor([&] { return views.dial()->messageType == 1; }));
    EXPECT_EQ(views.dial()->message, FormatPercentS(tr("Call is redirected to \"%s\""), {QStringLiteral("5550009")}));

    // a member the protocol does not have is ignored
    const size_t framesBefore = views.frames.size();
    p->WndProc(1529, 46, ringing);
    p->WndProc(1529, -1, ringing);
    EXPECT_EQ(views.frames.size(), framesBefore);
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

// "Phone|type|digits" of a contact's phone rows, in id order.
QStringList contactPhones(TempDatabase& db, int contact)
{
    QSqlQuery q(db.connection().database());
    q.prepare(QStringLiteral("SELECT Phone, PhoneType_id, OptimizedPhone FROM cm_ContactPhone WHERE Contact_id = ? "
                             "ORDER BY id"));
    q.addBindValue(contact);
    EXPECT_TRUE(q.exec());
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + u'|' + q.value(1).toString() + u'|' + q.value(2).toString();
    return rows;
}

TEST_F(CallProcessorTest, RegistrationWritesTheCallIntoItsTask)
{
    QSqlQuery sql(m_db.connection().database());
    for (const char* statement :
         {"INSERT INTO cm_TaskType (id, Name) VALUES (31, 'Call')",
          "INSERT INTO cm_TaskState (id, Name, isFinish) VALUES (32, 'Done', 1)",
          "INSERT INTO cm_TaskRole (id, Name) VALUES (33, 'Caller')",
          "INSERT INTO cm_TaskPriority (id, Name, OrderNumber) VALUES (35, 'Normal', 1)",
          "INSERT INTO cm_PhoneType (id, Name) VALUES (34, 'Work')",
          "INSERT INTO cm_Contact (id, Name, isWorker) VALUES (40, 'Anna', 0)",
          "INSERT INTO cm_ContactPhone (Contact_id, Phone, PhoneType_id, OptimizedPhone) "
          "VALUES (40, '+7 (495) 123-45-67', 34, '74951234567')"})
        ASSERT_TRUE(sql.exec(QString::fromLatin1(statement))) << statement;
    sql.prepare(QStringLiteral("INSERT INTO cm_Task (id, Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                               "EndDateTime, Description, isTask, isAppointment, Priority_id) "
                               "VALUES (57, 'Planned call', 31, 32, ?, ?, ?, 'old', 1, 0, 35)"));
    sql.addBindValue(adminId());
    sql.addBindValue(QStringLiteral("2020-01-01 10:00:00"));
    sql.addBindValue(QStringLiteral("2020-01-01 11:00:00"));
    ASSERT_TRUE(sql.exec()) << sql.lastError().text().toStdString();

    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    RecordingCallViews views;
    TCallProcessor* p = connectTo(server, "IncomingCallTaskType=31\nIncomingCallTaskState=32\nIncomingCallTaskPriority=35\n"
                                          "OutgoingCallTaskPriority=35\n"
                                          "IncomingCallTaskContactRole=33\nIncomingCallPhoneType=34\n"
                                          "OutgoingCallTaskType=31\nOutgoingCallTaskState=32\nOutgoingCallPhoneType=34\n");
    ASSERT_TRUE(p->IsConnected(true));

    // the task editor: confirmed or cancelled; what happens while it is open.
    // The same editor shows again for every call, so it is answered here each
    // time it comes up rather than by the driver, which answers a window once.
    bool cancelEditor = false;
    int editors = 0;
    std::function<void()> whileEditing;
    m_driver.onOtherModal = [](QWidget*) {};
    EditorAnswer answer([&](TfrmEditTemplate& editor) {
        ++editors;
        if (whileEditing)
            whileEditing();
        (cancelEditor ? editor.btnCancel() : editor.btnOK())->click();
    });
    // the call tab's Complete: the details as the operator left them
    TCallDetails preset;
    views.onComplete = [&](RecordingCallFrame& frame) {
        TCallDetails d = frame.details;
        d.ContactID = preset.ContactID;
        d.AddPhone = preset.AddPhone;
        d.Subject = QStringLiteral("Call %1").arg(d.CallID);
        d.Content = QStringLiteral("{\\rtf1 notes}");
        d.SubjectTyped = d.ContentTyped = true; // the operator's own words
        d.EndTime = QDateTime::currentDateTime();
        d.StartTime = d.EndTime.addSecs(-150);
        p->RegisterCall(d);
    };
    const auto incomingAndFinish = [&](const QString& number) {
        const int id = server.commandValue(QStringLiteral("incoming 101 ") + number);
        EXPECT_TRUE(waitFor([&] { return views.frameOf(id) != nullptr; }));
        server.command(QStringLiteral("answer %1").arg(id));
        server.command(QStringLiteral("finish %1").arg(id));
        EXPECT_TRUE(waitFor([&] { return views.frameOf(id) && views.frameOf(id)->completions > 0; }, 15000));
        return id;
    };
    const auto logged = [&](int call, int task) {
        return server.waitForJournal(QStringLiteral("Line#101.WriteLog(LogTaskCreated, %1, %2)").arg(call).arg(task), 3000);
    };

    // the Tasks section refused: no task, nothing logged, the tab still done
    m_driver.answers = {mbNo};
    const int refused = incomingAndFinish(QStringLiteral("5550006"));
    server.command(QStringLiteral("requests")); // every request made so far is in the journal
    EXPECT_EQ(editors, 0);
    EXPECT_TRUE(m_driver.messages.contains(tr("msgTaskPageIsNotActive")));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 1);
    EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("WriteLog(LogTaskCreated, %1,").arg(refused)));
    m_driver.messages.clear();

    // an incoming call of a known contact: the task through the task editor
    // with the direction's defaults, the participant, no company; paused while
    // he writes, Ready again after; a second CallFinished meanwhile changes nothing
    preset.ContactID = 40;
    preset.AddPhone = true;
    int statusWhileEditing = -1;
    int callInEditor = 0;
    whileEditing = [&] {
        statusWhileEditing = p->OperatorStatus();
        p->DoCallEvent(CallCenter::CallFinished, callInEditor);
    };
    p->SetOperatorStatus(CallCenter::OperatorReady);
    callInEditor = server.commandValue(QStringLiteral("incoming 101 4951234567"));
    ASSERT_TRUE(waitFor([&] { return views.frameOf(callInEditor) != nullptr; }));
    server.command(QStringLiteral("answer %1").arg(callInEditor));
    server.command(QStringLiteral("finish %1").arg(callInEditor));
    ASSERT_TRUE(waitFor([&] { return editors == 1 && p->OperatorStatus() == CallCenter::OperatorReady; }, 15000))
        << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(views.frameOf(callInEditor)->completions, 1) << "one registration per call";
    EXPECT_EQ(statusWhileEditing, CallCenter::OperatorPause);
    // (task 57 was written with its id given, which the server's id sequence does not count)
    const int task = count(QStringLiteral("SELECT max(id) FROM cm_Task WHERE id <> 57"));
    ASSERT_GT(task, 0);
    EXPECT_TRUE(logged(callInEditor, task));
    sql.prepare(QStringLiteral("SELECT Name, Type_id, TaskState_ID, RealWork, Company_id, DonePercent, isTask, "
                               "isAppointment, Manager_ID FROM cm_Task WHERE id = ?"));
    sql.addBindValue(task);
    ASSERT_TRUE(sql.exec() && sql.next());
    EXPECT_EQ(sql.value(0).toString(), QStringLiteral("Call %1").arg(callInEditor));
    EXPECT_EQ(sql.value(1).toInt(), 31);
    EXPECT_EQ(sql.value(2).toInt(), 32);
    EXPECT_EQ(sql.value(3).toInt(), 2) << "whole minutes";
    EXPECT_TRUE(sql.value(4).isNull()) << "a call without a company gives a task without one";
    EXPECT_EQ(sql.value(5).toInt(), 100);
    EXPECT_EQ(sql.value(6).toInt(), 1);
    EXPECT_EQ(sql.value(7).toInt(), 0);
    EXPECT_EQ(sql.value(8).toInt(), adminId());
    sql.finish(); // an unfinished read would keep this connection's view of the file as it is now
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_ContactInTask WHERE Task_id = %1 AND Contact_id = 40 "
                                   "AND TaskRole_id = 33").arg(task)),
              1);
    EXPECT_EQ(contactPhones(m_db, 40), QStringList{QStringLiteral("+7 (495) 123-45-67|34|74951234567")})
        << "the caller's number without its country code is the stored one";
    whileEditing = {};

    // a paused operator stays paused; a new number is stored as digits
    p->SetOperatorStatus(CallCenter::OperatorPause);
    p->SetOperatorStatus(CallCenter::OperatorReady); // calls ring only for a ready operator
    const int second = server.commandValue(QStringLiteral("incoming 101 +7(812)555-66-77"));
    ASSERT_TRUE(waitFor([&] { return views.frameOf(second) != nullptr; }));
    p->SetOperatorStatus(CallCenter::OperatorPause);
    server.command(QStringLiteral("answer %1").arg(second));
    server.command(QStringLiteral("finish %1").arg(second));
    ASSERT_TRUE(waitFor([&] { return editors == 2; }, 15000));
    ASSERT_TRUE(waitFor([&] { return views.frameOf(second)->completions == 1; }));
    EXPECT_EQ(p->OperatorStatus(), CallCenter::OperatorPause);
    EXPECT_EQ(contactPhones(m_db, 40), (QStringList{QStringLiteral("+7 (495) 123-45-67|34|74951234567"),
                                                    QStringLiteral("78125556677|34|78125556677")}))
        << contactPhones(m_db, 40).join(u' ').toStdString() << m_driver.messages.join(u'\n').toStdString();
    p->SetOperatorStatus(CallCenter::OperatorReady);

    // a call dialled from task 57 writes into task 57
    preset = {};
    p->Line()->Dial(0, "5550002", 57);
    int dialled = 0;
    ASSERT_TRUE(waitFor([&] { return views.dial() && (dialled = views.dial()->callId) > 0; }));
    server.command(QStringLiteral("connect %1").arg(dialled));
    ASSERT_TRUE(waitFor([&] { return views.frameOf(dialled) != nullptr; }));
    server.command(QStringLiteral("finish %1").arg(dialled));
    ASSERT_TRUE(waitFor([&] { return editors == 3; }, 15000));
    EXPECT_TRUE(logged(dialled, 57));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task WHERE id = 57 AND Name = 'Call %1'").arg(dialled)), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 3) << "no new task";

    // a phone type that is gone: the operator is told, the phone is not added,
    // the call still gets its task
    p->IncomingCallPhoneType = 99;
    preset.ContactID = 40;
    preset.AddPhone = true;
    incomingAndFinish(QStringLiteral("5550007"));
    ASSERT_TRUE(waitFor([&] { return editors == 4; }, 15000));
    EXPECT_TRUE(m_driver.messages.contains(tr("ccInitialConfigurationNotComplete.")));
    EXPECT_TRUE(m_driver.messages.contains(tr("New phone not added.")));
    EXPECT_EQ(contactPhones(m_db, 40).size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 4);
    m_driver.messages.clear();
    preset = {};

    // a cancelled editor writes and logs nothing
    cancelEditor = true;
    const int cancelled = incomingAndFinish(QStringLiteral("5550005"));
    ASSERT_TRUE(waitFor([&] { return editors == 5; }, 15000));
    server.command(QStringLiteral("requests")); // every request made so far is in the journal
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Task")), 4);
    EXPECT_FALSE(server.journal().join(u'\n').contains(QStringLiteral("WriteLog(LogTaskCreated, %1,").arg(cancelled)));
    EXPECT_TRUE(m_driver.messages.filter(QStringLiteral("rror")).isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

TEST_F(CallProcessorTest, ALostServerIsNoticedOnceWhileTheWindowKeepsAnswering)
{
    struct Case
    {
        const char* name;
        // breaks the server; returns the one still running (to count what it
        // is asked), or null when none is
        std::function<SimulatorProcess*(SimulatorProcess&, std::unique_ptr<SimulatorProcess>&)> breakIt;
        bool keepsRunning;
        // the server holds the check's call until the call times out
        bool holdsTheCheck;
    };
    const Case cases[] = {
        {"stopped", [](SimulatorProcess& s, auto&) -> SimulatorProcess* { s.kill(); return nullptr; }, false, false},
        {"stalled",
         [](SimulatorProcess& s, auto&) -> SimulatorProcess* {
             s.command(QStringLiteral("stall 60000"));
             return &s;
         },
         true, true},
        {"restarted: it no longer knows us",
         [](SimulatorProcess& s, std::unique_ptr<SimulatorProcess>& again) -> SimulatorProcess* {
             const quint16 port = s.port();
             s.kill();
             again = startOnPort(port);
             return again.get();
         },
         true, false},
    };
    // A stalled check is given up only after this; the window must answer
    // long before (a check made on the main loop would hold it all along).
    constexpr quint32 kCallTimeout = 6000;
    const auto requests = [](SimulatorProcess* s) { return s ? s->commandValue(QStringLiteral("requests")) : 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatorProcess server;
        ASSERT_TRUE(server.start());
        TCallProcessor* p = connectTo(server, {}, kCallTimeout);
        ASSERT_TRUE(p->IsConnected(true));
        frmMain->SetStatusText(QString());
        // The checks run while the server goes, as they do for a user (a
        // killed server's port is free again once the checks have dropped
        // its connection). A stalling server gets them only once it stalls,
        // so that every request it counts from then on is a held check.
        if (!c.holdsTheCheck)
            p->SetCheckInterval(200);
        std::unique_ptr<SimulatorProcess> replacement;
        SimulatorProcess* running = c.breakIt(server, replacement);
        ASSERT_EQ(running != nullptr, c.keepsRunning);
        const int askedBefore = requests(running);
        if (c.holdsTheCheck)
            p->SetCheckInterval(200);

        if (c.holdsTheCheck) {
            // the server has the check's call and holds it: the window answers
            // a posted event before the check gives the server up
            ASSERT_TRUE(waitFor([&] { return p->IsLost() || requests(running) > askedBefore; }, 30000));
            ASSERT_FALSE(p->IsLost()) << "the main loop was held until the server was given up";
            std::optional<bool> lostWhenAnswered;
            QTimer::singleShot(0, frmMain, [&] { lostWhenAnswered = p->IsLost(); });
            ASSERT_TRUE(waitFor([&] { return lostWhenAnswered.has_value(); }, 30000));
            EXPECT_FALSE(*lostWhenAnswered) << "the window answered only once the check had ended";
        }
        ASSERT_TRUE(waitFor([&] { return p->IsLost(); }, 30000));
        EXPECT_EQ(statusText(), tr("ccCallCenterConnectionLost"));
        EXPECT_FALSE(commandsEnabled());
        EXPECT_TRUE(m_driver.messages.isEmpty()) << "said in the status bar, not in boxes";

        // from now on the commands refuse without asking the server
        const int askedWhenLost = requests(running);
        FindMainCommand(QStringLiteral("ccDial"))();
        FindMainCommand(QStringLiteral("ccOperatorReady"))();
        EXPECT_EQ(requests(running), askedWhenLost);
        EXPECT_EQ(m_driver.messages,
                  (QStringList{tr("ccCallCenterConnectionLost"), tr("ccCallCenterConnectionLost")}));
        m_driver.messages.clear();

        // nor is it asked when the processor goes, and nothing the ended check
        // left behind tells the operator again
        FreeCallProcessor();
        EXPECT_FALSE(IsORBThreadRunning());
        EXPECT_EQ(requests(running), askedWhenLost);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
        EXPECT_EQ(statusText(), tr("ccCallCenterConnectionLost"));
        server.kill(); // a stalled one would hold its end until the stall is over
    }
}

// A server that takes the connection in and then does not answer in time
// is told as such, at whichever step of connecting it falls silent; only a
// server nobody answers for at all counts as not started.
TEST_F(CallProcessorTest, AServerSilentWhileConnectingIsToldItDidNotAnswerInTime)
{
    constexpr quint32 kShortTimeout = 1500; // before the wait window's delay
    const QString late = tr("The Call Centre server did not answer in time.");
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    QTcpServer silent; // the system takes the connection; nobody reads
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 nobody = closed.serverPort();
    closed.close();
    const QByteArray settings = "Enabled=1\nServerType=1\nServerName=127.0.0.1\nTapiDevice=101\n";
    struct Case
    {
        const char* name;
        std::function<TCallProcessor*()> connectNow;
        QString said;
    };
    const Case cases[] = {
        {"silent at the address", [&] { return connect(settings, silent.serverPort(), kShortTimeout); }, late},
        {"silent at the operator's registration",
         [&] {
             EXPECT_EQ(server.command(QStringLiteral("stall 600000 CreateItemReference")), QStringList{"ok"});
             TCallProcessor* p = connectTo(server, {}, kShortTimeout);
             EXPECT_EQ(server.command(QStringLiteral("stall 0")), QStringList{"ok"});
             return p;
         },
         late},
        {"nobody at the address", [&] { return connect(settings, nobody, kShortTimeout); },
         tr("Call Centre server not started.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver.messages.clear();
        TCallProcessor* p = c.connectNow();
        EXPECT_FALSE(p->IsConnected(true));
        EXPECT_EQ(m_driver.messages, QStringList{c.said});
        EXPECT_FALSE(frmMain->callCentreBar()->isVisibleTo(frmMain));
    }
    server.kill(); // the request it holds would keep it until its stall ends
}

} // namespace
} // namespace vcrm::test

namespace vcrm::test {
namespace {

TEST_F(CallProcessorTest, ASilentServerShowsTheWaitWindowWhileConnectingAndCancelEndsIt)
{
    // A server whose computer takes the connection but that answers nothing
    // (the system accepts it; nobody reads): without the wait window the
    // call's time-out would be the only way back (the connection given up
    // on still ends only then, when the call centre is shut down).
    constexpr quint32 kCallTimeout = 15000;
    const QString cancelledText = TranslateText(QStringLiteral("msgPeerWaitCancelled"), QStringLiteral("127.0.0.1"));
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    {
        WaitWindowsAfterTheCancel after;
        CancelWhenTheWaitWindowShows user(QStringLiteral("127.0.0.1"));
        TCallProcessor* p = connect("Enabled=1\nServerType=1\nServerName=127.0.0.1\nTapiDevice=101\n",
                                    silent.serverPort(), kCallTimeout);
        EXPECT_TRUE(user.cancelled) << "the wait window showed with its Cancel";
        EXPECT_GE(user.rounds, 2) << "the windows answered while the connection waited";
        EXPECT_FALSE(p->IsConnected(true));
        // the ORB goes down by itself once the connection given up ends,
        // nobody waiting for it
        EXPECT_TRUE(QTest::qWaitFor([] { return Orb::instance().isNil() && !IsORBThreadRunning(); }, 3 * kCallTimeout));
        EXPECT_EQ(after.windows, 0) << "no wait window comes again once the user stopped waiting";
    }
    EXPECT_EQ(shownWaitWindow(), nullptr);
    EXPECT_EQ(m_driver.messages.join(u'\n').toStdString(), cancelledText.toStdString());
    m_driver.messages.clear();
    silent.close();

    // the abandoned attempt leaves nothing in the way of the next connection
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    TCallProcessor* p = connectTo(server, {}, kCallTimeout);
    ASSERT_TRUE(p->IsConnected(true)) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(p->GetDeviceID(), 101);

    // The options window lists the lines of another server, typed in, on a
    // reference of its own: a silent one there is waited for the same way,
    // and the processor's connection stays as it is.
    QTcpServer silentThere;
    if (!silentThere.listen(QHostAddress(QStringLiteral("127.0.0.2")), server.port()))
        GTEST_SKIP() << "no second loopback address here";
    TfrmCallCenterOptions options;
    options.show();
    QTest::keyClick(options.edServerName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(options.edServerName, QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(options.LinesNeedReload());
    {
        CancelWhenTheWaitWindowShows user(QStringLiteral("127.0.0.2"));
        QTest::mouseClick(options.edtTapiDevices, Qt::LeftButton); // the lines are listed as the list opens
        EXPECT_TRUE(user.cancelled) << "the wait window showed with its Cancel";
        EXPECT_GE(user.rounds, 2) << "the windows answered while the lines were asked for";
    }
    // in the window's own words for lines that could not be listed
    ASSERT_EQ(m_driver.messages.size(), 1);
    EXPECT_TRUE(m_driver.messages[0].endsWith(
        TranslateText(QStringLiteral("msgPeerWaitCancelled"), QStringLiteral("127.0.0.2"))))
        << m_driver.messages[0].toStdString();
    m_driver.messages.clear();
    EXPECT_TRUE(options.LinesNeedReload());
    options.edtTapiDevices->hidePopup();
    options.reject();
    EXPECT_TRUE(p->IsConnected(true));
}

} // namespace
} // namespace vcrm::test
