// The day planner's geometry as plain logic: no widget, free-standing items.
#include "controls/TRBTimeViewGeometry.h"

#include "TimeViewTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace vcrm {
namespace {

using test::hm;
using test::minutesOf;

constexpr double kDay = 40000; // any day count

// A geometry over `days` days, 30-minute marks of 20 pixels, a 50-pixel
// ruler and a 22-pixel caption; top space off unless asked for.
struct Planner
{
    explicit Planner(int days = 1, int width = 350, int height = 600)
    {
        g.setShowTopSpace(false);
        g.setClientSize(width, height);
        g.recreateDays(kDay, days, nullptr);
        g.LayoutDays();
    }

    TRBTimeViewItem& add(double start, double end, bool allDay = false)
    {
        items.push_back(std::make_unique<TRBTimeViewItem>());
        TRBTimeViewItem& item = *items.back();
        item.SetTimes(start, end);
        item.setAllDay(allDay);
        g.registerItem(item);
        return item;
    }

    TRBTimeViewGeometry g;
    std::vector<std::unique_ptr<TRBTimeViewItem>> items;
};

struct TimeToYCase
{
    const char* name;
    int markMinutes;
    int resolution;
    double time;
    bool topSpace;
    int offset;
    int expected;
};

// y = S + nearest(m x H / 1440) + CaptionHeight - O - 1 with m truncated to the resolution.
const TimeToYCase kTimeToY[] = {
    {"noon_30min_marks", 30, 1, hm(12, 0), false, 0, 480 + 22 - 1},
    {"midnight", 30, 1, 0.0, false, 0, 21},
    {"end_of_day_is_24h", 30, 1, 1.0, false, 0, 960 + 21},
    {"past_end_clamped", 30, 1, 1.7, false, 0, 960 + 21},
    {"negative_clamped", 30, 1, -0.2, false, 0, 21},
    {"resolution_truncates", 30, 15, hm(10, 7), false, 0, 400 + 21},
    {"seconds_dropped", 30, 1, hm(10, 0) + 59.0 / 86400.0, false, 0, 400 + 21},
    {"scroll_offset", 30, 1, hm(12, 0), false, 100, 480 + 21 - 100},
    {"top_space_of_two_marks", 30, 1, hm(12, 0), true, 0, 40 + 480 + 21},
    {"fifteen_minute_marks", 15, 1, hm(1, 0), false, 0, 80 + 21},
    {"banker_rounding_of_pixels", 60, 1, hm(0, 3), false, 0, 1 + 21}, // 3 x 480 / 1440 = 1
    {"six_minute_marks", 6, 1, hm(0, 9), false, 0, 30 + 21},         // 9 x 4800 / 1440 = 30
};

class TimeToYTest : public testing::TestWithParam<TimeToYCase> {};

TEST_P(TimeToYTest, MapsTimeOfDayToClientY)
{
    const TimeToYCase& c = GetParam();
    Planner p;
    p.g.setMarkMinutes(c.markMinutes);
    p.g.setShowTopSpace(c.topSpace);
    p.g.setClientSize(350, 100); // small, so any offset is in range
    p.g.setScrollPosition(c.offset, true);
    ASSERT_EQ(p.g.scrollOffset(), c.offset);
    EXPECT_EQ(p.g.TimeToY(c.resolution, c.time), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Geometry, TimeToYTest, testing::ValuesIn(kTimeToY),
                         [](const auto& info) { return std::string(info.param.name); });

struct YToTimeCase
{
    const char* name;
    int y;
    int resolution;
    bool toNearest;
    int expectedMinutes;
};

// 30-minute marks of 20 pixels: 1.5 minutes per pixel, caption 22.
const YToTimeCase kYToTime[] = {
    {"caption_bottom_is_midnight", 22, 1, false, 0},
    {"above_time_area_clamped", 0, 15, false, 0},
    {"ten_oclock", 422, 15, false, 600},
    {"truncates_to_resolution", 422 + 9, 15, false, 600},   // 10:13 -> 10:00
    {"to_nearest_rounds_up", 422 + 6, 15, true, 615},       // 10:09 -> 10:15
    {"to_nearest_rounds_down", 422 + 4, 15, true, 600},     // 10:06 -> 10:00
    {"end_of_day_is_one", 22 + 960, 30, false, 1440},
    {"below_time_area_clamped", 22 + 2000, 5, true, 1440},
    {"nearest_past_midnight_is_one", 22 + 958, 30, true, 1440}, // 23:57 -> 24:00
};

class YToTimeTest : public testing::TestWithParam<YToTimeCase> {};

TEST_P(YToTimeTest, MapsClientYToSteppedTime)
{
    const YToTimeCase& c = GetParam();
    Planner p;
    EXPECT_EQ(minutesOf(p.g.YToTime(c.y, c.resolution, c.toNearest)), c.expectedMinutes);
}

INSTANTIATE_TEST_SUITE_P(Geometry, YToTimeTest, testing::ValuesIn(kYToTime),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeViewGeometry, TimeAreaHeightFollowsMarks)
{
    TRBTimeViewGeometry g;
    EXPECT_EQ(g.timeAreaHeight(), 960);
    g.setMarkMinutes(15);
    EXPECT_EQ(g.timeAreaHeight(), 1920);
    g.setRulerMarkHeight(10);
    g.setMarkMinutes(60);
    EXPECT_EQ(g.timeAreaHeight(), 240);
}

TEST(TimeViewGeometry, DaysShareTheWidthRightOfTheRuler)
{
    Planner p(7, 350);
    // 300 pixels over 7 days: lefts at nearest(50 + i x 42.857)
    const int lefts[] = {50, 93, 136, 179, 221, 264, 307};
    int total = 0;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.g.day(i).Left(), lefts[i]);
        EXPECT_DOUBLE_EQ(p.g.day(i).Date(), kDay + i);
        total += p.g.day(i).Width();
    }
    EXPECT_EQ(total, 300);

