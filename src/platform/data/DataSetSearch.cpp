// Search part of DataSet: the filtered view, Locate and Lookup.
#include "platform/data/DataSet.h"

#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/data/FilterExpression.h"
#include "platform/util/Error.h"

namespace vcrm {

namespace {

// Reads a field of a row that is not the current one (filter, calculation)
// by pointing the fields at it for the duration.
class EvalRowScope
{
public:
    // Saves the slot's old pointer before replacing it, so scopes can nest. The destructor puts it
    // back even when the evaluation throws.
    EvalRowScope(const QVariant*& slot, const QVariant* row)
        : m_slot(slot), m_previous(slot)
    {
        m_slot = row;
    }
    ~EvalRowScope() { m_slot = m_previous; }

private:
    const QVariant*& m_slot;
    const QVariant* m_previous;
};

// One key of a search, its value converted once to the field's stored form.
struct SearchKey
{
    // Index of the field in the dataset, also used to pick the cell within a row.
    int field = -1;
    FieldType type = FieldType::String;
    // An invalid QVariant stands for a Null key.
    QVariant value;
    // Set when both the key's stored value and its field type are text; only then do the case and
    // partial options apply.
    bool textual = false;
    qlonglong integer = 0;
    // Marks that integer holds the key's value, so cells can be compared as plain numbers without
    // going through QVariant.
    bool fastInteger = false;
};

// Null matches only Null, which is settled before any typed comparison. The static_casts rely on
// the type checks just before them or, for the wanted text, on textual having been set from the
// value's type.
bool keyMatches(const SearchKey& key, const QVariant& cell, DataSet::LocateOptions options)
{
    if (!key.value.isValid())
        return !cell.isValid();
    if (!cell.isValid())
        return false;
    if (key.fastInteger && cell.typeId() == QMetaType::LongLong)
        return *static_cast<const qlonglong*>(cell.constData()) == key.integer;
    if (key.textual && cell.typeId() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(cell.constData());
        const QString& wanted = *static_cast<const QString*>(key.value.constData());
        const Qt::CaseSensitivity cs = options.testFlag(DataSet::CaseInsensitive) ? Qt::CaseInsensitive
                                                                                 : Qt::CaseSensitive;
        // With PartialKey, "Smi" finds "Smith"; "smi" finds it only when CaseInsensitive is set as
        // well.
        if (options.testFlag(DataSet::PartialKey))
            return text.startsWith(wanted, cs);
        return text.compare(wanted, cs) == 0;
    }
    return fieldvalue::equal(key.type, cell, key.value);
}

} // namespace

// Turns a visible row into a store row. With m_view {2, 5, 9}, visible row 1 is store row 5. There
// is no range check, so callers must keep row between 0 and visibleCount() - 1.
int DataSet::storeIndex(int row) const
{
    return m_viewActive ? m_view[size_t(row)] : row;
}

int DataSet::visibleCount() const
{
    return m_viewActive ? int(m_view.size()) : m_store.count();
}

// The expression and the predicate must both accept the row. The expression reads the cells
// directly, while the predicate receives the dataset itself, so its fields have to be pointed at
// this row first.
bool DataSet::rowPasses(const QVariant* cells) const
{
    if (!m_filtered)
        return true;
    if (m_filterExpr && !m_filterExpr->matches(cells))
        return false;
    if (m_filterPredicate) {
        EvalRowScope scope(m_evalRow, cells);
        return m_filterPredicate(*this);
    }
    return true;
}

// Recomputes which store rows are visible. m_viewActive stays false until the new list is
// complete, so an exception on the way leaves no partial view; changeFilter then rebuilds the
// previous one.
void DataSet::rebuildView()
{
    m_view.clear();
    m_viewActive = false;
    // Without any criterion the view stays inactive and rows map one to one to the store, which
    // avoids a list holding every index.
    if (!m_filtered || (!m_filterExpr && !m_filterPredicate))
        return;
    // setFilter can create the expression while the dataset is closed, so it is tied to the fields
    // here, before the first match.
    if (m_filterExpr)
        m_filterExpr->bind(*this);
    // a long list read a page at a time is filtered in one reading, not a
    // statement for each of its pages
    if (std::optional<std::vector<int>> passing =
            storeRowsPassing([this](const QVariant* cells) { return rowPasses(cells); })) {
        m_view = std::move(*passing);
        m_viewActive = true;
        return;
    }
    std::vector<int> view;
    view.reserve(size_t(m_store.count()));
    for (int i = 0; i < m_store.count(); ++i) {
        const QVariant* cells = cellsOf(i);
        // A row whose cells cannot be had is left out of the view.
        if (cells && rowPasses(cells))
            view.push_back(i);
    }
    m_view = std::move(view);
    m_viewActive = true;
}

// After the filter changed the cursor goes to the first row, as the platform
// does.
void DataSet::viewChanged()
{
    // The cursor and both end flags are set before the notifications, so listeners already find
    // the new position. An empty view has cursor -1 and is at both its beginning and its end.
    const int count = visibleCount();
    m_cursor = count > 0 ? 0 : -1;
    m_bof = true;
    m_eof = count == 0;
    notifyReset();
    Q_EMIT afterScroll();
}

// Applies a filter change to an open, filtered dataset; `flip` makes the
// change and, called again, undoes it, so a failing filter leaves the
// previous one in force.
void DataSet::changeFilter(const std::function<void()>& flip)
{
    // Runs before the flip, so if a pending edit cannot be settled and this throws, the filter is
    // still untouched.
    checkBrowseMode();
    flip();
    try {
        rebuildView();
    } catch (...) {
        // The second flip restores the old filter and the rebuild restores its rows. The error
        // then goes on to the caller, and viewChanged is skipped, so the cursor is not reset.
        flip();
        rebuildView();
        throw;
    }
    viewChanged();
}

// The expression is built before any member changes, so a text it rejects by throwing leaves the
// current filter alone. Blank text means no expression.
void DataSet::setFilter(const QString& text)
{
    std::shared_ptr<FilterExpression> expr;
    if (!text.trimmed().isEmpty())
        expr = std::make_shared<FilterExpression>(text);
    // Swapping is its own inverse, as changeFilter needs: after one call expr holds the old
    // expression, and a second call puts it back.
    if (isActive() && m_filtered)
        changeFilter([&] { std::swap(m_filterExpr, expr); });
    else
        m_filterExpr = std::move(expr);
    // Assigned last, so after a failed change the text still belongs to the expression in force.
    m_filterText = text;
}

void DataSet::setFilterPredicate(FilterPredicate predicate)
{
    if (isActive() && m_filtered)
        changeFilter([&] { std::swap(m_filterPredicate, predicate); });
    else
        m_filterPredicate = std::move(predicate);
}

void DataSet::setFiltered(bool filtered)
{
    // This check also makes the toggle below correct: past it, negating m_filtered always gives
    // the requested value.
    if (filtered == m_filtered)
        return;
    if (isActive())
        changeFilter([this] { m_filtered = !m_filtered; });
    else
        m_filtered = filtered;
}

// Splits names such as "A; B" at semicolons and trims each part. Empty parts are dropped, and a
// text that yields no names at all is an error.
std::vector<int> DataSet::keyFieldIndexes(const QString& names) const
{
    std::vector<int> indexes;
    const QStringList parts = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& name : parts)
        indexes.push_back(fieldByName(name.trimmed()).index());
    if (indexes.empty())
        throwUnknownField(names);
    return indexes;
}

