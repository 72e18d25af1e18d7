/*
 * Maps rows of a dataset to the rows a grid view shows: sorted, filtered by cell text and nested
 * in groups with optional footers. rebuild() computes the layout: m_order lists source rows by
 * position, m_positionOf is its inverse, and m_groups cuts m_order into nested ranges. An empty
 * m_order stands for the dataset's own order, so plain grids carry no per-row data. Index
 * functions translate between view rows and these tables, while the source... handlers either
 * patch them for small ungrouped changes or leave the change to the base class.
 */
#include "platform/grid/DataGridModel.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/MoneyColumns.h"
#include "platform/grid/SortKey.h"
#include "platform/grid/SummaryCalculator.h"

#include <QTimer>

#include <algorithm>

namespace vcrm {

DataGridModel::DataGridModel(QObject* parent)
    : GridModelBase(parent)
{
}

// Grouped columns from outermost to innermost level. Columns whose field is not found are left
// out, and the stable sort keeps columns with equal groupIndex in column order.
std::vector<int> DataGridModel::groupedColumns() const
{
    std::vector<int> grouped;
    for (int c = 0; c < gridColumnCount(); ++c) {
        if (column(c).groupIndex >= 0 && fieldIndex(c) >= 0)
            grouped.push_back(c);
    }
    std::stable_sort(grouped.begin(), grouped.end(),
                     [this](int a, int b) { return column(a).groupIndex < column(b).groupIndex; });
    return grouped;
}

// Recomputes everything derived from the rows. The steps depend on each other: sort first, then
// filter, then build the groups over what is left, and last the inverse table.
void DataGridModel::rebuild()
{
    m_order.clear();
    m_positionOf.clear();
    m_groups.clear();
    m_groupColumns.clear();
    m_groupSummaryCache.clear();
    m_groupSummaryValid.clear();
    // The full layout below covers whatever a queued re-sort was for; clearing the flag makes its
    // timer callback return at once.
    m_resortPending = false;
    m_pending = Pending::None;
    m_count = sourceRowCount();
    const DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    const std::vector<int> grouped = groupedColumns();
    if (grouped.empty() && sortedColumns().empty() && !filtered())
        return; // the dataset's own order: no work per row
    const auto keys = buildKeys(grouped);
    std::vector<const SortKey*> pointers;
    for (const auto& k : keys)
        pointers.push_back(k.get());
    // Still counts every source row here; m_count shrinks to the shown rows only after the filter
    // has run.
    m_order = RowSorter::sorted(m_count, pointers);
    if (filtered()) {
        // Resolves the filters to columns once, before the row loop. A filter whose field has no
        // column here, or whose field is not found, takes no part.
        std::vector<std::pair<int, const QSet<QString>*>> tests;
        for (int c = 0; c < gridColumnCount(); ++c) {
            const auto it = m_filters.constFind(column(c).fieldName.toLower());
            if (it != m_filters.constEnd() && fieldIndex(c) >= 0)
                tests.emplace_back(c, &it.value());
        }
        // A row stays only if its text passes the test of each filtered column. Erasing keeps the
        // sorted order, and doing it before the groups are built makes group counts cover shown
        // rows only.
        std::erase_if(m_order, [&](int row) {
            return std::any_of(tests.begin(), tests.end(),
                               [&](const auto& t) { return !t.second->contains(cellText(row, t.first)); });
        });
        m_count = int(m_order.size());
    }
    if (!grouped.empty()) {
        // Relies on buildKeys() placing the grouping keys ahead of the sort keys: with 2 grouped
        // columns and 1 sorted one, the first 2 of 3 keys decide where groups begin.
        pointers.resize(grouped.size());
        m_groups.build(m_order, pointers);
        m_groupColumns = grouped;
    }
    rebuildPositions();
}

// Sized by the source rows, not the shown ones, so a filtered-out row reads -1. After an insert
// the dataset must already count the new row, or the highest entry of m_order would be written
// past the end.
void DataGridModel::rebuildPositions()
{
    m_positionOf.assign(size_t(sourceRowCount()), -1);
    for (size_t p = 0; p < m_order.size(); ++p)
        m_positionOf[size_t(m_order[p])] = int(p);
}

int DataGridModel::orderedRow(int position) const
{
    return m_order.empty() ? position : m_order[size_t(position)];
}

// The inverse of orderedRow(), or -1 for a row not shown. If a filter rejects every row, m_order
// is empty and m_count is 0, so the first branch also gives -1.
int DataGridModel::positionOfSourceRow(int row) const
{
    if (m_order.empty())
        return row < m_count ? row : -1;
    return row < int(m_positionOf.size()) ? m_positionOf[size_t(row)] : -1;
}

// Three-way result: -1 for the root, a node number for a group row, and -2 for an index that
// cannot have children, such as a data row or a footer.
int DataGridModel::parentNode(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return -1;
    const int node = groupNode(parent);
    return node >= 0 ? node : -2;
}

// An index's internalId holds its parent's node number plus one, 0 meaning top level. Top-level
// groups are numbered from 0, so there the row is the node itself; deeper down, firstChild plus
// row gives it. Data rows and footers yield -1.
int DataGridModel::groupNode(const QModelIndex& index) const
{
    if (!index.isValid() || !isGrouped())
        return -1;
    const int p = int(index.internalId()) - 1;
    if (p < 0)
        return index.row() < m_groups.topCount() ? index.row() : -1;
    const GroupIndex::Node& n = m_groups.node(p);
    if (m_groups.isLastLevel(p) || index.row() >= n.childCount)
        return -1;
    return n.firstChild + index.row();
}

// For a footer the parent node is the very group it sums up, so the internalId alone gives the
// answer.
int DataGridModel::footerGroupNode(const QModelIndex& index) const
{
    return rowKind(index) == GridRowKind::GroupFooter ? int(index.internalId()) - 1 : -1;
}

QModelIndex DataGridModel::indexOfGroupNode(int node) const
{
    if (node < 0 || node >= m_groups.nodeCount())
        return QModelIndex();
    const GroupIndex::Node& n = m_groups.node(node);
    // A top-level node has parent -1, which becomes internalId 0 and so matches what index()
    // creates.
    return createIndex(n.rowInParent, 0, quintptr(n.parent + 1));
}

// The row number tells a footer apart: a group with childCount 5 has children in rows 0 to 4 and
// its footer in row 5. The top level has no footer.
GridRowKind DataGridModel::rowKind(const QModelIndex& index) const
{
    if (!isGrouped())
        return GridRowKind::Data;
    const int p = int(index.internalId()) - 1;
    if (p < 0)
        return GridRowKind::Group;
    const GroupIndex::Node& n = m_groups.node(p);
    if (index.row() >= n.childCount)
        return GridRowKind::GroupFooter;
    return m_groups.isLastLevel(p) ? GridRowKind::Data : GridRowKind::Group;
}

// Gives -1 for group rows and footers. In a grouped layout only children of last-level groups are
// data rows, found at the group's begin plus the row.
int DataGridModel::sourceRow(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    if (!isGrouped())
        return index.row() < m_count ? orderedRow(index.row()) : -1;
    const int p = int(index.internalId()) - 1;
    if (p < 0 || !m_groups.isLastLevel(p))
        return -1;
    const GroupIndex::Node& n = m_groups.node(p);
    return index.row() < n.childCount ? m_order[size_t(n.begin + index.row())] : -1;
}

QModelIndex DataGridModel::indexOfSourceRow(int row) const
{
    if (row < 0)
        return QModelIndex();
    const int position = positionOfSourceRow(row);
    if (position < 0)
        return QModelIndex();
    if (!isGrouped())
        return createIndex(position, 0, quintptr(0));
    const int leaf = m_groups.leafOfPosition(position);
    // Row within the leaf group, for example position 13 in leaf 4 that begins at 10 gives row 3
    // with internalId 5. The column is 0; callers needing another one take a sibling.
    return createIndex(position - m_groups.node(leaf).begin, 0, quintptr(leaf + 1));
}

int DataGridModel::childCountOf(int node) const
{
    return m_groups.node(node).childCount + (m_groupFooters ? 1 : 0);
}

QModelIndex DataGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= gridColumnCount())
        return QModelIndex();
    const int node = parentNode(parent);
    // parentNode() must be checked for -2 before the id is formed, since -2 + 1 would turn into a
    // huge unsigned value.
    if (node == -2 || row >= rowCount(parent))
        return QModelIndex();
    return createIndex(row, column, quintptr(node + 1));
}

