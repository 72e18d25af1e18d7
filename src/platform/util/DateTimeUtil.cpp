#include "platform/util/DateTimeUtil.h"

#include <QLocale>

#include <cmath>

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

QDateTime storedToDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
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
    return QLocale::system().dateFormat(QLocale::ShortFormat);
}

QString shortTimeFormat()
{
    return QLocale::system().timeFormat(QLocale::ShortFormat);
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

QDateTime parseTypedDateTime(const QString& text, const QString& dateFormat, const QString& timeFormat)
{
    const QString t = text.trimmed();
    QDateTime result = QDateTime::fromString(t, dateFormat + QLatin1Char(' ') + timeFormat);
    if (!result.isValid()) {
        const QDate date = QDate::fromString(t, dateFormat);
        if (date.isValid())
            result = QDateTime(date, QTime(0, 0));
    }
    return result;
}

QDateTime parseTypedDateTime(const QString& text)
{
    return parseTypedDateTime(text, shortDateFormat(), shortTimeFormat());
}

} // namespace vcrm
