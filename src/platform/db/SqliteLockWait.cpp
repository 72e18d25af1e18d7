#include "platform/db/SqliteLockWait.h"

#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace vcrm {

namespace {

// How long one look at the lock sleeps: short enough for the windows to
// answer at once while the wait window is up.
constexpr qint64 kPollMs = 20;

// The handles whose statement waits for the lock further down this thread's
// stack.
thread_local std::vector<sqlite3*> t_waiting;

// Every handle's wait (connections are made on any thread). Owned.
QMutex g_waitsLock;
QHash<sqlite3*, SqliteLockWait*>& waits()
{
    static QHash<sqlite3*, SqliteLockWait*> all;
    return all;
}

std::atomic<LockWaitMonitor*> g_monitor{nullptr};

// The monitor of a wait on this thread: the interface thread's only.
LockWaitMonitor* monitorHere()
{
    LockWaitMonitor* monitor = g_monitor.load();
    const QCoreApplication* app = QCoreApplication::instance();
    return monitor && app && QThread::currentThread() == app->thread() ? monitor : nullptr;
}

} // namespace

void SqliteLockWait::install(sqlite3* db, const QString& database, int timeoutSeconds)
{
    auto* wait = new SqliteLockWait(db, database, timeoutSeconds);
    SqliteLockWait* old = nullptr;
    {
        const QMutexLocker locker(&g_waitsLock);
        old = waits().value(db);
        waits().insert(db, wait);
    }
    delete old;
    sqlite3_busy_handler(db, &SqliteLockWait::onBusy, wait);
}

void SqliteLockWait::remove(sqlite3* db)
{
    SqliteLockWait* wait = nullptr;
    {
        const QMutexLocker locker(&g_waitsLock);
        wait = waits().take(db);
    }
    if (wait)
        sqlite3_busy_handler(db, nullptr, nullptr);
    delete wait;
}

void SqliteLockWait::setTimeout(sqlite3* db, int seconds)
{
    const QMutexLocker locker(&g_waitsLock);
    if (SqliteLockWait* wait = waits().value(db))
        wait->m_timeoutSeconds = seconds;
}

void SqliteLockWait::setMonitor(LockWaitMonitor* monitor)
{
    g_monitor = monitor;
}

LockWaitMonitor* SqliteLockWait::monitor()
{
    return g_monitor.load();
}

LockWaitMonitor* SqliteLockWait::monitorOfThisThread()
{
    return monitorHere();
}

SqliteLockWait::SqliteLockWait(sqlite3* db, QString database, int timeoutSeconds)
    : m_db(db)
    , m_database(std::move(database))
    , m_timeoutSeconds(timeoutSeconds)
{
}

SqliteLockWait::~SqliteLockWait()
{
    endWatchedWait();
}

bool SqliteLockWait::takeCancelled(sqlite3* db)
{
    const QMutexLocker locker(&g_waitsLock);
    SqliteLockWait* wait = waits().value(db);
    return wait && std::exchange(wait->m_cancelled, false);
}

void SqliteLockWait::refuseWhileWaiting(sqlite3* db)
{
    if (std::find(t_waiting.begin(), t_waiting.end(), db) != t_waiting.end())
        throw Error(TranslateText(QStringLiteral("An earlier action waits for the database file, which another "
                                                 "program's work holds locked; nothing was done. Try again when "
                                                 "that wait is over")));
}

int SqliteLockWait::onBusy(void* self, int count)
{
    return static_cast<SqliteLockWait*>(self)->waitOnce(count);
}

int SqliteLockWait::waitOnce(int count)
{
    if (count == 0) {
        m_clock.start();
        m_cancelled = false;
    }
    const qint64 waited = m_clock.elapsed();
    // no time at all (0) fails at once, as SQLite's own busy timeout did
    const qint64 limit = m_timeoutSeconds >= 0 ? qint64(m_timeoutSeconds) * 1000 : -1;
    if (limit >= 0 && waited >= limit) {
        endWatchedWait();
        return 0; // the statement fails as busy
    }
    if (LockWaitMonitor* monitor = monitorHere()) {
        m_watched = true;
        t_waiting.push_back(m_db);
        ++m_depth;
        const bool cancel = monitor->lockWaiting(waited, m_database);
        --m_depth;
        t_waiting.pop_back();
        if (cancel) {
            m_cancelled = true;
            endWatchedWait();
            return 0;
        }
        // SQLite says nothing when the lock was taken: a check posted now
        // runs once the statement has gone on, and ends the wait then (one
        // that runs during the monitor's own events finds it still under way)
        if (!m_endPosted) {
            m_endPosted = true;
            QMetaObject::invokeMethod(
                &m_context,
                [this] {
                    m_endPosted = false;
                    if (m_depth == 0)
                        endWatchedWait();
                },
                Qt::QueuedConnection);
        }
    }
    const qint64 left = limit >= 0 ? limit - waited : kPollMs;
    QThread::msleep(std::clamp<qint64>(left, 1, kPollMs));
    return 1;
}

void SqliteLockWait::endWatchedWait()
{
    if (!m_watched)
        return;
    m_watched = false;
    if (LockWaitMonitor* monitor = monitorHere())
        monitor->lockWaitEnded();
}

} // namespace vcrm
