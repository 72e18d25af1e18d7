#pragma once

#include <atomic>
#include <memory>

struct sqlite3;
struct pg_cancel;

namespace vcrm {

class Connection;

// Stops the statement that runs on a connection, from another thread: the
// thread that runs the statement makes the interrupter (on an open
// connection) before it starts, the thread that waits calls interrupt().
// The running statement then fails with an error; requested() tells that
// failure from any other.
//
// On an SQLite file the engine's interrupt is used. On a server a cancel
// request goes on a connection of its own, sent without awaiting it, and
// the session is shut, so that a server that does not answer cannot hold
// the caller or the statement (the session is lost and not opened again:
// the connection runs no more statements). A request made before the
// statement starts is kept: check requested() before starting one.
class StatementInterrupter
{
public:
    explicit StatementInterrupter(const Connection& connection);
    ~StatementInterrupter();
    StatementInterrupter(const StatementInterrupter&) = delete;
    StatementInterrupter& operator=(const StatementInterrupter&) = delete;

    // Safe from any thread while the connection stays open.
    void interrupt();
    bool requested() const { return m_requested.load(); }

private:
    const Connection& m_connection;
    sqlite3* m_sqlite = nullptr; // not owned
    std::shared_ptr<pg_cancel> m_cancel; // shared with a request still being sent
    int m_socket = -1; // owned: a descriptor of the session's socket
    std::atomic<bool> m_requested{false};
};

} // namespace vcrm
