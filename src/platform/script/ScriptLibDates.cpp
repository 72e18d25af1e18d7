// The library's date routines. A date is a day count (days since 1899-12-30,
// the time of day as the fraction); the calendar part goes through QDate so
// that no time zone or daylight-saving change moves a day.

#include "platform/script/ScriptBuiltins.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptNodes.h"
#include "platform/util/DateMask.h"
#include "platform/util/DateTimeUtil.h"

#include <cmath>

namespace vcrm::script {

namespace {

using A = Value*;

constexpr qint64 kMsPerDay = 86400000;

qint64 epochJulianDay()
{
    return QDate(1899, 12, 30).toJulianDay();
}

[[noreturn]] void encodeError(const char* what)
{
    raise(QStringLiteral("EConvertError"), TranslateText(QStringLiteral("Invalid argument to %1 encode")).arg(QLatin1String(what)));
}

// The way in for date arguments. The limit, a little over 8200 years either side of day 0, keeps
// the later conversion to whole days in range.
double days(const Value& v)
{
    const double d = coerce(v, SType::Date).doubleValue();
    if (!std::isfinite(d) || std::fabs(d) > 3e6)
        encodeError("date");
    return d;
}

// Rounds down rather than toward zero, to agree with msOfDay: -0.25 is 18:00 on the day before day
// 0.
QDate dayOf(double d)
{
    return QDate::fromJulianDay(qint64(std::floor(d)) + epochJulianDay());
}

double dayCount(const QDate& date)
{
    return double(date.toJulianDay() - epochJulianDay());
}

// The time of day in whole milliseconds, 0 .. one day less a millisecond.
qint64 msOfDay(double d)
{
    // A fraction just below 1 can round up to a full day, which QTime cannot hold, so it is held
    // at the last millisecond.
    const qint64 ms = std::llround((d - std::floor(d)) * double(kMsPerDay));
    return std::min(ms, kMsPerDay - 1);
}

Value encodeDateFn(Interp&, A a, int)
{
    const qint64 y = toInt(a[0]);
    const qint64 m = toInt(a[1]);
    const qint64 d = toInt(a[2]);
    // Tested while still 64 bits wide, so the casts below cannot cut a huge number down to a valid
    // one. Dates such as 30 February pass here and fail at isValid.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31)
        encodeError("date");
    const QDate date{int(y), int(m), int(d)};
    if (!date.isValid())
        encodeError("date");
    return Value::date(dayCount(date));
}

Value encodeTimeFn(Interp&, A a, int)
{
    const qint64 h = toInt(a[0]);
    const qint64 n = toInt(a[1]);
    const qint64 s = toInt(a[2]);
    const qint64 ms = toInt(a[3]);
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        encodeError("time");
    // The result is a bare fraction on day 0: 12:00 is 43200000 / 86400000 = 0.5.
    return Value::date(double(((h * 60 + n) * 60 + s) * 1000 + ms) / double(kMsPerDay));
}

// The results go back through a[1] to a[3], the positions set in the mask 0b1110 in kDates.
Value decodeDateFn(Interp&, A a, int)
{
    const QDate date = dayOf(days(a[0]));
    a[1] = Value(qint64(date.year()));
    a[2] = Value(qint64(date.month()));
    a[3] = Value(qint64(date.day()));
    return Value();
}

Value decodeTimeFn(Interp&, A a, int)
{
    const qint64 ms = msOfDay(days(a[0]));
    // For 18:30:15.250 ms is 66615250, which gives 18 hours, 1110 % 60 = 30 minutes, 66615 % 60 =
    // 15 seconds and 250.
    a[1] = Value(ms / 3600000);
    a[2] = Value(ms / 60000 % 60);
    a[3] = Value(ms / 1000 % 60);
    a[4] = Value(ms % 1000);
    return Value();
}

QDateTime dateTimeOf(double d)
{
    return QDateTime(dayOf(d), QTime::fromMSecsSinceStartOfDay(int(msOfDay(d))));
}

Value formatDateTimeFn(Interp&, A a, int)
{
    return Value(formatDateMask(toStr(a[0]), dateTimeOf(days(a[1]))));
}

// n is the number of arguments passed; a[1] may be read only when n is above 1, otherwise the step
// is one day.
Value incDayFn(Interp&, A a, int n)
{
    return Value::date(days(a[0]) + double(n > 1 ? toInt(a[1]) : 1));
}

// Months and years keep the time and clamp the day to the month's last.
Value addMonths(const Value& when, qint64 months)
{
    const double d = days(when);
    // Bounds the count before it is cast to int.
    if (std::abs(months) > 120000)
        encodeError("date");
    const QDate date = dayOf(d).addMonths(int(months));
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        encodeError("date");
    return Value::date(dayCount(date) + (d - std::floor(d)));
}

Value incMonthFn(Interp&, A a, int n) { return addMonths(a[0], n > 1 ? toInt(a[1]) : 1); }
Value incYearFn(Interp&, A a, int n) { return addMonths(a[0], (n > 1 ? toInt(a[1]) : 1) * 12); }

// 1 is Sunday, 7 Saturday.
Value dayOfWeekFn(Interp&, A a, int) { return Value(qint64(dayOf(days(a[0])).dayOfWeek() % 7 + 1)); }
Value yearOfFn(Interp&, A a, int) { return Value(qint64(dayOf(days(a[0])).year())); }
Value monthOfFn(Interp&, A a, int) { return Value(qint64(dayOf(days(a[0])).month())); }
Value dayOfFn(Interp&, A a, int) { return Value(qint64(dayOf(days(a[0])).day())); }

// The order of the dates does not matter, and full 24-hour spans count, not midnights: 23:00 to
// 01:00 the next day gives 0.
Value daysBetweenFn(Interp&, A a, int)
{
    // whole days; half a millisecond absorbs the rounding of the fractions
    return Value(qint64(std::trunc(std::fabs(days(a[0]) - days(a[1])) + 0.5 / double(kMsPerDay))));
}

// Milliseconds are cut off, not rounded, so the last moment of a day shows 23:59:59.
Value timeToStrFn(Interp&, A a, int)
{
    return Value(QTime::fromMSecsSinceStartOfDay(int(msOfDay(days(a[0])))).toString(QStringLiteral("HH:mm:ss")));
}

Value strToDateTimeFn(Interp&, A a, int) { return coerce(Value(toStr(a[0]).trimmed()), SType::Date); }

Value isLeapYearFn(Interp&, A a, int) { return Value(QDate::isLeapYear(int(std::clamp<qint64>(toInt(a[0]), 1, 9999)))); }

// A row holds the name, the least and most arguments, the result type and the function. The
// functions index their arguments without checking, so the counts must match what they read.
const Builtin kDates[] = {
    {"EncodeDate", 3, 3, SType::Date, encodeDateFn},
    {"EncodeTime", 4, 4, SType::Date, encodeTimeFn},
    {"DecodeDate", 4, 4, SType::Variant, decodeDateFn, 0b1110},
    {"DecodeTime", 5, 5, SType::Variant, decodeTimeFn, 0b11110},
    {"FormatDateTime", 2, 2, SType::String, formatDateTimeFn},
    {"IncDay", 1, 2, SType::Date, incDayFn},
    {"IncMonth", 1, 2, SType::Date, incMonthFn},
    {"IncYear", 1, 2, SType::Date, incYearFn},
    {"DayOfWeek", 1, 1, SType::Int, dayOfWeekFn},
    {"YearOf", 1, 1, SType::Int, yearOfFn},
    {"MonthOf", 1, 1, SType::Int, monthOfFn},
    {"DayOf", 1, 1, SType::Int, dayOfFn},
    {"DaysBetween", 2, 2, SType::Int, daysBetweenFn},
    {"TimeToStr", 1, 1, SType::String, timeToStrFn},
    {"StrToDateTime", 1, 1, SType::Date, strToDateTimeFn},
    {"IsLeapYear", 1, 1, SType::Bool, isLeapYearFn},
};

} // namespace

// The table points into kDates, which lives as long as the program.
BuiltinTable dateBuiltins()
{
    return {kDates, std::size(kDates)};
}

} // namespace vcrm::script
