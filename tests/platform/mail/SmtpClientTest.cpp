#include "platform/mail/SmtpClient.h"

#include "platform/mail/MailResult.h"
#include "platform/mail/ReceivedMessage.h"

#include "MailServers.h"

#include <gtest/gtest.h>

#include <atomic>

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>

namespace vcrm {
namespace {

using test::SmtpSink;

constexpr const char* kPassword = "s3cret-Pa55";

// The session log a send run writes, kept for the checks.
struct SessionLog
{
    // Guards lines: the callback appends and text() reads under the same lock, so the log can be
    // read even if the client writes from another thread.
    QMutex mutex;
    QStringList lines;
    void attach(SmtpClient& c)
    {
        // The callback holds a bare pointer to this log. Locals are destroyed in reverse order, so
        // the log has to be declared before the client it is attached to.
        c.setSessionTextCallback([this](const QString& line) {
            QMutexLocker lock(&mutex);
            lines << line;
        });
    }
    QString text()
    {
        QMutexLocker lock(&mutex);
        // Joining with a single newline is what lets a test find blank entries: two newlines in a
        // row can only come from an empty line or a stray line end.
        return lines.join('\n');
    }
};

// Fills in a complete working account but does not connect, so a test can override single fields
// between this call and connect(). Calling it again on a used client moves it to another port and
// puts back the 5000 ms timeouts, plain transport and the test CA.
void point(SmtpClient& c, int port, int authMode = SmtpSettings::AuthNone)
{
    SmtpSettings& s = c.settings();
    s.mailServer = QStringLiteral("127.0.0.1");
    s.mailPort = port;
    // The surrounding spaces matter: the sink is expected to see the bare domain in EHLO, which
    // proves that the client trims it.
    s.defaultDomain = QStringLiteral("  crm.vantorell.test ");
    s.authMode = authMode;
    // The credentials are set even for AuthNone, so the mode alone decides whether a login is
    // attempted.
    s.account = QStringLiteral("clerk");
    s.password = QString::fromLatin1(kPassword);
    s.security.connectTimeoutMs = 5000;
    s.security.readTimeoutMs = 5000;
    // Set even though the transport below is plain, so a TLS test only has to switch the transport
    // for the sink's certificate to verify.
    s.security.caFile = test::TestCertificates::get().caFile;
    s.security.transport = MailSecurity::Transport::None; // the sink speaks plain SMTP unless told
}

// Fills the client's own message with the least that can be sent. The reset comes first because
// recipients accumulate: without it a refused address from an earlier send would still be on the
// envelope. Changes such as another charset or body go after this call.
void simpleMessage(SmtpClient& c, const QString& to = QStringLiteral("to@example.com"))
{
    OutgoingMessage& m = c.message();
    m.reset();
    m.fromName = QStringLiteral("Clerk");
    m.fromAddress = QStringLiteral("clerk@example.com");
    m.subject = QStringLiteral("Hello");
    m.html = QStringLiteral("<html><body>Hi</body></html>");
    m.addRecipient(QString(), to, OutgoingMessage::To);
}

// Everything that must never reach a log: the password itself and the
// base64 forms an AUTH exchange would carry.
void expectNoSecret(const QString& log)
{
    EXPECT_FALSE(log.contains(QLatin1String(kPassword))) << log.toStdString();
    // The length is given because the text starts with a NUL, where a plain C string would end at
    // once: 1 + 5 + 1 = 7 bytes, then the password. This is the AUTH PLAIN form; the last check
    // covers the password encoded alone, as AUTH LOGIN carries it.
    const QByteArray plain = QByteArray("\0clerk\0", 7) + kPassword;
    EXPECT_FALSE(log.contains(QString::fromLatin1(plain.toBase64()))) << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromLatin1(QByteArray(kPassword).toBase64()))) << log.toStdString();
}

