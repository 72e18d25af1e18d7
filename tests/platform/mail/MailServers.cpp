/*
 * Starts the mail servers the tests talk to as child processes and hands out their ports. The
 * Python helpers pick their own port and print it, and PortProcess reads it back. For dovecot the
 * port numbers are chosen first, written into a generated configuration, and polled until the
 * greeting comes. Messages return from the SMTP helper as numbered JSON files, while the POP3
 * mailbox is a maildir that the fixture fills and counts directly on disk. The certificates live
 * in one directory that every server of the test run shares.
 */
#include "MailServers.h"

#include "support/BuildPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace vcrm::test {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3"); // the system's, where aiosmtpd is installed

QString script(const char* name)
{
    return SourcePath(QStringLiteral("tests/platform/mail/") + QLatin1String(name));
}

// Blocks for at most 60 seconds and returns true only for a normal exit with code 0; a program
// that cannot be started also gives false. The working directory matters because the openssl calls
// below name their files relative to it.
bool run(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Listening on port 0 makes the system choose an unused port. The listener closes on return, which
// leaves the number free for dovecot to bind.
int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Reading "+OK" shows that a login process answers, which an accepted connection alone would not.
// Each round needs a fresh socket because an attempt made before the server listens is refused.
// The loop ends after 15 seconds, or sooner once QProcess reports that the server is gone.
bool waitForGreeting(int port, QProcess& process)
{
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(500) && s.waitForReadyRead(1000) && s.readAll().startsWith("+OK"))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

// The lambda runs on the first call only, so key generation is paid for once per test program, and
// later calls return the same paths.
const TestCertificates& TestCertificates::get()
{
    // Static like the certificates, so the files stay on disk until the program exits, when
    // QTemporaryDir removes them.
    static QTemporaryDir dir;
    static const TestCertificates certs = [] {
        const QString d = dir.path();
        QFile ext(d + QStringLiteral("/ext.cnf"));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        ext.close();
        const QString openssl = QStringLiteral("openssl");
        // The three calls build on each other: the self-signed CA, then a key and request for the
        // server, then the request signed by the CA. The -nodes option leaves the keys without a
        // passphrase, so a server can load them unattended.
        run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                      "-subj", "/CN=Vantorell Test CA", "-days", "2"}, d);
        run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                      "-subj", "/CN=localhost"}, d);
        run(openssl, {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                      "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"}, d);
        return TestCertificates{d + "/ca.pem", d + "/server.pem", d + "/server.key"};
    }();
    return certs;
}

// Asks the helper to end and kills it after 5 seconds. Waiting again after the kill collects the
// process before QProcess is destroyed.
PortProcess::~PortProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

// Returns true once a positive port is known. m_port stays 0 when the helper does not start, ends
// early or prints something else first. Its error output goes straight to that of the test, so it
// cannot mix with the PORT line.
bool PortProcess::start(const QString& program, const QStringList& args)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, args);
    const QDeadlineTimer deadline(15000);
    QByteArray out;
    // The line may arrive in pieces, so output is gathered until a newline is seen. A failed wait
    // means that the time is up or the helper has ended.
    while (!deadline.hasExpired() && !out.contains('\n')) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        out += m_process.readAllStandardOutput();
    }
    // For "PORT 40123" and a newline, mid(5) leaves "40123" with the newline, which trimmed()
    // removes. Text that is no number becomes 0 and counts as failure.
    if (out.startsWith("PORT "))
        m_port = out.mid(5).trimmed().toInt();
    return m_port > 0;
}

// Turns the options into arguments of the helper script. m_dir is declared before m_process, so at
// destruction the helper stops before its output directory is removed.
SmtpSink::SmtpSink(const Options& o)
{
    QStringList args{script("smtp_sink.py"), "--out", m_dir.path()};
    for (const QString& u : o.users)
        args << "--user" << u;
    if (!o.cram)
        args << "--no-cram";
    // Both TLS variants need the certificate; implicit TLS adds its own switch below. A plain sink
    // does not touch TestCertificates and so does not trigger the key generation.
    if (o.starttls || o.implicitTls)
        args << "--cert" << TestCertificates::get().certFile << "--key" << TestCertificates::get().keyFile;
    if (o.implicitTls)
        args << "--implicit-tls";
    for (const QString& r : o.refuse)
        args << "--refuse" << r;
    if (o.maxSize > 0)
        args << "--max-size" << QString::number(o.maxSize);
    m_process.start(kPython, args);
}

