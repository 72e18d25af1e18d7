/*
 * Finds a statement by its exact SQL text, makes it on first use, and hands it back closed and on
 * the caller's connection.
 */
#include "platform/data/KeptStatements.h"

#include "platform/data/SqlQuery.h"

namespace vcrm {

KeptStatements::KeptStatements() = default;
KeptStatements::~KeptStatements() = default;

SqlQuery& KeptStatements::statement(Connection& connection, const QString& sql)
{
    // A text not asked for before gets a null entry here, filled just below.
    std::unique_ptr<SqlQuery>& kept = m_kept[sql];
    if (!kept) {
        kept = std::make_unique<SqlQuery>(&connection);
        kept->setSql(sql);
    } else if (kept->connection() != &connection) {
        kept->setConnection(&connection);
    }
    kept->close();
    return *kept;
}

} // namespace vcrm
