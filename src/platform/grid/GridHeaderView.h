#pragma once

#include <QHeaderView>

#include <functional>

namespace vcrm {

class GridModelBase;

// The column header of a grid: sort arrows of every sorted column, clicks that
// report their modifiers (Shift adds a sort column), dragging a header down
// onto the group panel, and taking back a grouped column dropped from it.
class GridHeaderView : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr const char* kColumnMime = "application/x-vcrm-grid-column";
    static constexpr const char* kGroupMime = "application/x-vcrm-grid-group";

    explicit GridHeaderView(QWidget* parent = nullptr);

    void setGridModel(const GridModelBase* model) { m_gridModel = model; }
    // Dragging a header out of the header band starts a column drag.
    void setColumnDragEnabled(bool enabled) { m_columnDrag = enabled; }
    // A drop-down button in the header of every filterable column.
    void setFilterButtons(bool on);
    bool filterButtons() const { return m_filterButtons; }
    // Where a column's filter button is, in the header's viewport.
    QRect filterButtonRect(int column) const;
    // Lays the sections out where the view has just placed the header.
    void placeSections() { updateGeometries(); }

Q_SIGNALS:
    void columnClicked(int column, Qt::KeyboardModifiers modifiers);
    // A grouped column's button was dragged from the group panel onto the header.
    void groupDropped(int column);
    // A column's filter button was pressed (position on the screen for the list).
    void filterButtonClicked(int column, const QPoint& globalPos);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // What a section's caption needs, as the header measures it. A plain
    // caption's measure (text only, in the header's font and style) is kept
    // for the program's run: every new grid measures all its captions to lay
    // out its header, and the same captions come back with each window.
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    const GridModelBase* m_gridModel = nullptr; // not owned
    Qt::KeyboardModifiers m_pressModifiers;
    QPoint m_pressPos;
    int m_pressSection = -1;
    bool m_columnDrag = false;
    bool m_filterButtons = false;
};

} // namespace vcrm
