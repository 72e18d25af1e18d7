/*
 * Publishes the settings of the time grid held by the base chart: getters read the grid and
 * setters write to it, so no copy here can drift from what is drawn. After a write the setter
 * picks the refresh. Settings that bar positions depend on run a re-layout, the rest repaint the
 * grid, and the two dates are left to the base class for storing and re-layout. A static
 * registration also ties the print link to this class's meta-object before the program's main code
 * runs.
 */
#include "controls/TGanttTdxFlowChart.h"

#include "controls/TCSetka.h"
#include "controls/TGanttChartReportLink.h"
#include "platform/print/ReportLinkRegistry.h"

namespace vcrm {

namespace {
// The print link is registered beside the chart class, so any program that
// holds a Gantt chart can print it (a static library leaves out files nobody
// refers to).
const ReportLinkRegistration kLinkRegistration(TGanttTdxFlowChart::staticMetaObject,
                                               [] { return std::make_unique<TGanttChartReportLink>(); });
} // namespace

TGanttTdxFlowChart::TGanttTdxFlowChart(QWidget* parent)
    : TGanttTdxCustomFlowChart(parent)
{
}

bool TGanttTdxFlowChart::showHorLines() const { return grid().showHorLines(); }
bool TGanttTdxFlowChart::showVertLines() const { return grid().showVertLines(); }
int TGanttTdxFlowChart::leftBorderSize() const { return grid().leftBorderSize(); }
int TGanttTdxFlowChart::linesCount() const { return grid().linesCount(); }
int TGanttTdxFlowChart::scaleHeight() const { return grid().scaleHeight(); }
int TGanttTdxFlowChart::lineHeight() const { return grid().lineHeight(); }
double TGanttTdxFlowChart::dateFrom() const { return grid().dateFrom(); }
double TGanttTdxFlowChart::dateTo() const { return grid().dateTo(); }
QString TGanttTdxFlowChart::dateMask1() const { return grid().dateMask1(); }
QString TGanttTdxFlowChart::dateMask2() const { return grid().dateMask2(); }
TcsScaleType TGanttTdxFlowChart::scaleType() const { return grid().scaleType(); }
// Colours and fonts live in the grid's look() record, which the setters below change in place.
WinColor TGanttTdxFlowChart::scale1Color() const { return grid().look().scale1Color; }
WinColor TGanttTdxFlowChart::scale2Color() const { return grid().look().scale2Color; }
WinColor TGanttTdxFlowChart::primaryLinesColor() const { return grid().look().primaryLinesColor; }
WinColor TGanttTdxFlowChart::secondaryLinesColor() const { return grid().look().secondaryLinesColor; }
WinColor TGanttTdxFlowChart::scale2SeparatorsColor() const { return grid().look().scale2SeparatorsColor; }
WinColor TGanttTdxFlowChart::weekEndColor() const { return grid().look().weekEndColor; }
QFont TGanttTdxFlowChart::scale1Font() const { return grid().look().scale1Font; }
QFont TGanttTdxFlowChart::scale2Font() const { return grid().look().scale2Font; }
QFont TGanttTdxFlowChart::leftBorderFont() const { return grid().look().leftBorderFont; }

void TGanttTdxFlowChart::setShowHorLines(bool show)
{
    // An unchanged value returns before the grid is touched, so applying the same settings again
    // costs no repaint.
    if (show == grid().showHorLines())
        return;
    grid().setShowHorLines(show);
    repaintGrid();
}

void TGanttTdxFlowChart::setShowVertLines(bool show)
{
    if (show == grid().showVertLines())
        return;
    grid().setShowVertLines(show);
    repaintGrid();
}

void TGanttTdxFlowChart::setLeftBorderSize(int size)
{
    if (size == grid().leftBorderSize())
        return;
    grid().setLeftBorderSize(size);
    // Bars have to follow the new border width; a repaint of the grid alone would leave them at
    // their old places.
    relayoutAndRepaint();
}

void TGanttTdxFlowChart::setLinesCount(int count)
{
    if (count == grid().linesCount())
        return;
    grid().setLinesCount(count);
    repaintGrid();
}

void TGanttTdxFlowChart::setScaleHeight(int height)
{
    if (height == grid().scaleHeight())
        return;
    grid().setScaleHeight(height);
    repaintGrid();
}

void TGanttTdxFlowChart::setLineHeight(int height)
{
    if (height == grid().lineHeight())
        return;
    grid().setLineHeight(height);
    // Row height decides where each bar sits vertically, so the bars are laid out again along with
    // the grid.
    relayoutAndRepaint();
}

void TGanttTdxFlowChart::setDateFrom(double date)
{
    // The value goes on without an equality test: the grid keeps whole days, so a date with a time
    // part would differ from the stored one even when the day is the same.
    changeDateFrom(date);
}

void TGanttTdxFlowChart::setDateTo(double date)
{
    changeDateTo(date);
}

void TGanttTdxFlowChart::setDateMask1(const QString& mask)
{
    // Masks are not compared with the old value, so setting the same mask again still runs a full
    // re-layout.
    grid().setDateMask1(mask);
    relayoutAndRepaint();
}

void TGanttTdxFlowChart::setDateMask2(const QString& mask)
{
    grid().setDateMask2(mask);
    relayoutAndRepaint();
}

void TGanttTdxFlowChart::setScaleType(TcsScaleType type)
{
    if (type == grid().scaleType())
        return;
    grid().setScaleType(type);
    relayoutAndRepaint();
}

void TGanttTdxFlowChart::setScale1Color(WinColor color)
{
    // Writing into look() triggers nothing by itself; the repaint that follows is what brings the
    // new colour to the screen. The other colour setters work the same way, and none of them tests
    // for an unchanged value.
    grid().look().scale1Color = color;
    repaintGrid();
}

void TGanttTdxFlowChart::setScale2Color(WinColor color)
{
    grid().look().scale2Color = color;
    repaintGrid();
}

void TGanttTdxFlowChart::setPrimaryLinesColor(WinColor color)
{
    grid().look().primaryLinesColor = color;
    repaintGrid();
}

void TGanttTdxFlowChart::setSecondaryLinesColor(WinColor color)
{
    grid().look().secondaryLinesColor = color;
    repaintGrid();
}

void TGanttTdxFlowChart::setScale2SeparatorsColor(WinColor color)
{
    grid().look().scale2SeparatorsColor = color;
    repaintGrid();
}

void TGanttTdxFlowChart::setWeekEndColor(WinColor color)
{
    grid().look().weekEndColor = color;
    repaintGrid();
}

void TGanttTdxFlowChart::setScale1Font(const QFont& font)
{
    grid().look().scale1Font = font;
    repaintGrid();
}

void TGanttTdxFlowChart::setScale2Font(const QFont& font)
{
    grid().look().scale2Font = font;
    // Column widths come from this font, and bar positions come from the columns, so the bars must
    // move too; the other two fonts need only a repaint.
    relayoutAndRepaint();
}

void TGanttTdxFlowChart::setLeftBorderFont(const QFont& font)
{
    grid().look().leftBorderFont = font;
    repaintGrid();
}

} // namespace vcrm

#include "moc_TGanttTdxFlowChart.cpp"
