#pragma once

#include <vector>

namespace vcrm {

class SortKey;

// The groups of a grouped grid as plain index ranges over the sorted rows:
// no object per row and none per group beyond one small node. Nodes are laid
// out level by level, so the children of a node are consecutive nodes and the
// top-level groups are nodes 0 .. topCount()-1.
class GroupIndex
{
public:
    struct Node
    {
        int level = 0;
        int parent = -1;      // node index, -1 for a top-level group
        int rowInParent = 0;  // position among the parent's children
        int firstChild = -1;  // first child node (groups above the last level)
        int childCount = 0;   // child groups, or data rows on the last level
        int begin = 0;        // range [begin, end) in the sorted row order
        int end = 0;
    };

    // Groups the rows of `order` (already sorted by the group keys first) by
    // runs of equal key values, one level per key.
    void build(const std::vector<int>& order, const std::vector<const SortKey*>& groupKeys);
    void clear();

    int levelCount() const { return m_levels; }
    int topCount() const { return m_topCount; }
    int nodeCount() const { return int(m_nodes.size()); }
    const Node& node(int index) const { return m_nodes[size_t(index)]; }
    bool isLastLevel(int index) const { return m_nodes[size_t(index)].level == m_levels - 1; }
    // The group of the last level holding a position of the sorted order.
    int leafOfPosition(int position) const;

private:
    std::vector<Node> m_nodes;
    std::vector<int> m_leafOfPosition; // position in the order -> last-level node
    int m_levels = 0;
    int m_topCount = 0;
};

} // namespace vcrm
