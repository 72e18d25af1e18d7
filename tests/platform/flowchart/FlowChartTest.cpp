/*
 * Drives a flow chart widget through its public calls and through simulated mouse and keyboard
 * input. It covers finding items at a point, scrolling and zoom, the points where lines attach to
 * boxes, selection, deletion and dragging. The fixture shows a frameless chart of 200 by 100
 * pixels, and the tests tell its boxes apart by tag. Coordinates in the tests are worked out from
 * that size and from the boxes each test adds. The last test checks only how line breaks in a text
 * are normalised.
 */
#include "platform/flowchart/FlowChart.h"
#include "platform/flowchart/FlowChartConnection.h"
#include "platform/flowchart/FlowChartObject.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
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
        // Without a frame the viewport is the full 200 by 100 pixels, which the scroll limits and
        // click positions below rely on.
        chart.setBorderStyle(FlowChart::BorderStyle::None);
        chart.resize(200, 100);
        chart.show();
        // Lets the pending show and resize events be handled before a test measures anything.
        QCoreApplication::processEvents();
    }

    // Adds a rectangle that a test can recognise by its tag. Use tags from 1 up: the hit test
    // reads 0 as "nothing found". The chart keeps the object, so the pointer must not be used
    // after the object is deleted.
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
    // Covers 10 to 59 across and 10 to 29 down. Widened by one pixel it answers from 9 to 60 and
    // from 9 to 30, so x = 60 still hits while x = 8 and y = 31 miss.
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
    // 20 pixels of items and 10 of margin need only 30 of the 100 pixels of height, so there is
    // nothing to scroll.
    chart.SetTopEdge(500);
    EXPECT_EQ(chart.topEdge(), 0) << "the items fit the height";
}

TEST_F(FlowChartTest, HitTestFollowsTheScrollPosition)
{
    add(0, 0, 1000, 20, 1);
    add(140, 0, 20, 20, 2);
    chart.SetLeftEdge(100);
    ASSERT_EQ(chart.leftEdge(), 100);
    // Viewport x 50 plus the left edge of 100 is chart x 150, inside the second box (140 to 159).
    // Without the scroll offset only the first box would be hit.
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
    // The line outlives the box it ended at: its destination becomes null and the pointer can
    // still be used on the next line.
    chart.deleteObject(b);
    EXPECT_EQ(line->destination(), nullptr);
    EXPECT_EQ(chart.objects().size(), 1);
    // Frees the remaining box and the line, so neither a nor line may be used from here on.
    chart.clearItems();
    EXPECT_TRUE(chart.objects().isEmpty());
    EXPECT_TRUE(chart.connections().isEmpty());
}

