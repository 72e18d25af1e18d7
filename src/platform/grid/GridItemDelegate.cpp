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
    painter->save();
    painter->fillRect(option.rect, style.background);
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        QStyleOptionViewItem box = option;
        box.state = (option.state & QStyle::State_Enabled)
                    | (check.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        const int size = qMin(option.rect.height() - 4, 13);
        box.rect = QRect(0, 0, size, size);
        box.rect.moveCenter(option.rect.center());
        QStyle* s = option.widget ? option.widget->style() : QApplication::style();
        s->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
    }
    QRect textRect = option.rect.adjusted(3, 0, -3, 0);
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QIcon>()) {
        const QIcon icon = decoration.value<QIcon>();
        const int size = qMin(16, option.rect.height() - 2);
        icon.paint(painter, QRect(textRect.left(), option.rect.center().y() - size / 2, size, size));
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

} // namespace vcrm

#include "moc_GridItemDelegate.cpp"
