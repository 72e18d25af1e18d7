/*
 * Checks the geometry of a tab strip without drawing it: packing tabs into rows, measuring a tab
 * in different styles, scrolling a single row, and turning strip coordinates to the four sides of
 * a page control. The row-packing tests hand arrangeTabRows a vector that it rewrites in place.
 * The strip tests set the tab lengths first and then call recalculate, which turns them into the
 * rectangles, row numbers and arrow boxes read afterwards. The first visible tab is state of its
 * own, apart from the active tab, and the scrolling tests watch how it moves.
 */
#include "controls/TWebPageControlButtons.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vcrm {
namespace {

using Buttons = TWebPageControlButtons;

std::vector<TWebMultiLineRecord> records(std::initializer_list<int> lengths)
{
    std::vector<TWebMultiLineRecord> out;
    for (int length : lengths)
        out.push_back({length, 1});
    return out;
}

// Here rows is the number of rows arrangeTabRows returns, while wantRows holds the one-based row
// of each tab in tab order.
struct ArrangeCase
{
    const char* name;
    std::vector<int> lengths;
    int available;
    bool raggedRight;
    int rows;
    std::vector<int> wantRows;
    std::vector<int> wantLengths;
};

// GoogleTest finds this overload by the argument's type. Without it a failing case would be
// described by the raw bytes of the struct.
void PrintTo(const ArrangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Stretching shares the spare pixels evenly and gives the remainder to the first tabs. With {20,
// 30, 10} in 100 there are 40 to spare, 13 for each tab and one left over, which gives 34, 43 and
// 23. A tab longer than the row is cut to it, even with a ragged right edge. In the balancing case
// the second row ends up as {45, 5, 5, 5}, 60 long, so each of its tabs gains 10.
const ArrangeCase kArrangeCases[] = {
    {"three_tabs_three_rows_stretched", {60, 60, 60}, 100, false, 3, {1, 2, 3}, {100, 100, 100}},
    {"ragged_right_keeps_lengths", {60, 60, 60}, 100, true, 3, {1, 2, 3}, {60, 60, 60}},
    {"all_fit_in_one_row_stretched", {20, 30, 10}, 100, false, 1, {1, 1, 1}, {34, 43, 23}},
    {"long_tab_gets_its_own_row_cut", {30, 150, 30}, 100, false, 3, {1, 2, 3}, {100, 100, 100}},
    {"long_tab_first", {150, 20, 20}, 100, true, 2, {1, 2, 2}, {100, 20, 20}},
    // rows {40,40} {40,30}: balanced already, each stretched to 100 a pixel per tab at a time
    {"balanced_rows_stretched", {40, 40, 40, 30}, 100, false, 2, {1, 1, 2, 2}, {50, 50, 55, 45}},
    // rows {45,45,5,5} {5}: last tabs move down while row 1 stays the longer
    {"balance_moves_tabs_down", {45, 45, 5, 5, 5}, 100, false, 2, {1, 2, 2, 2, 2}, {100, 55, 15, 15, 15}},
    {"ragged_right_does_not_balance", {45, 45, 5, 5, 5}, 100, true, 2, {1, 1, 1, 1, 2}, {45, 45, 5, 5, 5}},
};

class ArrangeTabRows : public ::testing::TestWithParam<ArrangeCase>
{
};

TEST_P(ArrangeTabRows, RowsAndLengths)
{
    const ArrangeCase& c = GetParam();
    std::vector<TWebMultiLineRecord> tabs;
    for (int length : c.lengths)
        tabs.push_back({length, 1});
    // The call has to come before the loop below, because it overwrites the row and length of the
    // records in tabs.
    EXPECT_EQ(Buttons::arrangeTabRows(tabs, c.available, c.raggedRight), c.rows);
    std::vector<int> rows, lengths;
    for (const auto& t : tabs) {
        rows.push_back(t.row);
        lengths.push_back(t.length);
    }
    EXPECT_EQ(rows, c.wantRows);
    EXPECT_EQ(lengths, c.wantLengths);
}

// The case name becomes part of the test name, so it must be unique and hold nothing but letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ArrangeTabRows, ::testing::ValuesIn(kArrangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ArrangeTabRowsRules, StretchedRowsFillTheLengthExactly)
{
    // These lengths add up to 256, so at 120 a row at least three rows are needed. Uneven lengths
    // leave remainders when the spare pixels are shared out, and a lost remainder would show as a
    // total below 120.
    auto tabs = records({33, 17, 52, 8, 61, 12, 44, 29});
    const int rows = Buttons::arrangeTabRows(tabs, 120, false);
    for (int row = 1; row <= rows; ++row) {
        int total = 0;
        for (const auto& t : tabs)
            if (t.row == row)
                total += t.length;
        EXPECT_EQ(total, 120) << "row " << row;
    }
    // Balancing may move tabs to a later row, but row numbers must not fall from one tab to the
    // next, or the tabs would appear out of order.
    for (std::size_t i = 1; i < tabs.size(); ++i)
        EXPECT_GE(tabs[i].row, tabs[i - 1].row) << "tabs keep their order";
}

// An imageHeight of -1 means no image, and a fixed height or width of 0 means that the size is
// measured from the content.
struct StyleCase
{
    const char* name;
    TWebTabStyle style;
    int textHeight;
    int imageHeight;
    int fixedTabHeight;
    int wantHeight;
    int captionWidth;
    int fixedTabWidth;
    int wantLength;
    int endMargin;
};

void PrintTo(const StyleCase& c, std::ostream* os)
{
    *os << c.name;
}

// In the flat style a text of 13 gives 13 + 8 = 21, but an image of 24 is taller and gives 24 + 6
// = 30. A fixed size replaces the measured one, even when it is smaller: 25 wins over 40 + 10 =
// 50. Flat buttons add 18 to the caption instead of 10, hence 58.
const StyleCase kStyleCases[] = {
    {"flat_wt13_gives_21", WebTab::dxtsFlat, 13, -1, 0, 21, 40, 0, 50, 6},
    {"flat_fixed_height", WebTab::dxtsFlat, 13, -1, 30, 30, 40, 25, 25, 6},
    {"flat_image_taller_than_text", WebTab::dxtsFlat, 13, 24, 0, 30, 40, 0, 50, 6},
    {"tabs_base", WebTab::dxtsTabs, 13, -1, 0, 19, 40, 0, 50, 2},
    {"buttons_two_borders", WebTab::dxtsButtons, 13, -1, 0, 23, 40, 0, 50, 0},
    {"flat_buttons_longer", WebTab::dxtsFlatButtons, 13, -1, 0, 23, 40, 0, 58, 0},
    {"flat_buttons_fixed_width", WebTab::dxtsFlatButtons, 13, -1, 0, 23, 40, 70, 70, 0},
};

class TabMetrics : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(TabMetrics, HeightLengthAndMargin)
{
    const StyleCase& c = GetParam();
    Buttons buttons(c.style);
    EXPECT_EQ(buttons.tabHeight(c.textHeight, c.imageHeight, c.fixedTabHeight), c.wantHeight);
    EXPECT_EQ(buttons.tabLength(c.captionWidth, c.fixedTabWidth, -1, 0), c.wantLength);
    EXPECT_EQ(buttons.endMargin(), c.endMargin);
}

INSTANTIATE_TEST_SUITE_P(Styles, TabMetrics, ::testing::ValuesIn(kStyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An image 16 wide adds 16 + 4 = 20 to the tab. With -1 as the last argument the width of 16 is
// ignored. A fixed length of 8 is raised to the 20 that the image takes, and the caption of 40 no
// longer counts.
TEST(TabLength, ImagesAddTheirExtentUnlessTheSheetHasNone)
{
    Buttons buttons(WebTab::dxtsFlat);
    EXPECT_EQ(buttons.tabLength(40, 0, 16, 0), 40 + 10 + 20);
    EXPECT_EQ(buttons.tabLength(40, 0, 16, -1), 50);
    // a fixed length still makes room for the image
    EXPECT_EQ(buttons.tabLength(40, 8, 16, 0), 20);
}

// A flat strip 300 wide, tabs 21 high (pitch 23), available length 288.
Buttons flatStrip(const std::vector<int>& lengths, int active = -1, bool multiLine = false, int width = 300)
{
    Buttons buttons(WebTab::dxtsFlat);
    // The lengths have to be in place before recalculate, which lays them out with the settings.
    // An active tab of -1 stands for no active tab.
    buttons.setTabLengths(lengths);
    Buttons::Settings settings;
    settings.controlLength = width;
    settings.tabHeight = 21;
    settings.multiLine = multiLine;
    settings.activeTab = active;
    buttons.recalculate(settings);
    return buttons;
}

// The first tab starts at the end margin of 6 and each next one where the last ends: 6, 56, 116.
// The strip ends at 186, well short of the available length, so no arrow boxes are made. The
// rectangles take the full pitch of 23, not the tab height of 21.
TEST(SingleLine, TabsThatFitAreLaidOutWithoutArrows)
{
    const Buttons b = flatStrip({50, 60, 70});
    EXPECT_EQ(b.tabsAreaHeight(), 23);
    EXPECT_EQ(b.tab(0).rect, QRect(6, 0, 50, 23));
    EXPECT_EQ(b.tab(1).rect, QRect(56, 0, 60, 23));
    EXPECT_EQ(b.tab(2).rect, QRect(116, 0, 70, 23));
    EXPECT_FALSE(b.scrollingNeeded());
    EXPECT_TRUE(b.leftArrowRect().isEmpty());
}

TEST(SingleLine, LongStripStopsAfterTheTabThatReachesTheEnd)
{
    const Buttons b = flatStrip(std::vector<int>(10, 60));
    // x: 6, 66, 126, 186, 246 -> the fifth tab ends at 306 >= 288
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(b.tab(i).rect.isEmpty()) << i;
    // A tab that is not laid out keeps an empty rectangle, which is how a caller can tell that it
    // is off the strip.
    for (int i = 5; i < 10; ++i)
        EXPECT_TRUE(b.tab(i).rect.isEmpty()) << i;
    EXPECT_TRUE(b.scrollingNeeded());
    // one row: the arrow boxes run from 21 - 19 to 23 - 4
    EXPECT_EQ(b.rightArrowRect(), QRect(300 - 17, 2, 17, 17));
    // Counted from the right edge: the right box of 17, a gap of 4, then the left box of 17, which
    // puts the left box at x = 262.
    EXPECT_EQ(b.leftArrowRect(), QRect(300 - 17 - 4 - 17, 2, 17, 17));
}

// Without tabs the strip takes no height at all, rather than the 23 of one empty row.
TEST(SingleLine, NoTabsNoStrip)
{
    const Buttons b = flatStrip({});
    EXPECT_EQ(b.tabsAreaHeight(), 0);
    EXPECT_FALSE(b.scrollingNeeded());
}

// The wanted tab goes as far right as it can: four tabs fit, so the first visible one is 9 - 3 =
// 6.
TEST(MakeActiveTabVisible, LastTabBecomesTheRightmostLeavingRoomForArrows)
{
    Buttons b = flatStrip(std::vector<int>(10, 60));
    b.makeActiveTabVisible(9);
    // room 288 - 46 = 242 holds four tabs of 60
    EXPECT_EQ(b.firstVisible(), 6);
    // The rectangles are read after a new layout with the same settings, so that they match the
    // new first visible tab.
    b.recalculate(b.settings());
    const QRect last = b.tab(9).rect;
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.x() + last.width(), b.leftArrowRect().x());
}

// A tab left of the visible part becomes the first one, while a tab already in view moves nothing.
// That keeps the strip from jumping when a visible tab is activated.
TEST(MakeActiveTabVisible, ScrollsBackToAnEarlierTab)
{
    Buttons b = flatStrip(std::vector<int>(10, 60));
    b.makeActiveTabVisible(9);
    b.makeActiveTabVisible(2);
    EXPECT_EQ(b.firstVisible(), 2);
    b.makeActiveTabVisible(3); // already visible
    EXPECT_EQ(b.firstVisible(), 2);
}

// With several rows there is nothing to scroll, so the first visible tab stays 0 even for the last
// tab.
TEST(MakeActiveTabVisible, NothingInMultiLineMode)
{
    Buttons b = flatStrip(std::vector<int>(10, 60), 9, true);
    b.makeActiveTabVisible(9);
    EXPECT_EQ(b.firstVisible(), 0);
}

TEST(ScrollTo, ClampsAndStopsOnceTheLastTabEndsLeftOfTheArrows)
{
    Buttons b = flatStrip(std::vector<int>(10, 60));
    EXPECT_FALSE(b.scrollTo(-3)); // clamped to 0, no move
    int moves = 0;
    // The loop ends when scrollTo returns false. Each success moves by one tab, so the count of
    // moves equals the first visible index. No recalculate follows here: scrollTo lays the strip
    // out itself, as tab 9 had no rectangle at the start.
    while (b.scrollTo(b.firstVisible() + 1))
        ++moves;
    const QRect last = b.tab(9).rect;
    ASSERT_FALSE(last.isEmpty());
    EXPECT_LE(last.x() + last.width(), b.leftArrowRect().x());
    EXPECT_EQ(b.firstVisible(), moves);
    EXPECT_TRUE(b.scrollTo(b.firstVisible() - 1)); // left is always allowed
}

TEST(MultiLine, ActiveRowMovesNextToThePage)
{
    // 5 tabs of 100 in 288 balance to rows {0} {1,2} {3,4}
    Buttons b = flatStrip(std::vector<int>(5, 100), 0, true);
    EXPECT_EQ(b.rowCount(), 3);
    EXPECT_EQ(b.tabsAreaHeight(), 3 * 23);
    // the active tab's row (1) becomes the last, the others move up
    EXPECT_EQ(b.tab(0).row, 3);
    EXPECT_EQ(b.tab(1).row, 1);
    EXPECT_EQ(b.tab(2).row, 1);
    EXPECT_EQ(b.tab(4).row, 2);
    // Tab 0 is alone in its row and gets the full 288. It lies in the third row, hence y = 46.
    // Tabs 1 and 2 share their row.
    EXPECT_EQ(b.tab(0).length, 288);
    EXPECT_EQ(b.tab(0).rect, QRect(6, 2 * 23, 288, 23));
    EXPECT_EQ(b.tab(1).rect.x(), 6);
    EXPECT_EQ(b.tab(2).rect.x(), 6 + b.tab(1).length);
    EXPECT_FALSE(b.scrollingNeeded());
}

TEST(ScrollState, HeldArrowPausesOffItAndResumesOnIt)
{
    Buttons b = flatStrip(std::vector<int>(10, 60));
    const QPoint onLeft = b.leftArrowRect().center();
    const QPoint onRight = b.rightArrowRect().center();
    const QPoint away(10, 10);
    struct Step
    {
        int from;
        QPoint at;
        int want;
    };
    // A pressed arrow stays pressed only while the pointer is over that same arrow: holding the
    // right one over the left box pauses it. Merely hot states are left alone.
    const Step steps[] = {
        {Buttons::ssLeftPressed, away, Buttons::ssLeftPaused},
        {Buttons::ssLeftPaused, onLeft, Buttons::ssLeftPressed},
        {Buttons::ssLeftPressed, onLeft, Buttons::ssLeftPressed},
        {Buttons::ssRightPressed, onLeft, Buttons::ssRightPaused},
        {Buttons::ssRightPaused, onRight, Buttons::ssRightPressed},
        {Buttons::ssLeftHot, away, Buttons::ssLeftHot},
    };
    for (const Step& s : steps) {
        b.setScrollState(s.from);
        b.trackPressedArrow(s.at);
        EXPECT_EQ(b.scrollState(), s.want) << "from " << s.from;
    }
}

// The four offsets belong to the left, top, right and bottom edges of a strip on top, and other
// sides remap them. For the bottom side the edges become 10 + 1, 20 - 4, 40 + 3 and 60 - 2, a
// rectangle of 32 by 42.
TEST(Geometry, RotateRectPerSide)
{
    const QRect r = QRect(10, 20, 30, 40); // l 10, t 20, r 40, b 60
    EXPECT_EQ(Buttons::rotateRect(r, 1, 2, 3, 4, WebTab::dxtpTop), QRect(QPoint(11, 22), QPoint(42, 63)));
    // bottom: (l + dl, t - db, r + dr, b - dt)
    EXPECT_EQ(Buttons::rotateRect(r, 1, 2, 3, 4, WebTab::dxtpBottom), QRect(11, 16, 32, 42));
    // left: (l + dt, t + dl, r + db, b + dr)
    EXPECT_EQ(Buttons::rotateRect(r, 1, 2, 3, 4, WebTab::dxtpLeft), QRect(12, 21, 32, 42));
    // right: (l - db, t + dl, r - dt, b + dr)
    EXPECT_EQ(Buttons::rotateRect(r, 1, 2, 3, 4, WebTab::dxtpRight), QRect(6, 21, 32, 42));
}

TEST(Geometry, StripAndWidgetCoordinatesRoundTrip)
{
    const QSize widget(200, 150);
    const QPoint strip(37, 5);
    for (auto side : {WebTab::dxtpTop, WebTab::dxtpBottom, WebTab::dxtpLeft, WebTab::dxtpRight}) {
        // The point travels as a rectangle of one pixel, because sides that mirror an axis swap
        // its edges. On the right side (37, 5) maps to x = 200 - 5 - 1 = 194, and its one pixel
        // has to lead back to the same point.
        const QRect inWidget = Buttons::stripToWidget(QRect(strip, QSize(1, 1)), widget, side);
        EXPECT_EQ(Buttons::widgetToStrip(inWidget.topLeft(), widget, side), strip) << side;
    }
    // At the bottom the strip ends at the widget's lower edge, 150 - 23 = 127. On the right, width
    // and height change places and x is 200 - 23 = 177.
    EXPECT_EQ(Buttons::stripToWidget(QRect(0, 0, 50, 23), widget, WebTab::dxtpBottom), QRect(0, 127, 50, 23));
    EXPECT_EQ(Buttons::stripToWidget(QRect(0, 0, 50, 23), widget, WebTab::dxtpRight), QRect(177, 0, 23, 50));
}

TEST(Geometry, ScrollArrowGlyphs)
{
    // a 17-pixel box shrunk by 1: 15 high, s = 9, n = 5
    const QRect box(1, 1, 15, 15);
    // The base spans 9 pixels, from y = 4 to 12, and the tip lies 4 columns further at the middle,
    // y = 8. The left glyph has its base on the right and its tip 4 columns to the left.
    const auto right = Buttons::scrollArrowGlyph(box, false);
    EXPECT_EQ(right[0], QPoint(6, 4));
    EXPECT_EQ(right[1], QPoint(6, 12));
    EXPECT_EQ(right[2], QPoint(10, 8));
    const auto left = Buttons::scrollArrowGlyph(box, true);
    EXPECT_EQ(left[0], QPoint(16, 4));
    EXPECT_EQ(left[2], QPoint(12, 8));
    // a small box still gets a triangle of size 3
    const auto small = Buttons::scrollArrowGlyph(QRect(0, 0, 8, 8), false);
    EXPECT_EQ(small[1].y() - small[0].y(), 4);
}

} // namespace
} // namespace vcrm
