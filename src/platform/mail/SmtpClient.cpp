/*
 * Drives one SMTP connection through VMime and turns what goes wrong into an SmtpResult code and a
 * readable text. connect() builds a new session and transport from the settings, send() uses that
 * transport for the current message, and disconnect() or drop() gives it up. All of them share the
 * guard in Private, which carries the time limits and the cancel flag. Exceptions from the network
 * calls are classified and end in fail(), which picks the code and decides whether the connection
 * may be used again.
 */
#include "platform/mail/SmtpClient.h"

#include "platform/mail/MailResult.h"
#include "platform/mail/MailSession.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <vmime/net/smtp/SMTPExceptions.hpp>
#include <vmime/security/sasl/defaultSASLAuthenticator.hpp>

namespace vcrm {

using namespace mail;

namespace {

// Restricts SASL to the mechanisms the account's authentication mode allows.
class AccountSaslAuthenticator : public vmime::security::sasl::defaultSASLAuthenticator
{
public:
    explicit AccountSaslAuthenticator(int mode) : m_mode(mode) {}

    // The outer loop runs over the wanted names, so our order wins over the server's: an offer of
    // LOGIN, PLAIN comes back as PLAIN, LOGIN. The mechanism VMime suggests is ignored.
    const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> getAcceptableMechanisms(
        const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>>& available,
        vmime::shared_ptr<vmime::security::sasl::SASLMechanism>) const override
    {
        const std::vector<std::string> wanted = m_mode == SmtpSettings::AuthCramMd5
                                                    ? std::vector<std::string>{"CRAM-MD5"}
                                                    : std::vector<std::string>{"PLAIN", "LOGIN"};
        std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> result;
        for (const std::string& name : wanted)
            for (const auto& mech : available)
                if (vmime::utility::stringUtils::toUpper(mech->getName()) == name)
                    result.push_back(mech);
        // With no match this throws rather than returning an empty list, so a CRAM-MD5 account
        // never slips to PLAIN on a server that lacks CRAM-MD5.
        if (result.empty())
            throw vmime::exceptions::no_such_mechanism(wanted.front());
        return result;
    }

private:
    int m_mode;
};

// Passes VMime's progress on to the user's callback, with start shown as 0 of total and stop as
// total of total. It keeps only a reference to the callback, so it must not outlive it; send()
// creates it on the stack over d->progress.
class ProgressAdapter : public vmime::utility::progressListener
{
public:
    explicit ProgressAdapter(const SmtpClient::ProgressCallback& cb) : m_cb(cb) {}
    void start(const size_t total) override { report(0, total); }
    void progress(const size_t current, const size_t total) override { report(current, total); }
    void stop(const size_t total) override { report(total, total); }

private:
    void report(size_t current, size_t total)
    {
        if (m_cb)
            m_cb(qint64(current), qint64(total));
    }
    const SmtpClient::ProgressCallback& m_cb;
};

} // namespace

// Members are destroyed in reverse order, so the transport goes before the session, the callbacks
// and the guard that its helpers were given.
struct SmtpClient::Private
{
    SmtpSettings settings;
    OutgoingMessage message;
    OperationGuard guard;
    ProgressCallback progress;
    SessionTextCallback sessionText;
    vmime::shared_ptr<vmime::net::session> session;
    vmime::shared_ptr<vmime::net::transport> transport;
    vmime::shared_ptr<AccountCertificateVerifier> verifier;
    QString lastError;

    // Stores the text, maps the failure to a result code and drops the connection unless the
    // server merely refused a sender, a recipient or the message. `connecting` matters only for
    // failures with no code of their own: they count as ServerRefused during connect() and as
    // ProtocolError later.
    int fail(const FailureInfo& f, bool connecting)
    {
        lastError = f.text;
        int code = SmtpResult::ProtocolError;
        switch (f.kind) {
        case Failure::Cancelled: code = SmtpResult::Cancelled; break;
        case Failure::TimedOut: code = SmtpResult::TimedOut; break;
        case Failure::TooLong: code = SmtpResult::ResponseTooLong; break;
        case Failure::CannotConnect: code = SmtpResult::CannotConnect; break;
        case Failure::ConnectionLost: code = SmtpResult::ConnectionLost; break;
        case Failure::Tls: code = SmtpResult::TlsFailed; break;
        case Failure::Certificate: code = SmtpResult::CertificateRejected; break;
        case Failure::Greeting: code = SmtpResult::ServerRefused; break;
        case Failure::Auth: code = SmtpResult::AuthFailed; break;
        case Failure::AuthUnavailable: code = SmtpResult::AuthUnavailable; break;
        case Failure::NotConnected: code = SmtpResult::NotConnected; break;
        case Failure::Protocol: code = SmtpResult::ProtocolError; break;
        // The refused command tells who was at fault, and only its start is compared, since
        // arguments may follow: "RCPT TO:<...>" gives RecipientRefused. A refused EHLO matches no
        // prefix, so `connecting` decides.
        case Failure::Command: {
            const QString cmd = f.command.toUpper();
            if (cmd.startsWith(QLatin1String("RCPT")))
                code = SmtpResult::RecipientRefused;
            else if (cmd.startsWith(QLatin1String("MAIL")))
                code = SmtpResult::SenderRefused;
            else if (cmd.startsWith(QLatin1String("DATA")) || cmd.startsWith(QLatin1String("BDAT")))
                code = SmtpResult::MessageRefused;
            else if (cmd.startsWith(QLatin1String("AUTH")))
                code = SmtpResult::AuthFailed;
            else if (connecting)
                code = SmtpResult::ServerRefused;
            else
                code = SmtpResult::ProtocolError;
            break;
        }
        case Failure::Other: code = connecting ? SmtpResult::ServerRefused : SmtpResult::ProtocolError; break;
        }
        // after these the connection is in no known state: start afresh next time
        if (code != SmtpResult::RecipientRefused && code != SmtpResult::SenderRefused
            && code != SmtpResult::MessageRefused)
            drop();
        return code;
    }

