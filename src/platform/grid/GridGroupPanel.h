#pragma once

#include <QWidget>

namespace vcrm {

class DataGrid;

// The group-by panel above a data grid: one button per grouped column in
// grouping order. A header dropped here groups by its column; a button
// clicked reverses its sort; a button dragged onto the header ungroups.
class GridGroupPanel : public QWidget
{
    Q_OBJECT
public:
    explicit GridGroupPanel(DataGrid* grid);

    // The grouped column whose button holds this point, -1 when none.
    int columnAt(const QPoint& pos) const;
    QRect buttonRect(int level) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DataGrid* m_grid; // not owned: the parent
    int m_pressed = -1;
    QPoint m_pressPos;
};

} // namespace vcrm