    p.g.setShowRuler(false);
    p.g.LayoutDays();
    EXPECT_EQ(p.g.day(0).Left(), 0);
    EXPECT_EQ(p.g.day(6).Left() + p.g.day(6).Width(), 350);
    EXPECT_EQ(p.g.dayAtX(49), &p.g.day(0));
    EXPECT_EQ(p.g.dayAtX(350), nullptr);
}

TEST(TimeViewGeometry, OverlappingItemsShareColumns)
{
    // Touching at an end is no overlap; items are packed in list order.
    Planner p;
    TRBTimeViewItem& a = p.add(kDay + hm(9, 0), kDay + hm(10, 0));
    TRBTimeViewItem& b = p.add(kDay + hm(9, 30), kDay + hm(11, 0));
    TRBTimeViewItem& c = p.add(kDay + hm(10, 0), kDay + hm(10, 30));
    TRBTimeViewItem& d = p.add(kDay + hm(9, 45), kDay + hm(10, 15));
    p.g.LayoutDays();
    EXPECT_EQ(a.column(0), 0);
    EXPECT_EQ(b.column(0), 1);
    EXPECT_EQ(c.column(0), 0);
    EXPECT_EQ(d.column(0), 2);
    EXPECT_EQ(p.g.day(0).columns(), 3);

    // Column rectangles split the day's width; the gap cover shifts the left edge.
    const TRBTimeviewDay& day = p.g.day(0);
    const float cw = day.Width() / 3.0f;
    const QRect rb = p.g.GetItemRect(day, b);
    EXPECT_EQ(rb.left(), int(std::lround(cw)) + day.Left() + 5);
    EXPECT_EQ(rb.left() + rb.width(), int(std::lround(2 * cw)) + day.Left() - 6);
    EXPECT_EQ(rb.top(), p.g.TimeToY(1, hm(9, 30)));
    EXPECT_EQ(rb.top() + rb.height(), p.g.TimeToY(1, hm(11, 0)));
}

// The packing rule read literally: in the day's list order, each timed item
// after the first takes the lowest column that no earlier item overlapping it
// holds.
std::vector<int> columnsByTheRule(const TRBTimeviewDay& day)
{
    const QList<TRBTimeViewItem*>& items = day.items();
    std::vector<int> column(size_t(items.size()), 0);
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (items[i]->allDay() || items[i]->dragging())
            continue;
        for (int c = 0;; ++c) {
            bool taken = false;
            for (qsizetype j = 0; j < i && !taken; ++j)
                taken = !items[j]->allDay() && !items[j]->dragging() && column[size_t(j)] == c
                     && TRBTimeViewGeometry::overlaps(*items[j], *items[i]);
            if (!taken) {
                column[size_t(i)] = c;
                break;
            }
        }
    }
    return column;
}

