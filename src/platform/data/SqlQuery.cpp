#include "platform/data/SqlQuery.h"

#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/data/SqlStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/util/Error.h"

#include <algorithm>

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

Param& SqlQuery::paramByName(const QString& name, int occurrence)
{
    Param* p = m_params.find(name, occurrence);
    if (!p && occurrence == 0)
        throw Error(dataText("Parameter \"%1\" not found in dataset \"%2\"").arg(name, displayName()));
    if (!p)
        throw Error(dataText("Parameter \"%1\" occurs %2 times in dataset \"%3\", not %4")
                        .arg(name)
                        .arg(m_params.occurrenceCount(name))
                        .arg(displayName())
                        .arg(occurrence + 1));
    return *p;
}

Param& SqlQuery::paramAt(int index)
{
    if (index < 0 || index >= m_params.count())
        throw Error(dataText("Parameter index %1 is out of range in dataset \"%2\" (%3 parameters)")
                        .arg(index)
                        .arg(displayName())
                        .arg(m_params.count()));
    return m_params.at(index);
}

SqlQuery::Runnable SqlQuery::runnable() const
{
    Runnable r;
    if (!m_params.occurrencesDiffer()) {
        r.sql = m_sql;
        r.params = m_params;
    } else {
        m_params.separateOccurrences(m_sql, r.sql, r.params);
    }
    return r;
}

void SqlQuery::requireConnection() const
{
    if (!m_connection || !m_connection->isOpen())
        throw Error(dataText("Dataset \"%1\" has no open connection").arg(displayName()));
}

void SqlQuery::doOpen()
{
    requireConnection();
    if (m_pageRows > 0) {
        openPartially();
        return;
    }
    doClose(); // pages of an earlier partial open (a refresh does not close)
    m_pageReads = 0;
    const Runnable run = runnable();
    SqlStatement statement(*m_connection, run.sql, displayName());
    statement.fetch(
        run.params, store(),
        [this](const QList<FieldDef>& columns) { return SqlStatement::targets(*this, bindColumns(columns)); },
        [this](int field, FieldType type) { retypeField(field, type); });
}

qint64 SqlQuery::execSql()
{
    requireConnection();
    const Runnable run = runnable();
    SqlStatement statement(*m_connection, run.sql, displayName());
    return statement.execute(run.params);
}

// --- partial loading

namespace {

const QString kPageKeyParam = QStringLiteral("_page_key");

} // namespace

void SqlQuery::setPartialLoad(int pageRows, const QString& keyColumn, int cachedPages)
{
    m_pageRows = qMax(0, pageRows);
    m_keyColumn = keyColumn;
    m_cachedPages = qMax(2, cachedPages); // the page just read and the one before stay
}

void SqlQuery::doClose()
{
    m_pages.clear();
    m_pageOrder.clear();
    m_firstKey.clear();
    m_lastKey.clear();
    m_total = 0;
}

void SqlQuery::openPartially()
{
    doClose();
    m_pageReads = 0;
    const Runnable run = runnable();
    const SqlDialect& dialect = m_connection->dialect();
    {
        RowStore counted(1);
        SqlStatement statement(*m_connection, dialect.countRows(run.sql), displayName());
        statement.fetch(run.params, counted, [](const QList<FieldDef>&) {
            return std::vector<ColumnTarget>{{0, FieldType::Integer, false}};
        });
        m_total = counted.count() > 0 ? int(counted.row(0)[0].toLongLong()) : 0;
    }
    auto first = std::make_unique<RowStore>();
    const QString text = m_keyColumn.isEmpty()
                             ? dialect.pageOf(run.sql, m_pageRows, 0)
                             : dialect.keysetPage(run.sql, m_keyColumn, SqlDialect::KeysetPage::First, m_pageRows);
    SqlStatement statement(*m_connection, text, displayName());
    statement.fetch(run.params, *first, [this, &first](const QList<FieldDef>& columns) {
        m_columnFields = bindColumns(columns);
        first->reset(fieldCount());
        std::vector<ColumnTarget> targets = SqlStatement::targets(*this, m_columnFields);
        for (ColumnTarget& t : targets)
            t.madeFromColumn = false; // typed once, for every page alike
        return targets;
    });
    ++m_pageReads;
    m_keyField = -1;
    if (!m_keyColumn.isEmpty()) {
        const Field* key = findField(m_keyColumn);
        if (!key)
            throw Error(dataText("Dataset \"%1\" has no key column \"%2\" for partial loading")
                            .arg(displayName(), m_keyColumn));
        m_keyField = key->index();
    }
    const int pages = (m_total + m_pageRows - 1) / m_pageRows;
    m_firstKey.assign(size_t(pages), QVariant());
    m_lastKey.assign(size_t(pages), QVariant());
    store().appendPlaceholders(m_total);
    const int rows = std::min(first->count(), m_total);
    for (int r = 0; r < rows; ++r)
        store().attach(r, first->row(r));
    if (m_keyField >= 0 && rows > 0) {
        m_firstKey[0] = first->row(0)[m_keyField];
        m_lastKey[0] = first->row(rows - 1)[m_keyField];
    }
    if (pages > 0) {
        m_pages[0] = std::move(first);
        m_pageOrder.push_back(0);
    }
}