QModelIndex DataGridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || !isGrouped())
        return QModelIndex();
    const int p = int(child.internalId()) - 1;
    return p < 0 ? QModelIndex() : indexOfGroupNode(p);
}

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 carries children, the usual convention for Qt tree models; parent() likewise
    // returns column 0 indexes.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const int node = parentNode(parent);
    if (node == -2)
        return 0;
    if (node == -1)
        return isGrouped() ? m_groups.topCount() : m_count;
    return childCountOf(node);
}

bool DataGridModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

// Texts of the enclosing groups, outermost first, ending with the node's own. Each is read from
// the first row of the group's range, which stands for the group's value.
QStringList DataGridModel::groupPath(int node) const
{
    QStringList path;
    for (int n = node; n >= 0; n = m_groups.node(n).parent) {
        const GroupIndex::Node& g = m_groups.node(n);
        path.prepend(cellText(m_order[size_t(g.begin)], m_groupColumns[size_t(g.level)]));
    }
    return path;
}

// The count is the length of the group's range, so an outer group counts the data rows of its
// nested groups, not the number of subgroups: "City: Paris (12)".
QString DataGridModel::groupText(int node) const
{
    const GroupIndex::Node& g = m_groups.node(node);
    const int c = m_groupColumns[size_t(g.level)];
    return QStringLiteral("%1: %2 (%3)").arg(caption(c), cellText(m_order[size_t(g.begin)], c)).arg(g.end - g.begin);
}

