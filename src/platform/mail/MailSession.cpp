/*
 * Supplies what the vmime sessions run on: a socket that a cancel or a time limit can end, a
 * tracer that hides secrets, a certificate check by approved fingerprint or trusted roots, and one
 * reading of failures. The factories wrap a TcpSocket in a GuardedSocket; an OperationGuard
 * carries the limits, the stop reason and what the tracer saw of the dialogue. Errors travel as
 * vmime exceptions to a catch block, where classifyCurrentException turns them into a kind and a
 * translated text. Sockets and handlers hold the guard by reference, so it must outlive them.
 */
#include "platform/mail/MailSession.h"

#include "platform/i18n/TranslateText.h"

#include <vmime/net/smtp/SMTPExceptions.hpp>
#include <vmime/platforms/posix/posixHandler.hpp>

#include <QCryptographicHash>
#include <QFile>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace vcrm::mail {

// ---- session log ------------------------------------------------------------

namespace {
const QString kHidden = QStringLiteral("********");

// A traced line may end in CR LF or hold several lines; with blanks in their place one event stays
// one log line.
QString oneLine(const vmime::string& line)
{
    QString text = fromStd(line);
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

QString redactSecrets(QString text, const QStringList& secrets)
{
    // The list's order counts, as secretsOf explains. An empty secret is skipped because an empty
    // search string matches between all characters and would fill the text with asterisks.
    for (const QString& secret : secrets)
        if (!secret.isEmpty())
            text.replace(secret, kHidden);
    return text;
}

QStringList secretsOf(const QString& password)
{
    if (password.isEmpty())
        return {};
    // the longer forms first, so that no part of one is left beside asterisks
    const QByteArray utf8 = password.toUtf8();
    // AUTH LOGIN sends the password as the Base64 of its bytes, so that form has to be hidden
    // beside the plain one.
    return {QString::fromLatin1(utf8.toBase64()), password};
}

// Hides the secret part of a client line and keeps the command readable. The flag is set here by
// AUTH and cleared in traceReceive; while it is set, a line that is no known command is taken for
// the answer to a challenge and hidden whole.
QString RedactingTracer::redactClientLine(const QString& line, bool& inAuthExchange)
{
    const QString trimmed = line.trimmed();
    const QString upper = trimmed.toUpper();
    if (upper.startsWith(QLatin1String("PASS")))
        return QStringLiteral("PASS ") + kHidden;
    if (upper.startsWith(QLatin1String("AUTH "))) {
        inAuthExchange = true;
        const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "AUTH PLAIN" with its data has three words and loses the third; "AUTH LOGIN" has two and
        // nothing to hide yet, as its answers follow on lines of their own.
        return words.size() > 2 ? words[0] + QLatin1Char(' ') + words[1] + QLatin1Char(' ') + kHidden
                                : trimmed;
    }
    if (upper.startsWith(QLatin1String("APOP "))) {
        const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The name stays readable, the digest after it does not.
        return words.size() > 1 ? words[0] + QLatin1Char(' ') + words[1] + QLatin1Char(' ') + kHidden
                                : trimmed;
    }
    // vmime's own placeholders for hidden data stay as they are
    if (inAuthExchange && !(trimmed.startsWith(QLatin1Char('{')) && trimmed.endsWith(QLatin1Char('}'))))
        return kHidden;
    return line;
}

void RedactingTracer::traceSend(const vmime::string& line)
{
    if (m_guard) {
        // The word up to the first blank or line end, so "user x" is noted as USER; a line with
        // neither is taken whole.
        const size_t end = line.find_first_of(" \r\n");
        m_guard->lastCommand = vmime::utility::stringUtils::toUpper(line.substr(0, end));
    }
    if (m_sink)
        m_sink(redactSecrets(redactClientLine(oneLine(line), m_inAuth), m_secrets));
}

// Follows the server's side of the dialogue: keeps its first line as the greeting, ends an AUTH
// exchange and notes which command was refused. The tests read the raw line; only the sink's copy
// is flattened and redacted.
void RedactingTracer::traceReceive(const vmime::string& line)
{
    if (m_guard && m_guard->greeting.empty())
        m_guard->greeting = line;
    // a challenge (334 or "+ ") continues an AUTH exchange; any other answer ends it
    if (m_inAuth) {
        // SMTP asks with 334, POP3 with a "+" alone or before a blank. "+OK" passes none of the
        // tests, so a successful login ends the exchange just as -ERR does.
        const bool challenge = line.rfind("334", 0) == 0 || line.rfind("+ ", 0) == 0 || line == "+";
        if (!challenge) {
            m_inAuth = false;
            if (m_guard && line.rfind("-ERR", 0) == 0)
                m_guard->loginRefusal = line;
        }
    }
    else if (m_guard && m_guard->lastCommand == "APOP" && line.rfind("-ERR", 0) == 0)
        m_guard->loginRefusal = line;
    // An -ERR already kept as the login refusal is noted here as well. It is a POP3 answer, so an
    // SMTP refusal leaves this field alone.
    if (m_guard && line.rfind("-ERR", 0) == 0)
        m_guard->refusedCommand = m_guard->lastCommand;
    if (m_sink)
        m_sink(redactSecrets(oneLine(line), m_secrets));
}

void RedactingTracer::traceReceiveBytes(const size_t count, const vmime::string& state)
{
    // Only the size goes to the log, not the content.
    if (m_sink)
        m_sink(QStringLiteral("{%1 bytes of data}").arg(count));
}

void RedactingTracer::traceSendBytes(const size_t count, const vmime::string& state)
{
    if (m_sink)
        m_sink(QStringLiteral("{%1 bytes of data}").arg(count));
}

// ---- time-outs and cancel ---------------------------------------------------

namespace {

// Turns the guard's limits into vmime's time-out answer. A stop or an overdue operation counts as
// a time-out however recent the last byte is; otherwise the time since the last reset decides.
class GuardTimeoutHandler : public vmime::net::timeoutHandler
{
public:
    explicit GuardTimeoutHandler(OperationGuard& guard) : m_guard(guard) { resetTimeOut(); }

    bool isTimeOut() override
    {
        if (m_guard.stopRequested() || m_guard.overdue())
            return true;
        // The limit is read from the guard each time, so a change to it takes effect even during a
        // wait.
        return std::chrono::steady_clock::now() - m_last >= std::chrono::milliseconds(m_guard.idleLimitMs);
    }
    void resetTimeOut() override { m_last = std::chrono::steady_clock::now(); }
    // False grants no more time: checkTimeOut then throws instead of restarting the clock.
    bool handleTimeOut() override { return false; }

private:
    OperationGuard& m_guard;
    std::chrono::steady_clock::time_point m_last;
};

// A TCP socket that waits exactly as long as asked. The platform's own
// socket waits in steps of 10 ms, so asking whether anything arrived
// (a wait of 0 ms, before every command) cost 10 ms each time; here a wait
// ends as soon as the socket is ready and a wait of 0 ms only looks.
// Longer waits still look at the time-out handler every few milliseconds,
// so that a cancel or a time-out ends them promptly.
class TcpSocket : public vmime::net::socket
{
public:
    explicit TcpSocket(vmime::shared_ptr<vmime::net::timeoutHandler> th) : m_timeoutHandler(std::move(th)) {}
    ~TcpSocket() override { closeDescriptor(); }

    // Tries the addresses in the resolver's order until one connects. Failure throws
    // connection_error, which classify tells apart from the socket_exception of a connection lost
    // later.
    void connect(const vmime::string& address, const vmime::port_t port) override
    {
        closeDescriptor();
        if (m_tracer)
            m_tracer->traceSend("Connecting to " + address + ", port " + std::to_string(port));
        // Kept as given, because getPeerName starts from this and not from the address it resolved
        // to.
        m_address = address;
        addrinfo* found = resolve(address, port);
        // Stands only when no address could be tried; otherwise the last failed attempt leaves its
        // own error here.
        int connectError = ETIMEDOUT;
        for (addrinfo* a = found; a && m_fd < 0; a = a->ai_next) {
            if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
                continue;
            // Non-blocking, so that connect, recv and send return at once and all waiting happens
            // in poll, between looks at the time-out handler. SOCK_CLOEXEC keeps the descriptor
            // out of programs started meanwhile.
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0) {
                connectError = errno;
                continue;
            }
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
            // finishConnect reads errno as ::connect left it, so no other call may come between
            // the two.
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || finishConnect(fd, a->ai_next != nullptr, connectError))
                m_fd = fd;
            else
                ::close(fd);
        }
        ::freeaddrinfo(found);
        if (m_fd < 0)
            throw vmime::exceptions::connection_error(errorText(connectError));
        // The idle clock has run since the start of the lookup, through all the attempts; the
        // dialogue begins with a fresh one.
        if (m_timeoutHandler)
            m_timeoutHandler->resetTimeOut();
    }

    bool isConnected() const override
    {
        if (m_fd < 0)
            return false;
        char c;
        // Looks at the next byte without taking it. 0 means the server closed its side; -1, as
        // when nothing has arrived yet, counts as connected.
        return ::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
    }

    void disconnect() override
    {
        if (m_fd < 0)
            return;
        if (m_tracer)
            m_tracer->traceSend("Disconnecting");
        ::shutdown(m_fd, SHUT_RDWR);
        closeDescriptor();
    }

    bool waitForRead(const int msecs) override { return waitFor(POLLIN, msecs); }
    bool waitForWrite(const int msecs) override { return waitFor(POLLOUT, msecs); }

    void receive(vmime::string& buffer) override
    {
        // When nothing arrived, the buffer comes back empty with STATUS_WOULDBLOCK set; that is no
        // error.
        const size_t n = receiveRaw(m_buffer, sizeof m_buffer);
        buffer.assign(reinterpret_cast<const char*>(m_buffer), n);
    }

    // Waits a little for data, as the platform's socket does, so that the
    // library's loops that call it again at once do not spin.
    size_t receiveRaw(vmime::byte_t* buffer, const size_t count) override
    {
        m_status &= ~STATUS_WOULDBLOCK;
        if (!waitFor(POLLIN, 50)) {
            m_status |= STATUS_WOULDBLOCK;
            return 0;
        }
        const ssize_t n = ::recv(m_fd, buffer, count, 0);
        if (n < 0) {
            // poll may report data and recv still find none; that is one more wait and not a
            // failure.
            if (!wouldBlock(errno))
                throwError(errno);
            m_status |= STATUS_WOULDBLOCK;
            return 0;
        }
        if (n == 0) // the server closed the connection: it was made, and is lost now
            throw vmime::exceptions::socket_exception(
                toStd(TranslateText(QStringLiteral("the server closed the connection"))));
        if (m_timeoutHandler)
            m_timeoutHandler->resetTimeOut();
        return size_t(n);
    }

    void send(const vmime::string& buffer) override
    {
        sendRaw(reinterpret_cast<const vmime::byte_t*>(buffer.data()), buffer.size());
    }
    void send(const char* str) override { sendRaw(reinterpret_cast<const vmime::byte_t*>(str), std::strlen(str)); }

    // Returns once the system has taken all the bytes, or throws. If it takes 10000 of 16384, the
    // loop moves on by that much and sends the other 6384 when there is room.
    void sendRaw(const vmime::byte_t* buffer, const size_t count) override
    {
        m_status &= ~STATUS_WOULDBLOCK;
        size_t left = count;
        while (left > 0) {
            // Without MSG_NOSIGNAL, writing to a broken connection would raise SIGPIPE, which by
            // default ends the program; with it the call just fails with EPIPE.
            const ssize_t n = ::send(m_fd, buffer, left, MSG_NOSIGNAL);
            if (n > 0) {
                buffer += n;
                left -= size_t(n);
            } else {
                if (n < 0 && !wouldBlock(errno))
                    throwError(errno);
                // While there is no room this also asks the time-out handler, so a server that
                // stops reading cannot hold the send for ever.
                waitFor(POLLOUT, 50);
            }
        }
        if (m_timeoutHandler)
            m_timeoutHandler->resetTimeOut();
    }

    // One attempt without waiting. It may take fewer bytes than offered, and the caller has to
    // send the rest; when nothing went out, 0 comes back with STATUS_WOULDBLOCK set.
    size_t sendRawNonBlocking(const vmime::byte_t* buffer, const size_t count) override
    {
        m_status &= ~STATUS_WOULDBLOCK;
        const ssize_t n = ::send(m_fd, buffer, count, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && !wouldBlock(errno))
                throwError(errno);
            // A caller may repeat the call until its bytes are out; this look at the clock is what
            // ends such a loop.
            checkTimeOut();
            m_status |= STATUS_WOULDBLOCK;
            return 0;
        }
        if (m_timeoutHandler)
            m_timeoutHandler->resetTimeOut();
        return size_t(n);
    }

