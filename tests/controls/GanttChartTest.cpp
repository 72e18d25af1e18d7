/*
 * Checks a Gantt chart widget whose bars, progress parts, markers and fact bars are placed on a
 * date grid of rows and day columns. The fixture shows a chart filled in a common way, and the
 * tests add bars by row and date and compare their rectangles with values worked out from the
 * column width and row height. Others grab the viewport as an image or count callbacks and
 * measurements, to see that painting and layout do no more work than needed. Changes to the scale
 * height or the caption list are followed by Rebuild before the new layout is read, while bars
 * added inside BeginUpdate and EndUpdate are placed at the end.
 */
#include "controls/TCSetka.h"
#include "controls/TGanttTdxFcObject.h"
#include "controls/TGanttTdxFlowChart.h"
#include "GanttTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using test::day;

// The chart as the Projects and Marketing sections fill it.
class GanttChartTest : public ::testing::Test
{
protected:
    // The expected numbers below rest on this setup: the grid starts on 1 April 2003 at x 200,
    // rows start at y 40 and are 16 pixels high. The column width is read from the grid, so the
    // tests hold for any width.
    void SetUp() override
    {
        test::showSectionChart(chart, QSize(400, 300));
        cw = chart.grid().columnWidth();
    }

    // Chart coordinates of a date on the grid.
    int x(double date) const { return chart.grid().DateToX(date) + 200; }
    // Bars are placed in scene coordinates, while hit tests and grabbed images use the viewport's,
    // which differ once the chart is scrolled.
    QPoint viewportPoint(int chartX, int chartY) const { return chart.mapFromScene(QPointF(chartX, chartY)); }
    // Gives -1 where there is no object, which keeps an empty spot apart from a part whose tag is
    // 0.
    int tagAt(int chartX, int chartY) const
    {
        const QPoint p = viewportPoint(chartX, chartY);
        FlowChartObject* found = chart.GetObjectAt(p.x(), p.y());
        return found ? found->tag() : -1;
    }

    test::EnglishLocale locale;
    TGanttTdxFlowChart chart;
    int cw = 0;
};

