/*
 * Turns SQL text into statements prepared on one connection and remembers them by their text. A
 * text is split first, then each statement goes through prepare(), which answers from the cache or
 * makes room, numbers the parameters, prepares, and asks the server for the result columns.
 * Splitting needs no server; the prepared entries hold only for the session that made them, so
 * forget() must follow its loss.
 */
#include "platform/db/PgStatementCache.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/PgText.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

#include <libpq-fe.h>

namespace vcrm {

namespace {
constexpr Oid kTextOid = 25;
constexpr int kMaxSplitTexts = 512;
} // namespace

PgStatementCache::PgStatementCache(int capacity)
    : m_capacity(capacity)
{
}

// The reference points into the hash: copy the list if it must outlive a later call here or
// forget().
const QStringList& PgStatementCache::statementsOf(const QString& sql)
{
    auto it = m_split.find(sql);
    if (it == m_split.end()) {
        if (m_split.size() >= kMaxSplitTexts)
            m_split.clear();
        it = m_split.insert(sql, pg::splitStatements(sql));
    }
    return *it;
}

std::shared_ptr<const PgPrepared> PgStatementCache::prepare(pg_conn* conn, const QString& statement,
                                                            const pg::AnswerWait& wait)
{
    if (const auto it = m_entries.find(statement); it != m_entries.end()) {
        it->lastUse = ++m_clock;
        return it->prepared;
    }
    makeRoom(conn, wait);
    auto prepared = std::make_shared<PgPrepared>();
    const QByteArray text = pg::numberParameters(statement, prepared->parameters).toUtf8();
    // The counter runs on through evictions and forget(), so a new name does not repeat an earlier
    // one.
    prepared->name = "vcrm_stmt_" + QByteArray::number(++m_counter);
    // the server infers each parameter's type from where it stands; where it
    // cannot (":p is null"), the parameter is text, which converts as SQLite's
    // values do
    std::vector<Oid> types(size_t(prepared->parameters.size()), 0);
    static const QRegularExpression kUnknownParameter(QStringLiteral("parameter \\$(\\d+)"));
    pg::Result result = pg::prepare(conn, prepared->name, text, int(types.size()), types.data(), wait);
    // Each refusal names one parameter, so each round fixes one: for ":p is null", sent as "$1 is
    // null", the error names $1 and types[0] becomes text. A message that does not match gives 0
    // and ends the loop with the failure kept for the throw below.
    for (size_t attempt = 0; !result.succeeded() && result.sqlState() == "42P18" && attempt < types.size(); ++attempt) {
        const QString message = QString::fromUtf8(PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY));
        const int number = kUnknownParameter.match(message).captured(1).toInt();
        if (number < 1 || number > int(types.size()) || types[size_t(number - 1)] == kTextOid)
            break;
        types[size_t(number - 1)] = kTextOid;
        result = pg::prepare(conn, prepared->name, text, int(types.size()), types.data(), wait);
    }
    if (!result.succeeded())
        throw DatabaseError::fromServer(conn, result.get(), wait.database, statement);
    result = pg::describePrepared(conn, prepared->name, wait);
    if (!result.succeeded())
        throw DatabaseError::fromServer(conn, result.get(), wait.database, statement);
    const int columns = PQnfields(result.get());
    if (columns > 0) {
        // The server folds unquoted names to lower case: "select CustomerName" comes back as
        // "customername" and is spelled "CustomerName" again.
        const pg::NameSpelling spelling(statement);
        prepared->columns.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            prepared->columns.push_back({spelling.spell(QString::fromUtf8(PQfname(result.get(), c))),
                                         PQftype(result.get(), c), PQfmod(result.get(), c)});
    }
    // Stored only after both round trips succeeded, so a refused statement is tried afresh next
    // time.
    m_entries.insert(statement, Entry{prepared, ++m_clock});
    return prepared;
}

void PgStatementCache::makeRoom(pg_conn* conn, const pg::AnswerWait& wait)
{
    if (m_entries.size() < m_capacity)
        return;
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->lastUse < oldest->lastUse)
            oldest = it;
    }
    pg::exec(conn, "DEALLOCATE " + oldest->prepared->name, wait);
    m_entries.erase(oldest);
}

void PgStatementCache::forget()
{
    m_entries.clear();
    m_split.clear();
}

} // namespace vcrm