    size_t getBlockSize() const override { return 16384; }
    unsigned int getStatus() const override { return m_status; }

    // The name certificates are checked against: for a numeric address the
    // name it resolves back to, as the platform's socket gives it.
    const vmime::string getPeerName() const override
    {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            throwError(errno);
        addrinfo hint{};
        hint.ai_family = AF_UNSPEC;
        // Lets the call succeed for a numeric address only, without a name lookup; for a name it
        // fails and m_address is returned as it is.
        hint.ai_flags = AI_NUMERICHOST;
        addrinfo* numeric = nullptr;
        if (::getaddrinfo(m_address.c_str(), nullptr, &hint, &numeric) == 0) {
            ::freeaddrinfo(numeric);
            char host[NI_MAXHOST + 1] = {};
            // NI_NAMEREQD makes the call fail for an address without a name, where it would
            // otherwise give the digits back as if they were one.
            if (::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0)
                return host;
        }
        return m_address;
    }

    const vmime::string getPeerAddress() const override
    {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            throwError(errno);
        char host[NI_MAXHOST + 1] = {};
        if (::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            throwError(errno);
        return host;
    }

    vmime::shared_ptr<vmime::net::timeoutHandler> getTimeoutHandler() override { return m_timeoutHandler; }
    void setTracer(vmime::shared_ptr<vmime::net::tracer> tracer) override { m_tracer = std::move(tracer); }
    vmime::shared_ptr<vmime::net::tracer> getTracer() override { return m_tracer; }

private:
    static constexpr int kStepMs = 10; // how often a long wait looks at the time-out handler

    static bool wouldBlock(int error)
    {
        // Errors after which the operation can go on later. EINPROGRESS belongs to a connect under
        // way, for which finishConnect uses the same test.
        return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == EINPROGRESS;
    }

    // The system's error in the program's own words and language (the C
    // library's texts are English whatever the interface speaks).
    static std::string errorText(int error)
    {
        struct Known
        {
            int error;
            const char* text;
        };
        // The texts are dictionary keys, translated when the error occurs; one the dictionary
        // lacks shows in English as it stands here.
        static const Known known[] = {
            {ENOTCONN, "the connection is not established"},
            {ECONNREFUSED, "the server refused the connection"},
            {ECONNRESET, "the server broke the connection"},
            {ECONNABORTED, "the connection was broken off"},
            {EPIPE, "the server closed the connection"},
            {ETIMEDOUT, "the server did not answer in time"},
            {EHOSTUNREACH, "the server's computer cannot be reached"},
            {EHOSTDOWN, "the server's computer is not running"},
            {ENETUNREACH, "the network cannot be reached"},
            {ENETDOWN, "the network is down"},
            {ENETRESET, "the network dropped the connection"},
            {EADDRNOTAVAIL, "the address cannot be used on this computer"},
            {EACCES, "the system refused access"},
            {EPERM, "the system refused access"},
            {EMFILE, "too many files and connections are open"},
            {ENFILE, "too many files and connections are open"},
            {ENOBUFS, "the system has too little memory"},
            {ENOMEM, "the system has too little memory"},
        };
        for (const Known& k : known)
            if (k.error == error)
                return toStd(TranslateText(QString::fromLatin1(k.text)));
        return toStd(TranslateText(QStringLiteral("system error %1")).arg(error));
    }

    // A failed name lookup in the program's own words.
    static std::string lookupErrorText(int error)
    {
        switch (error) {
        // An unknown name and a name without an address come to the same thing for the user.
        case EAI_NONAME:
        case EAI_NODATA:
            return toStd(TranslateText(QStringLiteral("the server's name is not known")));
        case EAI_AGAIN:
            return toStd(TranslateText(QStringLiteral("the server's name could not be looked up now; try again later")));
        case EAI_MEMORY:
            return toStd(TranslateText(QStringLiteral("the system has too little memory")));
        case EAI_SYSTEM:
            return errorText(errno);
        default:
            return toStd(TranslateText(QStringLiteral("the server's name could not be looked up (error %1)")).arg(error));
        }
    }

    [[noreturn]] static void throwError(int error) { throw vmime::exceptions::socket_exception(errorText(error)); }

    // Ends the operation when the handler says time is up and grants no more. A cancel noticed
    // here also leaves as operation_timed_out, which is one reason why classify looks at the guard
    // before the exception.
    void checkTimeOut()
    {
        if (m_timeoutHandler && m_timeoutHandler->isTimeOut()) {
            if (!m_timeoutHandler->handleTimeOut())
                throw vmime::exceptions::operation_timed_out();
            m_timeoutHandler->resetTimeOut();
        }
    }

    // Whether the socket became ready within msecs; throws when the
    // time-out handler says the operation is over.
    bool waitFor(short events, int msecs)
    {
        if (m_fd < 0)
            throw vmime::exceptions::not_connected();
        // A negative wait counts as 0.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(msecs, 0));
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{m_fd, events, 0};
            // Sleeps for kStepMs at most: a wait of 25 ms polls for 10, 10 and then up to 5 ms,
            // with a look at the time-out handler after each.
            const int ready = ::poll(&p, 1, int(std::clamp<qint64>(left.count(), 0, kStepMs)));
            if (ready < 0 && errno != EINTR && errno != EAGAIN)
                throwError(errno);
            // A hang-up or an error counts as ready too, so that the recv or send that follows
            // meets it and reports the reason.
            if (ready > 0 && (p.revents & (events | POLLHUP | POLLERR)))
                return true;
            checkTimeOut();
            // `left` was taken before the poll, so even a wait of 0 ms has looked once by now.
            if (left.count() <= 0)
                return false;
        }
    }

