#include "platform/print/PageTiler.h"

namespace vcrm {

QList<QRect> PageTiler::tile(const QSize& report, const QSize& page)
{
    if (page.width() <= 0 || page.height() <= 0)
        return {};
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

} // namespace vcrm
