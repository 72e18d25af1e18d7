#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace vcrm {

// Cuts a report larger than a page into page-sized pieces at its real size:
// rows of pages from top to bottom, each row from left to right. Sizes are in
// report units (pixels at 96 dots per inch).
class PageTiler
{
public:
    // The part of the report each page shows, in printing order; an empty
    // report still prints one empty page.
    static QList<QRect> tile(const QSize& report, const QSize& page);
};

} // namespace vcrm
