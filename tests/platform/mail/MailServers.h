#pragma once

// Real local mail servers for the mail tests: an aiosmtpd sink, dovecot as a
// POP3 server under the test's own user, and a scripted server for faults.
// Each is started by its constructor and stopped by its destructor.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vcrm::test {

// The bound a fault test puts on "ends in time": far above what a busy
// two-core machine needs once the short time-out the test sets runs out, and
// far below the default time-outs (30 s and more) that a time-out not applied
// would wait for.
constexpr int kEndsInTimeMs = 20000;

// A CA and a server certificate for localhost and 127.0.0.1 signed by it,
// made once per test run with the openssl tool.
struct TestCertificates
{
    QString caFile, certFile, keyFile;
    static const TestCertificates& get();
};

// A helper process that prints "PORT <n>" when it listens.
class PortProcess
{
public:
    PortProcess() = default;
    ~PortProcess();
    PortProcess(const PortProcess&) = delete;
    PortProcess& operator=(const PortProcess&) = delete;
    bool start(const QString& program, const QStringList& args);
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

class SmtpSink
{
public:
    struct Options
    {
        QStringList users;       // "name:password"; authentication is then required
        bool cram = true;        // offer CRAM-MD5 besides PLAIN and LOGIN
        bool starttls = false;
        bool implicitTls = false;
        QStringList refuse;      // recipient addresses answered with 550
        int maxSize = 0;         // the SIZE limit the server announces; none when 0
    };
    struct Received
    {
        QString mailFrom, ehlo, user;
        QStringList rcptTos;
        bool tls = false;
        QByteArray data;
    };

    explicit SmtpSink(const Options& options);
    SmtpSink() : SmtpSink(Options{}) {}
    int port() const { return m_process.port(); }
    // The messages that arrived, waiting until there are `expected` of them.
    QList<Received> received(int expected) const;

private:
    QTemporaryDir m_dir;
    PortProcess m_process;
};

// See scripted_server.py for the modes.
class ScriptedServer
{
public:
    explicit ScriptedServer(const QString& mode);
    int port() const { return m_process.port(); }

private:
    PortProcess m_process;
};

class DovecotServer
{
public:
    static constexpr const char* kUser = "tester";
    static constexpr const char* kPassword = "pop-secret-7";

    // Without `tls` the server offers no STLS and no TLS port (for the benchmark's plain comparison).
    explicit DovecotServer(bool tls = true);
    ~DovecotServer();
    DovecotServer(const DovecotServer&) = delete;
    DovecotServer& operator=(const DovecotServer&) = delete;

    bool isRunning() const { return m_running; }
    QString failure() const { return m_failure; }
    int port() const { return m_port; }       // plain, STLS offered
    int tlsPort() const { return m_tlsPort; } // implicit TLS
    void addMessage(const QByteArray& raw);
    int messagesInMailbox() const;

private:
    QString maildir() const;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0, m_tlsPort = 0, m_added = 0;
    bool m_running = false;
    QString m_failure;
};

// A mail sample of tests/platform/mail/samples.
QByteArray mailSample(const QString& name);

} // namespace vcrm::test
