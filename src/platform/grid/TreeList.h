#pragma once

#include "platform/grid/CustomGrid.h"

#include <QIcon>
#include <QList>

namespace vcrm {

class TreeListModel;

// A drag over or a drop on a tree list node.
struct TreeDropInfo
{
    CustomGrid* source = nullptr; // the grid the rows come from (this tree for a node drag), nullptr otherwise
    bool fromSelf = false;        // a node of this tree is dragged
    int draggedRow = -1;          // the dragged node's dataset row (node drags)
    QVariantList draggedKeys;     // key values of the dragged rows or nodes
    int targetRow = -1;           // the node under the mouse
    QVariant targetKey;
};

// The tree list over a DataSet whose rows form a tree through a key field
// ("id") and a parent field ("parent_id"): the CustomGrid operations plus
// expand state, a picture per node, and drag and drop of nodes and of grid
// rows onto nodes with a veto hook. A node is never accepted onto itself or
// into its own subtree.
class TreeList : public CustomGrid
{
    Q_OBJECT
public:
    using DropFilter = std::function<bool(const TreeDropInfo& info)>;
    using ImageIndexHook = std::function<int(int sourceRow)>;

    explicit TreeList(QWidget* parent = nullptr);
    ~TreeList() override;

    TreeListModel* model() const;
    void setKeyField(const QString& name) override;
    QString parentField() const;
    void setParentField(const QString& name);

    // --- pictures: the image list and which image a node shows (-1: none)
    void setImages(const QList<QIcon>& images);
    void setImageIndexHook(ImageIndexHook hook);
    // A second picture per node from the same list, drawn in front of the
    // first (a state: checked, locked ...); -1: none.
    void setStateImageIndexHook(ImageIndexHook hook);

    // --- expand state
    bool isExpanded(int sourceRow) const;
    void setExpanded(int sourceRow, bool expanded);
    void fullExpand();
    void fullCollapse();
    // Expands the roots and the nodes below them down to `depth` levels
    // (roots are level 1).
    void expandToDepth(int depth);
    QVariantList expandedKeys() const;
    void setExpandedKeys(const QVariantList& keys);

    // --- drag and drop
    void setDragEnabled(bool enabled);
    bool dragEnabled() const;
    // Decides whether a drag may drop where it is; without a filter node
    // drags are accepted and drags from elsewhere refused.
    void setDropFilter(DropFilter filter) { m_dropFilter = std::move(filter); }
    // An accepted node drop gives the node its new parent itself.
    void setAutoMoveNodes(bool on) { m_autoMove = on; }
    // Gives a node a new parent (-1: a root) and posts it; false (nothing
    // changed) when the move would put a node into its own subtree.
    bool moveNode(int sourceRow, int newParentRow);
    TreeDropInfo dropInfoAt(const QPoint& viewportPos, const QDropEvent* event) const;
    // Whether a drag may drop there: a target node, never a node into itself
    // or its own subtree, then the drop filter.
    bool canDrop(const TreeDropInfo& info) const;

Q_SIGNALS:
    // An accepted drop, once the drag is over (after the automatic move).
    void dropped(const vcrm::TreeDropInfo& info);

protected:
    bool acceptDrop(QDropEvent* event) override;
    void handleDrop(QDropEvent* event) override;
    void aboutToResetModel() override;
    void modelWasReset() override;

private:
    void updateDecoration();

    QList<QIcon> m_images;
    ImageIndexHook m_imageIndex;
    ImageIndexHook m_stateImageIndex;
    DropFilter m_dropFilter;
    bool m_autoMove = false;
    QVariantList m_keptExpanded;
};

} // namespace vcrm
