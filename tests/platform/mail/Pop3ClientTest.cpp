/*
 * Runs the POP3 client against a real dovecot and against a scripted server that misbehaves on
 * request. Each test fills the settings through point() or pointPlain(), adjusts them, and then
 * connects. A positive result of a download is an index into the client's downloaded messages, a
 * negative one an error code. Log gathers the session text so that tests can check which commands
 * were sent and that passwords stay out of it. The fault tables run one test body over several
 * server modes, each with the code it must end in.
 */
#include "platform/mail/Pop3Client.h"

#include "platform/mail/MailResult.h"

#include "MailServers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>

#include <thread>

namespace vcrm {
namespace {

using test::DovecotServer;

// One arg() call fills both places marked %1, the sender and the subject. Different body sizes let
// a test tell messages apart by size alone.
QByteArray message(int i, int bodyBytes = 200)
{
    return QStringLiteral("From: sender%1@example.com\r\nTo: anna@example.com\r\nSubject: Message %1\r\n"
                          "Date: Tue, 5 Mar 2024 10:20:30 +0300\r\n\r\n")
               .arg(i)
               .toUtf8()
           + QByteArray(bodyBytes, 'b') + "\r\n";
}

// Must run before connect(), and any setting a test changes must come after it, because it
// overwrites the server, login, time-outs, CA file and transport. It may be called again on the
// same client, as the tests do to correct a password or change the port.
void point(Pop3Client& c, int port, const QString& password = QString::fromLatin1(DovecotServer::kPassword))
{
    Pop3Settings& s = c.settings();
    s.server = QStringLiteral("127.0.0.1");
    s.port = port;
    s.user = QString::fromLatin1(DovecotServer::kUser);
    s.password = password;
    s.security.caFile = test::TestCertificates::get().caFile;
    // a real server on a busy machine may take seconds to start a session;
    // the tests of a silent server set short times of their own
    s.security.connectTimeoutMs = 30000;
    s.security.readTimeoutMs = 30000;
    s.security.transport = MailSecurity::Transport::StartTls; // the fixture offers STLS
}

// The scripted server speaks plain POP3 only.
void pointPlain(Pop3Client& c, int port)
{
    // point() selects STLS, so the transport has to be changed after it and not before.
    point(c, port);
    c.settings().security.transport = MailSecurity::Transport::None;
}

// Collects the session lines of one client. The callback keeps a pointer to this object, so it has
// to stay in place as long as the client can still write. The mutex lets text() be called while
// lines are being added.
struct Log
{
    QMutex mutex;
    QStringList lines;
    void attach(Pop3Client& c)
    {
        c.setSessionTextCallback([this](const QString& l) {
            QMutexLocker lock(&mutex);
            lines << l;
        });
    }
    QString text()
    {
        QMutexLocker lock(&mutex);
        return lines.join('\n');
    }
};

// gtest builds a new fixture for each test, so every test gets its own server and an empty
// mailbox. A fatal failure in SetUp() keeps the test body from running, so the body may assume a
// working server.
class Pop3Dovecot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.isRunning())
            GTEST_FAIL() << "dovecot did not start: " << server.failure().toStdString();
    }
    DovecotServer server;
};

