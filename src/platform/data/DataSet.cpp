/*
 * Keeps the rows, fields, cursor and notifications of a data set, while subclasses supply the rows
 * through doOpen. open() and refresh() load the store, fill the calculated fields and rebuild the
 * view; the cursor counts visible rows, which storeIndex turns into store rows. While
 * notifications are held back, changes are only remembered, and enableControls sends them as one
 * reset. A guard per thread refuses a second read of a data set that is still being read, and work
 * posted with postAfterReads waits until the thread reads nothing.
 */
#include "platform/data/DataSet.h"

#include "platform/data/AfterReads.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSource.h"
#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/data/FilterExpression.h"
#include "platform/data/Params.h"
#include "platform/util/Error.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace vcrm {

namespace {

// The datasets this thread is reading rows into. A read may wait for a
// database server while events go through (the server's wait window), and
// the work they run may ask the same dataset to read again: that would read
// into the rows half read (each row twice), so it is refused before anything
// changes.
thread_local QSet<const DataSet*> t_readingRows;

// Work posted to run once this thread's reads have ended.
struct AfterReads
{
    // Becomes null when the object is destroyed; its waiting work is then dropped.
    QPointer<QObject> context;
    std::function<void()> work;
};
// Filled by work that came up during a read, emptied when the thread's last read ends.
thread_local std::vector<AfterReads> t_afterReads;

// Runs the work from the event loop of the context's thread. If that thread is reading at that
// moment, the work is parked in t_afterReads, and the end of the last read posts it anew.
void postAfterReadsTo(const QPointer<QObject>& context, std::function<void()> work)
{
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context.data(),
        [context, work = std::move(work)]() mutable {
            // a read that started meanwhile is waited for in its turn
            if (!t_readingRows.isEmpty()) {
                t_afterReads.push_back({context, std::move(work)});
                return;
            }
            work();
        },
        Qt::QueuedConnection);
}

// Marks a data set as being read for as long as the guard lives. Reads of different data sets may
// nest on one thread.
class ReadingRows
{
public:
    explicit ReadingRows(const DataSet& data)
        : m_data(&data)
    {
        // Thrown before the mark is set: the destructor of a guard that failed to construct does
        // not run, so the mark of the outer read stays in place.
        if (t_readingRows.contains(m_data))
            throw Error(dataText("Dataset \"%1\" is still being read; try again when it has been read")
                            .arg(data.displayName()));
        t_readingRows.insert(m_data);
    }
    ~ReadingRows()
    {
        t_readingRows.remove(m_data);
        // While another data set is still being read the work stays parked; the guard that ends
        // last posts it.
        if (!t_readingRows.isEmpty() || t_afterReads.empty())
            return;
        std::vector<AfterReads> waiting;
        // Taken out before posting, so that the list starts empty for work that has to be parked
        // again.
        waiting.swap(t_afterReads);
        for (AfterReads& after : waiting)
            postAfterReadsTo(after.context, std::move(after.work));
    }
    ReadingRows(const ReadingRows&) = delete;
    ReadingRows& operator=(const ReadingRows&) = delete;

private:
    const DataSet* m_data;
};

} // namespace

void postAfterReads(QObject* context, std::function<void()> work)
{
    // The work is queued even when no read is going on, so it does not run before this call
    // returns.
    postAfterReadsTo(QPointer<QObject>(context), std::move(work));
}

DataSet::DataSet(QObject* parent)
    : QObject(parent)
{
}

DataSet::~DataSet()
{
    // a large list's rows go back to the system with it (a closed section's list)
    const int freed = m_store.count();
    m_store = RowStore();
    giveBackFreedRows(freed);
}

QString DataSet::displayName() const
{
    if (!objectName().isEmpty())
        return objectName();
    // A class name "vcrm::ClientDataSet" gives "ClientDataSet". Without a colon lastIndexOf gives
    // -1, and the name is kept from position 0, that is whole.
    const QString cls = QString::fromLatin1(metaObject()->className());
    return cls.mid(cls.lastIndexOf(QLatin1Char(':')) + 1);
}

// --- state checks

void DataSet::requireActive(const char* operation) const
{
    if (!isActive())
        throw Error(dataText("Dataset \"%1\" is not open (%2)").arg(displayName(), QLatin1String(operation)));
}