std::vector<int> DataGridModel::groupSourceRows(int node) const
{
    if (node < 0 || node >= m_groups.nodeCount())
        return {};
    const GroupIndex::Node& g = m_groups.node(node);
    return std::vector<int>(m_order.begin() + g.begin, m_order.begin() + g.end);
}

// Filters are kept under the lower-case field name rather than the column number, so they stay
// with the field if columns change places. An empty list removes the filter.
void DataGridModel::setColumnFilter(int c, const QStringList& texts)
{
    if (c < 0 || c >= gridColumnCount())
        return;
    const QString key = column(c).fieldName.toLower();
    if (texts.isEmpty())
        m_filters.remove(key);
    else
        m_filters.insert(key, QSet<QString>(texts.begin(), texts.end()));
    resetFromSource();
}

QStringList DataGridModel::columnFilter(int c) const
{
    if (c < 0 || c >= gridColumnCount())
        return {};
    const auto it = m_filters.constFind(column(c).fieldName.toLower());
    if (it == m_filters.constEnd())
        return {};
    QStringList texts(it->begin(), it->end());
    // The texts come out of a hash set in no fixed order; sorting makes the result repeatable.
    texts.sort();
    return texts;
}

bool DataGridModel::hasColumnFilter(int c) const
{
    return c >= 0 && c < gridColumnCount() && m_filters.contains(column(c).fieldName.toLower());
}

void DataGridModel::clearColumnFilters()
{
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    resetFromSource();
}

// Collects from all source rows, including those a filter hides now, so hidden texts can still be
// chosen.
QStringList DataGridModel::columnFilterTexts(int c) const
{
    QSet<QString> texts;
    for (int r = 0; r < sourceRowCount(); ++r)
        texts.insert(cellText(r, c));
    QStringList sorted(texts.begin(), texts.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        // Texts differing only in case are separate entries and need a fixed order: "ABC" and
        // "abc" compare equal when folded, then the case-sensitive comparison puts "ABC" first.
        return folded != 0 ? folded < 0 : a < b;
    });
    return sorted;
}

void DataGridModel::setGroupSummaryItems(std::vector<GroupSummaryItem> items)
{
    m_groupSummaries = std::move(items);
    // Cache slots are numbered by item, so values stored for the old list would be read for the
    // wrong item.
    m_groupSummaryCache.clear();
    m_groupSummaryValid.clear();
    if (isGrouped() && m_groupFooters && rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, gridColumnCount() - 1));
    Q_EMIT summariesChanged();
}

void DataGridModel::setGroupSummaryKind(int item, SummaryKind kind)
{
    if (item < 0 || item >= int(m_groupSummaries.size()))
        return;
    // Works on a copy and hands it to setGroupSummaryItems(), which drops the cached values and
    // sends the signals.
    auto items = m_groupSummaries;
    items[size_t(item)].kind = kind;
    setGroupSummaryItems(std::move(items));
}

int DataGridModel::summaryField(const GroupSummaryItem& item) const
{
    const DataSet* ds = dataSet();
    const Field* f = ds ? ds->findField(item.summaryFieldName()) : nullptr;
    return f ? f->index() : -1;
}

