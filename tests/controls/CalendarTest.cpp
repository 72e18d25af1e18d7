/*
 * Checks a month calendar control through its properties, its selection calls and synthetic mouse
 * input, and reads the results back as dates, cell rectangles, callback records and rendered
 * pixels. The shared fixture turns a date into a point by searching the calendar's month data for
 * its cell, then sends press, move and release events straight to the control, so a test names
 * days rather than coordinates. Points must be worked out after a change of layout or month,
 * because cells move with both. Two tests also run the event loop, for a held arrow and for a
 * scrolling month list.
 */
#include "controls/TRBCPopupListBox.h"
#include "controls/TRBCalendar.h"
#include "platform/i18n/Dictionary.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

using namespace vcrm;
using namespace vcrm::RBCalendarTypes;

namespace {

// A calendar on January 2025 with weeks from Monday (1 January is a Wednesday).
class CalendarTest : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so settings do not carry over. The week start has
    // to be set, as a new calendar begins on Sunday while the row numbers in the tests count on
    // Monday: row 0 holds 30 December to 5 January, row 2 holds 13 to 19 January.
    void SetUp() override
    {
        cal.setFirstWeekDay(fwdMonday);
        cal.setYear(2025);
        cal.setMonth(1);
        cal.setOnSelectionChange([this](QObject*) { ++selectionChanges; });
    }

    // Searches one month's grid, neighbour days included. A date near a month's edge can have a
    // cell in two grids, so monthIndex decides which one is meant. A date without a cell fails the
    // test but does not stop it; the null point is then (0, 0).
    QPoint cellCentre(const QDate& day, int monthIndex = 0) const
    {
        const TRBMonthData& data = cal.monthData(monthIndex);
        for (int i = 0; i < TRBMonthData::Rows; ++i)
            for (int j = 0; j < TRBMonthData::Columns; ++j)
                if (data.days[i][j].date == day)
                    return cal.cellRect(monthIndex, i, j).center();
        ADD_FAILURE() << "no cell for " << day.toString(Qt::ISODate).toStdString();
        return {};
    }
    // The point for a day, where d() gives the date itself. The month is looked up in the grid at
    // monthIndex and not paged to, so c(1, 2) is 1 February as a neighbour day in January's grid.
    QPoint c(int day, int month = 1, int year = 2025, int monthIndex = 0) const
    {
        return cellCentre(QDate(year, month, day), monthIndex);
    }
    // A point in the week margin left of a day row.
    QPoint margin(int row, int monthIndex = 0) const
    {
        const QRect r = cal.cellRect(monthIndex, row, 0);
        // Half a border width left of column 0 falls inside the margin, and the height of the
        // row's centre picks the week.
        return QPoint(r.left() - cal.borderWidth() / 2, r.center().y());
    }

    // Follows Qt's convention: a move names no button of its own and reports the held ones in
    // buttons. sendEvent returns after the control has handled the event, so a test can check the
    // state at once.
    void send(QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(pos), QPointF(cal.mapToGlobal(pos)), button, buttons, mods);
        QApplication::sendEvent(&cal, &event);
    }
    void press(const QPoint& pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
    }
    void move(const QPoint& pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseMove, pos, Qt::LeftButton, mods);
    }
    // The held buttons are empty here because the left one is already up by the time of its
    // release event.
    void release(const QPoint& pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        send(QEvent::MouseButtonRelease, pos, Qt::NoButton, mods);
    }
    // Sends a single move straight to the target. The days in between get no event, so a range has
    // to come from its two ends.
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(from, mods);
        move(to, mods);
        release(to, mods);
    }

    TRBCalendar cal;
    // Counts calls of the handler set in SetUp. A test that sets its own handler with
    // setOnSelectionChange leaves this at its last value.
    int selectionChanges = 0;
};

QDate d(int day, int month = 1, int year = 2025)
{
    return QDate(year, month, day);
}

} // namespace

