/*
 * Fills an in-memory table with the rows of a provider query. doOpen picks one source for them, in
 * this order: the columns alone, a background read, the memory table's own open when there is no
 * provider, rows the provider holds already, pages through the partial loader, or one full fetch.
 * Wherever a provider's columns are used they go through bindColumns, which empties the store and
 * tells which field takes which column, so it has to run before cells are written. openWhile and
 * readInBackground only prepare an open; the next doOpen takes what they left.
 */
#include "platform/data/ClientDataSet.h"

#include "platform/data/BackgroundRead.h"
#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/SqlStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/util/Error.h"

namespace vcrm {

ClientDataSet::ClientDataSet(QObject* parent)
    : MemTable(parent)
{
}

ClientDataSet::~ClientDataSet() = default;

void ClientDataSet::setProvider(SqlQuery* query)
{
    // Closed while the former provider is still set, so the close hooks see the data set as it was
    // opened.
    close();
    m_background.reset(); // rows of the former provider's statement
    m_provider = query;
}

void ClientDataSet::readInBackground(const QString& connectionString)
{
    if (!m_provider)
        throw Error(dataText("Dataset \"%1\" has no provider").arg(displayName()));
    close();
    // The text and the parameter values are taken here once; values set afterwards do not reach
    // this read.
    const SqlQuery::Runnable run = m_provider->runnable();
    m_background = std::make_unique<BackgroundRead>(connectionString, run.sql, run.params, caption());
}

void ClientDataSet::openWhile(const std::function<void()>& work)
{
    // Nothing is left to open, so no statement is sent and the work simply runs.
    if (isActive()) {
        if (work)
            work();
        return;
    }
    sendOpenEarly();
    try {
        if (work)
            work();
    } catch (...) {
        // Dropped here so that a later open cannot take an answer that was meant for this one.
        m_early.reset();
        throw;
    }
    open();
    m_early.reset(); // not taken when `work` opened the data set itself
}

void ClientDataSet::sendOpenEarly()
{
    m_early.reset();
    m_early = sendOpenAhead();
}

std::unique_ptr<pg::EarlyStatement> ClientDataSet::sendOpenAhead() const
{
    // An open data set or an active provider leaves no statement for the open to run, and a
    // pending background read needs one only if that read fails.
    if (!m_provider || isActive() || m_background || m_provider->isActive())
        return nullptr;
    return m_provider->sendOpenEarly();
}

Params& ClientDataSet::params()
{
    if (!m_provider)
        throw Error(dataText("Dataset \"%1\" has no provider").arg(displayName()));
    return m_provider->params();
}

Param& ClientDataSet::paramByName(const QString& name)
{
    Param* p = params().find(name);
    if (!p)
        throw Error(dataText("Parameter \"%1\" not found in dataset \"%2\"").arg(name, displayName()));
    return *p;
}

void ClientDataSet::openWithoutRows()
{
    if (!m_provider)
        throw Error(dataText("Dataset \"%1\" has no provider").arg(displayName()));
    // doOpen reads this flag. It is put back on both ways out, so a later refresh reads the rows
    // again.
    m_withoutRows = true;
    try {
        open();
    } catch (...) {
        m_withoutRows = false;
        throw;
    }
    m_withoutRows = false;
}

void ClientDataSet::doOpen()
{
    // taken by the statement that reads the same rows, else thrown away on the way out
    const std::unique_ptr<pg::EarlyStatement> early = std::move(m_early);
    if (m_withoutRows) {
        m_loader.clear();
        bindColumns(m_provider->resultColumns());
        return;
    }
    if (m_background) {
        // Moved out of the member, so one read serves one open: a refresh after it goes to the
        // provider.
        const std::unique_ptr<BackgroundRead> read = std::move(m_background);
        if (DataSet* rows = read->wait()) {
            fillRowsFrom(*rows, true);
            return;
        }
        // the read failed: the provider reads the rows, or tells why
    }
    if (!m_provider) {
        MemTable::doOpen();
        return;
    }
    if (m_provider->isActive()) { // the provider has read its rows already
        // Copied, not taken: the provider goes on holding its rows.
        fillRowsFrom(*m_provider, false);
        return;
    }
    Connection* connection = m_provider->connection();
    if (!connection || !connection->isOpen())
        throw Error(dataText("Dataset \"%1\" has no open connection").arg(displayName()));
    const SqlQuery::Runnable run = m_provider->runnable();
    const std::optional<qint64> counted = m_provider->takeCountedRows(run);
    m_loader.clear(); // pages of an earlier open (a refresh does not close)
    if (m_provider->isPartialLoad()) {
        m_loader.setSettings(m_provider->partialLoad());
        m_loader.setCaption(caption());
        // The loader fills this data set's store and calls back for what it cannot do itself:
        // turning columns into fields, finding a field's index by name (-1 for none), calculating
        // a row's cells and announcing appended rows.
        m_loader.open(*connection, run.sql, run.params, displayName(), store(),
                      {[this](const QList<FieldDef>& columns) { return SqlStatement::targets(*this, bindColumns(columns)); },
                       [this](const QString& name) {
                           const Field* f = findField(name);
                           return f ? f->index() : -1;
                       },
                       [this](QVariant* cells) { calculateRow(cells); }, [this](int first) { storeRowsAppended(first); }, this},
                      counted);
        return;
    }
    SqlStatement statement(*connection, run.sql, displayName());
    // The second callback changes a field's type during the fetch; retypeField then also converts
    // the cells stored so far.
    statement.fetch(
        run.params, store(),
        [this](const QList<FieldDef>& columns) { return SqlStatement::targets(*this, bindColumns(columns)); },
        [this](int field, FieldType type) { retypeField(field, type); });
}

void ClientDataSet::doClose()
{
    // The pages go first, because close() empties the store they belong to right after this.
    m_loader.clear();
    MemTable::doClose();
}

QVariant* ClientDataSet::loadRow(int storeIndex)
{
    return m_loader.load(storeIndex);
}

std::optional<int> ClientDataSet::keyedStoreRow(int field, const QVariant& value)
{
    // Only the loader's key column can be looked up this way; for another field, or without
    // partial loading, there is no answer.
    const Field* key = m_loader.enabled() ? findField(m_loader.keyColumn()) : nullptr;
    if (!key || key->index() != field)
        return std::nullopt;
    return m_loader.rowOfKey(value);
}

std::optional<std::vector<int>> ClientDataSet::storeRowsPassing(const std::function<bool(const QVariant*)>& passes)
{
    return m_loader.rowsPassing(passes);
}

void ClientDataSet::fillRowsFrom(DataSet& source, bool take)
{
    QList<FieldDef> columns;
    std::vector<int> sourceFields;
    for (int i = 0; i < source.fieldCount(); ++i) {
        // Calculated fields are not carried over: open() and refresh() fill this data set's own
        // after doOpen.
        if (!source.field(i).isCalculated()) {
            columns.append(source.field(i).def());
            sourceFields.push_back(i);
        }
    }
    const std::vector<int> map = bindColumns(columns);
    // taken only where the source's values lie field by field as ours will
    bool alike = take && int(map.size()) == source.fieldCount() && fieldCount() == source.fieldCount()
                 && storeOf(source).width() == store().width();
    // Source fields Id, Name bound to own fields Id, Name give the map 0, 1 and the rows are taken
    // whole. Own fields declared as Name, Id give 1, 0, and the values are copied one by one.
    for (size_t c = 0; c < map.size() && alike; ++c)
        alike = map[c] == int(c);
    if (alike) {
        store().takeRows(storeOf(source));
        return;
    }
    // Copying goes by the source's visible rows, so rows its filter hides are not copied.
    const int rows = source.recordCount();
    store().reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariant* cells = store().appendRow();
        for (size_t c = 0; c < map.size(); ++c) {
            if (map[c] >= 0)
                cells[map[c]] = source.storedValue(r, sourceFields[c]);
        }
    }
}

void ClientDataSet::masterChanged(const DataSet& master)
{
    if (!m_provider)
        return;
    // The values are set before the provider is closed and this data set reopened. Were the
    // provider left active, doOpen would copy the rows it holds instead of running the statement
    // with the new values.
    applyMasterValues(m_provider->params(), master);
    m_provider->close(); // its rows belong to the previous master record
    reopen();
}

} // namespace vcrm

#include "moc_ClientDataSet.cpp"