// Follows one mailbox through two sessions: list, download two of three messages, delete the third
// one of them, and count again after reconnecting.
TEST_F(Pop3Dovecot, ListsDownloadsAndDeletesOnlyWhatWasAskedAtQuit)
{
    for (int i = 1; i <= 3; ++i)
        server.addMessage(message(i, i * 1000));
    Log log; // outlives the client, whose last lines it receives
    Pop3Client client;
    point(client, server.port());
    log.attach(client);
    QList<qint64> progress;
    // The callback reports several kinds of progress; only the byte counts of a message are kept,
    // with the bytes received so far in v1.
    client.setProgressCallback([&](const QString&, qint64 v1, qint64 v2, int kind) {
        if (kind == Pop3Client::ProgressMessageBytes)
            progress << v1;
    });
    ASSERT_EQ(client.connect(), Pop3Result::Ok) << client.lastErrorText().toStdString();
    ASSERT_EQ(client.messageCount(), 3);
    QStringList uids;
    for (int i = 1; i <= 3; ++i) {
        uids << client.uidl(i);
        EXPECT_NE(uids.last(), QStringLiteral("-ERR"));
        // The size the server reports must equal the generated message to the byte, CRLFs
        // included, so message() has to return the same bytes on both calls.
        EXPECT_EQ(client.size(i), message(i, i * 1000).size());
    }
    EXPECT_EQ(QSet<QString>(uids.begin(), uids.end()).size(), 3);
    // Numbers outside the mailbox give error values and not a failed session: the text -ERR for an
    // unknown id and -1 for a size. POP3 counts messages from 1, so 0 is outside as well.
    EXPECT_EQ(client.uidl(4), QStringLiteral("-ERR"));
    EXPECT_EQ(client.size(0), -1);

    const int index = client.download(2);
    // The result is the position in the client's own list and not the message number: message 2 is
    // downloaded first and gets 1, message 3 then gets 2.
    ASSERT_EQ(index, 1) << client.lastErrorText().toStdString();
    const ReceivedMessage& m = client.downloaded(index);
    EXPECT_EQ(m.subject(), QStringLiteral("Message 2"));
    EXPECT_EQ(m.senderAddress(), QStringLiteral("sender2@example.com"));
    EXPECT_EQ(m.size(), message(2, 2000).size());
    ASSERT_FALSE(progress.isEmpty());
    // Compared with "at least" because the counter may include bytes that are not part of the
    // stored message.
    EXPECT_GE(progress.last(), m.size());
    EXPECT_EQ(client.download(3), 2);
    EXPECT_EQ(client.download(9), Pop3Result::DownloadServerError);

    // In POP3 a deletion only marks the message, and the server carries it out at QUIT. The clean
    // disconnect() is therefore needed before the mailbox can be counted.
    EXPECT_EQ(client.deleteMessage(1), Pop3Result::Ok);
    EXPECT_EQ(client.disconnect(), Pop3Result::Ok);
    EXPECT_FALSE(log.text().contains(QLatin1String(DovecotServer::kPassword))) << log.text().toStdString();
    // the fixture offers SASL PLAIN, stronger than USER and PASS; its data is hidden
    EXPECT_TRUE(log.text().contains(QLatin1String("AUTH PLAIN"))) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QLatin1String("PASS "))) << log.text().toStdString();

    // Message numbers are given anew in each session while the unique ids stay. With message 1
    // gone, the former number 2 is now number 1 and still has the id in uids[1]. Connecting also
    // starts with an empty list of downloads.
    ASSERT_EQ(client.connect(), Pop3Result::Ok);
    EXPECT_EQ(client.messageCount(), 2);
    EXPECT_EQ(client.uidl(1), uids[1]) << "downloading alone never deletes";
    EXPECT_TRUE(client.downloadedCount() == 0);
    EXPECT_EQ(client.disconnect(), Pop3Result::Ok);
    EXPECT_EQ(server.messagesInMailbox(), 2);
}

TEST_F(Pop3Dovecot, RefusedLoginGivesCode4WithoutThePasswordAndTheClientRecovers)
{
    server.addMessage(message(1));
    Log log; // outlives the client, whose last lines it receives
    Pop3Client client;
    point(client, server.port(), QStringLiteral("wrong-Pa55"));
    log.attach(client);
    EXPECT_EQ(client.connect(), Pop3Result::LoginRefused) << client.lastErrorText().toStdString() << "\n"
                                                          << log.text().toStdString();
    EXPECT_EQ(Pop3ConnectErrorText(Pop3Result::LoginRefused), QStringLiteral("Unrecognized server user"));
    EXPECT_FALSE(client.lastErrorText().isEmpty());
    EXPECT_FALSE(log.text().contains(QLatin1String("wrong-Pa55")));
    EXPECT_FALSE(client.lastErrorText().contains(QLatin1String("wrong-Pa55")));
    // A refused login leaves no session behind, so a download reports that the client is not
    // connected and not a server error.
    EXPECT_EQ(client.download(1), Pop3Result::DownloadNotConnected);
    // a refused password is not tried again by the weaker methods
    EXPECT_EQ(log.text().count(QLatin1String("-ERR [AUTH]")), 1) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QLatin1String("PASS "))) << log.text().toStdString();

    // The same client object is used again with the right password, so nothing of the refused
    // attempt may remain in it.
    point(client, server.port());
    ASSERT_EQ(client.connect(), Pop3Result::Ok);
    EXPECT_EQ(client.download(1), 1);
}

