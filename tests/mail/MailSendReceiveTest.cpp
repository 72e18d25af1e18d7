#include "mail/MailFixture.h"

#include "core/ServiceRoutines.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "mail/MailModule.h"
#include "mail/TfmEmail.h"
#include "mail/TfmEmailContent.h"
#include "mail/MessageDocument.h"
#include "platform/script/ScriptEngine.h"
#include "mail/TfrmMailReceiver.h"
#include "platform/mail/ReceivedMessage.h"
#include "MailServers.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QInputDialog>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QTimeZone>
#include <QTreeWidget>
#include <QTest>

#include <optional>
#include <QTextBrowser>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <utility>

namespace vcrm {
namespace {

class MailSendReceive : public test::MailFixture
{
protected:
    void SetUp() override
    {
        MailFixture::SetUp();
        RegisterMailModule();
        // the fixture clears the hooks after each test; the module installs them once per process
        InstallMailReceiverWindow();
        outbox = systemGroup(MailGroupOutbox);
        sent = systemGroup(MailGroupSent);
    }
    void TearDown() override
    {
        delete MailReceiverWindow();
        MailFixture::TearDown();
    }

    qint64 smtpAccount(int port)
    {
        const qint64 id = addAccount(15, QStringLiteral("me@example.org"), 1);
        exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, smtpsecurity = 2 "
                            "where id = %2")
                 .arg(port)
                 .arg(id));
        return id;
    }
    qint64 queued(qint64 account, int mark, const QString& subject, const QStringList& to)
    {
        const qint64 id = insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, "
                                                "account_id, messagesubject, content) values (?, 15, ?, ?, ?, ?, ?)"),
                                 {outbox, mark, MessageComposed, account, subject,
                                  QByteArray("<html><body><p>Body text</p></body></html>")});
        for (const QString& address : to)
            insert(QStringLiteral("insert into cm_MailMessageRecipient (mailmessage_id, recipttype, emailaddress) "
                                  "values (?, 1, ?)"),
                   {id, address});
        return id;
    }
    // Runs the event loop until the run's window is gone or finished; notes
    // whether it was ever on the screen.
    bool waitForRun(int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            TfrmMailReceiver* w = MailReceiverWindow();
            if (w && w->isVisible())
                everShown = true;
            if (!w || w->finished())
                return true;
            QThread::msleep(5);
        }
        return false;
    }
    static std::string logText()
    {
        std::string text;
        if (TfrmMailReceiver* w = MailReceiverWindow())
            for (int i = 0; i < w->Log->topLevelItemCount(); ++i)
                text += QString(w->Log->topLevelItem(i)->text(1) + u'|' + w->Log->topLevelItem(i)->text(2) + u'\n')
                            .toStdString();
        return text;
    }
    // Runs this instance's run and a second program instance's together on
    // the database (its arguments after the connection string), and waits
    // for both: the other must end without errors.
    void runWithOtherInstance(const QStringList& otherArgs, bool receive, bool send)
    {
        QProcess other;
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        other.start(test::BuildPath(QStringLiteral("tests/mail_receiving_instance")), QStringList{m_db.connectionString()} + otherArgs);
        ASSERT_TRUE(other.waitForStarted(30000));
        while (!other.canReadLine() && other.waitForReadyRead(60000)) {
        }
        ASSERT_EQ(other.readLine().trimmed(), "ready");
        // both start together
        other.write("go\n");
        StartSendReceive(true, receive, send);
        ASSERT_TRUE(waitForRun(120000));
        // it may have ended while this run's events were processed
        if (other.state() != QProcess::NotRunning) {
            ASSERT_TRUE(other.waitForFinished(120000));
        }
        EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(other.exitCode(), 0);
        EXPECT_EQ(other.readAll().trimmed(), "done");
    }

    QString messageState(qint64 id)
    {
        return scalar(QStringLiteral("select messagetype || ':' || group_id || ':' || mark from cm_MailMessage "
                                     "where id = %1")
                          .arg(id))
            .toString();
    }

    qint64 outbox = 0, sent = 0;
    bool everShown = false;
};

