/*
 * One thread does all the relaying: run() polls the listener, a wake pipe and both ends of the
 * connections, and passes on the bytes that arrive. The list of pairs is local to run() and needs
 * no lock, so the test's thread steers it through atomics alone. dropConnections() raises a
 * counter, wakes the thread through the pipe and waits for the counter to return to zero. A round
 * trip begins with the first client bytes after the server last spoke, and both part-way silences
 * are measured by that count.
 */
#include "support/ServerProxy.h"


#include <QByteArray>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace vcrm::test {

namespace {

// One relayed connection. A client of -1 marks a closed pair, to be removed; a server of -1 beside
// an open client is a connection taken in silence, with nothing behind it.
struct Pair
{
    int client = -1;
    int server = -1;
    bool swallowAnswers = false; // the COMMIT went through; its answer must not
    qint64 closeAtMs = 0;
    bool serverSpokeLast = true; // the program's next bytes start a round trip
    int roundTrips = 0; // on this connection
    int answered = -1; // round trips answered before it turns silent; -1: no limit
};

void closePair(Pair& pair)
{
    if (pair.client >= 0)
        ::close(pair.client);
    if (pair.server >= 0)
        ::close(pair.server);
    pair.client = pair.server = -1;
}

// One send may take only part of the data, so it repeats until all is gone. MSG_NOSIGNAL turns a
// peer that has closed into a false result, where SIGPIPE would end the test process.
bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

ServerProxy::ServerProxy(const QString& host, int port)
    : m_host(host)
    , m_targetPort(port)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at zero, so the system picks a free one, and getsockname tells which.
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_wake) != 0)
        throw std::runtime_error("the relay cannot listen on loopback");
    m_port = ntohs(address.sin_port);
    // Started last: run() uses the listener and the pipe at once.
    m_thread = std::thread([this] { run(); });
}

