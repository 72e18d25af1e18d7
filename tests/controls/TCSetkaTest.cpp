/*
 * Tests the date grid under a Gantt chart: turning dates into x positions, laying out the two-row
 * time scale, sizing rows from their captions, and painting all or part of the result. Dates are
 * day counts whose fraction is the time of day. The tests set properties, call Recalc to bring the
 * layout up to date, and then read sizes, scale or pixels. Horizontal expectations are multiples
 * of the measured column width cw, because that depends on the font. Grid x starts at the first
 * date; in an image the 200 pixel left border comes before it.
 */
#include "controls/TCSetka.h"
#include "GanttTestSupport.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using test::day;

// The grid as the Projects and Marketing sections set it up.
class TCSetkaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.setScaleType(TcsScaleType::stDay);
        grid.setDateMask1(QStringLiteral("mmmm.yyyy"));
        grid.setDateMask2(QStringLiteral("dd"));
        grid.setScaleHeight(40);
        grid.setLineHeight(16);
        grid.setLeftBorderSize(200);
        grid.setDateFrom(day(2003, 4, 1));
        grid.setDateTo(day(2003, 5, 1));
        // The grid is handed a pointer and reads the list again in Recalc, so a test can change
        // captions in place afterwards. The list is declared before the grid and so outlives it.
        grid.setRowCaptions(&captions);
        grid.Recalc();
        // Valid only after Recalc, which measures the lower date mask.
        cw = grid.columnWidth();
    }

    test::EnglishLocale locale;
    QStringList captions;
    TCSetka grid;
    int cw = 0;
};

// The mask text "dd" is measured, not a day number such as "28", so the width does not vary with
// the dates shown.
TEST_F(TCSetkaTest, ColumnWidthIsTheLowerMaskItselfMeasuredPlusEight)
{
    EXPECT_EQ(cw, QFontMetrics(grid.look().scale2Font).horizontalAdvance(QStringLiteral("dd")) + 8);
}