// Sends one message with everything in it, then checks it twice: as raw bytes and envelope at the
// sink, and parsed back through ReceivedMessage. The raw checks catch leaks and format errors that
// a forgiving parser could hide.
TEST(SmtpClient, SendsHtmlWithInlineImageAttachmentsAndBlindCopiesOnTheEnvelopeOnly)
{
    SmtpSink sink;
    ASSERT_GT(sink.port(), 0);
    QTemporaryDir dir;
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    {
        QFile f(dir.filePath("logo.png"));
        f.open(QIODevice::WriteOnly);
        f.write(png);
        QFile a(dir.filePath(QString::fromUtf8("отчёт.pdf")));
        a.open(QIODevice::WriteOnly);
        a.write("%PDF-1.4\n");
        QFile body(dir.filePath("vltc.tmp"));
        body.open(QIODevice::WriteOnly);
        // The body names the same image twice, once relative to the body file and once by its full
        // path. Both have to resolve to one file, become one inline part, and leave no trace of
        // the temporary folder in the sent HTML.
        body.write(QString::fromUtf8("<html><body><p>Счёт и <img src=\"logo.png\"> логотип "
                                     "<img src='%1'></p></body></html>")
                       .arg(dir.filePath("logo.png"))
                       .toUtf8());
    }

    SessionLog log; // outlives the client, whose last lines it receives
    SmtpClient client;
    point(client, sink.port());
    log.attach(client);
    QList<QPair<qint64, qint64>> progress;
    client.setProgressCallback([&](qint64 pos, qint64 total) { progress.append({pos, total}); });
    ASSERT_EQ(client.connect(), SmtpResult::Ok) << client.lastErrorText().toStdString();

    OutgoingMessage& m = client.message();
    m.fromName = QString::fromUtf8("Иван Петров");
    m.fromAddress = QStringLiteral("ivan@example.com");
    m.subject = QString::fromUtf8("Счёт №5 — оплата");
    m.charset = QStringLiteral("windows-1251");
    m.priority = QStringLiteral("1");
    ASSERT_EQ(m.bodyFromFile(dir.filePath("vltc.tmp")), 0);
    ASSERT_EQ(m.addAttachment(dir.filePath(QString::fromUtf8("отчёт.pdf"))), 0);
    // A missing file is reported with 1 and adds nothing: the count of attached files at the end
    // is still 2. The message stays sendable.
    EXPECT_EQ(m.addAttachment(dir.filePath("gone.pdf")), 1);
    // from memory: never written to a file; a name with folders loses them
    const QByteArray notes("plain notes\x01\xff", 13);
    // The bytes are counted out, 11 letters and spaces plus 0x01 and 0xff make 13, so the
    // attachment holds data that is not valid text and must still arrive unchanged. The name mixes
    // both slash styles, and only notes.txt may remain.
    m.addAttachment(QStringLiteral("../dir\\notes.txt"), notes);
    m.addRecipient(QString(), QStringLiteral("anna@example.com"), OutgoingMessage::To);
    m.addRecipient(QString(), QStringLiteral("boris@example.com"), OutgoingMessage::Copy);
    m.addRecipient(QString(), QStringLiteral("hidden@example.com"), OutgoingMessage::BlindCopy);
    // A blank address is dropped silently, without failing the send: the envelope below lists
    // three recipients, not four.
    m.addRecipient(QString(), QStringLiteral("   "), OutgoingMessage::To);
    ASSERT_EQ(client.send(), SmtpResult::Ok) << client.lastErrorText().toStdString();
    EXPECT_EQ(client.disconnect(), SmtpResult::Ok);

    const QList<SmtpSink::Received> got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    const SmtpSink::Received& r = got[0];
    EXPECT_EQ(r.ehlo, QStringLiteral("crm.vantorell.test"));
    EXPECT_EQ(r.mailFrom, QStringLiteral("ivan@example.com"));
    // The blind copy must be on the envelope, or it would not be delivered, and absent from the
    // data, or the other recipients would see it. The next two checks cover the second half.
    EXPECT_EQ(r.rcptTos, QStringList({"anna@example.com", "boris@example.com", "hidden@example.com"}));
    EXPECT_FALSE(r.data.contains("hidden@example.com"));
    EXPECT_FALSE(r.data.contains("Bcc:"));
    // a recipient without a name is the bare address, no empty quotes
    EXPECT_TRUE(r.data.contains("\r\nTo: anna@example.com\r\n")) << r.data.toStdString();
    EXPECT_FALSE(r.data.contains("\"\"")) << r.data.toStdString();
    EXPECT_TRUE(r.data.contains("X-Priority: 1 (Highest)"));
    EXPECT_TRUE(r.data.contains("multipart/alternative"));
    EXPECT_TRUE(r.data.contains("windows-1251"));
    // SMTP allows 1000 bytes in a line with its CR LF. Splitting at LF removes one of them and
    // leaves the CR, hence 999: at most 998 bytes of text and the CR.
    for (const QByteArray& line : r.data.split('\n'))
        EXPECT_LE(line.size(), 999) << "line too long for SMTP";

    // what was sent reads back as it was written
    const ReceivedMessage back = ReceivedMessage::parse(r.data);
    EXPECT_EQ(back.senderName(), QString::fromUtf8("Иван Петров"));
    EXPECT_EQ(back.subject(), QString::fromUtf8("Счёт №5 — оплата"));
    // Two and not three: the parsed headers know only the To and Copy recipients, in that order,
    // so index 1 is the copy.
    ASSERT_EQ(back.recipients().size(), 2);
    EXPECT_EQ(back.recipients()[1].type, ReceivedRecipient::Copy);
    EXPECT_TRUE(back.bodyIsHtml());
    EXPECT_TRUE(back.body().contains(QString::fromUtf8("Счёт и"))) << back.body().toStdString();
    EXPECT_FALSE(back.body().contains(dir.path()));
    int inline_ = 0, files = 0;
    // Inline parts may stand anywhere, but the attachments are expected in the order they were
    // added. The post-increment both counts them and picks the branch: the first is the PDF, a
    // later one the notes.
    for (const ReceivedPart& p : back.parts()) {
        if (p.kind == ReceivedPart::Inline) {
            ++inline_;
            EXPECT_EQ(p.data, png);
            EXPECT_EQ(p.mimeType, QStringLiteral("image/png"));
            // The HTML has to refer to the image by the content id of the very part that carries
            // it, otherwise a reader would show a broken picture.
            EXPECT_TRUE(back.body().contains(QStringLiteral("cid:") + p.contentId));
        } else if (files++ == 0) {
            EXPECT_EQ(p.name, QString::fromUtf8("отчёт.pdf"));
            EXPECT_EQ(p.mimeType, QStringLiteral("application/pdf"));
            EXPECT_EQ(p.data, QByteArray("%PDF-1.4\n"));
        } else {
            EXPECT_EQ(p.name, QStringLiteral("notes.txt"));
            EXPECT_EQ(p.mimeType, QStringLiteral("text/plain"));
            EXPECT_EQ(p.data, notes);
        }
    }
    EXPECT_EQ(inline_, 1) << "the same image shown twice travels once";
    EXPECT_EQ(files, 2);

    ASSERT_FALSE(progress.isEmpty());
    // The last report must have position equal to total, so a progress bar driven by it ends full.
    // The check after it rules out the trivial 0 of 0.
    EXPECT_EQ(progress.last().first, progress.last().second);
    EXPECT_GT(progress.last().second, 0);
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QLatin1String("EHLO crm.vantorell.test"))) << text.toStdString();
    EXPECT_FALSE(text.contains('\r') || text.contains('\n' + QString('\n')));
}

