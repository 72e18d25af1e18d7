#include "platform/data/BackgroundRead.h"

#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementInterrupter.h"
#include "platform/util/Error.h"

#include <QThread>

namespace vcrm {

BackgroundRead::BackgroundRead(const QString& connectionString, const QString& sql, const Params& params,
                               const QString& owner)
    : m_owner(QThread::currentThread())
{
    m_thread = QThread::create([this, connectionString, sql, params, owner] { work(connectionString, sql, params, owner); });
    m_thread->start();
}

BackgroundRead::~BackgroundRead()
{
    m_cancel.store(true);
    {
        const std::lock_guard lock(m_mutex);
        if (m_interrupter)
            m_interrupter->interrupt();
    }
    // an interrupt that reached the engine just before the statement began
    // is lost there: repeat it until the worker is done
    while (!m_thread->wait(5)) {
        const std::lock_guard lock(m_mutex);
        if (m_interrupter)
            m_interrupter->interrupt();
    }
    delete m_thread;
}

bool BackgroundRead::isFinished() const
{
    return m_thread->isFinished();
}

void BackgroundRead::whenFinished(QObject* context, std::function<void()> done)
{
    // once: the thread may end between the connection and the check below
    auto fired = std::make_shared<std::atomic<bool>>(false);
    auto once = [fired, done = std::move(done)] {
        if (!fired->exchange(true))
            done();
    };
    QObject::connect(m_thread, &QThread::finished, context, once);
    if (m_thread->isFinished()) // the signal may have gone already
        QMetaObject::invokeMethod(context, once, Qt::QueuedConnection);
}

DataSet* BackgroundRead::wait()
{
    m_thread->wait();
    return m_rows.get();
}

void BackgroundRead::work(const QString& connectionString, const QString& sql, const Params& params,
                          const QString& owner)
{
    try {
        Connection connection;
        connection.open(connectionString);
        // made before the read-only setting, so that a read given up stops
        // that statement too, whatever the server answers
        StatementInterrupter interrupter(connection);
        {
            const std::lock_guard lock(m_mutex);
            m_interrupter = &interrupter;
        }
        struct Forget
        {
            BackgroundRead* read;
            ~Forget()
            {
                const std::lock_guard lock(read->m_mutex);
                read->m_interrupter = nullptr;
            }
        } forget{this};
        if (m_cancel.load())
            return;
        // a reader only: nothing it runs may change the database
        connection.setReadOnlySession();
        auto query = std::make_unique<SqlQuery>(&connection);
        query->setObjectName(owner);
        query->setSql(sql);
        query->params() = params;
        query->open();
        // the rows outlive this thread and the connection; the caller's
        // thread owns them from here
        query->moveToThread(m_owner);
        m_rows = std::move(query);
    } catch (const Error& e) {
        m_error = e.message();
    } catch (const std::exception& e) {
        m_error = QString::fromLocal8Bit(e.what());
    }
}

} // namespace vcrm