// Goes through Qt's property system by name. A name the class does not declare would become a
// dynamic property and read back unchanged; each case sets a value different from the expected
// one, so a misspelt name fails too.
TEST_F(CalendarTest, PropertiesAreKeptInRange)
{
    struct Case
    {
        const char* name;
        const char* property;
        int set;
        int expected;
    };
    const Case cases[] = {
        {"no months in a row", "MonthsInWidth", 0, 1},
        {"too many in a row", "MonthsInWidth", 11, 10},
        {"too many rows", "MonthsInHeight", 11, 10},
        {"no rows", "MonthsInHeight", -3, 1},
        {"month 13", "Month", 13, 12},
        {"month 0", "Month", 0, 1},
        {"year 0", "Year", 0, 1},
        {"year 10000", "Year", 10000, 9999},
        {"negative selection limit", "MaxSelections", -1, 0},
        {"negative list size", "PopupListDays", -2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new calendar per case, so one clamped value cannot affect the next.
        TRBCalendar calendar;
        calendar.setProperty(k.property, k.set);
        EXPECT_EQ(calendar.property(k.property).toInt(), k.expected);
    }
}

TEST_F(CalendarTest, DefaultsAndTheDisplayedRange)
{
    TRBCalendar fresh;
    EXPECT_EQ(fresh.year(), QDate::currentDate().year());
    EXPECT_EQ(fresh.month(), QDate::currentDate().month());
    EXPECT_EQ(fresh.selectionKind(), skProgressive);
    EXPECT_EQ(fresh.firstWeekDay(), fwdSunday);
    // Seven 16-pixel columns, 20 for the two side margins and 4 for the frame give a width of 136;
    // six 16-pixel rows, 16 + 16 + 3 above them and the frame give a height of 135.
    EXPECT_EQ(fresh.sizeHint(), QSize(7 * 16 + 20 + 4, 6 * 16 + 16 + 16 + 3 + 4));

    // Three by two months from January end with June, and index 4 is May, so months are numbered
    // along the row first and then down.
    cal.setMonthsInWidth(3);
    cal.setMonthsInHeight(2);
    EXPECT_EQ(cal.firstDate(), d(1));
    EXPECT_EQ(cal.lastDate(), d(30, 6));
    EXPECT_EQ(cal.monthCount(), 6);
    EXPECT_EQ(cal.monthData(4).month, 5);
    EXPECT_EQ(cal.size(), QSize(3 * cal.monthWidth() + 4, 2 * cal.monthHeight() + 4));

    // Six months cannot start in December 9999, so the first one moves back to July and December
    // becomes the last.
    cal.setYear(9999);
    cal.setMonth(12);
    EXPECT_EQ(cal.lastDate(), QDate(9999, 12, 31)) << "no month past the last year is shown";
    EXPECT_EQ(cal.firstDate(), QDate(9999, 7, 1));
}

// Records the ranges in order. The second setMonth(3) adds nothing, and the five setters after it
// account for just two events with the range 1 March to 30 April, so at least three of them must
// stay silent.
TEST_F(CalendarTest, DatesChangedComesWithTheMonthDefiningProperties)
{
    QList<std::pair<QDate, QDate>> events;
    cal.setOnDatesChanged([&](QObject*, const QDate& a, const QDate& b) { events.append({a, b}); });
    cal.setMonth(3);
    cal.setMonth(3);
    cal.setMonthsInWidth(2);
    cal.setFirstWeekDay(fwdSunday);
    cal.setShowPrevMonth(true);
    cal.setShowNextMonth(true);
    cal.setOnMark([](QObject*, const QDate&, bool&) {});
    const QList<std::pair<QDate, QDate>> expected = {
        {d(1, 3), d(31, 3)}, {d(1, 3), d(30, 4)}, {d(1, 3), d(30, 4)}};
    EXPECT_EQ(events, expected);
}

// With two months side by side, the inner edges would show days that the other month already has.
// Cell [0][0] is the first of the grid and [5][6] the last, which for January is 9 February.
TEST_F(CalendarTest, NeighbourDaysShowOnlyInTheOuterMonths)
{
    cal.setMonthsInWidth(2);
    cal.setShowPrevMonth(true);
    cal.setShowNextMonth(true);
    EXPECT_TRUE(cal.monthData(0).days[0][0].shown()) << "30 December before January";
    EXPECT_FALSE(cal.monthData(0).days[5][6].shown()) << "February days after January stay hidden";
    EXPECT_FALSE(cal.monthData(1).days[0][0].shown()) << "January days before February stay hidden";
    EXPECT_TRUE(cal.monthData(1).days[5][6].shown()) << "March days after February";
}

TEST_F(CalendarTest, MarkingIsAskedOnRebuild)
{
    // The handler arrives after the month was set, so the flags are right only if the month data
    // is worked out again from it.
    cal.setOnMark([](QObject*, const QDate& day, bool& mark) { mark = day.dayOfWeek() == 7; });
    const TRBMonthData& data = cal.monthData(0);
    EXPECT_TRUE(data.days[0][6].flags & TRBDayCell::Marked); // Sunday 5 January
    EXPECT_FALSE(data.days[0][5].flags & TRBDayCell::Marked);
}

// The ends may come in either order and are stored sorted. The result tells whether the selection
// changed, so a repeated range, a refused one and clearing an empty selection all return false.
TEST_F(CalendarTest, SetSelRange)
{
    EXPECT_TRUE(cal.SetSelRange(d(12), d(3)));
    EXPECT_EQ(cal.selStart(), d(3));
    EXPECT_EQ(cal.selEnd(), d(12));
    EXPECT_FALSE(cal.SetSelRange(d(3), d(12))) << "the same range";
    EXPECT_TRUE(cal.IsSelected(d(7)));
    EXPECT_FALSE(cal.IsSelected(d(13)));

    // Setting the limit does not trim the ten days already selected. 1 to 4 January is four days
    // and is refused with the old range kept; 1 to 3 January is exactly three and passes.
    cal.setMaxSelections(3);
    EXPECT_FALSE(cal.SetSelRange(d(1), d(4)));
    EXPECT_EQ(cal.selStart(), d(3));
    EXPECT_TRUE(cal.SetSelRange(d(1), d(3)));

    EXPECT_TRUE(cal.SetSelRange(QDate(), d(5))) << "a missing date clears";
    EXPECT_TRUE(cal.selStart().isNull());
    EXPECT_TRUE(cal.selEnd().isNull());
    QDate selected;
    EXPECT_FALSE(cal.GetSelectedDate(selected));
    EXPECT_FALSE(cal.SetSelRange(QDate(), QDate()));
}

// With a range selected, GetSelectedDate hands back its first day.
TEST_F(CalendarTest, SelectDatesFiresOnlyOnAChange)
{
    cal.SelectDates(d(5), d(6));
    cal.SelectDates(d(5), d(6));
    EXPECT_EQ(selectionChanges, 1);
    QDate selected;
    EXPECT_TRUE(cal.GetSelectedDate(selected));
    EXPECT_EQ(selected, d(5));
}

// Here the selection is a list of single days. Each call works on the list the previous one left,
// so the order of the steps matters.
TEST_F(CalendarTest, MultiSelectionLimitsAndVetoes)
{
    cal.setMultiSelect(true);
    cal.setOnCanSelect([](QObject*, const QDate& day, bool& can) { can = day.day() != 8; });
    EXPECT_TRUE(cal.AddSelection(d(10), d(6)));
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(6), d(7), d(9), d(10)})) << "sorted, without the vetoed day";

    // Only new days count against the limit: 6, 7, 9 and 10 are held, so 2 and 3 fill it to
    // exactly six.
    cal.setMaxSelections(6);
    EXPECT_FALSE(cal.AddSelection(d(1), d(3))) << "4 + 3 new days exceed 6";
    EXPECT_TRUE(cal.AddSelection(d(2), d(3)));
    EXPECT_EQ(cal.selections().size(), 6);
    EXPECT_FALSE(cal.AddSelection(d(9), d(10))) << "nothing new";

    // Days in the range that are not selected are passed over: 7 down to 2 takes out 2, 3, 6 and
    // 7. The call returns false only when it removes nothing, as for 20 to 25.
    EXPECT_TRUE(cal.RemoveSelection(d(7), d(2)));
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(9), d(10)}));
    EXPECT_FALSE(cal.RemoveSelection(d(20), d(25)));

    // A refused replacement must leave the old list whole, so the limit has to be tested before
    // anything is cleared.
    cal.ReplaceSelection(d(1), d(7));
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(9), d(10)})) << "7 days exceed the limit: refused";
    cal.ReplaceSelection(d(20), d(21));
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(20), d(21)}));
    QDate selected;
    EXPECT_TRUE(cal.GetSelectedDate(selected));
    EXPECT_EQ(selected, d(20));
    cal.ClearSelections();
    EXPECT_FALSE(cal.GetSelectedDate(selected));
}

