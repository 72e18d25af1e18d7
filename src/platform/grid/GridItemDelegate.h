#pragma once

#include <QStyledItemDelegate>

namespace vcrm {

class CustomGrid;

// Paints a data cell with the style the grid (and its painter hook) gives it;
// editing stays with the standard editors.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridItemDelegate(CustomGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // One more line for a row with a preview text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static int previewHeight(const QStyleOptionViewItem& option, const QModelIndex& index);

private:
    CustomGrid* m_grid; // not owned
};

} // namespace vcrm
