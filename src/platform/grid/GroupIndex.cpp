/*
 * Turns an already sorted row order into a tree of groups kept in one flat node vector. build()
 * cuts the order into runs of equal key values, level by level, then records the innermost group
 * of each position for leafOfPosition(). Positions index the order, not the row numbers stored in
 * it.
 */
#include "platform/grid/GroupIndex.h"

#include "platform/grid/SortKey.h"

namespace vcrm {

void GroupIndex::clear()
{
    m_nodes.clear();
    m_leafOfPosition.clear();
    m_levels = 0;
    m_topCount = 0;
}

// Rows with equal keys must be adjacent in the order: a value that reappears later starts a second
// group.
void GroupIndex::build(const std::vector<int>& order, const std::vector<const SortKey*>& groupKeys)
{
    clear();
    m_levels = int(groupKeys.size());
    if (m_levels == 0)
        return;
    // Splits [begin, end) into runs of equal values of one key.
    const auto split = [&](int level, int parent, int begin, int end) {
        const SortKey& key = *groupKeys[size_t(level)];
        int count = 0;
        for (int start = begin; start < end;) {
            int stop = start + 1;
            // Values A, A, B give the runs [0, 2) and [2, 3).
            while (stop < end && key.compare(order[size_t(start)], order[size_t(stop)]) == 0)
                ++stop;
            Node n;
            n.level = level;
            n.parent = parent;
            n.rowInParent = count++;
            n.begin = start;
            n.end = stop;
            // Counts rows for now; above the last level, build() replaces it with the number of
            // subgroups.
            n.childCount = stop - start;
            m_nodes.push_back(n);
            start = stop;
        }
        return count;
    };
    m_topCount = split(0, -1, 0, int(order.size()));
    // Breadth first: a node's children are appended together, so they are
    // consecutive; nodes of the last level keep their rows as children.
    for (int i = 0; i < int(m_nodes.size()); ++i) {
        if (m_nodes[size_t(i)].level == m_levels - 1)
            continue;
        const int first = int(m_nodes.size());
        // A copy, because split() appends to m_nodes and a reallocation would leave a reference
        // dangling.
        const Node parent = m_nodes[size_t(i)];
        const int count = split(parent.level + 1, i, parent.begin, parent.end);
        m_nodes[size_t(i)].firstChild = first;
        m_nodes[size_t(i)].childCount = count;
    }
    m_leafOfPosition.assign(order.size(), -1);
    for (int i = 0; i < int(m_nodes.size()); ++i) {
        const Node& n = m_nodes[size_t(i)];
        if (n.level == m_levels - 1) {
            for (int p = n.begin; p < n.end; ++p)
                m_leafOfPosition[size_t(p)] = i;
        }
    }
}

int GroupIndex::leafOfPosition(int position) const
{
    // Without grouping the map is empty, so every position gives -1.
    return position >= 0 && position < int(m_leafOfPosition.size()) ? m_leafOfPosition[size_t(position)] : -1;
}

} // namespace vcrm
