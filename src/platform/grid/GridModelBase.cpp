/*
 * Turns the records of a dataset, read through an inner DataSetModel, into grid cells with
 * captions, kinds, formats, tick states, sort keys and footer summaries. Changes of structure pass
 * through resetWith, which applies them inside a model reset, resolves each column's field and
 * kind and then has rebuild lay out the rows. The cell methods rely on those resolved indexes and
 * kinds and compute texts and values on demand. Inserted and removed records also arrive as
 * resets, opened before the change and closed after it, while edited records are reported row by
 * row. Footer values are cached together until a change marks them stale.
 */
#include "platform/grid/GridModelBase.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "platform/data/FieldValue.h"
#include "platform/grid/DateColumns.h"
#include "platform/grid/DisplayFormat.h"
#include "platform/grid/MoneyColumns.h"
#include "platform/grid/FieldCaption.h"
#include "platform/i18n/TranslateText.h"
#include "platform/grid/SortKey.h"
#include "platform/grid/SummaryCalculator.h"

#include <QDateTime>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>

namespace vcrm {

namespace {

// A stored value equal to a column's configured value: numbers by value (1,
// 1.0 and true are one value), other values by their text.
bool sameValue(const QVariant& stored, const QVariant& value)
{
    // An invalid variant stands for no value: two of them are equal, and one never equals a real
    // value.
    if (!stored.isValid() || !value.isValid())
        return stored.isValid() == value.isValid();
    const auto a = fieldvalue::toFloat(stored);
    const auto b = fieldvalue::toFloat(value);
    if (a && b)
        return *a == *b;
    // Reached when at least one side isn't a number; case is ignored, so "yes" matches "YES".
    return stored.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
}

// The type a value is formatted as when the column's kind says more than the
// field's type (a date kept in a text column, money in an integer one).
FieldType formatType(ColumnKind kind, FieldType fieldType)
{
    switch (kind) {
    case ColumnKind::Number:
    case ColumnKind::Currency:
        // A numeric field keeps its own type, so integers stay integers; a text field shown as a
        // number is formatted as a float.
        return isNumericType(fieldType) ? fieldType : FieldType::Float;
    case ColumnKind::Date:
        return FieldType::Date;
    case ColumnKind::Time:
        return FieldType::Time;
    case ColumnKind::DateTime:
        return FieldType::DateTime;
    default:
        return fieldType;
    }
}

} // namespace

GridModelBase::GridModelBase(QObject* parent)
    : QAbstractItemModel(parent)
    , m_source(new DataSetModel(nullptr, this))
{
    // The inner model starts without a dataset and is deleted with this one, as its child. The
    // connections must stand before setDataSet is called, since the reset it causes is what fills
    // this model.
    connectSource();
}

GridModelBase::~GridModelBase() = default;

void GridModelBase::connectSource()
{
    connect(m_source, &QAbstractItemModel::modelReset, this, &GridModelBase::resetFromSource);
    // sourceAboutToInsert opens a model reset that sourceInserted closes, so these signals must
    // stay connected in pairs; the same holds for removal.
    connect(m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { sourceAboutToInsert(first, last); });
    connect(m_source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // Marked stale first, so that a view asking for a footer while the change is handled gets
        // a new value.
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
                // True when the change spans the full row. With a single column an edit of one
                // cell would look just the same, so that case is never called whole.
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
    // With an empty change the columns stay as they are, but their fields are looked up again in
    // the dataset, which may be another one by now.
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
    // The fields come before the layout, because sortedColumns and buildKeys read the indexes and
    // kinds resolved here. The summaries are announced last, when the model can be read again.
    resolveFields();
    m_footerValid = false;
    rebuild();
    m_resetting = false;
    endResetModel();
    Q_EMIT summariesChanged();
}

// Looks up each column's field by name once, so that cells are later read by index. A column whose
// field isn't found keeps -1 and shows nothing.
void GridModelBase::resolveFields()
{
    m_fields.assign(m_columns.size(), -1);
    // While this list is short, columnKind works the kind out by kindOf, which holds throughout
    // when there is no dataset. The kinds are filled in after the loop over the fields, because
    // kindOf reads m_fields.
    m_kinds.clear();
    const DataSet* ds = dataSet();
    if (!ds)
        return;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (const Field* f = ds->findField(m_columns[c].fieldName))
            m_fields[c] = f->index();
    }
    // a column's kind may follow its field's type: known from here on
    for (int c = 0; c < int(m_columns.size()); ++c)
        m_kinds.push_back(kindOf(c));
}

void GridModelBase::setColumns(std::vector<GridColumn> columns)
{
    resetWith([&] { m_columns = std::move(columns); });
}

int GridModelBase::addColumn(const GridColumn& column)
{
    // Each call is a full reset with a new layout; setColumns does that once for a whole set of
    // columns.
    resetWith([&] { m_columns.push_back(column); });
    return int(m_columns.size()) - 1;
}

// Alters one column in place. With restructure the change runs inside a full reset; without it
// only the kind, the header and the summaries are refreshed. A change of the field name needs
// restructure, since the field index isn't resolved again otherwise.
void GridModelBase::updateColumn(int column, const std::function<void(GridColumn&)>& change, bool restructure)
{
    if (column < 0 || column >= gridColumnCount())
        return;
    if (restructure) {
        resetWith([&] { change(m_columns[size_t(column)]); });
        return;
    }
    change(m_columns[size_t(column)]);
    // Without a dataset no kinds are stored, and there is nothing to refresh.
    if (size_t(column) < m_kinds.size())
        m_kinds[size_t(column)] = kindOf(column);
    invalidateSummaries();
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    Q_EMIT summariesChanged();
}

// Names are compared without regard to case, and the first match wins when two columns show the
// same field.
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

// Source columns are numbered by the inner model, so a field index must be translated before it is
// used in one of its indexes.
int GridModelBase::sourceColumnOf(int column) const
{
    const int f = fieldIndex(column);
    return f >= 0 ? m_source->columnOfFieldIndex(f) : -1;
}

const Field* GridModelBase::field(int column) const
{
    const int f = fieldIndex(column);
    const DataSet* ds = dataSet();
    // The index dates from the last reset. If the dataset has fewer fields by now, the column
    // counts as having none until the next reset resolves it.
    return f >= 0 && ds && f < ds->fieldCount() ? &ds->field(f) : nullptr;
}

QString GridModelBase::caption(int column) const
{
    if (column < 0 || column >= gridColumnCount())
        return QString();
    const GridColumn& c = m_columns[size_t(column)];
    // a caption left as a field's name (its translation missing) is put into words
    if (!c.caption.isEmpty()) {
        if (IsRawFieldName(c.caption))
            return FieldCaption(c.caption);
        // a column may take the label of its edit box ("Group:"): a header has no colon
        QString caption = c.caption.trimmed();
        // "Group:" becomes "Group", while a caption that is nothing but a colon stays, as the
        // header would be blank without it.
        if (caption.size() > 1 && caption.endsWith(u':'))
            caption.chop(1);
        return caption;
    }
    // a label the program gave the field stands; a bare field name is put into words
    const Field* f = field(column);
    const QString label = f ? f->displayLabel() : c.fieldName;
    // A label equal to the field's name counts as no label. A column without a field has its own
    // field name put into words.
    return f && label != f->fieldName() ? label : FieldCaption(label);
}

ColumnKind GridModelBase::columnKind(int column) const
{
    // Asked for every cell painted, so the stored kind is preferred; kindOf answers before the
    // kinds are known and gives Text for a column out of range.
    if (column >= 0 && size_t(column) < m_kinds.size())
        return m_kinds[size_t(column)];
    return kindOf(column);
}

ColumnKind GridModelBase::kindOf(int column) const
{
    if (column < 0 || column >= gridColumnCount())
        return ColumnKind::Text;
    // A kind set on the column beats whatever the field's type or name suggests.
    if (m_columns[size_t(column)].kind != ColumnKind::Auto)
        return m_columns[size_t(column)].kind;
    const Field* f = field(column);
    // A column without a field is treated as a text one, and so can still become a date column by
    // its name.
    switch (f ? f->dataType() : FieldType::String) {
    case FieldType::Integer:
    case FieldType::Float:
        // Money and plain numbers share the same field types; only the field's name tells them
        // apart.
        return IsMoneyField(m_columns[size_t(column)].fieldName) ? ColumnKind::Currency : ColumnKind::Number;
    case FieldType::Boolean:
        return ColumnKind::Check;
    case FieldType::Date:
        return ColumnKind::Date;
    case FieldType::Time:
        return ColumnKind::Time;
    case FieldType::DateTime:
        return ColumnKind::DateTime;
    case FieldType::Memo:
        return ColumnKind::Memo;
    case FieldType::Blob:
        return ColumnKind::Blob;
    case FieldType::String:
        // a date the embedded database keeps as text
        if (IsDateField(m_columns[size_t(column)].fieldName))
            return ColumnKind::DateTime;
        break;
    }
    return ColumnKind::Text;
}

ColumnAlignment GridModelBase::columnAlignment(int column) const
{
    // An alignment set on the column wins over the one its kind implies.
    if (column >= 0 && column < gridColumnCount() && m_columns[size_t(column)].alignment)
        return *m_columns[size_t(column)].alignment;
    switch (columnKind(column)) {
    case ColumnKind::Number:
    case ColumnKind::Currency:
        return ColumnAlignment::Right;
    case ColumnKind::Check:
    case ColumnKind::Image:
        return ColumnAlignment::Center;
    default:
        return ColumnAlignment::Left;
    }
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

// The value in its field's own type, for editing and comparing; cellText gives the same cell as
// shown. A column without a field yields an invalid value. The row is handed to the dataset as it
// is, so the caller must pass one that exists.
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
    return textOf(dataSet()->storedValue(sourceRow, f->index()), sourceRow, column, *f, columnKind(column));
}

// Passes the texts of one column to take, row by row, until take returns false. Field and kind are
// looked up once for the whole list instead of once per row, which is the gain over calling
// cellText in a loop.
void GridModelBase::forEachCellText(int column, const std::vector<int>& sourceRows,
                                    const std::function<bool(const QString&)>& take) const
{
    const Field* f = field(column);
    const DataSet* ds = dataSet();
    const ColumnKind kind = columnKind(column);
    const QString none;
    for (int row : sourceRows) {
        // A column without a field still yields one empty text per row, so the caller can count
        // calls against its rows. Where there is a field there is a dataset, so ds needs no check
        // of its own below.
        if (!f) {
            if (!take(none))
                return;
            continue;
        }
        if (!take(textOf(ds->storedValue(row, f->index()), row, column, *f, kind)))
            return;
    }
}

QString GridModelBase::textOf(const QVariant& stored, int sourceRow, int column, const Field& field,
                              ColumnKind kind) const
{
    const GridColumn& c = m_columns[size_t(column)];
    switch (kind) {
    case ColumnKind::Check:
        // A tick column has no text unless it asks for one, as its box already shows the value.
        if (!c.checkShowsText)
            return QString();
        return isChecked(sourceRow, column) ? TranslateText(QStringLiteral("Yes")) : TranslateText(QStringLiteral("No"));
    case ColumnKind::ValueList:
        if (const ValueListItem* item = valueListItem(sourceRow, column))
            return c.valueListShowsCaption ? item->caption : QString();
        // A value that isn't in the list isn't hidden: it is formatted like that of any other
        // column at the end.
        break;
    case ColumnKind::Image:
        return QString();
    case ColumnKind::Currency:
        if (!stored.isValid())
            return QString(); // no value shows nothing, in any format
        // Only money goes through ColumnDisplayFormat; the other kinds use the column's format as
        // it is set.
        return DisplayFormat::format(formatType(kind, field.dataType()), stored, ColumnDisplayFormat(*this, column));
    default:
        break;
    }
    if (!stored.isValid())
        return QString();
    return DisplayFormat::format(formatType(kind, field.dataType()), stored, c.displayFormat);
}

QString GridModelBase::widestMomentText(int column) const
{
    // A sample moment is put through the formatter the cells use, so the width of a date or time
    // column can be judged without reading a row. Day, month, hour, minute and second all have two
    // digits: 28, 12, 20, 58 and 58.
    const Field* f = field(column);
    if (!f)
        return QString();
    const ColumnKind kind = columnKind(column);
    if (kind != ColumnKind::Date && kind != ColumnKind::Time && kind != ColumnKind::DateTime)
        return QString();
    // the last days of the year, past eight in the evening: the longest
    // numbers any format writes
    const QDateTime moment(QDate(2028, 12, 28), QTime(20, 58, 58));
    return DisplayFormat::format(formatType(kind, f->dataType()), moment, m_columns[size_t(column)].displayFormat);
}

bool GridModelBase::isChecked(int sourceRow, int column) const
{
    const Field* f = field(column);
    if (!f)
        return false;
    const QVariant& stored = dataSet()->storedValue(sourceRow, f->index());
    // A missing value is settled before the comparison, because neither the checked nor the
    // unchecked value describes it.
    if (!stored.isValid() || stored.isNull())
        return m_columns[size_t(column)].nullShowsChecked;
    // Whatever differs from the checked value counts as unticked: with a checked value of 1, a
    // stored 2 shows an empty box.
    return sameValue(stored, m_columns[size_t(column)].checkedValue);
}

const ValueListItem* GridModelBase::valueListItem(int sourceRow, int column) const
{
    const Field* f = field(column);
    if (!f)
        return nullptr;
    const QVariant& stored = dataSet()->storedValue(sourceRow, f->index());
    // The first match wins. The pointer leads into m_columns, so it holds only until the columns
    // change.
    for (const ValueListItem& item : m_columns[size_t(column)].valueList) {
        if (sameValue(stored, item.value))
            return &item;
    }
    return nullptr;
}

QVariant GridModelBase::fieldValue(int sourceRow, const QString& fieldName) const
{
    const DataSet* ds = dataSet();
    if (!ds)
        return QVariant();
    // A row's styling asks for every cell painted, by the name as the code
    // writes it ("isWorker"); a server names its columns in lower case, and
    // the dataset would fold the name each time. The field found is kept by
    // that spelling, checked against the field's name before it is used.
    // The kept name holds the field's own text: while the field at that index
    // has that very text (not a copy), it is that field, without comparing
    // the names letter by letter for every cell.
    int index = -1;
    if (const auto kept = m_spelledFields.find(fieldName); kept != m_spelledFields.end() && kept->index < ds->fieldCount()) {
        const QString& name = ds->field(kept->index).fieldName();
        // Equal addresses prove equal texts only because the kept copy shares the text's buffer
        // and so keeps it alive; no other string can take over that address in the meantime.
        if (name.constData() == kept->name.constData()) {
            index = kept->index;
        } else if (name.compare(fieldName, Qt::CaseInsensitive) == 0) {
            kept->name = name; // the fields were made again, of the same names
            index = kept->index;
        }
    }
    // Either this spelling is new, or the field at the kept index now has another name; the insert
    // below replaces such an entry. A name that isn't found isn't kept, so it is looked up again
    // the next time.
    if (index < 0) {
        const Field* found = ds->findField(fieldName);
        if (!found)
            return QVariant();
        index = found->index();
        m_spelledFields.insert(fieldName, {index, found->fieldName()});
    }
    const Field& f = ds->field(index);
    return fieldvalue::typed(f.dataType(), ds->storedValue(sourceRow, index));
}

std::vector<int> GridModelBase::sortedColumns() const
{
    std::vector<int> sorted;
    // With m_sourceSorts set, buildKeys gets nothing from here and makes keys for its leading
    // columns alone.
    if (m_sourceSorts)
        return sorted;
    for (int c = 0; c < gridColumnCount(); ++c) {
        if (m_columns[size_t(c)].sortOrder != GridSortOrder::None && fieldIndex(c) >= 0)
            sorted.push_back(c);
    }
    // The sort is stable, so columns with the same sortIndex keep their column order: indexes 1,
    // 0, 1 on columns 0, 1, 2 give the order 1, 0, 2.
    std::stable_sort(sorted.begin(), sorted.end(), [this](int a, int b) {
        return m_columns[size_t(a)].sortIndex < m_columns[size_t(b)].sortIndex;
    });
    return sorted;
}

// Makes the comparison keys in order of weight: the leading columns first, then the sorted columns
// that aren't among them. With 3 leading and 1 and 3 sorted, the keys are for 3 and then 1.
// Without an active dataset there are none.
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
        // Sorted columns always have a field, but a leading column may not, and it is then passed
        // over.
        if (fieldIndex(c) < 0)
            continue;
        // The caption key below refers to this very column, so the keys must not be used once
        // m_columns has changed.
        const GridColumn& col = m_columns[size_t(c)];
        // A leading column needs no sort order of its own; with none set it runs ascending.
        const bool descending = col.sortOrder == GridSortOrder::Descending;
        if (columnKind(c) == ColumnKind::ValueList && col.valueListShowsCaption && !col.valueList.empty()) {
            // a value list sorts and groups by what it shows
            keys.push_back(std::make_unique<SortKey>(*ds, fieldIndex(c), descending, [&col](const QVariant& v) {
                for (const ValueListItem& item : col.valueList) {
                    if (sameValue(v, item.value))
                        return item.caption;
                }
                // A value outside the list is ordered by its own text, among the captions.
                return v.toString();
            }));
        } else {
            keys.push_back(std::make_unique<SortKey>(*ds, fieldIndex(c), descending));
        }
    }
    return keys;
}

