#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartConnection.h"
#include "platform/flowchart/FlowChartObject.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

class FlowChartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chart.setBorderStyle(FlowChart::BorderStyle::None);
        chart.resize(200, 100);
        chart.show();
        QCoreApplication::processEvents();
    }

    FlowChartObject* add(int left, int top, int width, int height, int tag)
    {
        FlowChartObject* object = chart.createObject(QRect(left, top, width, height), FlowChartShape::Rectangle);
        object->setTag(tag);
        return object;
    }

    FlowChart chart;
};

TEST_F(FlowChartTest, HitTestFindsTheTopmostObjectWidenedByOnePixel)
{
    add(10, 10, 50, 20, 1);
    add(30, 15, 10, 10, 2); // over the first
    FlowChartObject* hidden = add(40, 15, 10, 10, 3);
    hidden->setVisible(false);
    struct Case { const char* name; QPoint at; int tag; };
    const Case cases[] = {
        {"inside the first only", {12, 12}, 1},
        {"overlap: the later object wins", {35, 20}, 2},
        {"invisible objects are passed over", {45, 20}, 1},
        {"one pixel left of the box", {9, 12}, 1},
        {"one pixel right of the last column", {60, 12}, 1},
        {"two pixels left of the box", {8, 12}, 0},
        {"below the widened box", {12, 31}, 0},
        {"empty space", {150, 80}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowChartObject* found = chart.GetObjectAt(c.at.x(), c.at.y());
        EXPECT_EQ(found ? found->tag() : 0, c.tag);
    }
}

TEST_F(FlowChartTest, ScrollingClampsToTheItemsExtentPlusMargin)
{
    chart.setExtentMargin(10);
    add(0, 0, 1000, 20, 1);
    chart.SetLeftEdge(5000);
    // 1000 pixels of items and 10 of margin in a 200-pixel viewport.
    EXPECT_NEAR(chart.leftEdge(), 810, 1);
    chart.SetLeftEdge(-50);
    EXPECT_EQ(chart.leftEdge(), 0);
    chart.SetTopEdge(500);
    EXPECT_EQ(chart.topEdge(), 0) << "the items fit the height";
}

TEST_F(FlowChartTest, HitTestFollowsTheScrollPosition)
{
    add(0, 0, 1000, 20, 1);
    add(140, 0, 20, 20, 2);
    chart.SetLeftEdge(100);
    ASSERT_EQ(chart.leftEdge(), 100);
    FlowChartObject* found = chart.GetObjectAt(50, 10);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tag(), 2);
}

TEST_F(FlowChartTest, DeletingAnObjectFreesItsConnections)
{
    FlowChartObject* a = add(0, 0, 20, 20, 1);
    FlowChartObject* b = add(100, 0, 20, 20, 2);
    FlowChartConnection* line = chart.createConnection(a, b);
    EXPECT_EQ(a->connections().size(), 1);
    EXPECT_EQ(line->points().first(), QPoint(20, 10)) << "the line leaves the source at its border";
    EXPECT_TRUE(line->pointsBox().isEmpty()) << "a horizontal line spans no area";
    chart.deleteObject(b);
    EXPECT_EQ(line->destination(), nullptr);
    EXPECT_EQ(chart.objects().size(), 1);
    chart.clearItems();
    EXPECT_TRUE(chart.objects().isEmpty());
    EXPECT_TRUE(chart.connections().isEmpty());
}

TEST_F(FlowChartTest, MouseSelectsOnlyWhenTheOptionsAllowIt)
{
    FlowChartObject* object = add(10, 10, 50, 50, 1);
    QSignalSpy pressed(&chart, &FlowChart::mouseDown);
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(chart.selectedObject(), nullptr);

    chart.setOptions(FlowChart::CanSelect | FlowChart::CanDelete);
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(chart.selectedObject(), object);
    QTest::keyClick(&chart, Qt::Key_Delete);
    EXPECT_TRUE(chart.objects().isEmpty());
}

TEST_F(FlowChartTest, ZoomScalesHitTesting)
{
    add(100, 10, 20, 20, 1);
    chart.setZoom(50);
    FlowChartObject* found = chart.GetObjectAt(55, 10);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tag(), 1);
}

} // namespace
} // namespace vcrm
