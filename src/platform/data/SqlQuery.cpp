#include "platform/data/SqlQuery.h"

#include "platform/data/DataText.h"
#include "platform/data/SqlStatement.h"
#include "platform/db/Connection.h"
#include "platform/util/Error.h"

namespace vcrm {

SqlQuery::SqlQuery(QObject* parent)
    : SqlQuery(nullptr, parent)
{
}

SqlQuery::SqlQuery(Connection* connection, QObject* parent)
    : DataSet(parent)
    , m_connection(connection)
{
    setCanModify(false);
}

SqlQuery::~SqlQuery() = default;

void SqlQuery::setConnection(Connection* connection)
{
    close();
    m_connection = connection;
}

void SqlQuery::setSql(const QString& sql)
{
    close();
    m_sql = sql;
    m_params.parseSql(sql);
}

Param& SqlQuery::paramByName(const QString& name)
{
    Param* p = m_params.find(name);
    if (!p)
        throw Error(dataText("Parameter \"%1\" not found in dataset \"%2\"").arg(name, displayName()));
    return *p;
}

void SqlQuery::requireConnection() const
{
    if (!m_connection || !m_connection->isOpen())
        throw Error(dataText("Dataset \"%1\" has no open connection").arg(displayName()));
}

void SqlQuery::doOpen()
{
    requireConnection();
    SqlStatement statement(*m_connection, m_sql, displayName());
    statement.fetch(m_params, store(), [this](const QList<FieldDef>& columns) {
        return SqlStatement::targets(*this, bindColumns(columns));
    });
}

qint64 SqlQuery::execSql()
{
    requireConnection();
    SqlStatement statement(*m_connection, m_sql, displayName());
    return statement.execute(m_params);
}

void SqlQuery::masterChanged(const DataSet& master)
{
    applyMasterValues(m_params, master);
    reopen();
}

} // namespace vcrm

#include "moc_SqlQuery.cpp"
