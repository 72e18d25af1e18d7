#include "controls/TGanttTdxCustomFlowChart.h"

#include "controls/TCSetka.h"
#include "controls/TGanttTdxFcObject.h"

#include <QPainter>

namespace vcrm {

namespace {
constexpr int kExtentMargin = 10; // the view scrolls a little past the last bar
} // namespace

TGanttTdxCustomFlowChart::TGanttTdxCustomFlowChart(QWidget* parent)
    : FlowChart(parent)
    , m_grid(std::make_unique<TCSetka>())
    , m_defaultWorkColor(WinColors::Blue)
    , m_defaultProgressColor(WinColors::Lime)
    , m_defaultFactColor(WinColors::Navy)
    , m_defaultLabelFont(QWidget::font())
    , m_defaultLabelBkColor(WinColors::White)
{
    setExtentMargin(kExtentMargin);
    m_grid->setLinesCount(10);
    m_grid->setGridHeight(height());
    m_grid->setGridWidth(width());
    m_grid->setRowCaptions(&m_rowCaptions);
    m_grid->look().leftBorderColor = color();
    m_grid->setLeftBorderSize(80);
    m_grid->setGridEnabled(true);
}

TGanttTdxCustomFlowChart::~TGanttTdxCustomFlowChart()
{
    blockSignals(true);
    Clear();
}

FlowChartObject* TGanttTdxCustomFlowChart::newObject()
{
    return new TGanttTdxFcObject(this);
}

TGanttTdxFcObject* TGanttTdxCustomFlowChart::createPart(FlowChartShape shape, WinColor color)
{
    auto* part = static_cast<TGanttTdxFcObject*>(createObject(QRect(), shape));
    part->SetBkColor(color);
    return part;
}

void TGanttTdxCustomFlowChart::BeginUpdate()
{
    ++m_updateCount;
}

void TGanttTdxCustomFlowChart::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        relayoutAndRepaint();
}

TGanttTdxFcObject* TGanttTdxCustomFlowChart::AddBar(int row, int progress, double start, double end, bool markers)
{
    const bool updating = m_updateCount > 0;
    if (!updating)
        m_grid->Recalc();
    progress = qBound(0, progress, 100);
    if (m_grid->dateTo() < end)
        changeDateTo(end);
    if (m_grid->dateFrom() > start)
        changeDateFrom(start);
    // Inside an update the bar is placed with all the others at its end.
    if (updating)
        m_grid->appendBarRecord(row, m_defaultWorkColor, start, end, m_defaultProgressColor, progress, markers);
    else
        m_grid->AddBarRecord(row, m_defaultWorkColor, start, end, m_defaultProgressColor, progress, markers);
    const std::size_t index = m_grid->barRecords().size() - 1;

    TGanttTdxFcObject* bar = createPart(FlowChartShape::Rectangle, m_defaultWorkColor);
    bar->m_progress = progress;
    bar->m_progressColor = m_defaultProgressColor;
    bar->m_row = row;
    // No progress part where there is no progress: a click on the bar's left
    // edge must find the bar, not an invisible part.
    if (progress > 0)
        bar->m_progressPart = createPart(FlowChartShape::Rectangle, m_defaultProgressColor);
    if (markers) {
        bar->m_startMarker = createPart(FlowChartShape::DownTriangle, m_defaultWorkColor);
        bar->m_endMarker = createPart(FlowChartShape::DownTriangle, m_defaultWorkColor);
    }
    TGanttBarRecord& record = m_grid->barRecords().at(index);
    record.bar = bar;
    if (!updating)
        layoutBar(record);
    return bar;
}

TGanttTdxFcObject* TGanttTdxCustomFlowChart::addFactBar(TGanttTdxFcObject& bar, double start, double end)
{
    // One day of margin on each side of an actual period that widens the grid.
    if (m_grid->dateTo() < end)
        changeDateTo(end + 1);
    if (m_grid->dateFrom() > start)
        changeDateFrom(start - 1);
    if (!bar.m_factBar)
        bar.m_factBar = createPart(FlowChartShape::Rectangle, m_defaultFactColor);
    bar.m_factBar->m_factDateFrom = start;
    bar.m_factBar->m_factDateTo = end;
    if (m_updateCount > 0)
        return bar.m_factBar;
    for (const TGanttBarRecord& record : m_grid->barRecords()) {
        if (record.bar == &bar)
            layoutBar(record);
    }
    return bar.m_factBar;
}

