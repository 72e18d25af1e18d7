/*
 * Stretches the items' bounds to the origin for the printed picture.
 */
#include "controls/TGanttChartReportLink.h"

namespace vcrm {

TGanttChartReportLink::TGanttChartReportLink(QObject* parent)
    : FlowChartReportLink(parent)
{
}

QRect TGanttChartReportLink::pictureArea(const FlowChart& chart, const QPoint& scroll) const
{
    QRect area = itemsBounds(chart, scroll);
    // setLeft and setTop keep the opposite edges, resizing the area rather than moving it.
    area.setLeft(0);
    area.setTop(0);
    return area;
}

} // namespace vcrm

#include "moc_TGanttChartReportLink.cpp"