TEST(SmtpClient, BodyFallsBackToUtf8WhenTheCharsetCannotHoldIt)
{
    SmtpSink sink;
    SmtpClient client;
    point(client, sink.port());
    ASSERT_EQ(client.connect(), SmtpResult::Ok);
    simpleMessage(client);
    client.message().charset = QStringLiteral("windows-1251");
    // Windows-1251 holds the Cyrillic word but not the Japanese one. A single character outside
    // the charset moves the whole body to UTF-8, instead of being replaced by a question mark.
    client.message().html = QString::fromUtf8("<p>Привет 日本</p>");
    ASSERT_EQ(client.send(), SmtpResult::Ok);
    const auto got = sink.received(1);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].data.contains("charset=utf-8"));
    EXPECT_TRUE(ReceivedMessage::parse(got[0].data).body().contains(QString::fromUtf8("Привет 日本")));
}

// A reader may believe the meta tag rather than the part's header, so the two must agree. Each
// case starts with a declaration that differs from the charset the text finally travels in, and
// both places are checked after sending.
TEST(SmtpClient, TheHtmlDeclaresTheCharsetItTravelsIn)
{
    SmtpSink sink;
    SmtpClient client;
    point(client, sink.port());
    ASSERT_EQ(client.connect(), SmtpResult::Ok);
    struct Case
    {
        const char* name;
        QString html;
        const char* declared;
    };
    // what the editor's document writes, and the older http-equiv form
    const Case cases[] = {
        {"meta charset", QString::fromUtf8("<html><head><meta charset=\"utf-8\" /></head><body>Привет</body></html>"),
         "windows-1251"},
        {"http-equiv", QString::fromUtf8("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                         "charset=koi8-r\"></head><body>Привет</body></html>"),
         "windows-1251"},
        {"falls back to UTF-8", QString::fromUtf8("<html><head><meta charset=\"windows-1251\"></head>"
                                                  "<body>Привет 日本</body></html>"),
         "utf-8"},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simpleMessage(client);
        client.message().charset = QStringLiteral("windows-1251");
        client.message().html = c.html;
        ASSERT_EQ(client.send(), SmtpResult::Ok);
        // The sink keeps what the earlier cases sent over the same connection, so the number grows
        // with each case and the newest message is the last.
        const auto got = sink.received(++sent);
        ASSERT_EQ(got.size(), sent);
        const QByteArray data = got.last().data;
        EXPECT_TRUE(data.contains(QByteArray(QByteArray("text/html; charset=") + c.declared))) << data.toStdString();
        // the HTML part's own text: decoded from its transfer encoding, the declaration inside it
        const ReceivedMessage back = ReceivedMessage::parse(data);
        // Matches both forms of the tag. The quote before the value is optional because in the
        // http-equiv form it opens before text/html, not before the charset name. The capture
        // stops at a quote, space, semicolon, slash or closing bracket, so charset=windows-1251">
        // yields windows-1251.
        const QRegularExpression declaration(QStringLiteral("<meta[^>]*charset=\"?([^\" ;>/]+)"));
        const QRegularExpressionMatch match = declaration.match(back.body());
        ASSERT_TRUE(match.hasMatch()) << back.body().toStdString();
        EXPECT_EQ(match.captured(1), QLatin1String(c.declared));
        EXPECT_TRUE(back.body().contains(QString::fromUtf8("Привет")));
    }
}

