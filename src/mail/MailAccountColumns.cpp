/*
 * Adds missing columns to cm_MailAccount and turns a stored transport number into
 * MailSecurity::Transport. Each column is probed with a select that returns no rows, and one that
 * cannot be read is added with the type for the engine in use. A new security column is then
 * filled from the tls flag of the same protocol.
 */
#include "mail/MailAccountColumns.h"

#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/util/Error.h"

namespace vcrm {

namespace {

// The condition 1 = 0 keeps the result empty, so the probe only tests whether the statement opens.
// Any Error counts as a missing column, whatever its cause.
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
    // The order matters: pop3tls and smtptls come before the security columns, because filling
    // those reads the tls flags.
    const std::pair<const char*, const char*> columns[] = {
        {"pop3tls", server ? "BIGINT" : "INTEGER"},
        {"pop3fingerprint", server ? "VARCHAR(255)" : "TEXT(255)"},
        {"smtptls", server ? "BIGINT" : "INTEGER"},
        {"smtpfingerprint", server ? "VARCHAR(255)" : "TEXT(255)"},
        {"pop3security", server ? "BIGINT" : "INTEGER"},
        {"smtpsecurity", server ? "BIGINT" : "INTEGER"},
    };
    for (const auto& [name, type] : columns) {
        if (hasColumn(connection, QLatin1String(name)))
            continue;
        connection.execute(QStringLiteral("ALTER TABLE cm_MailAccount ADD COLUMN %1 %2")
                               .arg(QLatin1String(name), QLatin1String(type)));
        // an account set up before keeps its TLS from the first byte, and its
        // STARTTLS becomes required: its password never goes out in the clear
        const QString name_ = QLatin1String(name);
        // The first four letters name the protocol, so pop3security is filled from pop3tls. A flag
        // of 1 gives Tls; 0 or NULL falls to ELSE and gives StartTls. This runs only just after
        // the column was added, so later choices are not overwritten.
        if (name_.endsWith(QLatin1String("security")))
            connection.execute(QStringLiteral("UPDATE cm_MailAccount SET %1 = CASE WHEN %2 = 1 THEN %3 ELSE %4 END")
                                   .arg(name_, name_.left(4) + QStringLiteral("tls"))
                                   .arg(int(MailSecurity::Transport::Tls))
                                   .arg(int(MailSecurity::Transport::StartTls)));
    }
}

MailSecurity::Transport MailTransportOf(int stored)
{
    switch (stored) {
    case int(MailSecurity::Transport::StartTls): return MailSecurity::Transport::StartTls;
    case int(MailSecurity::Transport::None): return MailSecurity::Transport::None;
    default: return MailSecurity::Transport::Tls; // unset or unknown: the safe form
    }
}

} // namespace vcrm
