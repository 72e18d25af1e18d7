/*
 * Converts filter values between typed text, typed QVariants and display text. ParseFilterValue
 * picks a parser by data type, and ParseFilterValueList applies it to the parts of a semicolon
 * list. NormaliseFilterValue brings a QVariant of a related type to the one the data type uses,
 * and sends numbers given as text through ParseFilterValue. In these three, nullopt means that the
 * value does not fit. Nothing is kept between calls, but number and date parsing also depends on
 * the default QLocale.
 */
#include "platform/filter/FilterValues.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

namespace vcrm {

namespace {

// The C locale goes first, so plain digits read the same everywhere. The user's locale is the
// second try: "1.234" is no C integer, but a German locale reads it as 1234.
std::optional<qlonglong> parseInteger(const QString& text)
{
    bool ok = false;
    qlonglong v = QLocale::c().toLongLong(text, &ok);
    if (!ok)
        v = QLocale().toLongLong(text, &ok);
    return ok ? std::optional<qlonglong>(v) : std::nullopt;
}

// The order matters for ambiguous text: "1.234" is 1.234 even where the dot groups thousands,
// because the C locale accepts it first. "1234,56" fails there and is read by a locale with a
// decimal comma.
std::optional<double> parseFloat(const QString& text)
{
    bool ok = false;
    double v = QLocale::c().toDouble(text, &ok);
    if (!ok)
        v = QLocale().toDouble(text, &ok);
    if (!ok || !qIsFinite(v))
        return std::nullopt;
    return v;
}

// A four-digit year is required: "1/2/26" could be any century.
bool hasFourDigitYear(const QString& format)
{
    return format.count(u'y') >= 4;
}

std::optional<QDate> parseDate(const QString& text)
{
    // The two fixed formats are tried before the local one, so "01.02.2026" is 1 February in every
    // locale.
    QStringList formats = {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy")};
    const QString local = QLocale().dateFormat(QLocale::ShortFormat);
    if (hasFourDigitYear(local))
        formats << local;
    else
        formats << QString(local).replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    for (const QString& format : formats) {
        const QDate d = QDate::fromString(text, format);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<QTime> parseTime(const QString& text)
{
    // Times are on the 24-hour clock, and missing seconds are 0: "9:05" is 09:05:00.
    for (const char* format : {"HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    QString s = text;
    s.replace(u'T', u' ');
    const int blank = s.indexOf(u' ');
    if (blank < 0) {
        // a day alone is its midnight
        const auto d = parseDate(s);
        return d ? std::optional<QDateTime>(QDateTime(*d, QTime(0, 0))) : std::nullopt;
    }
    // The first blank ends the day; trimming the rest allows several blanks before the time. If
    // either part fails the whole text is refused, so a mistyped time never turns into midnight.
    const auto d = parseDate(s.left(blank));
    const auto t = parseTime(s.mid(blank + 1).trimmed());
    if (!d || !t)
        return std::nullopt;
    return QDateTime(*d, *t);
}

// The words include the "yes" and "no" that FormatFilterValue writes, so its output can be read
// back, in any letter case.
std::optional<bool> parseBoolean(const QString& text)
{
    const QString s = text.toLower();
    if (s == u"1" || s == u"true" || s == u"yes")
        return true;
    if (s == u"0" || s == u"false" || s == u"no")
        return false;
    return std::nullopt;
}

} // namespace

std::optional<QVariant> ParseFilterValue(FilterDataType type, const QString& text,
                                         const QList<FilterLookupItem>& lookup)
{
    const QString s = text.trimmed();
    switch (type) {
    case FilterDataType::Text:
    case FilterDataType::Memo:
        // Text is returned as typed, with its outer blanks, and may be empty; the other types work
        // on the trimmed text.
        return QVariant(text);
    case FilterDataType::Integer:
        if (const auto v = parseInteger(s))
            return QVariant(*v);
        return std::nullopt;
    case FilterDataType::Float:
        if (const auto v = parseFloat(s))
            return QVariant(*v);
        return std::nullopt;
    case FilterDataType::Date:
        if (const auto v = parseDate(s))
            return QVariant(*v);
        return std::nullopt;
    case FilterDataType::DateTime:
        if (const auto v = parseDateTime(s))
            return QVariant(*v);
        return std::nullopt;
    case FilterDataType::Time:
        if (const auto v = parseTime(s))
            return QVariant(*v);
        return std::nullopt;
    case FilterDataType::Boolean:
        if (const auto v = parseBoolean(s))
            return QVariant(*v);
        return std::nullopt;
    case FilterDataType::Lookup:
    case FilterDataType::ExtLookup:
        // The typed caption is turned into its key. If two captions differ only in case, the first
        // in the list wins.
        for (const FilterLookupItem& item : lookup) {
            if (item.caption.compare(s, Qt::CaseInsensitive) == 0)
                return item.key;
        }
        return std::nullopt;
    case FilterDataType::Unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QVariant> NormaliseFilterValue(FilterDataType type, const QVariant& value)
{
    // Stops the invalid QVariant that stands for an unreadable or missing value before any
    // conversion could make it 0 or an empty text.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const int id = value.metaType().id();
    switch (type) {
    case FilterDataType::Text:
    case FilterDataType::Memo:
        if (id == QMetaType::QString)
            return value;
        return std::nullopt;
    case FilterDataType::Integer:
        if (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::Long)
            return QVariant(value.toLongLong());
        // Only a double without a fraction passes: 3.0 becomes 3, while 2.5 is cut to 2, differs
        // from it and is refused instead of rounded.
        if (id == QMetaType::Double && value.toDouble() == double(qlonglong(value.toDouble())))
            return QVariant(qlonglong(value.toDouble()));
        if (id == QMetaType::QString)
            return ParseFilterValue(type, value.toString());
        return std::nullopt;
    case FilterDataType::Float:
        if (id == QMetaType::Double || id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::Float) {
            const double v = value.toDouble();
            return qIsFinite(v) ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
        }
        if (id == QMetaType::QString)
            return ParseFilterValue(type, value.toString());
        return std::nullopt;
    case FilterDataType::Date:
        if (id == QMetaType::QDate && value.toDate().isValid())
            return value;
        // The time of day is dropped, since a Date value is a day only.
        if (id == QMetaType::QDateTime && value.toDateTime().isValid())
            return QVariant(value.toDateTime().date());
        if (id == QMetaType::QString) {
            // Text is read as an ISO date only, the form in which filters are stored, and not in
            // the local formats ParseFilterValue accepts.
            const QDate d = QDate::fromString(value.toString(), Qt::ISODate);
            return d.isValid() ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
        }
        return std::nullopt;
    case FilterDataType::DateTime:
        if (id == QMetaType::QDateTime && value.toDateTime().isValid())
            return value;
        // A day becomes its midnight, as in parseDateTime().
        if (id == QMetaType::QDate && value.toDate().isValid())
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        if (id == QMetaType::QString) {
            const QDateTime d = QDateTime::fromString(value.toString(), Qt::ISODate);
            return d.isValid() ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
        }
        return std::nullopt;
    case FilterDataType::Time:
        if (id == QMetaType::QTime && value.toTime().isValid())
            return value;
        if (id == QMetaType::QString) {
            const QTime t = QTime::fromString(value.toString(), Qt::ISODate);
            return t.isValid() ? std::optional<QVariant>(QVariant(t)) : std::nullopt;
        }
        return std::nullopt;
    case FilterDataType::Boolean:
        if (id == QMetaType::Bool)
            return value;
        // Integers are accepted because booleans are stored as 0 and 1; 2 is refused rather than
        // taken as true.
        if (id == QMetaType::LongLong || id == QMetaType::Int)
            return (value.toLongLong() == 0 || value.toLongLong() == 1)
                       ? std::optional<QVariant>(QVariant(value.toLongLong() == 1))
                       : std::nullopt;
        return std::nullopt;
    case FilterDataType::Lookup:
    case FilterDataType::ExtLookup:
        // Whole doubles and ints become qlonglong, so the same numeric key has one type whatever
        // its source. Other keys pass unchanged, and no key is checked against the list of
        // choices.
        if (id == QMetaType::Double && value.toDouble() == double(qlonglong(value.toDouble())))
            return QVariant(qlonglong(value.toDouble()));
        if (id == QMetaType::Int)
            return QVariant(value.toLongLong());
        return value;
    case FilterDataType::Unknown:
        return std::nullopt;
    }
    return std::nullopt;
}

QString FormatFilterValue(FilterDataType type, const QVariant& value)
{
    switch (type) {
    case FilterDataType::Date:
        return value.toDate().toString(Qt::ISODate);
    case FilterDataType::DateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case FilterDataType::Time:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FilterDataType::Boolean:
        return value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    case FilterDataType::Float:
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 shows as 0.3. The C locale
        // writes a decimal point, which parseFloat() reads first.
        return QLocale::c().toString(value.toDouble(), 'g', 15);
    default:
        // A lookup value comes out as its key, not its caption, because no list of choices is at
        // hand here.
        return value.toString();
    }
}

// Gives a starting value of the same QVariant type that parsing yields, such as qlonglong for
// Integer. A lookup without choices gives an invalid QVariant, which NormaliseFilterValue refuses.
QVariant DefaultFilterValue(FilterDataType type, const QList<FilterLookupItem>& lookup)
{
    switch (type) {
    case FilterDataType::Text:
    case FilterDataType::Memo:
        return QString();
    case FilterDataType::Integer:
        return qlonglong(0);
    case FilterDataType::Float:
        return 0.0;
    case FilterDataType::Date:
        return QDate::currentDate();
    case FilterDataType::DateTime:
        return QDateTime(QDate::currentDate(), QTime(0, 0));
    case FilterDataType::Time:
        return QTime(0, 0);
    case FilterDataType::Boolean:
        return true;
    case FilterDataType::Lookup:
    case FilterDataType::ExtLookup:
        return lookup.isEmpty() ? QVariant() : lookup.first().key;
    case FilterDataType::Unknown:
        return QVariant();
    }
    return QVariant();
}

std::optional<QVariantList> ParseFilterValueList(FilterDataType type, const QString& text,
                                                 const QList<FilterLookupItem>& lookup)
{
    QVariantList values;
    // Every semicolon separates, so a listed text cannot contain one. Blank parts are skipped: "1;
    // 2;" gives 1 and 2. Duplicates are kept.
    for (const QString& part : text.split(u';')) {
        if (part.trimmed().isEmpty())
            continue;
        // a text keeps its inner blanks but not those around the separator
        const auto v = ParseFilterValue(type, type == FilterDataType::Text ? part.trimmed() : part, lookup);
        // One bad part refuses the whole list, so no value is lost without notice.
        if (!v)
            return std::nullopt;
        values << *v;
    }
    // Text made only of blanks and semicolons is refused, because a list operator takes at least
    // one value.
    if (values.isEmpty())
        return std::nullopt;
    return values;
}

} // namespace vcrm
