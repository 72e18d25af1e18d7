/*
 * Checks the month grid that buildMonthData() lays out for a calendar: which date falls in which
 * cell, what a cell shows, and the week number beside a row. The first test uses worked months,
 * the second sweeps whole years and all seven first weekdays for the general rules. The others
 * cover neighbouring months, week numbers and the marks on days. Hidden neighbour days still carry
 * their date, so a cell can be found by date whether it is shown or not.
 */
#include "controls/TRBMonthData.h"

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// Row and column stay -1 when the date is not in the grid.
struct CellPos
{
    int row = -1;
    int column = -1;
};

CellPos find(const TRBMonthData& data, const QDate& date)
{
    for (int i = 0; i < TRBMonthData::Rows; ++i)
        for (int j = 0; j < TRBMonthData::Columns; ++j)
            if (data.days[i][j].date == date)
                return {i, j};
    return {};
}

} // namespace

TEST(CalendarMonth, TheFirstFallsInTheFirstRowUnderItsWeekday)
{
    struct Case
    {
        const char* name;
        int year, month, firstWeekDay;
        int firstColumn, dayCount, lastRow, lastColumn;
    };
    // firstWeekDay counts from Sunday as 0. The last day's cell follows from firstColumn +
    // dayCount - 1: September 2024 with weeks from Monday starts in column 6, and 6 + 29 = 35 is
    // row 5, column 0. With weeks from Sunday it starts in column 0, and 29 is row 4, column 1.
    const Case cases[] = {
        {"Monday 1st, weeks from Monday", 2024, 4, 1, 0, 30, 4, 1},
        {"Sunday 1st, weeks from Monday", 2024, 9, 1, 6, 30, 5, 0},
        {"Sunday 1st, weeks from Sunday", 2024, 9, 0, 0, 30, 4, 1},
        {"Wednesday 1st, weeks from Saturday", 2023, 2, 6, 4, 28, 4, 3},
        {"leap February", 2024, 2, 1, 3, 29, 4, 3},
        {"century not leap", 1900, 2, 0, 4, 28, 4, 3},
        {"fourth century leap", 2000, 2, 0, 2, 29, 4, 2},
        {"31 days from column 6 fill six rows", 2023, 12, 6, 6, 31, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRBMonthBuildOptions options;
        options.firstWeekDay = c.firstWeekDay;
        const TRBMonthData data = buildMonthData(c.year, c.month, options);
        EXPECT_EQ(data.dayCount, c.dayCount);
        EXPECT_EQ(data.days[0][c.firstColumn].text, QStringLiteral("1"));
        EXPECT_EQ(data.days[0][c.firstColumn].date, QDate(c.year, c.month, 1));
        const CellPos last = find(data, QDate(c.year, c.month, c.dayCount));
        EXPECT_EQ(last.row, c.lastRow);
        EXPECT_EQ(last.column, c.lastColumn);
        EXPECT_EQ(data.days[last.row][last.column].text, QString::number(c.dayCount));
    }
}

TEST(CalendarMonth, EveryMonthAndFirstWeekdayGivesConsecutiveDays)
{
    // A common year, a leap century, a century that is not leap and an ordinary leap year.
    for (int year : {1999, 2000, 2100, 2024}) {
        for (int month = 1; month <= 12; ++month) {
            for (int f = 0; f < 7; ++f) {
                SCOPED_TRACE(QStringLiteral("%1-%2 first weekday %3").arg(year).arg(month).arg(f).toStdString());
                TRBMonthBuildOptions options;
                options.firstWeekDay = f;
                const TRBMonthData data = buildMonthData(year, month, options);
                const QDate first(year, month, 1);
                EXPECT_EQ(data.dayCount, first.daysInMonth());
                const QDate start = data.days[0][0].date;
                // weekDayNumber() counts Sunday as 1 while the option counts it as 0, hence the +
                // 1.
                EXPECT_EQ(weekDayNumber(start), f + 1) << "the first column is the first weekday";
                // Starting 0 to 6 days before the 1st keeps the 1st in the top row, with no empty
                // week above it.
                EXPECT_GE(start.daysTo(first), 0);
                EXPECT_LT(start.daysTo(first), 7);
                for (int i = 0; i < TRBMonthData::Rows; ++i) {
                    EXPECT_EQ(data.rowFirstDate[i], start.addDays(7 * i));
                    for (int j = 0; j < TRBMonthData::Columns; ++j) {
                        const TRBDayCell& cell = data.days[i][j];
                        EXPECT_EQ(cell.date, start.addDays(7 * i + j));
                        // Comparing the month alone is enough: the grid covers six weeks and
                        // cannot reach the same month of another year.
                        const bool inMonth = cell.date.month() == month;
                        EXPECT_EQ(cell.shown(), inMonth);
                        EXPECT_EQ(cell.text, inMonth ? QString::number(cell.date.day()) : QStringLiteral("  "));
                    }
                }
            }
        }
    }
}

TEST(CalendarMonth, NeighbourMonths)
{
    TRBMonthBuildOptions options;
    options.firstWeekDay = 1; // Monday; 1 January 2025 is a Wednesday
    const TRBMonthData hidden = buildMonthData(2025, 1, options);
    EXPECT_EQ(hidden.prevMonth, 12);
    EXPECT_EQ(hidden.prevYear, 2024);
    EXPECT_EQ(hidden.prevDayCount, 31);
    EXPECT_EQ(hidden.nextMonth, 2);
    EXPECT_EQ(hidden.nextYear, 2025);
    // In the result weekdays count from Sunday as 1, unlike the option of the same name: Wednesday
    // the 1st is 4 and Friday the 31st is 6.
    EXPECT_EQ(hidden.firstWeekDay, 4);
    EXPECT_EQ(hidden.lastWeekDay, 6);
    EXPECT_EQ(hidden.days[0][0].flags, 0);
    EXPECT_EQ(hidden.days[0][0].date, QDate(2024, 12, 30));

    options.showPrevDays = true;
    options.showNextDays = true;
    const TRBMonthData shown = buildMonthData(2025, 1, options);
    EXPECT_EQ(shown.days[0][0].text, QStringLiteral("30"));
    EXPECT_EQ(shown.days[0][0].flags, TRBDayCell::Shown | TRBDayCell::PrevMonth);
    EXPECT_EQ(shown.days[0][1].text, QStringLiteral("31"));
    EXPECT_EQ(shown.days[0][2].flags, TRBDayCell::Shown);
    // Row 4, column 5 is 33 days after the first cell, 30 December, which gives 1 February; the
    // last cell is 41 days after it, 9 February.
    EXPECT_EQ(shown.days[4][5].text, QStringLiteral("1")); // Saturday 1 February
    EXPECT_EQ(shown.days[4][5].flags, TRBDayCell::Shown | TRBDayCell::NextMonth);
    EXPECT_EQ(shown.days[5][6].text, QStringLiteral("9"));
}

TEST(CalendarMonth, WeekNumbers)
{
    struct Case
    {
        const char* name;
        int year, month, firstWeekDay;
        bool prev, next;
        QStringList expected;
    };
    // A row takes its number from the days it shows. The row starting 30 December 2024 is week 1
    // while only its January days are shown, but 53 once December is: 2024 began on a Monday, so
    // 30 December, its 365th day, opens week 53. February 2021 fills exactly four rows from
    // Monday, so the last two are numbered only when March days are shown.
    const Case cases[] = {
        {"the row of 1 January is week 1", 2025, 1, 1, false, false, {"1", "2", "3", "4", "5", ""}},
        {"shown December days count from the old year", 2025, 1, 1, true, false, {"53", "2", "3", "4", "5", ""}},
        {"rows with no shown day have no number", 2021, 2, 1, false, false, {"6", "7", "8", "9", "", ""}},
        {"shown next-month days have a number", 2021, 2, 1, false, true, {"6", "7", "8", "9", "10", "11"}},
        {"weeks from Sunday", 2023, 1, 0, false, false, {"1", "2", "3", "4", "5", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRBMonthBuildOptions options;
        options.firstWeekDay = c.firstWeekDay;
        options.showPrevDays = c.prev;
        options.showNextDays = c.next;
        const TRBMonthData data = buildMonthData(c.year, c.month, options);
        QStringList numbers;
        for (const QString& n : data.weekNumbers)
            numbers << n;
        EXPECT_EQ(numbers, c.expected);
    }
}

TEST(CalendarMonth, MarksAndTodayOnShownDaysOnly)
{
    QList<QDate> asked;
    TRBMonthBuildOptions options;
    options.firstWeekDay = 1;
    options.today = QDate(2025, 1, 15);
    options.mark = [&](const QDate& day) {
        asked << day;
        // The 15th is also today, which checks that both flags are set together; the 20th checks
        // the mark alone.
        return day.day() == 15 || day.day() == 20;
    };
    const TRBMonthData data = buildMonthData(2025, 1, options);
    EXPECT_EQ(asked.size(), 31) << "hidden neighbour days are not asked";
    const CellPos today = find(data, QDate(2025, 1, 15));
    EXPECT_EQ(data.days[today.row][today.column].flags, TRBDayCell::Shown | TRBDayCell::Today | TRBDayCell::Marked);
    const CellPos marked = find(data, QDate(2025, 1, 20));
    EXPECT_EQ(data.days[marked.row][marked.column].flags, TRBDayCell::Shown | TRBDayCell::Marked);
}
