/*
 * Offers scripts the program's database connection: each Execute builds a short-lived query on it,
 * runs the statement and returns the row count, so no state stays between calls.
 */
#include "framework/TScriptConnection.h"

#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"

namespace vcrm {

TScriptConnection::TScriptConnection(Connection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    setObjectName(QStringLiteral("Connection"));
}

bool TScriptConnection::Connected() const
{
    return m_connection.isOpen();
}

int TScriptConnection::Execute(const QString& SQL)
{
    SqlQuery command(&m_connection);
    command.setSql(SQL);
    return int(command.execSql());
}

} // namespace vcrm

#include "moc_TScriptConnection.cpp"
