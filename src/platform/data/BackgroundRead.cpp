#include "platform/data/BackgroundRead.h"

#include "platform/data/DataText.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/ServerSilentError.h"
#include "platform/db/StatementInterrupter.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>
#include <vector>

namespace vcrm {

BackgroundRead::BackgroundRead(const QString& connectionString, const QString& sql, const Params& params,
                               const QString& owner)
    : m_connectionString(connectionString)
    , m_name(owner)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = QThread::currentThread();
    m_thread = QThread::create([shared = m_shared, connectionString, sql, params, owner] {
        work(*shared, connectionString, sql, params, owner);
        shared->ended.store(true);
    });
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

BackgroundRead::~BackgroundRead()
{
    stop(m_givenUp);
}

namespace {

// The reads whose reader gave up on them while they still opened their
// session: the program's end waits for them, so that none closes its
// connection once the database layer is gone.
struct LeftReads
{
    std::mutex mutex;
    std::vector<std::function<bool()>> ended;
};

LeftReads& leftReads()
{
    static LeftReads* const reads = new LeftReads; // outlives every thread that may still add to it
    return *reads;
}

void awaitLeftReads()
{
    LeftReads& reads = leftReads();
    for (;;) {
        {
            const std::lock_guard lock(reads.mutex);
            std::erase_if(reads.ended, [](const std::function<bool()>& ended) { return ended(); });
            if (reads.ended.empty())
                return;
        }
        QThread::msleep(10);
    }
}

} // namespace

void BackgroundRead::leaveToEnd(const std::shared_ptr<Shared>& shared)
{
    LeftReads& reads = leftReads();
    const std::lock_guard lock(reads.mutex);
    static bool awaitedAtExit = false;
    if (!std::exchange(awaitedAtExit, true))
        qAddPostRoutine(awaitLeftReads);
    std::erase_if(reads.ended, [](const std::function<bool()>& ended) { return ended(); });
    reads.ended.push_back([shared] { return shared->ended.load(); });
}

void BackgroundRead::stop(bool leaveOpening)
{
    m_shared->cancel.store(true);
    // an interrupt that reached the engine just before the statement began
    // is lost there: repeat it until the worker is done
    for (;;) {
        if (!m_thread || m_thread->isFinished())
            return;
        {
            const std::lock_guard lock(m_shared->mutex);
            // a server may hold the session being opened up to the connect
            // time-out: a read the user gave up on is left to end by
            // itself, reading nothing
            if (!m_shared->interrupter && leaveOpening && onServer()) {
                leaveToEnd(m_shared);
                return;
            }
            if (m_shared->interrupter)
                m_shared->interrupter->interrupt();
        }
        if (m_thread->wait(5))
            return;
    }
}

bool BackgroundRead::onServer() const
{
    return Connection::namesServer(m_connectionString);
}

bool BackgroundRead::isFinished() const
{
    return !m_thread || m_thread->isFinished();
}

void BackgroundRead::whenFinished(QObject* context, std::function<void()> done)
{
    // once: the thread may end between the connection and the check below
    auto fired = std::make_shared<std::atomic<bool>>(false);
    auto once = [fired, done = std::move(done)] {
        if (!fired->exchange(true))
            done();
    };
    if (m_thread)
        QObject::connect(m_thread, &QThread::finished, context, once);
    if (isFinished()) // the signal may have gone already
        QMetaObject::invokeMethod(context, once, Qt::QueuedConnection);
}

DataSet* BackgroundRead::wait()
{
    // a read on a server is the server's wait: the windows answer meanwhile
    // and the wait window's Cancel stops it
    if (!isFinished() && onServer() && pg::watchesThisThread()) {
        Connection settings; // the time-outs and options the reading thread's connection has
        const QByteArray conninfo = settings.serverConnectText(m_connectionString);
        const QString database = Connection::serverDisplayName(m_connectionString);
        if (!pg::awaitElsewhere([this] { return isFinished(); }, conninfo, database)) {
            m_givenUp = true;
            stop(true);
            throw ServerSilentError(TranslateText(QStringLiteral("The wait for the database server \"%1\" was cancelled; "
                                                                 "\"%2\" was not read"))
                                        .arg(database, m_name));
        }
    }
    if (m_thread)
        m_thread->wait();
    return m_shared->rows.get();
}

void BackgroundRead::work(Shared& shared, const QString& connectionString, const QString& sql, const Params& params,
                          const QString& owner)
{
    try {
        Connection connection;
        connection.open(connectionString);
        // made before the read-only setting, so that a read given up stops
        // that statement too, whatever the server answers
        StatementInterrupter interrupter(connection);
        {
            const std::lock_guard lock(shared.mutex);
            shared.interrupter = &interrupter;
        }
        struct Forget
        {
            Shared& shared;
            ~Forget()
            {
                const std::lock_guard lock(shared.mutex);
                shared.interrupter = nullptr;
            }
        } forget{shared};
        if (shared.cancel.load())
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
        query->moveToThread(shared.owner);
        shared.rows = std::move(query);
    } catch (const Error& e) {
        shared.error = e.message();
    } catch (const std::exception& e) {
        shared.error = QString::fromLocal8Bit(e.what());
    }
}

} // namespace vcrm