// One login attempt: the mode the account asks for, whether the server offers CRAM-MD5, the
// password the client is given, and the result code to expect. The server itself always knows the
// same account and password.
struct AuthCase
{
    const char* name;
    int mode;
    bool serverHasCram;
    const char* password;
    int expected;
};

class SmtpAuth : public ::testing::TestWithParam<AuthCase>
{
};

TEST_P(SmtpAuth, LogsInAsTheAccountSaysAndNeverLogsThePassword)
{
    const AuthCase& c = GetParam();
    SmtpSink::Options o;
    o.users = {QStringLiteral("clerk:") + QLatin1String(kPassword)};
    o.cram = c.serverHasCram;
    SmtpSink sink(o);
    SessionLog log; // outlives the client, whose last lines it receives
    SmtpClient client;
    point(client, sink.port(), c.mode);
    client.settings().password = QString::fromLatin1(c.password);
    log.attach(client);
    int result = client.connect();
    // A login failure may show in connect() or only in send(). The first failure is kept as the
    // result, so a case states the code but not the step it comes from.
    if (result == SmtpResult::Ok) {
        simpleMessage(client);
        result = client.send();
    }
    EXPECT_EQ(result, c.expected) << client.lastErrorText().toStdString();
    if (c.expected == SmtpResult::Ok) {
        const auto got = sink.received(1);
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got[0].user, QStringLiteral("clerk"));
    } else {
        EXPECT_FALSE(client.lastErrorText().isEmpty());
    }
    expectNoSecret(log.text());
    // The error text is checked as well as the log, because it is meant to be shown to a user and
    // may quote the exchange with the server.
    expectNoSecret(client.lastErrorText());
}