// Calculates a value on first request and keeps it until the rows, the layout or the items change.
// The cache is one flat table with a row per node: with 3 items, node 2 and item 1 use slot 2 * 3
// + 1 = 7.
QVariant DataGridModel::groupSummaryValue(int node, int item) const
{
    if (node < 0 || node >= m_groups.nodeCount() || item < 0 || item >= int(m_groupSummaries.size()))
        return QVariant();
    const size_t items = m_groupSummaries.size();
    if (m_groupSummaryCache.size() != size_t(m_groups.nodeCount()) * items) {
        m_groupSummaryCache.assign(size_t(m_groups.nodeCount()) * items, QVariant());
        m_groupSummaryValid.assign(m_groupSummaryCache.size(), 0);
    }
    const size_t slot = size_t(node) * items + size_t(item);
    // A separate flag marks filled slots, because an invalid QVariant may itself be a result.
    if (!m_groupSummaryValid[slot]) {
        const GroupIndex::Node& g = m_groups.node(node);
        const GroupSummaryItem& s = m_groupSummaries[size_t(item)];
        m_groupSummaryCache[slot] = SummaryCalculator::calculate(*dataSet(), summaryField(s), s.kind,
                                                                 m_order.data() + g.begin, g.end - g.begin);
        m_groupSummaryValid[slot] = 1;
    }
    return m_groupSummaryCache[slot];
}

// Two fields are involved: the summarized field supplies the value and data type, while the column
// the summary is shown under supplies the display format.
QString DataGridModel::groupSummaryText(int node, int item) const
{
    const int field = item >= 0 && item < int(m_groupSummaries.size()) ? summaryField(m_groupSummaries[size_t(item)]) : -1;
    if (field < 0)
        return QString();
    const GroupSummaryItem& s = m_groupSummaries[size_t(item)];
    const int c = columnOfField(s.columnField);
    return SummaryCalculator::text(dataSet()->field(field).dataType(), s.kind, groupSummaryValue(node, item),
                                   ColumnDisplayFormat(*this, c));
}

// Returns positions in m_groupSummaries, not the items themselves, as groupSummaryText() expects
// them. Several items may share one column.
std::vector<int> DataGridModel::groupSummaryItemsOfColumn(int col) const
{
    std::vector<int> items;
    for (size_t i = 0; i < m_groupSummaries.size(); ++i) {
        if (m_groupSummaries[i].kind != SummaryKind::None && columnOfField(m_groupSummaries[i].columnField) == col)
            items.push_back(int(i));
    }
    return items;
}

void DataGridModel::setGroupFootersVisible(bool visible)
{
    if (m_groupFooters == visible)
        return;
    // Every group gains or loses one child row, so the views are reset. The node table stays valid
    // because footers are not nodes; childCountOf() adds them.
    beginResetModel();
    m_groupFooters = visible;
    endResetModel();
}

QVariant DataGridModel::specialData(const QModelIndex& index, int role) const
{
    if (role == GridRole::SourceRow)
        return -1;
    const GridRowKind kind = rowKind(index);
    if (kind == GridRowKind::Group) {
        const int node = groupNode(index);
        if (role == GridRole::GroupLevel)
            return m_groups.node(node).level;
        if (role == Qt::DisplayRole && index.column() == 0)
            return groupText(node);
        return QVariant();
    }
    // From here on the row is taken to be a footer, whose internalId names the group it belongs
    // to.
    const int node = int(index.internalId()) - 1;
    if (role == GridRole::GroupLevel)
        return m_groups.node(node).level;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment(index.column()));
    if (role != Qt::DisplayRole)
        return QVariant();
    QStringList texts;
    for (int item : groupSummaryItemsOfColumn(index.column()))
        texts << groupSummaryText(node, item);
    return texts.join(QLatin1Char(' '));
}

void DataGridModel::sourceRowsChanged(int first, int last, bool wholeRow)
{
    // Cleared ahead of the base call, so a footer read while that call runs is calculated anew.
    // The table keeps its size; only the flags go.
    m_groupSummaryValid.assign(m_groupSummaryValid.size(), 0);
    GridModelBase::sourceRowsChanged(first, last, wholeRow);
    if (wholeRow && !m_order.empty())
        resortLater();
}

// Many changes before the next event loop pass lead to a single re-sort, since the flag lets only
// the first one start a timer.
void DataGridModel::resortLater()
{
    if (m_resortPending)
        return;
    m_resortPending = true;
    // after the edit that changed the row has finished (never inside it)
    QTimer::singleShot(0, this, [this] {
        if (!m_resortPending)
            return;
        m_resortPending = false;
        const DataSet* ds = dataSet();
        // The state is tested again because the dataset may have been closed or put into editing
        // since the timer was started.
        if (!ds || !ds->isActive() || ds->isEditing() || m_order.empty())
            return;
        if (isGrouped() || filtered()) // a changed row may leave or join the filter
            resetFromSource();
        else
            resortFlat();
    });
}