TEST_F(MailSendReceive, SilentRunSendsTheOutboxAndClosesUnseen)
{
    test::SmtpSink sink;
    const qint64 account = smtpAccount(sink.port());
    const qint64 answer = queued(account, 3, QStringLiteral("Answer"), {"a@example.net", "  ", "b@example.net"});
    const qint64 plain = queued(account, 0, QStringLiteral("Plain"), {"c@example.net"});
    const QByteArray attachment("attached bytes \x01\x02", 17);
    insert(QStringLiteral("insert into cm_MailMessagePart (message_id, filename, filecontent, isinner) "
                          "values (?, ?, ?, 0)"),
           {plain, QStringLiteral("../report.txt"), attachment});

    StartSendReceive(true, false, true);
    ASSERT_NE(MailReceiverWindow(), nullptr);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(MailReceiverWindow(), nullptr) << "a run without errors closes its window";
    EXPECT_FALSE(everShown);

    const QList<test::SmtpSink::Received> got = sink.received(2);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].rcptTos, (QStringList{"a@example.net", "b@example.net"})) << "a blank recipient is skipped";
    EXPECT_EQ(got[0].mailFrom, QStringLiteral("me@example.org"));
    // the stored attachment travels under its base name with its bytes
    const ReceivedMessage back = ReceivedMessage::parse(got[1].data);
    ASSERT_EQ(back.parts().size(), 1);
    EXPECT_EQ(back.parts()[0].name, QStringLiteral("report.txt"));
    EXPECT_EQ(back.parts()[0].data, attachment);
    // an answer (3) becomes a sent answer (4), a plain message 1
    EXPECT_EQ(messageState(answer), QStringLiteral("%1:%2:4").arg(MessageSent).arg(sent));
    EXPECT_EQ(messageState(plain), QStringLiteral("%1:%2:1").arg(MessageSent).arg(sent));

    // the log holds the dialogue but not the bodies, and only the user may read it
    QFile log(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Logs/SMTP.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("SMTP START ["));
    EXPECT_TRUE(text.contains("SMTP FINISH ["));
    EXPECT_TRUE(text.contains("Subject: Answer"));
    EXPECT_FALSE(text.contains("Body text"));
    EXPECT_EQ(log.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

// One user sending the same Outbox on two computers at once: both runs read
// every message as unsent, yet each goes out once, and each ends in Sent as
// sent.
TEST_F(MailSendReceive, TwoInstancesSendingOneOutboxAtOnceSendEachMessageOnce)
{
    test::SmtpSink sink;
    const qint64 account = smtpAccount(sink.port());
    QStringList subjects;
    for (int i = 0; i < 30; ++i) {
        subjects << QStringLiteral("Queued %1").arg(i, 2, 10, QLatin1Char('0'));
        queued(account, 0, subjects.last(), {QStringLiteral("a@example.net")});
    }

    runWithOtherInstance({QStringLiteral("15"), QString::number(account), QString(), QStringLiteral("send")}, false, true);
    EXPECT_EQ(MailReceiverWindow(), nullptr) << "no errors: the window closes\n" << logText();

    QStringList arrived;
    for (const test::SmtpSink::Received& got : sink.received(int(subjects.size())))
        arrived << ReceivedMessage::parse(got.data).subject();
    arrived.sort();
    EXPECT_EQ(arrived, subjects) << "each message once";
    EXPECT_EQ(column(QStringLiteral("select messagesubject from cm_MailMessage where messagetype = %1 and group_id = %2 "
                                    "order by messagesubject")
                         .arg(MessageSent)
                         .arg(sent)),
              subjects);
}

// The sending run marks a sent message over what it read: a message moved
// out of the Outbox while it was sent (by the user, by another instance)
// stays where it was put, and a mark changed meanwhile stays as it was set.
TEST_F(MailSendReceive, ASentMessageKeepsAFolderOrMarkSetWhileItWasSent)
{
    const qint64 account = smtpAccount(25);
    const qint64 drafts = systemGroup(MailGroupDrafts);
    struct Case
    {
        const char* name;
        QString meanwhile;
        qint64 group;
        int mark;
    };
    const Case cases[] = {
        {"nothing changed", QString(), sent, 4},
        {"moved to Drafts", QStringLiteral("group_id = %1").arg(drafts), drafts, 4},
        {"marked unread", QStringLiteral("mark = 0"), sent, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = queued(account, 3, QStringLiteral("Answer"), {"a@example.net"});
        if (!c.meanwhile.isEmpty())
            exec(QStringLiteral("update cm_MailMessage set %1 where id = %2").arg(c.meanwhile).arg(id));
        TfrmMailReceiver::MarkMessageSent(3, id, sent);
        EXPECT_EQ(messageState(id), QStringLiteral("%1:%2:%3").arg(MessageSent).arg(c.group).arg(c.mark));
    }
}

// A script's SendMail sends the outbox although the E-mail section was never
// opened; the section's own commands do nothing without it.
TEST_F(MailSendReceive, AScriptSendsTheOutboxWithoutTheEmailSection)
{
    ASSERT_EQ(TfmEmail::Instance(), nullptr);
    test::SmtpSink sink;
    const qint64 account = smtpAccount(sink.port());
    queued(account, 0, QStringLiteral("From a script"), {"s@example.net"});
    // the account list as the program holds it once the mail module has started
    if (!dmEmail->cdAccount.isActive())
        dmEmail->cdAccount.open();
    dmEmail->RefreshAccountLists();
    ScriptEngine scripter;
    ApplyScriptLibraries(scripter, nullptr);
    scripter.setScriptText(QStringLiteral("procedure Run; begin SendMail; end;\n"
                                          "procedure Others; begin PrintMessage; CustomizeMailAccounts; end;"));
    test::MessageBoxRecorder boxes;
    scripter.call(QStringLiteral("Others"));
    EXPECT_EQ(MailReceiverWindow(), nullptr);
    EXPECT_TRUE(boxes.texts().isEmpty());

    scripter.call(QStringLiteral("Run"));
    ASSERT_NE(MailReceiverWindow(), nullptr);
    ASSERT_TRUE(waitForRun()) << logText();
    const QList<test::SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].rcptTos, QStringList{QStringLiteral("s@example.net")});
    EXPECT_EQ(TfmEmail::Instance(), nullptr);
}

TEST_F(MailSendReceive, AFailedAccountLeavesTheWindowOpenWithItsErrors)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close(); // nothing listens there any more
    const qint64 account = smtpAccount(port);
    const qint64 id = queued(account, 0, QStringLiteral("Stays"), {"a@example.net"});

    StartSendReceive(true, false, true);
    ASSERT_TRUE(waitForRun());
    QPointer<TfrmMailReceiver> w = MailReceiverWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->finished());
    EXPECT_TRUE(w->isVisible()) << "errors show even a silent run";
    EXPECT_TRUE(w->Log->isVisible());
    EXPECT_EQ(w->btnCancel->text(), TranslateText(QStringLiteral("Close")));
    EXPECT_FALSE(w->btnHide->isEnabled());
    ASSERT_EQ(w->Log->topLevelItemCount(), 2);
    EXPECT_EQ(w->Log->topLevelItem(0)->text(2), TranslateText(QStringLiteral("Connection error")));
    EXPECT_EQ(w->Log->topLevelItem(1)->text(1), TranslateText(QStringLiteral("Mail sending error")));
    // the log line tells why, not the status again
    EXPECT_NE(w->Log->topLevelItem(1)->text(2), w->Log->topLevelItem(0)->text(2));
    EXPECT_FALSE(w->Log->topLevelItem(1)->text(2).isEmpty());
    EXPECT_EQ(messageState(id), QStringLiteral("%1:%2:0").arg(MessageComposed).arg(outbox))
        << "a message that failed stays in the Outbox";

    w->btnCancel->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(MailSendReceive, AStartDuringTheRunReadsTheOutboxAgain)
{
    test::SmtpSink sink;
    const qint64 account = smtpAccount(sink.port());
    const qint64 first = queued(account, 0, QStringLiteral("First"), {"a@example.net"});
    StartSendReceive(true, false, true);
    TfrmMailReceiver* w = MailReceiverWindow();
    ASSERT_NE(w, nullptr);
    QElapsedTimer t;
    t.start();
    while (!w->running() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(w->running());
    // queued while the first batch goes out, as a mass mailing does
    const qint64 second = queued(account, 0, QStringLiteral("Second"), {"b@example.net"});
    StartSendReceive(true, false, true);
    EXPECT_EQ(MailReceiverWindow(), w) << "never a second window";
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(sink.received(2).size(), 2);
    EXPECT_EQ(messageState(first), QStringLiteral("%1:%2:1").arg(MessageSent).arg(sent));
    EXPECT_EQ(messageState(second), QStringLiteral("%1:%2:1").arg(MessageSent).arg(sent));
}

TEST_F(MailSendReceive, CancelWhileSendingEndsTheRun)
{
    test::ScriptedServer stall(QStringLiteral("smtp-stall"));
    const qint64 account = smtpAccount(stall.port());
    const qint64 id = queued(account, 0, QStringLiteral("Held"), {"a@example.net"});
    StartSendReceive(false, true, true);
    TfrmMailReceiver* w = MailReceiverWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    QElapsedTimer t;
    t.start();
    while (!w->running() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(w->running());
    w->btnHide->click(); // hiding does not stop the run
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->running());
    w->btnCancel->click();
    ASSERT_TRUE(waitForRun(10000));
    EXPECT_EQ(MailReceiverWindow(), nullptr);
    EXPECT_EQ(messageState(id), QStringLiteral("%1:%2:0").arg(MessageComposed).arg(outbox));
}

// The window goes away while a message is being sent (the program is
// quitting): its run ends, the message stays to be sent, and the next run
// sends it.
TEST_F(MailSendReceive, TheWindowGoingAwayWhileSendingLeavesTheNextRunSending)
{
    std::optional<test::ScriptedServer> stall;
    stall.emplace(QStringLiteral("smtp-stall"));
    const qint64 account = smtpAccount(stall->port());
    const qint64 id = queued(account, 0, QStringLiteral("Held"), {"a@example.net"});
    StartSendReceive(false, false, true);
    QPointer<TfrmMailReceiver> w = MailReceiverWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->running(); }, 10000));
    delete w.data();
    stall.reset();

    test::SmtpSink sink;
    exec(QStringLiteral("update cm_MailAccount set smtpport = %1 where id = %2").arg(sink.port()).arg(account));
    email().cdAccount.close(); // the accounts changed behind the data module
    StartSendReceive(true, false, true);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(sink.received(1).size(), 1);
    EXPECT_EQ(messageState(id), QStringLiteral("%1:%2:1").arg(MessageSent).arg(sent));
}

