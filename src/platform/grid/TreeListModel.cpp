/*
 * Arranges the rows of a flat dataset as a tree and serves it through Qt's model interface.
 * rebuild() links each row to its parent by key text, cuts loops, then packs the children of all
 * rows into one array with an offset per parent. The lookups read these vectors, so they hold only
 * until the dataset's rows move. A model index holds its parent's row + 1, from which sourceRow()
 * finds the row and parent() the index above.
 */
#include "platform/grid/TreeListModel.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/SortKey.h"

#include <QTimer>

namespace vcrm {

TreeListModel::TreeListModel(QObject* parent)
    : GridModelBase(parent)
{
}

void TreeListModel::setKeyField(const QString& name)
{
    m_keyField = name;
    resetFromSource();
}

void TreeListModel::setParentField(const QString& name)
{
    m_parentField = name;
    resetFromSource();
}

// Keys are compared as text, so a number 5 in one field matches the string "5" in the other.
// Callers drop invalid values first, since they would all become the empty key.
QString TreeListModel::keyText(const QVariant& stored)
{
    return stored.isValid() ? stored.toString() : QString();
}

void TreeListModel::rebuild()
{
    m_parent.clear();
    m_childStart.assign(1, 0);
    m_childStart.push_back(0);
    m_children.clear();
    m_position.clear();
    m_rowOfKey.clear();
    // A rebuild by another route makes the queued one needless; its timer finds the flag cleared
    // and does nothing.
    m_rebuildPending = false;
    const DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    const Field* key = ds->findField(m_keyField);
    const Field* parent = ds->findField(m_parentField);
    const int count = ds->recordCount();
    m_parent.assign(size_t(count), -1);
    if (key) {
        for (int r = 0; r < count; ++r) {
            const QVariant& v = ds->storedValue(r, key->index());
            if (v.isValid())
                m_rowOfKey.insert(keyText(v), r); // a duplicate key: the last row wins
        }
    }
    if (key && parent) {
        // This pass needs the finished key map, as a child may stand before its parent in the
        // dataset. An unknown parent key gives -1, a root.
        for (int r = 0; r < count; ++r) {
            const QVariant& p = ds->storedValue(r, parent->index());
            if (p.isValid())
                m_parent[size_t(r)] = m_rowOfKey.value(keyText(p), -1);
        }
    }
    breakLoops();
    // children lists as one array, slot 0 for the roots
    m_childStart.assign(size_t(count) + 2, 0);
    // Each row is counted one slot past its parent's, so that the running sum yields start
    // offsets. With parents {-1, 0, 0} the counts {0, 1, 2, 0, 0} become {0, 1, 3, 3, 3}: the
    // root's child is entry 0, row 0's children are entries 1 and 2.
    for (int r = 0; r < count; ++r)
        ++m_childStart[size_t(m_parent[size_t(r)] + 1) + 1];
    for (size_t s = 1; s < m_childStart.size(); ++s)
        m_childStart[s] += m_childStart[s - 1];
    m_children.assign(size_t(count), 0);
    // The next free entry of each slot; taking rows in ascending order keeps siblings in dataset
    // order.
    std::vector<int> fill(m_childStart.begin(), m_childStart.end() - 1);
    for (int r = 0; r < count; ++r)
        m_children[size_t(fill[size_t(m_parent[size_t(r)] + 1)]++)] = r;
    const auto keys = buildKeys({});
    if (!keys.empty()) {
        std::vector<const SortKey*> pointers;
        for (const auto& k : keys)
            pointers.push_back(k.get());
        for (size_t s = 0; s + 1 < m_childStart.size(); ++s) {
            std::vector<int> siblings(m_children.begin() + m_childStart[s], m_children.begin() + m_childStart[s + 1]);
            RowSorter::sort(siblings, pointers);
            std::copy(siblings.begin(), siblings.end(), m_children.begin() + m_childStart[s]);
        }
    }
    // Positions are taken after sorting, because indexOfSourceRow() uses them as the model row.
    m_position.assign(size_t(count), 0);
    for (size_t s = 0; s + 1 < m_childStart.size(); ++s) {
        for (int i = m_childStart[s]; i < m_childStart[s + 1]; ++i)
            m_position[size_t(m_children[size_t(i)])] = i - m_childStart[s];
    }
}

// A row whose chain of parents comes back to itself would never be reached
// from the roots; the row where the loop closes becomes a root.
void TreeListModel::breakLoops()
{
    std::vector<char> state(m_parent.size(), 0); // 0 new, 1 on the current path, 2 done
    std::vector<int> path;
    // Each walk stops at a root, at a finished row or at a row of its own path, and only the last
    // is a loop. With parents 0 -> 1 -> 2 -> 0 the walk from 0 returns to 0, which becomes a root
    // with 2 below it and 1 below 2.
    for (size_t r = 0; r < m_parent.size(); ++r) {
        path.clear();
        int x = int(r);
        while (x >= 0 && state[size_t(x)] == 0) {
            state[size_t(x)] = 1;
            path.push_back(x);
            x = m_parent[size_t(x)];
        }
        if (x >= 0 && state[size_t(x)] == 1)
            m_parent[size_t(x)] = -1;
        for (int p : path)
            state[size_t(p)] = 2;
    }
}

int TreeListModel::parentRow(int row) const
{
    return row >= 0 && row < int(m_parent.size()) ? m_parent[size_t(row)] : -1;
}

const int* TreeListModel::children(int row, int* count) const
{
    const size_t slot = size_t(row + 1);
    // Row -2 would wrap to the largest size_t and slot + 1 to 0, so the test of row itself is what
    // rejects it.
    if (row < -1 || slot + 1 >= m_childStart.size()) {
        *count = 0;
        return nullptr;
    }
    *count = m_childStart[slot + 1] - m_childStart[slot];
    return m_children.data() + m_childStart[slot];
}

int TreeListModel::childCount(int row) const
{
    int count = 0;
    children(row, &count);
    return count;
}

int TreeListModel::level(int row) const
{
    int level = 0;
    // The walk ends because breakLoops() has cut every cycle.
    for (int p = parentRow(row); p >= 0; p = parentRow(p))
        ++level;
    return level;
}

bool TreeListModel::isDescendant(int row, int ancestor) const
{
    for (int p = parentRow(row); p >= 0; p = parentRow(p)) {
        if (p == ancestor)
            return true;
    }
    return false;
}

QVariant TreeListModel::keyValue(int row) const
{
    return fieldValue(row, m_keyField);
}

void TreeListModel::setDecoration(std::function<QVariant(int row)> decoration, int column)
{
    m_decoration = std::move(decoration);
    m_decorationColumn = column;
}

QVariant TreeListModel::extraData(int sourceRow, int column, int role) const
{
    if (role == Qt::DecorationRole && column == m_decorationColumn && m_decoration)
        return m_decoration(sourceRow);
    if (role == GridRole::StateImage && column == m_decorationColumn && m_stateDecoration)
        return m_stateDecoration(sourceRow);
    return QVariant();
}

int TreeListModel::rowOfKey(const QVariant& key) const
{
    if (!key.isValid())
        return -1;
    return m_rowOfKey.value(keyText(key), -1);
}

int TreeListModel::sourceRow(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    int count = 0;
    const int* rows = children(int(index.internalId()) - 1, &count);
    return index.row() < count ? rows[index.row()] : -1;
}

QModelIndex TreeListModel::indexOfSourceRow(int row) const
{
    if (row < 0 || row >= int(m_parent.size()))
        return QModelIndex();
    return createIndex(m_position[size_t(row)], 0, quintptr(m_parent[size_t(row)] + 1));
}

QModelIndex TreeListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= gridColumnCount() || row >= rowCount(parent))
        return QModelIndex();
    return createIndex(row, column, quintptr(parent.isValid() ? sourceRow(parent) + 1 : 0));
}

QModelIndex TreeListModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexOfSourceRow(int(child.internalId()) - 1);
}

int TreeListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const int row = parent.isValid() ? sourceRow(parent) : -1;
    // Without this, a parent that resolves to no row would pass -1 on and report the roots as its
    // children.
    if (parent.isValid() && row < 0)
        return 0;
    return childCount(row);
}

bool TreeListModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

void TreeListModel::sourceRowsChanged(int first, int last, bool wholeRow)
{
    GridModelBase::sourceRowsChanged(first, last, wholeRow);
    if (!wholeRow || m_rebuildPending)
        return;
    // a posted row may have a new parent or sort position
    m_rebuildPending = true;
    // A zero timer fires once control is back in the event loop, so a burst of changed rows costs
    // one reset. With this as its context, the call is dropped if the model is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!m_rebuildPending)
            return;
        m_rebuildPending = false;
        const DataSet* ds = dataSet();
        if (ds && ds->isEditing())
            return; // laid out again when the edit posts
        resetFromSource();
    });
}

} // namespace vcrm

#include "moc_TreeListModel.cpp"
