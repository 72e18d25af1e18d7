#include "mail/MailAccountColumns.h"

#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/util/Error.h"

namespace vcrm {

namespace {

bool hasColumn(Connection& connection, const QString& column)
{
    try {
        SqlQuery probe(&connection);
        probe.setSql(QStringLiteral("select %1 from cm_MailAccount where 1 = 0").arg(column));
        probe.open();
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

void EnsureMailAccountColumns(Connection& connection)
{
    const bool server = connection.dialect().isServer();
    const std::pair<const char*, const char*> columns[] = {
        {"pop3tls", server ? "BIGINT" : "INTEGER"},
        {"pop3fingerprint", server ? "VARCHAR(255)" : "TEXT(255)"},
        {"smtptls", server ? "BIGINT" : "INTEGER"},
        {"smtpfingerprint", server ? "VARCHAR(255)" : "TEXT(255)"},
    };
    for (const auto& [name, type] : columns)
        if (!hasColumn(connection, QLatin1String(name)))
            connection.execute(QStringLiteral("ALTER TABLE cm_MailAccount ADD COLUMN %1 %2")
                                   .arg(QLatin1String(name), QLatin1String(type)));
}

} // namespace vcrm
