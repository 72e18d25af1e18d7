#include "platform/grid/DisplayFormat.h"

#include "platform/data/FieldValue.h"
#include "platform/util/DateTimeUtil.h"

#include <QLocale>
#include <QRegularExpression>

namespace vcrm {

namespace {

int runLength(const QString& f, int i, QChar c)
{
    int n = 0;
    while (i + n < f.size() && f.at(i + n).toLower() == c)
        ++n;
    return n;
}

QString quoted(const QString& literal)
{
    QString t = literal;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

QString DisplayFormat::toQtDateTimeFormat(const QString& f)
{
    QString out;
    bool afterHour = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f.at(i).toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = f.indexOf(f.at(i), i + 1);
            const int stop = end < 0 ? int(f.size()) : end;
            out += quoted(f.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        const int n = runLength(f, i, c);
        if (c == QLatin1Char('d')) {
            if (n >= 6)
                out += QLocale().dateFormat(QLocale::LongFormat);
            else if (n == 5)
                out += shortDateFormat();
            else
                out += QString(n, QLatin1Char('d'));
        } else if (c == QLatin1Char('m')) {
            out += afterHour && n <= 2 ? QString(n, QLatin1Char('m')) : QString(qMin(n, 4), QLatin1Char('M'));
            afterHour = false;
        } else if (c == QLatin1Char('y')) {
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        } else if (c == QLatin1Char('h')) {
            out += QString(qMin(n, 2), QLatin1Char('H'));
            afterHour = true;
            i += n;
            continue;
        } else if (c == QLatin1Char('n')) {
            out += QString(qMin(n, 2), QLatin1Char('m'));
        } else if (c == QLatin1Char('s')) {
            out += QString(qMin(n, 2), QLatin1Char('s'));
        } else if (c == QLatin1Char('t')) {
            out += n >= 2 ? QLocale().timeFormat(QLocale::LongFormat) : shortTimeFormat();
        } else if (c.isLetter()) {
            out += quoted(f.mid(i, n));
        } else {
            out += f.mid(i, n);
        }
        if (c != QLatin1Char(' ') && c != QLatin1Char(':'))
            afterHour = afterHour && c != QLatin1Char('d') && c != QLatin1Char('y');
        i += n;
    }
    return out;
}

QString DisplayFormat::formatNumber(double value, const QString& pattern)
{
    int start = int(pattern.indexOf(QRegularExpression(QStringLiteral("[0#]"))));
    if (start < 0)
        return QLocale().toString(value, 'g', 15);
    // a comma right before the digits (",0.00") asks for thousands separators
    while (start > 0 && pattern.at(start - 1) == QLatin1Char(','))
        --start;
    int end = start;
    while (end < pattern.size() && QStringLiteral("0#,.").contains(pattern.at(end)))
        ++end;
    const QString body = pattern.mid(start, end - start);
    QString suffix = pattern.mid(end);
    if (suffix.startsWith(QLatin1Char('%')))
        value *= 100;
    const int dot = int(body.indexOf(QLatin1Char('.')));
    const int decimals = dot < 0 ? 0 : int(body.size()) - dot - 1;
    QLocale locale;
    if (body.contains(QLatin1Char(',')))
        locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    else
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return pattern.left(start) + locale.toString(value, 'f', decimals) + suffix;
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
        return dt.isValid() ? QLocale().toString(dt, toQtDateTimeFormat(f)) : stored.toString();
    }
    return fieldvalue::displayText(type, stored);
}

} // namespace vcrm
