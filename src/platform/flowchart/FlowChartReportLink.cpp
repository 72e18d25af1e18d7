/*
 * Turns a flow chart into a single picture in a report. constructReport() measures the area the
 * chart's items cover, has the chart render that area into a metafile or a bitmap, and puts the
 * result into a cell two levels below the root. During the painting a guard clears the chart's
 * selection and scrolls it to the top, then restores both. The setters ask for a rebuild only when
 * a value really changes.
 */
#include "platform/flowchart/FlowChartReportLink.h"

#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartConnection.h"
#include "platform/flowchart/FlowChartObject.h"
#include "platform/print/ReportCell.h"

#include <QPainter>

namespace vcrm {

namespace {

// Blank space left on each side of the items in the picture.
constexpr int kMargin = 10;

// Puts the chart back as it was shown, however the painting ends.
class ChartStateGuard
{
public:
    // The selection and top edge are read in the initialiser list, before the body resets them.
    explicit ChartStateGuard(FlowChart& chart)
        : m_chart(chart)
        , m_selected(chart.selectedObject())
        , m_top(chart.topEdge())
    {
        chart.setSelectedObject(nullptr);
        chart.SetTopEdge(0);
    }
    ~ChartStateGuard()
    {
        m_chart.setSelectedObject(m_selected);
        m_chart.SetTopEdge(m_top);
    }
    // A copy would restore the chart's state a second time, possibly over newer changes.
    ChartStateGuard(const ChartStateGuard&) = delete;
    ChartStateGuard& operator=(const ChartStateGuard&) = delete;

private:
    FlowChart& m_chart;
    FlowChartObject* m_selected; // not owned
    int m_top;
};

} // namespace

FlowChartReportLink::FlowChartReportLink(QObject* parent)
    : ReportLink(parent)
{
}

void FlowChartReportLink::setBorderColor(WinColor color)
{
    if (m_borderColor == color)
        return;
    m_borderColor = color;
    requestRebuild();
}

void FlowChartReportLink::setDrawBorder(bool draw)
{
    if (m_drawBorder == draw)
        return;
    m_drawBorder = draw;
    requestRebuild();
}

void FlowChartReportLink::setTransparentColor(WinColor color)
{
    if (m_transparentColor == color)
        return;
    m_transparentColor = color;
    requestRebuild();
}

void FlowChartReportLink::assign(const ReportLink& source)
{
    ReportLink::assign(source);
    // A source of another link type gives only what the base class copies.
    if (const auto* link = qobject_cast<const FlowChartReportLink*>(&source)) {
        setBorderColor(link->m_borderColor);
        setDrawBorder(link->m_drawBorder);
        setTransparentColor(link->m_transparentColor);
        m_useMetafile = link->m_useMetafile;
    }
}

void FlowChartReportLink::restoreDefaults()
{
    ReportLink::restoreDefaults();
    setBorderColor(WinColors::Black);
    setDrawBorder(false);
}

void FlowChartReportLink::restoreFromOriginal()
{
    ReportLink::restoreFromOriginal();
    if (const auto* chart = qobject_cast<const FlowChart*>(component()))
        setTransparentColor(chart->color());
}

// Joins the boxes of the visible objects and the connections, then shifts them from chart to
// viewport coordinates: a lone box (100, 50, 80, 40) with scroll (20, 0) gives (80, 50, 80, 40).
// With nothing to join, the result is an empty rectangle at (0, 0), not shifted.
QRect FlowChartReportLink::itemsBounds(const FlowChart& chart, const QPoint& scroll)
{
    QRect result;
    const auto add = [&result](const QRect& box) {
        if (!box.isEmpty())
            result = result.isNull() ? box : result.united(box);
    };
    // Objects linked into groups and connections attached to objects are
    // themselves in the chart's lists, so one pass over each list covers them.
    for (const FlowChartObject* object : chart.objects()) {
        if (object->isVisible())
            add(object->bounds());
    }
    // An exactly horizontal or vertical line has an empty box, which add() skips, so it does not
    // widen the area.
    for (const FlowChartConnection* connection : chart.connections())
        add(connection->pointsBox());
    return result.isNull() ? QRect(0, 0, 0, 0) : result.translated(-scroll);
}

QRect FlowChartReportLink::pictureArea(const FlowChart& chart, const QPoint& scroll) const
{
    return itemsBounds(chart, scroll);
}

void FlowChartReportLink::constructReport(ReportCell& root)
{
    auto* chart = qobject_cast<FlowChart*>(component());
    // A chart without objects leaves the root untouched, even if it has connections, and reports
    // no progress.
    if (!chart || chart->objects().isEmpty())
        return;
    root.color = color();
    root.transparent = false;
    setReportBorderColor(m_borderColor);
    ReportCell* holder = root.addChild();
    ReportCell* cell = holder->addChild();
    cell->transparent = transparent();
    cell->borders = m_drawBorder ? ReportCell::AllSides : ReportCell::NoSides;

    ReportPicture picture;
    {
        // Must come before the scroll is read below, since it changes the top edge. It ends with
        // this block, so the chart is restored before the cells are filled.
        const ChartStateGuard guard(*chart);
        // The chart point shown at the viewport's origin: the horizontal scroll
        // stays as the user left it, the vertical one is at the top now.
        const QPoint scroll = chart->mapToScene(QPoint(0, 0)).toPoint();
        const QRect area = pictureArea(*chart, scroll).adjusted(-kMargin, -kMargin, kMargin, kMargin);
        // The picture starts at most one margin left of or above the viewport's origin, and its
        // size stays the same: an area from x = -50, 200 wide, is painted from -10 to 190.
        const QPoint origin(qMax(area.left(), -kMargin), qMax(area.top(), -kMargin));
        // Adding the scroll turns viewport coordinates back into chart coordinates. Source and
        // target have the same size, so the chart is drawn unscaled. The box above gives the area
        // (70, 40, 100, 60) and the source (90, 40, 100, 60).
        const QRectF source(QPointF(origin + scroll), QSizeF(area.size()));
        const QRectF target(QPointF(0, 0), QSizeF(area.size()));
        // Captures locals by reference, so it may only be called within this block.
        const auto paint = [&](QPainter& painter) { chart->renderChart(painter, target, source); };
        if (m_useMetafile)
            picture = ReportPicture::record(ReportPicture::Kind::Metafile, area.size(), paint);
        else
            picture = ReportPicture::record(ReportPicture::Kind::Bitmap, area.size(), paint,
                                            transparent() ? std::optional(m_transparentColor) : std::nullopt,
                                            bitmapBitsPerPixel());
    }
    if (picture.kind() == ReportPicture::Kind::Bitmap && transparent())
        picture.setTransparentColor(m_transparentColor);
    // The size has to be read before the picture is moved into the cell.
    const QRect bounds(QPoint(0, 0), picture.size());
    cell->picture = std::move(picture);
    cell->bounds = bounds;
    holder->bounds = bounds;
    root.bounds = bounds;
    Q_EMIT buildProgress(100);
}

} // namespace vcrm

#include "moc_FlowChartReportLink.cpp"