// Returns the first visible row on which every key matches, or -1. The values are converted once
// up front, so the row loops compare stored forms only.
int DataSet::findRow(const std::vector<int>& fields, const QVariantList& values, LocateOptions options) const
{
    if (int(fields.size()) != values.size())
        throw Error(dataText("Dataset \"%1\": %2 key fields but %3 key values")
                        .arg(displayName()).arg(fields.size()).arg(values.size()));
    std::vector<SearchKey> keys;
    for (size_t k = 0; k < fields.size(); ++k) {
        SearchKey key;
        key.field = fields[k];
        key.type = field(key.field).dataType();
        const auto stored = fieldvalue::toStorage(key.type, values[int(k)]);
        if (!stored)
            return -1; // a value of another type matches no row
        key.value = *stored;
        key.textual = key.value.typeId() == QMetaType::QString
                      && (key.type == FieldType::String || key.type == FieldType::Memo);
        key.fastInteger = key.value.typeId() == QMetaType::LongLong;
        if (key.fastInteger)
            key.integer = key.value.toLongLong();
        keys.push_back(std::move(key));
    }
    // keyedStoreRow answers in store rows, which equal visible rows only while no view is active.
    const bool keyed = keys.size() == 1 && keys[0].fastInteger && !m_viewActive;
    std::optional<int> keyedRow;
    if (keyed) // the rows' source may know where the row lies (waiting for a count itself when it must)
        keyedRow = const_cast<DataSet*>(this)->keyedStoreRow(keys[0].field, keys[0].value);
    if (keyedRow)
        return *keyedRow;
    // Must come before visibleCount(), or the loops would stop at a count that is not final. The
    // const_cast is needed because a search is const but may have to complete the row count.
    if (rowCountPending()) // every row is searched
        const_cast<DataSet*>(this)->finishRowCount();
    const int count = visibleCount();
    if (keys.size() == 1 && keys[0].fastInteger) { // the common id search, kept tight
        const int f = keys[0].field;
        const qlonglong wanted = keys[0].integer;
        for (int row = 0; row < count; ++row) {
            const QVariant* cells = cellsOf(storeIndex(row));
            // A row without available cells cannot match and is skipped, without ending the
            // search.
            if (!cells)
                continue;
            const QVariant& cell = cells[f];
            if (cell.typeId() == QMetaType::LongLong && *static_cast<const qlonglong*>(cell.constData()) == wanted)
                return row;
        }
        return -1;
    }
    for (int row = 0; row < count; ++row) {
        const QVariant* cells = cellsOf(storeIndex(row));
        if (!cells)
            continue;
        bool all = true;
        for (const SearchKey& key : keys) {
            if (!keyMatches(key, cells[key.field], options)) {
                all = false;
                break;
            }
        }
        if (all)
            return row;
    }
    return -1;
}