    // Looks the name up in the background so that a cancel or the time-out
    // ends a slow lookup too.
    addrinfo* resolve(const vmime::string& address, const vmime::port_t port)
    {
        // Holds all that the request points to. These strings and hints must stay in place while
        // the lookup runs, hence one object on the heap.
        struct Lookup
        {
            std::string name, service;
            addrinfo hints{};
            gaicb request{};
        };
        auto lookup = std::make_unique<Lookup>();
        lookup->name = address;
        lookup->service = std::to_string(port);
        // The port is already written in digits, so no service name has to be looked up.
        lookup->hints.ai_flags = AI_NUMERICSERV;
        lookup->hints.ai_family = AF_UNSPEC;
        lookup->hints.ai_socktype = SOCK_STREAM;
        lookup->request.ar_name = lookup->name.c_str();
        lookup->request.ar_service = lookup->service.c_str();
        lookup->request.ar_request = &lookup->hints;
        gaicb* requests[] = {&lookup->request};
        if (const int error = ::getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr); error != 0)
            throw vmime::exceptions::connection_error(lookupErrorText(error));
        if (m_timeoutHandler)
            m_timeoutHandler->resetTimeOut();
        for (;;) {
            // A cancel or time-out is noticed within about 100 ms.
            const timespec step{0, 100 * 1000 * 1000};
            // the wait may also end early for a signal: the request itself tells
            ::gai_suspend(requests, 1, &step);
            if (const int state = ::gai_error(&lookup->request); state != EAI_INPROGRESS) {
                if (state != 0)
                    throw vmime::exceptions::connection_error(lookupErrorText(state));
                // The list passes to the caller, which must free it with freeaddrinfo, as connect
                // does.
                return lookup->request.ar_result;
            }
            try {
                checkTimeOut();
            } catch (...) {
                const int cancelled = ::gai_cancel(&lookup->request);
                // The lookup ended before it could be cancelled; its result goes to nobody and is
                // freed here.
                if (cancelled == EAI_ALLDONE && lookup->request.ar_result)
                    ::freeaddrinfo(lookup->request.ar_result);
                if (cancelled == EAI_NOTCANCELED)
                    (void)lookup.release(); // still being answered: its memory must outlive the lookup
                throw;
            }
        }
    }

    // Waits for a connect in progress; moves on to the next address after a
    // few seconds when there is one.
    bool finishConnect(int fd, bool nextAddress, int& error)
    {
        // EINPROGRESS goes on to the wait; an error given at once, such as ENETUNREACH, settles
        // this address.
        if (!wouldBlock(errno)) {
            error = errno;
            return false;
        }
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            // waitFor cannot be used here: it works on m_fd, which is set only after the
            // connection is made.
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, kStepMs * 10);
            if (ready > 0) {
                // Ready only says that the attempt is over. SO_ERROR tells how: 0 when connected,
                // ECONNREFUSED when the server refused.
                int soError = 0;
                socklen_t length = sizeof soError;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) < 0)
                    soError = errno;
                error = soError;
                return soError == 0;
            }
            if (ready < 0 && errno != EINTR && errno != EAGAIN) {
                error = errno;
                return false;
            }
            // Returns instead of throwing, so that connect still closes the descriptor and frees
            // the address list.
            if (m_timeoutHandler && m_timeoutHandler->isTimeOut() && !m_timeoutHandler->handleTimeOut()) {
                error = ETIMEDOUT;
                return false;
            }
            // The last address has no such limit and may wait until the time-out handler ends it.
            if (nextAddress && std::chrono::steady_clock::now() - started >= std::chrono::seconds(5)) {
                error = ETIMEDOUT;
                return false;
            }
        }
    }

    void closeDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Marks the socket as closed, so that closing again, as the destructor does after
        // disconnect, does nothing.
        m_fd = -1;
    }

    vmime::shared_ptr<vmime::net::timeoutHandler> m_timeoutHandler;
    vmime::shared_ptr<vmime::net::tracer> m_tracer;
    vmime::string m_address;
    int m_fd = -1;
    unsigned int m_status = 0;
    vmime::byte_t m_buffer[65536];
};

