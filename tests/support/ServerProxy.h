#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace vcrm::test {

// A TCP relay on loopback between the program and a database server, that
// can play the server's faults: a restart (every connection dropped), a hung
// server (nothing relayed, connections left open: also a listener that
// accepts and never answers), a stopped server (every connection closed at
// once) and a COMMIT whose answer is lost (the COMMIT reaches the server, the
// connection closes before its answer comes back).
class ServerProxy
{
public:
    // Relays to host:port (loopback); listens on a free loopback port.
    ServerProxy(const QString& host, int port);
    ~ServerProxy();
    ServerProxy(const ServerProxy&) = delete;
    ServerProxy& operator=(const ServerProxy&) = delete;

    int port() const { return m_port; }
    // The connection string with its host and port replaced by the relay's.
    QString route(const QString& connectionString) const;

    void dropConnections();
    void setSilent(bool silent) { m_silent = silent; }
    // A server that takes no new session: each new connection is taken and
    // answered nothing, those made before go on as they were.
    void setSilentToNew(bool silent) { m_silentToNew = silent; }
    // A stopped server: every connection dropped, and each new one closed as
    // soon as it is made, until set back.
    void setRefusing(bool refusing);
    void loseNextCommitAnswer() { m_loseCommitAnswer = true; }
    // How many times the program has sent something after the server last
    // answered on a connection: its round trips (the session's start
    // included), over every connection relayed so far.
    int roundTrips() const { return m_roundTrips; }
    // A server that goes silent part-way: it answers `more` round trips yet
    // (counted as roundTrips() counts them), then the program's next one is
    // held and the relay turns silent (setSilent(true)) until set back.
    void silenceAfterRoundTrips(int more) { m_silenceAt = m_roundTrips + more; }
    // A server that takes new sessions and goes silent part-way through
    // each: every connection made from now on is answered `roundTrips` round
    // trips, then nothing more on it; those made before go on as they were.
    // -1: new connections are answered as usual again (those held stay held).
    void setSilentToNewAfter(int roundTrips) { m_newAnswered = roundTrips; }

private:
    void run();

    QString m_host;
    int m_targetPort = 0;
    int m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_silentToNew{false};
    std::atomic<bool> m_refusing{false};
    std::atomic<bool> m_loseCommitAnswer{false};
    std::atomic<int> m_dropRequests{0};
    std::atomic<int> m_roundTrips{0};
    std::atomic<int> m_silenceAt{-1}; // silenceAfterRoundTrips
    std::atomic<int> m_newAnswered{-1}; // setSilentToNewAfter
    std::thread m_thread;
};

} // namespace vcrm::test
