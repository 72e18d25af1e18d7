#include "platform/util/DateTimeUtil.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vcrm {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 24LL * 60 * 60 * 1000;
constexpr double kMaxDays = 1e12; // far beyond year 9999, well inside qint64
} // namespace

double dateTimeToDays(const QDateTime& value)
{
    if (!value.isValid())
        return 0.0;
    const qint64 days = kEpoch.daysTo(value.date());
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    // Before the epoch the platform keeps the fraction positive while the whole
    // part is negative: -1.25 is 1899-12-29 06:00.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime daysToDateTime(double days)
{
    // NaN, infinity and counts beyond any calendar are no date; converting
    // them to an integer would be undefined behaviour
    if (!std::isfinite(days) || std::fabs(days) > kMaxDays)
        return {};
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    qint64 msecs = std::llround(fraction * double(kMsecsPerDay));
    qint64 wholeDays = qint64(whole);
    if (msecs >= kMsecsPerDay) { // rounding reached midnight
        msecs -= kMsecsPerDay;
        wholeDays += days >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

QString dateTimeToStored(const QDateTime& value)
{
    return value.isValid() ? value.toString(QLatin1String(kStoredDateTimeFormat)) : QString();
}

QString dateToStored(const QDate& value)
{
    return value.isValid() ? QDateTime(value, QTime(0, 0)).toString(QLatin1String(kStoredDateTimeFormat))
                           : QString();
}

QString timeToStored(const QTime& value)
{
    return value.isValid() ? value.toString(QLatin1String(kStoredTimeFormat)) : QString();
}

namespace {

// The stored form itself, read digit by digit: lists and schedules read
// thousands of these at a time, and the general parser is slow. Anything
// else (other forms, out-of-range fields, a local time the clock change
// skips) is left to the general parser.
std::optional<QDateTime> readStoredForm(const QString& t)
{
    constexpr qsizetype kLength = 19; // "yyyy-MM-dd HH:mm:ss"
    if (t.size() != kLength || t[4] != QLatin1Char('-') || t[7] != QLatin1Char('-') || t[10] != QLatin1Char(' ')
        || t[13] != QLatin1Char(':') || t[16] != QLatin1Char(':'))
        return std::nullopt;
    bool digits = true;
    const auto number = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = t[i].unicode();
            digits = digits && c >= u'0' && c <= u'9';
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!digits || !date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result(date, time);
    if (result.date() != date || result.time() != time)
        return std::nullopt;
    return result;
}

} // namespace

QDateTime storedToDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (const std::optional<QDateTime> stored = readStoredForm(t))
        return *stored;
    QDateTime result = QDateTime::fromString(t, QLatin1String(kStoredDateTimeFormat));
    if (!result.isValid())
        result = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!result.isValid())
        result = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!result.isValid())
        result = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!result.isValid()) {
        const QDate date = QDate::fromString(t, QLatin1String(kStoredDateFormat));
        if (date.isValid())
            result = QDateTime(date, QTime(0, 0));
    }
    return result;
}

QDateTime variantToDateTime(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::Double: return daysToDateTime(value.toDouble());
    default: return storedToDateTime(value.toString());
    }
}

QString shortDateFormat()
{
    return QLocale().dateFormat(QLocale::ShortFormat);
}

QString shortTimeFormat()
{
    return QLocale().timeFormat(QLocale::ShortFormat);
}

QString formatShortDate(const QDate& value)
{
    return value.isValid() ? value.toString(shortDateFormat()) : QString();
}

QString formatShortDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    return value.toString(shortDateFormat() + QLatin1Char(' ') + shortTimeFormat());
}

namespace {

// Where the two-digit year ("yy", not "yyyy") of a Qt format lies in a text
// written in that format; a regular expression per section, the year
// captured. Returns nullopt when the format has no two-digit year.
std::optional<QRegularExpression> twoDigitYearPattern(const QString& format)
{
    QString pattern = QStringLiteral("^");
    bool found = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) { // quoted literal text, '' is a quote
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            pattern += end == i + 1 ? QStringLiteral("'") : QRegularExpression::escape(format.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n) == c)
            ++n;
        switch (c.unicode()) {
        case 'y':
            if (n == 2 && !found) {
                pattern += QStringLiteral("(\\d{2})");
                found = true;
            } else {
                pattern += QStringLiteral("[-+]?\\d{1,4}");
            }
            break;
        case 'd': case 'M':
            pattern += n <= 2 ? QStringLiteral("\\d{1,2}") : QStringLiteral(".+?");
            break;
        case 'h': case 'H': case 'm': case 's':
            pattern += QStringLiteral("\\d{1,2}");
            break;
        case 'z':
            pattern += QStringLiteral("\\d{1,3}");
            break;
        case 'a': case 'A': case 't':
            pattern += QStringLiteral(".+?");
            break;
        default:
            pattern += QRegularExpression::escape(format.mid(i, n));
            break;
        }
        i += n;
    }
    if (!found)
        return std::nullopt;
    return QRegularExpression(pattern + QLatin1Char('$'));
}