void DataSet::requireEditing(const char* operation) const
{
    if (!isEditing())
        throw Error(dataText("Dataset \"%1\" is not in edit or insert mode (%2)")
                        .arg(displayName(), QLatin1String(operation)));
}

void DataSet::requireModifiable(const char* operation) const
{
    // Checked first, so that a closed data set is reported as not open rather than as not
    // modifiable.
    requireActive(operation);
    if (!m_canModify)
        throw Error(dataText("Dataset \"%1\" cannot be modified (%2)").arg(displayName(), QLatin1String(operation)));
}

// --- hooks

void DataSet::runHook(const Hook& hook)
{
    if (hook)
        hook(*this);
}

// A Before-hook may change values and then veto; the veto must leave every
// value as it was, so the pending record is restored on any exception.
void DataSet::runBefore(const Hook& hook)
{
    if (!hook)
        return;
    const std::vector<QVariant> buffer = m_buffer;
    const std::vector<char> touched = m_touched;
    const bool modified = m_modified;
    const State state = m_state;
    try {
        hook(*this);
    } catch (...) {
        // If the hook itself changed the state, the saved values belong to a record that is no
        // longer pending in the same way, and they are not put back.
        if (m_state == state) {
            m_buffer = buffer;
            m_touched = touched;
            m_modified = modified;
            if (isEditing() && notifying())
                Q_EMIT rowChanged(m_cursor);
        }
        throw;
    }
}

// --- notifications

void DataSet::notifyReset()
{
    // However many changes come while notifications are off, they leave one flag and cause one
    // reset.
    if (!notifying()) {
        m_pendingReset = true;
        return;
    }
    Q_EMIT rowsReset();
    Q_EMIT currentChanged(m_cursor);
    Q_EMIT recordChanged();
}

void DataSet::storeRowsAppended(int first)
{
    // With a view in use, store positions are not visible rows, so the new rows cannot be
    // announced as a range. Without one they can: first 100 with 250 rows now in the store
    // announces 150 rows from 100.
    if (m_viewActive) {
        rebuildView(); // the filter decides on the new rows too
        notifyReset();
        return;
    }
    if (!notifying()) {
        m_pendingReset = true;
        return;
    }
    Q_EMIT rowsCounted(first, m_store.count() - first);
}

void DataSet::notifyRecordChanged()
{
    if (!notifying()) {
        // A change of one record is remembered as a full reset too; which record it was is not
        // kept.
        m_pendingReset = true;
        return;
    }
    Q_EMIT recordChanged();
}

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    // A call without its disableControls is ignored, so the count cannot go below zero.
    if (m_disableCount == 0)
        return;
    // Calls nest: only the outermost one sends the reset, and only if something changed meanwhile.
    if (--m_disableCount == 0 && m_pendingReset) {
        m_pendingReset = false;
        Q_EMIT stateChanged();
        notifyReset();
    }
}

// --- opening and closing

void DataSet::open()
{
    if (isActive())
        return;
    // Set before the hook, so a BeforeOpen that opens this data set again is refused. It is an
    // optional so that the mark can be lifted before the signals and AfterOpen run; an exception
    // lifts it as well.
    std::optional<ReadingRows> reading(std::in_place, *this);
    runBefore(m_beforeOpen);
    try {
        // reset keeps the row serials running: a bookmark of a row read
        // before must not match a row read now
        m_store.reset(0);
        // The order matters: the cells must be there to calculate from, and the view is rebuilt
        // last, when the calculated values are filled in.
        doOpen();
        calculateAllRows();
        m_state = State::Browse;
        rebuildView();
    } catch (...) {
        m_state = State::Inactive;
        // Rows half read are thrown away, while the fields stay and set the width of the empty
        // store.
        m_store.reset(fieldCount());
        m_view.clear();
        m_viewActive = false;
        throw;
    }
    reading.reset();
    ++m_readCount;
    // A cursor of -1 means no record. An empty data set stands at its beginning and its end at
    // once.
    m_cursor = visibleCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_cursor < 0;
    if (notifying())
        Q_EMIT stateChanged();
    notifyReset();
    runHook(m_afterOpen);
    // AfterOpen may have closed the data set or left it without rows, so both are asked again.
    if (isActive() && !isEmpty())
        Q_EMIT afterScroll();
}