QVariant* SqlQuery::loadRow(int storeIndex)
{
    if (m_pageRows <= 0 || m_reading || storeIndex < 0 || storeIndex >= m_total)
        return nullptr;
    const int page = storeIndex / m_pageRows;
    if (m_pages.count(page) == 0) {
        m_reading = true;
        try {
            readPage(page);
        } catch (...) {
            m_reading = false;
            throw;
        }
        m_reading = false;
    }
    return store().row(storeIndex);
}

void SqlQuery::readPage(int page)
{
    // the oldest pages make room; their rows are read again when needed
    while (int(m_pages.size()) >= m_cachedPages && !m_pageOrder.empty()) {
        const int old = m_pageOrder.front();
        m_pageOrder.erase(m_pageOrder.begin());
        const int begin = old * m_pageRows, end = std::min(m_total, begin + m_pageRows);
        for (int r = begin; r < end; ++r)
            store().detach(r);
        m_pages.erase(old);
    }
    const int pages = int(m_firstKey.size());
    const int offset = page * m_pageRows;
    const int wanted = std::min(m_pageRows, m_total - offset);
    Runnable run = runnable();
    const SqlDialect& dialect = m_connection->dialect();
    using Kind = SqlDialect::KeysetPage;
    QString text;
    bool reversed = false;
    if (m_keyField < 0) {
        text = dialect.pageOf(run.sql, m_pageRows, offset);
    } else if (page > 0 && m_lastKey[size_t(page - 1)].isValid()) {
        text = dialect.keysetPage(run.sql, m_keyColumn, Kind::After, wanted, kPageKeyParam);
        run.params.add(kPageKeyParam).setValue(m_lastKey[size_t(page - 1)]);
    } else if (page + 1 < pages && m_firstKey[size_t(page + 1)].isValid()) {
        text = dialect.keysetPage(run.sql, m_keyColumn, Kind::Before, wanted, kPageKeyParam);
        run.params.add(kPageKeyParam).setValue(m_firstKey[size_t(page + 1)]);
        reversed = true;
    } else if (page == pages - 1) {
        text = dialect.keysetPage(run.sql, m_keyColumn, Kind::Last, wanted);
        reversed = true;
    } else {
        text = dialect.keysetPage(run.sql, m_keyColumn, Kind::Offset, wanted, QString(), offset);
    }
    auto rows = std::make_unique<RowStore>(fieldCount());
    SqlStatement statement(*m_connection, text, displayName());
    statement.fetch(run.params, *rows, [this](const QList<FieldDef>&) {
        std::vector<ColumnTarget> targets = SqlStatement::targets(*this, m_columnFields);
        for (ColumnTarget& t : targets)
            t.madeFromColumn = false;
        return targets;
    });
    ++m_pageReads;
    const int got = std::min(rows->count(), wanted);
    for (int r = 0; r < got; ++r) {
        QVariant* cells = rows->row(reversed ? got - 1 - r : r);
        store().attach(offset + r, cells);
        calculateRow(cells);
    }
    if (m_keyField >= 0 && got > 0) {
        m_firstKey[size_t(page)] = store().row(offset)[m_keyField];
        m_lastKey[size_t(page)] = store().row(offset + got - 1)[m_keyField];
    }
    m_pages[page] = std::move(rows);
    m_pageOrder.push_back(page);
}

void SqlQuery::masterChanged(const DataSet& master)
{
    applyMasterValues(m_params, master);
    reopen();
}

} // namespace vcrm

#include "moc_SqlQuery.cpp"
