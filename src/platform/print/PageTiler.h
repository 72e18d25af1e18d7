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
    // The same, ending each row of pages at the lowest of `breaks` (report y
    // positions, ascending) that fits the page, so rows of a table are not
    // cut; a page without a break inside is cut at its full height.
    // A page that starts below the top of the report gives `repeated` of its
    // height to a heading printed again above its piece (a table's header).
    static QList<QRect> tile(const QSize& report, const QSize& page, const QList<int>& breaks, int repeated = 0);
};

} // namespace vcrm
