/*
 * Runs one POP3 session at a time: vmime connects and logs in, and this code then sends the
 * commands and reads message contents with its own reader. connect() gets the message count,
 * size() and uidl() fetch their listings on first use, download() stores raw messages, and
 * downloaded() parses them when asked. The guard in Private is shared with sockets, timeout
 * handlers, tracer and authenticator, and begin() sets its limits for an operation. Exceptions end
 * as Pop3Result codes or as the "unknown" values of size() and uidl(). Marked messages are deleted
 * by the server after QUIT, which disconnect() sends.
 */
#include "platform/mail/Pop3Client.h"

#include "platform/i18n/TranslateText.h"
#include "platform/mail/MailResult.h"
#include "platform/mail/MailSession.h"

#include <vmime/net/pop3/POP3Command.hpp>
#include <vmime/net/pop3/POP3Connection.hpp>
#include <vmime/net/pop3/POP3Response.hpp>
#include <vmime/net/pop3/POP3Store.hpp>
#include <vmime/net/pop3/POP3Utils.hpp>
#include <vmime/security/sasl/defaultSASLAuthenticator.hpp>

#include <map>
#include <optional>
#include <vector>

namespace vcrm {

using namespace mail;
using vmime::net::pop3::POP3Command;
using vmime::net::pop3::POP3Response;

namespace {

// 16,777,216 bytes: at 80 bytes a line, more than 200,000 messages. download() replaces it with a
// limit made from the message size.
constexpr qint64 kAnswerBudget = 16 << 20; // a listing of many messages still fits

// The login methods strongest first: CRAM-MD5 (SASL), APOP when the greeting
// offers it, then PLAIN and LOGIN (SASL), then USER and PASS. vmime tries
// SASL, then APOP, then USER/PASS; with APOP on offer SASL offers only
// CRAM-MD5 here, so that APOP comes before the weaker mechanisms.
// The ladder is climbed down only past methods the server does not offer:
// once it refused the password, trying it again by a weaker method would
// only send it once more and wait out the server's growing delays.
class Pop3SaslAuthenticator : public vmime::security::sasl::defaultSASLAuthenticator
{
public:
    explicit Pop3SaslAuthenticator(const OperationGuard& guard) : m_guard(guard) {}

    const vmime::string getUsername() const override
    {
        refuseAfterRefusal();
        return defaultSASLAuthenticator::getUsername();
    }
    const vmime::string getPassword() const override
    {
        refuseAfterRefusal();
        return defaultSASLAuthenticator::getPassword();
    }

    const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> getAcceptableMechanisms(
        const std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>>& available,
        vmime::shared_ptr<vmime::security::sasl::SASLMechanism>) const override
    {
        // An APOP server puts a timestamp in angle brackets into its greeting. If it also offers
        // PLAIN, LOGIN and CRAM-MD5, the result is CRAM-MD5 alone; without the timestamp it is
        // CRAM-MD5, PLAIN, LOGIN, in the order of wanted and not in the server's.
        const size_t open = m_guard.greeting.find('<');
        const bool apop = open != std::string::npos && m_guard.greeting.find('>', open) != std::string::npos;
        std::vector<std::string> wanted{"CRAM-MD5"};
        if (!apop) {
            wanted.push_back("PLAIN");
            wanted.push_back("LOGIN");
        }
        std::vector<vmime::shared_ptr<vmime::security::sasl::SASLMechanism>> result;
        for (const std::string& name : wanted)
            for (const auto& mech : available)
                if (vmime::utility::stringUtils::toUpper(mech->getName()) == name)
                    result.push_back(mech);
        return result; // none: vmime goes on with APOP or USER and PASS
    }

private:
    // Called whenever vmime asks for the user name or password, so a further login method stops
    // here once a refusal is recorded. An empty loginRefusal lets the login go on, which is why
    // connect() clears it first.
    void refuseAfterRefusal() const
    {
        if (!m_guard.loginRefusal.empty())
            throw vmime::exceptions::authentication_error(m_guard.loginRefusal);
    }