// Items in any order of adding, of any length (down to seconds, where the
// minute's grace lets an item end after another starts without overlapping),
// some sharing starts, some dragged: the packing is the rule's.
TEST(TimeViewGeometry, PackingFollowsTheRuleForAnyMixOfItems)
{
    std::srand(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Planner p;
        for (int i = 0; i < 150; ++i) {
            const int startMinute = std::rand() % 1380;
            const int kind = std::rand() % 10;
            const double length = kind == 0 ? (1 + std::rand() % 100) / 86400.0 // seconds
                                : kind == 1 ? (60 + std::rand() % 60) / 86400.0 // about the grace
                                            : (5 + std::rand() % 120) / 1440.0;
            TRBTimeViewItem& item = p.add(kDay + startMinute / 1440.0, kDay + startMinute / 1440.0 + length);
            item.setDragging(kind == 2 && i % 3 == 0);
        }
        p.g.LayoutDays();
        const TRBTimeviewDay& day = p.g.day(0);
        const std::vector<int> want = columnsByTheRule(day);
        int columns = 1;
        for (qsizetype i = 0; i < day.items().size(); ++i) {
            EXPECT_EQ(day.items()[i]->column(0), want[size_t(i)]) << "item " << i;
            columns = std::max(columns, want[size_t(i)] + 1);
        }
        EXPECT_EQ(day.columns(), columns);
        // Every pair of overlapping items that are packed sits in different columns.
        for (qsizetype i = 0; i < day.items().size(); ++i) {
            for (qsizetype j = 0; j < i; ++j) {
                const TRBTimeViewItem& a = *day.items()[i];
                const TRBTimeViewItem& b = *day.items()[j];
                if (!a.dragging() && !b.dragging() && TRBTimeViewGeometry::overlaps(a, b)) {
                    EXPECT_NE(a.column(0), b.column(0));
                }
            }
        }
    }
}

// Ten thousand items over the same hours need ten thousand columns, and as
// many all-day items as many rows: the layout stays quick at that volume
// (the benchmark measures it).
TEST(TimeViewGeometry, TenThousandOverlappingItemsGetAColumnOrRowEach)
{
    Planner p;
    constexpr int kCount = 10000;
    for (int i = 0; i < kCount; ++i) {
        p.add(kDay + hm(9, 0), kDay + hm(17, 0));
        p.add(kDay, kDay + 1, true);
    }
    p.g.LayoutDays();
    const TRBTimeviewDay& day = p.g.day(0);
    EXPECT_EQ(day.columns(), kCount);
    EXPECT_EQ(day.allDayCount(), kCount);
    std::vector<bool> columnSeen(kCount, false);
    std::vector<bool> rowSeen(kCount, false);
    for (const TRBTimeViewItem* item : day.items()) {
        std::vector<bool>& seen = item->allDay() ? rowSeen : columnSeen;
        const int at = item->allDay() ? item->allDayRow() : item->column(0);
        ASSERT_TRUE(at >= 0 && at < kCount);
        EXPECT_FALSE(seen[size_t(at)]);
        seen[size_t(at)] = true;
    }
}

// A day lists its items by start, so items added out of order are packed,
// painted and hit in time order.
TEST(TimeViewGeometry, DayListsItsItemsByStart)
{
    Planner p;
    TRBTimeViewItem& late = p.add(kDay + hm(10, 0), kDay + hm(11, 0));
    TRBTimeViewItem& early = p.add(kDay + hm(9, 0), kDay + hm(10, 30));
    TRBTimeViewItem& sameStart = p.add(kDay + hm(9, 0), kDay + hm(9, 30));
    EXPECT_EQ(p.g.day(0).items(), (QList<TRBTimeViewItem*>{&early, &sameStart, &late}));
    late.MoveTo(kDay + hm(8, 0)); // no view hears of it: the layout restores the order
    p.g.LayoutDays();
    EXPECT_EQ(p.g.day(0).items(), (QList<TRBTimeViewItem*>{&late, &early, &sameStart}));
    EXPECT_EQ(late.column(0), 0);
    EXPECT_EQ(early.column(0), 0); // late ends as it starts
    EXPECT_EQ(sameStart.column(0), 1);
}