TEST_F(MailSendReceive, HideWhileIdleClosesTheWindow)
{
    addAccount(15, QStringLiteral("me@example.org"), 1);
    StartSendReceive(false, false, false);
    QPointer<TfrmMailReceiver> w = MailReceiverWindow();
    ASSERT_TRUE(w);
    w->btnHide->setEnabled(true);
    w->btnHide->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

} // namespace
} // namespace vcrm

namespace vcrm {
namespace {

class MailReceiving : public MailSendReceive
{
protected:
    qint64 popAccount(const test::DovecotServer& server, int deleteFlag)
    {
        const qint64 id = addAccount(15, QStringLiteral("me@example.org"), 1);
        exec(QStringLiteral("update cm_MailAccount set pop3server = '127.0.0.1', pop3port = %1, pop3username = '%2', "
                            "pop3deleteflag = %3, pop3tls = 0, pop3security = 2 where id = %4")
                 .arg(server.port())
                 .arg(QLatin1String(test::DovecotServer::kUser))
                 .arg(deleteFlag)
                 .arg(id));
        email().SetAccountPassword(id, MailPasswordKind::Pop3, QString::fromLatin1(test::DovecotServer::kPassword));
        return id;
    }
    QStringList inbox()
    {
        QStringList subjects;
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select messagesubject from cm_MailMessage where group_id = %1 and messagetype = %2 "
                              "order by messagesubject")
                   .arg(systemGroup(MailGroupInbox))
                   .arg(MessageReceived));
        while (q.next())
            subjects << q.value(0).toString();
        return subjects;
    }
    // The subjects of the received messages in the order they were stored.
    QStringList receivedInOrder()
    {
        QStringList subjects;
        QSqlQuery q(db().database());
        q.exec(QStringLiteral("select messagesubject from cm_MailMessage where messagetype = %1 order by id")
                   .arg(MessageReceived));
        while (q.next())
            subjects << q.value(0).toString();
        return subjects;
    }
    static QByteArray mail(const char* subject, const char* date = "Tue, 5 Mar 2024 10:20:30 +0300")
    {
        return QByteArray("From: Sender <sender@example.net>\r\nTo: me@example.org\r\nCc: other@example.net\r\n"
                          "Subject: ")
               + subject + "\r\nDate: " + date + "\r\nX-Priority: 1 (Highest)\r\n\r\nHello there\r\n";
    }
    // Puts `count` messages on the server, "Message 1" first; gives their
    // subjects in the server's order.
    static QStringList addNumberedMessages(test::DovecotServer& server, int count)
    {
        QStringList sent;
        for (int i = 1; i <= count; ++i) {
            sent << QStringLiteral("Message %1").arg(i);
            server.addMessage(mail(sent.last().toUtf8().constData()));
        }
        return sent;
    }
    // Starts a run with its window shown and does `act` with that window as
    // the `stored`-th message has been stored; null when no window came.
    static QPointer<TfrmMailReceiver> startRunActingAt(int stored, std::function<void(TfrmMailReceiver*)> act)
    {
        StartSendReceive(false, true, false);
        QPointer<TfrmMailReceiver> w = MailReceiverWindow();
        if (!w)
            return w;
        auto count = std::make_shared<int>(0);
        QObject::connect(w, &TfrmMailReceiver::mailChanged, w, [w, count, stored, act = std::move(act)] {
            if (++*count == stored)
                act(w);
        });
        return w;
    }
};

TEST_F(MailReceiving, NewMessagesAreStoredOnceWithOrWithoutTheDeleteFlag)
{
    for (const int deleteFlag : {0, 1}) {
        SCOPED_TRACE(deleteFlag);
        exec("delete from cm_MailMessage");
        exec("delete from cm_ReceivedMail");
        exec("delete from cm_MailAccount");
        email().cdAccount.close(); // the accounts changed behind the data module
        test::DovecotServer server(false);
        ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
        server.addMessage(mail("One"));
        server.addMessage(mail("Two", ""));
        const qint64 account = popAccount(server, deleteFlag);

        StartSendReceive(true, true, false);
        ASSERT_TRUE(waitForRun());
        ASSERT_EQ(MailReceiverWindow(), nullptr) << "no errors: the window closes\n" << logText();
        EXPECT_EQ(inbox(), (QStringList{"One", "Two"}));
        EXPECT_EQ(server.messagesInMailbox(), deleteFlag ? 0 : 2);
        // registered both ways, so a second run fetches nothing
        EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 2);
        const QVariant created = scalar(QStringLiteral("select createdate from cm_MailMessage where "
                                                       "messagesubject = 'One' and account_id = %1")
                                            .arg(account));
        EXPECT_TRUE(created.isValid());
        EXPECT_EQ(scalar("select priority from cm_MailMessage where messagesubject = 'One'").toInt(), 1);

        StartSendReceive(true, true, false);
        ASSERT_TRUE(waitForRun());
        EXPECT_EQ(inbox(), (QStringList{"One", "Two"}));
    }
}

TEST_F(MailReceiving, RulesFileAndAnswerOnceAndTheAnswerGoesOutAsAutomatic)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    test::SmtpSink sink;
    const qint64 account = popAccount(server, 0);
    exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, "
                         "smtpsecurity = 2 where id = %2")
             .arg(sink.port())
             .arg(account));
    const qint64 folder = addGroup(QStringLiteral("Invoices"), QVariant(), 0, 15);
    const qint64 templ = insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Content) values ('T', ?)"),
                                {QByteArray("<html><body>We got it</body></html>")});
    const qint64 rule = insert(QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, "
                                              "folder_id, template_id, execorder) values ('r', 15, 0, 1, ?, ?, 1)"),
                               {folder, templ});
    insert(QStringLiteral("insert into cm_MailRuleDetails (rule_id, exectype, pattern) values (?, 4, 'INVOICE')"),
           {rule});
    server.addMessage(mail("Invoice 7"));
    server.addMessage(mail("Other news"));
    const QByteArray automatic = "From: robot@example.net\r\nTo: me@example.org\r\nSubject: Invoice auto\r\n"
                                 "Auto-Submitted: auto-replied\r\n\r\nout of office\r\n";
    server.addMessage(automatic);
    const auto inGroup = [this](qint64 group) {
        return scalar(QStringLiteral("select count(*) from cm_MailMessage where group_id = %1").arg(group)).toInt();
    };

    StartSendReceive(true, true, true);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(inbox(), QStringList{"Other news"});
    EXPECT_EQ(inGroup(folder), 2) << "filed by the rule";
    EXPECT_EQ(inGroup(outbox), 1) << "one answer: none to the automatic message";

    // the next run sends the answer and fetches nothing new
    server.addMessage(mail("Invoice 8")); // the same sender again that day
    StartSendReceive(true, true, true);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    const QList<test::SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].rcptTos, QStringList{"sender@example.net"});
    EXPECT_TRUE(got[0].data.contains("Subject: RE: Invoice 7"));
    EXPECT_TRUE(got[0].data.contains("Auto-Submitted: auto-replied"));
    EXPECT_TRUE(got[0].data.contains("X-Priority: 3"));
    EXPECT_EQ(inGroup(folder), 3);
    EXPECT_EQ(inGroup(outbox), 0) << "no second answer to the same sender that day";
    EXPECT_EQ(inGroup(sent), 1);

    StartSendReceive(true, true, true);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(inGroup(folder) + inbox().size(), 4) << "a third run fetches nothing";
    EXPECT_EQ(sink.received(1).size(), 1);
}

