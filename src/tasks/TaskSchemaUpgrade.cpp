#include "tasks/TaskSchemaUpgrade.h"

#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/util/Error.h"

#include <utility>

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

bool hasIndex(Connection& db, const QString& name)
{
    SqlQuery probe(&db);
    probe.setSql(db.dialect().isServer()
                     ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE lower(indexname) = :name")
                     : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND lower(name) = :name"));
    probe.paramByName(QStringLiteral("name")).setAsString(name.toLower());
    probe.open();
    return !probe.isEmpty();
}

} // namespace

void EnsureTaskIndexes(Connection& Db)
{
    // as the schema creates them; a check first, so a start takes no lock on
    // the table where they exist
    const std::pair<const char*, const char*> indexes[] = {
        {"IX_cm_Task_Alarm", "cm_Task (Manager_ID, AlarmDateTime)"},
        {"IX_cm_Task_AlarmAuthor", "cm_Task (RecordCreator_id, AlarmAuthorDateTime)"},
    };
    for (const auto& [name, columns] : indexes) {
        if (!hasIndex(Db, QLatin1String(name)))
            Db.execute(QStringLiteral("CREATE INDEX %1 ON %2").arg(QLatin1String(name), QLatin1String(columns)));
    }
}

void EnsureTaskColumns(Connection& Db)
{
    if (hasColumn(Db, QStringLiteral("RealWorkSeconds")))
        return;
    // the work measured before has no seconds to carry: the column starts at 0
    Db.execute(QStringLiteral("ALTER TABLE cm_Task ADD COLUMN RealWorkSeconds %1")
                   .arg(Db.dialect().isServer() ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER")));
}

} // namespace vcrm
