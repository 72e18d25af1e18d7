#include "tasks/TaskSchemaUpgrade.h"

#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/util/Error.h"

namespace vcrm {

namespace {

bool hasColumn(Connection& db, const QString& column)
{
    try {
        SqlQuery probe(&db);
        probe.setSql(QStringLiteral("SELECT %1 FROM cm_Task WHERE 1 = 0").arg(column));
        probe.open();
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

void EnsureTaskColumns(Connection& Db)
{
    if (hasColumn(Db, QStringLiteral("RealWorkSeconds")))
        return;
    // the work measured before has no seconds to carry: the column starts at 0
    Db.execute(QStringLiteral("ALTER TABLE cm_Task ADD COLUMN RealWorkSeconds %1")
                   .arg(Db.dialect().isServer() ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER")));
}

} // namespace vcrm