// Reads 1.json, 2.json and so on up to the first number that is absent, and repeats this until
// enough messages are there. After 10 seconds it returns what it has, so a caller must check the
// size. With `expected` 0 it returns after the first pass without waiting.
QList<SmtpSink::Received> SmtpSink::received(int expected) const
{
    const QDeadlineTimer deadline(10000);
    QList<Received> result;
    while (true) {
        // Each pass starts again at 1.json, so the results of the previous pass must go or they
        // would be counted twice.
        result.clear();
        for (int i = 1;; ++i) {
            QFile f(m_dir.filePath(QString::number(i) + ".json"));
            if (!f.open(QIODevice::ReadOnly))
                break;
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            Received r;
            r.mailFrom = o["mail_from"].toString();
            r.ehlo = o["ehlo"].toString();
            r.user = o["user"].toString();
            r.tls = o["tls"].toBool();
            for (const auto& v : o["rcpt_tos"].toArray())
                r.rcptTos << v.toString();
            // The helper passes the message as base64 because a JSON string cannot carry arbitrary
            // bytes; decoding restores them for exact comparison.
            r.data = QByteArray::fromBase64(o["data"].toString().toLatin1());
            result << r;
        }
        if (result.size() >= expected || deadline.hasExpired())
            return result;
        QThread::msleep(20);
    }
}

ScriptedServer::ScriptedServer(const QString& mode)
{
    const TestCertificates& certs = TestCertificates::get();
    m_process.start(kPython, {script("scripted_server.py"), mode, certs.certFile, certs.keyFile});
}

// The order matters: ports and directories come first because the configuration names them, and
// the mail directory changes owner before the server starts. A server that does not come up is not
// fatal here; isRunning() stays false and failure() holds the reason.
DovecotServer::DovecotServer(bool tls)
{
    const QString base = m_dir.path();
    const bool root = ::geteuid() == 0;
    // the login and mail processes run as other users when we are root
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    // dovecot refuses to run its login and mail processes as root; as root the
    // fixture hands them to the unprivileged system users instead.
    const QString self = QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER"));
    QString user = self, group = self;
    {
        // id prints the names of the effective user and group with a newline at the end, hence the
        // trimming. One QProcess can serve both calls because the first has finished before the
        // second starts.
        QProcess id;
        id.start("id", {"-un"});
        id.waitForFinished();
        user = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        id.start("id", {"-gn"});
        id.waitForFinished();
        group = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    }
    const QString loginUser = root ? QStringLiteral("dovenull") : user;
    const QString mailUser = root ? QStringLiteral("nobody") : user;
    const QString mailGroup = root ? QStringLiteral("nogroup") : group;
    m_port = freePort();
    m_tlsPort = freePort();
    for (const char* sub : {"/run", "/state", "/mail/cur", "/mail/new", "/mail/tmp"})
        QDir().mkpath(base + QLatin1String(sub));
    QFile passwd(base + "/passwd");
    passwd.open(QIODevice::WriteOnly);
    passwd.write(QByteArray(kUser) + ":{PLAIN}" + kPassword + "\n");
    passwd.close();
    const TestCertificates& certs = TestCertificates::get();
    // The leading < tells dovecot to read the value from the named file, so the line is added only
    // when that file exists.
    const QString dh = QFile::exists("/usr/share/dovecot/dh.pem") ? "ssl_dh = </usr/share/dovecot/dh.pem\n" : "";
    const QString sslConf = tls ? QStringLiteral("ssl = yes\nssl_cert = <%1\nssl_key = <%2\n").arg(certs.certFile, certs.keyFile) + dh
                                : QStringLiteral("ssl = no\n");
    // Only % followed by a digit is a placeholder for arg(), so %g and %u reach dovecot unchanged.
    // The call with several strings replaces all of them in one pass, so a % inside an inserted
    // value is not expanded again.
    QString conf = QStringLiteral(
        "protocols = pop3\n"
        "listen = 127.0.0.1\n"
        "base_dir = %1/run\n"
        "state_dir = %1/state\n"
        "log_path = %1/dovecot.log\n"
        "%2"
        "disable_plaintext_auth = no\n"
        "auth_mechanisms = plain login\n"
        "default_internal_user = %3\n"
        "default_internal_group = %4\n"
        "default_login_user = %5\n"
        "first_valid_uid = 0\n"
        "mail_location = maildir:%1/mail\n"
        "pop3_uidl_format = %g\n"
        "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/passwd\n}\n"
        "userdb {\n  driver = static\n  args = uid=%6 gid=%7 home=%1/mail\n}\n")
        .arg(base, sslConf, user, group, loginUser, mailUser, mailGroup);
    // Port 0 switches the pop3s listener off for a server without TLS. The empty chroot settings
    // are there because changing the root directory needs root rights, which an ordinary test user
    // lacks.
    conf += QStringLiteral(
        "service pop3-login {\n"
        "  inet_listener pop3 {\n    address = 127.0.0.1\n    port = %1\n  }\n"
        "  inet_listener pop3s {\n    address = 127.0.0.1\n    port = %2\n    ssl = yes\n  }\n"
        "  chroot =\n  user = %3\n}\n"
        "service anvil {\n  chroot =\n}\n")
        .arg(m_port).arg(tls ? m_tlsPort : 0).arg(loginUser);
    for (const char* service : {"auth", "auth-worker", "log", "config", "stats"})
        conf += QStringLiteral("service %1 {\n  user = %2\n}\n").arg(QLatin1String(service), user);
    QFile f(base + "/dovecot.conf");
    f.open(QIODevice::WriteOnly);
    f.write(conf.toUtf8());
    f.close();
    if (root)
        run("chown", {"-R", mailUser + ":" + mailGroup, base + "/mail"}, base);

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // With -F dovecot stays in the foreground and remains our child, so that its state can be
    // watched and terminate() reaches it.
    m_process.start("/usr/sbin/dovecot", {"-F", "-c", base + "/dovecot.conf"});
    m_process.waitForStarted();
    m_running = waitForGreeting(m_port, m_process);
    // Gives a failing server a second to finish, so that its exit code and last output can join
    // the log in the failure text.
    if (!m_running) {
        m_process.waitForFinished(1000);
        QFile log(base + "/dovecot.log");
        log.open(QIODevice::ReadOnly);
        m_failure = QStringLiteral("exit %1: ").arg(m_process.exitCode())
                    + QString::fromLocal8Bit(m_process.readAll() + log.readAll());
    }
}

