#pragma once

#include "platform/flowchart/FlowChartReportLink.h"

namespace vcrm {

// Prints the Gantt chart as one picture that always starts at the chart's
// origin, so it takes in the row captions and the date scale; a bitmap
// picture has 8 bits per pixel.
class TGanttChartReportLink : public FlowChartReportLink
{
    Q_OBJECT
public:
    explicit TGanttChartReportLink(QObject* parent = nullptr);

protected:
    QRect pictureArea(const FlowChart& chart, const QPoint& scroll) const override;
    int bitmapBitsPerPixel() const override { return 8; }
};

} // namespace vcrm
