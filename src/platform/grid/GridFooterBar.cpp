/*
 * Draws the summary cells under a grid's columns, taking the texts and alignment from the model
 * and repainting when its summaries change. cellRect works out each cell from the header's current
 * layout, and both painting and columnAt rely on it, so a click finds the cell where it was drawn.
 */
#include "platform/grid/GridFooterBar.h"

#include "platform/grid/GridModelBase.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QPainter>

namespace vcrm {

GridFooterBar::GridFooterBar(const GridModelBase* model, QHeaderView* header, QWidget* parent)
    : GridHeaderBar(model, header, parent)
{
    connect(model, &GridModelBase::summariesChanged, this, [this] { update(); });
}

QSize GridFooterBar::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

// The header's viewport starts where the view's viewport starts.
QRect GridFooterBar::cellRect(int column) const
{
    // A hidden or unknown column gives an empty rectangle, which paintEvent skips and which
    // contains no point.
    if (column < 0 || column >= m_header->count() || m_header->isSectionHidden(column))
        return QRect();
    return QRect(originX() + m_header->sectionViewportPosition(column), 1, m_header->sectionSize(column),
                 height() - 2);
}

int GridFooterBar::columnAt(const QPoint& pos) const
{
    const int column = m_header->logicalIndexAt(pos.x() - originX());
    // The header only answers for x; cellRect then checks y, so the one-pixel edges above and
    // below belong to no column. A visible column without a summary is found too, though nothing
    // is painted there.
    return column >= 0 && cellRect(column).contains(pos) ? column : -1;
}

void GridFooterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QColor line = palette().color(QPalette::Mid);
    for (int c = 0; c < m_header->count(); ++c) {
        const QRect cell = cellRect(c);
        if (cell.isEmpty() || m_model->column(c).footerSummary == SummaryKind::None)
            continue;
        const QRect box = cell.adjusted(1, 1, -2, -1);
        painter.setPen(line);
        painter.drawRect(box);
        painter.setPen(palette().color(QPalette::ButtonText));
        const QRect text = box.adjusted(3, 0, -3, 0);
        painter.drawText(text, int(m_model->alignment(c) | Qt::AlignVCenter) | Qt::TextSingleLine,
                         fontMetrics().elidedText(m_model->footerText(c), Qt::ElideRight, text.width()));
    }
}

} // namespace vcrm

#include "moc_GridFooterBar.cpp"
