/*
 * Serves a long SELECT to a row store page by page. Opening reads the first page, fills the rest
 * of the store with empty rows and records the values at the page's ends; a later request for an
 * empty row reads its whole page, starting from a neighbour's recorded end where there is one. The
 * store holds only pointers into memory owned here, by the cached pages or by the rows a filter
 * kept, so rows are detached before that memory goes. The total may come later from a second
 * connection, and searches that need it wait for it first.
 */
#include "platform/data/PartialLoader.h"

#include "platform/data/BackgroundRead.h"
#include "platform/db/ServerSilentError.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataText.h"
#include "platform/db/Connection.h"
#include "platform/util/Error.h"

#include <QTimer>

#include <algorithm>

namespace vcrm {

namespace {

// Used bare when a page is bounded by the key alone, and with the value's position appended
// (`_page_edge0`, `_page_edge1`) when sort columns take part.
const QString kEdgeParam = QStringLiteral("_page_edge");

} // namespace

PartialLoader::PartialLoader() = default;

// Defined here because the header only forward-declares QTimer and BackgroundRead, and a
// unique_ptr needs the complete type to delete its object.
PartialLoader::~PartialLoader() = default;

// Brings the settings into the ranges the paging relies on. A page size of 0 turns loading off;
// opening divides by the page size, so it needs one above 0.
void PartialLoader::setSettings(Settings settings)
{
    settings.pageRows = qMax(0, settings.pageRows);
    settings.cachedPages = qMax(2, settings.cachedPages); // the page just read and the one before stay
    if (settings.keyColumn.isEmpty())
        settings.order.clear(); // a sort without a key to break ties cannot page by edges
    m_settings = std::move(settings);
}

// Frees the pages and the pinned rows without detaching them, so the store's attached cells must
// not be read afterwards. The settings and the caption stay for the next open.
void PartialLoader::clear()
{
    m_countStart.reset(); // a count not begun is not begun
    m_counting.reset(); // a count still running is stopped
    m_pinned = RowStore();
    m_pinnedAt.clear();
    m_pages.clear();
    m_pageOrder.clear();
    m_firstEdge.clear();
    m_lastEdge.clear();
    m_edgeFields.clear();
    m_targets.clear();
    m_total = 0;
    m_pageReads = 0;
    // With no store, load, rowOfKey, rowsPassing and dropPages return at once, until an open gets
    // far enough to set it again.
    m_store = nullptr;
}

// The order matters: the connection, text and parameters are set before anything is counted, the
// binding gives the store its width before rows are made for it, and the placeholders exist before
// cells are attached to them.
void PartialLoader::open(const Connection& connection, const QString& sql, const Params& params, const QString& owner,
                         RowStore& store, Host host, std::optional<qint64> counted)
{
    clear();
    m_pageReads = 0;
    m_connection = &connection;
    m_sql = sql;
    m_params = params;
    m_owner = owner;
    m_host = std::move(host);
    const SqlDialect& dialect = connection.dialect();
    const Settings& s = m_settings;
    // counted afterwards only where another connection can read what this one does
    const bool countLater =
        !counted && s.countAfterFirstPage && !connection.connectionString().isEmpty() && m_host.context;
    if (counted)
        m_total = int(std::max<qint64>(*counted, 0)); // the caller has just counted these rows
    else if (!countLater)
        m_total = countNow();
    const QString text = firstPageText(dialect, sql);
    auto first = std::make_unique<RowStore>();
    SqlStatement statement(connection, text, owner);
    statement.fetch(params, *first, [this, &first, &store](const QList<FieldDef>& columns) {
        // The host sees the columns only here. The targets it returns are kept and reused for each
        // later page, for the lookup by key and for the filter's read.
        m_targets = m_host.bind(columns);
        for (ColumnTarget& t : m_targets)
            t.madeFromColumn = false; // typed once, for every page alike
        // The page was created before the width was known. Its rows must be as wide as the
        // store's, since the store will point straight at them.
        first->reset(store.width()); // binding gave the store the dataset's width
        return m_targets;
    });
    ++m_pageReads;
    if (!s.keyColumn.isEmpty()) {
        QStringList names;
        for (const SqlDialect::SortColumn& c : s.order)
            names << c.column;
        names << s.keyColumn;
        // Sort fields go in first and the key last; rowOfKey and the key-only paging take the key
        // from the back of the list.
        for (const QString& name : names) {
            const int field = m_host.fieldOf(name);
            if (field < 0)
                throw Error(dataText("Dataset \"%1\" has no column \"%2\" for partial loading").arg(owner, name));
            m_edgeFields.push_back(field);
        }
    }
    // Set only once the first page is read and the key and sort columns are found, so an open that
    // throws before this leaves the loader without a store and load answers null.
    m_store = &store;
    if (countLater) {
        // a short first page is every row; a full one is counted while it shows
        m_total = first->count();
        // With 50 rows to a page, 49 rows read are the whole result and need no count, while 50
        // may have more behind them.
        if (first->count() >= s.pageRows) {
            // begun once the events the opening posted are handled (a shown
            // list paints its first page among them): connecting for the
            // count does not compete with the first screen
            const quint64 serial = ++m_countSerial;
            m_countStart = std::make_unique<QTimer>();
            m_countStart->setSingleShot(true);
            QObject::connect(m_countStart.get(), &QTimer::timeout, m_host.context, [this, serial] {
                if (serial == m_countSerial)
                    startCount();
            });
            m_countStart->start(0);
        }
    }
    // Rounded up so that a part page counts: 101 rows at 50 to a page make 3 pages.
    const int pages = (m_total + s.pageRows - 1) / s.pageRows;
    m_firstEdge.assign(size_t(pages), QVariantList());
    m_lastEdge.assign(size_t(pages), QVariantList());
    store.appendPlaceholders(m_total);
    // The total and the page can come from separate statements and so may disagree; rows beyond
    // the total have no place in the store.
    const int rows = std::min(first->count(), m_total);
    for (int r = 0; r < rows; ++r)
        store.attach(r, first->row(r));
    if (!m_edgeFields.empty() && rows > 0) {
        m_firstEdge[0] = edgeOf(first->row(0));
        m_lastEdge[0] = edgeOf(first->row(rows - 1));
    }
    if (pages > 0) {
        // Only the pointer moves: the page's cells stay where they are, so those just attached to
        // the store remain valid. An empty result keeps no page.
        m_pages[0] = std::move(first);
        m_pageOrder.push_back(0);
    }
}

QString PartialLoader::firstPageText(const SqlDialect& dialect, const QString& sql) const
{
    const Settings& s = m_settings;
    if (s.keyColumn.isEmpty())
        return dialect.pageOf(sql, s.pageRows, 0);
    if (s.order.isEmpty())
        return dialect.keysetPage(sql, s.keyColumn, SqlDialect::KeysetPage::First, s.pageRows);
    return dialect.sortedPage(sql, s.order, s.keyColumn, SqlDialect::KeysetPage::First, s.pageRows);
}

// Runs on the open's own connection and blocks until the answer is there. A statement that returns
// no row counts as 0.
int PartialLoader::countNow() const
{
    RowStore counted(1);
    SqlStatement statement(*m_connection, m_connection->dialect().countRows(m_sql), m_owner);
    statement.fetch(m_params, counted, [](const QList<FieldDef>&) {
        return std::vector<ColumnTarget>{{0, FieldType::Integer, false}};
    });
    return counted.count() > 0 ? int(counted.row(0)[0].toLongLong()) : 0;
}

// Reads on a connection opened from the same connection string, so the open's connection stays
// free for pages meanwhile.
void PartialLoader::startCount()
{
    m_counting = std::make_unique<BackgroundRead>(m_connection->connectionString(),
                                                  m_connection->dialect().countRows(m_sql), m_params,
                                                  m_caption.isEmpty() ? m_owner : m_caption);
    const quint64 serial = m_countSerial;
    m_counting->whenFinished(m_host.context, [this, serial] {
        // News of an earlier open's count carries an older serial and is ignored. So is news of a
        // count that finishCount has already taken over, since it leaves m_counting empty.
        if (serial == m_countSerial && m_counting)
            finishCount();
    });
}

bool PartialLoader::countPending() const
{
    return m_counting || (m_countStart && m_countStart->isActive());
}

void PartialLoader::finishCount()
{
    if (m_countStart && m_countStart->isActive()) {
        // wanted before it began: counted here at once
        m_countStart->stop();
        addCounted(countNow());
        return;
    }
    if (!m_counting)
        return;
    // Taken out of the member before waiting, so that the finished notice, should it arrive during
    // the wait, finds nothing to do and the rows are not added twice.
    const std::unique_ptr<BackgroundRead> read = std::move(m_counting);
    const DataSet* rows = nullptr;
    try {
        rows = read->wait();
    } catch (const ServerSilentError&) {
        // the user gave up the wait: the rows past the first page are still
        // to be counted, not taken for none
        if (m_countStart)
            m_countStart->start(0);
        throw;
    }
    // a count the other connection could not make is made here
    addCounted(rows && rows->recordCount() > 0 ? int(rows->storedValue(0, 0).toLongLong()) : countNow());
}

// Appends what the count found beyond the rows already in the store. With 50 rows held and a total
// of 130, 80 placeholders are added; with a total of 48, none are and m_total stays 50. Either way
// m_total ends equal to the store's count, which rowOfKey and rowsPassing check before trusting
// positions.
void PartialLoader::addCounted(int total)
{
    const int first = m_store->count();
    const int added = std::max(0, total - first); // none when rows went since the first page
    m_total = first + added;
    const int pages = (m_total + m_settings.pageRows - 1) / m_settings.pageRows;
    m_firstEdge.resize(size_t(pages));
    m_lastEdge.resize(size_t(pages));
    m_store->appendPlaceholders(added);
    if (m_host.counted)
        m_host.counted(first);
}

// The values that fix a row's place in the order: sorted by one column with key 7, the list is
// that column's value, then 7. Without a key column it is empty.
QVariantList PartialLoader::edgeOf(const QVariant* cells) const
{
    QVariantList values;
    for (int field : m_edgeFields)
        values << cells[field];
    return values;
}

// At 50 rows to a page, row 120 belongs to page 2, which covers rows 100 to 149. The result can
// still be null when the server returned fewer rows than were counted.
QVariant* PartialLoader::load(int storeIndex)
{
    if (!enabled() || !m_store || m_reading || storeIndex < 0 || storeIndex >= m_store->count())
        return nullptr;
    const int page = storeIndex / m_settings.pageRows;
    if (m_pages.count(page) == 0) {
        // Attaching and calculating rows may lead the host to ask for another row. Such a nested
        // call gets null instead of starting a second read that could drop pages under the first;
        // the flag is cleared on failure too, or no page would load again.
        m_reading = true;
        try {
            readPage(page);
        } catch (...) {
            m_reading = false;
            throw;
        }
        m_reading = false;
    }
    return m_store->row(storeIndex);
}

// Cells are matched by address, not by position, so a pinned row lying in the page's range stays
// attached.
void PartialLoader::dropPage(int page)
{
    const auto it = m_pages.find(page);
    if (it == m_pages.end())
        return;
    // only the rows the page holds: a row the dataset made itself stays
    const RowStore& rows = *it->second;
    const int begin = page * m_settings.pageRows;
    const int end = std::min(m_store->count(), begin + m_settings.pageRows);
    for (int r = begin; r < end; ++r) {
        const QVariant* cells = m_store->row(r);
        for (int i = 0; cells && i < rows.count(); ++i) {
            if (rows.row(i) == cells) {
                m_store->detach(r);
                break;
            }
        }
    }
    // Erased only after detaching, as this frees the cells the store pointed at. The map and the
    // order list must hold the same pages: dropPages and readPage loop until the order list
    // shrinks.
    m_pages.erase(it);
    std::erase(m_pageOrder, page);
}

void PartialLoader::dropPages()
{
    if (!m_store)
        return;
    // Must come first: the pinned positions are valid only until the store's rows move.
    unpinRows();
    while (!m_pageOrder.empty())
        dropPage(m_pageOrder.front());
    // the edges belonged to the rows' old places; pages are found by offset until new ones are read
    const int pages = (m_store->count() + m_settings.pageRows) / m_settings.pageRows;
    m_firstEdge.assign(size_t(pages), QVariantList());
    m_lastEdge.assign(size_t(pages), QVariantList());
}

// A page read backwards keeps its rows in reverse, so the index within the page is not the store
// position. The position is found by looking for the same cells in the page's range of the store;
// a row no longer attached there is passed over.
std::optional<int> PartialLoader::rowInMemory(int keyField, const QVariant& key) const
{
    for (const auto& [page, rows] : m_pages) {
        for (int r = 0; r < rows->count(); ++r) {
            const QVariant& cell = rows->row(r)[keyField];
            if (cell == key) {
                const int at = page * m_settings.pageRows;
                for (int i = at; i < std::min(m_store->count(), at + m_settings.pageRows); ++i)
                    if (m_store->row(i) == rows->row(r))
                        return i;
            }
        }
    }
    return std::nullopt;
}

void PartialLoader::unpinRows()
{
    for (int at : m_pinnedAt) {
        if (at < m_store->count())
            m_store->detach(at);
        // a page in memory took its row off for the pinned one: it is read again
        dropPage(at / m_settings.pageRows);
    }
    m_pinnedAt.clear();
    m_pinned = RowStore();
}

// Reads the whole result once, tests each row after its calculated fields are filled, and attaches
// copies of those accepted. Later page reads leave the attached rows alone, and dropping a page
// does not touch them.
std::optional<std::vector<int>> PartialLoader::rowsPassing(const std::function<bool(const QVariant*)>& passes)
{
    if (!enabled() || !m_store || m_edgeFields.empty())
        return std::nullopt;
    // The total limits the statement below, so a count still pending would cut the filter off at
    // the first page.
    finishCount();
    if (m_store->count() != m_total)
        return std::nullopt;
    unpinRows();
    std::vector<int> passing;
    if (m_total == 0)
        return passing;
    // every row once, in the order of the pages; only the passing ones stay
    const Settings& s = m_settings;
    const SqlDialect& dialect = m_connection->dialect();
    const QString text =
        s.order.isEmpty() ? dialect.keysetPage(m_sql, s.keyColumn, SqlDialect::KeysetPage::First, m_total)
                          : dialect.sortedPage(m_sql, s.order, s.keyColumn, SqlDialect::KeysetPage::First, m_total);
    RowStore all(m_store->width());
    SqlStatement(*m_connection, text, m_owner).fetch(m_params, all, [this](const QList<FieldDef>&) {
        return m_targets;
    });
    const int rows = std::min(all.count(), m_total);
    for (int r = 0; r < rows; ++r) {
        QVariant* cells = all.row(r);
        if (m_host.calculate)
            m_host.calculate(cells);
        if (passes(cells))
            passing.push_back(r);
    }
    m_pinned.reset(m_store->width());
    m_pinned.reserve(int(passing.size()));
    for (int r : passing) {
        const QVariant* from = all.row(r);
        // Copied, calculated values included, so that the full read can be freed. The i-th pinned
        // row belongs at the i-th passing position.
        std::copy(from, from + m_store->width(), m_pinned.appendRow());
    }
    all = RowStore(); // the rows that did not pass go before the kept ones are attached
    giveBackFreedRows(m_total);
    for (size_t i = 0; i < passing.size(); ++i)
        m_store->attach(passing[i], m_pinned.row(int(i)));
    m_pinnedAt = passing;
    return passing;
}

// Works in three steps: look among the cached pages, fetch the row by its key to learn its sort
// values, then count the rows before it. With 12 rows before it, its position is 12.
std::optional<int> PartialLoader::rowOfKey(const QVariant& key)
{
    if (!enabled() || !m_store || m_edgeFields.empty() || m_store->count() != m_total)
        return std::nullopt;
    const int keyField = m_edgeFields.back();
    // a page in memory answers without the server
    if (const std::optional<int> held = rowInMemory(keyField, key))
        return held;
    if (countPending()) {
        // where a row lies past the first page needs every row counted
        finishCount();
        if (m_store->count() != m_total)
            return std::nullopt;
    }
    const SqlDialect& dialect = m_connection->dialect();
    Params params = m_params;
    params.add(kEdgeParam).setValue(key);
    RowStore found(m_store->width());
    SqlStatement(*m_connection, dialect.rowByKey(m_sql, m_settings.keyColumn, kEdgeParam), m_owner)
        .fetch(params, found, [this](const QList<FieldDef>&) { return m_targets; });
    if (found.count() == 0)
        return -1;
    const QVariantList edge = edgeOf(found.row(0));
    Params before = m_params;
    QString text;
    if (m_settings.order.isEmpty()) {
        before.add(kEdgeParam).setValue(edge.back());
        text = dialect.keysetPage(m_sql, m_settings.keyColumn, SqlDialect::KeysetPage::Before, m_total, kEdgeParam);
    } else {
        QList<bool> isNull;
        for (qsizetype i = 0; i < edge.size(); ++i) {
            const bool null = !edge[i].isValid() || edge[i].isNull();
            isNull << null;
            // A null has no parameter and is told to the dialect through the flags instead. The
            // number is the value's position, so edge values (null, 7) bind only `_page_edge1`.
            if (!null)
                before.add(kEdgeParam + QString::number(i)).setValue(edge[i]);
        }
        text = dialect.sortedPage(m_sql, m_settings.order, m_settings.keyColumn, SqlDialect::KeysetPage::Before,
                                  m_total, kEdgeParam, isNull);
    }
    RowStore counted(1);
    SqlStatement(*m_connection, dialect.countRows(text), m_owner).fetch(before, counted, [](const QList<FieldDef>&) {
        return std::vector<ColumnTarget>{{0, FieldType::Integer, false}};
    });
    const int position = counted.count() > 0 ? int(counted.row(0)[0].toLongLong()) : -1;
    // A position outside the store, as when rows were added on the server since the open, gives no
    // answer rather than a wrong row.
    return position >= 0 && position < m_total ? std::optional<int>(position) : std::nullopt;
}

// Picks the cheapest way to reach the page, reads it, attaches its rows and records its ends for
// the neighbours' sake.
void PartialLoader::readPage(int page)
{
    // the oldest pages make room; their rows are read again when needed
    while (int(m_pages.size()) >= m_settings.cachedPages && !m_pageOrder.empty())
        dropPage(m_pageOrder.front());
    const Settings& s = m_settings;
    const int count = m_store->count();
    const int pages = (count + s.pageRows - 1) / s.pageRows;
    if (int(m_firstEdge.size()) < pages) {
        m_firstEdge.resize(size_t(pages));
        m_lastEdge.resize(size_t(pages));
    }
    const int offset = page * s.pageRows;
    // The last page asks only for the rows it has: of 130 rows at 50 to a page, page 2 wants 30.
    // Read from the end, a full 50 would bring in 20 rows of page 1.
    const int wanted = std::min(s.pageRows, count - offset);
    Params params = m_params;
    const SqlDialect& dialect = m_connection->dialect();
    using Kind = SqlDialect::KeysetPage;
    Kind kind = Kind::Offset;
    QVariantList edge;
    if (!m_edgeFields.empty()) {
        // Going on from the previous page's last row is preferred, then back from the next page's
        // first row, then from the end of the list. Only a page with none of these is reached by
        // skipping rows. Edges outlive their pages, so a dropped neighbour still serves.
        if (page > 0 && !m_lastEdge[size_t(page - 1)].isEmpty()) {
            kind = Kind::After;
            edge = m_lastEdge[size_t(page - 1)];
        } else if (page + 1 < pages && !m_firstEdge[size_t(page + 1)].isEmpty()) {
            kind = Kind::Before;
            edge = m_firstEdge[size_t(page + 1)];
        } else if (page == pages - 1) {
            kind = Kind::Last;
        }
    }
    QString text;
    if (m_edgeFields.empty()) {
        text = dialect.pageOf(m_sql, s.pageRows, offset);
    } else if (s.order.isEmpty()) {
        if (!edge.isEmpty())
            params.add(kEdgeParam).setValue(edge.back());
        text = dialect.keysetPage(m_sql, s.keyColumn, kind, wanted, kEdgeParam, offset);
    } else {
        QList<bool> isNull;
        for (qsizetype i = 0; i < edge.size(); ++i) {
            const bool null = !edge[i].isValid() || edge[i].isNull();
            isNull << null;
            if (!null)
                params.add(kEdgeParam + QString::number(i)).setValue(edge[i]);
        }
        text = dialect.sortedPage(m_sql, s.order, s.keyColumn, kind, wanted, kEdgeParam, isNull, offset);
    }
    const bool reversed = kind == Kind::Before || kind == Kind::Last;
    auto rows = std::make_unique<RowStore>(m_store->width());
    SqlStatement statement(*m_connection, text, m_owner);
    statement.fetch(params, *rows, [this](const QList<FieldDef>&) { return m_targets; });
    ++m_pageReads;
    const int got = std::min(rows->count(), wanted);
    for (int r = 0; r < got; ++r) {
        const int at = offset + r;
        if (m_store->row(at))
            continue; // a row the dataset made itself
        // Backward reads bring the row nearest the edge, or the end, first. They are turned round
        // here: of 3 rows, the first place takes row 2 and the last takes row 0.
        QVariant* cells = rows->row(reversed ? got - 1 - r : r);
        m_store->attach(at, cells);
        if (m_host.calculate)
            m_host.calculate(cells);
    }
    // Taken from the store, not from the rows just read, so the edges are those of the rows that
    // really stand at the page's ends.
    if (!m_edgeFields.empty() && got > 0 && m_store->row(offset) && m_store->row(offset + got - 1)) {
        m_firstEdge[size_t(page)] = edgeOf(m_store->row(offset));
        m_lastEdge[size_t(page)] = edgeOf(m_store->row(offset + got - 1));
    }
    m_pages[page] = std::move(rows);
    m_pageOrder.push_back(page);
}

} // namespace vcrm
