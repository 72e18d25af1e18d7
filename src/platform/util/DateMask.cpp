#include "platform/util/DateMask.h"

#include "platform/util/DateTimeUtil.h"

#include <QDateTime>
#include <QLocale>

namespace vcrm {

namespace {

// Length of the run of `c` (case-insensitive) starting at `pos`.
int runLength(const QString& mask, qsizetype pos, QChar c)
{
    int n = 0;
    while (pos + n < mask.size() && mask.at(pos + n).toLower() == c)
        ++n;
    return n;
}

// Whether the mask shows the day of the month as a number (d or dd outside
// quotes): then a month's name stands in the form it takes after a day
// ("15 декабря"), else on its own ("декабрь 2026").
bool showsDayNumber(const QString& mask)
{
    QChar quote;
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            ++i;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            ++i;
            continue;
        }
        const int n = runLength(mask, i, c.toLower());
        if (c.toLower() == QLatin1Char('d') && n <= 2)
            return true;
        i += qMax(n, 1);
    }
    return false;
}

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString dateSeparator(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    for (const QChar c : format) {
        if (!c.isLetter())
            return QString(c);
    }
    return QStringLiteral("/");
}

bool startsWithNoCase(const QString& mask, qsizetype pos, QLatin1String word)
{
    return QStringView(mask).mid(pos).startsWith(word, Qt::CaseInsensitive);
}

// The length of the am/pm form at `pos` ("am/pm", "a/p", "ampm"), 0 for none.
int amPmLength(const QString& mask, qsizetype pos)
{
    if (startsWithNoCase(mask, pos, QLatin1String("am/pm")))
        return 5;
    if (startsWithNoCase(mask, pos, QLatin1String("a/p")))
        return 3;
    if (startsWithNoCase(mask, pos, QLatin1String("ampm")))
        return 4;
    return 0;
}

// An hour shows on the 12-hour clock when the first "a" after it (outside
// quotes, before any further hour) begins an am/pm form.
bool twelveHourClockAfter(const QString& mask, qsizetype pos)
{
    QChar quote;
    for (qsizetype i = pos; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c.toLower() == QLatin1Char('h'))
            return false;
        else if (c.toLower() == QLatin1Char('a'))
            return amPmLength(mask, i) > 0;
    }
    return false;
}

} // namespace

