/*
 * Checks how a flow chart becomes a picture in a report. The fixture shows a small chart and
 * attaches it to a link; the tests then add items, rebuild the report and look at the picture, its
 * cell or the state the chart is left in. The last test works without the fixture and asks the
 * registry for a link.
 */
#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartConnection.h"
#include "platform/flowchart/FlowChartObject.h"
#include "platform/flowchart/FlowChartReportLink.h"
#include "platform/print/ReportCell.h"
#include "platform/print/ReportLinkRegistry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

class FlowChartReportLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chart.setBorderStyle(FlowChart::BorderStyle::None);
        chart.setColor(WinColors::White);
        chart.resize(200, 100);
        chart.show();
        QCoreApplication::processEvents();
        link.setComponent(&chart);
    }

    // Rebuilds the report and returns the picture held by the first child of the root's first
    // child. The reference points into the link's own cells, so fetch it again after another
    // rebuild. A report without children gives a static empty picture, so the expectations fail
    // instead of the test crashing.
    const ReportPicture& build()
    {
        link.rebuildReport();
        static const ReportPicture none;
        const ReportCell* root = link.root();
        if (!root || root->children().empty())
            return none;
        return *root->children().front()->children().front()->picture;
    }

    FlowChart chart;
    // Declared after the chart, so it is destroyed while the chart still exists.
    FlowChartReportLink link;
};

TEST_F(FlowChartReportLinkTest, EmptyChartBuildsNoPicture)
{
    link.rebuildReport();
    ASSERT_NE(link.root(), nullptr);
    EXPECT_TRUE(link.root()->children().empty());
    EXPECT_TRUE(link.root()->bounds.isEmpty());
}

TEST_F(FlowChartReportLinkTest, PictureStartsTenPixelsBeforeTheFirstShape)
{
    FlowChartObject* shape = chart.createObject(QRect(200, 150, 50, 40), FlowChartShape::Rectangle);
    shape->SetBkColor(WinColors::Red);
    shape->setShapeWidth(0);
    // A bitmap is asked for because the test reads single pixels.
    link.setUseMetafile(false);
    link.setTransparent(false);
    const ReportPicture& picture = build();
    ASSERT_EQ(picture.kind(), ReportPicture::Kind::Bitmap);
    // 50 by 40 plus 10 pixels on each side; where the shape stands in the chart does not count.
    EXPECT_EQ(picture.size(), QSize(70, 60));
    EXPECT_EQ(link.root()->bounds, QRect(0, 0, 70, 60));
    EXPECT_EQ(picture.bitmap().pixelColor(9, 9), QColor(Qt::white));
    EXPECT_EQ(picture.bitmap().pixelColor(10, 10), QColor(Qt::red));
    // The shape covers 10 to 59 across and 10 to 49 down, so this is its last pixel and (60, 50)
    // is margin again.
    EXPECT_EQ(picture.bitmap().pixelColor(59, 49), QColor(Qt::red));
    EXPECT_EQ(picture.bitmap().pixelColor(60, 50), QColor(Qt::white));
}

TEST_F(FlowChartReportLinkTest, HorizontalLineAddsNothingToTheBounds)
{
    FlowChartConnection* line = chart.createConnection(nullptr, nullptr);
    line->setFreeEnds(QPoint(0, 300), QPoint(500, 300));
    chart.createObject(QRect(20, 30, 10, 10), FlowChartShape::Rectangle);
    // The level line spans a height of 0 and is left out, so the shape alone gives the bounds.
    EXPECT_EQ(FlowChartReportLink::itemsBounds(chart, QPoint(0, 0)), QRect(20, 30, 10, 10));
    line->setFreeEnds(QPoint(0, 300), QPoint(500, 310));
    // Now the line counts: 0 to 500 across, and from the shape's top at 30 down to the line's end
    // at 310, a height of 280.
    EXPECT_EQ(FlowChartReportLink::itemsBounds(chart, QPoint(0, 0)), QRect(0, 30, 500, 280));
}

TEST_F(FlowChartReportLinkTest, PrintsFromTheTopAndPutsScrollAndSelectionBack)
{
    FlowChartObject* tall = chart.createObject(QRect(0, 0, 50, 1000), FlowChartShape::Rectangle);
    chart.setSelectedObject(tall);
    chart.SetTopEdge(300);
    ASSERT_GT(chart.topEdge(), 0);
    // Read back, so the check below holds even if the chart did not take exactly 300.
    const int top = chart.topEdge();
    const ReportPicture& picture = build();
    EXPECT_EQ(picture.kind(), ReportPicture::Kind::Metafile);
    // The whole shape plus margins, although the viewport is 100 pixels high and scrolled.
    EXPECT_EQ(picture.size(), QSize(70, 1020));
    EXPECT_EQ(chart.topEdge(), top);
    EXPECT_EQ(chart.selectedObject(), tall);
}

TEST_F(FlowChartReportLinkTest, BorderSettingsAskForARebuildOnlyWhenChanged)
{
    link.rebuildReport();
    // This is already the value, so no rebuild is asked for.
    link.setDrawBorder(false);
    EXPECT_FALSE(link.rebuildRequired());
    link.setDrawBorder(true);
    EXPECT_TRUE(link.rebuildRequired());
    // The cell is reached below without a check, and an empty chart would give the root no
    // children.
    chart.createObject(QRect(0, 0, 20, 20), FlowChartShape::Rectangle);
    link.setBorderColor(WinColors::Red);
    build();
    EXPECT_EQ(link.reportBorderColor(), WinColors::Red);
    const ReportCell& cell = *link.root()->children().front()->children().front();
    EXPECT_EQ(cell.borders, ReportCell::AllSides);

    chart.setColor(0x123456);
    link.restoreFromOriginal();
    EXPECT_EQ(link.transparentColor(), 0x123456);
    link.restoreDefaults();
    EXPECT_FALSE(link.drawBorder());
    EXPECT_EQ(link.borderColor(), WinColors::Black);
}

TEST(FlowChartReportLinkRegistration, EveryFlowChartHasALink)
{
    FlowChart chart;
    const std::unique_ptr<ReportLink> link = ReportLinkRegistry::createLinkFor(&chart);
    ASSERT_NE(link, nullptr);
    EXPECT_NE(qobject_cast<FlowChartReportLink*>(link.get()), nullptr);
}

} // namespace
} // namespace vcrm