// Our socket with two checks of our own: a cancel ends the
// operation at the next read or write, and an answer that grows past the
// guard's budget (a server that never ends a line) ends it too.
class GuardedSocket : public vmime::net::socket
{
public:
    GuardedSocket(vmime::shared_ptr<vmime::net::socket> inner, OperationGuard& guard)
        : m_inner(std::move(inner)), m_guard(guard)
    {
    }

    void connect(const vmime::string& address, const vmime::port_t port) override
    {
        check();
        m_inner->connect(address, port);
    }
    void disconnect() override { m_inner->disconnect(); }
    bool isConnected() const override { return m_inner->isConnected(); }
    bool waitForRead(const int msecs) override { return m_inner->waitForRead(msecs); }
    bool waitForWrite(const int msecs) override { return m_inner->waitForWrite(msecs); }

    void receive(vmime::string& buffer) override
    {
        check();
        m_inner->receive(buffer);
        counted(buffer.size());
    }
    size_t receiveRaw(vmime::byte_t* buffer, const size_t count) override
    {
        check();
        return counted(m_inner->receiveRaw(buffer, count));
    }
    void send(const vmime::string& buffer) override
    {
        check();
        // A send starts a new answer: the budget covers the bytes received since the last one.
        m_received = 0;
        m_inner->send(buffer);
    }
    void send(const char* str) override
    {
        check();
        m_received = 0;
        m_inner->send(str);
    }
    void sendRaw(const vmime::byte_t* buffer, const size_t count) override
    {
        check();
        m_received = 0;
        m_inner->sendRaw(buffer, count);
    }
    size_t sendRawNonBlocking(const vmime::byte_t* buffer, const size_t count) override
    {
        check();
        m_received = 0;
        return m_inner->sendRawNonBlocking(buffer, count);
    }
    size_t getBlockSize() const override { return m_inner->getBlockSize(); }
    unsigned int getStatus() const override { return m_inner->getStatus(); }
    const vmime::string getPeerName() const override { return m_inner->getPeerName(); }
    const vmime::string getPeerAddress() const override { return m_inner->getPeerAddress(); }
    vmime::shared_ptr<vmime::net::timeoutHandler> getTimeoutHandler() override
    {
        return m_inner->getTimeoutHandler();
    }
    void setTracer(vmime::shared_ptr<vmime::net::tracer> tracer) override { m_inner->setTracer(tracer); }
    vmime::shared_ptr<vmime::net::tracer> getTracer() override { return m_inner->getTracer(); }

private:
    // Runs before each connect and transfer, because waitFor asks the time-out handler only when
    // the socket is not ready: with a server that keeps sending, a cancel would otherwise go
    // unnoticed.
    void check()
    {
        if (m_guard.stopRequested())
            throw vmime::exceptions::operation_cancelled();
        if (m_guard.overdue())
            throw vmime::exceptions::operation_timed_out();
    }
    size_t counted(size_t n)
    {
        m_received += qint64(n);
        // A negative budget sets no limit. With 1000, two reads of 600 bytes go past it at the
        // second.
        if (m_guard.answerBudget >= 0 && m_received > m_guard.answerBudget) {
            // Set before the throw, as classify reads the reason first; by its type alone the
            // exception would pass for a lost connection.
            m_guard.reason = StopReason::TooLong;
            m_inner->disconnect();
            throw vmime::exceptions::socket_exception("The server's answer does not end");
        }
        return n;
    }