    // Gives up the connection without reporting anything. It also runs from the destructor, so no
    // exception may leave it, and calling it without a transport does no harm.
    void drop()
    {
        if (transport) {
            try {
                if (transport->isConnected())
                    transport->disconnect();
            } catch (...) {
                // the connection is being given up; there is nothing left to tell
            }
        }
        // The verifier is kept, so peerFingerprint() can still show the certificate after a failed
        // connect().
        transport.reset();
        session.reset();
    }
};

SmtpClient::SmtpClient() : d(std::make_unique<Private>()) {}

SmtpClient::~SmtpClient()
{
    // Closes the connection while Private is still whole, so the guard and callbacks exist during
    // the farewell.
    d->drop();
}

// These are live references: connect() reads the server and login values, while send() and
// disconnect() read the time limits again on each call.
SmtpSettings& SmtpClient::settings() { return d->settings; }
const SmtpSettings& SmtpClient::settings() const { return d->settings; }
OutgoingMessage& SmtpClient::message() { return d->message; }
void SmtpClient::setProgressCallback(ProgressCallback cb) { d->progress = std::move(cb); }
void SmtpClient::setSessionTextCallback(SessionTextCallback cb) { d->sessionText = std::move(cb); }
QString SmtpClient::lastErrorText() const { return d->lastError; }
// Only raises the flag. The transport is left alone because it belongs to the driving thread.
void SmtpClient::cancel() { d->guard.cancelled = true; }

QString SmtpClient::peerFingerprint() const
{
    return d->verifier ? d->verifier->peerFingerprint() : QString();
}

bool SmtpClient::isConnected() const
{
    return d->transport && d->transport->isConnected();
}

int SmtpClient::connect()
{
    // The old connection goes first, while an earlier cancel is still in force; only then is the
    // flag cleared for the new attempt.
    d->drop();
    d->guard.cancelled = false;
    d->lastError.clear();
    const SmtpSettings& s = d->settings;
    d->guard.begin(s.security.connectTimeoutMs, s.security.commandTimeoutMs);
    d->guard.answerBudget = 1 << 20;
    try {
        ensurePlatform();
        setEhloDomain(s.defaultDomain);
        using Transport = MailSecurity::Transport;
        // Port 465 decides for implicit TLS whatever the transport setting says. So 465 with
        // StartTls gives "smtps" and startTls false, while 587 with StartTls gives "smtp" and an
        // upgrade after the greeting.
        const bool implicitTls = s.security.transport == Transport::Tls || s.mailPort == 465;
        // the password goes over plain TCP only when the user chose so
        const bool startTls = !implicitTls && s.security.transport == Transport::StartTls;
        d->session = vmime::net::session::create();
        vmime::utility::url url(implicitTls ? "smtps" : "smtp", toStd(s.mailServer), s.mailPort);
        auto auth = vmime::make_shared<AccountSaslAuthenticator>(s.authMode);
        d->transport = d->session->getTransport(url, auth);
        auto& t = *d->transport;
        t.setProperty("connection.tls", startTls);
        // Required together with the line above: a server that offers no STARTTLS then fails the
        // connect instead of receiving the login unencrypted.
        t.setProperty("connection.tls.required", startTls);
        t.setProperty("options.need-authentication", s.authMode != SmtpSettings::AuthNone);
        t.setProperty("options.sasl", true);
        // Without fallback, a failed SASL login is an error and no login outside
        // AccountSaslAuthenticator's choice is tried.
        t.setProperty("options.sasl.fallback", false);
        t.setProperty("options.pipelining", s.pipelining);
        t.setProperty("options.chunking", false); // DATA keeps the progress reports per block
        t.setProperty("auth.username", toStd(s.account));
        t.setProperty("auth.password", toStd(s.password));
        d->verifier = vmime::make_shared<AccountCertificateVerifier>(s.security);
        // The verifier, time limits, sockets and tracer must all be in place before t.connect(),
        // which opens the connection and uses them.
        t.setCertificateVerifier(d->verifier);
        t.setTimeoutHandlerFactory(vmime::make_shared<GuardTimeoutHandlerFactory>(d->guard));
        t.setSocketFactory(vmime::make_shared<GuardedSocketFactory>(d->guard));
        // A tracer is installed even when nobody listens, because it is also given the guard.
        // Without a listener it needs no list of secrets to hide.
        if (d->sessionText)
            t.setTracerFactory(vmime::make_shared<RedactingTracerFactory>(d->sessionText, secretsOf(s.password), d->guard));
        else
            t.setTracerFactory(vmime::make_shared<RedactingTracerFactory>(nullptr, QStringList(), d->guard));
        t.connect();
        return SmtpResult::Ok;
    } catch (...) {
        return d->fail(classifyCurrentException(d->guard, secretsOf(s.password)), true);
    }
}

int SmtpClient::send()
{
    d->lastError.clear();
    d->guard.begin(d->settings.security.readTimeoutMs);
    d->guard.answerBudget = 1 << 20;
    // A cancel given since the last connect() still counts here, and it is tested before the
    // connection so that the caller sees Cancelled rather than NotConnected.
    if (d->guard.stopRequested()) {
        d->lastError = TranslateText(QStringLiteral("The operation was cancelled"));
        return SmtpResult::Cancelled;
    }
    // Also keeps the code below from using a null transport.
    if (!isConnected()) {
        d->lastError = TranslateText(QStringLiteral("Not connected to the server"));
        return SmtpResult::NotConnected;
    }
    // Recipients without an address are skipped, so a list holding nothing but blank entries ends
    // as NoRecipients.
    vmime::mailboxList recipients;
    for (const OutgoingMessage::Recipient& r : d->message.recipients())
        if (!r.address.isEmpty())
            recipients.appendMailbox(vmime::make_shared<vmime::mailbox>(toStd(r.address)));
    if (recipients.isEmpty()) {
        d->lastError = TranslateText(QStringLiteral("The message has no recipient"));
        return SmtpResult::NoRecipients;
    }
    QByteArray text;
    try {
        // The message is built before anything is sent, so an invalid one leaves the connection
        // ready for the next.
        text = d->message.build();
    } catch (const Error& e) {
        d->lastError = e.message();
        return SmtpResult::MessageInvalid;
    }
    try {
        const MailSecurity& sec = d->settings.security;
        // Starts the limits afresh, now that the size is known, and adds time for the transfer:
        // 10,000,000 bytes at 50,000 bytes per second add 200,000 ms to the command limit. The
        // qint64 keeps the product from overflowing, and max(1, ...) avoids a division by zero.
        d->guard.begin(sec.readTimeoutMs,
                       sec.commandTimeoutMs + qint64(text.size()) * 1000 / std::max(1, sec.bytesPerSecond));
        const std::string data(text.constData(), size_t(text.size()));
        vmime::utility::inputStreamStringAdapter in(data);
        ProgressAdapter progress(d->progress);
        d->transport->send(vmime::mailbox(toStd(d->message.fromAddress)), recipients, in, data.size(), &progress);
        return SmtpResult::Ok;
    } catch (const vmime::net::smtp::SMTPMessageSizeExceedsMaxLimitsException& e) {
        // Both size refusals return without fail(), so the connection is kept and a smaller
        // message can follow.
        d->lastError = TranslateText(QStringLiteral("The server refused the message as too large"));
        return SmtpResult::MessageRefused;
    } catch (const vmime::net::smtp::SMTPMessageSizeExceedsCurLimitsException& e) {
        d->lastError = TranslateText(QStringLiteral("The server has no room for the message now"));
        return SmtpResult::MessageRefused;
    } catch (...) {
        return d->fail(classifyCurrentException(d->guard, secretsOf(d->settings.password)), false);
    }
}

int SmtpClient::disconnect()
{
    // Closing gets its own time limits, not what the last operation left over. Without a transport
    // the call succeeds at once, so it may be repeated.
    d->guard.begin(d->settings.security.readTimeoutMs, d->settings.security.commandTimeoutMs);
    if (!d->transport)
        return SmtpResult::Ok;
    try {
        if (d->transport->isConnected())
            d->transport->disconnect();
        d->transport.reset();
        d->session.reset();
        return SmtpResult::Ok;
    } catch (...) {
        // The exception skipped the two resets above; fail() makes up for them through drop().
        return d->fail(classifyCurrentException(d->guard), false);
    }
}

} // namespace vcrm
