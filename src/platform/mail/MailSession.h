#pragma once

// Pieces shared by the SMTP and POP3 clients around a vmime service: the
// guard that lets another thread cancel, the time-outs, the answer-size
// limit, the redacting session log, certificate checks and the mapping of
// vmime's exceptions to a failure kind. Only the mail library includes it.

#include "platform/mail/MailCharset.h"
#include "platform/mail/MailSecurity.h"

#include <vmime/vmime.hpp>

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

namespace vcrm::mail {

enum class StopReason { None, Cancelled, TooLong, Unsolicited };

// What one client's current operation may do. `cancelled` is the only member
// written from another thread; the rest belongs to the operation's thread.
class OperationGuard
{
public:
    std::atomic<bool> cancelled{false};
    StopReason reason = StopReason::None;
    int idleLimitMs = 60000;
    // Bytes the server's next answer may take before it counts as endless.
    qint64 answerBudget = 1 << 20;
    // The whole operation ends by then, however steadily the server trickles.
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    // The first word of the last line sent (upper case), and of the command
    // the server last answered with -ERR: which step it refused (the session
    // goes on with QUIT and vmime's own notes after a refusal).
    std::string lastCommand, refusedCommand;
    // The server's first line (a POP3 greeting may offer APOP by it).
    std::string greeting;
    // The server's answer when it refused a login attempt (an AUTH exchange
    // or APOP); empty while none was refused.
    std::string loginRefusal;

    // Starts an operation: the cause of the previous stop is forgotten, a
    // cancel that is still pending stays in force. `overallMs` < 0: no limit.
    void begin(int idleMs, qint64 overallMs = -1)
    {
        reason = StopReason::None;
        idleLimitMs = idleMs;
        deadline = overallMs < 0 ? std::chrono::steady_clock::time_point::max()
                                 : std::chrono::steady_clock::now() + std::chrono::milliseconds(overallMs);
    }
    bool overdue() const { return std::chrono::steady_clock::now() >= deadline; }
    bool stopRequested()
    {
        if (cancelled.load()) {
            reason = StopReason::Cancelled;
            return true;
        }
        return false;
    }
};

using SessionTextSink = std::function<void(const QString&)>;

// `text` with every occurrence of a secret (a password, also as base64, as
// a server may echo it) replaced by asterisks.
QString redactSecrets(QString text, const QStringList& secrets);
// The password and the forms it takes on the wire.
QStringList secretsOf(const QString& password);

// The session's session log with passwords and authentication data removed:
// PASS arguments, AUTH initial responses, every client line of an AUTH
// exchange and the APOP digest; a password the server echoes too. It also
// notes each command's first word in the guard.
class RedactingTracer : public vmime::net::tracer
{
public:
    RedactingTracer(SessionTextSink sink, QStringList secrets, OperationGuard* guard)
        : m_sink(std::move(sink)), m_secrets(std::move(secrets)), m_guard(guard)
    {
    }
    void traceSend(const vmime::string& line) override;
    void traceReceive(const vmime::string& line) override;
    void traceReceiveBytes(const size_t count, const vmime::string& state) override;
    void traceSendBytes(const size_t count, const vmime::string& state) override;

    // The text of a client line as the log may show it; exposed for tests.
    static QString redactClientLine(const QString& line, bool& inAuthExchange);

private:
    SessionTextSink m_sink;
    QStringList m_secrets;
    OperationGuard* m_guard;
    bool m_inAuth = false;
};

class RedactingTracerFactory : public vmime::net::tracerFactory
{
public:
    RedactingTracerFactory(SessionTextSink sink, QStringList secrets, OperationGuard& guard)
        : m_sink(std::move(sink)), m_secrets(std::move(secrets)), m_guard(guard)
    {
    }
    vmime::shared_ptr<vmime::net::tracer> create(vmime::shared_ptr<vmime::net::service>, const int) override
    {
        return vmime::make_shared<RedactingTracer>(m_sink, m_secrets, &m_guard);
    }

private:
    SessionTextSink m_sink;
    QStringList m_secrets;
    OperationGuard& m_guard; // owned by the client
};

class GuardTimeoutHandlerFactory : public vmime::net::timeoutHandlerFactory
{
public:
    explicit GuardTimeoutHandlerFactory(OperationGuard& guard) : m_guard(guard) {}
    vmime::shared_ptr<vmime::net::timeoutHandler> create() override;

private:
    OperationGuard& m_guard; // owned by the client
};

class GuardedSocketFactory : public vmime::net::socketFactory
{
public:
    explicit GuardedSocketFactory(OperationGuard& guard) : m_guard(guard) {}
    vmime::shared_ptr<vmime::net::socket> create() override;
    vmime::shared_ptr<vmime::net::socket> create(vmime::shared_ptr<vmime::net::timeoutHandler> th) override;

private:
    OperationGuard& m_guard; // owned by the client
};

// Verifies against the trusted roots; remembers the peer's fingerprint so the
// caller can show it; accepts an untrusted certificate only when the account
// allows it and the user approved exactly this fingerprint.
class AccountCertificateVerifier : public vmime::security::cert::certificateVerifier
{
public:
    explicit AccountCertificateVerifier(const MailSecurity& security) : m_security(security) {}
    void verify(vmime::shared_ptr<vmime::security::cert::certificateChain> chain,
                const vmime::string& hostname) override;
    QString peerFingerprint() const;

private:
    MailSecurity m_security;
    mutable std::mutex m_mutex;
    QString m_fingerprint;
};

// SHA-256 of the certificate's DER form as colon-separated upper-case hex.
QString certificateFingerprint(const vmime::security::cert::X509Certificate& cert);

// Installs our platform handler once (vmime needs one before any use).
void ensurePlatform();
// The domain the next EHLO on this thread announces; empty for the host name.
void setEhloDomain(const QString& domain);

enum class Failure {
    Cancelled, TimedOut, TooLong, CannotConnect, ConnectionLost, Tls, Certificate,
    Greeting, Auth, AuthUnavailable, Command, Protocol, NotConnected, Other
};

struct FailureInfo
{
    Failure kind = Failure::Other;
    QString text;    // clear text for the user, never with a password
    QString command; // the refused command of a Command failure
    int serverCode = 0;
};

// Classifies the exception being handled (call inside a catch block); the
// secrets never reach its text.
FailureInfo classifyCurrentException(const OperationGuard& guard, const QStringList& secrets = {});

} // namespace vcrm::mail
