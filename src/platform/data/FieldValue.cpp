/*
 * Converts between outside values, the storage form kept in rows, typed values and text. Incoming
 * values pass through toStorage, which picks the conversion by field type and builds on the same
 * number, boolean and date readers that serve stored values. Text is tried in its fixed form first
 * and then in the user's form, so the meaning of stored text does not depend on the locale. A
 * failed conversion is reported by an empty optional or an invalid date, or falls back to the
 * stored value or its plain text; nothing here throws an error of its own. Comparison uses the
 * same readers, so values are ordered by meaning and not by spelling.
 */
#include "platform/data/FieldValue.h"

#include "platform/util/DateTimeUtil.h"
#include "platform/util/MathUtil.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace vcrm::fieldvalue {

namespace {

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

// Bool is left out on purpose of the callers' order: they test it separately, and anyToDateTime
// refuses it instead of reading it as a day count.
bool isIntegral(int typeId)
{
    switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The C locale is tried first, then the default locale, which also knows group separators: "1,234"
// fails the first parse and gives 1234 in an English locale. Blank text fails both, so toStorage
// sorts it out beforehand.
std::optional<qint64> textToInteger(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    qint64 v = t.toLongLong(&ok);
    if (!ok)
        v = QLocale().toLongLong(t, &ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The order decides ambiguous text: "1.234" is always 1.234, even where the dot groups thousands,
// while "1,5" fails the first parse and gives 1.5 in a German locale.
std::optional<double> textToFloat(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    double v = t.toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(t, &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Case and outer blanks do not matter, but the word must be on one of the two lists. The text "2"
// therefore gives nullopt, although the number 2 reads as true in toBoolean.
std::optional<bool> textToBoolean(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1")
        || t == QLatin1String("yes"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0")
        || t == QLatin1String("no"))
        return false;
    return std::nullopt;
}

// Dates typed by the user come in the short format of the locale, stored ones
// as ISO text; both are accepted.
QDateTime textToDateTime(const QString& text)
{
    QDateTime dt = storedToDateTime(text);
    if (dt.isValid())
        return dt;
    const QString t = text.trimmed();
    dt = parseTypedDateTime(t);
    if (!dt.isValid()) {
        // A time alone, with or without seconds, gets the same base date that anyToDateTime gives
        // a QTime. With one shared date, two times compare by their clock part alone.
        QTime tm = QTime::fromString(t, QLatin1String(kStoredTimeFormat));
        if (!tm.isValid())
            tm = QTime::fromString(t, QStringLiteral("HH:mm"));
        if (tm.isValid())
            dt = QDateTime(QDate(1899, 12, 30), tm);
    }
    return dt;
}

// A QDateTime, QDate or QTime is passed on without a validity check, so a result that is present
// can still be an invalid date; callers have to test both. Numbers are taken as day counts.
std::optional<QDateTime> anyToDateTime(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::Double: case QMetaType::Float: return daysToDateTime(v.toDouble());
    case QMetaType::QString: {
        const QDateTime dt = textToDateTime(v.toString());
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    default:
        if (isIntegral(v.typeId()))
            return daysToDateTime(double(v.toLongLong()));
        return std::nullopt;
    }
}

// Keeps just the part the field type holds: a Date drops the time of day and a Time drops the
// date.
QString storeDateTime(FieldType type, const QDateTime& dt)
{
    switch (type) {
    case FieldType::Date: return dateToStored(dt.date());
    case FieldType::Time: return timeToStored(dt.time());
    default: return dateTimeToStored(dt);
    }
}

} // namespace

// Null is a successful 0 and not nullopt, so a caller that must tell them apart tests isValid
// first. The same holds for toFloat and toBoolean with 0.0 and false.
std::optional<qint64> toInteger(const QVariant& stored)
{
    if (!stored.isValid())
        return 0;
    const int id = stored.typeId();
    if (isIntegral(id))
        return stored.toLongLong();
    if (id == QMetaType::Bool)
        return stored.toBool() ? 1 : 0;
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = stored.toDouble();
        // The bound lies just under the largest qint64, about 9.223e18, so the rounded result
        // still fits. NaN and the infinities have no integer value and are refused as well.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return std::nullopt;
        return bankersRound(d);
    }
    if (id == QMetaType::QString)
        return textToInteger(stored.toString());
    return std::nullopt;
}

std::optional<double> toFloat(const QVariant& stored)
{
    if (!stored.isValid())
        return 0.0;
    const int id = stored.typeId();
    if (isIntegral(id) || id == QMetaType::Double || id == QMetaType::Float)
        return stored.toDouble();
    if (id == QMetaType::Bool)
        return stored.toBool() ? 1.0 : 0.0;
    if (id == QMetaType::QString)
        return textToFloat(stored.toString());
    // Date variants become day counts, the reverse of what anyToDateTime does with numbers. Stored
    // ISO text does not get here; it was tried as a number above.
    if (id == QMetaType::QDateTime || id == QMetaType::QDate)
        return dateTimeToDays(variantToDateTime(stored));
    return std::nullopt;
}

std::optional<bool> toBoolean(const QVariant& stored)
{
    if (!stored.isValid())
        return false;
    const int id = stored.typeId();
    if (id == QMetaType::Bool)
        return stored.toBool();
    // Going through double may lose digits of a large integer, but it never turns a non-zero value
    // into zero.
    if (isIntegral(id) || id == QMetaType::Double)
        return stored.toDouble() != 0.0;
    if (id == QMetaType::QString)
        return textToBoolean(stored.toString());
    return std::nullopt;
}

// Null and unreadable values both come back as an invalid date; Field::asDateTime checks for Null
// first to keep them apart.
QDateTime toDateTime(const QVariant& stored)
{
    if (!stored.isValid())
        return {};
    return anyToDateTime(stored).value_or(QDateTime());
}

// The result has two levels: nullopt means the conversion failed, while an optional holding an
// invalid QVariant is a successful Null. Testing the optional alone does not detect Null.
std::optional<QVariant> toStorage(FieldType type, const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return QVariant();
    // only the non-text types read blank text as Null: decided when asked
    const auto emptyText = [&value] { return isText(value) && value.toString().trimmed().isEmpty(); };
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (value.typeId() == QMetaType::QString)
            return value; // already the stored form
        if (value.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(value.toByteArray()));
        // Dates, times and booleans are handled before the general toString below, which would
        // write a QDateTime with a "T" between date and time and a boolean in lower case.
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(dateTimeToStored(value.toDateTime()));
        if (value.typeId() == QMetaType::QDate)
            return QVariant(dateToStored(value.toDate()));
        if (value.typeId() == QMetaType::QTime)
            return QVariant(timeToStored(value.toTime()));
        if (value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        if (!value.canConvert<QString>())
            return std::nullopt;
        return QVariant(value.toString());
    case FieldType::Integer: {
        if (emptyText())
            return QVariant();
        const auto v = toInteger(value);
        // The cast keeps the stored type at qlonglong whatever integer type came in, which is what
        // the storage form promises.
        return v ? std::optional<QVariant>(QVariant(qlonglong(*v))) : std::nullopt;
    }
    case FieldType::Float: {
        if (emptyText())
            return QVariant();
        const auto v = toFloat(value);
        return v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
    }
    case FieldType::Boolean: {
        if (emptyText())
            return QVariant();
        const auto v = toBoolean(value);
        return v ? std::optional<QVariant>(QVariant(*v)) : std::nullopt;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        if (emptyText())
            return QVariant();
        const auto dt = anyToDateTime(value);
        // The first test catches values that do not convert, the second a date variant that was
        // invalid from the start.
        if (!dt || !dt->isValid())
            return std::nullopt;
        return QVariant(storeDateTime(type, *dt));
    }
    case FieldType::Blob:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        if (isText(value))
            return QVariant(value.toString().toUtf8());
        return std::nullopt;
    }
    return std::nullopt;
}

// A date text that cannot be read is returned as stored instead of being dropped, so a caller can
// receive a QString from a date field.
QVariant typed(FieldType type, const QVariant& stored)
{
    if (!stored.isValid())
        return stored;
    switch (type) {
    case FieldType::Date: {
        const QDateTime dt = toDateTime(stored);
        return dt.isValid() ? QVariant(dt.date()) : stored;
    }
    case FieldType::Time: {
        const QDateTime dt = toDateTime(stored);
        return dt.isValid() ? QVariant(dt.time()) : stored;
    }
    case FieldType::DateTime: {
        const QDateTime dt = toDateTime(stored);
        return dt.isValid() ? QVariant(dt) : stored;
    }
    default:
        return stored;
    }
}

QString toText(FieldType type, const QVariant& stored)
{
    if (!stored.isValid())
        return QString();
    switch (type) {
    case FieldType::Boolean: {
        const auto b = toBoolean(stored);
        return b ? (*b ? QStringLiteral("True") : QStringLiteral("False")) : stored.toString();
    }
    case FieldType::Float:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3" and not
        // "0.30000000000000004".
        if (stored.typeId() == QMetaType::Double)
            return QString::number(stored.toDouble(), 'g', 15);
        return stored.toString();
    case FieldType::Date: {
        const QDateTime dt = toDateTime(stored);
        return dt.isValid() ? formatShortDate(dt.date()) : stored.toString();
    }
    case FieldType::Time: {
        const QDateTime dt = toDateTime(stored);
        return dt.isValid() ? QLocale().toString(dt.time(), shortTimeFormat()) : stored.toString();
    }
    case FieldType::DateTime: {
        const QDateTime dt = toDateTime(stored);
        if (!dt.isValid())
            return stored.toString();
        // the platform leaves out a midnight time
        return dt.time() == QTime(0, 0) ? formatShortDate(dt.date()) : formatShortDateTime(dt);
    }
    case FieldType::Blob:
        return QString::fromUtf8(stored.toByteArray());
    default:
        return stored.toString();
    }
}

QString displayText(FieldType type, const QVariant& stored)
{
    if (!stored.isValid())
        return QString();
    if (type == FieldType::Float) {
        // Same digits as in toText, but with the locale's separators: 2.5 shows as "2,5" in a
        // German locale.
        const auto d = toFloat(stored);
        return d ? QLocale().toString(*d, 'g', 15) : stored.toString();
    }
    if (type == FieldType::Blob)
        return QStringLiteral("(BLOB)");
    return toText(type, stored);
}

// Null has to be settled before compare is called, because the readers there turn Null into 0 or
// false and a Null Integer would equal 0.
bool equal(FieldType type, const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return compare(type, a, b) == 0;
}

// Both sides are converted by type and compared as values: Integer "10" against "9" gives 1, where
// a text comparison would give -1. If either side does not convert, the case breaks out and both
// are compared as text, the one place where cs has an effect.
int compare(FieldType type, const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs)
{
    // Needs nothing but "<" from the type, so one lambda serves numbers, dates and byte arrays.
    auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (type) {
    case FieldType::Integer:
    case FieldType::Boolean: {
        const auto x = toInteger(a), y = toInteger(b);
        if (x && y)
            return three(*x, *y);
        break;
    }
    case FieldType::Float: {
        const auto x = toFloat(a), y = toFloat(b);
        if (x && y)
            return three(*x, *y);
        break;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        const QDateTime x = toDateTime(a), y = toDateTime(b);
        if (x.isValid() && y.isValid())
            return three(x, y);
        break;
    }
    case FieldType::Blob:
        return three(a.toByteArray(), b.toByteArray());
    default:
        break;
    }
    return QString::compare(a.toString(), b.toString(), cs);
}

} // namespace vcrm::fieldvalue
