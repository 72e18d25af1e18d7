#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"
#include "platform/util/Error.h"

#include <QAtomicInt>
#include <QtDebug>

namespace vcrm {

namespace {
QString uniqueSavepointName()
{
    static QAtomicInt counter;
    return QStringLiteral("vcrm_savepoint_%1").arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

Transaction::Transaction(Connection& connection)
    : m_connection(connection)
{
    if (!connection.handle() && !connection.pgHandle())
        throw Error(QStringLiteral("Cannot begin a transaction: the database is not open"));
    m_afterCommitMark = connection.m_afterCommit.size();
    if (!connection.inTransaction()) {
        m_connection.ensureSession();
        m_connection.execute(connection.dialect().beginTransactionStatement());
    } else {
        m_savepoint = uniqueSavepointName();
        m_connection.execute(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    m_generation = connection.sessionGeneration();
    ++m_connection.m_openTransactions;
}

Transaction::~Transaction()
{
    if (!m_active)
        return;
    try {
        rollback();
    } catch (const Error& e) {
        // nothing may leave a destructor; the engine has rolled back or will
        // when the connection closes
        qWarning("Transaction rollback failed: %s", e.what());
    }
}

void Transaction::commit()
{
    if (!m_active)
        throw Error(QStringLiteral("The transaction has already ended"));
    try {
        // the server rolled back what a lost session had written: nothing to commit
        if (m_connection.sessionGeneration() != m_generation || (m_connection.pgHandle() && !m_connection.inTransaction()))
            throw Error(QStringLiteral("The connection to the database server \"%1\" was lost; the transaction was rolled back")
                            .arg(m_connection.databaseName()));
        m_connection.execute(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    } catch (const Error&) {
        rollback();
        throw;
    }
    m_active = false;
    --m_connection.m_openTransactions;
    if (!m_savepoint.isEmpty())
        return; // the actions wait for the outermost commit
    std::vector<std::function<void()>> actions;
    actions.swap(m_connection.m_afterCommit);
    for (const std::function<void()>& action : actions) {
        try {
            action();
        } catch (const std::exception& e) {
            // the data is committed: an action cannot make the commit fail
            qWarning("An action after a commit failed: %s", e.what());
        }
    }
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    --m_connection.m_openTransactions;
    // what was queued for this unit of work goes with it
    if (m_connection.m_afterCommit.size() > m_afterCommitMark)
        m_connection.m_afterCommit.resize(m_afterCommitMark);
    // A failed statement may already have ended the transaction (SQLite rolls
    // back by itself on some errors, a lost server session with it: a broken
    // session reports no transaction); then there is nothing left to undo.
    if (m_connection.sessionGeneration() != m_generation || !m_connection.inTransaction())
        return;
    if (m_savepoint.isEmpty()) {
        m_connection.execute(QStringLiteral("ROLLBACK"));
    } else {
        m_connection.execute(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        m_connection.execute(QStringLiteral("RELEASE ") + m_savepoint);
    }
}

} // namespace vcrm