// Starts three years back so that the call has to page as well as select. Both ends become today,
// and the handler is called once for the whole step.
TEST_F(CalendarTest, GoToTodayShowsAndSelectsToday)
{
    const QDate today = QDate::currentDate();
    cal.setYear(today.year() - 3);
    cal.GoToToday();
    EXPECT_EQ(cal.firstDate(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(cal.selStart(), today);
    EXPECT_EQ(cal.selEnd(), today);
    EXPECT_EQ(selectionChanges, 1);
}

// Each case presses on one day and releases on another. A limit of 0 means none, as the free range
// of ten days shows.
TEST_F(CalendarTest, Drags)
{
    struct Case
    {
        const char* name;
        TRBCSelectionKind kind;
        int maxSelections;
        int from, to;
        QDate start, end;
    };
    // In the progressive kind 3 to 6 January stays a plain range, while 3 to 12 grows to the whole
    // month. With a limit of 3, dragging from 3 to 7 would take five days, so the pressed day
    // stays selected alone; 3 to 5 just fits. The week kind keeps the row of the press, 13 to 19,
    // though the release is on 28.
    const Case cases[] = {
        {"single day does not extend", skSingleDay, 0, 3, 12, d(3), d(3)},
        {"free range", skFree, 0, 3, 12, d(3), d(12)},
        {"free range backwards", skFree, 0, 12, 3, d(3), d(12)},
        {"progressive under a week", skProgressive, 0, 3, 6, d(3), d(6)},
        {"progressive over a week takes the month", skProgressive, 0, 3, 12, d(1), d(31)},
        {"too many days leave the selection", skFree, 3, 3, 7, d(3), d(3)},
        {"within the limit", skFree, 3, 3, 5, d(3), d(5)},
        {"week kind takes the row", skWeek, 0, 15, 28, d(13), d(19)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Clears what the previous case selected before the counter is reset, so a call made by
        // the clearing could not be counted.
        cal.SetSelRange(QDate(), QDate());
        selectionChanges = 0;
        cal.setSelectionKind(k.kind);
        cal.setMaxSelections(k.maxSelections);
        drag(c(k.from), c(k.to));
        EXPECT_EQ(cal.selStart(), k.start);
        EXPECT_EQ(cal.selEnd(), k.end);
        EXPECT_EQ(selectionChanges, 1) << "once, on release";
    }
}

TEST_F(CalendarTest, NoSelectionKindSelectsNothing)
{
    cal.setSelectionKind(skNone);
    drag(c(3), c(12));
    EXPECT_TRUE(cal.selStart().isNull());
    EXPECT_EQ(selectionChanges, 0);
}

// Rows 2 and 3 are the weeks of 13 and 20 January, so the drag covers 13 to 26. Dragging up to row
// 0 keeps the anchor week whole: the range runs from 30 December to 19 January, not to 13 January.
TEST_F(CalendarTest, WeekMarginSelectsWeeks)
{
    cal.setSelectionKind(skFree);
    drag(margin(2), margin(3));
    EXPECT_EQ(cal.selStart(), d(13));
    EXPECT_EQ(cal.selEnd(), d(26));
    // Up from the anchor week.
    drag(margin(2), margin(0));
    EXPECT_EQ(cal.selStart(), d(30, 12, 2024));
    EXPECT_EQ(cal.selEnd(), d(19));

    cal.setSideWeekSelect(false);
    cal.SetSelRange(QDate(), QDate());
    press(margin(2));
    release(margin(2));
    EXPECT_EQ(cal.selStart(), d(13)) << "without week selection the margin counts as the first column";
    EXPECT_EQ(cal.selEnd(), d(13));
}

// 3 February also falls in the last row of January's grid, so the point is taken from grid 1 to
// make the pointer really enter the other month. With setCanSelectAnother(false) the range stays
// at the pressed 30 January.
TEST_F(CalendarTest, ADragStaysInItsMonthWhenAskedTo)
{
    cal.setMonthsInWidth(2);
    cal.setSelectionKind(skFree);
    drag(c(30), c(3, 2, 2025, 1));
    EXPECT_EQ(cal.selEnd(), d(3, 2));
    cal.setCanSelectAnother(false);
    drag(c(30), c(3, 2, 2025, 1));
    EXPECT_EQ(cal.selStart(), d(30));
    EXPECT_EQ(cal.selEnd(), d(30));
}

// The veto falls on the day pressed. Moving on to an allowed day must not begin a selection late,
// and no change is reported.
TEST_F(CalendarTest, AVetoedDayStartsNoSelection)
{
    cal.setOnCanSelect([](QObject*, const QDate& day, bool& can) { can = day.day() != 8; });
    drag(c(8), c(10));
    EXPECT_TRUE(cal.selStart().isNull());
    EXPECT_EQ(selectionChanges, 0);
}

// The day under the press decides what a Ctrl-drag does: an unselected one adds the range, a
// selected one removes it. Each step builds on the list before it.
TEST_F(CalendarTest, CtrlTogglesDaysInMultiSelect)
{
    cal.setMultiSelect(true);
    cal.setSelectionKind(skFree);
    drag(c(5), c(5));
    drag(c(7), c(7), Qt::ControlModifier);
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(5), d(7)}));
    drag(c(5), c(5), Qt::ControlModifier);
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(7)}));
    drag(c(10), c(12), Qt::ControlModifier);
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(7), d(10), d(11), d(12)}));
    // A Ctrl-drag starting on a selected day removes.
    drag(c(11), c(12), Qt::ControlModifier);
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(7), d(10)}));
    // Without Ctrl the drag replaces.
    drag(c(20), c(22));
    EXPECT_EQ(cal.selections(), (QList<QDate>{d(20), d(21), d(22)}));
}