DovecotServer::~DovecotServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString DovecotServer::maildir() const
{
    return m_dir.path() + "/mail";
}

// Names differ by the running number: the first starts with 1700000000.M0, the second with
// 1700000001.M1. They also sort in the order of adding, and the tests rely on message i getting
// number i.
void DovecotServer::addMessage(const QByteArray& raw)
{
    // written under tmp/ and moved, as maildir delivery does
    const QString name = QStringLiteral("%1.M%2P%3.test").arg(1700000000 + m_added).arg(m_added).arg(::getpid());
    ++m_added;
    QFile f(maildir() + "/tmp/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(raw);
    f.close();
    // As root the mail process runs as nobody, so the owner is changed before the move; once in
    // new/ the message must already be usable by the server.
    if (::geteuid() == 0)
        run("chown", {"nobody:nogroup", f.fileName()}, m_dir.path());
    // A rename within one file system is atomic, so the server sees either no message or a
    // complete one.
    QFile::rename(f.fileName(), maildir() + "/new/" + name);
}

// Dovecot moves messages from new/ to cur/ once a session has seen them, so both are counted.
// Files still in tmp/ are not delivered yet and stay out.
int DovecotServer::messagesInMailbox() const
{
    return int(QDir(maildir() + "/new").entryList(QDir::Files).size()
               + QDir(maildir() + "/cur").entryList(QDir::Files).size());
}

QByteArray mailSample(const QString& name)
{
    QFile f(SourcePath(QStringLiteral("tests/platform/mail/samples/") + name));
    f.open(QIODevice::ReadOnly);
    QByteArray raw = f.readAll();
    // the samples are stored with LF; mail travels with CRLF
    raw.replace("\r\n", "\n");
    // The pairs were folded to LF first because otherwise a sample that already has CRLF would end
    // up with CR CR LF here.
    raw.replace("\n", "\r\n");
    return raw;
}

} // namespace vcrm::test