// Connects several times with one client and no disconnect() in between, so connect() has to cope
// with a session that is still open. The transports are STLS on the plain port and TLS from the
// first byte on the other.
TEST_F(Pop3Dovecot, TlsByStlsAndImplicitVerifiesTheCertificate)
{
    server.addMessage(message(1));
    Log log; // outlives the client, whose last lines it receives
    Pop3Client client;
    log.attach(client);
    point(client, server.port());
    ASSERT_EQ(client.connect(), Pop3Result::Ok) << client.lastErrorText().toStdString();
    EXPECT_TRUE(log.text().contains(QLatin1String("STLS")));
    EXPECT_EQ(client.download(1), 1);

    point(client, server.tlsPort());
    client.settings().security.transport = MailSecurity::Transport::Tls;
    ASSERT_EQ(client.connect(), Pop3Result::Ok) << client.lastErrorText().toStdString();
    EXPECT_EQ(client.download(1), 1);

    client.settings().security.caFile.clear(); // the system store
    // The test CA is not in the system store, so the same server that was accepted a moment ago is
    // now rejected.
    EXPECT_EQ(client.connect(), Pop3Result::CertificateRejected);
    // The fingerprint must still be readable after the rejected connection, because it is what
    // gets pinned below to accept this one certificate without its CA.
    const QString fingerprint = client.peerFingerprint();
    ASSERT_FALSE(fingerprint.isEmpty());
    client.settings().security.acceptSelfSigned = true;
    client.settings().security.trustedFingerprint = fingerprint;
    ASSERT_EQ(client.connect(), Pop3Result::Ok) << client.lastErrorText().toStdString();
    EXPECT_EQ(client.download(1), 1);
}

// Errors that concern one message must not cost the session. The refused message takes no place in
// the list, so the download that follows still gets index 1.
TEST(Pop3Scripted, UidlErrorAndRefusedDownloadLeaveTheConnectionUsable)
{
    test::ScriptedServer server(QStringLiteral("pop3-faults"));
    Pop3Client client;
    pointPlain(client, server.port());
    ASSERT_EQ(client.connect(), Pop3Result::Ok) << client.lastErrorText().toStdString();
    EXPECT_EQ(client.uidl(1), QStringLiteral("uid-1"));
    EXPECT_EQ(client.uidl(2), QStringLiteral("-ERR"));
    EXPECT_EQ(client.download(3), Pop3Result::DownloadServerError);
    EXPECT_TRUE(client.lastErrorText().contains(QLatin1String("locked")));
    EXPECT_EQ(client.download(1), 1);
    EXPECT_EQ(client.downloaded(1).subject(), QStringLiteral("first"));
}

// One row of the fault table. maxSize is the limit set in the client, and only the row that needs
// TLS has to name a transport.
struct DownloadFault
{
    const char* name;
    const char* mode;
    qint64 maxSize;
    int expected;
    MailSecurity::Transport transport = MailSecurity::Transport::None;
};

class Pop3DownloadFaults : public ::testing::TestWithParam<DownloadFault>
{
};