TEST(TimeViewGeometry, DraggingAndAllDayItemsStayOutOfTheColumns)
{
    Planner p;
    TRBTimeViewItem& a = p.add(kDay + hm(9, 0), kDay + hm(10, 0));
    TRBTimeViewItem& dragged = p.add(kDay + hm(9, 0), kDay + hm(10, 0));
    TRBTimeViewItem& c = p.add(kDay + hm(9, 30), kDay + hm(10, 30));
    TRBTimeViewItem& allDay1 = p.add(kDay, kDay + 1, true);
    TRBTimeViewItem& allDay2 = p.add(kDay, kDay + 1, true);
    dragged.setDragging(true);
    p.g.LayoutDays();
    EXPECT_EQ(a.column(0), 0);
    EXPECT_EQ(c.column(0), 1);
    EXPECT_EQ(p.g.day(0).columns(), 2);
    // A dragged item spans the day, whatever its column.
    const QRect r = p.g.GetItemRect(p.g.day(0), dragged);
    EXPECT_EQ(r.left(), p.g.day(0).Left() + 5);
    EXPECT_EQ(r.left() + r.width(), p.g.day(0).Left() + p.g.day(0).Width() - 6);
    // All-day items get rows of their own and size the top space.
    EXPECT_EQ(allDay1.allDayRow(), 0);
    EXPECT_EQ(allDay2.allDayRow(), 1);
    EXPECT_EQ(p.g.day(0).allDayCount(), 2);
    EXPECT_EQ(p.g.topSpaceHeight(), 3 * 20);
}

TEST(TimeViewGeometry, TopSpaceHeightChangeIsReported)
{
    Planner p;
    EXPECT_FALSE(p.g.LayoutDays()); // one empty row plus one: the initial 40
    p.add(kDay, kDay + 1, true);
    p.add(kDay, kDay + 1, true);
    EXPECT_TRUE(p.g.LayoutDays());
    EXPECT_FALSE(p.g.LayoutDays());
}

TEST(TimeViewGeometry, ItemOverMidnightIsDrawnOnBothDays)
{
    Planner p(3);
    TRBTimeViewItem& item = p.add(kDay + hm(22, 0), kDay + 1 + hm(2, 0));
    p.g.LayoutDays();
    EXPECT_TRUE(p.g.day(0).items().contains(&item));
    EXPECT_TRUE(p.g.day(1).items().contains(&item));
    EXPECT_FALSE(p.g.day(2).items().contains(&item));
    EXPECT_EQ(p.g.firstDayOf(item), 0);
    EXPECT_EQ(p.g.lastDayOf(item), 1);

    const QRect first = p.g.GetItemRect(p.g.day(0), item);
    EXPECT_EQ(first.top(), p.g.TimeToY(1, hm(22, 0)));
    EXPECT_EQ(first.top() + first.height(), p.g.TimeToY(1, 1.0));
    const QRect second = p.g.GetItemRect(p.g.day(1), item);
    EXPECT_EQ(second.top(), p.g.TimeToY(1, 0.0));
    EXPECT_EQ(second.top() + second.height(), p.g.TimeToY(1, hm(2, 0)));

    // Ending exactly at midnight reaches 24:00 and leaves the next day alone.
    TRBTimeViewItem& evening = p.add(kDay + hm(20, 0), kDay + 1);
    EXPECT_FALSE(p.g.day(1).items().contains(&evening));
    const QRect r = p.g.GetItemRect(p.g.day(0), evening);
    EXPECT_EQ(r.top() + r.height(), p.g.TimeToY(1, 1.0));
}

TEST(TimeViewGeometry, AllDayItemSpansItsShownDays)
{
    Planner p(3);
    TRBTimeViewItem& item = p.add(kDay + 1, kDay + 3, true);
    p.g.LayoutDays();
    const QRect r = p.g.GetItemRect(p.g.day(1), item);
    EXPECT_EQ(r.left(), p.g.day(1).Left() + 3);
    EXPECT_EQ(r.left() + r.width(), p.g.day(2).Left() + p.g.day(2).Width() - 2);
    EXPECT_EQ(r.top(), 22 + 2);
    EXPECT_EQ(r.top() + r.height(), 22 + 20);
    EXPECT_EQ(p.g.dayOfDate(kDay + 2.5), &p.g.day(2));
    EXPECT_EQ(p.g.dayOfDate(kDay + 3), nullptr);
}

struct HitCase
{
    const char* name;
    int y;               // client y; x is the middle of the item
    TRBTVDragOptions options;
    TRBTVHitZone zone;
    bool onItem;
};