// The last argument names each case in the test output. GoogleTest accepts only letters, digits
// and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Modes, SmtpAuth,
                         ::testing::Values(AuthCase{"PlainLogin", SmtpSettings::AuthLogin, true, kPassword, 0},
                                           AuthCase{"CramMd5", SmtpSettings::AuthCramMd5, true, kPassword, 0},
                                           AuthCase{"WrongPassword", SmtpSettings::AuthLogin, true, "nope", 24},
                                           AuthCase{"WrongPasswordCram", SmtpSettings::AuthCramMd5, true, "nope", 24},
                                           AuthCase{"NoCramOffered", SmtpSettings::AuthCramMd5, false, kPassword, 25},
                                           AuthCase{"NoneWhenRequired", SmtpSettings::AuthNone, true, kPassword, 26}),
                         [](const auto& info) { return std::string(info.param.name); });

// Goes through the trust decisions in order on one client: the CA is known, the CA is unknown, the
// fingerprint is stored but not allowed, it is allowed but wrong, and finally allowed and right.
// Each step changes only what the next refusal or success depends on, so the order matters.
TEST(SmtpClient, StartTlsVerifiesTheCertificateAndAcceptsOnlyTheApprovedFingerprint)
{
    SmtpSink::Options o;
    o.starttls = true;
    SmtpSink sink(o);

    SessionLog log; // outlives the client, whose last lines it receives
    SmtpClient client;
    point(client, sink.port());
    client.settings().security.transport = MailSecurity::Transport::StartTls;
    log.attach(client);
    ASSERT_EQ(client.connect(), SmtpResult::Ok) << client.lastErrorText().toStdString();
    simpleMessage(client);
    ASSERT_EQ(client.send(), SmtpResult::Ok);
    EXPECT_TRUE(log.text().contains(QLatin1String("STARTTLS")));
    EXPECT_TRUE(sink.received(1).value(0).tls);

    // the system store knows nothing of the test CA: refused, fingerprint shown
    client.settings().security.caFile.clear();
    EXPECT_EQ(client.connect(), SmtpResult::CertificateRejected);
    const QString fingerprint = client.peerFingerprint();
    // 32 bytes as two hex digits each with a separator between them: 64 digits and 31 separators
    // make 95 characters.
    EXPECT_EQ(fingerprint.size(), 32 * 3 - 1);
    EXPECT_TRUE(client.lastErrorText().contains(QLatin1String("certificate")));
    // The client was connected from the first part of the test. A refused reconnect must not leave
    // that earlier session looking alive.
    EXPECT_FALSE(client.isConnected());

    // a fingerprint alone does not do: the account must allow it
    client.settings().security.trustedFingerprint = fingerprint;
    EXPECT_EQ(client.connect(), SmtpResult::CertificateRejected);
    client.settings().security.acceptSelfSigned = true;
    // another certificate's: the first byte changed (whatever the fresh certificate's is)
    client.settings().security.trustedFingerprint =
        QString(fingerprint).replace(0, 2, fingerprint.startsWith(QLatin1String("00")) ? "01" : "00");
    EXPECT_EQ(client.connect(), SmtpResult::CertificateRejected);
    // Lower case must match too, so a fingerprint typed or pasted in another case is still
    // accepted.
    client.settings().security.trustedFingerprint = fingerprint.toLower();
    ASSERT_EQ(client.connect(), SmtpResult::Ok) << client.lastErrorText().toStdString();
    // Nothing refills the message here: the one sent over the first connection is still in the
    // client and goes out again.
    ASSERT_EQ(client.send(), SmtpResult::Ok);
}

TEST(SmtpClient, ImplicitTls)
{
    SmtpSink::Options o;
    o.implicitTls = true;
    SmtpSink sink(o);
    SmtpClient client;
    point(client, sink.port());
    client.settings().security.transport = MailSecurity::Transport::Tls;
    ASSERT_EQ(client.connect(), SmtpResult::Ok) << client.lastErrorText().toStdString();
    simpleMessage(client);
    ASSERT_EQ(client.send(), SmtpResult::Ok);
    // value(0) returns a default record when nothing has arrived, so a missing message does not
    // read past the end of the list.
    EXPECT_TRUE(sink.received(1).value(0).tls);

    // a plain client against a TLS port gets no SMTP greeting and fails in time
    client.settings().security.transport = MailSecurity::Transport::None;
    client.settings().security.readTimeoutMs = 1000;
    client.settings().security.connectTimeoutMs = 1000;
    // Neither side speaks first: the client waits for a greeting while the server waits for a TLS
    // handshake. The shortened timeouts end that wait, and the test leaves open which failure code
    // results.
    EXPECT_NE(client.connect(), SmtpResult::Ok);
}