    vmime::shared_ptr<vmime::net::socket> m_inner;
    OperationGuard& m_guard;
    qint64 m_received = 0;
};

} // namespace

vmime::shared_ptr<vmime::net::timeoutHandler> GuardTimeoutHandlerFactory::create()
{
    return vmime::make_shared<GuardTimeoutHandler>(m_guard);
}

vmime::shared_ptr<vmime::net::socket> GuardedSocketFactory::create()
{
    return create(vmime::make_shared<GuardTimeoutHandler>(m_guard));
}

// The handler goes to the inner socket, whose waits ask it; the guard goes to the wrapper, which
// checks it before each transfer.
vmime::shared_ptr<vmime::net::socket> GuardedSocketFactory::create(
    vmime::shared_ptr<vmime::net::timeoutHandler> th)
{
    return vmime::make_shared<GuardedSocket>(vmime::make_shared<TcpSocket>(th), m_guard);
}

// ---- certificates -----------------------------------------------------------

QString certificateFingerprint(const vmime::security::cert::X509Certificate& cert)
{
    std::ostringstream der;
    vmime::utility::outputStreamAdapter out(der);
    // Hashing the DER form gives one certificate the same fingerprint however it was stored or
    // sent.
    cert.write(out, vmime::security::cert::X509Certificate::FORMAT_DER);
    const std::string bytes = der.str();
    const QByteArray hash = QCryptographicHash::hash(QByteArray(bytes.data(), qsizetype(bytes.size())),
                                                     QCryptographicHash::Sha256);
    // 32 bytes as "0A:FF:..." make 95 characters. verify compares this form, so fingerprints
    // already approved would stop matching if it changed.
    return QString::fromLatin1(hash.toHex(':').toUpper());
}