// Re-sorts without a reset, so selection and current row stay on their records. Valid only for an
// ungrouped, unfiltered view, where m_count equals the number of source rows.
void DataGridModel::resortFlat()
{
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Source rows must be noted before m_order is replaced, since sourceRow() reads it; afterwards
    // the old positions could no longer be traced to their records.
    std::vector<int> rows;
    rows.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        rows.push_back(sourceRow(i));
    const auto keys = buildKeys({});
    std::vector<const SortKey*> pointers;
    for (const auto& k : keys)
        pointers.push_back(k.get());
    m_order = RowSorter::sorted(m_count, pointers);
    rebuildPositions();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QModelIndex moved = indexOfSourceRow(rows[size_t(i)]);
        after << (moved.isValid() ? moved.siblingAtColumn(before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

// Ungrouped views follow single-row inserts and removals in place (keeping
// selection and expansion); a grouped view, or a larger change, is laid out
// again.
void DataGridModel::sourceAboutToInsert(int first, int last)
{
    // rows added behind the others (a long list counted after its first
    // page) keep the view's selection and place as well
    const bool appended = first == m_count && m_order.empty();
    if (isGrouped() || filtered() || (first != last && !appended)
        || (!m_order.empty() && m_positionOf.size() != size_t(m_count))) {
        m_pending = Pending::Reset;
        GridModelBase::sourceAboutToInsert(first, last);
        return;
    }
    m_pending = Pending::Insert;
    // In a sorted view the new row goes where the row now numbered first stands. With m_order {2,
    // 0, 1} and first = 1 that is position 2; a row added at the end goes to position m_count.
    m_pendingPosition = m_order.empty() ? first : (first < m_count ? m_positionOf[size_t(first)] : m_count);
    beginInsertRows(QModelIndex(), m_pendingPosition, m_pendingPosition + last - first);
}

void DataGridModel::sourceInserted(int first, int last)
{
    if (m_pending != Pending::Insert) {
        GridModelBase::sourceInserted(first, last);
        return;
    }
    m_pending = Pending::None;
    // Several rows get here only when appended to a view in dataset order, so raising the count is
    // enough: 200 rows plus 200 to 399 make 400.
    if (last > first) { // appended behind the others, in their order
        m_count += last - first + 1;
        endInsertRows();
        Q_EMIT summariesChanged();
        return;
    }
    if (!m_order.empty()) {
        // Existing entries from first upward move up before the new one is added, or two entries
        // would name the same row. {2, 0, 1} with first = 1 becomes {3, 0, 2}, then {3, 0, 1, 2}.
        for (int& r : m_order) {
            if (r >= first)
                ++r;
        }
        m_order.insert(m_order.begin() + m_pendingPosition, first);
    }
    ++m_count;
    if (!m_order.empty())
        rebuildPositions();
    endInsertRows();
    Q_EMIT summariesChanged();
}

void DataGridModel::sourceAboutToRemove(int first, int last)
{
    if (isGrouped() || filtered() || first != last) {
        m_pending = Pending::Reset;
        GridModelBase::sourceAboutToRemove(first, last);
        return;
    }
    m_pending = Pending::Remove;
    // Looked up now, while m_order still holds the row, and kept for sourceRemoved().
    m_pendingPosition = positionOfSourceRow(first);
    beginRemoveRows(QModelIndex(), m_pendingPosition, m_pendingPosition);
}

void DataGridModel::sourceRemoved(int first, int last)
{
    if (m_pending != Pending::Remove) {
        GridModelBase::sourceRemoved(first, last);
        return;
    }
    m_pending = Pending::None;
    if (!m_order.empty()) {
        m_order.erase(m_order.begin() + m_pendingPosition);
        // Closes the gap in the row numbers: removing row 0 from {2, 0, 1} leaves {2, 1}, which
        // becomes {1, 0}.
        for (int& r : m_order) {
            if (r > first)
                --r;
        }
    }
    --m_count;
    if (!m_order.empty())
        rebuildPositions();
    endRemoveRows();
    Q_EMIT summariesChanged();
}

} // namespace vcrm

#include "moc_DataGridModel.cpp"