// Single selection comes first, then multi-select. The calendar pages during the test, and each
// point is looked up in the grid shown at that moment.
TEST_F(CalendarTest, ReleasingOnANeighbourDayPagesTowardsIt)
{
    cal.setShowNextMonth(true);
    cal.setShowPrevMonth(true);
    cal.setSelectionKind(skFree);
    drag(c(15), c(20));
    EXPECT_EQ(cal.month(), 1) << "inside the month: no paging";

    // 1 February is still a neighbour day here, in the fifth row of January's grid.
    drag(c(1, 2), c(1, 2));
    EXPECT_EQ(cal.month(), 2);
    EXPECT_EQ(cal.selStart(), d(1, 2));

    // February 2025 shows 27 to 31 January before the 1st.
    drag(c(30, 1), c(27, 1));
    EXPECT_EQ(cal.month(), 1);

    // Multi-select pages by the dragged days.
    cal.setMultiSelect(true);
    // 3 February opens the last row of January's grid, which is on show again after the step
    // before.
    drag(c(3, 2), c(3, 2));
    EXPECT_EQ(cal.month(), 2);
}

// Release follows press with no event loop run in between, so each pair pages by exactly one
// month: December, January, February.
TEST_F(CalendarTest, ArrowButtonsPage)
{
    QList<QDate> starts;
    cal.setOnDatesChanged([&](QObject*, const QDate& a, const QDate&) { starts << a; });
    press(cal.prevButtonRect().center());
    release(cal.prevButtonRect().center());
    EXPECT_EQ(cal.firstDate(), d(1, 12, 2024));
    press(cal.nextButtonRect().center());
    release(cal.nextButtonRect().center());
    press(cal.nextButtonRect().center());
    release(cal.nextButtonRect().center());
    EXPECT_EQ(cal.firstDate(), d(1, 2));
    EXPECT_EQ(starts, (QList<QDate>{d(1, 12, 2024), d(1, 1), d(1, 2)}));
    EXPECT_TRUE(cal.selStart().isNull()) << "paging selects nothing";

    cal.setPrevMonthButton(false);
    press(cal.prevButtonRect().center());
    release(cal.prevButtonRect().center());
    EXPECT_EQ(cal.firstDate(), d(1, 2)) << "no button: the caption opens the list instead";

    // The first and last months the calendar can show are year 1 January and year 9999 December;
    // paging beyond either leaves the month as it is.
    cal.setYear(1);
    cal.setMonth(1);
    cal.PrevMonth();
    EXPECT_EQ(cal.firstDate(), QDate(1, 1, 1)) << "nothing before the first month";
    cal.setYear(9999);
    cal.setMonth(12);
    cal.NextMonth();
    EXPECT_EQ(cal.firstDate(), QDate(9999, 12, 1));
}

