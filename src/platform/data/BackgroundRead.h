#pragma once

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace vcrm {

class DataSet;
class Params;
class SqlQuery;
class StatementInterrupter;

// One statement read in a thread of its own on a read-only connection of its
// own, so that a long list (the shared lookups at start-up) loads while the
// program goes on, or a long search the user may stop. The caller takes the
// rows with wait(), typically into a client dataset
// (ClientDataSet::readInBackground). Destroying the read stops a statement
// still running on the database and waits for the thread; the thread of a
// read whose wait the user cancelled while it still opened its session on a
// server is not waited for: it ends by itself once the session is open or
// given up on, reads nothing, and the program's end waits for it.
class BackgroundRead
{
public:
    // Starts at once; `owner` names the list in errors.
    BackgroundRead(const QString& connectionString, const QString& sql, const Params& params, const QString& owner);
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // Waits for the read to end: its rows (a query whose connection is gone:
    // take or read them, never reopen it), or null when it failed (error()
    // says why). On the interface thread a read on a server is awaited as a
    // statement is, in the wait window's watch: its Cancel stops the read and
    // throws ServerSilentError saying what was not read.
    DataSet* wait();
    const QString& error() const { return m_shared->error; }
    bool isFinished() const;
    // Runs `done` in `context`'s thread once the read has ended (at once
    // there when it has ended already).
    void whenFinished(QObject* context, std::function<void()> done);

private:
    // What the reading thread and its reader share: the thread may outlive
    // the reader while it opens its session.
    struct Shared
    {
        QThread* owner = nullptr; // the thread the rows go to
        std::unique_ptr<SqlQuery> rows;
        QString error;
        std::mutex mutex; // guards interrupter
        StatementInterrupter* interrupter = nullptr;
        std::atomic<bool> cancel{false};
        std::atomic<bool> ended{false}; // the thread has done all it does
    };
    static void work(Shared& shared, const QString& connectionString, const QString& sql, const Params& params,
                     const QString& owner);
    // Stops the read: the statement running is interrupted, one not begun
    // never runs. Returns once the thread has ended, or, `leaveOpening`, at
    // once while it still opens its session on a server.
    void stop(bool leaveOpening);
    static void leaveToEnd(const std::shared_ptr<Shared>& shared);
    bool onServer() const;

    QString m_connectionString;
    QString m_name; // the list read, in messages
    std::shared_ptr<Shared> m_shared;
    QPointer<QThread> m_thread; // deletes itself once it has ended
    bool m_givenUp = false; // the user cancelled the wait for it
};

} // namespace vcrm
