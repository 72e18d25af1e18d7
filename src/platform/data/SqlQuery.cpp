/*
 * Runs SQL text with named parameters on a connection and puts the result in the dataset's row
 * store, either whole through a SqlStatement or in pages through m_loader. Opening, executing and
 * sending early start from runnable(), which settles the text and the parameters to use. Changing
 * the text or the connection closes the query first and drops what was learned about the old pair,
 * such as the result columns.
 */
#include "platform/data/SqlQuery.h"

#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/data/SqlStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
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
    // Closed while m_connection is still the one the rows and pages were read from.
    close();
    m_connection = connection;
    m_resultColumns.reset();
}

void SqlQuery::setSql(const QString& sql)
{
    close();
    // Setting the same text again still closes the query and parses the parameters, but keeps the
    // described columns.
    if (sql != m_sql)
        m_resultColumns.reset();
    m_sql = sql;
    m_params.parseSql(sql);
}

// A missing first occurrence means the name is unknown; a later one gets its own message, counted
// from 1: asking for occurrence 2 reports that there is no 3rd.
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
        // One name can carry only one value when bound, so differing occurrences need names of
        // their own in a rewritten text. m_sql and m_params stay as they are.
        m_params.separateOccurrences(m_sql, r.sql, r.params);
    }
    return r;
}

std::unique_ptr<pg::EarlyStatement> SqlQuery::sendOpenEarly() const
{
    // An active query sends nothing.
    if (!m_connection || !m_connection->isOpen() || !m_connection->pgHandle() || isActive())
        return nullptr;
    const Runnable run = runnable();
    QString text = run.sql;
    // The text must equal the one the paged open will send first, or the answer would not be
    // matched to it. A temporary loader with the same settings builds it, leaving the pages of
    // m_loader alone.
    if (isPartialLoad()) {
        PartialLoader pages;
        pages.setSettings(partialLoad());
        text = pages.firstPageText(m_connection->dialect(), run.sql);
    }
    return SqlStatement(*m_connection, text, displayName()).sendEarly(run.params);
}

QString SqlQuery::Runnable::key() const
{
    QString key = sql;
    for (int i = 0; i < params.count(); ++i) {
        const QVariant value = params.effective(i).value();
        key += QChar(0x1f);
        // The marker keeps a Null apart from an empty string and from the plain text "null".
        key += value.isNull() ? QStringLiteral("\x01null") : value.toString();
    }
    return key;
}

void SqlQuery::setCountedRows(qint64 rows)
{
    m_counted.emplace(runnable().key(), rows);
}

std::optional<qint64> SqlQuery::takeCountedRows(const Runnable& run)
{
    // Emptied before the comparison, so a count that does not match is dropped too and cannot
    // serve a later open.
    const auto counted = std::exchange(m_counted, std::nullopt);
    if (counted && counted->first == run.key())
        return counted->second;
    return std::nullopt;
}

void SqlQuery::requireConnection() const
{
    if (!m_connection || !m_connection->isOpen())
        throw Error(dataText("Dataset \"%1\" has no open connection").arg(displayName()));
}

void SqlQuery::doOpen()
{
    requireConnection();
    m_loader.clear(); // pages of an earlier open (a refresh does not close)
    const Runnable run = runnable();
    // Taken before the choice of reading mode: an open that reads everything also uses up the
    // count.
    const std::optional<qint64> counted = takeCountedRows(run);
    if (m_loader.enabled()) {
        m_loader.setCaption(caption());
        // The callbacks are the dataset's side of a paged read: matching columns to fields,
        // finding a field's index by name (-1 when there is none), calculating a row's fields and
        // announcing appended rows.
        m_loader.open(*m_connection, run.sql, run.params, displayName(), store(),
                      {[this](const QList<FieldDef>& columns) { return SqlStatement::targets(*this, bindColumns(columns)); },
                       [this](const QString& name) {
                           const Field* f = findField(name);
                           return f ? f->index() : -1;
                       },
                       [this](QVariant* cells) { calculateRow(cells); }, [this](int first) { storeRowsAppended(first); }, this},
                      counted);
        return;
    }
    // Here the whole result is read at once; retypeField corrects a computed column whose later
    // values turn out to need another type than the first suggested.
    SqlStatement statement(*m_connection, run.sql, displayName());
    statement.fetch(
        run.params, store(),
        [this](const QList<FieldDef>& columns) { return SqlStatement::targets(*this, bindColumns(columns)); },
        [this](int field, FieldType type) { retypeField(field, type); });
}

ChangedRows SqlQuery::execSql()
{
    requireConnection();
    const Runnable run = runnable();
    SqlStatement statement(*m_connection, run.sql, displayName());
    return statement.execute(run.params);
}

const QList<FieldDef>& SqlQuery::resultColumns()
{
    requireConnection();
    // Describes m_sql itself, not the runnable text, since no values are involved. The returned
    // reference holds until the text or the connection is set.
    if (!m_resultColumns)
        m_resultColumns = SqlStatement(*m_connection, m_sql, displayName()).describe();
    return *m_resultColumns;
}

// --- partial loading

void SqlQuery::setPartialLoad(int pageRows, const QString& keyColumn, int cachedPages,
                              const QList<SqlDialect::SortColumn>& order)
{
    // The settings are replaced as a whole, so the counting choice is carried over from the old
    // ones.
    m_loader.setSettings({pageRows, keyColumn, cachedPages, order, m_loader.settings().countAfterFirstPage});
}

void SqlQuery::setCountAfterFirstPage(bool later)
{
    PartialLoader::Settings s = m_loader.settings();
    s.countAfterFirstPage = later;
    m_loader.setSettings(std::move(s));
}

void SqlQuery::doClose()
{
    m_loader.clear();
}

QVariant* SqlQuery::loadRow(int storeIndex)
{
    return m_loader.load(storeIndex);
}

// Answers only for the key column of a paged query; for another field, or without paging, nullopt
// says that the loader cannot tell.
std::optional<int> SqlQuery::keyedStoreRow(int field, const QVariant& value)
{
    const Field* key = m_loader.enabled() ? findField(m_loader.keyColumn()) : nullptr;
    if (!key || key->index() != field)
        return std::nullopt;
    return m_loader.rowOfKey(value);
}

void SqlQuery::masterChanged(const DataSet& master)
{
    // The values go in before the reopen, because doOpen reads them from m_params.
    applyMasterValues(m_params, master);
    reopen();
}

} // namespace vcrm

#include "moc_SqlQuery.cpp"