// Repeated paging needs the event loop, which qWaitFor runs. Reaching April takes three steps from
// January, more than the one a single click gives.
TEST_F(CalendarTest, HeldArrowKeepsPaging)
{
    press(cal.nextButtonRect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cal.month() >= 4; }, 5000));
    release(cal.nextButtonRect().center());
    const int stoppedAt = cal.month();
    // Keeps the loop running after the release, so a repeat that had not been stopped would show
    // as a further month.
    QTest::qWait(450);
    EXPECT_EQ(cal.month(), stoppedAt);
}

// The mouse events go to the calendar even while the pointer is over the list, so points on the
// list are mapped to the screen and back into calendar coordinates. Seven items put the pressed
// month, February, at index 3 and April at index 5.
TEST_F(CalendarTest, MonthListShowsTheChosenMonthWhereTheCaptionWas)
{
    cal.setMonthsInWidth(3);
    cal.show();
    const QPoint caption = cal.captionRect(1).center();
    press(caption);
    const TRBCPopupListBox& list = cal.monthList();
    ASSERT_TRUE(list.isVisible());
    EXPECT_EQ(list.centreMonth(), d(1, 2));
    EXPECT_EQ(list.items().size(), 7);
    // Two items below the centre: April.
    const QPoint item = list.mapToGlobal(QPoint(list.width() / 2, 1 + 5 * list.itemHeight() + list.itemHeight() / 2));
    move(cal.mapFromGlobal(item));
    EXPECT_EQ(list.currentItem(), 5);
    release(cal.mapFromGlobal(item));
    EXPECT_FALSE(list.isVisible());
    // The choice replaces the month whose caption was pressed, not the first one: April at index 1
    // makes March the first month shown.
    EXPECT_EQ(cal.monthData(1).month, 4);
    EXPECT_EQ(cal.firstDate(), d(1, 3));

    // Released away from the list: nothing changes.
    press(caption);
    release(caption + QPoint(0, 2 * list.height()));
    EXPECT_EQ(cal.firstDate(), d(1, 3));
}

