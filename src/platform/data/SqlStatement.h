#pragma once

#include "platform/data/FieldType.h"
#include "platform/db/StatementBatch.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vcrm::pg {
class EarlyStatement;
}

namespace vcrm {

class Connection;
class DataSet;
struct PgPrepared;
class Params;
class RowStore;
class StatementCache;

// Where one result column goes: the field it fills (-1: none) and its type.
struct ColumnTarget
{
    int field = -1;
    FieldType type = FieldType::String;
    bool madeFromColumn = true; // the field's type came from the column, not a declaration
};
using ColumnBinder = std::function<std::vector<ColumnTarget>(const QList<FieldDef>& columns)>;
// A field made from a computed column is of another type than its first row
// said (Null first, or integers followed by fractions).
using ColumnRetyper = std::function<void(int field, FieldType type)>;

// One SQL text run on the engine's own handle directly (SQLite's sqlite3, the
// server's libpq connection): the Qt driver copies every value once more
// through its row cache, and opening a large list must stay close to a plain
// engine loop. The Qt connection and this statement share the handle, so
// transactions, pragmas and registered functions apply to both. Statements
// come from the connection's statement cache and go back to it when done.
// Values are always bound, never written into the text. Errors throw Error
// naming the owner and the SQL. On the server a statement that clashed with
// another workstation's transaction is run once more when no transaction of
// ours is open around it.
class SqlStatement
{
public:
    SqlStatement(const Connection& connection, const QString& sql, const QString& owner);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    // Runs the (single) query and streams its rows into `store`; `binder`
    // decides the fields from the columns. Throws when a parameter has no
    // value or the text returns no rows.
    // A computed column (no declared type) is read in its values' own form
    // and typed by them; `retype` hears when that differs from the first row.
    void fetch(const Params& params, RowStore& store, const ColumnBinder& binder,
               const ColumnRetyper& retype = {});
    // Sends the (single) query to the server now with these values, so that
    // the server works on it while the caller does other work: the first
    // fetch of the same text and values on the connection takes its answer
    // (pg::EarlyStatement), and dropping the handle first throws the answer
    // away. Null on SQLite and when it cannot be sent now; the fetch then
    // runs the query as usual and reports what went wrong.
    std::unique_ptr<pg::EarlyStatement> sendEarly(const Params& params);
    // Runs every statement of the text; returns the rows they changed. On
    // a server inside a StatementBatch a statement that returns no rows is
    // sent without awaiting its answer (Connection::sendBatched).
    ChangedRows execute(const Params& params);
    // The columns the (single) query returns, without running it: the
    // engine's prepared statement tells them (no parameter needs a value).
    // A computed column (no declared type) is a String here, no value telling
    // its type. Throws as fetch does when the text returns no rows.
    QList<FieldDef> describe();

    // The column targets for a dataset whose bindColumns gave `fieldOfColumn`.
    static std::vector<ColumnTarget> targets(const DataSet& dataSet, const std::vector<int>& fieldOfColumn);
    // The field type a declared column type stands for, and its size
    // ("TEXT(50)" is a String of 50).
    static FieldType typeOfDeclared(const QByteArray& declared, int* size = nullptr);

private:
    void fetchFromServer(const Params& params, RowStore& store, const ColumnBinder& binder);
    ChangedRows executeOnServer(const Params& params);
    QList<FieldDef> describeOnServer();
    // The statements of the text on the server's open session; throws when
    // there is no connection.
    QStringList serverStatements();
    // The server's prepared form of one statement of the text, its errors
    // named by the data set.
    std::shared_ptr<const PgPrepared> prepareOnServer(const QString& statement);
    bool prepareNext(); // false when the text has no further statement
    void bind(const Params& params);
    [[noreturn]] void fail(int code) const;
    void finalize();

    const Connection& m_connection; // not owned
    sqlite3* m_db = nullptr; // not owned: the connection's handle; null on a server
    StatementCache* m_cache = nullptr; // not owned: the connection's
    sqlite3_stmt* m_stmt = nullptr; // the cache's, ours until released
    QString m_sql;
    QString m_owner;
    QByteArray m_text; // UTF-8 of m_sql
    int m_offset = 0; // start of the next statement in m_text
};

} // namespace vcrm