void GridModelBase::applySorting()
{
    // The order is read from the columns as they stand, so sortOrder and sortIndex must be set
    // before this call.
    resetFromSource();
}

void GridModelBase::setPreviewField(const QString& name)
{
    m_previewField = name;
    // The rows keep their places, so no persistent index needs to be moved; the signal only makes
    // the views ask for the row heights again.
    if (rowCount() > 0)
        Q_EMIT layoutChanged(); // rows change height
}

void GridModelBase::invalidateSummaries()
{
    // Nothing is calculated here. Many changes in a row cost one calculation, made when a footer
    // is next asked for.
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
    // The first request fills the cache for all columns at once. Resets also clear the flag, so
    // the cache is as long as m_columns whenever it is read below.
    if (!m_footerValid) {
        m_footerCache.assign(m_columns.size(), QVariant());
        const DataSet* ds = dataSet();
        // Without an active dataset the loop doesn't run and the empty values stand as the valid
        // answer until the next change.
        for (size_t c = 0; ds && ds->isActive() && c < m_columns.size(); ++c) {
            const GridColumn& col = m_columns[c];
            if (col.footerSummary == SummaryKind::None)
                continue;
            // The summarised field is looked up by name, since it may differ from the field the
            // column shows and so has no entry in m_fields.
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
    // The column must exist here: m_columns is read directly, whereas footerValue answers a column
    // out of range with an empty value.
    const GridColumn& col = m_columns[size_t(column)];
    const DataSet* ds = dataSet();
    const Field* f = ds ? ds->findField(col.summaryFieldName()) : nullptr;
    return f ? SummaryCalculator::text(f->dataType(), col.footerSummary, v, ColumnDisplayFormat(*this, column))
             : QString();
}

int GridModelBase::columnCount(const QModelIndex& parent) const
{
    // By the convention of tree models, children hang on column 0 only; the other cells of a row
    // report none.
    return parent.isValid() && parent.column() != 0 ? 0 : gridColumnCount();
}

QVariant GridModelBase::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The row kind is answered first because it applies to every row. Rows that hold no data then
    // leave for specialData, so the code after that can count on a source row and a field.
    const GridRowKind kind = rowKind(index);
    if (role == GridRole::RowKind)
        return int(kind);
    if (kind != GridRowKind::Data)
        return specialData(index, role);
    const int row = sourceRow(index);
    // Answered before the field is checked, so a column without a field can still tell which
    // record it belongs to.
    if (role == GridRole::SourceRow)
        return row;
    const int column = index.column();
    const Field* f = field(column);
    if (!f || row < 0)
        return QVariant();
    const ColumnKind columnKind = this->columnKind(column);
    switch (role) {
    case Qt::DisplayRole:
        if (columnKind == ColumnKind::Check && !m_columns[size_t(column)].checkShowsText)
            return QVariant(); // shown by the check box
        return cellText(row, column);
    case Qt::EditRole:
    case GridRole::Value:
        return cellValue(row, column);
    case Qt::CheckStateRole:
        if (columnKind != ColumnKind::Check)
            return QVariant();
        return isChecked(row, column) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (columnKind == ColumnKind::ValueList && m_columns[size_t(column)].valueListShowsImage) {
            const ValueListItem* item = valueListItem(row, column);
            // An unknown value and an item without a picture both give no decoration, so the cell
            // sets no room aside for one.
            return item && !item->image.isNull() ? QVariant(item->image) : QVariant();
        }
        if (columnKind == ColumnKind::Image)
            return imageOf(dataSet()->storedValue(row, f->index()));
        return extraData(row, column, role);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(column));
    case GridRole::Preview:
        // The preview has the height of one line, so line breaks and runs of blanks are folded
        // into single spaces.
        if (!m_previewField.isEmpty())
            return fieldValue(row, m_previewField).toString().simplified();
        return extraData(row, column, role);
    default:
        return extraData(row, column, role);
    }
}

