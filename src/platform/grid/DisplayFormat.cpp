#include "platform/grid/DisplayFormat.h"

#include "platform/data/FieldValue.h"
#include "platform/util/DateMask.h"

#include <QLocale>

#include <utility>

namespace vcrm {

namespace {

// Where a number pattern's digits ("#,##0.00") begin and end; begin -1 for
// a pattern without digits. Called for every cell and report line: a plain
// scan, no pattern compiled per call.
std::pair<int, int> digitSpan(const QString& pattern)
{
    int start = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (pattern.at(i) == u'0' || pattern.at(i) == u'#') {
            start = int(i);
            break;
        }
    if (start < 0)
        return {-1, -1};
    // a comma right before the digits (",0.00") asks for thousands separators
    while (start > 0 && pattern.at(start - 1) == QLatin1Char(','))
        --start;
    int end = start;
    while (end < pattern.size() && QStringLiteral("0#,.").contains(pattern.at(end)))
        ++end;
    return {start, end};
}

} // namespace

QString DisplayFormat::formatNumber(double value, const QString& pattern)
{
    const auto [start, end] = digitSpan(pattern);
    if (start < 0)
        return QLocale().toString(value, 'g', 15);
    const QString body = pattern.mid(start, end - start);
    QString suffix = pattern.mid(end);
    if (suffix.startsWith(QLatin1Char('%')))
        value *= 100;
    const int dot = int(body.indexOf(QLatin1Char('.')));
    const int decimals = dot < 0 ? 0 : int(body.size()) - dot - 1;
    // a '#' after the point is a decimal shown only when it is not a
    // trailing zero ("#,##0.##": 3 is "3", 2.5 is "2.5")
    const int required = dot < 0 ? 0 : int(body.mid(dot + 1).count(QLatin1Char('0')));
    QLocale locale;
    if (body.contains(QLatin1Char(',')))
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    else
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString digits = locale.toString(value, 'f', decimals);
    if (required < decimals) {
        const qsizetype point = digits.lastIndexOf(locale.decimalPoint());
        qsizetype end = digits.size();
        while (end > point + 1 + required && digits.at(end - 1) == u'0')
            --end;
        if (end == point + 1)
            end = point;
        digits.truncate(end);
    }
    return pattern.left(start) + digits + suffix;
}

QString DisplayFormat::sheetFormat(FieldType type, const QString& f)
{
    if (f.isEmpty())
        return {};
    if (isDateTimeType(type))
        return dateMaskAsSheetFormat(f);
    if (!isNumericType(type))
        return {};
    const auto [start, end] = digitSpan(f);
    if (start < 0)
        return {};
    const QString body = f.mid(start, end - start);
    QString suffix = f.mid(end);
    const int dot = int(body.indexOf(QLatin1Char('.')));
    const int decimals = dot < 0 ? 0 : int(body.size()) - dot - 1;
    // formatNumber shows every decimal the pattern has room for, and a
    // thousands separator wherever the pattern has a comma
    QString digits = body.contains(QLatin1Char(',')) ? QStringLiteral("#,##0") : QStringLiteral("0");
    const int required = dot < 0 ? 0 : int(body.mid(dot + 1).count(QLatin1Char('0')));
    if (decimals > 0)
        digits += u'.' + QString(required, u'0') + QString(decimals - required, u'#');
    if (suffix.startsWith(QLatin1Char('%'))) {
        digits += u'%';
        suffix.remove(0, 1);
    }
    return sheetFormatLiteral(f.left(start)) + digits + sheetFormatLiteral(suffix);
}

QString DisplayFormat::format(FieldType type, const QVariant& stored, const QString& f)
{
    if (!stored.isValid())
        return QString();
    if (f.isEmpty())
        return fieldvalue::displayText(type, stored);
    if (isNumericType(type)) {
        const auto d = fieldvalue::toFloat(stored);
        return d ? formatNumber(*d, f) : stored.toString();
    }
    if (isDateTimeType(type)) {
        const QDateTime dt = fieldvalue::toDateTime(stored);
        return dt.isValid() ? formatDateMask(f, dt) : stored.toString();
    }
    return fieldvalue::displayText(type, stored);
}

} // namespace vcrm
