#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/data/PartialLoader.h"

#include <memory>
#include <optional>
#include <utility>

namespace vcrm {

class Connection;
namespace pg {
class EarlyStatement;
}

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
    // `occurrence` counts the uses of the name in the text from 0.
    Param& paramByName(const QString& name, int occurrence = 0);
    // The parameter at a position of the text (every occurrence counts);
    // throws Error naming the query when out of range.
    Param& paramAt(int index);

    // Runs the text as a command; returns the number of rows changed (inside
    // a StatementBatch on a server, known once the batch's answers came).
    ChangedRows execSql();

    // The fields of the text's result, told by the prepared statement
    // without running it (SqlStatement::describe: no parameter needs a
    // value, a computed column is a String). Kept for the text and the
    // connection: asking again, as a dataset that opens for a new row each
    // time does, reads nothing. A column added to a table later is not among
    // them until the text or the connection is set again.
    const QList<FieldDef>& resultColumns();

    // The text and parameters to run: the query's own, or, when occurrences
    // of a name carry different values, the occurrences renamed apart.
    struct Runnable
    {
        QString sql;
        Params params;
        // The text and every value as one string: equal for two runnables
        // that read the same rows.
        QString key() const;
    };
    Runnable runnable() const;

    // On a server, sends the statement an open begins with (the first page
    // of a paged read) with the values as they stand, so that the server
    // runs it while the caller goes on; reads sent so one after another
    // travel together, in one round trip. The first open of the same text
    // and values on the connection (this query's, or a client dataset's
    // over it) takes the answer; dropping the handle first awaits the answer
    // and throws it away. Null on SQLite and when it cannot be sent now: the
    // open then runs the statement as usual.
    std::unique_ptr<pg::EarlyStatement> sendOpenEarly() const;

    // --- partial loading (a grid's simple mode): open reads the row count
    // and the first page, other pages as their rows are read (PartialLoader).
    // With a key column (unique; the rows then come in its order, or in the
    // `order` given, the key breaking ties) pages are read from where their
    // neighbours end. pageRows 0 reads every row at open (the default).
    // Applies from the next open; a client dataset over this query pages the
    // same way.
    void setPartialLoad(int pageRows, const QString& keyColumn = QString(), int cachedPages = 8,
                        const QList<SqlDialect::SortColumn>& order = {});
    // Partial loading counts the rows after the first page is read, in the
    // background (PartialLoader::Settings); kept by setPartialLoad.
    void setCountAfterFirstPage(bool later);
    const PartialLoader::Settings& partialLoad() const { return m_loader.settings(); }
    bool isPartialLoad() const { return m_loader.enabled(); }
    int pageRows() const { return m_loader.settings().pageRows; }
    int cachedPageCount() const { return m_loader.cachedPageCount(); }
    // Statements run for pages since the open (the first page included).
    int pageReads() const { return m_loader.pageReads(); }
    // The row count of the statement with its values as they stand, counted
    // by the caller just now: the next paged open (of this query or of a
    // client dataset over it) takes it instead of counting every row again.
    // Taken once; not taken when the text or a value changed meanwhile.
    void setCountedRows(qint64 rows);
    // The count set for `run`, forgotten as it is taken.
    std::optional<qint64> takeCountedRows(const Runnable& run);
    bool rowCountPending() const override { return m_loader.countPending(); }

protected:
    void doOpen() override;
    void doClose() override;
    QVariant* loadRow(int storeIndex) override;
    std::optional<int> keyedStoreRow(int field, const QVariant& value) override;
    void masterChanged(const DataSet& master) override;
    void storeRowsMoving() override { m_loader.dropPages(); }
    void finishRowCount() override { m_loader.finishCount(); }

private:
    void requireConnection() const;

    Connection* m_connection = nullptr; // not owned
    QString m_sql;
    Params m_params;
    PartialLoader m_loader;
    std::optional<std::pair<QString, qint64>> m_counted; // the runnable's key and its count
    std::optional<QList<FieldDef>> m_resultColumns; // of m_sql on m_connection
};

} // namespace vcrm