// The answer carries the template's picture and file as a message composed
// from the template does; a sender whose whole "Name <address>" stands in one
// encoded word is answered at that address, and one with no address at all
// is not answered.
TEST_F(MailReceiving, AnAnswerCarriesTheTemplatesPartsAndGoesToTheDecodedSender)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    test::SmtpSink sink;
    const qint64 account = popAccount(server, 1);
    exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, "
                        "smtpsecurity = 2 where id = %2")
             .arg(sink.port())
             .arg(account));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    // as the template editor stores a body with a picture
    const qint64 templ = insert(QStringLiteral("insert into cm_MailMessageTemplate (Name, Content) values ('T', ?)"),
                                {QByteArray("<html><body><p>We got it</p><img src=\"file://%%QR_TEMP_PATH%%green.png\">"
                                            "</body></html>")});
    insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner, "
                          "FileSize) values (?, 'green.png', ?, 1, ?)"),
           {templ, png, png.size()});
    insert(QStringLiteral("insert into cm_MailMessageTemplatePart (Template_id, FileName, FileContent, IsInner, "
                          "FileSize) values (?, 'terms.txt', ?, 0, 5)"),
           {templ, QByteArray("terms")});
    insert(QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, template_id, execorder) "
                          "values ('r', 15, 1, 1, ?, 1)"),
           {templ});
    server.addMessage("From: =?utf-8?B?" + QString::fromUtf8("Иван Петров <ivan@example.ru>").toUtf8().toBase64()
                      + "?=\r\nTo: me@example.org\r\nSubject: Order\r\n\r\nPlease\r\n");
    server.addMessage("From: =?utf-8?Q?Nobody?=\r\nTo: me@example.org\r\nSubject: Nameless\r\n\r\nHi\r\n");

    StartSendReceive(true, true, true);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(scalar(QStringLiteral("select senderaddress from cm_MailMessage where messagesubject = 'Order'"))
                  .toString(),
              QStringLiteral("ivan@example.ru"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_MailMessage where group_id = %1").arg(outbox)).toInt(), 1)
        << "one answer: none to the sender without an address";

    StartSendReceive(true, false, true);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    const QList<test::SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].rcptTos, QStringList{"ivan@example.ru"});
    const ReceivedMessage answer = ReceivedMessage::parse(got[0].data);
    EXPECT_EQ(answer.subject(), QStringLiteral("RE: Order"));
    EXPECT_FALSE(answer.body().contains(QLatin1String("file:"))) << answer.body().toStdString();
    EXPECT_FALSE(answer.body().contains(QLatin1String("QR_TEMP_PATH"))) << answer.body().toStdString();
    QString pictureId;
    bool terms = false;
    for (const ReceivedPart& part : answer.parts()) {
        if (part.kind == ReceivedPart::Inline && part.data == png)
            pictureId = part.contentId;
        terms = terms || (part.kind == ReceivedPart::File && part.name == QLatin1String("terms.txt")
                          && part.data == "terms");
    }
    ASSERT_FALSE(pictureId.isEmpty()) << "the picture travels as a part of the answer";
    EXPECT_TRUE(answer.body().contains(QStringLiteral("cid:") + pictureId)) << answer.body().toStdString();
    EXPECT_TRUE(terms) << "the template's file is attached";
}

// A received message whose encodings are broken is stored with every
// character it had and no NUL: what cannot be decoded stays as written.
TEST_F(MailReceiving, AMalformedMessageIsStoredAsWrittenWithoutNul)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    popAccount(server, 1);
    server.addMessage("From: a@example.net\r\nTo: me@example.org\r\nSubject: =?utf-8?Q?NUL=00subject?= "
                      "=?utf-8?B?0J/RgNC40LLQtdE=?=\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\nTotal =ZZ due =3D 5\r\n");
    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    const QString subject = scalar("select messagesubject from cm_MailMessage").toString();
    EXPECT_EQ(subject, QStringLiteral("=?utf-8?Q?NUL=00subject?= =?utf-8?B?0J/RgNC40LLQtdE=?="));
    const QString content = scalar("select content from cm_MailMessage").toString();
    EXPECT_TRUE(content.contains(QLatin1String("Total =ZZ due = 5"))) << content.toStdString();
    EXPECT_FALSE(content.contains(QChar(0)));
}

TEST_F(MailReceiving, CancelWhileSendingSkipsReceiving)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    server.addMessage(mail("Waits"));
    test::ScriptedServer stall(QStringLiteral("smtp-stall"));
    const qint64 account = popAccount(server, 1);
    exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtpsecurity = 2 "
                        "where id = %2")
             .arg(stall.port())
             .arg(account));
    const qint64 held = queued(account, 0, QStringLiteral("Held"), {"a@example.net"});

    StartSendReceive(true, true, false);
    TfrmMailReceiver* w = MailReceiverWindow();
    ASSERT_NE(w, nullptr);
    QElapsedTimer t;
    t.start();
    while (!w->running() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(w->running());
    w->btnCancel->click();
    ASSERT_TRUE(waitForRun(10000));
    EXPECT_EQ(MailReceiverWindow(), nullptr);
    EXPECT_EQ(messageState(held), QStringLiteral("%1:%2:0").arg(MessageComposed).arg(outbox));
    EXPECT_TRUE(inbox().isEmpty()) << "the cancelled run fetches nothing";
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 0);
    EXPECT_EQ(server.messagesInMailbox(), 1);
}

