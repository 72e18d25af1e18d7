/*
 * Paints a cell from left to right as tick box, state image, decoration and text, where each part
 * present moves the left edge of the text, and answers clicks and Space on tick cells itself.
 * paint asks the grid for the cell's style and then runs paintCell, directly or by way of the
 * grid's paint hook. Text goes through a table of character widths that is kept from cell to cell
 * and made again when the font or the resolution changes. Other cells keep the standard editing.
 */
#include "platform/grid/GridItemDelegate.h"

#include "platform/grid/CustomGrid.h"
#include "platform/grid/GridModelBase.h"
#include "platform/grid/TextWidths.h"

#include <QApplication>
#include <QTreeView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QIcon>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>

namespace vcrm {

GridItemDelegate::GridItemDelegate(CustomGrid* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

GridItemDelegate::~GridItemDelegate() = default;

void GridItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridCellStyle style = m_grid->cellStyle(index, option.state & QStyle::State_Selected);
    // The preview line at the bottom is kept free of the cell's own contents: with a font 16 high
    // it takes 18 pixels, so a row of 40 leaves 22 for the cell.
    const QRect cellRect = option.rect.adjusted(0, 0, 0, -previewHeight(option, index));
    // The hook receives the default painting as a callback, so it can draw before it, after it or
    // in its place. The painter is saved around the hook, as whatever it changes would otherwise
    // reach the next cell.
    if (const auto& hook = m_grid->cellPaintHook()) {
        painter->save();
        hook(*painter, cellRect, style, [&] { paintCell(painter, option, index, style, cellRect); });
        painter->restore();
        return;
    }
    paintCell(painter, option, index, style, cellRect);
}

void GridItemDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                 const GridCellStyle& style, const QRect& cellRect) const
{
    painter->save();
    // The background fills the whole row height, preview line included, while the contents below
    // stay within cellRect.
    painter->fillRect(option.rect, style.background);
    QRect textRect = cellRect.adjusted(3, 0, -3, 0);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        QStyleOptionViewItem box = option;
        // The state is built anew from the enabled flag and the tick alone, so selection and hover
        // don't alter the box. A value other than Qt::Checked draws an empty box.
        box.state = (option.state & QStyle::State_Enabled)
                    | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        // The box is 13 pixels at most and shrinks in low rows: a height of 20 gives 13, a height
        // of 15 gives 11.
        const int size = qMin(option.rect.height() - 4, 13);
        box.rect = QRect(0, 0, size, size);
        if (style.text.isEmpty()) {
            box.rect.moveCenter(cellRect.center());
        } else { // a box with its Yes/No text: the box first, the text after it
            box.rect.moveCenter(QPoint(textRect.left() + size / 2, cellRect.center().y()));
            // A box of 13 moves the text by 17 pixels, from 3 to 20 within the cell.
            textRect.setLeft(textRect.left() + size + 4);
        }
        QStyle* s = option.widget ? option.widget->style() : QApplication::style();
        s->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
    }
    const QVariant state = index.data(GridRole::StateImage);
    // A cell without a state image yields an empty variant, which doesn't convert, so no room is
    // set aside for one.
    if (state.canConvert<QIcon>()) {
        const int size = qMin(16, cellRect.height() - 2);
        state.value<QIcon>().paint(painter, QRect(textRect.left(), cellRect.center().y() - size / 2, size, size));
        textRect.setLeft(textRect.left() + size + 2);
    }
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QIcon>()) {
        const QIcon icon = decoration.value<QIcon>();
        const int size = qMin(16, cellRect.height() - 2);
        icon.paint(painter, QRect(textRect.left(), cellRect.center().y() - size / 2, size, size));
        textRect.setLeft(textRect.left() + size + 3);
    }
    if (!style.text.isEmpty()) {
        painter->setFont(style.font);
        painter->setPen(style.textColor);
        const Qt::Alignment align = check.isValid() ? Qt::AlignLeft // beside its box
                                                    : index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        painter->drawText(textRect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                          fittedText(painter, style.text, textRect.width()));
    }
    painter->restore();
}

QString GridItemDelegate::fittedText(QPainter* painter, const QString& text, int width) const
{
    // Eliding shapes the text to measure it, and drawing shapes it again: a
    // plain text whose characters' advances fit needs no measuring (most
    // cells of a list), so it is shaped once, to be drawn.
    const int dpi = painter->device() ? painter->device()->logicalDpiY() : 0;
    // The widths hold for one font at one resolution, so painting on another device makes them
    // anew. A painter without a device counts as 0 dpi.
    if (!m_widths || dpi != m_widthsDpi || painter->font() != m_widthsFont) {
        m_widths = std::make_unique<TextWidths>(painter->fontMetrics());
        m_widthsFont = painter->font();
        m_widthsDpi = dpi;
    }
    // A negative width means the table has no answer for this text; it then goes to the exact
    // measuring, as does a text that seems too wide.
    const int plain = m_widths->plainWidth(text);
    if (plain >= 0 && plain <= width)
        return text;
    return painter->fontMetrics().elidedText(text, Qt::ElideRight, width);
}

bool GridItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    GridModelBase* grid = m_grid->gridModel();
    // The index is only put to the grid's model if the event comes from that very model. Rows
    // other than data rows, such as group rows, take the standard path even in a tick column.
    const bool checkCell = model == grid && grid->columnKind(index.column()) == ColumnKind::Check
                           && grid->rowKind(index) == GridRowKind::Data;
    if (!checkCell)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // A tick cell is never handed to the standard delegate: it would toggle
    // any writable value, in a list where nothing is being edited too.
    bool activated = false;
    // The release counts, not the press, and it must fall inside the cell: pressing here and
    // letting go elsewhere changes nothing.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        activated = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is tolerated; Space together with Ctrl, Shift or Alt is left to the
        // view.
        activated = key->key() == Qt::Key_Space && !(key->modifiers() & ~Qt::KeypadModifier);
    }
    const bool ownHandler = bool(m_checkHandler);
    // The item's flags aren't enough: a column can be checkable in the model while the view has
    // editing switched off.
    const bool editable = m_grid->view()->editTriggers() != QAbstractItemView::NoEditTriggers;
    const bool toggles = editable && (index.flags() & Qt::ItemIsUserCheckable);
    if (event->type() == QEvent::MouseButtonDblClick)
        return ownHandler || toggles; // no editor, no second toggle
    // False tells the view that the event wasn't used, so selection and keyboard movement go on as
    // usual.
    if (!activated)
        return false;
    if (ownHandler) {
        // the handler reads the row through the dataset's cursor; copy it:
        // the handler may set another one
        const CheckClickHandler handler = m_checkHandler;
        handler(index.column(), grid->sourceRow(index));
        return true;
    }
    return toggles && grid->toggleCheck(index);
}

QWidget* GridItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (m_grid->gridModel()->columnKind(index.column()) == ColumnKind::Check)
        return nullptr;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

GridItemDelegate* GridItemDelegate::of(const CustomGrid& grid)
{
    // Null when the view carries a delegate of another class, so the result needs a check.
    return qobject_cast<GridItemDelegate*>(grid.view()->itemDelegate());
}

int GridItemDelegate::previewHeight(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // paint and sizeHint both take the height from here, so the space reserved and the space left
    // free agree. A row without a preview text adds nothing.
    return index.data(GridRole::Preview).toString().isEmpty() ? 0 : option.fontMetrics.height() + 2;
}

QSize GridItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += previewHeight(option, index);
    return size;
}

} // namespace vcrm

#include "moc_GridItemDelegate.cpp"
