/*
 * Reads the engine's own run counters into a table keyed by statement text, and reports what has
 * grown since the table kept at the last reset(). snapshot() takes the SQLite handle when there is
 * one and asks the PostgreSQL session otherwise; since() adds up the part of sinceAll() that
 * matches.
 */
#include "support/StatementRuns.h"

#include "platform/db/Connection.h"

#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace vcrm::test {

namespace {

// "SELECT  1" and "select 1" share one key, and so do texts that differ only in the case of a
// literal.
QString normalized(QString text)
{
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    return text.replace(kBlanks, QStringLiteral(" ")).trimmed().toLower();
}

} // namespace

StatementRuns::StatementRuns(Connection& connection)
    : m_connection(connection)
{
    reset();
}

void StatementRuns::reset()
{
    m_start = snapshot();
}

QHash<QString, qint64> StatementRuns::snapshot() const
{
    QHash<QString, qint64> runs;
    if (sqlite3* db = m_connection.handle()) {
        // Added up, as several prepared statements may have the same text; the last argument, 0,
        // leaves SQLite's counter unreset.
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
            runs[normalized(QString::fromUtf8(sqlite3_sql(s)))] += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_RUN, 0);
        return runs;
    }
    // read outside the data layer, so that the reading is no prepared
    // statement of the session itself
    pg_conn* conn = m_connection.pgHandle();
    if (!conn)
        return runs;
    PGresult* result =
        PQexec(conn, "select statement, generic_plans + custom_plans from pg_prepared_statements");
    if (PQresultStatus(result) == PGRES_TUPLES_OK)
        for (int r = 0; r < PQntuples(result); ++r)
            runs[normalized(QString::fromUtf8(PQgetvalue(result, r, 0)))] += QByteArray(PQgetvalue(result, r, 1)).toLongLong();
    PQclear(result);
    return runs;
}

QHash<QString, qint64> StatementRuns::sinceAll() const
{
    QHash<QString, qint64> ran;
    const QHash<QString, qint64> now = snapshot();
    // A count of 3 at the start and 5 now gives 2; a text absent at the start counts from 0.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (const qint64 runs = it.value() - m_start.value(it.key()); runs > 0)
            ran.insert(it.key(), runs);
    return ran;
}

qint64 StatementRuns::since(const QString& fragment) const
{
    const QString wanted = normalized(fragment);
    qint64 total = 0;
    const QHash<QString, qint64> ran = sinceAll();
    for (auto it = ran.cbegin(); it != ran.cend(); ++it)
        if (it.key().contains(wanted))
            total += it.value();
    return total;
}

} // namespace vcrm::test