void DataSet::close()
{
    if (!isActive())
        return;
    // Settling the details' edits and BeforeClose may both throw. They come before the edit is
    // ended and the rows are dropped, so the data set then stays open.
    beforeLeavingRecord();
    runBefore(m_beforeClose);
    endEdit();
    doClose();
    m_state = State::Inactive;
    // Counted before the reset, which leaves nothing to count.
    const int freed = m_store.count();
    m_store.reset(fieldCount());
    m_view.clear();
    m_viewActive = false;
    m_cursor = -1;
    m_bof = m_eof = true;
    if (notifying())
        Q_EMIT stateChanged();
    notifyReset(); // the views let go of the rows
    giveBackFreedRows(freed);
    runHook(m_afterClose);
}

void DataSet::setActive(bool active)
{
    if (active)
        open();
    else
        close();
}

// Reads the rows again and keeps the cursor by its row number, not by its record: after rows were
// added or removed elsewhere, another record may be current.
void DataSet::refresh()
{
    requireActive("Refresh");
    checkBrowseMode();
    std::optional<ReadingRows> reading(std::in_place, *this);
    // A memory table's rows are its data: they stay, and only the calculated
    // fields and the filter are applied again.
    const bool reread = rereadsRows();
    // The former rows are set aside until the new ones are complete; a failed read puts them and
    // their view back.
    RowStore saved;
    if (reread)
        saved = std::move(m_store);
    const std::vector<int> savedView = m_view;
    const bool savedViewActive = m_viewActive;
    try {
        if (reread) {
            m_store.reset(0); // row serials go on, as in open()
            doOpen();
        }
        calculateAllRows();
        rebuildView();
    } catch (...) {
        if (reread)
            m_store = std::move(saved);
        m_view = savedView;
        m_viewActive = savedViewActive;
        throw;
    }
    reading.reset();
    if (reread)
        ++m_readCount;
    const int count = visibleCount();
    // A cursor at 7 with 5 rows left goes to 4, the last row; a cursor of -1 goes to 0 once there
    // are rows.
    m_cursor = count == 0 ? -1 : qBound(0, m_cursor, count - 1);
    m_bof = m_cursor <= 0;
    m_eof = count == 0;
    notifyReset(); // the views let go of the rows read before
    if (reread) {
        const int freed = saved.count();
        saved = RowStore();
        giveBackFreedRows(freed);
    }
}

void DataSet::masterChanged(const DataSet&)
{
}

// Parameters and master fields are matched by name. A parameter without such a field keeps its
// value, and a master without records gives null.
void DataSet::applyMasterValues(Params& params, const DataSet& master)
{
    for (int i = 0; i < params.count(); ++i) {
        Param& p = params.at(i);
        if (const Field* f = master.findField(p.name()))
            p.setValue(master.isEmpty() ? QVariant() : f->value());
    }
}

