/*
 * Checks a decimal amount type that counts ten-thousandths in a 64-bit integer, so 1 is 10000
 * units. Text is parsed into units, the units go through arithmetic, and the results go back to
 * text and double. The tests share the helper M, which turns literals into amounts, so the
 * arithmetic checks rest on the parsing checked first.
 */
#include "platform/util/Error.h"
#include "platform/util/Money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vcrm;

namespace {
// Throws on unreadable text, so a mistyped literal ends its test with a message instead of reading
// an empty optional.
Money M(const char* text)
{
    const auto m = Money::parse(QString::fromLatin1(text));
    if (!m)
        throw std::runtime_error(std::string("not a number: ") + text);
    return *m;
}
} // namespace

TEST(Money, ParsesDecimalTextExactlyAndRoundsTheFifthDecimalAwayFromZero)
{
    struct Case { const char* text; qint64 units; };
    // 1.23455 is 12345.5 units and becomes 12346, while 1.23445 is 12344.5 and becomes 12345.
    // Rounding halves to even would give 12344 for the second.
    const Case cases[] = {
        {"0", 0},           {"1", 10000},          {"-2.5", -25000},      {"+.5", 5000},
        {"1.", 10000},      {" 12.3456 ", 123456}, {"0.00005", 1},        {"-0.00005", -1},
        {"0.000049999", 0}, {"1.23455", 12346},    {"1.23445", 12345},    {"2.675", 26750},
        {"1e3", 10000000},  {"2.5E-2", 250},       {"99999999999.9999", 999999999999999},
        {"000123.4500", 1234500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto m = Money::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->units(), c.units);
    }
    EXPECT_EQ(Money::parse(u"1,25", QLatin1Char(','))->units(), 12500);
    for (const char* bad : {"", " ", "abc", "1.2.3", "12a", "1e", "--1", ".", "1 000", "1e400"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Money::parse(QString::fromLatin1(bad)).has_value());
    }
}

TEST(Money, ArithmeticRoundsOnceAtTheFourthDecimal)
{
    EXPECT_EQ(M("0.1") + M("0.2"), M("0.3")); // the classic double failure
    EXPECT_EQ(M("1000") * M("2.5"), M("2500"));
    EXPECT_EQ(M("0.0001") * M("0.5"), M("0.0001"));   // the half goes away from zero
    EXPECT_EQ(M("-0.0001") * M("0.5"), M("-0.0001"));
    EXPECT_EQ(M("0.0001") * M("0.4999"), M("0"));
    EXPECT_EQ(M("10") / M("3"), M("3.3333"));
    EXPECT_EQ(M("20") / M("3"), M("6.6667"));
    EXPECT_EQ(M("27.5") / M("10"), M("2.75"));
    // one rounding for a percentage, not two
    EXPECT_EQ(Money::mulDiv(M("0.0003"), M("50"), M("100")), M("0.0002")); // 0.00015 rounds up
    EXPECT_EQ(Money::mulDiv(M("2250"), M("20"), M("100")), M("450"));
    EXPECT_EQ(M("1.23456789e2").rounded(2), M("123.46"));
    EXPECT_EQ(M("-2.345").rounded(2), M("-2.35"));
    EXPECT_THROW(M("1") / Money(), Error);
    EXPECT_THROW(Money::mulDiv(M("1"), M("1"), Money()), Error);
    // Adding 1 adds 10000 units, which passes the top of qint64; the sum must throw, not wrap
    // round to a negative amount.
    const Money huge = Money::fromUnits(std::numeric_limits<qint64>::max() - 1);
    EXPECT_THROW(huge + M("1"), Error);
    EXPECT_THROW(huge * M("2"), Error);
}

TEST(Money, TextAndDoubleRoundTripUpToFifteenDigits)
{
    struct Case { const char* text; const char* shown; const char* twoDecimals; };
    // Rounding to two decimals may carry through every digit, as in the 99999999999.9999 row, and
    // -0.0001 must lose its minus sign when it shows as 0.00.
    const Case cases[] = {
        {"0", "0", "0.00"},
        {"-0.0001", "-0.0001", "0.00"},
        {"1234.5", "1234.5", "1234.50"},
        {"2.675", "2.675", "2.68"},
        {"99999999999.9999", "99999999999.9999", "100000000000.00"},
        {"-99999999999.9999", "-99999999999.9999", "-100000000000.00"},
        {"12345678901.2345", "12345678901.2345", "12345678901.23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Money m = M(c.text);
        EXPECT_EQ(m.toString(), QString::fromLatin1(c.shown));
        EXPECT_EQ(m.toString(2), QString::fromLatin1(c.twoDecimals));
        EXPECT_EQ(Money::fromDouble(m.toDouble()), m);
    }
    // every fourth decimal near the top of the range comes back from a double
    for (qint64 u = 999999999990000; u <= 999999999999999; u += 7) {
        // The step of 7 shares no factor with 10, so the last digit takes all ten values.
        const Money m = Money::fromUnits(u);
        ASSERT_EQ(Money::fromDouble(m.toDouble()), m) << u;
    }
    // In double this sum is slightly above 0.3; rounding to whole units brings it to 3000.
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2), M("0.3"));
    EXPECT_THROW(Money::fromDouble(std::nan("")), Error);
    EXPECT_THROW(Money::fromDouble(1e300), Error);
}
