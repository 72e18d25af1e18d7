#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"
#include "platform/util/Error.h"

#include <QAtomicInt>
#include <QtDebug>

#include <sqlite3.h>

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
    sqlite3* db = connection.handle();
    if (!db)
        throw Error(QStringLiteral("Cannot begin a transaction: the database is not open"));
    m_afterCommitMark = connection.m_afterCommit.size();
    if (sqlite3_get_autocommit(db)) {
        m_connection.execute(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        m_savepoint = uniqueSavepointName();
        m_connection.execute(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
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
        m_connection.execute(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    } catch (const Error&) {
        rollback();
        throw;
    }
    m_active = false;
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
    // what was queued for this unit of work goes with it
    if (m_connection.m_afterCommit.size() > m_afterCommitMark)
        m_connection.m_afterCommit.resize(m_afterCommitMark);
    // A failed statement may already have ended the transaction (SQLite rolls
    // back by itself on some errors); then there is nothing left to undo.
    sqlite3* db = m_connection.handle();
    if (!db || sqlite3_get_autocommit(db))
        return;
    if (m_savepoint.isEmpty()) {
        m_connection.execute(QStringLiteral("ROLLBACK"));
    } else {
        m_connection.execute(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        m_connection.execute(QStringLiteral("RELEASE ") + m_savepoint);
    }
}

} // namespace vcrm
