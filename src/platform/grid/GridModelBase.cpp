#include "platform/grid/GridModelBase.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/grid/DisplayFormat.h"
#include "platform/grid/SortKey.h"
#include "platform/grid/SummaryCalculator.h"

#include <algorithm>

namespace vcrm {

GridModelBase::GridModelBase(QObject* parent)
    : QAbstractItemModel(parent)
    , m_source(new DataSetModel(nullptr, this))
{
    connectSource();
}

GridModelBase::~GridModelBase() = default;

void GridModelBase::connectSource()
{
    connect(m_source, &QAbstractItemModel::modelReset, this, &GridModelBase::resetFromSource);
    connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { sourceAboutToInsert(first, last); });
    connect(m_source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        invalidateSummaries();
        sourceInserted(first, last);
    });
    connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { sourceAboutToRemove(first, last); });
    connect(m_source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
        invalidateSummaries();
        sourceRemoved(first, last);
    });
    connect(m_source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                invalidateSummaries();
                const bool whole = topLeft.column() == 0 && bottomRight.column() == m_source->columnCount() - 1
                                   && m_source->columnCount() > 1;
                sourceRowsChanged(topLeft.row(), bottomRight.row(), whole);
            });
    connect(m_source, &DataSetModel::currentRowChanged, this, &GridModelBase::currentSourceRowChanged);
}

DataSet* GridModelBase::dataSet() const
{
    return m_source->dataSet();
}

void GridModelBase::setDataSet(DataSet* dataSet)
{
    m_source->setDataSet(dataSet); // resets through modelReset
}

void GridModelBase::resetFromSource()
{
    resetWith({});
}

// Views walk the old layout when the reset begins (the grid keeps the paths
// of its expanded groups then), so the columns change only after that: a
// layout read with columns that no longer match it reads past its ends.
void GridModelBase::resetWith(const std::function<void()>& change)
{
    beginResetModel();
    m_resetting = true;
    if (change)
        change();
    resolveFields();
    m_footerValid = false;
    rebuild();
    m_resetting = false;
    endResetModel();
    Q_EMIT summariesChanged();
}

void GridModelBase::resolveFields()
{
    m_fields.assign(m_columns.size(), -1);
    const DataSet* ds = dataSet();
    if (!ds)
        return;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (const Field* f = ds->findField(m_columns[c].fieldName))
            m_fields[c] = f->index();
    }
}

void GridModelBase::setColumns(std::vector<GridColumn> columns)
{
    resetWith([&] { m_columns = std::move(columns); });
}

int GridModelBase::addColumn(const GridColumn& column)
{
    resetWith([&] { m_columns.push_back(column); });
    return int(m_columns.size()) - 1;
}

void GridModelBase::updateColumn(int column, const std::function<void(GridColumn&)>& change, bool restructure)
{
    if (column < 0 || column >= gridColumnCount())
        return;
    if (restructure) {
        resetWith([&] { change(m_columns[size_t(column)]); });
        return;
    }
    change(m_columns[size_t(column)]);
    invalidateSummaries();
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    Q_EMIT summariesChanged();
}

int GridModelBase::columnOfField(const QString& fieldName) const
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(c);
    }
    return -1;
}

int GridModelBase::fieldIndex(int column) const
{
    return column >= 0 && column < int(m_fields.size()) ? m_fields[size_t(column)] : -1;
}

const Field* GridModelBase::field(int column) const
{
    const int f = fieldIndex(column);
    const DataSet* ds = dataSet();
    return f >= 0 && ds && f < ds->fieldCount() ? &ds->field(f) : nullptr;
}

QString GridModelBase::caption(int column) const
{
    if (column < 0 || column >= gridColumnCount())
        return QString();
    const GridColumn& c = m_columns[size_t(column)];
    if (!c.caption.isEmpty())
        return c.caption;
    const Field* f = field(column);
    return f ? f->displayLabel() : c.fieldName;
}

ColumnAlignment GridModelBase::columnAlignment(int column) const
{
    if (column >= 0 && column < gridColumnCount() && m_columns[size_t(column)].alignment)
        return *m_columns[size_t(column)].alignment;
    const Field* f = field(column);
    if (f && isNumericType(f->dataType()))
        return ColumnAlignment::Right;
    if (f && f->dataType() == FieldType::Boolean)
        return ColumnAlignment::Center;
    return ColumnAlignment::Left;
}

