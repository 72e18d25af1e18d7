// Editing part of DataSet: the edit buffer, insert, post, cancel and delete.
#include "platform/data/DataSet.h"

#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/util/Error.h"

namespace vcrm {

namespace {
// activeValue() and activeOldValue() return references, so "no value" needs an object that
// outlives the call.
const QVariant kNull;
} // namespace

// --- values of the active record

const QVariant& DataSet::activeValue(int field) const
{
    // The order decides which row a handler sees: a row being calculated hides a row being
    // evaluated, which hides the edit buffer, which hides the stored row under the cursor.
    if (m_calcRow)
        return m_calcRow[field];
    if (m_evalRow)
        return m_evalRow[field];
    if (isEditing())
        return m_buffer[size_t(field)];
    if (!isActive() || m_cursor < 0)
        return kNull;
    const QVariant* cells = cellsOf(storeIndex(m_cursor));
    return cells ? cells[field] : kNull;
}

const QVariant& DataSet::activeOldValue(int field) const
{
    // A row evaluated outside the cursor has no pending edit, so its old and current values are
    // the same.
    if (m_calcRow || m_evalRow)
        return activeValue(field);
    if (m_state == State::Insert)
        return kNull;
    if (!isActive() || m_cursor < 0)
        return kNull;
    // During an edit the store still holds the values from before it, because only finishPost()
    // writes the buffer back.
    const QVariant* cells = cellsOf(storeIndex(m_cursor));
    return cells ? cells[field] : kNull;
}

bool DataSet::activeModified(int field) const
{
    // m_touched has entries only while editing, so isEditing() must be tested before it is
    // indexed.
    return isEditing() && !m_calcRow && m_touched[size_t(field)];
}

void DataSet::writeActiveValue(int index, QVariant stored)
{
    const Field& f = field(index);
    // Writes made while calculating go straight into the row being calculated and mark nothing as
    // touched or modified, so a calculation alone never makes a record count as changed.
    if (m_calcRow) {
        if (!f.isCalculated())
            throw Error(dataText("Field \"%1\" of dataset \"%2\" cannot be changed while calculating")
                            .arg(f.fieldName(), displayName()));
        m_calcRow[index] = std::move(stored);
        return;
    }
    if (!isEditing())
        throw Error(dataText("Dataset \"%1\" is not in edit or insert mode (field \"%2\")")
                        .arg(displayName(), f.fieldName()));
    if (f.isReadOnly())
        throw Error(dataText("Field \"%1\" of dataset \"%2\" is read-only").arg(f.fieldName(), displayName()));
    QVariant previous = std::move(m_buffer[size_t(index)]);
    m_buffer[size_t(index)] = std::move(stored);
    bool recalculated = false;
    // A change to a data field runs the calculation over the whole buffer so that dependent values
    // follow; a write to a calculated field does not, as the handler could replace the value just
    // written.
    if (!f.isCalculated() && m_onCalcFields) {
        try {
            calculate(m_buffer.data());
            recalculated = true;
        } catch (...) {
            m_buffer[size_t(index)] = std::move(previous); // a failed write changes nothing
            throw;
        }
    }
    // Set only after the calculation succeeded, so a refused write does not mark the record.
    // Values are not compared: writing the same value again also counts as a change.
    m_touched[size_t(index)] = 1;
    m_modified = true;
    if (!notifying()) {
        m_pendingReset = true;
        return;
    }
    // The calculation may have altered other fields too, so the whole row is reported instead of
    // one field.
    if (recalculated)
        Q_EMIT rowChanged(m_cursor);
    else
        Q_EMIT fieldChanged(m_cursor, index);
}

// --- edit buffer

void DataSet::beginEdit(State state, int row)
{
    // Fills one buffer value per field: copies of the stored ones for Edit, Nulls for Insert. The
    // state changes last, since from then on activeValue() reads the buffer.
    const int width = fieldCount();
    m_buffer.assign(size_t(width), QVariant());
    if (state == State::Edit) {
        const QVariant* cells = cellsOf(storeIndex(row));
        for (int i = 0; cells && i < width; ++i)
            m_buffer[size_t(i)] = cells[i];
    }
    m_touched.assign(size_t(width), 0);
    m_modified = false;
    m_state = state;
}

// Drops a pending edit without hooks (close, delete in edit state).
void DataSet::endEdit()
{
    // A cancelled insert takes its row out of the store again. The cursor stays at that position
    // or moves to the new last row: with row 4 removed and 4 rows left, it becomes 3. In Browse
    // state only the buffers are cleared.
    if (m_state == State::Insert) {
        const int row = m_cursor;
        m_state = State::Browse;
        removeRowAt(row);
        const int count = visibleCount();
        m_cursor = count == 0 ? -1 : qMin(row, count - 1);
    } else if (m_state == State::Edit) {
        m_state = State::Browse;
    }
    m_buffer.clear();
    m_touched.clear();
    m_modified = false;
}

// Takes a visible row out of the store and the view, with the notifications.
void DataSet::removeRowAt(int row)
{
    // Resolved first, because the view entry it comes from is erased below. The cursor is not
    // adjusted here; callers must do that afterwards.
    const int index = storeIndex(row);
    if (notifying())
        Q_EMIT rowAboutToBeRemoved(row);
    else
        m_pendingReset = true;
    storeRowsMoving();
    m_store.removeRow(index);
    // View entries are store positions, so those behind the removed row move down by one: removing
    // row 1 from {1, 4, 7} gives {1, 6}.
    if (m_viewActive) {
        m_view.erase(m_view.begin() + row);
        for (int& v : m_view)
            if (v > index)
                --v;
    }
    if (notifying())
        Q_EMIT rowRemoved(row);
}

void DataSet::insertAt(int index, int row)
{
    if (notifying())
        Q_EMIT rowAboutToBeInserted(row);
    else
        m_pendingReset = true;
    // A row added at the end displaces no other, so rows loaded by position can stay.
    if (index < m_store.count())
        storeRowsMoving();
    m_store.insertRow(index);
    // Entries are shifted before the new one goes in, or it would be shifted as well: inserting
    // store row 4 at view row 1 turns {1, 4, 7} into {1, 4, 5, 8}.
    if (m_viewActive) {
        for (int& v : m_view)
            if (v >= index)
                ++v;
        m_view.insert(m_view.begin() + row, index);
    }
    m_cursor = row;
    if (notifying())
        Q_EMIT rowInserted(row);
}

// --- operations

void DataSet::edit()
{
    requireModifiable("Edit");
    if (isEditing())
        return;
    if (isEmpty()) { // the platform turns an edit of an empty dataset into an insert
        insert();
        return;
    }
    runBefore(m_beforeEdit);
    // The hook may have closed the dataset, started an edit itself or removed the last row, so the
    // state is tested again.
    if (!isActive() || isEditing() || isEmpty())
        return;
    beginEdit(State::Edit, m_cursor);
    if (notifying())
        Q_EMIT stateChanged();
    else
        m_pendingReset = true;
    runHook(m_afterEdit);
}

void DataSet::insert()
{
    insertRecord(false);
}

void DataSet::append()
{
    insertRecord(true);
}

void DataSet::insertRecord(bool atEnd)
{
    requireModifiable(atEnd ? "Append" : "Insert");
    checkBrowseMode();
    finishRowCount(); // a row counted later would land behind the new one
    runBefore(m_beforeInsert);
    if (!isActive() || isEditing())
        return;
    // `row` counts visible rows and `index` stored ones. With the view {1, 4, 7} and the cursor on
    // 1, an insert uses row 1 and index 4. When a filter hides all of 10 stored rows, the new row
    // gets row 0 and index 10.
    int row = visibleCount();
    int index = m_store.count();
    if (!atEnd && m_cursor >= 0) {
        row = m_cursor;
        index = storeIndex(m_cursor);
    } else if (!atEnd && !m_viewActive) {
        row = index = 0;
    }
    insertAt(index, row);
    m_bof = m_eof = false;
    beginEdit(State::Insert, row);
    try {
        // Calculated fields are filled before OnNewRecord runs; data fields it then sets
        // recalculate them through writeActiveValue().
        calculate(m_buffer.data());
        runHook(m_onNewRecord);
    } catch (...) {
        endEdit(); // a failed OnNewRecord cancels the insert
        // With controls disabled nothing is left to do, as insertAt() and removeRowAt() have
        // already set m_pendingReset.
        if (notifying()) {
            Q_EMIT currentChanged(m_cursor);
            Q_EMIT recordChanged();
        }
        throw;
    }
    // As a result checkBrowseMode() cancels a new record the user never touched instead of posting
    // it.
    m_modified = false; // defaults of OnNewRecord are not the user's changes
    if (notifying()) {
        Q_EMIT rowChanged(row);
        Q_EMIT stateChanged();
        Q_EMIT currentChanged(row);
        Q_EMIT recordChanged();
    } else {
        m_pendingReset = true;
    }
    runHook(m_afterInsert);
    Q_EMIT afterScroll();
}

void DataSet::checkRequiredFields() const
{
    for (const auto& f : m_fields) {
        if (!f->isRequired() || f->isCalculated())
            continue;
        const QVariant& v = m_buffer[size_t(f->index())];
        // Text made only of spaces counts as missing, while 0 and false count as values.
        const bool missing = !v.isValid()
                             || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
        if (missing)
            throw Error(dataText("Field \"%1\" of dataset \"%2\" must have a value")
                            .arg(f->displayLabel(), displayName()));
    }
}

void DataSet::post()
{
    requireActive("Post");
    requireEditing("Post");
    // A detail that refuses its own post throws here, while this record is still being edited and
    // nothing has been stored.
    beforeLeavingRecord(); // the posted record re-opens the details
    postingRecord();
    // Checked before BeforePost, whose handler may write to the database: a
    // refused post must not leave a written row behind.
    checkRequiredFields();
    runBefore(m_beforePost);
    // The handler may itself have posted or cancelled the record, leaving no buffer to store.
    if (!isEditing())
        return;
    finishPost();
    recordPosted();
    runHook(m_afterPost);
}

void DataSet::finishPost()
{
    const int row = m_cursor;
    const int index = storeIndex(row);
    QVariant* cells = m_store.row(index);
    for (int i = 0; i < fieldCount(); ++i)
        cells[i] = std::move(m_buffer[size_t(i)]);
    m_buffer.clear();
    m_touched.clear();
    m_modified = false;
    m_state = State::Browse;
    // Tested on the stored cells after the state is Browse again, since the new values may no
    // longer match the filter.
    const bool hidden = m_viewActive && !rowPasses(cells);
    if (notifying()) {
        Q_EMIT rowChanged(row);
        Q_EMIT stateChanged();
    } else {
        m_pendingReset = true;
    }
    if (hidden) { // the filter no longer lets the posted row through
        if (notifying())
            Q_EMIT rowAboutToBeRemoved(row);
        // Only the view entry goes; the row stays in the store, so the other entries keep their
        // numbers, unlike in removeRowAt(). From {1, 4, 7}, hiding row 1 leaves {1, 7} with the
        // cursor on store row 7.
        m_view.erase(m_view.begin() + row);
        if (notifying())
            Q_EMIT rowRemoved(row);
        const int count = visibleCount();
        m_cursor = count == 0 ? -1 : qMin(row, count - 1);
        if (notifying())
            Q_EMIT currentChanged(m_cursor);
    }
    notifyRecordChanged();
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    beforeLeavingRecord();
    runBefore(m_beforeCancel);
    if (!isEditing())
        return;
    // Both are read before endEdit(), which resets the state and may move the cursor.
    const bool wasInsert = m_state == State::Insert;
    const int row = m_cursor;
    endEdit();
    if (notifying()) {
        // A cancelled edit shows the stored values again, so its row is redrawn; for a cancelled
        // insert removeRowAt() has already reported the removal.
        if (!wasInsert)
            Q_EMIT rowChanged(row);
        Q_EMIT stateChanged();
        if (wasInsert)
            Q_EMIT currentChanged(m_cursor);
    } else {
        m_pendingReset = true;
    }
    notifyRecordChanged();
    runHook(m_afterCancel);
}

void DataSet::checkBrowseMode()
{
    // Runs even when this dataset is not being edited, because a linked detail may be.
    beforeLeavingRecord();
    if (!isEditing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::deleteRecord()
{
    requireModifiable("Delete");
    // A row never posted has nothing to delete, so it is cancelled and the delete hooks do not
    // run.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw Error(dataText("Cannot delete from the empty dataset \"%1\"").arg(displayName()));
    finishRowCount(); // rows counted later are placed by the rows before them
    beforeLeavingRecord();
    runBefore(m_beforeDelete);
    if (!isActive() || isEmpty() || m_state == State::Insert)
        return;
    const bool wasEditing = isEditing();
    endEdit(); // a pending edit of the deleted row is dropped
    const int row = m_cursor;
    removeRowAt(row);
    const int count = visibleCount();
    // The cursor lands on the record after the deleted one, or on the new last one: of 5 rows,
    // deleting row 2 leaves it at 2, deleting row 4 moves it to 3.
    m_cursor = count == 0 ? -1 : qMin(row, count - 1);
    m_bof = m_cursor <= 0;
    m_eof = count == 0;
    if (notifying()) {
        if (wasEditing)
            Q_EMIT stateChanged();
        Q_EMIT currentChanged(m_cursor);
    }
    notifyRecordChanged();
    runHook(m_afterDelete);
    // Emitted even while controls are disabled, unlike the view notifications above.
    Q_EMIT afterScroll();
}

} // namespace vcrm
