#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"

namespace vcrm {

class Connection;

// A query or command on a Connection: SQL text with ":name" parameters taken
// from the text. Open fetches every row into memory (the rows are read-only
// here; a ClientDataSet is the editable copy); ExecSQL runs a command.
// Parameter values are always bound, never written into the text.
class SqlQuery : public DataSet
{
    Q_OBJECT
public:
    explicit SqlQuery(QObject* parent = nullptr);
    explicit SqlQuery(Connection* connection, QObject* parent = nullptr);
    ~SqlQuery() override;

    Connection* connection() const { return m_connection; }
    void setConnection(Connection* connection);

    const QString& sql() const { return m_sql; }
    // Closes the query and rebuilds the parameters from the text.
    void setSql(const QString& sql);

    Params& params() { return m_params; }
    const Params& params() const { return m_params; }
    // Throws Error naming the query and the parameter when there is none.
    Param& paramByName(const QString& name);

    // Runs the text as a command; returns the number of rows changed.
    qint64 execSql();

protected:
    void doOpen() override;
    void masterChanged(const DataSet& master) override;

private:
    void requireConnection() const;

    Connection* m_connection = nullptr; // not owned
    QString m_sql;
    Params m_params;
};

} // namespace vcrm