namespace {

// Reads a PEM bundle block by block, passing over text between the blocks. A file that cannot be
// opened gives an empty list and no error.
std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> loadRoots(const QString& file)
{
    std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>> roots;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return roots;
    const QByteArray all = f.readAll();
    static const QByteArray kBegin("-----BEGIN CERTIFICATE-----");
    static const QByteArray kEnd("-----END CERTIFICATE-----");
    qsizetype from = 0;
    while ((from = all.indexOf(kBegin, from)) >= 0) {
        const qsizetype end = all.indexOf(kEnd, from);
        // A last block without its end line is left out.
        if (end < 0)
            break;
        const QByteArray pem = all.mid(from, end + kEnd.size() - from);
        from = end + kEnd.size();
        auto cert = vmime::security::cert::X509Certificate::import(
            reinterpret_cast<const vmime::byte_t*>(pem.constData()), size_t(pem.size()));
        if (cert)
            roots.push_back(cert);
    }
    return roots;
}

} // namespace

// Accepts by returning and refuses by throwing. The first certificate of the chain, the server's
// own, is compared with the approved fingerprint; without a match the library judges the chain and
// the host name.
void AccountCertificateVerifier::verify(vmime::shared_ptr<vmime::security::cert::certificateChain> chain,
                                        const vmime::string& hostname)
{
    using namespace vmime::security::cert;
    auto leaf = chain->getCount() > 0
                    ? vmime::dynamicCast<X509Certificate>(chain->getAt(0))
                    : vmime::shared_ptr<X509Certificate>();
    if (!leaf)
        throw unsupportedCertificateTypeException("no X.509 certificate");
    const QString fingerprint = certificateFingerprint(*leaf);
    {
        // Stored before any check, so that peerFingerprint can report a certificate that is then
        // refused, for the user to see and approve.
        std::lock_guard lock(m_mutex);
        m_fingerprint = fingerprint;
    }
    // Both the setting and a matching fingerprint are needed. The match names exactly this
    // certificate, so chain and host name are not looked at. Case and outer blanks do not matter,
    // the colons do.
    if (m_security.acceptSelfSigned && !m_security.trustedFingerprint.isEmpty()
        && fingerprint.compare(m_security.trustedFingerprint.trimmed(), Qt::CaseInsensitive) == 0)
        return;

    defaultCertificateVerifier verifier;
    const QString caFile = m_security.caFile.isEmpty()
                               ? QStringLiteral("/etc/ssl/certs/ca-certificates.crt")
                               : m_security.caFile;
    // Read again for each verification, so a changed bundle counts from the next one on.
    verifier.setX509RootCAs(loadRoots(caFile));
    verifier.verify(chain, hostname);
}

