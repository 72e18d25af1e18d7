#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <functional>

namespace vcrm {

// One day cell of a displayed month.
struct TRBDayCell
{
    // Flag bits.
    static constexpr int Shown = 1;
    static constexpr int Today = 2;
    static constexpr int Marked = 4;
    static constexpr int PrevMonth = 8;
    static constexpr int NextMonth = 16;

    QString text; // the day number, or two blanks for a hidden neighbour day
    QDate date;   // set for every cell, shown or not
    int flags = 0;

    bool shown() const { return flags & Shown; }
};

// One displayed month: six weeks of seven day cells, the first column being
// the calendar's first weekday, so that the 1st always falls in the first row.
// Weekdays are numbered 1 = Sunday ... 7 = Saturday.
struct TRBMonthData
{
    static constexpr int Rows = 6;
    static constexpr int Columns = 7;

    int month = 0;
    int year = 0;
    QDate firstDate;
    QDate lastDate;
    int firstWeekDay = 0;
    int lastWeekDay = 0;
    int dayCount = 0;
    int prevMonth = 0;
    int prevYear = 0;
    int prevDayCount = 0;
    int nextMonth = 0;
    int nextYear = 0;
    std::array<std::array<TRBDayCell, Columns>, Rows> days;
    std::array<QDate, Rows> rowFirstDate;
    // The week number of each row; empty for a row with no shown day.
    std::array<QString, Rows> weekNumbers;
};

struct TRBMonthBuildOptions
{
    int firstWeekDay = 0;          // of the first column: 0 = Sunday ... 6 = Saturday
    bool showPrevDays = false;     // show the previous month's days before the 1st
    bool showNextDays = false;     // show the next month's days after the last day
    QDate today;
    // Asked for every shown day; true marks it.
    std::function<bool(const QDate&)> mark;
};

// 1 = Sunday ... 7 = Saturday.
int weekDayNumber(const QDate& date);

TRBMonthData buildMonthData(int year, int month, const TRBMonthBuildOptions& options);

// The first of `month`, moved just enough that `before` months before it and
// `after` months after it still lie within January 1 to December 9999 (the
// calendar's range); January 1 when they cannot.
QDate monthWithinCalendarRange(const QDate& month, int before, int after);

} // namespace vcrm