QString formatDateMask(const QString& mask, const QDateTime& value)
{
    const QLocale locale;
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    const bool dayNumber = showsDayNumber(mask);
    bool afterHour = false; // m and mm right after an hour are minutes
    qsizetype i = 0;
    while (i < mask.size()) {
        const QChar c = mask.at(i).toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = mask.indexOf(mask.at(i), i + 1);
            const qsizetype end = close < 0 ? mask.size() : close;
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const int n = runLength(mask, i, c);
        switch (c.unicode()) {
        case 'd': {
            if (n >= 5) { // the whole date in the locale's short or long form
                const int len = qMin(n, 6);
                out += len == 5 ? locale.toString(date, shortDateFormat())
                                : locale.toString(date, locale.dateFormat(QLocale::LongFormat));
                i += len;
                continue;
            }
            const int len = qMin(n, 4);
            if (len == 1) out += QString::number(date.day());
            else if (len == 2) out += padded(date.day(), 2);
            else out += locale.dayName(date.dayOfWeek(), len == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            i += len;
            continue;
        }
        case 'm': {
            const int len = qMin(n, 4);
            if (afterHour && len <= 2) {
                out += len == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
                afterHour = false;
            } else if (len == 1) out += QString::number(date.month());
            else if (len == 2) out += padded(date.month(), 2);
            else if (dayNumber)
                out += locale.monthName(date.month(), len == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            else
                out += locale.standaloneMonthName(date.month(), len == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            i += len;
            continue;
        }
        case 'y':
            out += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            i += n;
            continue;
        case 'h': {
            const int len = qMin(n, 2);
            int hour = time.hour();
            if (twelveHourClockAfter(mask, i + len))
                hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
            out += len == 1 ? QString::number(hour) : padded(hour, 2);
            afterHour = true;
            i += len;
            continue;
        }
        case 'n': {
            const int len = qMin(n, 2);
            out += len == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            i += len;
            continue;
        }
        case 's': {
            const int len = qMin(n, 2);
            out += len == 1 ? QString::number(time.second()) : padded(time.second(), 2);
            i += len;
            continue;
        }
        case 't': { // the time in the locale's short or long form
            const int len = qMin(n, 2);
            out += len == 1 ? locale.toString(time, shortTimeFormat())
                            : locale.toString(time, locale.timeFormat(QLocale::LongFormat));
            i += len;
            continue;
        }
        case 'z': // the whole run is one section: "zz" is three digits once
            out += n == 1 ? QString::number(time.msec()) : padded(time.msec(), 3);
            i += n;
            continue;
        case 'a': { // am/pm and a/p keep the mask's letter case; ampm is the locale's text
            const int len = amPmLength(mask, i);
            const bool pm = time.hour() >= 12;
            if (len == 5)
                out += mask.mid(pm ? i + 3 : i, 2);
            else if (len == 3)
                out += mask.at(pm ? i + 2 : i);
            else if (len == 4)
                out += pm ? locale.pmText() : locale.amText();
            else
                out += mask.at(i);
            i += qMax(len, 1);
            continue;
        }
        case '/':
            out += dateSeparator(locale);
            break;
        default:
            out += mask.at(i);
            break;
        }
        ++i;
    }
    return out;
}

QString sheetFormatLiteral(const QString& text)
{
    QString out;
    // a double quote cannot stand inside quotes: it is escaped on its own
    const QStringList parts = text.split(u'"');
    for (qsizetype k = 0; k < parts.size(); ++k) {
        if (k > 0)
            out += QStringLiteral("\\\"");
        if (!parts[k].isEmpty())
            out += u'"' + parts[k] + u'"';
    }
    return out;
}

QString dateMaskAsSheetFormat(const QString& mask)
{
    QString out;
    QString literal; // text the spreadsheet must show as it stands
    const auto code = [&](const QString& text) {
        out += sheetFormatLiteral(literal) + text;
        literal.clear();
    };
    bool afterHour = false;
    qsizetype i = 0;
    while (i < mask.size()) {
        const QChar c = mask.at(i).toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype close = mask.indexOf(mask.at(i), i + 1);
            const qsizetype end = close < 0 ? mask.size() : close;
            literal += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const int n = runLength(mask, i, c);
        switch (c.unicode()) {
        case 'd':
            if (n >= 5)
                return {};
            code(QString(n, u'd'));
            i += n;
            continue;
        case 'm': {
            const int len = qMin(n, 4);
            // the spreadsheet also takes m or mm right after an hour as minutes
            code(QString(len, u'm'));
            afterHour = afterHour && len <= 2 ? false : afterHour;
            i += len;
            continue;
        }
        case 'y':
            code(n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
            i += n;
            continue;
        case 'h': {
            const int len = qMin(n, 2);
            code(QString(len, u'h'));
            afterHour = true;
            i += len;
            continue;
        }
        case 'n': {
            // a minute is a minute in the sheet only right after an hour
            const int len = qMin(n, 2);
            if (!afterHour)
                return {};
            code(QString(len, u'm'));
            afterHour = false;
            i += len;
            continue;
        }
        case 's': {
            const int len = qMin(n, 2);
            code(QString(len, u's'));
            i += len;
            continue;
        }
        case 't':
        case 'z':
            return {};
        case 'a': {
            const int len = amPmLength(mask, i);
            if (len == 5 || len == 3)
                code(mask.mid(i, len));
            else if (len == 4)
                code(QStringLiteral("AM/PM"));
            else
                literal += mask.at(i);
            i += qMax(len, 1);
            continue;
        }
        case '/': // the locale's separator, as the program shows it
            literal += dateSeparator(QLocale());
            break;
        default:
            // separators stand as they are; anything else (letters, a sign
            // the sheet reads as a code) is quoted
            if (QStringView(u".:-, ").contains(mask.at(i))) {
                code(QString(mask.at(i)));
            } else {
                literal += mask.at(i);
                afterHour = false;
            }
            break;
        }
        ++i;
    }
    return out + sheetFormatLiteral(literal);
}

} // namespace vcrm