// A list is spread over the keys only when there are several. Two keys with the single value 5
// give a list of one, which findRow rejects as a count mismatch.
static QVariantList keyValueList(const QVariant& values, size_t count)
{
    if (count > 1 && values.typeId() == QMetaType::QVariantList)
        return values.toList();
    return QVariantList{values};
}

bool DataSet::locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options)
{
    requireActive("Locate");
    // Settles a pending edit before searching, since that can change the rows and a row number
    // found earlier might no longer fit.
    checkBrowseMode();
    const std::vector<int> fields = keyFieldIndexes(keyFields);
    const int row = findRow(fields, keyValueList(keyValues, fields.size()), options);
    if (row < 0)
        return false;
    moveTo(row, true);
    return true;
}

// Searches like locate but neither settles a pending edit nor moves the cursor; its empty options
// mean whole, case-sensitive matches.
int DataSet::rowOf(const QString& keyFields, const QVariant& keyValues) const
{
    requireActive("Locate");
    const std::vector<int> fields = keyFieldIndexes(keyFields);
    return findRow(fields, keyValueList(keyValues, fields.size()), {});
}

// Reads from the found row without moving the cursor. One result field gives its plain value,
// several give a list in the order of resultFields, and no match gives an invalid QVariant.
QVariant DataSet::lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields) const
{
    requireActive("Lookup");
    const std::vector<int> fields = keyFieldIndexes(keyFields);
    const std::vector<int> results = keyFieldIndexes(resultFields);
    const int row = findRow(fields, keyValueList(keyValues, fields.size()), {});
    if (row < 0)
        return QVariant();
    const QVariant* cells = cellsOf(storeIndex(row));
    if (!cells)
        return QVariant();
    if (results.size() == 1)
        return fieldvalue::typed(field(results[0]).dataType(), cells[results[0]]);
    QVariantList list;
    for (int r : results)
        list.append(fieldvalue::typed(field(r).dataType(), cells[r]));
    return list;
}

} // namespace vcrm
