#pragma once

#include <QTreeView>

namespace vcrm {

class CustomGrid;

// The view under a grid: paints group rows across the whole width and group
// footers cell by cell, data cells through the grid's cell style, and hands
// row drags and drops to the grid.
class GridTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit GridTreeView(CustomGrid* grid);

    // The rectangle of a column's cell in a row, in viewport coordinates.
    QRect cellRect(const QModelIndex& rowIndex, int column) const;
    // Horizontal room taken by indentation in front of a row.
    int rowIndent(const QModelIndex& index) const;
    // Expanding many groups at once: between begin and lay out, expand()
    // only records the state, and layOut() places the rows in one pass
    // instead of once per group.
    void beginExpanding() { scheduleDelayedItemsLayout(); }
    void layOut() { executeDelayedItemsLayout(); }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void drawGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawGroupFooter(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    CustomGrid* m_grid; // not owned: the parent grid
};

} // namespace vcrm