// Needs the event loop, since scrolling goes on while the pointer rests. From January the centre
// must move back at least two months, with the top item staying current.
TEST_F(CalendarTest, MonthListScrollsWhileThePointerIsAboveIt)
{
    cal.show();
    press(cal.captionRect(0).center());
    const TRBCPopupListBox& list = cal.monthList();
    ASSERT_TRUE(list.isVisible());
    move(cal.mapFromGlobal(list.mapToGlobal(QPoint(list.width() / 2, -3 * list.itemHeight()))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.centreMonth() <= d(1, 11, 2024); }, 5000));
    EXPECT_EQ(list.currentItem(), 0);
    // The list has scrolled by now, but only a release on an item may change the calendar, so
    // January stays.
    release(cal.captionRect(0).center() + QPoint(0, 3 * list.height()));
    EXPECT_EQ(cal.firstDate(), d(1)) << "released outside: no change";
}

// Presses the caption once per language on the same calendar, so the names must be made anew at
// each opening. Item 3 is the centre, the calendar's own month. The release far below closes the
// list without choosing.
TEST_F(CalendarTest, MonthNamesFollowTheInterfaceLanguage)
{
    Dictionary& dictionary = Dictionary::instance();
    // The dictionary is shared by the whole process, so its language is put back at the end. The
    // checks in between are EXPECT, which does not return early, so a wrong name still lets that
    // line run.
    const int language = dictionary.language();
    cal.show();
    dictionary.setLanguage(Dictionary::Russian);
    press(cal.captionRect(0).center());
    EXPECT_EQ(cal.monthList().items().at(3), QStringLiteral("Январь 2025"));
    release(cal.captionRect(0).center() + QPoint(0, 3 * cal.monthList().height()));
    dictionary.setLanguage(Dictionary::English);
    press(cal.captionRect(0).center());
    EXPECT_EQ(cal.monthList().items().at(3), QStringLiteral("January 2025"));
    release(cal.captionRect(0).center() + QPoint(0, 3 * cal.monthList().height()));
    dictionary.setLanguage(language);
}

TEST_F(CalendarTest, ClickFollowsTheRelease)
{
    QStringList order;
    // Takes the place of the counting handler from SetUp, so both callbacks write to one list and
    // their order can be compared.
    cal.setOnSelectionChange([&](QObject*) { order << "SelectionChange"; });
    cal.setOnClick([&](QObject*) { order << "Click"; });
    drag(c(9), c(9));
    EXPECT_EQ(order, (QStringList{"SelectionChange", "Click"}));
}

// One render of two months must hand each day, caption and title to the callbacks. Neighbour days
// are off, so just the 31 and 28 days of the months arrive, each with inMonth true.
TEST_F(CalendarTest, CustomDrawingGetsEveryPart)
{
    cal.setMonthsInWidth(2);
    cal.setCustomCellsDraw(true);
    cal.setCustomCaptionsDraw(true);
    cal.setCustomTitlesDraw(true);
    cal.setShowWeekNumbers(true);
    cal.setShowDividers(true);
    cal.SetSelRange(d(10), d(11));
    cal.setOnMark([](QObject*, const QDate& day, bool& mark) { mark = day == d(20); });
    int cells = 0;
    int selected = 0;
    int marked = 0;
    QList<std::pair<int, int>> captions;
    QList<int> titleDays;
    cal.setOnCellDraw([&](QObject*, const QDate& day, bool sel, bool mark, bool inMonth, QPainter&, const QRect& r) {
        ++cells;
        selected += sel;
        marked += mark;
        EXPECT_TRUE(inMonth);
        EXPECT_EQ(r.size(), QSize(cal.dayWidth(), cal.dayHeight()));
    });
    cal.setOnCaptionDraw([&](QObject*, int month, int year, QPainter&, const QRect&) { captions.append({month, year}); });
    cal.setOnTitleDraw([&](QObject*, int, int, int day, QPainter&, const QRect&) { titleDays << day; });
    QPixmap pixmap(cal.size());
    cal.render(&pixmap);
    EXPECT_EQ(cells, 31 + 28);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(captions, (QList<std::pair<int, int>>{{1, 2025}, {2, 2025}}));
    // Titles follow the week start but number Sunday as 1, so a week from Monday reads 2 to 7 and
    // then 1.
    EXPECT_EQ(titleDays.mid(0, 7), (QList<int>{2, 3, 4, 5, 6, 7, 1}));
}