TEST_F(MailReceiving, TheFaultsMessagesArriveWholeAndShowRight)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    server.addMessage(test::mailSample(QStringLiteral("text_picture_text.eml")));
    server.addMessage(test::mailSample(QStringLiteral("koi8r_undeclared.eml")));
    // a picture the body shows by its content id, and nothing from the web
    server.addMessage("From: shop@example.net\r\nTo: me@example.org\r\nSubject: Embedded only\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"r\"\r\n\r\n"
                      "--r\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                      "<html><body><p>Look</p><img src=\"cid:logo@shop\"></body></html>\r\n"
                      "--r\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-ID: <logo@shop>\r\n"
                      "Content-Transfer-Encoding: base64\r\n\r\n"
                      + QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000000100000001080600000000").toBase64()
                      + "\r\n--r--\r\n");
    popAccount(server, 1);
    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(inbox(), (QStringList{"Embedded only", "Two notes and a photo", QString::fromUtf8("Тема в КОИ-8")}));

    const QString both = scalar("select content from cm_MailMessage where messagesubject = 'Two notes and a photo'")
                             .toString();
    const qsizetype first = both.indexOf(QLatin1String("First text, before the photo."));
    EXPECT_GE(first, 0) << both.toStdString();
    EXPECT_GT(both.indexOf(QLatin1String("Second text, after the photo.")), first) << both.toStdString();
    EXPECT_THAT(scalar(QStringLiteral("select content from cm_MailMessage where messagesubject = '%1'")
                           .arg(QString::fromUtf8("Тема в КОИ-8")))
                    .toString()
                    .toStdString(),
                ::testing::HasSubstr("Текст письма в кодировке КОИ-8"));

    // the embedded picture shows; no strip about remote pictures, even
    // straight after a message with one
    const qint64 remote = insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, "
                                                "messagesubject, content) values (?, 15, 1, ?, 'Web', ?)"),
                                 {systemGroup(MailGroupInbox), MessageReceived,
                                  QByteArray("<p>Web</p><img src=\"http://127.0.0.1:9/track.png\">")});
    TfmEmailContent view(true);
    view.resize(600, 400);
    view.show();
    view.LoadMessage(remote);
    view.LoadMessage(scalar("select id from cm_MailMessage where messagesubject = 'Embedded only'").toLongLong());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.HTML()->toPlainText().contains(QLatin1String("Look")); }, 10000));
    bool shown = false;
    for (const QString& source : view.editor().ImageSources())
        shown = shown || view.document()->resource(QTextDocument::ImageResource, QUrl(source)).isValid();
    EXPECT_TRUE(shown) << view.DocumentHTML().toStdString();
    QCoreApplication::processEvents();
    QStringList blocked;
    for (const QUrl& url : view.document()->blockedRemote())
        blocked << url.toString();
    EXPECT_TRUE(view.pnlRemote()->isHidden()) << blocked.join(u' ').toStdString() << view.DocumentHTML().toStdString();
}

// A run that ended after fetching and storing a message but before deleting
// it on the server (cancelled here, as a stopped program would) leaves the
// message there; the next run deletes it when the account says so, and never
// stores it twice.
TEST_F(MailReceiving, AMessageStoredByAStoppedRunLeavesTheServerAtTheNextRun)
{
    for (const int deleteFlag : {1, 0}) {
        SCOPED_TRACE(deleteFlag);
        exec("delete from cm_MailMessage");
        exec("delete from cm_ReceivedMail");
        exec("delete from cm_MailAccount");
        email().cdAccount.close();
        test::DovecotServer server(false);
        ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
        server.addMessage(mail("Kept once"));
        server.addMessage(mail("Second"));
        const qint64 account = popAccount(server, 1);

        StartSendReceive(true, true, false);
        TfrmMailReceiver* w = MailReceiverWindow();
        ASSERT_NE(w, nullptr);
        // stopped right after the first message is stored: no DELE, no QUIT
        QObject::connect(w, &TfrmMailReceiver::mailChanged, w, [w] { w->CancelTransfer(); });
        ASSERT_TRUE(waitForRun());
        EXPECT_EQ(inbox().size(), 1);
        ASSERT_EQ(server.messagesInMailbox(), 2) << "the stopped run deleted nothing";

        exec(QStringLiteral("update cm_MailAccount set pop3deleteflag = %1 where id = %2").arg(deleteFlag).arg(account));
        email().cdAccount.close();
        StartSendReceive(true, true, false);
        ASSERT_TRUE(waitForRun());
        ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
        EXPECT_EQ(inbox(), (QStringList{"Kept once", "Second"})) << "each stored once";
        EXPECT_EQ(server.messagesInMailbox(), deleteFlag ? 0 : 2);
    }
}

TEST_F(MailReceiving, TheWindowSaysWhatItWaitsForAndWhichAccountWasCancelled)
{
    test::ScriptedServer refusing(QStringLiteral("pop3-bad-user")); // the first account fails
    test::ScriptedServer silent(QStringLiteral("pop3-stall"));
    for (const int port : {refusing.port(), silent.port()}) {
        const qint64 id = addAccount(15, QStringLiteral("acc%1@example.org").arg(port), 0);
        exec(QStringLiteral("update cm_MailAccount set pop3server = '127.0.0.1', pop3port = %1, pop3username = 'u', "
                            "pop3deleteflag = 1, pop3security = 2 where id = %2")
                 .arg(port)
                 .arg(id));
        email().SetAccountPassword(id, MailPasswordKind::Pop3, QStringLiteral("p"));
    }
    email().cdAccount.close(); // the accounts changed behind the data module
    StartSendReceive(false, true, false);
    QPointer<TfrmMailReceiver> w = MailReceiverWindow();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->Log->isHidden()) << "collapsed";
    // the silent server: the collapsed window says it is connecting
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return w->Log->topLevelItemCount() >= 3
                   && w->lblSubStatus->text() == TranslateText(QStringLiteral("Connecting to server..."));
        },
        20000))
        << w->lblSubStatus->text().toStdString() << logText();
    w->btnCancel->click();
    ASSERT_TRUE(waitForRun());
    ASSERT_TRUE(w) << "the failed account keeps the window open";
    QStringList rows;
    for (int i = 0; i < w->Log->topLevelItemCount(); ++i)
        rows << w->Log->topLevelItem(i)->text(1) + u'|' + w->Log->topLevelItem(i)->text(2);
    EXPECT_TRUE(rows.last().endsWith(u'|' + TranslateText(QStringLiteral("Cancelled")))) << rows.join(u'\n').toStdString();
    EXPECT_FALSE(rows.join(u'\n').contains(TranslateText(QStringLiteral("Complete"))));
}

// The receiving run downloads the next message while the last one is stored:
// the messages are still stored one by one in the server's order, and each
// leaves the server only once stored. The window counts the bytes of the
// messages received so far (a count drawn at most every 300 ms still counts
// the reports it did not draw).
TEST_F(MailReceiving, SeveralMessagesAreStoredInServerOrderAndLeaveTheServer)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    const QStringList sent = addNumberedMessages(server, 7);
    popAccount(server, 1);
    QStringList counted; // the window's byte count as each message was stored
    StartSendReceive(true, true, false);
    QPointer<TfrmMailReceiver> w = MailReceiverWindow();
    ASSERT_TRUE(w);
    QObject::connect(w, &TfrmMailReceiver::mailChanged, w, [&] { counted << w->lblStatus->text(); });
    ASSERT_TRUE(waitForRun());
    ASSERT_GE(counted.size(), 7);
    // from the second message on, what the first ones brought shows
    static const QRegularExpression kCount(QStringLiteral("\\(([\\d ]+) %1 ([\\d ]+) %2\\)")
                                               .arg(TranslateText(QStringLiteral("of")), TranslateText(QStringLiteral("bytes"))));
    qint64 last = 0;
    for (int i = 1; i < counted.size(); ++i) {
        const QRegularExpressionMatch m = kCount.match(counted[i]);
        ASSERT_TRUE(m.hasMatch()) << counted[i].toStdString();
        const qint64 bytes = m.captured(1).remove(u' ').toLongLong();
        EXPECT_GT(bytes, 0) << counted[i].toStdString();
        EXPECT_GE(bytes, last) << counted.join(u'\n').toStdString();
        EXPECT_LE(bytes, m.captured(2).remove(u' ').toLongLong()) << counted[i].toStdString();
        last = bytes;
    }
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(receivedInOrder(), sent);
    EXPECT_EQ(server.messagesInMailbox(), 0);
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 7);
}

