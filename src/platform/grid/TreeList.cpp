/*
 * Joins a tree view to a TreeListModel and looks after node pictures, open nodes and drag and
 * drop. The images and hooks all lead to updateDecoration(), which hands callbacks to the model.
 * Around a model reset, aboutToResetModel() saves the keys of the open nodes and modelWasReset()
 * opens them again. Hovering and dropping share dropInfoAt() and canDrop(); the move and the
 * dropped() signal follow later from the event loop. Nodes are addressed by dataset row, which a
 * reload may change, so whatever has to outlast one is held by key.
 */
#include "platform/grid/TreeList.h"

#include "platform/data/DataErrorReporter.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/GridTreeView.h"
#include "platform/grid/TreeListModel.h"

#include <QDataStream>
#include <QDropEvent>
#include <QMimeData>

namespace vcrm {

TreeList::TreeList(QWidget* parent)
    : CustomGrid(new TreeListModel, parent)
{
    treeView()->setRootIsDecorated(true);
    treeView()->setUniformRowHeights(true);
    treeView()->setExpandsOnDoubleClick(false);
    // Pictures belong to the first visible column, so hiding or moving columns can mean another
    // column has to carry them.
    connect(this, &CustomGrid::columnsChanged, this, &TreeList::updateDecoration);
    setKeyField(QStringLiteral("id"));
}

TreeList::~TreeList()
{
    // the pictures go before the view that asks for them
    model()->setDecoration(nullptr, 0);
}

TreeListModel* TreeList::model() const
{
    // The cast holds because the constructor hands a TreeListModel to the base class.
    return static_cast<TreeListModel*>(gridModel());
}

void TreeList::setKeyField(const QString& name)
{
    // Grid and model must name the same field: moveNode() reads a key from the model and gives it
    // to the grid's locateKey().
    CustomGrid::setKeyField(name);
    model()->setKeyField(name);
}

QString TreeList::parentField() const
{
    return model()->parentField();
}

void TreeList::setParentField(const QString& name)
{
    model()->setParentField(name);
}

void TreeList::setImages(const QList<QIcon>& images)
{
    m_images = images;
    updateDecoration();
}

void TreeList::setImageIndexHook(ImageIndexHook hook)
{
    m_imageIndex = std::move(hook);
    updateDecoration();
}

void TreeList::setStateImageIndexHook(ImageIndexHook hook)
{
    m_stateImageIndex = std::move(hook);
    updateDecoration();
}

void TreeList::updateDecoration()
{
    const std::vector<int> visible = visibleColumnsInOrder();
    const int column = visible.empty() ? 0 : visible.front();
    if (!m_imageIndex) {
        model()->setDecoration(nullptr, column);
    } else {
        // The callback reads the hook and the image list through `this` each time it is called, so
        // it must not outlive the tree; the destructor takes it out of the model.
        model()->setDecoration([this](int row) {
            const int image = m_imageIndex(row);
            // An index outside the list, -1 included, gives an empty value and so no picture.
            return image >= 0 && image < m_images.size() ? QVariant(m_images.at(image)) : QVariant();
        }, column);
    }
    if (!m_stateImageIndex) {
        model()->setStateDecoration(nullptr);
    } else {
        model()->setStateDecoration([this](int row) {
            const int image = m_stateImageIndex(row);
            return image >= 0 && image < m_images.size() ? QVariant(m_images.at(image)) : QVariant();
        });
    }
    // Nodes already on screen are painted again so that they pick up the new pictures.
    treeView()->viewport()->update();
}

// --- expand state

bool TreeList::isExpanded(int sourceRow) const
{
    const QModelIndex index = model()->indexOfSourceRow(sourceRow);
    // A row for which the model has no node counts as collapsed.
    return index.isValid() && treeView()->isExpanded(index);
}

void TreeList::setExpanded(int sourceRow, bool expanded)
{
    const QModelIndex index = model()->indexOfSourceRow(sourceRow);
    if (index.isValid())
        treeView()->setExpanded(index, expanded);
}

void TreeList::fullExpand()
{
    treeView()->expandAll();
}

void TreeList::fullCollapse()
{
    treeView()->collapseAll();
}

void TreeList::expandToDepth(int depth)
{
    // Levels count from 1 here but from 0 in QTreeView: depth 1 is passed on as 0 and opens just
    // the roots, which makes their children visible. A depth below 1 does nothing.
    if (depth >= 1)
        treeView()->expandToDepth(depth - 1);
}

QVariantList TreeList::expandedKeys() const
{
    QVariantList keys;
    std::vector<QModelIndex> pending;
    for (int r = 0; r < model()->rowCount(); ++r)
        pending.push_back(model()->index(r, 0));
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        // A closed node is skipped with everything under it, so open nodes inside a closed branch
        // are not in the list. Only children of open nodes are put on the stack.
        if (!treeView()->isExpanded(index))
            continue;
        keys << model()->keyValue(model()->sourceRow(index));
        for (int r = 0; r < model()->rowCount(index); ++r)
            pending.push_back(model()->index(r, 0, index));
    }
    return keys;
}

void TreeList::setExpandedKeys(const QVariantList& keys)
{
    for (const QVariant& key : keys) {
        const int row = model()->rowOfKey(key);
        // Keys whose rows have gone, for instance after a refresh, are passed over.
        if (row >= 0)
            setExpanded(row, true);
    }
}