TEST_F(CalendarTest, PaintsEveryLookWithoutCustomDrawing)
{
    // Both looks, both frames, neighbour days, week numbers: nothing is
    // asserted beyond the selection's colour reaching the selected cell.
    for (bool flat : {true, false}) {
        SCOPED_TRACE(flat ? "flat" : "pushed");
        cal.setFlatLook(flat);
        cal.setFlatBorder(flat);
        cal.setShowPrevMonth(true);
        cal.setShowNextMonth(true);
        cal.setShowWeekNumbers(true);
        cal.setShowDividers(true);
        cal.setSelectionColor(0x00FF00);
        cal.SetSelRange(d(15), d(15));
        QImage image(cal.size(), QImage::Format_RGB32);
        cal.render(&image);
        // Row 2, column 2 is Wednesday 15 January. The sample sits one pixel inside the corner,
        // off the cell's outer edge.
        const QRect cell = cal.cellRect(0, 2, 2);
        EXPECT_EQ(image.pixelColor(cell.topLeft() + QPoint(1, 1)), QColor(0, 255, 0));
    }
}

// Day sizes are whole pixels, so the control shrinks to what they fill: 292 / 14 gives 20 and 161
// / 6 gives 26, which makes 300 x 200 into 288 x 195.
TEST_F(CalendarTest, DaySizeFollowsTheControlWhenNotFixed)
{
    cal.setMonthsInWidth(2);
    cal.setBorderWidth(1);
    cal.setFixedDaySize(false);
    cal.show(); // a hidden widget hears of its new size only when shown
    cal.resize(300, 200);
    // Client 296 x 196 with a 2-pixel frame.
    EXPECT_EQ(cal.dayWidth(), (296 - 2 * 1 * 2) / 14);
    EXPECT_EQ(cal.dayHeight(), (196 - (16 + 16 + 3)) / 6);
    EXPECT_EQ(cal.size(), QSize(2 * (7 * cal.dayWidth() + 2) + 4, 6 * cal.dayHeight() + 35 + 4))
        << "the control fits its months exactly";
    cal.resize(10, 10);
    EXPECT_GE(cal.dayWidth(), 1) << "a tiny control keeps one-pixel days";
    EXPECT_GE(cal.dayHeight(), 1);
}

// Hiding acts as the release: the range 9 to 11 is kept and reported once. The later move still
// says the left button is held, so the calendar has to go by its own drag state and not by the
// event.
TEST_F(CalendarTest, HidingEndsADragInProgress)
{
    cal.show();
    cal.setSelectionKind(skFree);
    press(c(9));
    move(c(11));
    cal.hide();
    EXPECT_EQ(selectionChanges, 1);
    cal.show();
    move(c(14));
    EXPECT_EQ(cal.selEnd(), d(11)) << "no drag continues after the control went away";
}