// One user receiving the same mailbox on two computers at once: both runs
// find every message new, yet each message is stored once and the rules run
// once for it (a rule forwarding every message makes one forward of each);
// a message the other run stored first is no error, and a later run fetches
// nothing more.
TEST_F(MailReceiving, TwoInstancesReceivingOneMailboxAtOnceStoreEachMessageOnce)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    QStringList sent = addNumberedMessages(server, 40);
    const qint64 account = popAccount(server, 0);
    const qint64 rule = insert(QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, execorder) "
                                              "values ('forward', 15, 1, 1, 1)"));
    insert(QStringLiteral("insert into cm_MailRuleDetails (rule_id, exectype, pattern) values (?, 8, 'boss@example.net')"),
           {rule});

    runWithOtherInstance({QStringLiteral("15"), QString::number(account),
                          QString::fromLatin1(test::DovecotServer::kPassword)},
                         true, false);
    EXPECT_EQ(MailReceiverWindow(), nullptr) << "no errors: the window closes\n" << logText();

    QStringList stored = receivedInOrder();
    stored.sort();
    sent.sort();
    EXPECT_EQ(stored, sent);
    QStringList forwards = column(QStringLiteral("select messagesubject from cm_MailMessage where group_id = %1 "
                                                 "and messagetype = %2")
                                      .arg(outbox)
                                      .arg(MessageComposed));
    forwards.sort();
    QStringList forwarded;
    for (const QString& subject : std::as_const(sent))
        forwarded << QStringLiteral("FW: ") + subject;
    EXPECT_EQ(forwards, forwarded) << "one forward of each message";
    EXPECT_EQ(server.messagesInMailbox(), 40);

    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(receivedInOrder().size(), 40) << "a later run fetches nothing";
}

// A store the database refuses (the rule's folder was deleted after the run
// read the rules) leaves that message on the server and unregistered; the
// messages around it are stored and deleted, and the window shows the error.
// An account that fails for a reason the client knows says that reason on
// its row, in one short line, never "Unknown error"; the log line below it
// keeps the whole account of it.
TEST_F(MailReceiving, AFailedAccountsRowSaysWhyItFailed)
{
    struct Case
    {
        const char* name;
        std::function<void()> account; // the failing account, alone
        bool receive;
        const char* row;  // the row's status, untranslated
        QString inLog;    // what the log line tells besides
    };
    test::SmtpSink::Options small;
    small.maxSize = 20000;
    test::SmtpSink sink(small);
    test::ScriptedServer locking(QStringLiteral("pop3-faults"));
    test::DovecotServer dovecot(false);
    ASSERT_TRUE(dovecot.isRunning()) << dovecot.failure().toStdString();
    const auto popAt = [&](int port) {
        const qint64 id = addAccount(15, QStringLiteral("me@example.org"), 1);
        exec(QStringLiteral("update cm_MailAccount set pop3server = '127.0.0.1', pop3port = %1, pop3tls = 0, "
                            "pop3security = 2 where id = %2")
                 .arg(port)
                 .arg(id));
        return id;
    };
    const QList<Case> cases = {
        {"a message the server refuses as too large",
         [&] {
             const qint64 id = smtpAccount(sink.port());
             insert(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, account_id, "
                                   "messagesubject, content) values (?, 15, 0, ?, ?, 'Large', ?)"),
                    {outbox, MessageComposed, id,
                     QByteArray(QByteArray("<html><body>") + QByteArray(50000, 'x') + "</body></html>")});
             insert(QStringLiteral("insert into cm_MailMessageRecipient (mailmessage_id, recipttype, emailaddress) "
                                   "select max(id), 1, 'a@example.net' from cm_MailMessage"));
         },
         false, "The server refused the message", TranslateText(QStringLiteral("The server refused the message as too large"))},
        {"a message the server will not give",
         [&] { email().SetAccountPassword(popAt(locking.port()), MailPasswordKind::Pop3, QStringLiteral("any")); },
         true, "The server refused to give the message", QStringLiteral("message is locked")},
        {"a refused password",
         [&] { email().SetAccountPassword(popAccount(dovecot, 0), MailPasswordKind::Pop3, QStringLiteral("wrong")); },
         true, "Unrecognized server user", TranslateText(QStringLiteral("The server refused the user name or password"))},
        // the password question cancelled: nothing was asked of the server
        {"no password given", [&] { popAt(dovecot.port()); }, true, "No password was given", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete MailReceiverWindow();
        exec("delete from cm_MailMessageRecipient");
        exec("delete from cm_MailMessage");
        exec("delete from cm_MailAccount");
        email().cdAccount.close(); // the accounts changed behind the data module
        c.account();
        // the password question, when it comes, is cancelled as a user does
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [] {
            if (auto* question = qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
                QTest::keyClick(question, Qt::Key_Escape);
        });
        cancel.start(20);
        StartSendReceive(false, c.receive, !c.receive);
        ASSERT_TRUE(waitForRun());
        TfrmMailReceiver* w = MailReceiverWindow();
        ASSERT_NE(w, nullptr) << "the error keeps the window open";
        ASSERT_GE(w->Log->topLevelItemCount(), 2) << logText();
        const QString row = w->Log->topLevelItem(0)->text(2);
        EXPECT_EQ(row, TranslateText(QString::fromLatin1(c.row))) << logText();
        EXPECT_FALSE(row.contains(u'\n'));
        EXPECT_THAT(logText(), ::testing::HasSubstr(c.inLog.toStdString()));
        EXPECT_EQ(w->lblSubStatus->text(), QString()) << "the run is over: it waits for no server";
    }
}

