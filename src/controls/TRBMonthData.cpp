/*
 * Works out the contents of one displayed month, without any drawing. buildMonthData() fills the
 * 42 cells row by row from a single offset, and numbers each row once its cells are complete.
 * monthWithinCalendarRange() separately keeps a month far enough from the ends of the calendar for
 * its neighbours to exist.
 */
#include "controls/TRBMonthData.h"

#include <algorithm>

namespace vcrm {

// Qt counts from Monday 1 to Sunday 7; the remainder turns Sunday into 0 + 1 = 1 and Saturday into
// 6 + 1 = 7.
int weekDayNumber(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

namespace {

// The number of a week row: whole weeks from 1 January of the year of the
// row's first shown day to the row's last day, counting from 1.
QString weekNumber(const TRBMonthData& data, int row)
{
    const auto& cells = data.days[row];
    for (const TRBDayCell& cell : cells) {
        if (!cell.shown())
            continue;
        // The first shown day decides the year. In the row 29 December 2025 to 4 January 2026 it
        // gives 368 / 7 + 1 = 53, but with December hidden it gives 3 / 7 + 1 = 1.
        const QDate newYear(cell.date.year(), 1, 1);
        return QString::number(newYear.daysTo(cells.back().date) / 7 + 1);
    }
    return QString();
}

} // namespace

TRBMonthData buildMonthData(int year, int month, const TRBMonthBuildOptions& options)
{
    TRBMonthData data;
    data.month = month;
    data.year = year;
    data.firstDate = QDate(year, month, 1);
    data.dayCount = data.firstDate.daysInMonth();
    data.lastDate = QDate(year, month, data.dayCount);
    data.firstWeekDay = weekDayNumber(data.firstDate);
    data.lastWeekDay = weekDayNumber(data.lastDate);
    const QDate prev = data.firstDate.addMonths(-1);
    data.prevMonth = prev.month();
    data.prevYear = prev.year();
    data.prevDayCount = prev.daysInMonth();
    const QDate next = data.firstDate.addMonths(1);
    data.nextMonth = next.month();
    data.nextYear = next.year();

    const int w = data.firstWeekDay;
    const int f = options.firstWeekDay;
    // The day number of the top left cell. For a Monday column (f = 1) and a month starting on
    // Wednesday (w = 4) it is -1, so the 1st lands in column 2. Starting on Sunday (w = 1) the 7
    // is taken off, giving -5 and column 6.
    const int shift = f - w + 2 - (w - f <= 0 ? 7 : 0);
    for (int i = 0; i < TRBMonthData::Rows; ++i) {
        for (int j = 0; j < TRBMonthData::Columns; ++j) {
            const int n = 7 * i + j + shift;
            TRBDayCell& cell = data.days[i][j];
            cell.date = data.firstDate.addDays(n - 1);
            if (n <= 0) {
                if (options.showPrevDays) {
                    cell.flags = TRBDayCell::Shown | TRBDayCell::PrevMonth;
                    // Here n is 0 or less, and 0 stands for the previous month's last day.
                    cell.text = QString::number(data.prevDayCount + n);
                }
            } else if (n > data.dayCount) {
                if (options.showNextDays) {
                    cell.flags = TRBDayCell::Shown | TRBDayCell::NextMonth;
                    cell.text = QString::number(n - data.dayCount);
                }
            } else {
                cell.flags = TRBDayCell::Shown;
                cell.text = QString::number(n);
            }
            if (!cell.shown()) {
                cell.text = QStringLiteral("  ");
                continue;
            }
            if (options.mark && options.mark(cell.date))
                cell.flags |= TRBDayCell::Marked;
            if (cell.date == options.today)
                cell.flags |= TRBDayCell::Today;
        }
        data.rowFirstDate[i] = data.days[i][0].date;
        data.weekNumbers[i] = weekNumber(data, i);
    }
    return data;
}

QDate monthWithinCalendarRange(const QDate& month, int before, int after)
{
    constexpr int kFirst = 1 * 12;         // January of year 1, in months
    constexpr int kLast = 9999 * 12 + 11;  // December 9999
    const int index = month.year() * 12 + month.month() - 1;
    // Months are counted as year * 12 + month - 1. With `after` 2, December 9999 (119999) becomes
    // 119997, October 9999. If both limits cannot hold, the lower one wins.
    const int clamped = std::max(kFirst + before, std::min(index, kLast - after));
    const int at = std::max(kFirst, clamped);
    return QDate(at / 12, at % 12 + 1, 1);
}

} // namespace vcrm
