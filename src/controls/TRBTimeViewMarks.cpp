/*
 * Builds both ruler pixmaps with one routine that flips only the triangle, so the two marks keep
 * the same size, colours and squares.
 */
#include "controls/TRBTimeViewMarks.h"

#include <QPainter>
#include <QPolygon>

namespace vcrm::TRBTimeViewMarks {

namespace {

QPixmap mark(bool up)
{
    QPixmap pixmap(20, 8);
    pixmap.fill(Qt::yellow);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPolygon triangle = up ? QPolygon({QPoint(2, 6), QPoint(9, 6), QPoint(5, 1)})
                                 : QPolygon({QPoint(2, 1), QPoint(9, 1), QPoint(5, 6)});
    p.drawPolygon(triangle);
    // The squares start at x 11, 14 and 17; the last ends at 18, inside the 20 pixels.
    for (int i = 0; i < 3; ++i)
        p.fillRect(11 + i * 3, 3, 2, 2, Qt::black);
    return pixmap;
}

} // namespace

QPixmap itemsAbove()
{
    return mark(true);
}

QPixmap itemsBelow()
{
    return mark(false);
}

} // namespace vcrm::TRBTimeViewMarks