void TGanttTdxCustomFlowChart::layoutBar(const TGanttBarRecord& record)
{
    TGanttTdxFcObject* bar = record.bar;
    if (!bar)
        return;
    const TCSetka& grid = *m_grid;
    const int lineHeight = grid.lineHeight();
    const int q = lineHeight / 4;
    const int height = lineHeight - 2 * q; // half the row, centred
    const int rowTop = grid.RowTop(record.row);
    const int left = record.xStart + grid.leftBorderSize();
    const int width = record.xEnd - record.xStart;
    // With a fact bar the planned bar moves to the top of its row.
    const int top = bar->m_factBar ? rowTop : rowTop + q;
    bar->setBounds(left, top, width, height);
    if (bar->m_progressPart)
        bar->m_progressPart->setBounds(left, top + height / 4, bar->m_progress * width / 100, height / 2);
    const int markerTop = rowTop + q + height - 1;
    if (bar->m_startMarker)
        bar->m_startMarker->setBounds(left, markerTop, 2 * height, height);
    if (bar->m_endMarker)
        bar->m_endMarker->setBounds(left + width - 2 * height, markerTop, 2 * height, height);
    if (TGanttTdxFcObject* fact = bar->m_factBar) {
        const int factLeft = grid.DateToX(fact->m_factDateFrom);
        const int factTop = top + height;
        fact->setBounds(factLeft + grid.leftBorderSize(), factTop, grid.DateToX(fact->m_factDateTo) - factLeft,
                        grid.RowTop(record.row + 1) - factTop);
    }
}

void TGanttTdxCustomFlowChart::RelayoutBars()
{
    m_grid->Recalc();
    for (TGanttBarRecord& record : m_grid->barRecords()) {
        record.xStart = m_grid->DateToX(record.start);
        record.xEnd = m_grid->DateToX(record.end);
        layoutBar(record);
    }
}

void TGanttTdxCustomFlowChart::Rebuild()
{
    relayoutAndRepaint();
}

void TGanttTdxCustomFlowChart::Clear()
{
    m_grid->setGridEnabled(false);
    m_grid->clearBarRecords();
    repaintGrid();
    m_clearing = true; // no bar records are left to point at the objects
    clearItems();
    m_clearing = false;
}

void TGanttTdxCustomFlowChart::changeDateFrom(double date)
{
    m_grid->setDateFrom(date);
    relayoutAndRepaint();
}

void TGanttTdxCustomFlowChart::changeDateTo(double date)
{
    m_grid->setDateTo(date);
    relayoutAndRepaint();
}

void TGanttTdxCustomFlowChart::relayoutAndRepaint()
{
    if (m_updateCount > 0)
        return; // EndUpdate does it once
    RelayoutBars();
    repaintGrid();
}

void TGanttTdxCustomFlowChart::repaintGrid()
{
    viewport()->update();
}

void TGanttTdxCustomFlowChart::setOnGetWeekEndEvent(TGetWeekEndEvent handler)
{
    m_onGetWeekEnd = std::move(handler);
    if (!m_onGetWeekEnd) {
        m_grid->setWeekEndQuery(nullptr);
        return;
    }
    m_grid->setWeekEndQuery([this](int day) {
        bool result = false;
        m_onGetWeekEnd(day, result);
        return result;
    });
}

void TGanttTdxCustomFlowChart::paintBackground(QPainter& painter, const QRectF& rect)
{
    FlowChart::paintBackground(painter, rect);
    m_grid->look().leftBorderColor = color();
    // The grid maps its points with the scroll offsets; the painter already
    // works in chart coordinates, so the offsets are taken back out here.
    painter.translate(-m_grid->offsetX(), -m_grid->offsetY());
    // Only the exposed part: a grid over centuries costs no more to repaint
    // than one over a month.
    m_grid->Paint(painter, rect.toAlignedRect().translated(m_grid->offsetX(), m_grid->offsetY()));
}

void TGanttTdxCustomFlowChart::scrolledBy(int dx, int dy)
{
    m_grid->setOffset(m_grid->offsetX() + dx, m_grid->offsetY() + dy);
}

void TGanttTdxCustomFlowChart::aboutToDeleteObject(FlowChartObject* object)
{
    if (m_clearing)
        return;
    // A bar deleted on its own takes its record with it; other bars forget a
    // deleted part. The parts of a deleted bar stay, as every object is the chart's.
    auto& records = m_grid->barRecords();
    std::erase_if(records, [object](const TGanttBarRecord& record) { return record.bar == object; });
    for (FlowChartObject* item : objects()) {
        auto* bar = static_cast<TGanttTdxFcObject*>(item);
        for (TGanttTdxFcObject** part : {&bar->m_progressPart, &bar->m_startMarker, &bar->m_endMarker, &bar->m_factBar}) {
            if (*part == object)
                *part = nullptr;
        }
    }
}

} // namespace vcrm

#include "moc_TGanttTdxCustomFlowChart.cpp"
