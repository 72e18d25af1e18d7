/*
 * Turns script values into text in two ways: from a format string with % items, and from a number
 * picture of placeholders and sections. For the first, formatString parses an item into a
 * FormatItem, picks its argument and passes both to formatOne, which checks that the value's kind
 * suits the type letter. Fixed-point items and pictures both take their digits from roundDecimal,
 * so they round alike. Separators come from the default QLocale, and infinities and NaN go to
 * floatToStr.
 */
#include "platform/script/ScriptFormat.h"
#include "platform/i18n/TranslateText.h"

#include "platform/script/ScriptMemory.h"
#include "platform/script/ScriptOps.h"

#include <QLocale>

#include <cmath>

namespace vcrm::script {

namespace {

// Upper limit for a width or precision. The parser in formatString saturates one above it, so an
// overlong number cannot overflow int and is still recognised as too large.
constexpr int kMaxWidth = 100000;

QChar decimalPoint()
{
    return QLocale().decimalPoint().at(0);
}

QString groupSeparator()
{
    return QLocale().groupSeparator();
}

QString groupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes in where the number of digits left is a multiple of three: for 1234567
        // that is at i = 1 and i = 4, giving groups of 1, 234 and 567.
        if (i > 0 && (n - i) % 3 == 0)
            out += groupSeparator();
        out += digits[i];
    }
    return out;
}

[[noreturn]] void badFormat(const QString& item)
{
    raise(QStringLiteral("EConvertError"),
          TranslateText(QStringLiteral("Format '%1' invalid or incompatible with argument")).arg(item));
}

// digits counts significant digits, so one fewer goes after the point. 1234.5 with 5 digits comes
// from Qt as 1.2345e+03 and leaves as 1.2345E+003.
QString exponentForm(double value, int digits)
{
    // d.ddddE+ddd, as the platform's %e prints it
    QString s = QString::number(std::fabs(value), 'e', std::max(0, digits - 1));
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    const int exponent = s.mid(e + 2).toInt() * (s[e + 1] == QLatin1Char('-') ? -1 : 1);
    QString mantissa = s.left(e);
    mantissa.replace(QLatin1Char('.'), decimalPoint());
    const QString exp = QString::number(std::abs(exponent)).rightJustified(3, QLatin1Char('0'));
    return (value < 0 ? QStringLiteral("-") : QString()) + mantissa + QLatin1Char('E')
        + (exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) + exp;
}

// The shortest text with at most `precision` significant digits: fixed
// from 1E-5 up to 10^precision, else d.dddEx like FloatToStr's (1.23E3).
QString generalForm(double value, int precision)
{
    // The exponent is read from the rounded text, not from the value: 999.9 at precision 3 becomes
    // 1.00e+03 and so prints as 1E3. The precision must be at least 1, which formatOne ensures.
    const QString sci = QString::number(value, 'e', precision - 1);
    const qsizetype ePos = sci.indexOf(QLatin1Char('e'));
    const int exponent = sci.mid(ePos + 1).toInt();
    if (exponent < -5 || exponent >= precision) {
        QString mantissa = sci.left(ePos);
        if (mantissa.contains(QLatin1Char('.'))) {
            while (mantissa.endsWith(QLatin1Char('0')))
                mantissa.chop(1);
            if (mantissa.endsWith(QLatin1Char('.')))
                mantissa.chop(1);
        }
        mantissa.replace(QLatin1Char('.'), decimalPoint());
        return mantissa + QLatin1Char('E') + QString::number(exponent);
    }
    // rounded to the precision's digits, then printed without trailing zeros
    return floatToStr(QString::number(value, 'e', precision - 1).toDouble());
}

