#pragma once

#include <QTreeView>

namespace vcrm {

class CustomGrid;

// The view under a grid: paints group rows across the whole width and group
// footers cell by cell, data cells through the grid's cell style, and hands
// row drags and drops to the grid.
//
// A flat list (the model's isFlatList(): every row a data row at the top)
// is laid out here rather than by the tree view: its rows share one height,
// so a row's place is its number times that height and no layout item is
// kept per row (the tree view keeps one of about 40 bytes for every row,
// 40 MB for a million-row list). Grouped grids and tree lists keep the tree
// view's layout.
class GridTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit GridTreeView(CustomGrid* grid);

    // Whether the rows are laid out as a flat list (see above).
    bool isFlatLayout() const;

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    void selectAll() override;
    void keyboardSearch(const QString& search) override;
    int sizeHintForColumn(int column) const override;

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
    void paintEvent(QPaintEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    // The flat list's rows under the view's root, and their common height.
    int flatRowCount() const;
    int visibleFlatRows() const;
    void measureFlatRowHeight();
    void updateFlatScrollBars();
    // The flat list's vertical scroll position in pixels, and a row's top in the viewport.
    qint64 flatOffset() const;
    int rowTop(int row) const;
    QModelIndex firstVisibleColumnIndex(int row) const;
    void drawFlatRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawGroupRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void drawGroupFooter(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    CustomGrid* m_grid; // not owned: the parent grid
    bool m_flat = false;     // laid out as a flat list (decided at each layout)
    int m_rowHeight = 1;     // the flat list's row height
    int m_hoverRow = -1;     // the flat list's row under the mouse
    bool m_placingHeader = false; // updateGeometries() is placing the header
    bool m_layingOut = false;     // doItemsLayout() is running
};

} // namespace vcrm
