#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

namespace vcrm {

// A fixed-point amount of four decimals: every money value, rate, discount
// and tax percent of the program. It holds an integer count of ten-thousandths,
// so sums are exact, and every operation that can leave the fourth decimal
// rounds once, half away from zero (0.00005 becomes 0.0001, -0.00005 becomes
// -0.0001). Overflow and division by zero throw Error; no operation goes
// through binary floating point.
//
// The database columns are binary doubles. A value of up to 15 significant
// digits (10^11 with four decimals) survives the trip through them unchanged:
// toDouble gives the double nearest to the decimal value and fromDouble
// takes the shortest decimal text of a double back.
class Money
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    // A whole number of units (100 is one hundred).
    static Money fromInt(qint64 whole);
    // A count of ten-thousandths (25000 is 2.5).
    static constexpr Money fromUnits(qint64 units)
    {
        Money m;
        m.m_units = units;
        return m;
    }
    // The decimal text of a number: optional sign, digits, at most one
    // decimal point ('.' or the given one), optional exponent ("1e3"); more
    // than four decimals are rounded. Blanks around it are ignored; nullopt
    // for anything else, also for an empty text or an out-of-range value.
    static std::optional<Money> parse(QStringView text, QChar decimalPoint = QLatin1Char('.'));
    // The decimal value a stored double stands for (its shortest text),
    // rounded to four decimals; throws Error for a value out of range or not
    // a number.
    static Money fromDouble(double value);

    constexpr qint64 units() const { return m_units; }
    // The double nearest to the value: what the database stores.
    double toDouble() const;
    // "1234.5", "-0.0001", "0": C-locale digits, no trailing zeros.
    QString toString() const;
    // With exactly `decimals` (0..4) digits after the point, rounded.
    QString toString(int decimals) const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr auto operator<=>(const Money&) const = default;

    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const;
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }
    // Product, rounded to four decimals.
    Money operator*(Money other) const;
    // Quotient, rounded to four decimals; throws Error on a zero divisor.
    Money operator/(Money other) const;
    // a * b / c with one rounding at the end (percentages: n * p / 100).
    static Money mulDiv(Money a, Money b, Money c);
    // Rounded to `decimals` (0..4) decimals by the same rule.
    Money rounded(int decimals) const;

private:
    qint64 m_units = 0;
};

} // namespace vcrm