// Pictures decoded once and kept in the pixmap cache by their bytes' hash,
// not once per paint.
QVariant GridModelBase::imageOf(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QByteArray)
        return QVariant();
    const QByteArray bytes = stored.toByteArray();
    if (bytes.isEmpty())
        return QVariant();
    // The size stands beside the hash to make it less likely that two different pictures share an
    // entry.
    const QString key = QStringLiteral("vcrm-grid-image-%1-%2").arg(qHash(bytes)).arg(bytes.size());
    QPixmap pixmap;
    // The pixmap cache is limited and may have dropped the entry, so a miss simply decodes the
    // bytes again.
    if (!QPixmapCache::find(key, &pixmap)) {
        if (!pixmap.loadFromData(bytes))
            return QVariant();
        QPixmapCache::insert(key, pixmap);
    }
    return QIcon(pixmap);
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
    const QIcon& image = m_columns[size_t(section)].headerImage;
    // A header with a picture gives up its caption text, which moves to the tooltip so that the
    // column can still be told by name.
    if (role == Qt::DisplayRole)
        return image.isNull() ? caption(section) : QString();
    if (role == Qt::DecorationRole && !image.isNull())
        return image;
    if (role == Qt::ToolTipRole && !image.isNull())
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
    // Rows that hold no data can be selected but never edited.
    if (rowKind(index) != GridRowKind::Data)
        return result;
    // The view asks this of every row when it lays out the list (a million
    // rows in a large section), so no name lookups here; where data rows are
    // leaves, saying so spares the view its expanded-row lookups too.
    if (dataRowsAreLeaves())
        result |= Qt::ItemNeverHasChildren;
    const int sourceColumn = sourceColumnOf(index.column());
    // No source column means there is nowhere to write to, so such a cell is as fixed as a
    // read-only one.
    if (sourceColumn < 0 || m_columns[size_t(index.column())].readOnly)
        return result;
    const Qt::ItemFlags sourceFlags = m_source->columnFlags(sourceColumn);
    // The source knows nothing of the column's kind, so an editable integer or text field shown as
    // a tick column is made checkable here.
    if (columnKind(index.column()) == ColumnKind::Check && (sourceFlags & Qt::ItemIsEditable))
        return result | Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
    // Only these two flags are taken from the source; the rest were settled above.
    return result | (sourceFlags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

bool GridModelBase::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // One gate for invalid indexes, rows without data, read-only columns and columns without a
    // field; the lines below rely on it.
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    const Field* f = field(index.column());
    const QModelIndex source = m_source->index(sourceRow(index), sourceColumnOf(index.column()));
    if (role == Qt::CheckStateRole && columnKind(index.column()) == ColumnKind::Check) {
        // the column's own stored values, so 0/1 INTEGER flags stay 0/1
        const GridColumn& c = m_columns[size_t(index.column())];
        // A partly ticked state counts as unticked.
        const bool on = value.toInt() == Qt::Checked;
        const QVariant stored = on ? c.checkedValue : c.uncheckedValue;
        // A boolean field gets true or false whatever the column is set to; another field gets the
        // configured value, so with "Y" and "N" on a text field a tick stores "Y".
        return m_source->setData(source, f->dataType() == FieldType::Boolean ? QVariant(on) : stored, Qt::EditRole);
    }
    return m_source->setData(source, value, role);
}