TEST(SmtpClient, RefusedRecipientGivesCode8AndTheConnectionStaysUsable)
{
    SmtpSink::Options o;
    o.refuse = {QStringLiteral("nobody@example.com")};
    SmtpSink sink(o);
    SmtpClient client;
    point(client, sink.port());
    ASSERT_EQ(client.connect(), SmtpResult::Ok);
    simpleMessage(client, QStringLiteral("nobody@example.com"));
    EXPECT_EQ(client.send(), SmtpResult::RecipientRefused);
    // This sends the same message a second time, so it also shows that a refusal repeats cleanly
    // on the open connection. The error text read next belongs to this second attempt and carries
    // the server's 550 reply.
    EXPECT_EQ(SmtpErrorText(client.send()), QStringLiteral("Incorrect recipient address"));
    EXPECT_TRUE(client.lastErrorText().contains(QLatin1String("550")));
    simpleMessage(client, QStringLiteral("real@example.com"));
    ASSERT_EQ(client.send(), SmtpResult::Ok);
    EXPECT_EQ(sink.received(1).value(0).rcptTos, QStringList{"real@example.com"});
}

// A result the texts do not know is told by the first line of the client's
// own account of it; "Unknown error" is left for a failure nothing explains.
TEST(MailResultText, AnUnlistedCodeIsToldByTheFirstLineOfItsDetail)
{
    // Leading spaces are trimmed and the text is cut at the first line end, CR included. The codes
    // 99 and -99 stand in no table, so the detail decides; a detail of only blanks counts as none.
    const QString detail = QStringLiteral("  The server said no\r\nsecond line\n");
    for (const auto& text : {SmtpErrorText(99, detail), Pop3ConnectErrorText(99, detail), Pop3ReceiveErrorText(-99, detail)})
        EXPECT_EQ(text, QStringLiteral("The server said no"));
    for (const auto& text : {SmtpErrorText(99), Pop3ConnectErrorText(99, QStringLiteral(" \n")), Pop3ReceiveErrorText(-99)})
        EXPECT_EQ(text, QStringLiteral("Unknown error"));
}

TEST(SmtpClient, OversizedMessageIsRefusedAndTheConnectionStaysUsable)
{
    SmtpSink::Options o;
    o.maxSize = 20000;
    SmtpSink sink(o);
    SmtpClient client;
    point(client, sink.port());
    ASSERT_EQ(client.connect(), SmtpResult::Ok);
    simpleMessage(client);
    // 50000 characters against a limit of 20000 bytes, so the refusal does not depend on headers
    // or encoding overhead.
    client.message().html = QString(50000, 'x');
    EXPECT_EQ(client.send(), SmtpResult::MessageRefused);
    // For a code that has its own text, that text wins even though a detail is passed; the detail
    // is used only for unlisted codes.
    EXPECT_EQ(SmtpErrorText(SmtpResult::MessageRefused, client.lastErrorText()),
              QStringLiteral("The server refused the message"));
    EXPECT_FALSE(client.lastErrorText().isEmpty());
    simpleMessage(client);
    ASSERT_EQ(client.send(), SmtpResult::Ok) << client.lastErrorText().toStdString();
    EXPECT_EQ(sink.received(1).size(), 1);
}

TEST(SmtpClient, RefusesToSendWithoutConnectionOrRecipients)
{
    SmtpSink sink;
    SmtpClient client;
    point(client, sink.port());
    simpleMessage(client);
    // The message is complete here, so the missing connection is the only reason to refuse. Below
    // it is the reverse: connected, but the sole recipient is blank and counts as none.
    EXPECT_EQ(client.send(), SmtpResult::NotConnected);
    ASSERT_EQ(client.connect(), SmtpResult::Ok);
    client.message().reset();
    client.message().addRecipient(QString(), QStringLiteral(" "), OutgoingMessage::To);
    EXPECT_EQ(client.send(), SmtpResult::NoRecipients);
}