// A password typed when the run asked for it, which the server refused, is
// asked for again by the next run, for sending and for receiving alike; the
// right one, given then, does the work.
TEST_F(MailReceiving, APasswordTheServerRefusedIsAskedForAgain)
{
    test::DovecotServer dovecot(false);
    ASSERT_TRUE(dovecot.isRunning()) << dovecot.failure().toStdString();
    test::SmtpSink::Options withLogin;
    withLogin.users = {QStringLiteral("me:smtp-secret-3")};
    withLogin.cram = false;
    test::SmtpSink sink(withLogin);
    struct Case
    {
        const char* name;
        bool receive;
        QString right;
        std::function<void(qint64 Account)> prepare; // the server's side of the account, and its work
        std::function<bool()> done;                  // the work reached the server
    };
    const QList<Case> cases = {
        {"receiving", true, QString::fromLatin1(test::DovecotServer::kPassword),
         [&](qint64 id) {
             exec(QStringLiteral("update cm_MailAccount set pop3server = '127.0.0.1', pop3port = %1, "
                                 "pop3username = '%2', pop3deleteflag = 0, pop3tls = 0, pop3security = 2 where id = %3")
                      .arg(dovecot.port())
                      .arg(QLatin1String(test::DovecotServer::kUser))
                      .arg(id));
             dovecot.addMessage(mail("Waiting"));
         },
         [&] { return inbox() == QStringList{QStringLiteral("Waiting")}; }},
        {"sending", false, QStringLiteral("smtp-secret-3"),
         [&](qint64 id) {
             exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, "
                                 "smtpsecurity = 2, smtpauth = 1, md5 = 0, smtpusername = 'me' where id = %2")
                      .arg(sink.port())
                      .arg(id));
             queued(id, 0, QStringLiteral("Going"), {"a@example.net"});
         },
         [&] { return sink.received(1).size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete MailReceiverWindow();
        exec("delete from cm_MailMessageRecipient");
        exec("delete from cm_MailMessage");
        exec("delete from cm_MailAccount");
        email().cdAccount.close(); // the accounts changed behind the data module
        const qint64 account = addAccount(15, QStringLiteral("me@example.org"), 1);
        c.prepare(account);
        // each password question answered as a user does: the words typed, Enter
        QStringList answers{QStringLiteral("wrong"), c.right};
        int asked = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* question = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QLineEdit* line = question ? question->findChild<QLineEdit*>() : nullptr;
            if (!line || !line->isVisible())
                return;
            ++asked;
            QTest::keyClicks(line, answers.isEmpty() ? QStringLiteral("more") : answers.takeFirst());
            QTest::keyClick(line, Qt::Key_Return);
        });
        answer.start(20);

        StartSendReceive(false, c.receive, !c.receive);
        ASSERT_TRUE(waitForRun());
        EXPECT_EQ(asked, 1);
        ASSERT_NE(MailReceiverWindow(), nullptr) << "the refusal keeps the window open";

        delete MailReceiverWindow();
        StartSendReceive(false, c.receive, !c.receive);
        ASSERT_TRUE(waitForRun());
        EXPECT_EQ(asked, 2) << "the refused password is asked for again\n" << logText();
        EXPECT_TRUE(c.done()) << logText();
    }
}

TEST_F(MailReceiving, AMessageWhoseStoreFailsStaysOnTheServerWhileTheOthersGo)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    const qint64 folder = addGroup(QStringLiteral("Refunds"), QVariant(), 0, 15);
    const qint64 rule = insert(QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, "
                                              "folder_id, execorder) values ('r', 15, 0, 1, ?, 1)"),
                               {folder});
    insert(QStringLiteral("insert into cm_MailRuleDetails (rule_id, exectype, pattern) values (?, 4, 'REFUND')"),
           {rule});
    for (const char* subject : {"First", "Refund asked", "Third", "Fourth"})
        server.addMessage(mail(subject));
    popAccount(server, 1);

    StartSendReceive(true, true, false);
    TfrmMailReceiver* w = MailReceiverWindow();
    ASSERT_NE(w, nullptr);
    bool deleted = false;
    QObject::connect(w, &TfrmMailReceiver::mailChanged, w, [&] {
        if (!std::exchange(deleted, true))
            exec(QStringLiteral("delete from cm_MailGroup where id = %1").arg(folder));
    });
    ASSERT_TRUE(waitForRun());
    ASSERT_NE(MailReceiverWindow(), nullptr) << "the error keeps the window open";
    EXPECT_THAT(logText(), ::testing::HasSubstr(TranslateText(QStringLiteral("Message saving error")).toStdString()));
    // the account's row keeps its error although the messages after it came
    EXPECT_EQ(MailReceiverWindow()->Log->topLevelItem(0)->text(2), TranslateText(QStringLiteral("Message saving error")))
        << logText();
    EXPECT_EQ(receivedInOrder(), (QStringList{"First", "Third", "Fourth"}));
    EXPECT_EQ(server.messagesInMailbox(), 1);
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 3) << "the refused one is not registered";
    EXPECT_EQ(scalar("select count(*) from cm_MailMessageRecipient").toInt(), 6);

    // the next run (the rule now files nowhere) fetches the one left
    delete MailReceiverWindow();
    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(receivedInOrder(), (QStringList{"First", "Third", "Fourth", "Refund asked"}));
    EXPECT_EQ(server.messagesInMailbox(), 0);
}

// A write after the message's row fails (its sender's contact link is
// refused): nothing of the message is stored or registered, it stays on the
// server, and once the link is accepted the next run stores it whole.
TEST_F(MailReceiving, AMessageWhoseLinkWriteFailsIsNotStoredAndStaysOnTheServer)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    const qint64 contact = insert(QStringLiteral("insert into cm_Contact (Name, EMailAddress1, Sex, Dear, isWorker) "
                                                 "values ('Sender', 'sender@example.net', 0, '', 0)"));
    server.addMessage(mail("Linked"));
    popAccount(server, 1);
    test::refuseNewRows(db(), QStringLiteral("cm_ContactInMessage"), QStringLiteral("no_message_links"),
                        QStringLiteral("links refused"));

    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_NE(MailReceiverWindow(), nullptr) << "the error keeps the window open";
    EXPECT_THAT(logText(), ::testing::HasSubstr("links refused"));
    EXPECT_TRUE(receivedInOrder().isEmpty());
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from cm_MailMessageRecipient").toInt(), 0);
    EXPECT_EQ(server.messagesInMailbox(), 1);

    test::acceptNewRows(db(), QStringLiteral("cm_ContactInMessage"), QStringLiteral("no_message_links"));
    delete MailReceiverWindow();
    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(receivedInOrder(), (QStringList{"Linked"}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from cm_ContactInMessage where Subj_id = %1").arg(contact)).toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 1);
    EXPECT_EQ(server.messagesInMailbox(), 0);
}

// On a server the run stores the next message while the commit of the one
// before is on its way: a commit the server refuses then leaves that message
// on the server, unregistered, with the saving error shown; the others are
// stored once and leave the server, and the next run fetches the one left.
TEST_F(MailReceiving, AMessageWhoseCommitFailsWhileTheNextIsStoredStaysOnTheServerAlone)
{
    if (!test::onServer())
        GTEST_SKIP() << "a file's commit is awaited where it is made";
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    for (const char* subject : {"First", "Refused at commit", "Third", "Fourth"})
        server.addMessage(mail(subject));
    popAccount(server, 1);
    test::refuseAtCommit(db(), QStringLiteral("cm_MailMessage"), QStringLiteral("refuse_message_commit"),
                         QStringLiteral("messagesubject"), QStringLiteral("Refused at commit"),
                         QStringLiteral("not at commit"));

    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_NE(MailReceiverWindow(), nullptr) << "the error keeps the window open";
    EXPECT_THAT(logText(), ::testing::HasSubstr("not at commit"));
    EXPECT_EQ(receivedInOrder(), (QStringList{"First", "Third", "Fourth"}));
    EXPECT_EQ(server.messagesInMailbox(), 1);
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 3) << "the refused one is not registered";

    test::acceptNewRows(db(), QStringLiteral("cm_MailMessage"), QStringLiteral("refuse_message_commit"));
    delete MailReceiverWindow();
    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(receivedInOrder(), (QStringList{"First", "Third", "Fourth", "Refused at commit"}));
    EXPECT_EQ(server.messagesInMailbox(), 0);
}