// Both halves read pixels from a rendered image. The first looks for the red frame at two opposite
// corners of today's cell, whose place depends on the current date and so has to be searched for.
TEST_F(CalendarTest, TodayIsFramedAndDaysFollowTheAlignment)
{
    const QDate today = QDate::currentDate();
    cal.setYear(today.year());
    cal.setMonth(today.month());
    QImage image(cal.size(), QImage::Format_RGB32);
    cal.render(&image);
    QRect todayCell;
    for (int i = 0; i < TRBMonthData::Rows; ++i)
        for (int j = 0; j < TRBMonthData::Columns; ++j)
            if (cal.monthData(0).days[i][j].date == today)
                todayCell = cal.cellRect(0, i, j);
    ASSERT_TRUE(todayCell.isValid());
    EXPECT_EQ(image.pixelColor(todayCell.topLeft()), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(todayCell.bottomRight()), QColor(Qt::red));

    // A day number sits left, centred or right in its cell.
    cal.setShowToday(false);
    cal.setYear(2025);
    cal.setMonth(1);
    // A wide cell leaves room for the number to shift. The width must be set before the cell
    // rectangle is taken, since it moves the cells.
    cal.setDayWidth(40);
    const QRect day = cal.cellRect(0, 2, 0); // Monday 13 January
    // Draws the calendar with one alignment and returns the empty columns left and right of the
    // number's dark pixels. If nothing dark were drawn, the results would be equal for all three
    // alignments and the comparisons below would fail.
    const auto inkColumns = [&](ControlTypes::TAlignment alignment) {
        cal.setDayAlignment(alignment);
        QImage picture(cal.size(), QImage::Format_RGB32);
        cal.render(&picture);
        int first = -1;
        int last = -1;
        for (int x = day.left(); x <= day.right(); ++x)
            for (int y = day.top(); y <= day.bottom(); ++y)
                if (picture.pixelColor(x, y).lightness() < 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        return std::pair(first - day.left(), day.right() - last);
    };
    const auto left = inkColumns(ControlTypes::taLeftJustify);
    const auto centre = inkColumns(ControlTypes::taCenter);
    const auto right = inkColumns(ControlTypes::taRightJustify);
    EXPECT_LT(left.first, centre.first);
    EXPECT_LT(centre.first, right.first);
    EXPECT_LE(std::abs(centre.first - centre.second), 2);
}

// At the default cell size two-digit days are drawn whole and keep apart:
// every day number's ink stays clear of its cell's edges and of the edges of
// the box it is drawn in (the cell less 2 pixels), where a number too wide
// for the box would be cut; plain and marked (bold) days alike.
TEST_F(CalendarTest, TwoDigitDaysStayInsideTheirCellsAtTheDefaultSize)
{
    // Today's red frame runs along the cell edges, where it would be counted as ink.
    cal.setShowToday(false);
    cal.setOnMark([](QObject*, const QDate& day, bool& mark) { mark = day.day() % 2 == 0; });
    ASSERT_EQ(cal.dayWidth(), 16);
    QImage image(cal.size(), QImage::Format_RGB32);
    cal.render(&image);
    int checked = 0;
    for (int i = 0; i < TRBMonthData::Rows; ++i) {
        for (int j = 0; j < TRBMonthData::Columns; ++j) {
            const TRBDayCell& cell = cal.monthData(0).days[i][j];
            // A selected cell is skipped because its fill reaches the edge columns, as are hidden
            // neighbour days and days of one digit.
            if (!cell.shown() || cell.date.day() < 10 || cal.IsSelected(cell.date))
                continue;
            const QRect r = cal.cellRect(0, i, j);
            int outside = 0;
            // Looks at the three outermost columns on each side. The limit of 224 is much stricter
            // than a test for dark pixels, so faint smoothed edges count as well.
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x : {r.left(), r.left() + 1, r.left() + 2, r.right() - 2, r.right() - 1, r.right()})
                    outside += image.pixelColor(x, y).lightness() < 224 ? 1 : 0; // any visible ink
            EXPECT_EQ(outside, 0) << cell.date.toString(Qt::ISODate).toStdString();
            ++checked;
        }
    }
    // Makes sure the loop did not skip nearly everything: January has 22 days with two digits.
    EXPECT_GT(checked, 15);
}

// The months shown never pass December 9999, however many are shown and
// however the calendar is paged; the month list stops there too.
TEST_F(CalendarTest, NoMonthPastDecember9999IsShown)
{
    // December is asked for as the first month, but three months have to fit, so October comes
    // first. NextMonth then has nowhere to go.
    cal.setMonthsInWidth(3);
    cal.setYear(9999);
    cal.setMonth(12);
    EXPECT_EQ(cal.monthData(0).month, 10);
    EXPECT_EQ(cal.monthData(2).year, 9999);
    EXPECT_EQ(cal.monthData(2).month, 12);
    cal.NextMonth();
    EXPECT_EQ(cal.monthData(2).year, 9999);
    EXPECT_EQ(cal.monthData(2).month, 12);
    cal.setMonthsInHeight(2); // six months now: the first moves back
    EXPECT_EQ(cal.monthData(0).year, 9999);
    EXPECT_EQ(cal.monthData(0).month, 7);
    EXPECT_EQ(cal.monthData(5).month, 12);
    cal.setYear(1);
    cal.setMonth(1);
    cal.PrevMonth();
    EXPECT_EQ(cal.monthData(0).year, 1);
    EXPECT_EQ(cal.monthData(0).month, 1);

    // The month list around December 9999 ends with it.
    TRBCPopupListBox list(&cal);
    // Three months on either side of the centre make seven items. The list must keep that length
    // though no month follows December 9999, and its last item still has to name that year.
    list.setListDays(3);
    list.open(QDate(9999, 12, 1), cal.font(), QPoint(0, 0));
    ASSERT_EQ(list.items().size(), 7);
    EXPECT_TRUE(list.items().last().endsWith(QStringLiteral("9999"))) << list.items().last().toStdString();
    for (const QString& item : list.items())
        EXPECT_FALSE(item.contains(QStringLiteral("10000"))) << item.toStdString();
    list.hide();
}


