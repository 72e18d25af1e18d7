#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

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
// still running on the database and waits for the thread.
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
    // says why).
    DataSet* wait();
    const QString& error() const { return m_error; }
    bool isFinished() const;
    // Runs `done` in `context`'s thread once the read has ended (at once
    // there when it has ended already).
    void whenFinished(QObject* context, std::function<void()> done);

private:
    void work(const QString& connectionString, const QString& sql, const Params& params, const QString& owner);

    QThread* m_thread = nullptr; // owned
    QThread* m_owner = nullptr;  // the thread the rows go to
    std::unique_ptr<SqlQuery> m_rows;
    QString m_error;
    std::mutex m_mutex; // guards m_interrupter
    StatementInterrupter* m_interrupter = nullptr;
    std::atomic<bool> m_cancel{false};
};

} // namespace vcrm
