/*
 * Does decimal arithmetic on 64-bit counts of ten-thousandths by widening to 128 bits, rounding
 * there once and narrowing back. Results of the operators pass through narrow, which throws when
 * they do not fit, while parse reports the same condition as nullopt and fromDouble turns that
 * into the throw. Text output rounds first and then splits the count into whole and fractional
 * digits, so it agrees with rounded.
 */
#include "platform/util/Money.h"

#include "platform/util/Error.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace vcrm {

namespace {

using Wide = __int128;

constexpr qint64 MaxUnits = std::numeric_limits<qint64>::max();

[[noreturn]] void outOfRange()
{
    throw Error(QStringLiteral("The amount is out of range."));
}

// The accepted range is symmetric: the smallest qint64 is refused too, so a result that passed
// here can be negated without overflow.
qint64 narrow(Wide v)
{
    if (v > Wide(MaxUnits) || v < -Wide(MaxUnits))
        outOfRange();
    return qint64(v);
}

// num / den rounded half away from zero; den is not 0.
Wide divRound(Wide num, Wide den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Rounding works on the magnitude, which makes it symmetric: -25 / 10 gives 2 remainder 5,
    // goes up to 3 and returns -3.
    const bool negative = num < 0;
    Wide a = negative ? -num : num;
    Wide q = a / den;
    if (2 * (a % den) >= den)
        ++q;
    return negative ? -q : q;
}

// n must stay at or below 38, the largest power of ten a signed 128-bit integer holds.
Wide pow10(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

Money Money::fromInt(qint64 whole)
{
    return fromUnits(narrow(Wide(whole) * Scale));
}

std::optional<Money> Money::parse(QStringView text, QChar decimalPoint)
{
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    Wide mantissa = 0;
    int digits = 0;     // significant digits kept in the mantissa
    int fraction = 0;   // of them, after the point
    int dropped = 0;    // integer digits beyond what the mantissa holds
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            const int d = c.unicode() - '0';
            // 36 digits fit in 128 bits with room to spare. Leading zeros are not counted as
            // digits but do count in fraction: "0.05" ends with mantissa 5, digits 1, fraction 2.
            if (digits < 36) {
                if (mantissa != 0 || d != 0)
                    ++digits;
                mantissa = mantissa * 10 + d;
                if (seenPoint)
                    ++fraction;
            } else if (!seenPoint) {
                ++dropped; // far out of range anyway
            } // further decimals lie far below the fourth
        } else if (!seenPoint && (c == decimalPoint || c == QLatin1Char('.'))) {
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    int exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            expNegative = text[i++] == QLatin1Char('-');
        const qsizetype start = i;
        for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i) {
            // Further exponent digits are read but ignored, so a long exponent cannot overflow the
            // int.
            if (exponent < 10000)
                exponent = exponent * 10 + (text[i].unicode() - '0');
        }
        if (i == start)
            return std::nullopt;
        if (expNegative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    if (dropped > 0 && mantissa != 0)
        return std::nullopt;
    // value = mantissa * 10^(exponent - fraction); units = value * 10^4
    const int shift = exponent - fraction + 4;
    Wide units = 0;
    if (mantissa == 0) {
        units = 0;
    } else if (shift >= 0) {
        // The product has shift + digits digits; 20 or more cannot fit in qint64, and stopping
        // here also keeps pow10 and the multiplication within 128 bits. "12.5" has mantissa 125
        // and shift 3, giving 125000.
        if (shift + digits > 19)
            return std::nullopt;
        units = mantissa * pow10(shift);
    } else if (-shift > 37) {
        // A mantissa below 10^36 divided by 10^38 or more rounds to zero, so the power need not be
        // computed.
        units = 0;
    } else {
        units = divRound(mantissa, pow10(-shift));
    }
    if (units > Wide(MaxUnits))
        return std::nullopt;
    if (negative)
        units = -units;
    return fromUnits(qint64(units));
}

Money Money::fromDouble(double value)
{
    if (!std::isfinite(value))
        outOfRange();
    if (value == 0)
        return {};
    // The shortest text may come in exponent form, such as "1e-05", which parse accepts.
    const QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
    const std::optional<Money> m = parse(shortest);
    if (!m)
        outOfRange();
    return *m;
}

double Money::toDouble() const
{
    // exact below 2^53 units, so the quotient is the double nearest the value
    return double(m_units) / double(Scale);
}

QString Money::toString() const
{
    QString s = toString(4);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

QString Money::toString(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    // Rounding before the sign is taken keeps "-0" from appearing: -0.3 with no decimals becomes
    // zero units and prints "0".
    const qint64 units = rounded(decimals).m_units;
    const bool negative = units < 0;
    // qint64's smallest value is out of range for the type, so negation is safe
    const quint64 a = quint64(negative ? -units : units);
    QString s = QString::number(a / quint64(Scale));
    if (decimals > 0) {
        // Padding to four digits keeps the zeros after the point: 500 units give "0500", so two
        // decimals print "0.05".
        const QString frac = QStringLiteral("%1").arg(a % quint64(Scale), 4, 10, QLatin1Char('0'));
        s += QLatin1Char('.') + frac.left(decimals);
    }
    return negative ? QLatin1Char('-') + s : s;
}

Money Money::operator+(Money other) const
{
    return fromUnits(narrow(Wide(m_units) + other.m_units));
}

Money Money::operator-(Money other) const
{
    return fromUnits(narrow(Wide(m_units) - other.m_units));
}

Money Money::operator-() const
{
    return fromUnits(narrow(-Wide(m_units)));
}

Money Money::operator*(Money other) const
{
    // The product carries Scale twice, so one is divided out: 1.5 * 0.3333 is 15000 * 3333 / 10000
    // = 4999.5, rounded to 5000 units, or 0.5.
    return fromUnits(narrow(divRound(Wide(m_units) * other.m_units, Scale)));
}

Money Money::operator/(Money other) const
{
    if (other.m_units == 0)
        throw Error(QStringLiteral("Division by zero."));
    // Scaling the dividend first keeps four decimals in the quotient: 1 / 3 gives 3333 units.
    return fromUnits(narrow(divRound(Wide(m_units) * Scale, other.m_units)));
}

Money Money::mulDiv(Money a, Money b, Money c)
{
    if (c.m_units == 0)
        throw Error(QStringLiteral("Division by zero."));
    // (a/S)(b/S)/(c/S) = a*b/(c*S) in units of 1/S... times S: a*b/c
    const Wide product = Wide(a.m_units) * b.m_units;
    // The unrounded product goes straight into the division: 0.0001 * 0.4 / 0.1 gives 4 units,
    // where operator* would already have rounded the product to zero.
    return fromUnits(narrow(divRound(product, Wide(c.m_units))));
}

Money Money::rounded(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    const Wide step = pow10(4 - decimals);
    // For two decimals the step is 100 units, so 12350 becomes 124 steps, or 12400. Rounding up
    // near the limit can leave the range, hence narrow.
    return fromUnits(narrow(divRound(m_units, step) * step));
}

} // namespace vcrm