// One parsed % item. -1 means a part was not given: index then continues with the next argument,
// width adds no padding and precision falls back to the type's default.
struct FormatItem
{
    int index = -1;
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

QString formatOne(const FormatItem& item, const Value& arg, const QString& itemText)
{
    const QChar t = item.type.toLower();
    QString text;
    switch (t.unicode()) {
    case 'd':
    case 'u':
    case 'x': {
        if (arg.kind() != Kind::Int)
            badFormat(itemText);
        qint64 v = arg.intValue();
        const bool negative = v < 0 && t == QLatin1Char('d');
        // u and x show the 64 bits as unsigned, so -1 with x gives FFFFFFFFFFFFFFFF. For d the
        // minus is cut from the text rather than negating v, because the lowest qint64 has no
        // positive counterpart.
        QString digits = t == QLatin1Char('x')
            ? QString::number(quint64(v), 16).toUpper()
            : (t == QLatin1Char('u') ? QString::number(quint64(v))
                                     : QString::number(v).remove(QLatin1Char('-')));
        // Precision is a minimum digit count and the sign comes after it: -5 with %.3d gives -005.
        if (item.precision > 0)
            digits = digits.rightJustified(item.precision, QLatin1Char('0'));
        text = negative ? QLatin1Char('-') + digits : digits;
        break;
    }
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm': {
        if (arg.kind() != Kind::Int && arg.kind() != Kind::Double && arg.kind() != Kind::Date
            && arg.kind() != Kind::Currency)
            badFormat(itemText);
        const double v = toDouble(arg);
        if (!std::isfinite(v)) {
            text = floatToStr(v);
        } else if (t == QLatin1Char('e')) {
            text = exponentForm(v, item.precision < 0 ? 15 : std::min(item.precision, 18));
        } else if (t == QLatin1Char('g')) {
            text = item.precision < 0 || item.precision >= 15 ? floatToStr(v) : generalForm(v, std::max(item.precision, 1));
        } else if (t == QLatin1Char('m')) {
            text = QLocale().toCurrencyString(v, QString(), item.precision < 0 ? -1 : std::min(item.precision, 18));
        } else {
            const int decimals = item.precision < 0 ? 2 : std::min(item.precision, 18);
            const DecimalText d = roundDecimal(v, decimals);
            const QString whole = d.integer.isEmpty() ? QStringLiteral("0") : d.integer;
            text = (t == QLatin1Char('n') ? groupThousands(whole) : whole);
            if (decimals > 0)
                text += decimalPoint() + d.fraction;
            // The sign is that of the rounded result, so -0.001 with two decimals prints 0.00
            // without a minus.
            if (d.negative)
                text.prepend(QLatin1Char('-'));
        }
        break;
    }
    case 's':
        if (arg.kind() == Kind::Object || arg.kind() == Kind::Array)
            badFormat(itemText);
        text = toStr(arg);
        if (item.precision >= 0 && text.size() > item.precision)
            text.truncate(item.precision);
        break;
    default: badFormat(itemText);
    }
    if (item.width > text.size())
        text = item.left ? text.leftJustified(item.width) : text.rightJustified(item.width);
    return text;
}

} // namespace

