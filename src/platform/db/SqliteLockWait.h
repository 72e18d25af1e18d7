#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

struct sqlite3;

namespace vcrm {

// Watches the waits for a locked SQLite file on the program's interface
// thread, as pg::AnswerMonitor watches a server's silence (PgText.h): while
// a statement waits, lockWaiting() is called about every 20 ms with how long
// it has waited; it lets the program's events through and returns true when
// the user asked to stop waiting. lockWaitEnded() follows every wait that
// called it.
class LockWaitMonitor
{
public:
    virtual ~LockWaitMonitor() = default;
    virtual bool lockWaiting(qint64 waitedMs, const QString& database) = 0;
    // A lock on another file the program shares with its other instances
    // (the user's settings file): the same wait, with `text` saying which
    // file waits and what Cancel does. Unwatched unless overridden.
    virtual bool fileLockWaiting(qint64, const QString&) { return false; }
    virtual void lockWaitEnded() {}
};

// Waits for an SQLite file that another connection holds locked (another
// instance saving or receiving mail, any outside writer), in place of the
// engine's plain sleep: the wait ends when the lock is free, after the
// command timeout, or when the user cancels it. On the interface thread the
// wait is watched by the monitor (the wait window with its Cancel), and
// Cancel fails the waiting statement (SQLITE_BUSY; the error then says the
// wait was cancelled), which leaves the window the user works in with what
// he typed and the other writer's data as it was.
//
// While a statement waits so, the work the monitor lets through may not run
// a statement on the same handle (SQLite's busy handler is not re-entrant):
// such a statement is refused before it starts (refuseWhileWaiting).
class SqliteLockWait
{
public:
    // Installs the wait on an open handle (the connection's database named
    // `database` in the window); remove() before the handle closes.
    static void install(sqlite3* db, const QString& database, int timeoutSeconds);
    static void remove(sqlite3* db);
    // 0 or less: no limit.
    static void setTimeout(sqlite3* db, int seconds);
    static void setMonitor(LockWaitMonitor* monitor);
    static LockWaitMonitor* monitor();
    // The monitor when this is the interface thread, else null: waits
    // elsewhere are not watched.
    static LockWaitMonitor* monitorOfThisThread();

    // Whether the last wait on `db` ended by the user's Cancel, asked once
    // by its failing statement, which reports that.
    static bool takeCancelled(sqlite3* db);
    // Throws Error when a statement of `db` waits for the lock further down
    // this thread's stack.
    static void refuseWhileWaiting(sqlite3* db);

    ~SqliteLockWait();
    SqliteLockWait(const SqliteLockWait&) = delete;
    SqliteLockWait& operator=(const SqliteLockWait&) = delete;

private:
    SqliteLockWait(sqlite3* db, QString database, int timeoutSeconds);
    static int onBusy(void* self, int count);
    int waitOnce(int count);
    void endWatchedWait();

    sqlite3* m_db; // not owned
    QString m_database;
    int m_timeoutSeconds;
    QElapsedTimer m_clock;
    bool m_watched = false;   // the monitor was told of the wait under way
    bool m_endPosted = false; // a check for the wait's end is posted
    bool m_cancelled = false;
    int m_depth = 0;          // the monitor's calls under way (their events)
    QObject m_context;        // the posted end check goes with this object
};

} // namespace vcrm