struct FaultCase
{
    const char* name;
    const char* mode; // scripted server mode; empty: a port nobody listens on
    // True when connect() itself must return the expected code. False when connect() must succeed
    // and the fault strikes during send().
    bool failsOnConnect;
    int expected;
};

class SmtpFaults : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(SmtpFaults, EndInTimeWithTheirCodeAndTheClientIsReusable)
{
    const FaultCase& c = GetParam();
    std::unique_ptr<test::ScriptedServer> server;
    int port = 0;
    if (*c.mode) {
        server = std::make_unique<test::ScriptedServer>(QString::fromLatin1(c.mode));
        port = server->port();
        ASSERT_GT(port, 0);
    } else {
        port = 1; // privileged and unused on the test machine
    }
    SessionLog log; // outlives the client, whose last lines it receives
    SmtpClient client;
    point(client, port);
    // a short silence ends the stalled case; elsewhere silence is not the
    // fault, and a loaded machine may starve the server for a while
    client.settings().security.readTimeoutMs = c.expected == SmtpResult::TimedOut ? 700 : 10000;
    client.settings().security.connectTimeoutMs = 700;
    log.attach(client);
    QElapsedTimer t;
    t.start();
    int result = client.connect();
    if (!c.failsOnConnect) {
        ASSERT_EQ(result, SmtpResult::Ok) << client.lastErrorText().toStdString();
        simpleMessage(client);
        client.message().html = QString(300000, 'x'); // larger than the server reads before it leaves
        result = client.send();
    }
    EXPECT_EQ(result, c.expected) << client.lastErrorText().toStdString();
    // The clock covers connect() and send() together, and is read before the healthy sink is
    // started, so that part does not count against the limit.
    EXPECT_LT(t.elapsed(), test::kEndsInTimeMs);
    EXPECT_FALSE(client.lastErrorText().isEmpty());
    EXPECT_FALSE(client.isConnected());
    EXPECT_LT(log.text().size(), 100000) << "an endless line must not flood the log";

    // The same client now goes to a working server. Success here shows that the fault left nothing
    // behind, such as a half-read reply or an error state, that would spoil the next session.
    SmtpSink sink;
    point(client, sink.port());
    ASSERT_EQ(client.connect(), SmtpResult::Ok);
    simpleMessage(client);
    EXPECT_EQ(client.send(), SmtpResult::Ok);
}

// The empty mode starts no server at all. Only the last case gets past connect(), because its
// server breaks off while the message data is arriving.
INSTANTIATE_TEST_SUITE_P(Servers, SmtpFaults,
                         ::testing::Values(FaultCase{"Refused", "", true, SmtpResult::CannotConnect},
                                           FaultCase{"Stalled", "smtp-stall", true, SmtpResult::TimedOut},
                                           FaultCase{"EndlessLine", "smtp-endless", true, SmtpResult::ResponseTooLong},
                                           FaultCase{"ClosesMidSend", "smtp-drop-data", false,
                                                     SmtpResult::ConnectionLost}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmtpClient, CancelFromAnotherThreadEndsAStalledConnectPromptly)
{
    test::ScriptedServer server(QStringLiteral("smtp-stall"));
    SmtpClient client;
    point(client, server.port());
    client.settings().security.readTimeoutMs = 60000;
    client.settings().security.connectTimeoutMs = 60000;
    // connect() clears an earlier cancel: it is cancelled again and again
    // until it has returned, so that one comes while it waits (the stalled
    // server would hold it for the whole minute otherwise)
    std::atomic<bool> returned{false};
    std::thread canceller([&] {
        while (!returned) {
            client.cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const int result = client.connect();
    // Must be set before the join, or the loop would never end and the join would wait forever.
    // The join in turn has to come before the thread object and the client go out of scope.
    returned = true;
    canceller.join();
    EXPECT_EQ(result, SmtpResult::Cancelled);
    // the cancel holds for the rest of the run until the next connect
    simpleMessage(client);
    // Cancelled, not NotConnected: the cancel is reported ahead of the missing connection, so a
    // caller can tell a user's stop from a failure.
    EXPECT_EQ(client.send(), SmtpResult::Cancelled);
}

} // namespace
} // namespace vcrm