QString AccountCertificateVerifier::peerFingerprint() const
{
    std::lock_guard lock(m_mutex);
    return m_fingerprint;
}

// ---- platform ---------------------------------------------------------------

namespace {

// The platform handler serves the whole process, so the name is kept per thread: setEhloDomain has
// to run on the thread that runs the session.
thread_local std::string t_ehloDomain;

class MailPlatformHandler : public vmime::platforms::posix::posixHandler
{
public:
    const vmime::string getHostName() const override
    {
        return t_ehloDomain.empty() ? posixHandler::getHostName() : t_ehloDomain;
    }
};

} // namespace

// Has to come before other use of vmime that needs the platform. Later calls do nothing, and
// threads arriving together wait until the handler is set.
void ensurePlatform()
{
    static std::once_flag once;
    std::call_once(once, [] { vmime::platform::setHandler<MailPlatformHandler>(); });
}

// Stays in force for later sessions on this thread; an empty domain brings back the system's host
// name.
void setEhloDomain(const QString& domain)
{
    t_ehloDomain = toStd(domain.trimmed());
}

// ---- failures ---------------------------------------------------------------

namespace {
FailureInfo classify(const OperationGuard& guard);
}

// To be called inside a catch block, since classify throws the current exception again. Secrets
// are hidden last, because a server's answer quoted in the text may repeat them.
FailureInfo classifyCurrentException(const OperationGuard& guard, const QStringList& secrets)
{
    FailureInfo info = classify(guard);
    info.text = redactSecrets(info.text, secrets);
    return info;
}