    const OperationGuard& m_guard;
};

} // namespace

// The state behind Pop3Client. Settings and callbacks outlive a session. The count, listings and
// downloaded messages last until the next connect(), so messages already fetched can still be read
// when the connection is gone.
struct Pop3Client::Private
{
    Pop3Settings settings;
    // Sockets, timeout handlers, tracer and authenticator hold it by reference. It is declared
    // before session and store, so it is destroyed after them.
    OperationGuard guard;
    ProgressCallback progress;
    SessionTextCallback sessionText;
    vmime::shared_ptr<vmime::net::session> session;
    vmime::shared_ptr<vmime::net::pop3::POP3Store> store;
    vmime::shared_ptr<AccountCertificateVerifier> verifier;
    QString lastError;
    int count = 0;
    // Set before the listing is requested, so that a server refusing LIST or UIDL is asked for the
    // whole listing once per connection and not again for every message.
    bool listed = false, uidsRead = false;
    std::map<size_t, vmime::string> sizes, uids;
    // raw until first asked for, then parsed; mutable: parsing is a cache
    struct Downloaded
    {
        QByteArray raw;
        std::optional<ReceivedMessage> parsed;
    };
    // In order of download, not by message number: if message 7 is fetched first, it is element 0
    // here and index 1 for downloaded().
    mutable std::vector<Downloaded> downloaded;

    vmime::shared_ptr<vmime::net::pop3::POP3Connection> connection() const
    {
        return store ? store->getConnection() : nullptr;
    }

    bool connected() const { return store && store->isConnected(); }

    void begin(qint64 transferBytes = 0)
    {
        lastError.clear();
        const MailSecurity& sec = settings.security;
        // The time allowed grows with the bytes expected. With a command timeout of 60,000 ms and
        // 50,000 bytes per second, 5,000,000 bytes add 100,000 ms and give 160,000 ms. An unknown
        // size of -1 adds nothing, and a speed of 0 counts as 1 so that nothing is divided by
        // zero.
        guard.begin(sec.readTimeoutMs,
                    sec.commandTimeoutMs + std::max<qint64>(transferBytes, 0) * 1000 / std::max(1, sec.bytesPerSecond));
        guard.answerBudget = kAnswerBudget;
    }

    // Nothing may arrive unasked: lines a broken server sends between
    // answers would be read as the next command's answer and shift message
    // contents onto the wrong numbers, so they end the session.
    void checkQuiet()
    {
        auto socket = connection()->getSocket();
        if (!socket->waitForRead(0))
            return;
        std::string chunk;
        socket->receive(chunk);
        if (chunk.empty())
            return; // TLS housekeeping only
        guard.reason = StopReason::Unsolicited;
        throw vmime::exceptions::invalid_response("", chunk);
    }

    // multiLine must fit the command: LIST and UIDL without a number end with a dot line, while
    // STAT, DELE and UIDL for one message answer with a single line. Waiting for a dot line after
    // a single-line answer would last until a time limit.
    vmime::shared_ptr<POP3Response> command(const vmime::shared_ptr<POP3Command>& cmd, bool multiLine)
    {
        auto conn = connection();
        checkQuiet();
        cmd->send(conn);
        return multiLine ? POP3Response::readMultilineResponse(conn) : POP3Response::readResponse(conn);
    }

    // Fills `into` from the multi-line LIST or UIDL answer; false on -ERR.
    bool readListing(const vmime::shared_ptr<POP3Command>& cmd, std::map<size_t, vmime::string>& into)
    {
        auto resp = command(cmd, true);
        if (!resp->isSuccess())
            return false;
        vmime::net::pop3::POP3Utils::parseMultiListOrUidlResponse(resp, into);
        return true;
    }