// The temporary folder of the settings, set to lie below a plain file: no
// received part can be kept there.
class UnusableTempOptions : public IServiceOptions
{
public:
    UnusableTempOptions()
    {
        QFile file(dir.filePath(QStringLiteral("plain-file")));
        file.open(QIODevice::WriteOnly);
    }
    QString TempPath() const override { return dir.filePath(QStringLiteral("plain-file")) + u'/'; }
    void SetTempPath(const QString&) override {}
    bool IsWorkDayChecked(int day) const override { return day <= 5; }
    QTemporaryDir dir;
};

// A message is made ready for storing on the receiving thread, its parts
// written there: a part that cannot be kept shows as a saving error on the
// window, leaves that message on the server unregistered, and the run goes
// on with the next one.
TEST_F(MailReceiving, AMessageWhosePartsCannotBeKeptStaysOnTheServerWhileTheOthersGo)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    server.addMessage("From: Sender <sender@example.net>\r\nTo: me@example.org\r\nSubject: With a file\r\n"
                      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                      "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSee the file\r\n"
                      "--b\r\nContent-Type: application/octet-stream; name=\"report.bin\"\r\n"
                      "Content-Disposition: attachment; filename=\"report.bin\"\r\n\r\nbytes\r\n--b--\r\n");
    server.addMessage(mail("Plain"));
    popAccount(server, 1);
    UnusableTempOptions options;
    IServiceOptions* const saved = std::exchange(ServiceOptions, &options);
    const auto restore = qScopeGuard([&] { ServiceOptions = saved; });
    const QString partsBase = TdmEmail::PrivateMailFolder();

    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_NE(MailReceiverWindow(), nullptr) << "the error keeps the window open";
    EXPECT_THAT(logText(), ::testing::HasSubstr(TranslateText(QStringLiteral("Message saving error")).toStdString()));
    EXPECT_THAT(logText(), ::testing::HasSubstr(partsBase.toStdString()));
    EXPECT_EQ(receivedInOrder(), (QStringList{"Plain"}));
    EXPECT_EQ(server.messagesInMailbox(), 1);
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 1) << "the one not kept is not registered";
}

// The user cancels while a message is being stored: that one is stored whole,
// the one downloaded meanwhile is not stored, nothing is deleted on the
// server, and the next run stores the rest once each and deletes them all.
TEST_F(MailReceiving, ACancelInTheMiddleStoresWholeMessagesAndDeletesNoneUnstored)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    const QStringList sent = addNumberedMessages(server, 8);
    popAccount(server, 1);

    const QPointer<TfrmMailReceiver> w =
        startRunActingAt(3, [](TfrmMailReceiver* window) { QTest::mouseClick(window->btnCancel, Qt::LeftButton); });
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(receivedInOrder(), sent.mid(0, 3));
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), 3);
    EXPECT_EQ(scalar("select count(*) from cm_MailMessageRecipient").toInt(), 6) << "each stored whole";
    EXPECT_EQ(server.messagesInMailbox(), 8) << "the cancelled run deleted nothing";

    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    ASSERT_EQ(MailReceiverWindow(), nullptr) << logText();
    EXPECT_EQ(receivedInOrder(), sent);
    EXPECT_EQ(server.messagesInMailbox(), 0);
}

// The window goes away in the middle of a run (the program is quitting): the
// receiving thread stops waiting for answers that will not come, what was
// stored is whole, and nothing is deleted on the server.
TEST_F(MailReceiving, TheWindowGoingAwayMidRunEndsTheRunAndDeletesNothing)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    const QStringList sent = addNumberedMessages(server, 6);
    popAccount(server, 1);

    const QPointer<TfrmMailReceiver> w = startRunActingAt(2, [](TfrmMailReceiver* window) { window->deleteLater(); });
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitForRun());
    ASSERT_FALSE(w);
    const QStringList kept = receivedInOrder();
    EXPECT_EQ(kept, sent.mid(0, kept.size()));
    EXPECT_GE(kept.size(), 2);
    EXPECT_EQ(scalar("select count(*) from cm_ReceivedMail").toInt(), kept.size());
    EXPECT_EQ(scalar("select count(*) from cm_MailMessageRecipient").toInt(), 2 * kept.size());
    EXPECT_EQ(server.messagesInMailbox(), 6);

    StartSendReceive(true, true, false);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(receivedInOrder(), sent);
    EXPECT_EQ(server.messagesInMailbox(), 0);
}

// The window goes away in the middle of receiving (the program is
// quitting): the next run sends the Outbox.
TEST_F(MailReceiving, TheWindowGoingAwayMidReceiveLeavesTheNextSendWorking)
{
    test::DovecotServer server(false);
    ASSERT_TRUE(server.isRunning()) << server.failure().toStdString();
    addNumberedMessages(server, 6);
    const qint64 account = popAccount(server, 1);
    test::SmtpSink sink;
    exec(QStringLiteral("update cm_MailAccount set smtpserver = '127.0.0.1', smtpport = %1, smtptls = 0, "
                        "smtpsecurity = 2 where id = %2")
             .arg(sink.port())
             .arg(account));
    email().cdAccount.close();

    const QPointer<TfrmMailReceiver> w = startRunActingAt(2, [](TfrmMailReceiver* window) { window->deleteLater(); });
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitForRun());
    ASSERT_FALSE(w);

    const qint64 id = queued(account, 0, QStringLiteral("After"), {"a@example.net"});
    StartSendReceive(true, false, true);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(sink.received(1).size(), 1);
    EXPECT_EQ(messageState(id), QStringLiteral("%1:%2:1").arg(MessageSent).arg(sent));
}

TEST_F(MailReceiving, DatesAndPriorities)
{
    const QDateTime march5 = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), QTimeZone(3 * 3600)).toLocalTime();
    EXPECT_EQ(TfrmMailReceiver::ParseMailDate(QStringLiteral("Tue, 5 Mar 2024 10:20:30 +0300")), march5);
    EXPECT_EQ(TfrmMailReceiver::ParseMailDate(QStringLiteral("5 Mar 2024 10:20:30 +0300")), march5);
    EXPECT_EQ(TfrmMailReceiver::ParseMailDate(QStringLiteral("Tue, 5 Mar 2024 10:20:30 +0300 (MSK)")), march5);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_GE(TfrmMailReceiver::ParseMailDate(QStringLiteral("not a date")), before);
    EXPECT_GE(TfrmMailReceiver::ParseMailDate(QString()), before);
    const std::pair<const char*, int> priorities[] = {{"1 (Highest)", 1}, {"2 (High)", 3}, {"3", 3}, {"4", 5},
                                                      {"5 (Lowest)", 5}, {"", 3}};
    for (const auto& [text, priority] : priorities)
        EXPECT_EQ(TfrmMailReceiver::PriorityFromHeader(QString::fromLatin1(text)), priority) << text;
}

} // namespace
} // namespace vcrm
