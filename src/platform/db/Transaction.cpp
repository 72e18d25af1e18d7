#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"
#include "platform/util/Error.h"

#include <QAtomicInt>
#include <QtDebug>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace vcrm {

namespace {
QString uniqueSavepointName()
{
    static QAtomicInt counter;
    return QStringLiteral("vcrm_savepoint_%1").arg(counter.fetchAndAddRelaxed(1));
}

// Whether a transaction is open on the connection, ours or the Qt handle's.
bool inTransaction(const Connection& connection)
{
    if (pg_conn* conn = connection.pgHandle())
        return PQtransactionStatus(conn) != PQTRANS_IDLE && PQtransactionStatus(conn) != PQTRANS_UNKNOWN;
    sqlite3* db = connection.handle();
    return db && !sqlite3_get_autocommit(db);
}
} // namespace

Transaction::Transaction(Connection& connection)
    : m_connection(connection)
{
    if (!connection.handle() && !connection.pgHandle())
        throw Error(QStringLiteral("Cannot begin a transaction: the database is not open"));
    if (!inTransaction(connection)) {
        m_connection.ensureSession();
        // SQLite: take the write lock now, so a second writer waits its turn
        // instead of failing half-way; the server locks rows as they are written
        m_connection.execute(connection.handle() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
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
        if (m_connection.sessionGeneration() != m_generation || (m_connection.pgHandle() && !inTransaction(m_connection)))
            throw Error(QStringLiteral("The connection to the database server \"%1\" was lost; the transaction was rolled back")
                            .arg(m_connection.databaseName()));
        m_connection.execute(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint);
    } catch (const Error&) {
        rollback();
        throw;
    }
    m_active = false;
    --m_connection.m_openTransactions;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    --m_connection.m_openTransactions;
    // A failed statement may already have ended the transaction (SQLite rolls
    // back by itself on some errors, a lost server session with it); then
    // there is nothing left to undo.
    if (m_connection.sessionGeneration() != m_generation || !inTransaction(m_connection))
        return;
    if (pg_conn* conn = m_connection.pgHandle(); conn && PQstatus(conn) != CONNECTION_OK)
        return;
    if (m_savepoint.isEmpty()) {
        m_connection.execute(QStringLiteral("ROLLBACK"));
    } else {
        m_connection.execute(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        m_connection.execute(QStringLiteral("RELEASE ") + m_savepoint);
    }
}

} // namespace vcrm