// Rounds on the digit text, with pointPos marking where the point stands. The value must be
// finite. For 2.675 and 2 decimals the digits start 2675, pointPos is 1 and keep is 3, so the 5 at
// index 3 turns 267 into 268, split into 2 and 68.
DecimalText roundDecimal(double value, int decimals)
{
    DecimalText out;
    out.negative = value < 0;
    // 15 significant digits, then decimal rounding half away from zero:
    // 2.675 is the decimal 2.675 here, not its binary neighbour.
    const QString s = QString::number(std::fabs(value), 'e', 14);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString digits = s.left(1) + s.mid(2, e - 2);
    qsizetype pointPos = s.mid(e + 1).toInt() + 1;
    if (value == 0.0) {
        digits = QStringLiteral("0");
        pointPos = 1;
    }
    // Writes out the zeros right after the point: 0.001234 has pointPos -2, so its digits start
    // 001234 and the point moves to the front.
    if (pointPos < 0) {
        digits.prepend(QString(-pointPos, QLatin1Char('0')));
        pointPos = 0;
    }
    const qsizetype keep = pointPos + decimals;
    // The digit at index keep decides the rounding, so the text must reach that far.
    if (digits.size() < keep + 1)
        digits += QString(keep + 1 - digits.size(), QLatin1Char('0'));
    const bool roundUp = digits[keep] >= QLatin1Char('5');
    digits.truncate(keep);
    if (roundUp) {
        // The carry runs left through nines. If it passes the front, a new 1 is added and the
        // integer part grows: 9.99 to one decimal goes from 99 to 00 to 100, read as 10.0. With
        // keep = 0 the loop does not run, and 0.5 to no decimals becomes 1.
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++pointPos;
        }
    }
    QString integer = digits.left(pointPos);
    while (!integer.isEmpty() && integer[0] == QLatin1Char('0'))
        integer.remove(0, 1);
    out.integer = integer;
    out.fraction = digits.mid(pointPos);
    if (integer.isEmpty() && out.fraction.count(QLatin1Char('0')) == out.fraction.size())
        out.negative = false; // no "-0"
    return out;
}

// next is the argument the coming item will use, and a star moves it on too: %*d with the
// arguments 8 and 42 takes 8 as the width and prints 42 in eight places.
QString formatString(const QString& format, const std::vector<Value>& args)
{
    QString out;
    size_t next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        const qsizetype start = i;
        if (++i >= n)
            badFormat(format.mid(start));
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        FormatItem item;
        // Reads an optional number at i: digits, a star that takes an Int argument, or nothing,
        // which gives -1. A negative star value also becomes -1 and so counts as not given.
        auto number = [&]() -> int {
            if (i < n && format[i] == QLatin1Char('*')) {
                ++i;
                if (next >= args.size() || args[next].kind() != Kind::Int)
                    badFormat(format.mid(start, i - start));
                return int(std::clamp<qint64>(args[next++].intValue(), -1, kMaxWidth + 1));
            }
            int v = -1;
            while (i < n && format[i].isDigit()) {
                v = std::min((v < 0 ? 0 : v) * 10 + format[i].digitValue(), kMaxWidth + 1);
                ++i;
            }
            return v;
        };
        // This may be an index or a width, and only a following colon tells which. In %2:-8.3f the
        // 2 is the index, 8 the width and 3 the precision.
        int first = number();
        if (i < n && format[i] == QLatin1Char(':')) {
            item.index = std::max(first, 0);
            ++i;
            first = -1;
        }
        if (first < 0 && i < n && format[i] == QLatin1Char('-')) {
            item.left = true;
            ++i;
        }
        item.width = first >= 0 ? first : number();
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            // A point without a number means precision 0, while no point at all leaves -1.
            item.precision = std::max(number(), 0);
        }
        if (i >= n)
            badFormat(format.mid(start));
        item.type = format[i];
        const QString itemText = format.mid(start, i - start + 1);
        if (item.width > kMaxWidth || item.precision > kMaxWidth)
            badFormat(itemText);
        // An index counts from 0 and also moves the sequence: after %1:s a plain %s takes argument
        // 2.
        if (item.index >= 0)
            next = size_t(item.index);
        if (next >= args.size())
            badFormat(itemText);
        const QString piece = formatOne(item, args[next++], itemText);
        noteAllocation(2 * qint64(piece.size()));
        out += piece;
        // A short item can ask for up to kMaxWidth characters, so the result can far outgrow the
        // format; the limit is tested after each formatted item.
        if (out.size() > kMaxStringLength)
            raise(QStringLiteral("EOutOfMemory"), TranslateText(QStringLiteral("Out of memory")));
    }
    return out;
}