// Qt reads "yy" as 19yy, and refuses 29.02.00 as a day of 1900; the text is
// read with four digits in that place instead.
QDateTime parseWithCentury(const QString& text, const QString& format)
{
    const auto pattern = twoDigitYearPattern(format);
    if (!pattern)
        return QDateTime::fromString(text, format);
    const QRegularExpressionMatch match = pattern->match(text);
    if (!match.hasMatch())
        return {};
    QString fourDigits = text;
    fourDigits.replace(match.capturedStart(1), 2,
                       QString::number(yearOfTwoDigits(match.captured(1).toInt())));
    QString fullFormat = format;
    const qsizetype at = fullFormat.indexOf(QRegularExpression(QStringLiteral("(?<!y)yy(?!y)")));
    fullFormat.replace(at, 2, QStringLiteral("yyyy"));
    return QDateTime::fromString(fourDigits, fullFormat);
}

bool isNumberLetter(QChar c)
{
    return c == u'd' || c == u'M' || c == u'y' || c == u'h' || c == u'H' || c == u'm' || c == u's';
}

// The format with its numbers read as short as they may be typed: "dd" as
// "d" (which still reads "01"), "MM" as "M", "HH" as "H", "mm" as "m"; with
// twoDigitYear a "yyyy" as "yy". Names ("MMM", "dddd") and literals stay.
QString relaxedFormat(const QString& format, bool twoDigitYear)
{
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') { // quoted literal text, copied with its quotes
            const qsizetype close = format.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            out += format.mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n) == c)
            ++n;
        if (c == u'y' && n == 4 && twoDigitYear)
            out += QStringLiteral("yy");
        else if (isNumberLetter(c) && c != u'y' && n == 2)
            out += c;
        else
            out += format.mid(i, n);
        i += n;
    }
    return out;
}

// Digits typed without separators, put into the format's numbers in order
// with its literals between them ("20052026" in dd.MM.yyyy reads as
// "20.05.2026"); each number takes its full width, a four-digit year two
// digits when the count says so. Empty when the count fits neither, or the
// format holds a name or an am/pm mark that digits cannot give.
QString digitsInFormat(const QString& digits, const QString& format)
{
    int fourDigitYears = 0;
    int width = 0;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n) == c)
            ++n;
        if (c == u'\'' || c.isLetter()) {
            if (c != u'\'' && (!isNumberLetter(c) || (c != u'y' && n > 2)))
                return {};
            if (c == u'y' && n >= 4)
                ++fourDigitYears;
            width += c == u'y' && n >= 4 ? 4 : 2;
        }
        i += n;
    }
    int yearWidth = 4;
    if (digits.size() != width) {
        if (fourDigitYears == 0 || digits.size() != width - 2 * fourDigitYears)
            return {};
        yearWidth = 2;
    }
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n) == c)
            ++n;
        if (c == u'\'') {
            const qsizetype close = format.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (isNumberLetter(c)) {
            const int w = c == u'y' && n >= 4 ? yearWidth : 2;
            out += digits.mid(used, w);
            used += w;
        } else {
            out += format.mid(i, n);
        }
        i += n;
    }
    return out;
}

} // namespace

int yearOfTwoDigits(int twoDigits)
{
    const int first = QDate::currentDate().year() - 50;
    return first + ((twoDigits - first % 100) % 100 + 100) % 100;
}

QString shortestTypedFormat(const QString& format)
{
    return relaxedFormat(format, true);
}

QDateTime parseTypedInFormat(const QString& text, const QString& format)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const bool digitsOnly = std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); });
    if (digitsOnly) {
        t = digitsInFormat(t, format);
        if (t.isEmpty())
            return {};
    }
    for (const QString& f : {format, relaxedFormat(format, false), relaxedFormat(format, true)}) {
        const QDateTime value = parseWithCentury(t, f);
        if (value.isValid())
            return value;
    }
    return {};
}

QDateTime parseTypedDateTime(const QString& text, const QString& dateFormat, const QString& timeFormat)
{
    QDateTime result;
    if (!timeFormat.isEmpty())
        result = parseTypedInFormat(text, dateFormat + QLatin1Char(' ') + timeFormat);
    if (!result.isValid()) {
        const QDateTime date = parseTypedInFormat(text, dateFormat);
        if (date.isValid())
            result = QDateTime(date.date(), QTime(0, 0));
    }
    return result;
}

QDateTime parseTypedDateTime(const QString& text)
{
    return parseTypedDateTime(text, shortDateFormat(), shortTimeFormat());
}

} // namespace vcrm