TEST_F(TCSetkaTest, DateToXPerScale)
{
    const double from = grid.dateFrom();
    // The month scale gives each day a whole number of pixels, at least one. With cw = 22, 22 / 28
    // is 0 and is raised to 1, so 30 days take 30 pixels.
    const int perDay = qMax(1, cw / 28);
    struct Case { const char* name; TcsScaleType type; double date; int x; };
    const Case cases[] = {
        {"hour: under half an hour is the first column", TcsScaleType::stHour, from + 0.4 / 24, 0},
        {"hour: 1.6 hours round to the third column", TcsScaleType::stHour, from + 1.6 / 24, 2 * cw},
        {"hour: one day is 24 columns", TcsScaleType::stHour, from + 1, 24 * cw},
        {"day: whole days", TcsScaleType::stDay, from + 2, 2 * cw},
        {"day: fractions are pixels", TcsScaleType::stDay, from + 0.25, int(qRound(0.25 * cw))},
        {"day: before the start is negative", TcsScaleType::stDay, from - 1, -cw},
        {"month: half a day rounds to the even day", TcsScaleType::stMonth, from + 0.5, 0},
        {"month: a day and a half rounds to the even day", TcsScaleType::stMonth, from + 1.5, 2 * perDay},
        {"month: two days and a half round to the even day", TcsScaleType::stMonth, from + 2.5, 2 * perDay},
        {"month: 30 days", TcsScaleType::stMonth, from + 30, 30 * perDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No Recalc follows: DateToX must obey the new scale type at once, with the column width
        // still the one measured in SetUp.
        grid.setScaleType(c.type);
        EXPECT_EQ(grid.DateToX(c.date), c.x);
    }
}

TEST_F(TCSetkaTest, NextDateAddsAMonthADayOrAnHour)
{
    grid.setScaleType(TcsScaleType::stMonth);
    // The day is clamped to the length of the next month: 31 January leads to 28 February, or to
    // the 29th in a leap year.
    EXPECT_EQ(grid.NextDate(day(2003, 1, 31)), day(2003, 2, 28));
    EXPECT_EQ(grid.NextDate(day(2004, 1, 31)), day(2004, 2, 29));
    // The half is noon, and the time of day must survive the step.
    EXPECT_EQ(grid.NextDate(day(2003, 1, 15) + 0.5), day(2003, 2, 15) + 0.5);
    grid.setScaleType(TcsScaleType::stDay);
    EXPECT_EQ(grid.NextDate(day(2003, 12, 31)), day(2004, 1, 1));
    grid.setScaleType(TcsScaleType::stHour);
    // An hour is 1/24 of a day, which has no exact binary form, so this one is compared with a
    // tolerance.
    EXPECT_DOUBLE_EQ(grid.NextDate(day(2003, 1, 1)), day(2003, 1, 1) + 1.0 / 24);
}

TEST_F(TCSetkaTest, DatesAreStoredAsWholeDaysAndSwappedWhenReversed)
{
    const double even = day(2003, 4, 2); // 37713 is odd, 37712 even
    // Halves round to the even day, so the base must be even for the results below to be known.
    // From 37712, 37712.5 goes down to 37712 and 37713.5 goes up to 37714.
    const double base = std::fmod(even, 2.0) == 0 ? even : even - 1;
    grid.setDateTo(base + 0.5);
    EXPECT_EQ(grid.dateTo(), base);
    grid.setDateTo(base + 1.5);
    EXPECT_EQ(grid.dateTo(), base + 2);
    grid.setDateTo(base + 10.4);
    EXPECT_EQ(grid.dateTo(), base + 10);

    // The pair is reversed from here on, as DateTo still stands at 11 April. The setters must
    // leave that alone and let Recalc swap: a swap at this point would move 1 May into DateTo,
    // where the next call would overwrite it.
    grid.setDateFrom(day(2003, 5, 1));
    grid.setDateTo(day(2003, 4, 1));
    grid.Recalc();
    EXPECT_EQ(grid.dateFrom(), day(2003, 4, 1));
    EXPECT_EQ(grid.dateTo(), day(2003, 5, 1));
}

TEST_F(TCSetkaTest, GridWidthPerScaleType)
{
    // The middle of a month, so that the month scale has to extend past DateTo. It then ends on 1
    // June, 61 days after 1 April.
    grid.setDateTo(day(2003, 5, 15));
    struct Case { const char* name; TcsScaleType type; double end; };
    const Case cases[] = {
        {"day: up to DateTo", TcsScaleType::stDay, day(2003, 5, 15)},
        {"month: up to the first of the month after DateTo", TcsScaleType::stMonth, day(2003, 6, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.setScaleType(c.type);
        grid.Recalc();
        EXPECT_EQ(grid.gridWidth(), grid.DateToX(c.end));
    }
    grid.setScaleType(TcsScaleType::stHour);
    grid.Recalc();
    // The hour scale includes the hour that begins at DateTo: 44 days give 44 * 24 + 1 = 1057
    // columns.
    EXPECT_EQ(grid.gridWidth(), grid.DateToX(day(2003, 5, 15)) + cw) << "hour: one column past DateTo";
    // No line count has been set, so the grid has its default of ten rows.
    EXPECT_EQ(grid.gridHeight(), 10 * 16 + 40);
}

TEST_F(TCSetkaTest, WorkedExampleOfTheSections)
{
    // On the day scale DateTo is exclusive: 1 April to 1 May gives 30 columns, the last of them 30
    // April.
    EXPECT_EQ(grid.gridWidth(), 30 * cw);
    // The scale height plus three rows: 40 + 3 * 16 = 88.
    EXPECT_EQ(grid.RowTop(3), 88);
    const TCSetkaScale scale = grid.scale();
    ASSERT_EQ(scale.columns.size(), 30);
    EXPECT_EQ(scale.columns.at(29).x, 29 * cw);
    EXPECT_EQ(scale.columns.at(0).label, QStringLiteral("01"));
    // The grid ends on the first of May, yet the upper row names April alone.
    ASSERT_EQ(scale.groups.size(), 1);
    EXPECT_EQ(scale.groups.at(0).label, QStringLiteral("April.2003"));
    EXPECT_EQ(scale.groups.at(0).from, 0);
    EXPECT_EQ(scale.groups.at(0).to, 30 * cw);
    EXPECT_TRUE(scale.groups.at(0).drawn);
    // A separator marks a change of group inside the grid; the start of the first group does not
    // get one.
    EXPECT_TRUE(scale.separators.isEmpty());
    QList<int> weekEnds;
    for (const auto& column : scale.columns) {
        if (column.weekEnd)
            weekEnds.append(column.label.toInt());
    }
    EXPECT_EQ(weekEnds, QList<int>({5, 6, 12, 13, 19, 20, 26, 27}));
}

TEST_F(TCSetkaTest, NewMonthStartsAGroupWithAPrimaryLine)
{
    grid.setDateFrom(day(2003, 4, 20));
    grid.setDateTo(day(2003, 5, 10));
    grid.Recalc();
    const TCSetkaScale scale = grid.scale();
    // Eleven days after 20 April, so the April group covers 11 columns and the May group the
    // remaining 9.
    const int firstOfMay = grid.DateToX(day(2003, 5, 1));
    EXPECT_EQ(scale.separators, QList<int>({firstOfMay}));
    ASSERT_EQ(scale.groups.size(), 2);
    EXPECT_EQ(scale.groups.at(0).label, QStringLiteral("April.2003"));
    EXPECT_EQ(scale.groups.at(1).label, QStringLiteral("May.2003"));
    EXPECT_EQ(scale.groups.at(1).from, firstOfMay);
    EXPECT_EQ(scale.groups.at(1).to, grid.gridWidth());
}

TEST_F(TCSetkaTest, UpperLabelWiderThanItsSpanIsLeftOut)
{
    grid.setDateFrom(day(2003, 4, 30));
    grid.setDateTo(day(2003, 5, 3));
    grid.Recalc();
    const TCSetkaScale scale = grid.scale();
    ASSERT_EQ(scale.groups.size(), 2);
    // The group stays in the list with its span, and only its label is suppressed, so code that
    // reads groups must check the drawn flag.
    EXPECT_FALSE(scale.groups.at(0).drawn) << "one column cannot hold \"April.2003\"";
}

TEST_F(TCSetkaTest, WeekEndHandlerDecidesEveryColumnFromTheFirst)
{
    grid.setDateFrom(day(2003, 4, 4)); // a Friday
    grid.setDateTo(day(2003, 4, 18));
    // Days are numbered from Monday = 1, so this picks Friday and Saturday. The handler replaces
    // the default weekend: Sundays are no longer shaded.
    grid.setWeekEndQuery([](int isoDay) { return isoDay == 5 || isoDay == 6; });
    grid.Recalc();
    QList<int> shaded;
    for (const auto& column : grid.scale().columns) {
        if (column.weekEnd)
            shaded.append(column.label.toInt());
    }
    // The 18th is a Friday too, but it is DateTo and has no column on the day scale.
    EXPECT_EQ(shaded, QList<int>({4, 5, 11, 12}));
}

TEST_F(TCSetkaTest, MonthScaleGroupsByYearWithoutShading)
{
    grid.setScaleType(TcsScaleType::stMonth);
    grid.setDateFrom(day(2003, 11, 1));
    grid.setDateTo(day(2004, 3, 1));
    grid.Recalc();
    const TCSetkaScale scale = grid.scale();
    // Unlike the day scale, the month scale includes the month DateTo falls in.
    EXPECT_EQ(scale.columns.size(), 5); // Nov, Dec, Jan, Feb, Mar
    EXPECT_EQ(scale.separators, QList<int>({grid.DateToX(day(2004, 1, 1))}));
    for (const auto& column : scale.columns)
        EXPECT_FALSE(column.weekEnd);
    // 30 + 31 + 31 + 29 + 31 = 152 days from 1 November to 1 April, February 2004 being a leap
    // month.
    EXPECT_EQ(grid.gridWidth(), grid.DateToX(day(2004, 4, 1)));
}

TEST_F(TCSetkaTest, LongHourScaleKeepsEveryDayStartWithoutDrift)
{
    grid.setScaleType(TcsScaleType::stHour);
    grid.setDateFrom(day(2003, 1, 1));
    grid.setDateTo(day(2003, 1, 1) + 1030);
    grid.Recalc();
    const TCSetkaScale scale = grid.scale();
    // One separator for each midnight after the start, including the one at DateTo, which begins
    // the extra last column. Adding 1/24 over and over would build up an error across some 24,000
    // steps and could miss a midnight.
    ASSERT_EQ(scale.separators.size(), 1030) << "group starts are not capped";
    EXPECT_EQ(scale.separators.last(), 1030 * 24 * cw);
    // Index 0 is the end of the first day, so index 500 is the midnight after 501 days.
    EXPECT_EQ(scale.separators.at(500), 501 * 24 * cw);
}

TEST_F(TCSetkaTest, CaptionsRaiseTheRowHeightBeforeLayout)
{
    grid.setLineHeight(0);
    grid.Recalc();
    EXPECT_EQ(grid.lineHeight(), 0);
    EXPECT_EQ(grid.gridHeight(), 40) << "no rows without a row height";

    const QFontMetrics metrics(grid.look().leftBorderFont);
    // One caption is enough to give the rows a height: the line height of 0 is raised to that of
    // the caption's font.
    captions = {QStringLiteral("Stage")};
    grid.Recalc();
    EXPECT_EQ(grid.lineHeight(), metrics.height());

    grid.setLineHeight(16);
    // Wide enough for "Project" but not for both words, which forces the second caption onto two
    // lines.
    grid.setLeftBorderSize(metrics.horizontalAdvance(QStringLiteral("Project")) + 4);
    captions.append(QStringLiteral("Project Stage"));
    grid.Recalc();
    // Repeats the wrapping with the same font and border width to get the expected height; 1000 is
    // just ample room downwards.
    const int wrapped = metrics.boundingRect(QRect(0, 0, grid.leftBorderSize(), 1000),
                                             Qt::TextWordWrap, QStringLiteral("Project Stage")).height();
    EXPECT_GT(wrapped, metrics.height());
    // Captions can raise the height that was set but not lower it, and the tallest caption decides
    // for all the rows, as the grid height below shows.
    EXPECT_EQ(grid.lineHeight(), qMax(16, wrapped));
    EXPECT_EQ(grid.gridHeight(), 40 + 10 * grid.lineHeight());
}

QImage paintGrid(TCSetka& grid)
{
    // The 10 spare pixels leave room for lines drawn on the right and bottom edges of the grid.
    QImage image(grid.leftBorderSize() + grid.gridWidth() + 10, grid.gridHeight() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    grid.Paint(painter);
    return image;
}

TEST_F(TCSetkaTest, PaintShadesWeekendsAndFillsTheScale)
{
    grid.look().scale1Color = 0xE6BFB3;
    grid.look().weekEndColor = 0xE8E8E8;
    grid.look().scale2Color = WinColors::White;
    EXPECT_EQ(paintGrid(grid).pixel(5, 5), QColor(Qt::white).rgb()) << "a disabled grid paints nothing";

    grid.setGridEnabled(true);
    const QImage image = paintGrid(grid);
    // Takes grid coordinates and adds the 200 pixel left border, so an x of -1 is the last pixel
    // of the border.
    const auto at = [&](int gridX, int gridY) { return QColor(image.pixel(gridX + 200, gridY)); };
    const int saturday = grid.DateToX(day(2003, 4, 5));
    EXPECT_EQ(at(saturday + cw / 2, 100), colorFromWin(0xE8E8E8)) << "weekend column below the scale";
    // The scale is 40 high, so y = 21 is just inside its lower half, where the day columns begin.
    EXPECT_EQ(at(saturday + cw / 2, 21), colorFromWin(0xE8E8E8)) << "weekend shading starts mid-scale";
    EXPECT_EQ(at(cw / 2, 100), QColor(Qt::white)) << "a Tuesday";
    EXPECT_EQ(at(2, 3), colorFromWin(0xE6BFB3)) << "upper scale band";
    EXPECT_EQ(at(saturday, 100), colorFromWin(WinColors::Gray)) << "secondary column line";
    // The first row covers y 40 to 55, so its closing line is at 56.
    EXPECT_EQ(at(cw / 2, 40 + 16), colorFromWin(WinColors::Gray)) << "secondary row line";
    EXPECT_EQ(at(-1, 100), QColor(Qt::black)) << "primary line between captions and grid";
}

// Painting only an exposed window gives there what painting the whole grid
// gives: for each scale, windows that start inside a group, straddle a group
// change, or take in the left border with the row captions.
TEST_F(TCSetkaTest, AnExposedWindowLooksAsInTheWholeGrid)
{
    struct Case
    {
        const char* name;
        TcsScaleType type;
        double from;
        double to;
        double windowAt; // the date at the window's left edge (0: the left border)
    };
    const Case cases[] = {
        {"days, inside a month", TcsScaleType::stDay, day(2003, 1, 30), day(2003, 9, 3), day(2003, 5, 11)},
        {"days, across a month's end", TcsScaleType::stDay, day(2003, 1, 30), day(2003, 9, 3), day(2003, 6, 27)},
        {"days, with the captions", TcsScaleType::stDay, day(2003, 1, 30), day(2003, 9, 3), 0},
        {"hours, across midnight", TcsScaleType::stHour, day(2003, 4, 1), day(2003, 4, 6), day(2003, 4, 3) + 0.8},
        {"months from the 31st, across a year", TcsScaleType::stMonth, day(2001, 1, 31), day(2009, 5, 1),
         day(2004, 9, 30)},
    };
    captions = {QStringLiteral("Design"), QStringLiteral("Build: a longer stage name"), QStringLiteral("Test")};
    grid.setGridEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.setScaleType(c.type);
        grid.setDateFrom(c.from);
        grid.setDateTo(c.to);
        grid.Recalc();
        const QImage whole = paintGrid(grid);
        // The extra 7 pixels move the window's edge off a column line, so painting has to begin
        // partway through a column. For the hours case, 0.8 of a day is 19.2 hours and rounds to
        // column 19, five columns before midnight.
        const int left = c.windowAt == 0 ? 0 : grid.DateToX(c.windowAt) + 200 + 7;
        // At most 333 pixels wide, and cut at the image's right edge so that the comparison below
        // stays inside both images.
        const QRect window(left, 0, std::min(333, whole.width() - left), grid.gridHeight() + 5);
        QImage part(whole.size(), QImage::Format_RGB32);
        part.fill(Qt::white);
        {
            QPainter painter(&part);
            // Painting may work with whole columns and labels that reach past the window; the clip
            // keeps them out of the rest of the image.
            painter.setClipRect(window);
            grid.Paint(painter, window);
        }
        // Differences are counted and checked once per case, so a mismatch gives one failure with
        // a number instead of one for every pixel.
        int differing = 0;
        for (int y = window.top(); y <= window.bottom(); ++y)
            for (int x = window.left(); x <= window.right(); ++x)
                differing += whole.pixel(x, y) != part.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

// The whole scale of a grid over a few millennia is never built to show a
// part of it: a window's worth of columns comes back, with the group it
// starts in and the separators inside it.
TEST_F(TCSetkaTest, AWindowOfAVeryLongGridHoldsOnlyItsColumns)
{
    // Nearly three million day columns, far too many to build for a window of 1000 pixels.
    grid.setDateTo(day(9999, 12, 31));
    grid.Recalc();
    const int from = grid.DateToX(day(6000, 2, 20));
    const TCSetkaScale window = grid.scale(from, from + 1000);
    // The window starts on a column edge and its right end is inclusive. With cw = 24, columns
    // start at offsets 0 to 984, which is 41 + 1 = 42 of them.
    EXPECT_EQ(window.columns.size(), 1000 / cw + 1);
    EXPECT_EQ(window.columns.first().label, QStringLiteral("20"));
    ASSERT_FALSE(window.groups.isEmpty());
    EXPECT_EQ(window.groups.first().label, QStringLiteral("February.6000"));
    // The group keeps its true start, 19 columns left of the window, instead of being cut at the
    // window's edge. A label placed by the group's span therefore stays put whichever part is
    // shown.
    EXPECT_EQ(window.groups.first().from, grid.DateToX(day(6000, 2, 1)));
    // The lines where February (just left of the window) and March begin.
    ASSERT_GE(window.separators.size(), 2);
    EXPECT_EQ(window.separators.at(0), grid.DateToX(day(6000, 2, 1)));
    EXPECT_EQ(window.separators.at(1), grid.DateToX(day(6000, 3, 1)));
    // The count covers the whole grid, not the window, and again leaves out DateTo itself.
    EXPECT_EQ(grid.scaleColumnCount(), int(day(9999, 12, 31) - day(2003, 4, 1)));
}

} // namespace
} // namespace vcrm
