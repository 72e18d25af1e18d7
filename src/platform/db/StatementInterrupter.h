#pragma once

#include <atomic>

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
// On an SQLite file the engine's interrupt is used, on a server a cancel
// request on a connection of its own. A request made before the statement
// starts is kept: check requested() before starting one.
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
    sqlite3* m_sqlite = nullptr; // not owned
    pg_cancel* m_cancel = nullptr; // owned
    std::atomic<bool> m_requested{false};
};

} // namespace vcrm
