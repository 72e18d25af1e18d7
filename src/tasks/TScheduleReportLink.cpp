/*
 * Turns a widget into a report of one cell, sized like the widget and filled with a picture the
 * widget paints itself; without a component the report stays empty.
 */
#include "tasks/TScheduleReportLink.h"

#include "platform/print/ReportCell.h"

#include <QPainter>
#include <QWidget>

namespace vcrm {

TScheduleReportLink::TScheduleReportLink(QObject* parent)
    : ReportLink(parent)
{
}

void TScheduleReportLink::constructReport(ReportCell& root)
{
    QWidget* box = component();
    if (!box)
        return;
    const QSize size = box->size();
    root.bounds = QRect(QPoint(0, 0), size);
    ReportCell* cell = root.addChild();
    cell->bounds = root.bounds;
    // DrawChildren alone leaves the box's own window background out.
    cell->picture = ReportPicture::record(ReportPicture::Kind::Metafile, size, [box](QPainter& painter) {
        box->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

} // namespace vcrm

#include "moc_TScheduleReportLink.cpp"
