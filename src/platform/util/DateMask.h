#pragma once

#include <QString>

class QDateTime;

namespace vcrm {

// Formats a date-time with the platform's date masks ("dd.mm.yyyy",
// "mmmm yyyy", "hh:nn"), which the controls store as their settings:
//   d dd ddd dddd  day, two-digit day, short and long day name
//   ddddd dddddd   the locale's short and long date
//   m mm mmm mmmm  month, two-digit month, short and long month name
//                  (m or mm right after an hour means minutes)
//   yy yyyy        two- and four-digit year
//   h hh n nn s ss         hour, minute, second
//   am/pm a/p      "am" or "pm" ("a" or "p") in the mask's letter case; the
//                  hours before it count on the 12-hour clock
//   ampm           the locale's text for morning or afternoon (12-hour clock too)
//   t tt           the locale's short and long time
//   z zzz          millisecond without leading zeros, three digits (a run
//                  of two or more z is three digits, written once)
//   /              the locale's date separator
//   "..." '...'    literal text
// Letters are case-insensitive; anything else is copied as it stands.
// Names come from the default QLocale (standalone month names).
QString formatDateMask(const QString& mask, const QDateTime& value);

// The same mask as a spreadsheet's (xlsx) number format, so that a cell
// holding the date shows as the mask does ("dd.mm.yyyy", "hh:nn" as
// "hh:mm"); literal text is quoted. Empty for a mask the spreadsheet cannot
// show alike: the locale's whole date or time (ddddd, t), milliseconds, or
// a minute (n) that the spreadsheet would read as a month.
QString dateMaskAsSheetFormat(const QString& mask);
// Text a spreadsheet's number format shows as it stands, quoted.
QString sheetFormatLiteral(const QString& text);

} // namespace vcrm
