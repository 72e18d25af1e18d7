#include "platform/db/Transaction.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/util/Error.h"

#include "platform/db/PgText.h"

#include <QtDebug>

#include <algorithm>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace vcrm {

namespace {
// Named by nesting depth: transactions end in reverse order, so one name per
// depth is unique among the open ones, and the statements keep the same text
// (prepared once and reused from the statement cache rather than prepared,
// cached and evicted for every nested unit of work).
QString savepointName(int depth)
{
    return QStringLiteral("vcrm_savepoint_%1").arg(depth);
}

// The depth from which committed savepoints were left unreleased on the
// connection's current session and transaction (-1: none).
int unreleasedFrom(const Connection& connection, int unreleased, int generation)
{
    if (unreleased < 0 || generation != connection.sessionGeneration() || !connection.inTransaction())
        return -1;
    return unreleased;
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
        if (connection.pgHandle()) {
            // Held for the first statement, which carries it in its round
            // trip, with the server's id of the transaction: after a lost
            // COMMIT the id tells whether the transaction committed.
            connection.m_serverTransactionId.clear();
            connection.m_heldControl.push_back({0, connection.dialect().beginTransactionStatement().toUtf8(), true, false});
            connection.m_heldControl.push_back({0, QByteArrayLiteral("SELECT pg_current_xact_id()::text"), false, true});
            m_held = true;
        } else {
            m_connection.execute(connection.dialect().beginTransactionStatement());
        }
        connection.m_unreleasedFrom = -1;
    } else {
        const int depth = m_connection.m_openTransactions;
        m_depth = depth;
        m_savepoint = savepointName(depth);
        const int unreleased = unreleasedFrom(connection, connection.m_unreleasedFrom, connection.m_unreleasedGeneration);
        if (unreleased >= depth) {
            // the earlier savepoints of this depth and deeper go now, in the
            // same round trip: the server never holds more than one per depth
            m_connection.executeServer(QStringLiteral("RELEASE ") + savepointName(unreleased) + QStringLiteral("; SAVEPOINT ")
                                       + m_savepoint);
            connection.m_unreleasedFrom = -1;
        } else if (connection.pgHandle()) {
            connection.m_heldControl.push_back({depth, (QStringLiteral("SAVEPOINT ") + m_savepoint).toUtf8()});
            m_held = true;
        } else {
            m_connection.execute(QStringLiteral("SAVEPOINT ") + m_savepoint);
        }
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
            throw DatabaseError(DatabaseError::Kind::ConnectionLost,
                                QStringLiteral("The connection to the database server \"%1\" was lost; the transaction was rolled back")
                                    .arg(m_connection.databaseName()));
        if (!m_savepoint.isEmpty()) {
            const int depth = m_connection.m_openTransactions - 1;
            if (dropHeld()) {
                // nothing followed the savepoint: there is nothing to release
            } else if (m_connection.pgHandle() && depth >= 1) {
                // On a server the RELEASE waits for the end of the enclosing
                // transaction of ours, which releases the savepoint with it
                // (a round trip less for each nested unit of work), or for
                // the next savepoint of this depth: the statements in between
                // belong to the enclosing transaction as before, and its
                // rollback undoes them all the same. (The outermost savepoint
                // may be inside a transaction not ours: released at once.)
                const int unreleased =
                    unreleasedFrom(m_connection, m_connection.m_unreleasedFrom, m_connection.m_unreleasedGeneration);
                m_connection.m_unreleasedFrom = unreleased < 0 ? depth : std::min(unreleased, depth);
                m_connection.m_unreleasedGeneration = m_generation;
            } else {
                m_connection.execute(QStringLiteral("RELEASE ") + m_savepoint);
                m_connection.m_unreleasedFrom = -1; // released with it
            }
        }
    } catch (const Error&) {
        rollback();
        throw;
    }
    if (!m_savepoint.isEmpty()) {
        m_active = false;
        --m_connection.m_openTransactions;
        return; // the actions wait for the outermost commit
    }
    commitOutermost();
    finishCommit();
}

void Transaction::commitThen(const std::function<void(std::exception_ptr failure)>& settled)
{
    if (m_active && m_savepoint.isEmpty() && m_connection.sessionGeneration() == m_generation) {
        m_connection.m_unreleasedFrom = -1; // the transaction's end releases every savepoint
        if (m_connection.commitUnawaited(settled)) {
            m_active = false;
            --m_connection.m_openTransactions;
            return;
        }
    }
    try {
        commit();
    } catch (...) {
        settled(std::current_exception());
        return;
    }
    settled(nullptr);
}

