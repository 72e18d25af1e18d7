/*
 * Checks how a report link turns a Gantt chart into a printable picture. The fixture shows a chart
 * in a 300 by 150 pixel window and attaches the link to it. The picture tests then add bars or
 * scroll, rebuild the report through pictureCell and compare the resulting cell with the bars' own
 * coordinates. Expected sizes are the far edge of the outermost bar plus 20, for a margin of 10
 * pixels on either side.
 */
#include "controls/TCSetka.h"
#include "controls/TGanttChartReportLink.h"
#include "controls/TGanttTdxFcObject.h"
#include "controls/TGanttTdxFlowChart.h"
#include "GanttTestSupport.h"
#include "platform/print/ReportCell.h"
#include "platform/print/ReportLinkRegistry.h"

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using test::day;

class GanttReportLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::showSectionChart(chart, QSize(300, 150));
        link.setComponent(&chart);
        link.setReportCaption(QStringLiteral("GanttReportLink"));
    }

    // Rebuilds on every call, so bars and link settings must be in place beforehand. The cell
    // returned is borrowed from the link's tree, not owned by the caller.
    const ReportCell* pictureCell()
    {
        link.rebuildReport();
        const ReportCell* root = link.root();
        if (!root || root->children().empty())
            return nullptr;
        return root->children().front()->children().front().get();
    }

    // Declaration order matters: the locale is set before the chart exists, and the link, which
    // points at the chart, is destroyed before it.
    test::EnglishLocale locale;
    TGanttTdxFlowChart chart;
    TGanttChartReportLink link;
};

TEST_F(GanttReportLinkTest, ChartWithoutBarsGivesNoPicture)
{
    chart.AddBar(0, 0, day(2003, 4, 2), day(2003, 4, 5), false);
    chart.Clear();
    EXPECT_EQ(pictureCell(), nullptr);
}

TEST_F(GanttReportLinkTest, PictureStartsAtTheChartOriginWithAMargin)
{
    chart.setLinesCount(12);
    chart.AddBar(0, 0, day(2003, 4, 2), day(2003, 4, 5), false);
    // Row 11 starts at 40 + 11 * 16 = 216, below the 150 pixel window, so the picture must also
    // take in what is not on screen.
    TGanttTdxFcObject* last = chart.AddBar(11, 0, day(2003, 4, 10), day(2003, 4, 30), false);
    const int right = last->left() + last->width();
    const int bottom = last->top() + last->height();
    link.setUseMetafile(false);
    link.setTransparent(false);
    const ReportCell* cell = pictureCell();
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->picture.has_value());
    EXPECT_EQ(cell->picture->size(), QSize(right + 20, bottom + 20));
    EXPECT_EQ(cell->bounds, QRect(0, 0, right + 20, bottom + 20));
    EXPECT_EQ(link.root()->bounds, cell->bounds);
    const QImage& image = cell->picture->bitmap();
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    // Picture (10, 10) is the chart's origin: the scale and the row captions are in.
    EXPECT_EQ(image.pixelColor(10 + 200 + 5, 10 + 5), colorFromWin(chart.scale1Color()));
    EXPECT_EQ(image.pixelColor(last->left() + 10 + 2, last->top() + 10 + 2), colorFromWin(chart.defaultWorkColor()));
}

TEST_F(GanttReportLinkTest, ScrolledChartPrintsFromTheTopAndIsPutBack)
{
    chart.setLinesCount(30);
    TGanttTdxFcObject* last = chart.AddBar(29, 0, day(2003, 4, 2), day(2003, 4, 5), false);
    chart.SetTopEdge(200);
    // Read back instead of assuming 200, because the test only needs some scroll offset to compare
    // with afterwards.
    const int top = chart.topEdge();
    ASSERT_GT(top, 0);
    const ReportCell* cell = pictureCell();
    ASSERT_NE(cell, nullptr);
    // No setUseMetafile call is made here, so this also pins the metafile as the default kind.
    EXPECT_EQ(cell->picture->kind(), ReportPicture::Kind::Metafile);
    EXPECT_EQ(cell->picture->size().height(), last->top() + last->height() + 20);
    EXPECT_EQ(chart.topEdge(), top);
}

TEST_F(GanttReportLinkTest, HorizontalScrollStaysAndShortensThePicture)
{
    TGanttTdxFcObject* bar = chart.AddBar(0, 0, day(2003, 4, 2), day(2003, 4, 30), false);
    const int right = bar->left() + bar->width();
    chart.SetLeftEdge(50);
    ASSERT_EQ(chart.leftEdge(), 50);
    link.setUseMetafile(false);
    link.setTransparent(false);
    const ReportCell* cell = pictureCell();
    ASSERT_NE(cell, nullptr);
    // Only the vertical offset is ignored when printing. The 50 pixels scrolled off to the left
    // are missing from the width, while the margins still add 20.
    EXPECT_EQ(cell->picture->size().width(), right - 50 + 20);
    EXPECT_EQ(chart.leftEdge(), 50);
    // Picture x 10 shows chart x 50: the bar now starts 50 pixels further left.
    const QImage& image = cell->picture->bitmap();
    EXPECT_EQ(image.pixelColor(bar->left() - 50 + 10 + 2, bar->top() + 10 + 2), colorFromWin(chart.defaultWorkColor()));
}

TEST_F(GanttReportLinkTest, TransparentBitmapLeavesItsBackgroundOut)
{
    chart.AddBar(0, 0, day(2003, 4, 2), day(2003, 4, 5), false);
    link.setUseMetafile(false);
    link.restoreFromOriginal();
    EXPECT_EQ(link.transparentColor(), WinColors::White);
    const ReportCell* cell = pictureCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->picture->transparentColor(), std::optional<WinColor>(WinColors::White));
    // Pixel (2, 2) lies inside the 10 pixel margin, where no bar or scale can cover the
    // background.
    EXPECT_EQ(cell->picture->bitmap().pixelColor(2, 2).alpha(), 0) << "the chart's white margin";
}

TEST_F(GanttReportLinkTest, GanttChartsGetTheGanttLink)
{
    const std::unique_ptr<ReportLink> created = ReportLinkRegistry::createLinkFor(&chart);
    ASSERT_NE(created, nullptr);
    EXPECT_NE(qobject_cast<TGanttChartReportLink*>(created.get()), nullptr);
    EXPECT_EQ(created->component(), &chart);
}

} // namespace
} // namespace vcrm