    // Reads the answer to RETR: the status line, then the message up to the
    // line holding only a dot, dots at line starts unstuffed. (vmime's own
    // reader waits for more after a one-line -ERR and so never sees it.)
    void readMessage(std::string& message, qint64 expected)
    {
        auto conn = connection();
        auto socket = conn->getSocket();
        std::string data;
        data.reserve(size_t(std::max<qint64>(expected, 0)) + 1024);
        size_t statusEnd = std::string::npos, searchFrom = 0, end = std::string::npos;
        std::string chunk;
        const auto report = [&](size_t bytes) {
            if (progress)
                progress(QString(), qint64(bytes), expected, Pop3Client::ProgressMessageBytes);
        };
        report(0);
        while (end == std::string::npos) {
            socket->receive(chunk);
            // An empty chunk means there is no data to hand over yet. TLS may have to write before
            // it can read on, and waiting for input would then wait for data that cannot come.
            if (chunk.empty()) {
                if (socket->getStatus() & vmime::net::socket::STATUS_WANT_WRITE)
                    socket->waitForWrite();
                else
                    socket->waitForRead();
                continue;
            }
            data += chunk;
            if (statusEnd == std::string::npos) {
                statusEnd = data.find('\n');
                if (statusEnd == std::string::npos)
                    continue;
                const std::string status = vmime::utility::stringUtils::trim(data.substr(0, statusEnd));
                if (conn->getTracer())
                    conn->getTracer()->traceReceive(status);
                // Past this check the line holds at least "+OK", so statusEnd is 3 or more and
                // statusEnd - 1 below cannot wrap around.
                if (status.compare(0, 3, "+OK") != 0)
                    throw vmime::exceptions::command_error("RETR", status);
                // the message starts after the status line; seen from the
                // status line's CRLF, an empty message ends at once
                searchFrom = statusEnd - 1;
            }
            report(data.size() - statusEnd - 1);
            // The end mark may be split between chunks: after a chunk ending in "\n.\r" the next
            // search starts 4 bytes before the old end and finds the mark once the last "\n" is
            // in. Earlier bytes are not searched again.
            const size_t at = data.find("\n.\r\n", searchFrom);
            if (at != std::string::npos) {
                end = at;
                // The mark is 4 bytes long, so data past end + 4 was sent without a command and
                // would be read as the next answer.
                if (data.size() > end + 4) {
                    guard.reason = StopReason::Unsolicited;
                    throw vmime::exceptions::invalid_response("RETR", data.substr(end + 4, 200));
                }
            }
            else
                searchFrom = std::max(searchFrom, data.size() >= 4 ? data.size() - 4 : size_t(0));
        }
        // [statusEnd+1, end+1): the message with its last line break
        message.clear();
        message.reserve(end + 1 - statusEnd);
        size_t pos = statusEnd + 1;
        // Copies line by line and leaves out one dot at a line start, so "..a" becomes ".a". stop
        // is one past the line feed. For the empty message "+OK\r\n.\r\n" statusEnd and end are
        // both 4, pos starts at 5 and nothing is copied.
        while (pos <= end) {
            const size_t eol = data.find('\n', pos);
            const size_t stop = std::min(eol == std::string::npos ? end : eol, end) + 1;
            message.append(data, pos + (data[pos] == '.' ? 1 : 0), stop - pos - (data[pos] == '.' ? 1 : 0));
            pos = stop;
        }
        if (conn->getTracer())
            conn->getTracer()->traceReceiveBytes(message.size(), "");
    }

    // Gives up the session without throwing, which the destructor and the failure paths depend on.
    // The verifier is kept, so peerFingerprint() still answers after a rejected certificate.
    void drop()
    {
        if (store) {
            try {
                if (store->isConnected())
                    store->disconnect();
            } catch (...) {
                // the connection is being given up; there is nothing left to tell
            }
        }
        store.reset();
        session.reset();
    }

    // Drops the session whatever the failure was, so a failed connect() leaves no half-open store
    // behind.
    int connectFailure(const FailureInfo& f)
    {
        lastError = f.text;
        drop();
        switch (f.kind) {
        case Failure::Cancelled: return Pop3Result::Cancelled;
        case Failure::TimedOut: return Pop3Result::TimedOut;
        case Failure::TooLong: return Pop3Result::ResponseTooLong;
        case Failure::CannotConnect: return Pop3Result::CannotConnect;
        case Failure::ConnectionLost: return Pop3Result::ConnectionLost;
        case Failure::Tls: return Pop3Result::TlsFailed;
        case Failure::Certificate: return Pop3Result::CertificateRejected;
        case Failure::Greeting: return Pop3Result::BadGreeting;
        case Failure::Auth:
            // A refusal of USER comes before the password is sent, so it gets its own code and
            // text instead of the general login refusal.
            if (guard.refusedCommand == "USER") {
                lastError = TranslateText(QStringLiteral("msgMailUserRefused"));
                return Pop3Result::UserRefused;
            }
            return Pop3Result::LoginRefused;
        case Failure::AuthUnavailable: return Pop3Result::AuthUnavailable;
        default: return Pop3Result::ProcessingError;
        }
    }