void Transaction::commitOutermost()
{
    pg_conn* conn = m_connection.pgHandle();
    if (dropHeld())
        return; // the server never saw the transaction: nothing to commit
    const QByteArray transactionId = m_connection.m_serverTransactionId;
    m_connection.m_unreleasedFrom = -1; // the transaction's end releases every savepoint
    try {
        m_connection.commitServerOrFile();
        return;
    } catch (const Error& failure) {
        Outcome outcome = Outcome::RolledBack;
        if (conn && PQstatus(conn) != CONNECTION_OK) {
            // the session is gone and the transaction with it, whatever its end
            m_active = false;
            --m_connection.m_openTransactions;
            if (!transactionId.isEmpty())
                outcome = serverOutcome(transactionId);
        } else if (!conn) {
            outcome = fileOutcome();
        }
        if (outcome == Outcome::Committed)
            return;
        rollback(); // nothing to do where the transaction has ended already
        if (m_connection.m_afterCommit.size() > m_afterCommitMark)
            m_connection.m_afterCommit.resize(m_afterCommitMark);
        if (outcome == Outcome::Unknown)
            throw Connection::lostCommitAnswer(failure.message());
        throw;
    }
}

Transaction::Outcome Transaction::serverOutcome(const QByteArray& transactionId) const
{
    for (const char c : transactionId) {
        if (c < '0' || c > '9')
            return Outcome::Unknown;
    }
    try {
        m_connection.ensureSession();
    } catch (const Error&) {
        return Outcome::Unknown;
    }
    pg_conn* conn = m_connection.pgHandle();
    const QByteArray sql = "SELECT pg_xact_status('" + transactionId + "'::xid8)";
    // the old session's process may still be finishing the transaction;
    // meanwhile the windows answer, and the user may stop waiting
    pg::SettlingWait settling(m_connection.databaseName());
    for (int attempt = 0; attempt < 50; ++attempt) {
        try {
            const pg::Result status = pg::exec(conn, sql, m_connection.answerWait());
            if (!status.succeeded() || PQntuples(status.get()) != 1 || PQgetisnull(status.get(), 0, 0))
                return Outcome::Unknown;
            const QByteArray value = PQgetvalue(status.get(), 0, 0);
            if (value == "committed")
                return Outcome::Committed;
            if (value == "aborted")
                return Outcome::RolledBack;
        } catch (const Error&) {
            return Outcome::Unknown;
        }
        if (!settling.pause(100))
            return Outcome::Unknown;
    }
    return Outcome::Unknown;
}

Transaction::Outcome Transaction::fileOutcome() const
{
    sqlite3* db = m_connection.handle();
    // a transaction still open did not commit (SQLite keeps it open after a
    // busy or refused COMMIT); one SQLite ended itself is asked of the file
    if (!db || !sqlite3_get_autocommit(db) || !m_commitCheck)
        return Outcome::RolledBack;
    try {
        return m_commitCheck() ? Outcome::Committed : Outcome::RolledBack;
    } catch (const std::exception&) {
        return Outcome::Unknown;
    }
}

void Transaction::finishCommit()
{
    if (m_active) {
        m_active = false;
        --m_connection.m_openTransactions;
    }
    std::vector<std::function<void()>> actions;
    actions.swap(m_connection.m_afterCommit);
    Connection::runCommittedActions(actions);
}

bool Transaction::dropHeld()
{
    if (!m_held)
        return false;
    m_held = false;
    // Still held when no statement has carried it since: then it is the
    // innermost held (the units of work inside this one have ended).
    std::vector<Connection::HeldControl>& held = m_connection.m_heldControl;
    if (held.empty() || held.back().depth != m_depth)
        return false;
    while (!held.empty() && held.back().depth >= m_depth)
        held.pop_back();
    return true;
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
    if (dropHeld())
        return; // nothing followed its BEGIN or SAVEPOINT: the server has nothing to undo
    // A failed statement may already have ended the transaction (SQLite rolls
    // back by itself on some errors, a lost server session with it: a broken
    // session reports no transaction); then there is nothing left to undo.
    if (m_connection.sessionGeneration() != m_generation || !m_connection.inTransaction())
        return;
    // the savepoints left unreleased inside this one go with it
    const int depth = m_connection.m_openTransactions;
    if (m_connection.m_unreleasedFrom >= depth)
        m_connection.m_unreleasedFrom = -1;
    // writes of a batch still pending, or failed, belong to what is undone now
    if (pg_conn* conn = m_connection.pgHandle())
        pg::discardBatch(conn);
    if (m_savepoint.isEmpty()) {
        m_connection.execute(QStringLiteral("ROLLBACK"));
    } else {
        m_connection.execute(QStringLiteral("ROLLBACK TO ") + m_savepoint);
        m_connection.execute(QStringLiteral("RELEASE ") + m_savepoint);
    }
}

} // namespace vcrm
