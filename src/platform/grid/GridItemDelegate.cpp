#include "platform/grid/GridItemDelegate.h"

#include "platform/grid/CustomGrid.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QStyle>

namespace vcrm {

GridItemDelegate::GridItemDelegate(CustomGrid* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

void GridItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const GridCellStyle style = m_grid->cellStyle(index, option.state & QStyle::State_Selected);
    const QRect cellRect = option.rect.adjusted(0, 0, 0, -previewHeight(option, index));
    painter->save();
    painter->fillRect(option.rect, style.background);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        QStyleOptionViewItem box = option;
        box.state = (option.state & QStyle::State_Enabled)
                    | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        const int size = qMin(option.rect.height() - 4, 13);
        box.rect = QRect(0, 0, size, size);
        box.rect.moveCenter(cellRect.center());
        QStyle* s = option.widget ? option.widget->style() : QApplication::style();
        s->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
    }
    QRect textRect = cellRect.adjusted(3, 0, -3, 0);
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
        const Qt::Alignment align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        const QString text = painter->fontMetrics().elidedText(style.text, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    }
    painter->restore();
}

int GridItemDelegate::previewHeight(const QStyleOptionViewItem& option, const QModelIndex& index)
{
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
