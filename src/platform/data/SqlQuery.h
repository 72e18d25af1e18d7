#pragma once

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/data/RowStore.h"

#include <map>
#include <memory>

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
    // `occurrence` counts the uses of the name in the text from 0.
    Param& paramByName(const QString& name, int occurrence = 0);
    // The parameter at a position of the text (every occurrence counts);
    // throws Error naming the query when out of range.
    Param& paramAt(int index);

    // Runs the text as a command; returns the number of rows changed.
    qint64 execSql();

    // The text and parameters to run: the query's own, or, when occurrences
    // of a name carry different values, the occurrences renamed apart.
    struct Runnable
    {
        QString sql;
        Params params;
    };
    Runnable runnable() const;

    // --- partial loading (a grid's simple mode). Open reads the row count and
    // the first page; any other page is read when one of its rows is first
    // read, and only the last `cachedPages` pages read stay in memory (the
    // oldest goes first). With a key column (unique; the rows then come in
    // its order) a page is read from the key where its neighbour ends, so
    // walking a long list costs each page once instead of skipping all the
    // rows before it. pageRows 0 reads every row at open (the default).
    // Applies from the next open.
    void setPartialLoad(int pageRows, const QString& keyColumn = QString(), int cachedPages = 8);
    bool isPartialLoad() const { return m_pageRows > 0; }
    int pageRows() const { return m_pageRows; }
    int cachedPageCount() const { return int(m_pages.size()); }
    // Statements run for pages since the open (the first page included).
    int pageReads() const { return m_pageReads; }

protected:
    void doOpen() override;
    void doClose() override;
    QVariant* loadRow(int storeIndex) override;
    void masterChanged(const DataSet& master) override;

private:
    void requireConnection() const;
    void openPartially();
    void readPage(int page);

    Connection* m_connection = nullptr; // not owned
    QString m_sql;
    Params m_params;

    int m_pageRows = 0;
    int m_cachedPages = 8;
    QString m_keyColumn;
    int m_keyField = -1;
    int m_total = 0;
    int m_pageReads = 0;
    bool m_reading = false;
    std::vector<int> m_columnFields; // result column -> field, as the open bound them
    std::map<int, std::unique_ptr<RowStore>> m_pages; // page -> its rows (attached to the store)
    std::vector<int> m_pageOrder;                     // pages in the order they were read
    std::vector<QVariant> m_firstKey, m_lastKey;      // key values at each page's ends, once read
};

} // namespace vcrm