bool GridModelBase::toggleCheck(const QModelIndex& index)
{
    // The kind is checked as well as the flag, because a source column can be checkable while the
    // grid shows it as something else.
    if (!(flags(index) & Qt::ItemIsUserCheckable) || columnKind(index.column()) != ColumnKind::Check)
        return false;
    const int row = sourceRow(index);
    // The toggle starts from what is shown: a missing value with nullShowsChecked set looks
    // ticked, so the first click stores the unchecked value.
    return setData(index, isChecked(row, index.column()) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void GridModelBase::sourceRowsChanged(int first, int last, bool)
{
    // One signal per row, since records next to each other in the source may lie far apart in this
    // layout. Records without a row here are skipped. Rows aren't sorted anew by an edit.
    for (int r = first; r <= last; ++r) {
        const QModelIndex i = indexOfSourceRow(r);
        if (i.isValid())
            Q_EMIT dataChanged(i, i.siblingAtColumn(gridColumnCount() - 1));
    }
    Q_EMIT summariesChanged();
}

void GridModelBase::sourceAboutToInsert(int, int)
{
    // A new record can land anywhere in a sorted or grouped layout, so the insertion is reported
    // as a reset. It begins before the source changes, while views can still read the old layout.
    beginResetModel();
    m_resetting = true;
}

void GridModelBase::sourceInserted(int, int)
{
    m_footerValid = false;
    // The fields aren't resolved again, as new records leave the columns alone; only the layout is
    // made anew, before the views are let back in.
    rebuild();
    m_resetting = false;
    endResetModel();
    Q_EMIT summariesChanged();
}

void GridModelBase::sourceAboutToRemove(int first, int last)
{
    // Removal takes the same path: the layout is built from what is left, so it doesn't matter
    // which records went.
    sourceAboutToInsert(first, last);
}

void GridModelBase::sourceRemoved(int first, int last)
{
    sourceInserted(first, last);
}

} // namespace vcrm

#include "moc_GridModelBase.cpp"