// A refresh may pass through an empty dataset (closed, then opened again):
// what was open before the rows went away is what opens when they return.
void TreeList::aboutToResetModel()
{
    if (model()->rowCount() > 0)
        m_keptExpanded = expandedKeys();
}

void TreeList::modelWasReset()
{
    if (model()->rowCount() > 0) {
        setExpandedKeys(m_keptExpanded);
        // The keys are used once; the next reset that starts with rows collects them anew.
        m_keptExpanded.clear();
    }
    CustomGrid::modelWasReset();
}

// --- drag and drop

void TreeList::setDragEnabled(bool enabled)
{
    treeView()->setDragEnabled(enabled);
    treeView()->setAcceptDrops(enabled);
    treeView()->viewport()->setAcceptDrops(enabled);
    treeView()->setDropIndicatorShown(enabled);
}

bool TreeList::dragEnabled() const
{
    return treeView()->dragEnabled();
}

TreeDropInfo TreeList::dropInfoAt(const QPoint& viewportPos, const QDropEvent* event) const
{
    TreeDropInfo info;
    const QModelIndex target = treeView()->indexAt(viewportPos);
    info.targetRow = model()->sourceRow(target);
    info.targetKey = model()->keyValue(info.targetRow);
    QObject* from = event ? event->source() : nullptr;
    // The source of a drag is the view, and the grid is its parent, hence the step up. A drag from
    // another program has no source object, which leaves this nullptr and fromSelf false.
    info.source = from ? qobject_cast<CustomGrid*>(from->parent()) : nullptr;
    info.fromSelf = info.source == this;
    if (info.fromSelf) {
        // The focused node is the one that gets moved, while draggedKeys lists the whole
        // selection. For drags from elsewhere draggedRow stays -1 and only the keys are known.
        info.draggedRow = focusedSourceRow();
        info.draggedKeys = selectedKeyValues();
    } else if (event && event->mimeData()->hasFormat(QStringLiteral("application/x-vcrm-grid-rows"))) {
        QDataStream in(event->mimeData()->data(QStringLiteral("application/x-vcrm-grid-rows")));
        in >> info.draggedKeys;
    }
    return info;
}

bool TreeList::canDrop(const TreeDropInfo& info) const
{
    // Empty space below the nodes is no target, so a node cannot be made a root by dropping it
    // there; moveNode() with -1 does that.
    if (info.targetRow < 0)
        return false;
    if (info.fromSelf) {
        // Checked before the filter, so a filter can narrow these rules but not lift them. A node
        // under its own descendant would form a loop that no root leads to.
        if (info.draggedRow < 0 || info.draggedRow == info.targetRow
            || model()->isDescendant(info.targetRow, info.draggedRow))
            return false;
        return !m_dropFilter || m_dropFilter(info);
    }
    return m_dropFilter && m_dropFilter(info);
}

bool TreeList::acceptDrop(QDropEvent* event)
{
    return canDrop(dropInfoAt(event->position().toPoint(), event));
}

void TreeList::handleDrop(QDropEvent* event)
{
    const TreeDropInfo info = dropInfoAt(event->position().toPoint(), event);
    // Checked again at the drop itself, since the place may differ from the last one the drag was
    // tested at.
    if (!canDrop(info))
        return;
    // Handled once the drag is over: what the drop writes may ask or tell the
    // user in a window of its own, and a window shown from inside the drag
    // leaves the window system's drag unfinished, so that the next drag from
    // this program ends as soon as it starts.
    QMetaObject::invokeMethod(
        this,
        [this, info] {
            // The event is gone by the time this runs, so it works on a copy of the drop info.
            // With the tree as context object, the call is discarded if the tree is destroyed
            // first.
            if (info.fromSelf && m_autoMove) {
                try { // a refused post is reported, never thrown into the event loop
                    moveNode(info.draggedRow, info.targetRow);
                } catch (...) {
                    reportCurrentDataError();
                }
            }
            // Sent for drops from other grids too, and whatever became of the move, so the signal
            // alone does not tell that a node has a new parent.
            Q_EMIT dropped(info);
        },
        Qt::QueuedConnection);
}

bool TreeList::moveNode(int sourceRow, int newParentRow)
{
    DataSet* ds = dataSet();
    const TreeListModel* m = model();
    if (!ds || !ds->isActive() || sourceRow < 0 || sourceRow >= ds->recordCount())
        return false;
    if (newParentRow == sourceRow || (newParentRow >= 0 && m->isDescendant(newParentRow, sourceRow)))
        return false;
    // A root is a row with a Null parent, which is what a newParentRow of -1 writes.
    const QVariant parentKey = newParentRow >= 0 ? m->keyValue(newParentRow) : QVariant();
    // Read before the post, after which the row number may no longer belong to this node;
    // locateKey() finds it again by key.
    const QVariant key = m->keyValue(sourceRow);
    ds->checkBrowseMode();
    // Record numbers start at 1 and rows at 0, so row 4 is record 5.
    ds->setRecNo(sourceRow + 1);
    ds->edit();
    try {
        ds->fieldByName(m->parentField()).setValue(parentKey);
        ds->post();
    } catch (...) {
        // Ends the edit before the error goes on to the caller. handleDrop() catches and reports
        // it; other callers of moveNode() have to expect the exception.
        ds->cancel();
        throw;
    }
    locateKey(key);
    return true;
}

} // namespace vcrm

#include "moc_TreeList.cpp"
