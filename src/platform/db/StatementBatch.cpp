#include "platform/db/StatementBatch.h"

#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/util/Error.h"

#include <exception>

namespace vcrm {

StatementBatch::StatementBatch(Connection& connection)
    : m_connection(connection)
    , m_exceptions(std::uncaught_exceptions())
{
    ++m_connection.m_batchScopes;
}

StatementBatch::~StatementBatch()
{
    --m_connection.m_batchScopes;
    if (std::uncaught_exceptions() <= m_exceptions || !m_connection.pgHandle())
        return;
    // left by an exception: what is pending is awaited now, so that the
    // rollback can run; a failed write stays failed for whatever else would
    // follow before the rollback
    try {
        pg::awaitBatch(m_connection.pgHandle());
    } catch (...) {
        // the exception in flight is the one to report
    }
}

void ChangedRows::addLater(const Connection& connection, std::shared_ptr<pg::BatchedRows> rows)
{
    m_connection = &connection;
    m_later.push_back(std::move(rows));
}

ChangedRows::operator qint64() const
{
    qint64 rows = m_rows;
    for (const std::shared_ptr<pg::BatchedRows>& later : m_later) {
        if (!later->known && m_connection->pgHandle())
            pg::awaitBatch(m_connection->pgHandle());
        if (!later->known)
            throw Error(QStringLiteral("The statement's answer was discarded with its unit of work; it changed nothing"));
        rows += later->rows;
    }
    return rows;
}

} // namespace vcrm
