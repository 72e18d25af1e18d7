#pragma once

#include <QSqlDriver>

namespace vcrm {

class Connection;

// A Qt SQL driver over a Connection's server session, for the Qt handle the
// program lends to code that is not its data layer (plugins, the database
// creator): each statement runs on the session through the connection, as
// the data layer's own do. It carries the transaction control held for it,
// meets the statements awaiting their answers as theirs meet them, opens a
// session the server dropped again, and its wait for the server is watched:
// on the interface thread the windows answer and the wait window shows, its
// Cancel failing the statement. A failure, a cancelled wait included, is the
// query's lastError(), never a throw into the caller.
//
// Values are bound as literals the driver writes (the server quotes the
// texts, so no value can change a statement's meaning); the results are read
// as Qt's own PostgreSQL driver gives them.
class LentSessionDriver : public QSqlDriver
{
public:
    // `connection` must outlive the driver or close() it first.
    explicit LentSessionDriver(const Connection& connection);

    bool hasFeature(DriverFeature feature) const override;
    // Opens nothing: the connection's session is used as it is.
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& options) override;
    // Lets go of the connection: later statements fail as on a closed handle.
    void close() override;
    QSqlResult* createResult() const override;
    QVariant handle() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString& tableName) const override;
    QSqlIndex primaryIndex(const QString& tableName) const override;
    QString formatValue(const QSqlField& field, bool trimStrings = false) const override;
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;

    // The connection, or null once closed.
    const Connection* connection() const { return m_connection; }

private:
    bool runControl(const char* sql);

    const Connection* m_connection; // not owned
};

} // namespace vcrm
