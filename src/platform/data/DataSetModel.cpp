/*
 * Presents a dataset's visible fields as table columns through a cached shape, m_columns and
 * m_rows, which changes only between Qt's begin and end calls. Dataset signals drive that cache:
 * an "about to" signal opens a row change, its partner closes it, and an announced row that does
 * not fit the cached count leads to a full reset. Reads go through fieldAt, which turns a column
 * into a field index. Writes go through setData, which changes the dataset and emits nothing
 * itself, so repainting depends on the dataset's own change signals.
 */
#include "platform/data/DataSetModel.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"

#include <algorithm>

namespace vcrm {

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

// The whole switch is one model reset, so views drop every index they hold. Passing nullptr leaves
// an empty model with no rows or columns; the destroyed handler uses this path when the dataset
// dies first.
void DataSetModel::setDataSet(DataSet* dataSet)
{
    beginResetModel();
    // Old connections must go before new ones are made, or signals of the previous dataset would
    // keep changing the cached row count.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &DataSet::rowsReset, this, &DataSetModel::reset)
                      << connect(dataSet, &DataSet::rowAboutToBeInserted, this, &DataSetModel::onAboutToInsert)
                      << connect(dataSet, &DataSet::rowInserted, this, &DataSetModel::onInserted)
                      << connect(dataSet, &DataSet::rowAboutToBeRemoved, this, &DataSetModel::onAboutToRemove)
                      << connect(dataSet, &DataSet::rowRemoved, this, &DataSetModel::onRemoved)
                      << connect(dataSet, &DataSet::rowChanged, this, &DataSetModel::onRowChanged)
                      << connect(dataSet, &DataSet::rowsCounted, this, &DataSetModel::onAppended)
                      << connect(dataSet, &DataSet::fieldChanged, this, &DataSetModel::onFieldChanged)
                      << connect(dataSet, &DataSet::currentChanged, this, &DataSetModel::currentRowChanged)
                      << connect(dataSet, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    cacheShape();
    endResetModel();
}

// Must run inside a begin/end reset pair, because it replaces the shape without telling views.
// With four fields of which field 1 is hidden, m_columns becomes {0, 2, 3}, so column 1 shows
// field 2.
void DataSetModel::cacheShape()
{
    m_columns.clear();
    m_rows = 0;
    // Forgets a half-announced insert or remove; its closing signal is then ignored, since the
    // count just read replaces the step-by-step one.
    m_inserting = m_removing = false;
    if (!m_dataSet)
        return;
    for (int i = 0; i < m_dataSet->fieldCount(); ++i) {
        if (m_dataSet->field(i).isVisible())
            m_columns.push_back(i);
    }
    m_rows = m_dataSet->recordCount();
}

void DataSetModel::reset()
{
    beginResetModel();
    cacheShape();
    endResetModel();
}

// Qt wants beginInsertRows before the rows exist, so this opens the insert and onInserted closes
// it. row == m_rows is valid and means adding at the end.
void DataSetModel::onAboutToInsert(int row)
{
    if (row < 0 || row > m_rows) {
        reset();
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    m_inserting = true;
}

void DataSetModel::onInserted(int)
{
    // Without a matching begin call, endInsertRows would break Qt's pairing, so an unannounced
    // insert is ignored here.
    if (!m_inserting)
        return;
    m_inserting = false;
    // The count moves between the begin and end calls, so views that ask on endInsertRows already
    // see the new total.
    ++m_rows;
    endInsertRows();
}

void DataSetModel::onAboutToRemove(int row)
{
    // Unlike an insert, a removal needs an existing row, so row == m_rows is out of range here.
    if (row < 0 || row >= m_rows) {
        reset();
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_removing = true;
}

void DataSetModel::onRemoved(int)
{
    if (!m_removing)
        return;
    m_removing = false;
    --m_rows;
    endRemoveRows();
}

// Handles rows added in bulk at the end. With m_rows at 100, first = 100 and count = 50 announce
// rows 100 to 149 and leave m_rows at 150; a first of 120 would leave a gap and causes a reset.
void DataSetModel::onAppended(int first, int count)
{
    if (count <= 0)
        return;
    if (first != m_rows || m_inserting || m_removing) {
        reset();
        return;
    }
    beginInsertRows(QModelIndex(), first, first + count - 1);
    m_rows += count;
    endInsertRows();
}

void DataSetModel::onRowChanged(int row)
{
    // With no visible columns the last column would be -1 and give an invalid index, so nothing is
    // emitted.
    if (row >= 0 && row < m_rows && !m_columns.empty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataSetModel::onFieldChanged(int row, int field)
{
    // A hidden field has no entry in m_columns, so its change causes no repaint.
    const auto it = std::find(m_columns.begin(), m_columns.end(), field);
    if (row >= 0 && row < m_rows && it != m_columns.end()) {
        const QModelIndex cell = index(row, int(it - m_columns.begin()));
        Q_EMIT dataChanged(cell, cell);
    }
}

const Field* DataSetModel::fieldAt(int column) const
{
    // The last test covers a cached field index that is past the end of the dataset's present
    // field list.
    if (!m_dataSet || column < 0 || column >= int(m_columns.size()) || m_columns[size_t(column)] >= m_dataSet->fieldCount())
        return nullptr;
    return &m_dataSet->field(m_columns[size_t(column)]);
}

int DataSetModel::columnOf(const QString& fieldName) const
{
    const Field* f = m_dataSet ? m_dataSet->findField(fieldName) : nullptr;
    return f ? columnOfFieldIndex(f->index()) : -1;
}

// Reverse of fieldAt: with m_columns {0, 2, 3}, field 2 gives column 1 and hidden field 1 gives
// -1.
int DataSetModel::columnOfFieldIndex(int fieldIndex) const
{
    const auto it = std::find(m_columns.begin(), m_columns.end(), fieldIndex);
    return it == m_columns.end() ? -1 : int(it - m_columns.begin());
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so any valid parent reports zero.
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return QVariant();
    const Field* f = fieldAt(index.column());
    if (!f)
        return QVariant();
    // While controls are disabled the cached shape may lag behind the rows;
    // storedValue answers Null outside them.
    const QVariant& stored = m_dataSet->storedValue(index.row(), f->index());
    const FieldType type = f->dataType();
    switch (role) {
    case Qt::DisplayRole:
        if (type == FieldType::Boolean)
            return QVariant(); // shown by the check state
        return fieldvalue::displayText(type, stored);
    case Qt::EditRole:
    case ValueRole:
        return fieldvalue::typed(type, stored);
    case Qt::CheckStateRole:
        if (type != FieldType::Boolean)
            return QVariant();
        // A value with no boolean reading, such as Null, shows as unchecked.
        return fieldvalue::toBoolean(stored).value_or(false) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (isNumericType(type))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        if (type == FieldType::Boolean)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const Field* f = fieldAt(section);
        return f ? QVariant(f->displayLabel()) : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? columnFlags(index.column()) : Qt::NoItemFlags;
}

Qt::ItemFlags DataSetModel::columnFlags(int column) const
{
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const Field* f = fieldAt(column);
    // All conditions must hold for editing, and setData relies on the resulting flag to refuse
    // writes.
    if (f && m_dataSet->canModify() && !f->isReadOnly() && !f->isCalculated()) {
        result |= Qt::ItemIsEditable;
        if (f->dataType() == FieldType::Boolean)
            result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_rows || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (role != Qt::EditRole && role != Qt::CheckStateRole)
        return false;
    // Taken before the cursor moves, because a move can make the dataset signal changes that
    // rebuild m_columns.
    const int fieldIndex = m_columns[size_t(index.column())];
    try { // a failed edit is reported, never thrown into the view
        DataSet& ds = *m_dataSet;
        // Record numbers start at 1 and model rows at 0, so row 4 asks for record 5.
        if (ds.currentIndex() != index.row())
            ds.setRecNo(index.row() + 1);
        // The move may not have ended on the wanted row; writing then would change a different
        // record.
        if (ds.currentIndex() != index.row())
            return false;
        ds.edit();
        Field& f = ds.field(fieldIndex);
        if (role == Qt::CheckStateRole) {
            if (f.dataType() != FieldType::Boolean)
                return false;
            f.setAsBoolean(value.toInt() == Qt::Checked);
        } else {
            f.setValue(value);
        }
        return true;
    } catch (...) {
        reportCurrentDataError();
        return false;
    }
}

} // namespace vcrm

#include "moc_DataSetModel.cpp"