void DataSet::reopen()
{
    // The signals of closing and opening are held back, so views get one reset at the end instead
    // of an empty data set in between. Both ways out enable the controls again, which keeps the
    // count balanced.
    disableControls();
    try {
        close();
        open();
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
}

// --- fields

void DataSet::rebuildFieldIndex()
{
    m_fieldIndex.clear();
    for (int i = 0; i < fieldCount(); ++i)
        m_fieldIndex.insert(field(i).fieldName().toLower(), i);
}

int DataSet::fieldIndexOf(const QString& name) const
{
    // callers in loops pass the stored spelling: found without making a copy
    if (const auto it = m_fieldIndex.constFind(name); it != m_fieldIndex.constEnd())
        return *it;
    // Case and outer spaces do not matter here: " Name " is looked up as "name". The answer is -1
    // when there is no such field.
    return m_fieldIndex.value(name.trimmed().toLower(), -1);
}

void DataSet::throwUnknownField(const QString& name) const
{
    throw Error(dataText("Field \"%1\" not found in dataset \"%2\"").arg(name, displayName()));
}

Field* DataSet::findField(const QString& name)
{
    const int i = fieldIndexOf(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

const Field* DataSet::findField(const QString& name) const
{
    const int i = fieldIndexOf(name);
    return i < 0 ? nullptr : m_fields[size_t(i)].get();
}

Field& DataSet::fieldByName(const QString& name)
{
    Field* f = findField(name);
    if (!f)
        throwUnknownField(name);
    return *f;
}

const Field& DataSet::fieldByName(const QString& name) const
{
    const Field* f = findField(name);
    if (!f)
        throwUnknownField(name);
    return *f;
}

// Declared fields hold the first m_declaredCount places. Fields that bindColumns makes for the
// other columns of a result come after them, which is why those are cut off here before a field is
// declared.
Field& DataSet::addField(const FieldDef& def)
{
    if (isActive())
        throw Error(dataText("Cannot change the fields of the open dataset \"%1\"").arg(displayName()));
    if (!m_ownFields) {
        m_fields.clear(); // fields made from an earlier result give way to declared ones
        m_ownFields = true;
        m_declaredCount = 0;
    } else if (fieldCount() > m_declaredCount) {
        m_fields.resize(size_t(m_declaredCount)); // so do fields made beside them; the next open makes them again
        rebuildFieldIndex();
    }
    if (fieldIndexOf(def.name) >= 0)
        throw Error(dataText("Field \"%1\" is defined twice in dataset \"%2\"").arg(def.name, displayName()));
    m_fields.push_back(std::make_unique<Field>(this, fieldCount(), def));
    m_declaredCount = fieldCount();
    rebuildFieldIndex();
    // The store's rows must be as wide as the list of fields, so it is reset with every field
    // added.
    m_store.reset(fieldCount());
    return *m_fields.back();
}

void DataSet::clearFields()
{
    if (isActive())
        throw Error(dataText("Cannot change the fields of the open dataset \"%1\"").arg(displayName()));
    m_fields.clear();
    m_fieldIndex.clear();
    // From here on the next open makes its fields from the result's columns again.
    m_ownFields = false;
    m_declaredCount = 0;
    m_store.reset(0);
}

QList<FieldDef> DataSet::fieldDefs() const
{
    QList<FieldDef> defs;
    for (const auto& f : m_fields) {
        if (!f->isCalculated())
            defs.append(f->def());
    }
    return defs;
}

bool DataSet::fieldsFrom(int first, const QList<FieldDef>& defs) const
{
    // Equal counts also keep the indexes below in range. After that only name, in its exact case,
    // and type decide.
    if (fieldCount() - first != defs.size())
        return false;
    for (int i = 0; i < defs.size(); ++i) {
        if (field(first + i).fieldName() != defs[i].name || field(first + i).dataType() != defs[i].type)
            return false;
    }
    return true;
}

// Returns for each column the index of the field that takes its values, and leaves the store empty
// and as wide as the fields. Declared fields are bound by name first; one that is not calculated
// and finds no column is an error. Columns left over get fields behind the declared ones.
std::vector<int> DataSet::bindColumns(const QList<FieldDef>& columns)
{
    // opened again on the same columns (a statement run once per row saved
    // or looked up): the fields made last time are theirs, one for one
    if (!m_ownFields && fieldsFrom(0, columns)) {
        std::vector<int> identity(size_t(columns.size()));
        std::iota(identity.begin(), identity.end(), 0);
        m_store.reset(fieldCount());
        return identity;
    }
    std::vector<int> map(size_t(columns.size()), -1);
    // the columns that get fields of their own, named apart the platform's
    // way (a second "Name" is "Name_1") from each other and the declared fields
    QList<FieldDef> defs;
    std::vector<int> columnOfDef;
    QSet<QString> seen;
    if (m_ownFields) {
        std::vector<char> bound(size_t(m_declaredCount), 0);
        for (int c = 0; c < columns.size(); ++c) {
            const int i = fieldIndexOf(columns[c].name);
            // An index from m_declaredCount on is a field made by an earlier open and is not bound
            // here. When a name comes twice the first column gets the field, and the second is
            // treated as a column left over.
            if (i >= 0 && i < m_declaredCount && !field(i).isCalculated() && !bound[size_t(i)]) {
                map[size_t(c)] = i;
                bound[size_t(i)] = 1;
            }
        }
        for (int i = 0; i < m_declaredCount; ++i) {
            if (!field(i).isCalculated() && !bound[size_t(i)])
                throwUnknownField(field(i).fieldName());
            // Calculated fields count as well: beside a calculated field Total, a column Total
            // gets the field Total_1.
            seen.insert(field(i).fieldName().toLower());
        }
    }
    for (int c = 0; c < columns.size(); ++c) {
        if (map[size_t(c)] >= 0)
            continue;
        FieldDef d = columns[c];
        QString name = d.name;
        for (int n = 1; seen.contains(name.toLower()); ++n)
            name = d.name + QLatin1Char('_') + QString::number(n);
        d.name = name;
        seen.insert(name.toLower());
        defs.append(d);
        columnOfDef.push_back(c);
    }
    // With Name declared, the columns Id, Name, Name give the map 1, 0, 2: the first Name goes to
    // the declared field, and Id and Name_1 are made behind it.
    const int first = m_ownFields ? m_declaredCount : 0;
    if (!fieldsFrom(first, defs)) { // the same columns keep their fields, with their tags and flags
        m_fields.resize(size_t(first));
        for (const FieldDef& d : defs)
            m_fields.push_back(std::make_unique<Field>(this, fieldCount(), d));
        rebuildFieldIndex();
    }
    for (size_t i = 0; i < columnOfDef.size(); ++i)
        map[size_t(columnOfDef[i])] = first + int(i);
    m_store.reset(fieldCount());
    return map;
}

// Changes the type in place, so the Field object stays the same, and converts the cells read so
// far. A value that cannot be converted is kept as it is; rows not in memory are passed over.
void DataSet::retypeField(int index, FieldType type)
{
    Field& f = field(index);
    if (f.dataType() == type)
        return;
    f.m_def.type = type;
    for (int r = 0; r < m_store.count(); ++r) {
        if (!m_store.row(r))
            continue;
        QVariant& cell = m_store.row(r)[index];
        if (cell.isValid())
            cell = fieldvalue::toStorage(type, cell).value_or(cell);
    }
}

QVariant* DataSet::loadRow(int)
{
    // Null says the row cannot be had; storedValue then gives a null value.
    return nullptr;
}

std::optional<int> DataSet::keyedStoreRow(int, const QVariant&)
{
    return std::nullopt;
}

std::optional<std::vector<int>> DataSet::storeRowsPassing(const std::function<bool(const QVariant*)>&)
{
    return std::nullopt;
}

// --- calculated fields

void DataSet::calculate(QVariant* cells)
{
    if (!m_onCalcFields)
        return;
    bool any = false;
    for (const auto& f : m_fields) {
        if (f->isCalculated()) {
            // Cleared before the handler runs, so a field it leaves alone is null and does not
            // keep an old result.
            cells[f->index()] = QVariant();
            any = true;
        }
    }
    if (!any)
        return;
    // Put back on both ways out, so a calculation started within another one leaves the outer
    // one's row in place.
    QVariant* const previous = m_calcRow;
    m_calcRow = cells;
    try {
        m_onCalcFields(*this);
    } catch (...) {
        m_calcRow = previous;
        throw;
    }
    m_calcRow = previous;
}

void DataSet::calculateAllRows()
{
    if (!m_onCalcFields)
        return;
    for (int i = 0; i < m_store.count(); ++i) {
        if (QVariant* cells = m_store.row(i)) // rows not in memory are calculated when loaded
            calculate(cells);
    }
}

// --- cursor

void DataSet::setCursor(int row)
{
    // Signals are sent only for a real change of row. The flags for beginning and end are left to
    // the caller.
    if (row == m_cursor)
        return;
    m_cursor = row;
    if (!notifying()) {
        m_pendingReset = true;
        return;
    }
    Q_EMIT currentChanged(row);
    Q_EMIT recordChanged();
}

// Expects a visible row that exists: the row is not checked, and both end flags are cleared.
void DataSet::moveTo(int row, bool scrolled)
{
    setCursor(row);
    m_bof = m_eof = false;
    if (scrolled)
        Q_EMIT afterScroll();
}

void DataSet::first()
{
    requireActive("First");
    checkBrowseMode();
    const int count = visibleCount();
    setCursor(count > 0 ? 0 : -1);
    m_bof = true;
    m_eof = count == 0;
    Q_EMIT afterScroll();
}

void DataSet::last()
{
    requireActive("Last");
    checkBrowseMode();
    // Rows may still be being counted under partial loading; without finishing that, the last row
    // known so far would be taken for the last one.
    finishRowCount();
    const int count = visibleCount();
    setCursor(count - 1);
    m_eof = true;
    m_bof = count == 0;
    Q_EMIT afterScroll();
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

// Returns how many rows the cursor really moved. From row 8 of 10, a distance of 5 aims at 13,
// stops at 9, sets the end flag and returns 1.
int DataSet::moveBy(int distance)
{
    requireActive("MoveBy");
    checkBrowseMode();
    // The end flag is set by a step past the last row, not by reaching it, so a loop of next()
    // until the end still visits the last row.
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    const int count = visibleCount();
    m_bof = m_eof = false;
    // Added in 64 bits, so that a large distance cannot overflow.
    qint64 target = qint64(m_cursor) + distance;
    if (target >= count) {
        target = count - 1;
        m_eof = true;
    }
    if (target < 0) {
        target = count > 0 ? 0 : -1;
        m_bof = true;
    }
    if (count == 0)
        m_bof = m_eof = true;
    const int moved = int(target) - m_cursor;
    setCursor(int(target));
    Q_EMIT afterScroll();
    return moved;
}

void DataSet::setRecNo(int recNo)
{
    requireActive("RecNo");
    checkBrowseMode();
    const int count = visibleCount();
    if (count == 0)
        return;
    // Record numbers start at 1 and are held within the rows: of 10 records, number 0 goes to row
    // 0 and number 12 to row 9.
    const int row = qBound(0, recNo - 1, count - 1);
    if (row == m_cursor)
        return;
    moveTo(row, true);
}

int DataSet::recordCount() const
{
    return isActive() ? visibleCount() : 0;
}

bool DataSet::isRowInMemory(int row) const
{
    if (!isActive() || row < 0 || row >= visibleCount())
        return false;
    // The record being edited is held in m_buffer, so it counts as in memory whatever the store
    // has of its row.
    return (isEditing() && row == m_cursor) || m_store.row(storeIndex(row)) != nullptr;
}

// The reference points into the pending record, the store or a shared null value, so it must not
// be kept across a change of the rows. Out of range or closed, the answer is null.
const QVariant& DataSet::storedValue(int row, int field) const
{
    static const QVariant kNull;
    if (!isActive() || row < 0 || row >= visibleCount() || field < 0 || field >= fieldCount())
        return kNull;
    if (isEditing() && row == m_cursor)
        return m_buffer[size_t(field)];
    const QVariant* cells = m_store.row(storeIndex(row));
    // A row not in memory is loaded on reading; the cast is needed because loading changes the
    // store behind a const call.
    if (Q_UNLIKELY(!cells) && !(cells = const_cast<DataSet*>(this)->loadRow(storeIndex(row))))
        return kNull;
    return cells[field];
}

void DataSet::moveStoreRow(int from, int to)
{
    if (from == to)
        return;
    // The moved row becomes the current one. Its index may change with the move but its id does
    // not, so it is found again by id, with the target as the place to look first.
    const quint64 id = m_store.rowId(from);
    // Called while the rows still have their old positions; a partially loading data set drops its
    // pages here.
    storeRowsMoving();
    m_store.moveRow(from, to);
    rebuildView();
    const int index = m_store.indexOfId(id, to);
    if (m_viewActive) {
        const auto it = std::find(m_view.begin(), m_view.end(), index);
        // If the filter hides the moved row, the cursor keeps its number, held to the last visible
        // row.
        m_cursor = it == m_view.end() ? qMin(m_cursor, visibleCount() - 1) : int(it - m_view.begin());
    } else {
        m_cursor = index;
    }
    notifyReset();
}

void DataSet::reorderStoreRows(const std::vector<int>& order)
{
    // Unlike a single move, a new order keeps the current record, found again by its id. 0 stands
    // for no record; without one, or when it is hidden, the first visible row becomes current.
    const quint64 current = recordId();
    storeRowsMoving();
    m_store.reorder(order);
    rebuildView();
    m_cursor = -1;
    if (current != 0) {
        const int index = m_store.indexOfId(current);
        if (m_viewActive) {
            const auto it = std::find(m_view.begin(), m_view.end(), index);
            m_cursor = it == m_view.end() ? -1 : int(it - m_view.begin());
        } else {
            m_cursor = index;
        }
    }
    if (m_cursor < 0 && visibleCount() > 0)
        m_cursor = 0;
    notifyReset();
}

// --- bookmarks

Bookmark DataSet::bookmark() const
{
    if (!isActive() || m_cursor < 0)
        return {};
    // The id identifies the row; the index is only a hint that shortens the search while the row
    // has not moved.
    const int index = storeIndex(m_cursor);
    return {m_store.rowId(index), index};
}

bool DataSet::bookmarkValid(const Bookmark& bookmark) const
{
    if (!bookmark.isValid() || !isActive())
        return false;
    const int index = m_store.indexOfId(bookmark.id, bookmark.hint);
    if (index < 0)
        return false;
    // A row that is still in the store but hidden by the filter does not count as valid.
    return !m_viewActive || std::find(m_view.begin(), m_view.end(), index) != m_view.end();
}

// Returns false and does not move to another row when the bookmarked row is gone or hidden by the
// filter. A row that only changed its position is still found, since the id decides.
bool DataSet::gotoBookmark(const Bookmark& bookmark)
{
    requireActive("GotoBookmark");
    checkBrowseMode();
    if (!bookmark.isValid())
        return false;
    const int index = m_store.indexOfId(bookmark.id, bookmark.hint);
    if (index < 0)
        return false;
    int row = index;
    if (m_viewActive) {
        const auto it = std::find(m_view.begin(), m_view.end(), index);
        if (it == m_view.end())
            return false;
        row = int(it - m_view.begin());
    }
    moveTo(row, true);
    return true;
}

// --- master-detail

void DataSet::setMasterSource(DataSource* source)
{
    // The former source is let go completely before the new one is linked, so a single source
    // drives this detail.
    if (m_masterConnection)
        disconnect(m_masterConnection);
    if (m_masterSource)
        m_masterSource->removeDetail(this);
    m_masterSource = source;
    if (source) {
        source->addDetail(this);
        m_masterConnection = connect(source, &DataSource::dataSetChanged, this, &DataSet::onMasterChanged);
    }
}

void DataSet::beforeLeavingRecord()
{
    const std::vector<QPointer<DataSource>> sources = m_sources; // a post may re-link
    for (const QPointer<DataSource>& source : sources) {
        // A source deleted or pointed at another data set during an earlier turn of the loop is
        // skipped.
        if (source && source->dataSet() == this)
            source->checkDetailsBrowseMode();
    }
}

// Looks down through all levels: an edit in a detail of a detail counts too. Sources that are
// disabled or show another data set are passed over with everything below them.
bool DataSet::hasEditingDetail() const
{
    for (const QPointer<DataSource>& source : m_sources) {
        if (!source || source->dataSet() != this || !source->isEnabled())
            continue;
        for (const QPointer<DataSet>& detail : source->m_details)
            if (detail && detail->masterSource() == source && (detail->isEditing() || detail->hasEditingDetail()))
                return true;
    }
    return false;
}

void DataSet::linkSource(DataSource* source)
{
    // Entries of deleted sources are swept out at each link, so the list does not fill up with
    // them.
    std::erase_if(m_sources, [](const QPointer<DataSource>& s) { return s.isNull(); });
    m_sources.emplace_back(source);
}

void DataSet::unlinkSource(DataSource* source)
{
    std::erase_if(m_sources, [source](const QPointer<DataSource>& s) { return s.isNull() || s == source; });
}

DataSource* DataSet::masterSource() const
{
    return m_masterSource;
}

void DataSet::onMasterChanged()
{
    try { // no exception may leave a slot
        // A closed detail is not opened by its master, and a disabled source or a closed master
        // leaves the detail's rows as they are.
        if (!isActive() || !m_masterSource || !m_masterSource->isEnabled())
            return;
        const DataSet* master = m_masterSource->dataSet();
        if (!master || !master->isActive())
            return;
        masterChanged(*master);
    } catch (...) {
        reportCurrentDataError();
    }
}

} // namespace vcrm

#include "moc_DataSet.cpp"
