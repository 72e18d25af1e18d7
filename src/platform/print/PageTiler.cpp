/*
 * Computes which rectangle of a report each printed page shows. The plain version lays a fixed
 * grid over the report; the other walks down it, ending each row at a break where it can, and
 * falls back to the grid when there are neither breaks nor a heading. A page without area gives no
 * tiles.
 */
#include "platform/print/PageTiler.h"

namespace vcrm {

QList<QRect> PageTiler::tile(const QSize& report, const QSize& page)
{
    if (page.width() <= 0 || page.height() <= 0)
        return {};
    // Rounds up: 1000 units on pages of 400 give 1399 / 400 = 3 columns, the last clipped to 200.
    const int columns = qMax(1, (report.width() + page.width() - 1) / page.width());
    const int rows = qMax(1, (report.height() + page.height() - 1) / page.height());
    QList<QRect> pages;
    pages.reserve(rows * columns);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRect full(column * page.width(), row * page.height(), page.width(), page.height());
            pages.append(report.isEmpty() ? full : full & QRect(QPoint(0, 0), report));
        }
    }
    return pages;
}

QList<QRect> PageTiler::tile(const QSize& report, const QSize& page, const QList<int>& breaks, int repeated)
{
    if ((breaks.isEmpty() && repeated <= 0) || report.isEmpty())
        return tile(report, page);
    if (page.width() <= 0 || page.height() <= 0)
        return {};
    const int columns = qMax(1, (report.width() + page.width() - 1) / page.width());
    QList<QRect> pages;
    for (int top = 0; top < report.height();) {
        // At least 1, so `top` always advances and the loop ends even when the heading fills the
        // page.
        const int height = top > 0 ? qMax(1, page.height() - qMax(0, repeated)) : page.height();
        int bottom = qMin(top + height, report.height());
        if (bottom < report.height()) {
            int lowest = -1;
            for (int b : breaks) {
                if (b > top && b <= bottom)
                    lowest = qMax(lowest, b);
            }
            if (lowest > top)
                bottom = lowest;
        }
        for (int column = 0; column < columns; ++column) {
            const QRect full(column * page.width(), top, page.width(), bottom - top);
            pages.append(full & QRect(QPoint(0, 0), report));
        }
        top = bottom;
    }
    return pages;
}

} // namespace vcrm