// The connection itself must succeed, as the fault lies in the answer to the download. Two limits
// are set: readTimeoutMs ends a silence of 700 ms, commandTimeoutMs ends the whole answer after
// 1500 ms. A server that keeps sending single bytes escapes the first and is stopped by the
// second.
TEST_P(Pop3DownloadFaults, EndInTimeWithTheirCode)
{
    const DownloadFault& c = GetParam();
    test::ScriptedServer server(QString::fromLatin1(c.mode));
    Pop3Client client;
    pointPlain(client, server.port());
    // Comes after pointPlain(), which would otherwise reset the row's transport to none.
    client.settings().security.transport = c.transport;
    client.settings().security.readTimeoutMs = 700;
    client.settings().security.commandTimeoutMs = 1500;
    client.settings().maxMessageSize = c.maxSize;
    ASSERT_EQ(client.connect(), Pop3Result::Ok) << client.lastErrorText().toStdString();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(client.download(2), c.expected) << client.lastErrorText().toStdString();
    EXPECT_LT(t.elapsed(), test::kEndsInTimeMs);
    EXPECT_FALSE(client.lastErrorText().isEmpty());
    // A message that was cut off, too large or unreadable must not appear among the downloads, not
    // even in part.
    EXPECT_TRUE(client.downloadedCount() == 0);
}

// 1 << 20 is 1 MiB, high enough that the size limit plays no part in those rows; 1000 bytes makes
// the limit itself the fault. The lambda supplies the test names, for which gtest accepts only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Servers, Pop3DownloadFaults,
    ::testing::Values(DownloadFault{"DroppedMidMessage", "pop3-drop", 1 << 20, Pop3Result::DownloadConnectionLost},
                      DownloadFault{"StalledMidMessage", "pop3-stall-retr", 1 << 20, Pop3Result::DownloadTimedOut},
                      DownloadFault{"Oversized", "pop3-faults", 1000, Pop3Result::DownloadTooLarge},
                      // never idle, yet the whole answer has its time
                      DownloadFault{"TrickledByteByByte", "pop3-trickle", 1 << 20, Pop3Result::DownloadTimedOut},
                      // a sound handshake, then bytes the TLS layer cannot read
                      DownloadFault{"TlsBrokenAfterTheHandshake", "pop3-tls-garbled", 1 << 20,
                                    Pop3Result::DownloadTlsFailed, MailSecurity::Transport::Tls}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pop3Scripted, LinesNobodyAskedForEndTheSession)
{
    test::ScriptedServer server(QStringLiteral("pop3-unasked"));
    Pop3Client client;
    pointPlain(client, server.port());
    ASSERT_EQ(client.connect(), Pop3Result::Ok);
    // the stray line, whether it comes with the message or after it, would
    // be read as the answer to the next command
    const int first = client.download(1);
    // The stray line may already spoil the first download. Its error code then stands in for the
    // second one, so the test holds for either timing, with no message kept or with one.
    const int next = first > 0 ? client.download(3) : first;
    EXPECT_LT(next, 0);
    EXPECT_FALSE(client.isConnected());
    EXPECT_LE(client.downloadedCount(), 1);
}

struct LoginCase
{
    const char* name;
    const char* mode;
    MailSecurity::Transport transport;
    int expected;
};

class Pop3Logins : public ::testing::TestWithParam<LoginCase>
{
};