// Chooses a section by the value's sign, scans it for placeholder counts and literals, then rounds
// the magnitude and joins the parts.
QString formatFloat(const QString& picture, double value)
{
    if (picture.isEmpty() || !std::isfinite(value))
        return floatToStr(value);
    // sections: positive;negative;zero
    QStringList sections;
    QString current;
    // The quote now open, or null outside quotes. A quoted semicolon does not split, and the
    // quotes stay in the section so that the scan below can tell literals from placeholders.
    QChar quote;
    for (const QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    QString section = sections[0];
    bool signFromSection = false;
    if (value == 0.0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    } else if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        // The section's own literals show the sign: -1.5 under 0.00;(0.00) gives (1.50).
        signFromSection = true;
    }

    QString prefix, suffix;
    int intZeros = 0, intDigits = 0, decZeros = 0, decDigits = 0, expZeros = 0;
    bool seenDigit = false, seenPoint = false, thousands = false, expPlus = false, useExp = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        QString literal;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = section.indexOf(c, i + 1);
            literal = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
            i = end < 0 ? section.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (!suffix.isEmpty() && !useExp)
                suffix.clear(); // a literal between placeholders is dropped
            seenDigit = true;
            if (seenPoint) {
                ++decDigits;
                // The last 0 after the point sets how many decimals must stay, so .#0# keeps two.
                decZeros = c == QLatin1Char('0') ? decDigits : decZeros;
            } else {
                ++intDigits;
                intZeros += c == QLatin1Char('0') ? 1 : 0;
            }
            continue;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            seenPoint = true;
            continue;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
            continue;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && !useExp && i + 1 < section.size()
                   && (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-'))) {
            useExp = true;
            expPlus = section[i + 1] == QLatin1Char('+');
            i += 2;
            while (i < section.size() && section[i] == QLatin1Char('0')) {
                ++expZeros;
                ++i;
            }
            --i;
            continue;
        } else {
            literal = c;
        }
        (seenDigit ? suffix : prefix) += literal;
    }
    if (!seenDigit)
        return prefix + suffix;

    double magnitude = std::fabs(value);
    QString exponentText;
    if (useExp && magnitude != 0.0) {
        // Scales the value to fill the picture's integer places: for 1234.5 the picture 0.00E+00
        // gives exponent 3 and 1.23, while 00.0E+0 gives exponent 2 and 12.3.
        int exponent = int(std::floor(std::log10(magnitude))) - std::max(intDigits, 1) + 1;
        magnitude /= std::pow(10.0, exponent);
        const DecimalText check = roundDecimal(magnitude, decDigits);
        // Rounding can add a digit: 9999 under 0.0E+0 scales to 9.999 and rounds to 10.0, so it is
        // scaled once more to give 1.0E+4.
        if (check.integer.size() > std::max(intDigits, 1)) {
            magnitude /= 10.0;
            ++exponent;
        }
        exponentText = QStringLiteral("E") + (exponent < 0 ? QStringLiteral("-") : (expPlus ? QStringLiteral("+") : QString()))
            + QString::number(std::abs(exponent)).rightJustified(expZeros, QLatin1Char('0'));
    } else if (useExp) {
        exponentText = QStringLiteral("E") + (expPlus ? QStringLiteral("+") : QString()) + QString(std::max(expZeros, 1), QLatin1Char('0'));
    }
    const DecimalText d = roundDecimal(magnitude, decDigits);
    // Padding comes before grouping, so added zeros are grouped too: 42 under 0,000 becomes 0042
    // and then 0, 042 with the separator between.
    QString integer = d.integer.rightJustified(intZeros, QLatin1Char('0'));
    if (thousands)
        integer = groupThousands(integer);
    QString fraction = d.fraction;
    // Drops zeros that only a # asked for: 1.5 under 0.0## goes from 500 to 5.
    while (fraction.size() > decZeros && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const bool isZero = d.integer.isEmpty() && fraction.count(QLatin1Char('0')) == fraction.size();
    QString out = prefix + integer;
    if (!fraction.isEmpty())
        out += decimalPoint() + fraction;
    out += exponentText + suffix;
    if (value < 0 && !signFromSection && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace vcrm::script
