/*
 * Computes where everything in the day planner lies and what is under a point, without touching a
 * widget. LayoutDays spreads the day columns over the width, has ArrangeItems give each item a row
 * or column, and derives the top-space height from the fullest day. GetItemRect turns those stored
 * places into rectangles, and ItemAt and HitTest build on it, so their answers are only as fresh
 * as the last layout. The vertical conversions share the caption height, the top space and the
 * scroll offset, so a change to one of these moves them all.
 */
#include "controls/TRBTimeViewGeometry.h"

#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeviewDay.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/MathUtil.h"

#include <QPoint>

#include <algorithm>
#include <cmath>
#include <queue>
#include <set>
#include <vector>

namespace vcrm {

namespace {

// Compared with "less than", so the grip reaches 3 pixels from the edge.
constexpr int kEdgeGrip = 4;     // pixels around an item's edge that grab it
constexpr int kWorkLineGrip = 3; // pixels around a working-hours line

// Whole minutes of a time of day (0..1; 1.0 gives 1440), seconds dropped.
int minutesOf(double time)
{
    // Rounding to whole milliseconds first removes the error of day fractions: 10:00 may be held
    // as slightly less than 600 minutes and would otherwise be cut to 599.
    time = std::clamp(time, 0.0, 1.0);
    return int(std::llround(time * 86400000.0) / 60000);
}

int nearest(double value)
{
    return int(bankersRound(value));
}

} // namespace

// Defined here because the header only forward-declares TRBTimeviewDay, and destroying the
// unique_ptr members needs the complete type.
TRBTimeViewGeometry::TRBTimeViewGeometry() = default;
TRBTimeViewGeometry::~TRBTimeViewGeometry() = default;

int TRBTimeViewGeometry::timeAreaHeight() const
{
    // With 30-minute marks of 20 pixels this is 2 * 20 * 24 = 960. The division is in whole
    // numbers, so m_markMinutes must not be 0 and should divide 60.
    return (60 / m_markMinutes) * m_rulerMarkHeight * 24;
}

int TRBTimeViewGeometry::TimeToY(int resolution, double time) const
{
    const int r = std::max(1, resolution);
    const int m = r * (minutesOf(time) / r);
    // With the default sizes and no scrolling, 12:00 is minute 720: 720 * 960 / 1440 = 480, plus
    // 40 of top space and 22 of captions, less 1, gives y = 541.
    return topSpace() + nearest(double(m) * timeAreaHeight() / 1440.0) + m_captionHeight - m_offset - 1;
}

// Goes from y to a whole minute, then to a step. With the default sizes, y = 552 lies 490 pixels
// into the day, which is minute 735; at a resolution of 30 that truncates to 12:00, while
// toNearest adds 15 first and gives 12:30.
double TRBTimeViewGeometry::YToTime(int y, int resolution, bool toNearest) const
{
    const int r = std::max(1, resolution);
    const int h = std::max(1, timeAreaHeight());
    int m = nearest(double(y + m_offset - m_captionHeight - topSpace()) * 1440.0 / h);
    // Points above or below the 24 hours count as 0:00 or 24:00, so a drag may leave the time
    // area.
    m = std::clamp(m, 0, 1440);
    if (toNearest)
        m += r / 2;
    m = r * (m / r);
    // Returns exactly 1.0 instead of a product, because the time selection compares the result
    // with 1.0 to recognise 24:00.
    if (m / 60 >= 24)
        return 1.0;
    return m * kTimeViewMinute;
}

bool TRBTimeViewGeometry::timeAreaFits() const
{
    return m_clientHeight - m_captionHeight - topSpace() >= timeAreaHeight();
}

int TRBTimeViewGeometry::scrollPage() const
{
    return std::max(0, m_clientHeight - m_captionHeight - topSpace() + 1);
}

int TRBTimeViewGeometry::maxScrollPosition() const
{
    // A 960 pixel day under 62 pixels of captions and top space in a client area 600 high gives
    // 960 + 62 - 600 = 422.
    return timeAreaFits() ? 0 : timeAreaHeight() + m_captionHeight + topSpace() - m_clientHeight;
}

bool TRBTimeViewGeometry::setScrollPosition(int position, bool smooth)
{
    m_position = std::clamp(position, 0, maxScrollPosition());
    const int mark = std::max(1, m_rulerMarkHeight);
    // The thumb keeps its exact position while the offset drops to a whole mark: position 50 with
    // 20 pixel marks shows offset 40. Keeping both lets small thumb movements add up.
    const int offset = smooth ? m_position : mark * (m_position / mark);
    const bool changed = offset != m_offset;
    m_offset = offset;
    return changed;
}

void TRBTimeViewGeometry::clampScroll(bool smooth)
{
    // Running the stored position through the setter again applies the new limits and the new mark
    // height.
    setScrollPosition(m_position, smooth);
}

int TRBTimeViewGeometry::positionOfTime(double time) const
{
    return nearest(double(minutesOf(time)) * timeAreaHeight() / 1440.0);
}

void TRBTimeViewGeometry::recreateDays(double firstDate, int count, TRBTimeViewHost* host)
{
    // Destroys the old day objects, so pointers to them held elsewhere become invalid. The items
    // are not registered here; that has to follow separately.
    m_days.clear();
    for (int i = 0; i < count; ++i)
        m_days.push_back(std::make_unique<TRBTimeviewDay>(host, i, firstDate + i));
}

bool TRBTimeViewGeometry::holdsDay(const TRBTimeviewDay* day) const
{
    // Compares addresses only and never dereferences the argument, so it may be asked about a day
    // that has already been destroyed.
    return std::any_of(m_days.begin(), m_days.end(), [day](const auto& shown) { return shown.get() == day; });
}

TRBTimeviewDay* TRBTimeViewGeometry::dayOfDate(double dateTime) const
{
    for (const auto& d : m_days)
        if (d->Date() <= dateTime && dateTime < d->Date() + 1)
            return d.get();
    return nullptr;
}

TRBTimeviewDay* TRBTimeViewGeometry::dayAtX(int x) const
{
    for (const auto& d : m_days)
        if (x >= d->Left() && x < d->Left() + d->Width())
            return d.get();
    return nullptr;
}

bool TRBTimeViewGeometry::touches(const TRBTimeViewItem& item, double dayDate)
{
    // Both comparisons are strict: an item ending exactly at midnight does not touch the day that
    // begins there.
    return dayDate + 1 > item.startTime() && dayDate < item.endTime();
}

void TRBTimeViewGeometry::registerItem(TRBTimeViewItem& item)
{
    for (const auto& d : m_days) {
        // Removing first keeps an item from being listed twice and takes it off days it no longer
        // touches after its times changed.
        d->removeItem(&item);
        if (touches(item, d->Date()))
            d->addItem(&item);
    }
}

void TRBTimeViewGeometry::registerNewItem(TRBTimeViewItem& item)
{
    for (const auto& d : m_days)
        if (touches(item, d->Date()))
            d->addItem(&item);
}

void TRBTimeViewGeometry::unregisterItem(TRBTimeViewItem& item)
{
    for (const auto& d : m_days)
        d->removeItem(&item);
}

int TRBTimeViewGeometry::firstDayOf(const TRBTimeViewItem& item) const
{
    for (const auto& d : m_days)
        if (touches(item, d->Date()))
            return d->index();
    return -1;
}

int TRBTimeViewGeometry::lastDayOf(const TRBTimeViewItem& item) const
{
    for (auto it = m_days.rbegin(); it != m_days.rend(); ++it)
        if (touches(item, (*it)->Date()))
            return (*it)->index();
    return -1;
}

bool TRBTimeViewGeometry::LayoutDays()
{
    if (m_days.empty())
        return false;
    const int left = m_showRuler ? m_rulerWidth : 0;
    const double w = double(m_clientWidth - left) / double(m_days.size());
    double x = left;
    for (const auto& d : m_days) {
        // Both edges are rounded from the running sum, so columns meet without gaps. Three days in
        // 350 pixels after a 50 pixel ruler have edges at 50, 167, 283 and 400, hence widths of
        // 117, 116 and 117.
        const int dayLeft = nearest(x);
        x += w;
        d->setBounds(dayLeft, nearest(x) - dayLeft);
    }
    // All rows are cleared before any day is arranged. ArrangeItems keeps a row that is already
    // set, which is how an item spanning several days stays in the row its first day gave it.
    for (const auto& d : m_days)
        for (TRBTimeViewItem* item : d->items())
            item->setAllDayRow(-1);
    int allDay = 1;
    for (const auto& d : m_days) {
        ArrangeItems(*d);
        allDay = std::max(allDay, d->allDayCount());
    }
    // One row more than the fullest day needs, and never fewer than two: three all-day items at 20
    // pixels a mark give 80.
    const int height = (allDay + 1) * m_rulerMarkHeight;
    if (height == m_topSpaceHeight)
        return false;
    m_topSpaceHeight = height;
    return true;
}

bool TRBTimeViewGeometry::overlaps(const TRBTimeViewItem& q, const TRBTimeViewItem& p)
{
    // The minute's tolerance on both sides lets items that merely meet share a column: 9:00 to
    // 10:00 and 10:00 to 11:00 do not overlap, because 10:00 is not before 9:59.
    return q.endTime() > p.startTime() + kTimeViewMinute && q.startTime() < p.endTime() - kTimeViewMinute;
}

void TRBTimeViewGeometry::ArrangeItems(TRBTimeviewDay& day)
{
    day.sortItems(); // in case times changed without the day hearing of it
    const QList<TRBTimeViewItem*>& items = day.items();
    const int dayIndex = day.index();

    // All-day items: each one without a row takes the lowest row no other
    // all-day item of the day uses. That row is never above the count, so
    // rows beyond it need no bookkeeping.
    int allDay = 0;
    for (const TRBTimeViewItem* item : items)
        allDay += item->allDay() ? 1 : 0;
    std::vector<bool> rowUsed(size_t(allDay) + 1, false);
    for (const TRBTimeViewItem* item : items)
        if (item->allDay() && item->allDayRow() >= 0 && item->allDayRow() <= allDay)
            rowUsed[size_t(item->allDayRow())] = true;
    size_t lowestFree = 0;
    for (TRBTimeViewItem* item : items) {
        // Columns are kept per day, as an item crossing midnight can have different neighbours on
        // each side.
        item->setColumn(dayIndex, 0);
        if (!item->allDay() || item->allDayRow() != -1)
            continue;
        // The search never has to go back, since no row is released within a day. With three
        // all-day items of which one holds row 1 from an earlier day, the other two get rows 0 and
        // 2.
        while (rowUsed[lowestFree])
            ++lowestFree;
        rowUsed[lowestFree] = true;
        item->setAllDayRow(int(lowestFree));
    }
    day.setAllDayCount(allDay);

    // Timed items take the first column no earlier item of the list that
    // overlaps them holds. The list is in start order, so one sweep finds it:
    // an earlier item overlaps a later one exactly while it has not ended (a
    // minute's grace) by the later one's start, and once ended it overlaps no
    // later item either. Items under two minutes long are the one exception
    // (an earlier item may end after their start without overlapping them):
    // for those the holders still running are checked one by one.
    struct Running
    {
        double end;
        double start;
        int column;
        bool operator>(const Running& other) const { return end > other.end; }
    };
    std::priority_queue<Running, std::vector<Running>, std::greater<>> running; // by end
    std::vector<int> holders;      // running items per column
    std::set<int> freeColumns;     // columns below holders.size() that no running item holds
    int columns = 1;
    bool first = true;
    for (TRBTimeViewItem* item : items) {
        // A dragged item takes no part: it keeps column 0, does not narrow the others, and
        // GetItemRect draws it across the day.
        const bool arranged = !item->dragging() && !item->allDay();
        if (!arranged) {
            first = false;
            continue;
        }
        const double start = item->startTime();
        const double end = item->endTime();
        // After 9:00 to 10:00 in column 0 and 9:30 to 11:00 in column 1, an item starting at 10:00
        // retires the first one and reuses column 0, so the day needs two columns.
        while (!running.empty() && !(running.top().end > start + kTimeViewMinute)) {
            const int column = running.top().column;
            running.pop();
            // A column may have several running holders, because a very short item can join one it
            // does not overlap; it becomes free only when the last of them ends.
            if (--holders[size_t(column)] == 0)
                freeColumns.insert(column);
        }
        int column = 0;
        if (first) {
            column = 0; // the first item of the list always keeps column 0
        } else if (start < end - kTimeViewMinute) {
            column = freeColumns.empty() ? int(holders.size()) : *freeColumns.begin();
        } else {
            std::vector<bool> blocked(holders.size(), false);
            // A priority queue cannot be iterated, so a copy is emptied instead.
            for (auto copy = running; !copy.empty(); copy.pop())
                if (copy.top().start < end - kTimeViewMinute)
                    blocked[size_t(copy.top().column)] = true;
            // When all columns are blocked, find returns the end, whose index is the number of the
            // next new column.
            column = int(std::find(blocked.begin(), blocked.end(), false) - blocked.begin());
        }
        first = false;
        if (column >= int(holders.size()))
            holders.resize(size_t(column) + 1, 0);
        if (holders[size_t(column)]++ == 0)
            freeColumns.erase(column);
        running.push({end, start, column});
        item->setColumn(dayIndex, column);
        columns = std::max(columns, column + 1);
    }
    day.setColumns(columns);
}

QRect TRBTimeViewGeometry::GetItemRect(const TRBTimeviewDay& day, const TRBTimeViewItem& item) const
{
    if (item.allDay()) {
        // An all-day item gets one bar across all its shown days, whichever of them is passed in.
        const int first = firstDayOf(item);
        const int last = lastDayOf(item);
        if (first < 0)
            return {};
        const TRBTimeviewDay& f = *m_days[size_t(first)];
        const TRBTimeviewDay& l = *m_days[size_t(last)];
        const int left = f.Left() + 3;
        const int right = l.Left() + l.Width() - 2;
        const int top = m_captionHeight + m_rulerMarkHeight * item.allDayRow() + 2;
        const int bottom = m_captionHeight + m_rulerMarkHeight * (item.allDayRow() + 1);
        return QRect(left, top, right - left, bottom - top);
    }
    const double date = day.Date();
    const int top = TimeToY(1, item.startTime() >= date ? dayCountTime(item.startTime()) : 0.0);
    // An item running past the day is cut at its borders. An end exactly on the next midnight must
    // take the 1.0 branch, as its own time of day would be 0:00.
    const int bottom = TimeToY(1, item.endTime() < date + 1 ? dayCountTime(item.endTime()) : 1.0);
    const int cover = m_daysGapCover ? m_daysGapWidth - 1 : 0;
    int left = 0;
    int right = 0;
    if (item.dragging()) {
        left = day.Left() + cover;
        right = day.Left() + day.Width() - m_daysGapWidth;
    } else {
        const float cw = float(day.Width()) / float(std::max(1, day.columns()));
        const int column = item.column(day.index());
        // Column 1 of 2 in a day at x = 50, 100 wide, with the default gap of 6 and cover on, runs
        // from 50 + 50 + 5 = 105 to 100 + 50 - 6 = 144.
        left = nearest(double(float(column) * cw)) + day.Left() + cover;
        right = nearest(double(cw * float(column + 1))) + day.Left() - m_daysGapWidth;
    }
    return QRect(left, top, right - left, bottom - top);
}

TRBTimeViewItem* TRBTimeViewGeometry::ItemAt(const TRBTimeviewDay& day, const QPoint& point) const
{
    const bool inTopSpace = point.y() < timeAreaTop();
    for (TRBTimeViewItem* item : day.items()) {
        // Timed items scrolled up behind the top space cannot be hit there, nor all-day items
        // below it.
        if (item->allDay() != inTopSpace)
            continue;
        const QRect r = GetItemRect(day, *item);
        if (point.x() >= r.left() && point.x() < r.left() + r.width() && point.y() >= r.top() - kEdgeGrip
            && point.y() < r.top() + r.height() + kEdgeGrip)
            return item;
    }
    return nullptr;
}

TRBTVHit TRBTimeViewGeometry::HitTest(const TRBTimeviewDay* day, const QPoint& point,
                                      TRBTVDragOptions dragOptions) const
{
    const int x = point.x();
    const int y = point.y();
    if (day) {
        if (TRBTimeViewItem* item = ItemAt(*day, point)) {
            const QRect r = GetItemRect(*day, *item);
            const int start = item->allDay() ? std::abs(x - r.left()) : std::abs(y - r.top());
            const int end = item->allDay() ? std::abs(x - (r.left() + r.width()))
                                           : std::abs(y - (r.top() + r.height()));
            // The start is tested first, so on an item too small to keep its grips apart the start
            // wins.
            if (start < kEdgeGrip && dragOptions.testFlag(doItemStart))
                return {TRBTVHitZone::ItemStart, item};
            if (end < kEdgeGrip && dragOptions.testFlag(doItemEnd))
                return {TRBTVHitZone::ItemEnd, item};
            return {TRBTVHitZone::ItemBody, item};
        }
        if (day->WorkDay()) {
            if (dragOptions.testFlag(doBeginWork) && std::abs(y - TimeToY(1, day->BeginWork())) < kWorkLineGrip)
                return {TRBTVHitZone::BeginWork, nullptr};
            if (dragOptions.testFlag(doEndWork) && std::abs(y - TimeToY(1, day->EndWork())) < kWorkLineGrip)
                return {TRBTVHitZone::EndWork, nullptr};
        }
    }
    if (y <= m_captionHeight)
        return {};
    if (y <= timeAreaTop())
        return {TRBTVHitZone::TopSpace, nullptr};
    return {TRBTVHitZone::TimeArea, nullptr};
}

} // namespace vcrm