// Runs a login that must fail and then searches both the error text and the session log, since
// text from the server can reach either of them.
TEST_P(Pop3Logins, RefusalsAreToldApartAndThePasswordNeverShows)
{
    const LoginCase& c = GetParam();
    test::ScriptedServer server(QString::fromLatin1(c.mode));
    Log log;
    Pop3Client client;
    log.attach(client);
    pointPlain(client, server.port());
    client.settings().password = QStringLiteral("Sekr3t-pw");
    client.settings().security.transport = c.transport;
    EXPECT_EQ(client.connect(), c.expected) << client.lastErrorText().toStdString() << "\n"
                                            << log.text().toStdString();
    EXPECT_FALSE(client.lastErrorText().isEmpty());
    for (const QString& text : {client.lastErrorText(), log.text()}) {
        EXPECT_FALSE(text.contains(QLatin1String("Sekr3t-pw"))) << text.toStdString();
        // SASL data travels as base64, where a search for the plain password would find nothing,
        // so the encoded form is looked for too.
        EXPECT_FALSE(text.contains(QLatin1String("U2VrcjN0LXB3"))) << text.toStdString(); // base64
    }
    if (c.transport == MailSecurity::Transport::StartTls) { // refused STLS: no login at all
        EXPECT_FALSE(log.text().contains(QLatin1String("USER"))) << log.text().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, Pop3Logins,
    ::testing::Values(LoginCase{"StlsRefused", "pop3-no-stls", MailSecurity::Transport::StartTls, Pop3Result::TlsFailed},
                      LoginCase{"UserRefused", "pop3-bad-user", MailSecurity::Transport::None, Pop3Result::UserRefused},
                      LoginCase{"PasswordRefusedAndEchoed", "pop3-echo-pass", MailSecurity::Transport::None,
                                Pop3Result::LoginRefused}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConnectFault
{
    const char* name;
    const char* mode;
    int expected;
};

class Pop3ConnectFaults : public ::testing::TestWithParam<ConnectFault>
{
};

// Here the fault comes before a session exists, so connect() itself must return the code. Both
// causes read the same to the user, "Connection error", while the codes keep them apart.
TEST_P(Pop3ConnectFaults, EndInTimeWithTheirCode)
{
    const ConnectFault& c = GetParam();
    test::ScriptedServer server(QString::fromLatin1(c.mode));
    Pop3Client client;
    pointPlain(client, server.port());
    // a short silence ends the stalled case; elsewhere silence is not the
    // fault, and a loaded machine may starve the server for a while
    client.settings().security.readTimeoutMs = c.expected == Pop3Result::TimedOut ? 700 : 10000;
    client.settings().security.connectTimeoutMs = 700;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(client.connect(), c.expected) << client.lastErrorText().toStdString();
    EXPECT_LT(t.elapsed(), test::kEndsInTimeMs);
    EXPECT_EQ(Pop3ConnectErrorText(c.expected), QStringLiteral("Connection error"));
    EXPECT_FALSE(client.isConnected());
}

INSTANTIATE_TEST_SUITE_P(Servers, Pop3ConnectFaults,
                         ::testing::Values(ConnectFault{"Stalled", "pop3-stall", Pop3Result::TimedOut},
                                           ConnectFault{"EndlessLine", "pop3-endless", Pop3Result::ResponseTooLong}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server stalls in the middle of a message and the read time-out is a full minute, so only the
// cancel can end the download with the expected code.
TEST(Pop3Scripted, CancelFromAnotherThreadEndsADownloadPromptlyAndHoldsUntilReconnect)
{
    test::ScriptedServer server(QStringLiteral("pop3-stall-retr"));
    Pop3Client client;
    pointPlain(client, server.port());
    client.settings().security.readTimeoutMs = 60000;
    ASSERT_EQ(client.connect(), Pop3Result::Ok);
    // Set in the progress callback and read by the second thread, hence atomic.
    std::atomic<bool> started{false};
    client.setProgressCallback([&](const QString&, qint64 v1, qint64, int kind) {
        // Waiting for the first bytes of the message makes sure that the cancel meets a running
        // download and not one that has yet to start.
        if (kind == Pop3Client::ProgressMessageBytes && v1 > 0)
            started = true;
    });
    std::thread canceller([&] {
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        client.cancel();
    });
    const int result = client.download(2);
    // The thread refers to the client and the flag, so it has to end before the test goes on or
    // leaves the scope.
    canceller.join();
    EXPECT_EQ(result, Pop3Result::DownloadCancelled);
    // A cancel outlasts the download it ended: further calls are refused with the same code until
    // connect() clears it.
    EXPECT_EQ(client.download(1), Pop3Result::DownloadCancelled);

    ASSERT_EQ(client.connect(), Pop3Result::Ok);
    EXPECT_EQ(client.download(1), 1);
}

} // namespace
} // namespace vcrm