Qt::Alignment GridModelBase::alignment(int column) const
{
    switch (columnAlignment(column)) {
    case ColumnAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

GridRowKind GridModelBase::rowKind(const QModelIndex&) const
{
    return GridRowKind::Data;
}

int GridModelBase::sourceRowCount() const
{
    return m_source->rowCount();
}

QVariant GridModelBase::cellValue(int sourceRow, int column) const
{
    const Field* f = field(column);
    if (!f)
        return QVariant();
    return fieldvalue::typed(f->dataType(), dataSet()->storedValue(sourceRow, f->index()));
}

QString GridModelBase::cellText(int sourceRow, int column) const
{
    const Field* f = field(column);
    if (!f)
        return QString();
    return DisplayFormat::format(f->dataType(), dataSet()->storedValue(sourceRow, f->index()),
                                 m_columns[size_t(column)].displayFormat);
}

QVariant GridModelBase::fieldValue(int sourceRow, const QString& fieldName) const
{
    const DataSet* ds = dataSet();
    const Field* f = ds ? ds->findField(fieldName) : nullptr;
    return f ? fieldvalue::typed(f->dataType(), ds->storedValue(sourceRow, f->index())) : QVariant();
}

std::vector<int> GridModelBase::sortedColumns() const
{
    std::vector<int> sorted;
    for (int c = 0; c < gridColumnCount(); ++c) {
        if (m_columns[size_t(c)].sortOrder != GridSortOrder::None && fieldIndex(c) >= 0)
            sorted.push_back(c);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [this](int a, int b) {
        return m_columns[size_t(a)].sortIndex < m_columns[size_t(b)].sortIndex;
    });
    return sorted;
}

std::vector<std::unique_ptr<SortKey>> GridModelBase::buildKeys(const std::vector<int>& leading) const
{
    std::vector<std::unique_ptr<SortKey>> keys;
    const DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return keys;
    std::vector<int> order = leading;
    for (int c : sortedColumns()) {
        if (std::find(order.begin(), order.end(), c) == order.end())
            order.push_back(c);
    }
    for (int c : order) {
        if (fieldIndex(c) >= 0)
            keys.push_back(std::make_unique<SortKey>(*ds, fieldIndex(c),
                                                     m_columns[size_t(c)].sortOrder == GridSortOrder::Descending));
    }
    return keys;
}

void GridModelBase::applySorting()
{
    resetFromSource();
}

void GridModelBase::invalidateSummaries()
{
    m_footerValid = false;
}

bool GridModelBase::hasFooterSummaries() const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [](const GridColumn& c) { return c.footerSummary != SummaryKind::None; });
}

QVariant GridModelBase::footerValue(int column) const
{
    if (column < 0 || column >= gridColumnCount())
        return QVariant();
    if (!m_footerValid) {
        m_footerCache.assign(m_columns.size(), QVariant());
        const DataSet* ds = dataSet();
        for (size_t c = 0; ds && ds->isActive() && c < m_columns.size(); ++c) {
            const GridColumn& col = m_columns[c];
            if (col.footerSummary == SummaryKind::None)
                continue;
            const Field* f = ds->findField(col.summaryFieldName());
            if (f)
                m_footerCache[c] = SummaryCalculator::calculate(*ds, f->index(), col.footerSummary, nullptr,
                                                                ds->recordCount());
        }
        m_footerValid = true;
    }
    return m_footerCache[size_t(column)];
}

QString GridModelBase::footerText(int column) const
{
    const QVariant v = footerValue(column);
    const GridColumn& col = m_columns[size_t(column)];
    const DataSet* ds = dataSet();
    const Field* f = ds ? ds->findField(col.summaryFieldName()) : nullptr;
    return f ? SummaryCalculator::text(f->dataType(), col.footerSummary, v, col.displayFormat) : QString();
}

int GridModelBase::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() && parent.column() != 0 ? 0 : gridColumnCount();
}

QVariant GridModelBase::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const GridRowKind kind = rowKind(index);
    if (role == GridRole::RowKind)
        return int(kind);
    if (kind != GridRowKind::Data)
        return specialData(index, role);
    const int row = sourceRow(index);
    if (role == GridRole::SourceRow)
        return row;
    const int column = index.column();
    const Field* f = field(column);
    if (!f || row < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return f->dataType() == FieldType::Boolean ? QVariant() : QVariant(cellText(row, column));
    case Qt::EditRole:
    case GridRole::Value:
        return cellValue(row, column);
    case Qt::CheckStateRole:
        if (f->dataType() != FieldType::Boolean)
            return QVariant();
        return fieldvalue::toBoolean(dataSet()->storedValue(row, f->index())).value_or(false) ? Qt::Checked
                                                                                                : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    default:
        return extraData(row, column, role);
    }
}

QVariant GridModelBase::extraData(int, int, int) const
{
    return QVariant();
}

QVariant GridModelBase::specialData(const QModelIndex&, int) const
{
    return QVariant();
}

QVariant GridModelBase::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= gridColumnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return caption(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(section));
    return QVariant();
}

Qt::ItemFlags GridModelBase::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    if (rowKind(index) != GridRowKind::Data)
        return result;
    const Field* f = field(index.column());
    const int sourceColumn = f ? m_source->columnOf(f->fieldName()) : -1;
    if (sourceColumn < 0 || m_columns[size_t(index.column())].readOnly)
        return result;
    const Qt::ItemFlags sourceFlags = m_source->flags(m_source->index(sourceRow(index), sourceColumn));
    return result | (sourceFlags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

bool GridModelBase::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const Field* f = field(index.column());
    return m_source->setData(m_source->index(sourceRow(index), m_source->columnOf(f->fieldName())), value, role);
}

void GridModelBase::sourceRowsChanged(int first, int last, bool)
{
    for (int r = first; r <= last; ++r) {
        const QModelIndex i = indexOfSourceRow(r);
        if (i.isValid())
            Q_EMIT dataChanged(i, i.siblingAtColumn(gridColumnCount() - 1));
    }
    Q_EMIT summariesChanged();
}

void GridModelBase::sourceAboutToInsert(int, int)
{
    beginResetModel();
    m_resetting = true;
}

void GridModelBase::sourceInserted(int, int)
{
    m_footerValid = false;
    rebuild();
    m_resetting = false;
    endResetModel();
    Q_EMIT summariesChanged();
}

void GridModelBase::sourceAboutToRemove(int first, int last)
{
    sourceAboutToInsert(first, last);
}

void GridModelBase::sourceRemoved(int first, int last)
{
    sourceInserted(first, last);
}

} // namespace vcrm

#include "moc_GridModelBase.cpp"
