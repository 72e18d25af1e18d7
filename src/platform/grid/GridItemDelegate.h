#pragma once

#include "platform/grid/GridTypes.h"

#include <QFont>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>

namespace vcrm {

class CustomGrid;
class TextWidths;

// Paints a data cell with the style the grid (and its painter hook) gives it;
// editing stays with the standard editors.
class GridItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridItemDelegate(CustomGrid* grid);
    ~GridItemDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // One more line for a row with a preview text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static int previewHeight(const QStyleOptionViewItem& option, const QModelIndex& index);
    // A click (or Space) on a tick cell calls the grid's own tick handler
    // when it has one, else toggles the cell only where the grid is edited
    // in place (CustomGrid::setEditable); tick cells get no text editor.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A grid whose tick columns answer a click themselves: a click or Space
    // on a tick cell of a data row calls the handler (once) instead of
    // toggling the value, editable grid or not; the dataset's cursor is on
    // the row. An empty handler gives the cells back to the grid.
    using CheckClickHandler = std::function<void(int column, int sourceRow)>;
    void setCheckClickHandler(CheckClickHandler handler) { m_checkHandler = std::move(handler); }
    // The delegate that paints and answers a grid's cells.
    static GridItemDelegate* of(const CustomGrid& grid);

private:
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                   const GridCellStyle& style, const QRect& cellRect) const;
    // The cell's text as drawn in Width: whole, or cut with an ellipsis.
    QString fittedText(QPainter* painter, const QString& text, int width) const;

    CustomGrid* m_grid; // not owned
    // the widths of plain texts in the font last painted with, on its device
    mutable std::unique_ptr<TextWidths> m_widths;
    mutable QFont m_widthsFont;
    mutable int m_widthsDpi = 0;
    CheckClickHandler m_checkHandler;
};

} // namespace vcrm
