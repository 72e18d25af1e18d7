#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cmath>

namespace vcrm {

// The platform's date-times are day counts: whole days since 1899-12-30 plus
// the fraction of the day. Conversions go through here and nowhere else.
double dateTimeToDays(const QDateTime& value);
// NaN, infinity or a count beyond any calendar gives an invalid QDateTime.
QDateTime daysToDateTime(double days);

// The day and the time of day of a day count, as the schedules split them
// (the day is the whole count below, the time the fraction above it).
inline double dayCountDate(double days) { return std::floor(days); }
inline double dayCountTime(double days) { return days - std::floor(days); }

// The one stored text format for dates and times: ISO-8601 local time,
// "YYYY-MM-DD HH:MM:SS". Dates alone are stored at 00:00:00, so that a date
// compares and sorts correctly against date-times in the same column.
inline constexpr const char kStoredDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
inline constexpr const char kStoredDateFormat[] = "yyyy-MM-dd";
// Times alone: "HH:MM:SS", without milliseconds, like the date-times.
inline constexpr const char kStoredTimeFormat[] = "HH:mm:ss";

// Every value written to the database goes through these (empty for an
// invalid value).
QString dateTimeToStored(const QDateTime& value);
QString dateToStored(const QDate& value);
QString timeToStored(const QTime& value);
// Reads the stored text (with or without the time, 'T' or blank between);
// an empty or unreadable text gives an invalid QDateTime.
QDateTime storedToDateTime(const QString& text);
// A database value (text, QDateTime, QDate or Null) as a QDateTime.
QDateTime variantToDateTime(const QVariant& value);

// The short formats the user sees, from the program's locale (QLocale(): that
// of the interface language once the program has applied it).
QString shortDateFormat();
QString shortTimeFormat();
QString formatShortDate(const QDate& value);
QString formatShortDateTime(const QDateTime& value);

// Reads a date the user typed: the date format followed by the time format,
// or the date alone (at 00:00:00). An unreadable text gives an invalid
// QDateTime. Every typed date goes through here. The short forms the format
// allows are read too: numbers without their leading zero ("1.5.2024" for
// dd.MM.yyyy), a two-digit year in place of four, and digits alone in the
// format's order ("01052024", "010524", "010520241430"). A two-digit year
// takes the century that puts it nearest today (current year -50 .. +49).
QDateTime parseTypedDateTime(const QString& text, const QString& dateFormat, const QString& timeFormat);
// The same in the user's short formats.
QDateTime parseTypedDateTime(const QString& text);
// The same in one Qt format (a date editor's display format): as it stands
// or in the short forms above.
QDateTime parseTypedInFormat(const QString& text, const QString& format);
// The shortest form of a Qt format the reading above takes: numbers without
// their leading zero and a two-digit year ("d.M.yy" for "dd.MM.yyyy").
QString shortestTypedFormat(const QString& format);
// The year nearest today that ends in the two digits given (current year
// -50 .. +49): how a two-digit year is read.
int yearOfTwoDigits(int twoDigits);

} // namespace vcrm