namespace {

FailureInfo classify(const OperationGuard& guard)
{
    FailureInfo info;
    // The guard's reason goes before the exception: a cancel may surface as a time-out and an
    // endless answer as a lost connection, while the user should read the cause.
    if (guard.reason == StopReason::Cancelled) {
        info.kind = Failure::Cancelled;
        info.text = TranslateText(QStringLiteral("The operation was cancelled"));
        return info;
    }
    if (guard.reason == StopReason::TooLong) {
        info.kind = Failure::TooLong;
        info.text = TranslateText(QStringLiteral("The server sent an answer that does not end"));
        return info;
    }
    if (guard.reason == StopReason::Unsolicited) {
        info.kind = Failure::Protocol;
        info.text = TranslateText(QStringLiteral("msgMailUnsolicitedAnswer"));
        return info;
    }
    try {
        // Sorts the exception by type. The first handler that fits wins, so special types stand
        // before general ones: authentication_error before authentication_exception,
        // std::exception at the end.
        throw;
    } catch (const vmime::security::cert::certificateException& e) {
        info.kind = Failure::Certificate;
        info.text = TranslateText(QStringLiteral("The server's certificate is not trusted: %1"))
                        .arg(fromStd(e.what()));
    } catch (const vmime::exceptions::tls_exception& e) {
        info.kind = Failure::Tls;
        info.text = TranslateText(QStringLiteral("A secure connection could not be made: %1"))
                        .arg(fromStd(e.what()));
    } catch (const vmime::exceptions::operation_timed_out&) {
        info.kind = Failure::TimedOut;
        info.text = TranslateText(QStringLiteral("The server did not answer in time"));
    } catch (const vmime::exceptions::operation_cancelled&) {
        info.kind = Failure::Cancelled;
        info.text = TranslateText(QStringLiteral("The operation was cancelled"));
    } catch (const vmime::exceptions::connection_greeting_error& e) {
        info.kind = Failure::Greeting;
        info.text = TranslateText(QStringLiteral("The server refused the connection: %1"))
                        .arg(fromStd(e.response()));
    } catch (const vmime::exceptions::authentication_error& e) {
        info.kind = Failure::Auth;
        info.text = TranslateText(QStringLiteral("The server refused the user name or password: %1"))
                        .arg(fromStd(e.response()));
    } catch (const vmime::exceptions::no_such_mechanism&) {
        info.kind = Failure::AuthUnavailable;
        info.text = TranslateText(QStringLiteral("The server offers no login method the account allows"));
    } catch (const vmime::exceptions::authentication_exception&) {
        info.kind = Failure::Auth;
        info.text = TranslateText(QStringLiteral("The server refused the user name or password"));
    } catch (const vmime::exceptions::connection_error& e) {
        info.kind = Failure::CannotConnect;
        info.text = TranslateText(QStringLiteral("The server could not be reached: %1")).arg(fromStd(e.what()));
    } catch (const vmime::exceptions::not_connected&) {
        info.kind = Failure::NotConnected;
        info.text = TranslateText(QStringLiteral("Not connected to the server"));
    } catch (const vmime::exceptions::socket_exception& e) {
        info.kind = Failure::ConnectionLost;
        info.text = TranslateText(QStringLiteral("The connection to the server was lost: %1"))
                        .arg(fromStd(e.what()));
    } catch (const vmime::exceptions::command_error& e) {
        info.kind = Failure::Command;
        info.command = fromStd(e.command());
        QString answer = fromStd(e.response()).trimmed();
        if (auto* smtp = dynamic_cast<const vmime::net::smtp::SMTPCommandError*>(&e)) {
            info.serverCode = smtp->statusCode();
            // SMTP keeps the code apart from the words: 550 and "No such user" become "550 No such
            // user". Other answers stay as they came.
            answer = QString::number(info.serverCode) + QLatin1Char(' ') + answer;
        }
        // the command's name only: its arguments may carry an address or more
        info.text = TranslateText(QStringLiteral("The server refused %1: %2"))
                        .arg(info.command.section(QLatin1Char(' '), 0, 0), answer);
        const QString verb = info.command.section(QLatin1Char(' '), 0, 0).toUpper();
        // Refusing this command means that no secure connection came about, so the kind and text
        // set above are replaced; the command and the server's code stay.
        if (verb == QLatin1String("STARTTLS") || verb == QLatin1String("STLS")) {
            info.kind = Failure::Tls;
            info.text = TranslateText(QStringLiteral("msgMailTlsRefused"), answer);
        }
    } catch (const vmime::exceptions::invalid_response& e) {
        info.kind = Failure::Protocol;
        info.text = TranslateText(QStringLiteral("The server's answer was not understood: %1"))
                        .arg(fromStd(e.response()));
    } catch (const vmime::exceptions::unsupported_option& e) {
        info.kind = Failure::Tls;
        info.text = TranslateText(QStringLiteral("The server does not offer a secure connection"));
    } catch (const vmime::exceptions::net_exception& e) {
        info.kind = Failure::Other;
        info.text = fromStd(e.what());
    } catch (const vmime::exception& e) {
        info.kind = Failure::Other;
        info.text = fromStd(e.what());
    } catch (const std::exception& e) {
        info.kind = Failure::Other;
        // Read in the system's encoding, unlike vmime's texts above, which fromStd takes as UTF-8.
        info.text = QString::fromLocal8Bit(e.what());
    }
    return info;
}

} // namespace

} // namespace vcrm::mail