// The item runs from 10:00 (y 421) to 11:00 (y 461); the work day 08:00-17:30.
const TRBTVDragOptions kAll = doBeginWork | doEndWork | doItemStart | doItemEnd;
const HitCase kHits[] = {
    {"top_edge", 421 + 3, kAll, TRBTVHitZone::ItemStart, true},
    {"just_above_top_edge", 421 - 3, kAll, TRBTVHitZone::ItemStart, true},
    {"top_edge_not_draggable", 421 + 1, doItemEnd, TRBTVHitZone::ItemBody, true},
    {"body", 440, kAll, TRBTVHitZone::ItemBody, true},
    {"bottom_edge", 461 + 2, kAll, TRBTVHitZone::ItemEnd, true},
    {"bottom_edge_not_draggable", 461, doItemStart, TRBTVHitZone::ItemBody, true},
    {"beyond_the_grip", 461 + 4, kAll, TRBTVHitZone::TimeArea, false},
    {"begin_work_line", 22 + 320 - 1 + 2, kAll, TRBTVHitZone::BeginWork, false},
    {"begin_work_line_not_draggable", 22 + 320 - 1, doEndWork, TRBTVHitZone::TimeArea, false},
    {"end_work_line", 22 + 700 - 1 - 2, kAll, TRBTVHitZone::EndWork, false},
    {"caption", 10, kAll, TRBTVHitZone::None, false},
    {"time_area", 600, kAll, TRBTVHitZone::TimeArea, false},
};

class HitTestTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTestTest, FindsZoneAndItem)
{
    const HitCase& c = GetParam();
    Planner p(1, 350, 1000);
    TRBTimeViewItem& item = p.add(kDay + hm(10, 0), kDay + hm(11, 0));
    p.g.day(0).SetWorkDay(true);
    p.g.LayoutDays();
    const QRect r = p.g.GetItemRect(p.g.day(0), item);
    ASSERT_EQ(r.top(), 421);
    const TRBTVHit hit = p.g.HitTest(&p.g.day(0), QPoint(r.center().x(), c.y), c.options);
    EXPECT_EQ(hit.zone, c.zone);
    EXPECT_EQ(hit.item, c.onItem ? &item : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Geometry, HitTestTest, testing::ValuesIn(kHits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeViewGeometry, TopSpaceHitsAllDayItemsOnly)
{
    Planner p(2, 350, 1000);
    p.g.setShowTopSpace(true);
    TRBTimeViewItem& allDay = p.add(kDay, kDay + 2, true);
    p.g.LayoutDays();
    const QRect r = p.g.GetItemRect(p.g.day(0), allDay);
    const int y = r.center().y();
    EXPECT_EQ(p.g.HitTest(&p.g.day(0), QPoint(r.left() + 1, y), kAll | doItemStart).zone, TRBTVHitZone::ItemStart);
    EXPECT_EQ(p.g.HitTest(&p.g.day(1), QPoint(r.left() + r.width() - 1, y), kAll).zone, TRBTVHitZone::ItemEnd);
    EXPECT_EQ(p.g.HitTest(&p.g.day(0), QPoint(r.left() + 20, y), kAll).zone, TRBTVHitZone::ItemBody);
    // Below the all-day rows but still in the top space.
    EXPECT_EQ(p.g.HitTest(&p.g.day(0), QPoint(r.left() + 20, 22 + 35), kAll).zone, TRBTVHitZone::TopSpace);
}

TEST(TimeViewGeometry, ScrollRangeAndWholeMarkScrolling)
{
    Planner p(1, 350, 300);
    EXPECT_FALSE(p.g.timeAreaFits());
    EXPECT_EQ(p.g.scrollPage(), 300 - 22 + 1);
    EXPECT_EQ(p.g.maxScrollPosition(), 960 + 22 - 300);

    // Without smooth scrolling the area moves in whole marks; the thumb stays.
    EXPECT_TRUE(p.g.setScrollPosition(35, false));
    EXPECT_EQ(p.g.scrollOffset(), 20);
    EXPECT_EQ(p.g.scrollPosition(), 35);
    EXPECT_FALSE(p.g.setScrollPosition(39, false));
    p.g.setScrollPosition(-5, true);
    EXPECT_EQ(p.g.scrollPosition(), 0);
    p.g.setScrollPosition(5000, true);
    EXPECT_EQ(p.g.scrollPosition(), p.g.maxScrollPosition());

    // Growing to fit the whole day brings the offset back to 0.
    p.g.setClientSize(350, 22 + 960);
    p.g.clampScroll(true);
    EXPECT_TRUE(p.g.timeAreaFits());
    EXPECT_EQ(p.g.scrollOffset(), 0);
    EXPECT_EQ(p.g.positionOfTime(hm(12, 0)), 480);
}

} // namespace
} // namespace vcrm