    // Also called by size() and uidl(), which ignore the code but need the drop. After an -ERR the
    // next answer still belongs to the next command; after other failures the rest of an answer
    // may be on its way, so the connection is given up.
    int downloadFailure(const FailureInfo& f)
    {
        lastError = f.text;
        switch (f.kind) {
        case Failure::Command:
            return Pop3Result::DownloadServerError; // the connection is still good
        case Failure::Cancelled: drop(); return Pop3Result::DownloadCancelled;
        case Failure::TimedOut: drop(); return Pop3Result::DownloadTimedOut;
        case Failure::TooLong: drop(); return Pop3Result::DownloadResponseTooLong;
        case Failure::Tls:
        case Failure::Certificate: drop(); return Pop3Result::DownloadTlsFailed;
        case Failure::NotConnected: drop(); return Pop3Result::DownloadNotConnected;
        default: drop(); return Pop3Result::DownloadConnectionLost; // a protocol error among them
        }
    }
};

Pop3Client::Pop3Client() : d(std::make_unique<Private>()) {}

Pop3Client::~Pop3Client()
{
    d->drop();
}

Pop3Settings& Pop3Client::settings() { return d->settings; }
const Pop3Settings& Pop3Client::settings() const { return d->settings; }
void Pop3Client::setProgressCallback(ProgressCallback cb) { d->progress = std::move(cb); }
void Pop3Client::setSessionTextCallback(SessionTextCallback cb) { d->sessionText = std::move(cb); }
QString Pop3Client::lastErrorText() const { return d->lastError; }
void Pop3Client::cancel() { d->guard.cancelled = true; }
bool Pop3Client::isConnected() const { return d->connected(); }
int Pop3Client::messageCount() const { return d->count; }
int Pop3Client::downloadedCount() const { return int(d->downloaded.size()); }

// index counts from 1; outside the range an empty message is returned. The first call for an index
// parses the message and writes to the cache, although the method is const. A later download() may
// move the vector's elements and connect() clears them, so the reference must not be kept across
// either.
const ReceivedMessage& Pop3Client::downloaded(int index) const
{
    static const ReceivedMessage kNone;
    if (index < 1 || index > int(d->downloaded.size()))
        return kNone;
    Private::Downloaded& m = d->downloaded[size_t(index - 1)];
    if (!m.parsed) {
        m.parsed = ReceivedMessage::parse(m.raw, [](ReceivedMessage::KeptRaw why) {
            return TranslateText(why == ReceivedMessage::KeptRaw::TooDeep ? QStringLiteral("msgMailKeptRawTooDeep")
                                                                           : QStringLiteral("msgMailKeptRawHeaderTooLarge"))
                .arg(why == ReceivedMessage::KeptRaw::TooDeep ? qint64(ReceivedMessage::kMaxNesting)
                                                              : ReceivedMessage::kMaxHeaderBytes >> 20);
        });
        m.raw = QByteArray(); // the parsed message keeps what is needed
    }
    return *m.parsed;
}

QString Pop3Client::peerFingerprint() const
{
    return d->verifier ? d->verifier->peerFingerprint() : QString();
}

int Pop3Client::connect()
{
    d->drop();
    d->guard.cancelled = false;
    d->begin();
    // Until the login is through, the idle limit is the connect timeout. begin() has just set the
    // read timeout, so this must follow it; the read timeout is put back after st.connect().
    d->guard.idleLimitMs = d->settings.security.connectTimeoutMs;
    // Texts from an earlier login must go before the new one starts: an old loginRefusal would
    // make the authenticator throw at once, and an old greeting could hide PLAIN and LOGIN.
    d->guard.greeting.clear();
    d->guard.lastCommand.clear();
    d->guard.refusedCommand.clear();
    d->guard.loginRefusal.clear();
    d->count = 0;
    d->listed = d->uidsRead = false;
    d->sizes.clear();
    d->uids.clear();
    d->downloaded.clear();
    const Pop3Settings& s = d->settings;
    try {
        ensurePlatform();
        using Transport = MailSecurity::Transport;
        // Port 995 means TLS from the first byte whatever transport is set: StartTls with port 995
        // gives a pop3s URL and no STARTTLS, while StartTls with port 110 gives a pop3 URL with
        // STARTTLS required.
        const bool implicitTls = s.security.transport == Transport::Tls || s.port == 995;
        // the password goes over plain TCP only when the user chose so
        const bool startTls = !implicitTls && s.security.transport == Transport::StartTls;
        d->session = vmime::net::session::create();
        vmime::utility::url url(implicitTls ? "pop3s" : "pop3", toStd(s.server), s.port);
        d->store = vmime::dynamicCast<vmime::net::pop3::POP3Store>(
            d->session->getStore(url, vmime::make_shared<Pop3SaslAuthenticator>(d->guard)));
        auto& st = *d->store;
        st.setProperty("connection.tls", startTls);
        st.setProperty("connection.tls.required", startTls);
        st.setProperty("options.sasl", true);
        // The fallbacks let vmime go on from SASL to APOP and then to USER and PASS; the
        // authenticator ends this once the server has refused the login.
        st.setProperty("options.sasl.fallback", true);
        st.setProperty("options.apop", true);
        st.setProperty("options.apop.fallback", true);
        st.setProperty("auth.username", toStd(s.user));
        st.setProperty("auth.password", toStd(s.password));
        d->verifier = vmime::make_shared<AccountCertificateVerifier>(s.security);
        st.setCertificateVerifier(d->verifier);
        st.setTimeoutHandlerFactory(vmime::make_shared<GuardTimeoutHandlerFactory>(d->guard));
        st.setSocketFactory(vmime::make_shared<GuardedSocketFactory>(d->guard));
        // always traced: the greeting and the last command steer the login
        st.setTracerFactory(vmime::make_shared<RedactingTracerFactory>(d->sessionText, secretsOf(s.password), d->guard));
        st.connect();
        d->guard.idleLimitMs = s.security.readTimeoutMs;
        auto stat = d->command(POP3Command::STAT(), false);
        // STAT answers with the count and the total size: "+OK 12 34567" gives 12, and the size is
        // not used. An answer that does not begin with a number of 0 or more ends the session.
        std::istringstream fields(stat->getText());
        int count = -1;
        if (!stat->isSuccess() || !(fields >> count) || count < 0) {
            d->lastError = TranslateText(QStringLiteral("The server's answer was not understood: %1"))
                               .arg(redactSecrets(fromStd(stat->getFirstLine()), secretsOf(s.password)));
            d->drop();
            return Pop3Result::ProcessingError;
        }
        d->count = count;
        return Pop3Result::Ok;
    } catch (...) {
        return d->connectFailure(classifyCurrentException(d->guard, secretsOf(d->settings.password)));
    }
}

int Pop3Client::disconnect()
{
    d->begin();
    if (!d->store)
        return Pop3Result::Ok;
    try {
        if (d->store->isConnected())
            d->store->disconnect(); // QUIT: the server now deletes what was marked
        d->store.reset();
        d->session.reset();
        return Pop3Result::Ok;
    } catch (...) {
        return d->connectFailure(classifyCurrentException(d->guard, secretsOf(d->settings.password)));
    }
}

// Returns -1 for a number outside 1 to count, without a connection, or when no size was listed;
// download() treats that as an unknown size.
qint64 Pop3Client::size(int n)
{
    if (n < 1 || n > d->count || !d->connected())
        return -1;
    d->begin();
    try {
        if (!d->listed) {
            d->listed = true;
            d->readListing(POP3Command::LIST(), d->sizes);
        }
        const auto it = d->sizes.find(size_t(n));
        if (it == d->sizes.end())
            return -1;
        qint64 bytes = -1;
        std::istringstream(it->second) >> bytes;
        return bytes;
    } catch (...) {
        d->downloadFailure(classifyCurrentException(d->guard, secretsOf(d->settings.password)));
        return -1;
    }
}

// Returns "-ERR" when there is no id. An id found by the request for a single message is added to
// uids, so the next call for it needs no server.
QString Pop3Client::uidl(int n)
{
    static const QString kNone = QStringLiteral("-ERR");
    if (n < 1 || n > d->count || !d->connected())
        return kNone;
    d->begin();
    try {
        if (!d->uidsRead) {
            d->uidsRead = true;
            d->readListing(POP3Command::UIDL(), d->uids);
        }
        auto it = d->uids.find(size_t(n));
        if (it == d->uids.end()) {
            // a server without the whole listing may still answer for one message
            auto resp = d->command(POP3Command::UIDL(size_t(n)), false);
            if (!resp->isSuccess())
                return kNone;
            std::istringstream fields(resp->getText());
            size_t num = 0;
            std::string uid;
            if (!(fields >> num >> uid) || uid.empty())
                return kNone;
            it = d->uids.emplace(size_t(n), uid).first;
        }
        return fromStd(it->second);
    } catch (...) {
        d->downloadFailure(classifyCurrentException(d->guard, secretsOf(d->settings.password)));
        return kNone;
    }
}

// On success returns the index for downloaded(), counted from 1, otherwise a Pop3Result code. The
// cancel test comes first, so a cancelled run is reported as such even when the connection is
// already gone.
int Pop3Client::download(int n)
{
    d->begin();
    if (d->guard.stopRequested()) {
        d->lastError = TranslateText(QStringLiteral("The operation was cancelled"));
        return Pop3Result::DownloadCancelled;
    }
    if (!d->connected()) {
        d->lastError = TranslateText(QStringLiteral("Not connected to the server"));
        return Pop3Result::DownloadNotConnected;
    }
    if (n < 1 || n > d->count) {
        d->lastError = TranslateText(QStringLiteral("There is no message %1 on the server")).arg(n);
        return Pop3Result::DownloadServerError;
    }
    const qint64 listed = size(n);
    const qint64 limit = d->settings.maxMessageSize;
    // Refused before RETR is sent, so the connection stays usable. An unknown size of -1 passes,
    // and the answer budget below limits it instead.
    if (listed > limit) {
        d->lastError = TranslateText(QStringLiteral("The message is larger than %1 bytes")).arg(limit);
        return Pop3Result::DownloadTooLarge;
    }
    try {
        // begin() runs again because size() set limits of its own, and it must precede the budget
        // line because it resets that value. With 300,000 bytes listed and a limit of 10,000,000
        // the budget is 600,000 + 1,048,576 = 1,648,576 bytes; with 8,000,000 listed it is
        // 10,000,000 + 1,048,576.
        d->begin(listed);
        // what a server may send beyond the listed size before we stop reading
        d->guard.answerBudget = (listed >= 0 ? std::min(listed * 2, limit) : limit) + (1 << 20);
        std::string raw;
        d->checkQuiet();
        POP3Command::RETR(size_t(n))->send(d->connection());
        d->readMessage(raw, listed);
        d->downloaded.push_back({QByteArray(raw.data(), qsizetype(raw.size())), std::nullopt});
        return int(d->downloaded.size());
    } catch (const std::bad_alloc&) {
        d->lastError = TranslateText(QStringLiteral("The message does not fit in memory"));
        // The answer may have been read in part, and its rest would be taken for the next
        // command's answer, so the session ends.
        d->drop();
        return Pop3Result::DownloadUnreadable;
    } catch (...) {
        return d->downloadFailure(classifyCurrentException(d->guard, secretsOf(d->settings.password)));
    }
}

// DELE marks the message, and the server removes it after QUIT, so the other message numbers stay
// valid during the session. A refusal by the server leaves the connection up.
int Pop3Client::deleteMessage(int n)
{
    d->begin();
    if (!d->connected() || n < 1 || n > d->count)
        return Pop3Result::DownloadServerError;
    try {
        auto resp = d->command(POP3Command::DELE(size_t(n)), false);
        if (resp->isSuccess())
            return Pop3Result::Ok;
        d->lastError = TranslateText(QStringLiteral("The server refused to delete: %1")).arg(redactSecrets(fromStd(resp->getText()), secretsOf(d->settings.password)));
        return Pop3Result::DownloadServerError;
    } catch (...) {
        return d->downloadFailure(classifyCurrentException(d->guard, secretsOf(d->settings.password)));
    }
}

} // namespace vcrm