ServerProxy::~ServerProxy()
{
    // The flag is set before the byte is written, so the woken thread sees it. The descriptors are
    // closed only after the join, because run() polls them until it ends.
    m_stop = true;
    const char byte = 0;
    (void)!::write(m_wake[1], &byte, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

QString ServerProxy::route(const QString& connectionString) const
{
    QString result;
    for (const QString& part : connectionString.split(u';', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0).trimmed();
        if (key.compare(QLatin1String("Host"), Qt::CaseInsensitive) != 0
            && key.compare(QLatin1String("Port"), Qt::CaseInsensitive) != 0)
            result += part + u';';
    }
    return result + QStringLiteral("Host=127.0.0.1;Port=%1").arg(m_port);
}

void ServerProxy::dropConnections()
{
    ++m_dropRequests;
    const char byte = 0;
    (void)!::write(m_wake[1], &byte, 1);
    // the relay thread closes them; wait until it has
    while (m_dropRequests > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void ServerProxy::setRefusing(bool refusing)
{
    // Set before the drop, so that a program reconnecting right after it is already refused.
    m_refusing = refusing;
    if (refusing)
        dropConnections();
}

void ServerProxy::run()
{
    std::vector<Pair> pairs;
    QElapsedTimer clock;
    clock.start();
    char buffer[65536];
    while (!m_stop) {
        if (m_dropRequests > 0) {
            for (Pair& pair : pairs)
                closePair(pair);
            pairs.clear();
            m_dropRequests = 0;
        }
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Copied once a round, so that the descriptors polled and the pairs handled below follow
        // the same setting even if a test changes it meanwhile.
        const bool silent = m_silent;
        const bool silentToNew = m_silentToNew;
        for (const Pair& pair : pairs) {
            // a connection taken while silent is left unread until the silence ends
            const bool held = silent || (silentToNew && pair.server < 0) || (pair.answered >= 0 && pair.roundTrips > pair.answered);
            // With no events asked for, the bytes wait in the system's buffer and the connection
            // stays open. poll passes over a descriptor of -1, as a pair without a server has.
            fds.push_back({pair.client, short(held ? 0 : POLLIN), 0});
            fds.push_back({pair.server, short(silent ? 0 : POLLIN), 0});
        }
        ::poll(fds.data(), nfds_t(fds.size()), 50);
        if (fds[1].revents & POLLIN)
            (void)!::read(m_wake[0], buffer, sizeof buffer);
        if (fds[0].revents & POLLIN) {
            Pair pair;
            pair.client = ::accept(m_listener, nullptr, nullptr);
            if (m_refusing) {
                closePair(pair);
                continue;
            }
            // No server is connected for it, even later: once the silence ends, its first bytes
            // cannot be passed on and the connection is closed.
            if ((m_silent || m_silentToNew) && pair.client >= 0) { // a server that takes the call and says nothing
                pairs.push_back(pair);
                continue;
            }
            // The limit is copied when the connection is made, so a later change leaves this one
            // as it was.
            pair.answered = m_newAnswered;
            pair.server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_port = htons(quint16(m_targetPort));
            ::inet_pton(AF_INET, m_host.toLatin1().constData(), &target.sin_addr);
            if (pair.client < 0 || pair.server < 0
                || ::connect(pair.server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
                closePair(pair);
            else
                pairs.push_back(pair);
        }
        for (size_t i = 0; i < pairs.size() && !silent && !m_silent; ++i) {
            Pair& pair = pairs[i];
            if (silentToNew && pair.server < 0)
                continue;
            const short fromClient = fds[2 + 2 * i].revents;
            const short fromServer = fds[3 + 2 * i].revents;
            bool open = true;
            // With a limit of 2, the third round trip raises the pair's count to 3, and being
            // above 2 it keeps the client unpolled from the next round on. The shared m_roundTrips
            // does not count it.
            if ((fromClient & POLLIN) && pair.serverSpokeLast && pair.answered >= 0 && pair.roundTrips >= pair.answered) {
                ++pair.roundTrips; // held: its bytes stay unread, the server hears nothing more of it
                continue;
            }
            // After 5 round trips, silenceAfterRoundTrips(2) sets the mark to 7: the sixth and
            // seventh pass, the eighth finds the count at 7 and is held. The mark is cleared, so
            // this happens once.
            if ((fromClient & POLLIN) && pair.serverSpokeLast && m_silenceAt >= 0 && m_roundTrips >= m_silenceAt) {
                // the round trip's bytes stay unread until the silence ends
                m_silenceAt = -1;
                m_silent = true;
                break;
            }
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(pair.client, buffer, sizeof buffer, 0);
                open = n > 0;
                // A request that arrives in several pieces counts once, since only the first piece
                // follows an answer.
                if (open && pair.serverSpokeLast) {
                    pair.serverSpokeLast = false;
                    ++m_roundTrips;
                    ++pair.roundTrips;
                }
                // The length of 7 takes in the zero byte after the word, so a longer word that
                // begins with COMMIT does not match.
                if (open && m_loseCommitAnswer && QByteArray::fromRawData(buffer, n).contains(QByteArray("COMMIT\0", 7))) {
                    m_loseCommitAnswer = false;
                    pair.swallowAnswers = true;
                    pair.closeAtMs = clock.elapsed() + 300; // time enough for the server to commit
                }
                open = open && writeAll(pair.server, buffer, n);
            }
            if (open && (fromServer & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(pair.server, buffer, sizeof buffer, 0);
                open = n > 0 && (pair.swallowAnswers || writeAll(pair.client, buffer, n));
                // Swallowed bytes count as an answer too, as the server did speak.
                pair.serverSpokeLast = pair.serverSpokeLast || n > 0;
            }
            // poll waits 50 ms at most, so this is reached in time even when neither side sends
            // more.
            if (pair.swallowAnswers && clock.elapsed() >= pair.closeAtMs)
                open = false;
            if (!open)
                closePair(pair);
        }
        // Removed only after the loop, so that no pair changes its index while the loop runs.
        std::erase_if(pairs, [](const Pair& pair) { return pair.client < 0; });
    }
    for (Pair& pair : pairs)
        closePair(pair);
}

} // namespace vcrm::test