TEST_F(GanttChartTest, ConstructionValues)
{
    // A separate chart, as the fixture's own has already been given other settings.
    TGanttTdxFlowChart fresh;
    EXPECT_EQ(fresh.leftBorderSize(), 80);
    EXPECT_EQ(fresh.linesCount(), 10);
    EXPECT_EQ(fresh.scaleHeight(), 60);
    EXPECT_EQ(fresh.lineHeight(), 0);
    EXPECT_EQ(fresh.dateTo() - fresh.dateFrom(), 90);
    EXPECT_EQ(fresh.dateMask1(), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(fresh.defaultWorkColor(), WinColors::Blue);
    EXPECT_EQ(fresh.defaultFactColor(), 0x800000);
    EXPECT_EQ(fresh.defaultProgressColor(), 0x00FF00);
    EXPECT_EQ(fresh.defaultLabelBkColor(), WinColors::White);
    EXPECT_EQ(fresh.weekEndColor(), 0xFF00FF);
    EXPECT_TRUE(fresh.grid().gridEnabled()) << "an empty chart shows its grid";
    EXPECT_TRUE(fresh.options() == FlowChart::Options());
    EXPECT_EQ(fresh.property("LeftBorderSize").toInt(), 80) << "settings are read by name";
    // Setting the property by name must reach the grid as well, which is read directly here.
    fresh.setProperty("LineHeight", 24);
    EXPECT_EQ(fresh.grid().lineHeight(), 24);
}

// The top of a bar is 40 + 16 * row + 4, so row 2 gives 76. The progress part lies 2 pixels
// further in and is 4 high. Markers begin on the bar's last pixel line, 44 + 8 - 1 = 51, and the
// end marker is aligned to the bar's right edge.
TEST_F(GanttChartTest, BarGeometry)
{
    struct Case
    {
        const char* name;
        int row;
        int progress;
        bool markers;
        QRect bar, progressPart, startMarker, endMarker;
    };
    const double s = day(2003, 4, 2), e = day(2003, 4, 5);
    const int left = 200 + cw, width = 3 * cw;
    // LineHeight 16: q = 4, the bar is 8 pixels high, 4 below the row's top.
    const Case cases[] = {
        {"row 0, no progress", 0, 0, false, QRect(left, 44, width, 8), QRect(), QRect(), QRect()},
        {"row 2, half done", 2, 50, false, QRect(left, 76, width, 8), QRect(left, 78, width / 2, 4), QRect(), QRect()},
        {"progress over 100 is 100", 1, 150, false, QRect(left, 60, width, 8), QRect(left, 62, width, 4), QRect(),
         QRect()},
        {"markers under both ends", 0, 0, true, QRect(left, 44, width, 8), QRect(), QRect(left, 51, 16, 8),
         QRect(left + width - 16, 51, 16, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGanttTdxFcObject* bar = chart.AddBar(c.row, c.progress, s, e, c.markers);
        EXPECT_EQ(bar->bounds(), c.bar);
        EXPECT_EQ(bar->row(), c.row);
        EXPECT_EQ(bar->bkColor(), chart.defaultWorkColor());
        // A missing part is compared as a null rectangle, so one table column states both that a
        // part is absent and where it lies.
        EXPECT_EQ(bar->progressPart() ? bar->progressPart()->bounds() : QRect(), c.progressPart);
        EXPECT_EQ(bar->startMarker() ? bar->startMarker()->bounds() : QRect(), c.startMarker);
        EXPECT_EQ(bar->endMarker() ? bar->endMarker()->bounds() : QRect(), c.endMarker);
        if (bar->progressPart()) {
            EXPECT_EQ(bar->progressPart()->bkColor(), chart.defaultProgressColor());
        }
        if (bar->startMarker()) {
            EXPECT_EQ(bar->startMarker()->shapeType(), FlowChartShape::DownTriangle);
        }
    }
    // Progress is limited at both ends: -5 becomes 0, just as 150 draws as a full bar in the
    // table.
    EXPECT_EQ(chart.AddBar(0, -5, s, e, false)->progress(), 0);
}

// A fact bar splits the row between the two: the planned bar moves up from 76 to 72, and its
// progress part moves with it. The marker stays at 83, where it would be without a fact bar. The
// fact bar takes its place across from its own dates.
TEST_F(GanttChartTest, FactBarTakesTheLowerHalfOfTheRow)
{
    TGanttTdxFcObject* bar = chart.AddBar(2, 50, day(2003, 4, 2), day(2003, 4, 5), true);
    TGanttTdxFcObject* fact = bar->AddFactBar(day(2003, 4, 3), day(2003, 4, 7));
    ASSERT_EQ(bar->GetFactBar(), fact);
    const int width = 3 * cw;
    // Row 2 spans 72..87: the planned bar 72..79, the fact bar 80..87.
    EXPECT_EQ(bar->bounds(), QRect(200 + cw, 72, width, 8));
    EXPECT_EQ(bar->progressPart()->bounds(), QRect(200 + cw, 74, width / 2, 4));
    EXPECT_EQ(bar->startMarker()->bounds(), QRect(200 + cw, 83, 16, 8)) << "markers keep their place";
    EXPECT_EQ(fact->bounds(), QRect(x(day(2003, 4, 3)), 80, 4 * cw, 8));
    EXPECT_EQ(fact->bkColor(), chart.defaultFactColor());
    EXPECT_EQ(fact->factDateFrom(), day(2003, 4, 3));
    EXPECT_EQ(fact->factDateTo(), day(2003, 4, 7));

    chart.setLineHeight(24); // q = 6, the bar 12 high
    EXPECT_EQ(bar->bounds(), QRect(200 + cw, 40 + 48, width, 12));
    EXPECT_EQ(fact->bounds(), QRect(x(day(2003, 4, 3)), 100, 4 * cw, 12));
}

// Widening at the end leaves earlier bars where they are, but a new first day moves them all: from
// 1 April to 30 March is two columns. A planned bar's end of 10.6 May rounds to 11 May, while a
// fact bar ending on 20 May takes the grid to 21 May.
TEST_F(GanttChartTest, BarsBeyondTheDatesWidenTheGrid)
{
    TGanttTdxFcObject* early = chart.AddBar(0, 0, day(2003, 4, 10), day(2003, 4, 12), false);
    const int earlyLeft = early->left();
    chart.AddBar(1, 0, day(2003, 4, 20), day(2003, 5, 10) + 0.6, false);
    EXPECT_EQ(chart.dateTo(), day(2003, 5, 11)) << "the end, rounded to a whole day";
    EXPECT_EQ(early->left(), earlyLeft);

    chart.AddBar(2, 0, day(2003, 3, 30) + 0.3, day(2003, 4, 2), false);
    EXPECT_EQ(chart.dateFrom(), day(2003, 3, 30));
    EXPECT_EQ(early->left(), earlyLeft + 2 * cw) << "earlier bars are laid out again";

    TGanttTdxFcObject* bar = chart.AddBar(3, 0, day(2003, 4, 1), day(2003, 4, 2), false);
    bar->AddFactBar(day(2003, 4, 1), day(2003, 5, 20));
    EXPECT_EQ(chart.dateTo(), day(2003, 5, 21)) << "a fact bar leaves a day of margin";
}

// A cleared chart differs from a new one, which does show its grid. The sample point lies in the
// scale, so it turns white when the grid goes off and takes the scale's colour again with the next
// bar.
TEST_F(GanttChartTest, ClearRemovesBarsAndGridUntilTheNextBar)
{
    chart.AddBar(0, 50, day(2003, 4, 2), day(2003, 4, 5), true)->AddFactBar(day(2003, 4, 2), day(2003, 4, 4));
    chart.Clear();
    EXPECT_TRUE(chart.objects().isEmpty());
    EXPECT_TRUE(chart.grid().barRecords().empty());
    EXPECT_FALSE(chart.grid().gridEnabled());
    const QPoint scale = viewportPoint(200 + 5, 5);
    EXPECT_EQ(chart.viewport()->grab().toImage().pixelColor(scale), QColor(Qt::white));

    chart.AddBar(0, 0, day(2003, 4, 2), day(2003, 4, 5), false);
    EXPECT_TRUE(chart.grid().gridEnabled());
    EXPECT_EQ(chart.viewport()->grab().toImage().pixelColor(scale), colorFromWin(chart.scale1Color()));
}

// Row 1 with a scale of 40 puts the bar at 40 + 16 + 4 = 60. The new scale height is also 60, but
// the bar reaches 60 + 16 + 4 = 80 only after Rebuild.
TEST_F(GanttChartTest, ScaleHeightMovesBarsOnlyAtRebuild)
{
    TGanttTdxFcObject* bar = chart.AddBar(1, 0, day(2003, 4, 2), day(2003, 4, 5), false);
    EXPECT_EQ(bar->top(), 60);
    chart.setScaleHeight(60);
    EXPECT_EQ(bar->top(), 60);
    chart.Rebuild();
    EXPECT_EQ(bar->top(), 80);
}

// A narrow caption column forces the texts to wrap, which raises the common row height. Top and
// height are worked out from the height the chart arrived at, as it depends on the font.
TEST_F(GanttChartTest, WrappedCaptionRaisesTheRowsAndTheBarsFollow)
{
    TGanttTdxFcObject* bar = chart.AddBar(1, 0, day(2003, 4, 2), day(2003, 4, 5), false);
    chart.setLeftBorderSize(60);
    chart.RowCaptions() = {QStringLiteral("Project one: design stage"), QStringLiteral("Project one: build stage")};
    chart.Rebuild();
    const int height = chart.lineHeight();
    EXPECT_GT(height, 16);
    const int q = height / 4;
    EXPECT_EQ(bar->top(), 40 + height + q) << "the bar stays inside its row";
    EXPECT_EQ(bar->height(), height - 2 * q);
}

// Parts are objects of their own with tag 0, so a hit on one does not give the bar's tag 7. The
// upper edge is used beyond the progress part because the markers begin only at the bar's last
// pixel line. A bar also answers one pixel outside its left edge.
TEST_F(GanttChartTest, HitTestingOnOverlappingParts)
{
    TGanttTdxFcObject* bar = chart.AddBar(0, 50, day(2003, 4, 2), day(2003, 4, 12), true);
    bar->setTag(7);
    bar->setParentTag(3);
    TGanttTdxFcObject* plain = chart.AddBar(1, 0, day(2003, 4, 2), day(2003, 4, 12), false);
    plain->setTag(8);
    const QRect b = bar->bounds();
    struct Case { const char* name; QPoint at; int tag; };
    const Case cases[] = {
        {"the progress part lies over the bar", {b.left() + 2, b.center().y()}, 0},
        {"the bar beyond its progress", {b.right() - 20, b.top()}, 7},
        {"the start marker below the bar", {b.left() + 8, b.bottom() + 4}, 0},
        {"the left edge of a bar without progress", {plain->left(), plain->top() + 1}, 8},
        {"one pixel left of that bar", {plain->left() - 1, plain->top() + 1}, 8},
        {"an empty row", {b.left() + 2, 40 + 16 * 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tagAt(c.at.x(), c.at.y()), c.tag);
    }
}

// Grabs the view before and after scrolling by 50 and expects each pixel to have moved by exactly
// that much, caption column included. The heights sampled are two in the scale and one in each of
// the three rows.
TEST_F(GanttChartTest, ScrollingMovesBarsAndGridTogether)
{
    chart.setLinesCount(3);
    chart.AddBar(0, 50, day(2003, 4, 2), day(2003, 4, 25), false);
    chart.AddBar(2, 0, day(2003, 4, 10), day(2003, 4, 30), false);
    QCoreApplication::processEvents(); // the scroll range follows the bars once the loop runs
    ASSERT_GT(chart.horizontalScrollBar()->maximum(), 50) << "the bars reach past the viewport";
    const QImage before = chart.viewport()->grab().toImage();
    chart.SetLeftEdge(50);
    ASSERT_EQ(chart.leftEdge(), 50);
    EXPECT_EQ(chart.grid().offsetX(), -50);
    const QImage after = chart.viewport()->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    int compared = 0;
    for (int y : {5, 30, 48, 60, 84}) {
        for (int px = 0; px + 50 < before.width(); px += 3) {
            ASSERT_EQ(after.pixel(px, y), before.pixel(px + 50, y)) << "at " << px << "," << y;
            ++compared;
        }
    }
    // Guards against a view so narrow that the loops would compare next to nothing.
    EXPECT_GT(compared, 300);
}

// Days are numbered from Monday as 1, so 5 and 6 are Friday and Saturday; 4 April 2003 is a
// Friday. The handler alone decides what is shaded, not the usual weekend.
TEST_F(GanttChartTest, WeekEndEventShadesTheDaysItNames)
{
    chart.setOnGetWeekEndEvent([](int dayOfWeek, bool& result) { result = dayOfWeek == 5 || dayOfWeek == 6; });
    QList<int> shaded;
    for (const auto& column : chart.grid().scale().columns) {
        if (column.weekEnd)
            shaded.append(column.label.toInt());
    }
    EXPECT_EQ(shaded, QList<int>({4, 5, 11, 12, 18, 19, 25, 26}));
}

// A repaint works out only the columns it shows: the weekend question, asked
// once per column the grid walks, is asked as often for a century as for a
// year, and about as often as columns fit into the view.
TEST_F(GanttChartTest, RepaintWalksOnlyTheVisibleColumnsWhateverTheRange)
{
    int asked = 0;
    chart.setOnGetWeekEndEvent([&](int dayOfWeek, bool& result) {
        ++asked;
        result = dayOfWeek >= 6;
    });
    // The 2 allows for a column cut off at each edge of the view.
    const int visibleColumns = chart.viewport()->width() / cw + 2;
    std::vector<int> askedPerRange;
    for (const int years : {1, 100, 7990}) {
        SCOPED_TRACE(years);
        chart.setDateTo(day(2003 + years, 4, 1));
        chart.AddBar(0, 0, day(2003 + years - 1, 4, 1), day(2003 + years, 4, 1), false); // reach the far end
        QCoreApplication::processEvents();
        // Goes to about the middle of the range, 182 days in for one year, so columns before the
        // view as well as after it could be walked by mistake.
        chart.SetLeftEdge(chart.grid().DateToX(day(2003, 4, 1) + years * 365 / 2));
        // Reset just before the grab, so questions asked while setting dates and adding the bar do
        // not count.
        asked = 0;
        const QImage shown = chart.viewport()->grab().toImage();
        EXPECT_GT(asked, 0);
        EXPECT_LE(asked, visibleColumns + 4);
        askedPerRange.push_back(asked);
        // The view still shows the scale: mostly the upper band's colour along its middle.
        int band = 0;
        for (int px = 0; px < shown.width(); ++px)
            band += QColor(shown.pixel(px, 10)) == colorFromWin(chart.scale1Color()) ? 1 : 0;
        // A paint that stopped early would also ask few questions, so the picture is checked too.
        // Half the width is enough, as labels and lines cover some of the band.
        EXPECT_GT(band, shown.width() / 2);
    }
    EXPECT_LE(std::abs(askedPerRange.front() - askedPerRange.back()), 2);
}

// Captions are measured once each, however many bars a fill adds; a caption
// changed in its list is measured again.
TEST_F(GanttChartTest, CaptionsAreMeasuredOnceAcrossAFill)
{
    // The counter runs on from the setup, so the checks use the difference.
    const int before = chart.grid().captionMeasurements();
    for (int row = 0; row < 200; ++row) {
        chart.RowCaptions().append(QStringLiteral("Project %1: a stage with a long name").arg(row));
        chart.AddBar(row, 0, day(2003, 4, 2) + row, day(2003, 4, 5) + row, false);
    }
    chart.Rebuild();
    EXPECT_EQ(chart.grid().captionMeasurements() - before, 200);
    // Changes one text in place without telling the chart. Rebuild has to notice that row 7
    // differs and measure it alone, 200 + 1. The new width then adds another 200.
    chart.RowCaptions()[7] = QStringLiteral("A stage renamed");
    chart.Rebuild();
    EXPECT_EQ(chart.grid().captionMeasurements() - before, 201);
    chart.setLeftBorderSize(120); // another width wraps every caption anew
    EXPECT_EQ(chart.grid().captionMeasurements() - before, 401);
}

// Bars added inside an update are placed once, at its end, exactly where a
// fill without the update puts them; dates the bars reach widen the grid.
TEST_F(GanttChartTest, AFillInsideAnUpdateIsLaidOutOnceAtItsEnd)
{
    TGanttTdxFlowChart plain;
    test::showSectionChart(plain, QSize(400, 300));
    // Mixes the kinds of parts: progress from 0 to 87, markers on every fourth row and fact bars
    // on every fifth. The first bar starts on 20 March, before the grid, so the first day must
    // move back as well as the last day forward.
    const auto fill = [](TGanttTdxFlowChart& target) {
        std::vector<TGanttTdxFcObject*> bars;
        for (int row = 0; row < 30; ++row) {
            target.RowCaptions().append(QStringLiteral("Stage %1").arg(row));
            TGanttTdxFcObject* bar = target.AddBar(row, row * 3, day(2003, 3, 20) + row * 2, day(2003, 4, 2) + row * 3,
                                                   row % 4 == 0);
            if (row % 5 == 0)
                bar->AddFactBar(day(2003, 3, 25) + row, day(2003, 4, 10) + row);
            bars.push_back(bar);
        }
        return bars;
    };
    const std::vector<TGanttTdxFcObject*> want = fill(plain);
    chart.BeginUpdate();
    const std::vector<TGanttTdxFcObject*> got = fill(chart);
    EXPECT_TRUE(chart.updating());
    EXPECT_TRUE(got[3]->bounds().isNull()) << "not placed during the update";
    chart.EndUpdate();
    EXPECT_FALSE(chart.updating());
    EXPECT_EQ(chart.dateFrom(), plain.dateFrom());
    EXPECT_EQ(chart.dateTo(), plain.dateTo());
    // Stops here if the counts differ, since the loop reads both lists by the same index. The
    // objects must also have been created in the same order.
    ASSERT_EQ(chart.objects().size(), plain.objects().size());
    for (qsizetype i = 0; i < chart.objects().size(); ++i)
        EXPECT_EQ(chart.objects()[i]->bounds(), plain.objects()[i]->bounds()) << "object " << i;
}

// The part is deleted before its bar, so the bar has to drop its pointer to it. Deleting the bar
// must then take its record out of the grid, because Rebuild lays out bars from those records.
TEST_F(GanttChartTest, DeletedBarTakesItsRecordWithIt)
{
    chart.setOptions(FlowChart::CanDelete);
    TGanttTdxFcObject* bar = chart.AddBar(0, 50, day(2003, 4, 2), day(2003, 4, 5), false);
    TGanttTdxFcObject* progress = bar->progressPart();
    chart.deleteObject(progress);
    EXPECT_EQ(bar->progressPart(), nullptr);
    chart.deleteObject(bar);
    EXPECT_TRUE(chart.grid().barRecords().empty());
    chart.Rebuild(); // nothing left points at the deleted bar
    EXPECT_TRUE(chart.objects().isEmpty());
}

} // namespace
} // namespace vcrm