// A line runs under the boxes, but its text is never hidden by one: a box
// over the text leaves it readable, and a click on the text still reaches the
// box below it.
TEST_F(FlowChartTest, ALinesTextStaysAboveTheBoxesItCrosses)
{
    // Both boxes have their middle at y = 50, so the line between them runs level at that height.
    FlowChartObject* a = add(0, 40, 20, 20, 1);
    FlowChartObject* b = add(180, 40, 20, 20, 2);
    FlowChartConnection* line = chart.createConnection(a, b);
    line->setText(QStringLiteral("WWWW"));
    // Covers 60 to 179 across and 0 to 47 down, so it ends just above the line and hides only the
    // area of the text.
    FlowChartObject* cover = add(60, 0, 120, 48, 3); // over the text beside the middle of the line
    cover->SetBkColor(WinColors::White);
    cover->setShapeWidth(0);
    // Draws the chart at its natural size and counts dark pixels right of the line's middle. The
    // rows stop at 48, above the line at 50, so that what is counted can only be text. The second
    // call, with the text removed, proves this.
    const auto darkPixels = [&] {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        chart.renderChart(painter, QRectF(0, 0, 200, 100), QRectF(0, 0, 200, 100));
        // Ends the painting before the image is read.
        painter.end();
        int dark = 0;
        for (int y = 20; y < 49; ++y)
            for (int x = 102; x < 170; ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(darkPixels(), 10) << "the text shows over the box";
    line->setText(QString());
    EXPECT_EQ(darkPixels(), 0) << "nothing else is drawn there";
    line->setText(QStringLiteral("WWWW"));
    // The point lies on the text and inside the cover, and the box is what is found.
    EXPECT_EQ(chart.GetObjectAt(110, 40), cover);
}

TEST_F(FlowChartTest, MouseSelectsOnlyWhenTheOptionsAllowIt)
{
    FlowChartObject* object = add(10, 10, 50, 50, 1);
    QSignalSpy pressed(&chart, &FlowChart::mouseDown);
    // No options have been set yet: the press is still signalled, but it selects nothing.
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(chart.selectedObject(), nullptr);

    chart.setOptions(FlowChart::CanSelect | FlowChart::CanDelete);
    QTest::mouseClick(chart.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(chart.selectedObject(), object);
    // Deletes the selected box, so object must not be used after this.
    QTest::keyClick(&chart, Qt::Key_Delete);
    EXPECT_TRUE(chart.objects().isEmpty());
}

TEST_F(FlowChartTest, ZoomScalesHitTesting)
{
    add(100, 10, 20, 20, 1);
    chart.setZoom(50);
    // At 50 percent the box is shown from 50 to 59 across and 5 to 14 down. The point stands for
    // chart position (110, 20); without the scaling it would miss the box.
    FlowChartObject* found = chart.GetObjectAt(55, 10);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->tag(), 1);
}

TEST_F(FlowChartTest, ConnectionPointsAreNumberedClockwiseAndTheNearestIsFound)
{
    // With corners at 0 and 40 across and 0 and 20 down, the quarter points fall on whole pixels:
    // 10, 20, 30 and 5, 10, 15.
    FlowChartObject* box = add(0, 0, 41, 21, 1); // sides of 40 and 20 pixels between the corners
    struct Case { int index; QPoint at; };
    // Three points a side: 0 to 2 along the top, 3 to 5 down the right, 6 to 8 back along the
    // bottom, 9 to 11 up the left. The numbers outside 0 to 11 all give point 0.
    const Case points[] = {{0, {10, 0}},  {1, {20, 0}},  {2, {30, 0}},  {3, {40, 5}},  {4, {40, 10}},
                           {5, {40, 15}}, {6, {30, 20}}, {7, {20, 20}}, {8, {10, 20}}, {9, {0, 15}},
                           {10, {0, 10}}, {11, {0, 5}},  {-1, {10, 0}}, {12, {10, 0}}, {99, {10, 0}}};
    for (const Case& c : points) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(box->connectionPoint(c.index), c.at);
    }
    EXPECT_EQ(box->nearestConnectionPoint({100, 10}), 4);
    // Point 9 at (0, 15) is one pixel off in height, point 10 at (0, 10) is four.
    EXPECT_EQ(box->nearestConnectionPoint({-50, 14}), 9);
    EXPECT_EQ(box->nearestConnectionPoint({21, -3}), 1);

    // an attached end sits on its point and follows the box
    FlowChartObject* other = add(100, 60, 20, 20, 2);
    FlowChartConnection* c = chart.createConnection(box, other);
    c->setSourcePoint(4);
    c->setDestinationPoint(40); // outside the numbering: point 0
    EXPECT_EQ(c->destinationPoint(), 0);
    EXPECT_EQ(c->points().first(), QPoint(40, 10));
    EXPECT_EQ(c->points().last(), other->connectionPoint(0));
    // Moves the box by 10 each way at the same size, so point 4 goes from (40, 10) to (50, 20)
    // without the line being touched.
    box->setBounds(10, 10, 41, 21);
    EXPECT_EQ(c->points().first(), QPoint(50, 20));
}

TEST_F(FlowChartTest, DeletionAsksTheHandlerAndKeepsWhatItRefuses)
{
    FlowChartObject* a = add(10, 10, 20, 20, 1);
    FlowChartObject* b = add(60, 10, 20, 20, 2);
    FlowChartConnection* c = chart.createConnection(a, b);
    QList<int> asked;
    bool allow = false;
    // The handler gets either an object or a connection, the other being null, and its answer
    // decides. It reads allow by reference, so changing the variable later changes the answer
    // without setting a new handler. Connections are noted as -1.
    chart.setDeletionHandler([&](FlowChartObject* object, FlowChartConnection* connection) {
        asked << (object ? object->tag() : -1);
        EXPECT_TRUE((object == nullptr) != (connection == nullptr));
        return allow;
    });
    // MultiSelect lets the box and the line be selected together, so one key press asks about
    // both.
    chart.setOptions(FlowChart::CanSelect | FlowChart::CanDelete | FlowChart::MultiSelect);
    a->setSelected(true);
    c->setSelected(true);
    QTest::keyClick(&chart, Qt::Key_Delete);
    // The line is asked about before the box; the second box is not selected and so is not asked
    // about.
    EXPECT_EQ(asked, (QList<int>{-1, 1}));
    EXPECT_EQ(chart.objects().size(), 2);
    EXPECT_EQ(chart.connections().size(), 1);
    allow = true;
    // Now allowed, the line goes first and then the box it ended at; neither pointer is valid
    // afterwards.
    chart.deleteConnection(c);
    chart.deleteObject(b);
    EXPECT_EQ(chart.connections().size(), 0);
    EXPECT_EQ(chart.objects(), QList<FlowChartObject*>{a});
    // clearing asks nobody
    asked.clear();
    chart.clearItems();
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(FlowChartTest, SelectionOfConnectionsAndRectanglesFollowsMultiSelect)
{
    FlowChartObject* a = add(10, 10, 20, 20, 1);
    FlowChartObject* b = add(60, 10, 20, 20, 2);
    FlowChartConnection* c = chart.createConnection(a, b);
    // The line runs at y = 20 between the facing sides of the boxes, about x 30 to 60, so this
    // point lies in its middle.
    EXPECT_EQ(chart.connectionAt(45, 20), c);
    EXPECT_EQ(chart.connectionAt(45, 60), nullptr);
    chart.setSelectedConnection(c);
    EXPECT_EQ(chart.selectedConnection(), c);
    EXPECT_EQ(chart.selectedObject(), nullptr);
    chart.setOptions(FlowChart::CanSelect);
    chart.selectInRect(QRect(0, 0, 100, 50));
    // Both boxes and the line lie in the rectangle, but without MultiSelect only one item stays
    // selected. The sum leaves open which one.
    EXPECT_EQ(chart.selectedObjects().size() + chart.selectedConnections().size(), 1);
    chart.setOptions(FlowChart::CanSelect | FlowChart::MultiSelect);
    chart.selectInRect(QRect(0, 0, 100, 50));
    EXPECT_EQ(chart.selectedObjects().size(), 2);
    EXPECT_EQ(chart.selectedConnections().size(), 1);
    EXPECT_EQ(chart.selectedObject(), nullptr); // several: none is "the" selected one
}

TEST_F(FlowChartTest, TheGripResizesUnlessTheHandlerVetoesAndEndsReattach)
{
    // Larger than the fixture's chart, so that the drop points further down, up to (260, 190), lie
    // inside the viewport.
    chart.resize(300, 200);
    FlowChartObject* a = add(10, 10, 40, 40, 1);
    FlowChartObject* b = add(150, 10, 40, 40, 2);
    chart.setOptions(FlowChart::CanSelect | FlowChart::CanDrag);
    QSignalSpy changed(&chart, &FlowChart::objectChanged);
    bool allow = true;
    chart.setResizeHandler([&](FlowChartObject*, const QRect& r) { return allow && r.width() >= 10; });
    chart.setSelectedObject(a);
    // Box a ends at (49, 49), so the press lands on its lower right corner, where the grip is.
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, QPoint(48, 48));
    QTest::mouseMove(chart.viewport(), QPoint(79, 69));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, QPoint(79, 69));
    // The corner follows the pointer to (79, 69): 79 - 10 + 1 = 70 wide and 69 - 10 + 1 = 60 high.
    // The whole drag is signalled once.
    EXPECT_EQ(a->bounds(), QRect(10, 10, 70, 60));
    EXPECT_EQ(changed.count(), 1);
    allow = false;
    // The corner is now at (79, 69), so the grip has to be pressed there. The handler refuses the
    // new size and the bounds stay.
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, QPoint(78, 68));
    QTest::mouseMove(chart.viewport(), QPoint(120, 120));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, QPoint(120, 120));
    EXPECT_EQ(a->bounds(), QRect(10, 10, 70, 60));

    // the finish end of a selected connection dragged onto another box
    FlowChartObject* c3 = add(150, 120, 40, 40, 3);
    FlowChartConnection* c = chart.createConnection(a, b);
    c->setSourcePoint(4);
    c->setDestinationPoint(10);
    chart.setSelectedConnection(c);
    QSignalSpy reattached(&chart, &FlowChart::connectionChanged);
    // Copied before the drag, because the line's points change with it.
    const QPoint end = c->points().last();
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, end);
    QTest::mouseMove(chart.viewport(), QPoint(170, 125));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, QPoint(170, 125));
    ASSERT_EQ(reattached.count(), 1);
    EXPECT_EQ(c->destination(), c3);
    // The dropped end takes the numbered point of the new box closest to where the button was
    // released.
    EXPECT_EQ(c->destinationPoint(), c3->nearestConnectionPoint({170, 125}));
    // dropped in empty space the end stays free
    chart.setSelectedConnection(c);
    QTest::mousePress(chart.viewport(), Qt::LeftButton, {}, c->points().last());
    QTest::mouseMove(chart.viewport(), QPoint(260, 190));
    QTest::mouseRelease(chart.viewport(), Qt::LeftButton, {}, QPoint(260, 190));
    EXPECT_EQ(c->destination(), nullptr);
    // Letting go in empty space counts as a change too, so the signal comes a second time.
    EXPECT_EQ(reattached.count(), 2);
}

// Breaks are paired from left to right: a carriage return and a line feed, in either order, make
// one break, and a character left alone makes one as well. In "a\n\r\n\rb" that gives two pairs
// and two breaks; looking for "\r\n" first would find three. Two equal characters never pair, so
// "\n\n" keeps its empty line.
TEST(FlowChartObjectText, EveryLineBreakPairIsDrawnAsOneBreak)
{
    const struct {
        QString stored;
        QString drawn;
    } cases[] = {
        {QStringLiteral("Call: A\r\nResp.: B\n\r(1 h)"), QStringLiteral("Call: A\nResp.: B\n(1 h)")},
        {QStringLiteral("a\n\r\n\rb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\rb\nc"), QStringLiteral("a\nb\nc")},
        {QStringLiteral("a\n\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlowChartObject::displayText(c.stored), c.drawn) << c.stored.toStdString();
}

} // namespace
} // namespace vcrm
