#pragma once

#include "platform/grid/GridTypes.h"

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
    // A click (or Space) on an editable check cell toggles it; check cells
    // get no text editor.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const GridCellStyle& style, const QRect& cellRect) const;

    CustomGrid* m_grid; // not owned
};

} // namespace vcrm
