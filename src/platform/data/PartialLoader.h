#pragma once

#include "platform/data/Params.h"
#include "platform/data/RowStore.h"
#include "platform/data/SqlStatement.h"
#include "platform/db/SqlDialect.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QTimer;

namespace vcrm {

class BackgroundRead;
class Connection;

// Reads a SELECT's rows into a dataset's row store a page at a time (a
// grid's simple mode): open reads the row count and the first page and
// leaves the other rows as placeholders; load() reads the page of a row when
// one of its rows is first asked for. Only the last `cachedPages` pages read
// stay in memory (the oldest goes first). With a key column (unique) the rows
// come in its order, or in the order of sort columns with the key breaking
// ties (the server sorts), and a page is read from where its neighbour ends,
// so walking a long list costs each page once instead of skipping all the
// rows before it.
class PartialLoader
{
public:
    struct Settings
    {
        int pageRows = 0; // 0: off, every row is read at open
        QString keyColumn;
        int cachedPages = 8;
        QList<SqlDialect::SortColumn> order; // needs the key column
        // The rows are counted after the first page is read, on a connection
        // of its own, so that a long list shows its first rows at once; until
        // the count comes the store holds the first page only.
        bool countAfterFirstPage = false;
    };
    // The dataset side: binds the first page's columns to fields (the store
    // gets its width) and returns the targets every page fills; finds a
    // field by name (-1: none); calculates a row just read.
    struct Host
    {
        std::function<std::vector<ColumnTarget>(const QList<FieldDef>& columns)> bind;
        std::function<int(const QString& name)> fieldOf;
        std::function<void(QVariant* cells)> calculate;
        // Rows were added at the end of the store from position `first`: the
        // count that came after the first page. Called in `context`'s thread.
        std::function<void(int first)> counted;
        QObject* context = nullptr;
    };

    PartialLoader();
    ~PartialLoader();
    PartialLoader(const PartialLoader&) = delete;
    PartialLoader& operator=(const PartialLoader&) = delete;

    void setSettings(Settings settings);
    // The statement that reads the first page of `sql`'s rows.
    QString firstPageText(const SqlDialect& dialect, const QString& sql) const;
    const Settings& settings() const { return m_settings; }
    bool enabled() const { return m_settings.pageRows > 0; }

    // Counts the rows (unless the caller has just counted them), reads the first page into `store` (emptied by the
    // caller) and adds placeholders for the rest; with countAfterFirstPage a
    // full first page is followed by a count in the background, whose rows
    // are added when it ends (Host::counted). Throws Error.
    void open(const Connection& connection, const QString& sql, const Params& params, const QString& owner,
              RowStore& store, Host host, std::optional<qint64> counted = std::nullopt);
    // The values of a stored row, its page read when needed; null when the
    // row is no placeholder of the open result. Throws Error.
    QVariant* load(int storeIndex);
    // The store position of the row whose key column holds `key`, -1 when
    // the result has none; the server says where it lies (its sort values,
    // then how many rows come before it), so that finding one row of a long
    // list reads no page. Nothing when that cannot tell: no key column, or
    // rows added or removed since the open. Throws Error.
    std::optional<int> rowOfKey(const QVariant& key);
    const QString& keyColumn() const { return m_settings.keyColumn; }
    // The store positions of the rows `passes` accepts (a filter), read in
    // one statement instead of page by page; those rows stay in memory until
    // the next call, the rows moving or the result closing, the others are
    // not kept. Nothing when that cannot tell: no key column, or rows added
    // or removed since the open. Throws Error.
    std::optional<std::vector<int>> rowsPassing(const std::function<bool(const QVariant*)>& passes);
    // The count after the first page has not come yet (begun or not).
    bool countPending() const;
    // Waits for a count still running (counts on the open's connection when
    // that count failed or has not begun) and adds its rows through
    // Host::counted; nothing when none is pending. Throws Error.
    void finishCount();
    // Detaches every page from the store and forgets them: before the store's
    // rows move (a row inserted or removed), which would leave the pages
    // matching other rows. Rows are read again as they are asked for.
    void dropPages();
    // Forgets the result (the store is the caller's to empty).
    void clear();
    // The list's name the user knows, in what he is told of the count read
    // after the first page; the open's owner when empty. Kept across opens.
    void setCaption(const QString& caption) { m_caption = caption; }

    int total() const { return m_total; }
    int cachedPageCount() const { return int(m_pages.size()); }
    int pageReads() const { return m_pageReads; }

private:
    void readPage(int page);
    void dropPage(int page);
    QVariantList edgeOf(const QVariant* cells) const;
    int countNow() const;
    void startCount();
    void addCounted(int total);
    // The store position of the row with this key among the pages read.
    std::optional<int> rowInMemory(int keyField, const QVariant& key) const;
    void unpinRows();

    Settings m_settings;
    const Connection* m_connection = nullptr; // not owned
    QString m_sql;
    Params m_params;
    QString m_owner;
    QString m_caption;
    RowStore* m_store = nullptr; // not owned
    Host m_host;
    std::vector<ColumnTarget> m_targets; // what every page fills, as the first page bound it
    std::vector<int> m_edgeFields;       // sort fields then the key field; empty without a key
    int m_total = 0;
    int m_rows = 0; // store rows the result covers (the total, less rows removed since)
    int m_pageReads = 0;
    bool m_reading = false;
    std::map<int, std::unique_ptr<RowStore>> m_pages; // page -> its rows (attached to the store)
    std::vector<int> m_pageOrder;                     // pages in the order they were read
    std::vector<QVariantList> m_firstEdge, m_lastEdge; // edge values at each page's ends, once read
    RowStore m_pinned;                                  // the rows a filter passed, attached for good
    std::vector<int> m_pinnedAt;                        // their store positions
    std::unique_ptr<QTimer> m_countStart;               // begins the count once the opening's events are handled
    std::unique_ptr<BackgroundRead> m_counting;         // the count after the first page, while it runs
    quint64 m_countSerial = 0;                          // tells a count's late news from the present one's
};

} // namespace vcrm
