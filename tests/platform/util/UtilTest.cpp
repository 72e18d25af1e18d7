/*
 * Checks small conversion helpers: Windows colour numbers, dates, rounding, integer scaling and
 * the exception that stands for a cancelled operation. Dates reach QDateTime by three routes, a
 * count of days, stored text and typed text with a format, and on each of them unusable input
 * comes back as an invalid value. Most tests walk a table and name the current row through
 * SCOPED_TRACE, so a failure tells which row broke.
 */
#include "platform/util/Colors.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"
#include "platform/util/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vcrm;

TEST(Colors, WindowsValueIsBlueInHighByte)
{
    EXPECT_EQ(colorFromWin(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromWin(0xFF0000), QColor(0, 0, 255));
    // The low byte is red: 0x123456 splits into blue 0x12, green 0x34 and red 0x56.
    EXPECT_EQ(colorFromWin(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(colorToWin(QColor(0x56, 0x34, 0x12)), 0x123456);
    // system colours come from the palette, never garbage from the high bits
    EXPECT_TRUE(colorFromWin(WinColors::BtnFace).isValid());
}

TEST(DayCountDates, RoundTripsAroundTheEpoch)
{
    struct Case { const char* name; double days; QDateTime when; };
    // Below zero the whole part counts days back and the fraction still counts forward from
    // midnight. So -1.25 is 29 December at 06:00, where plain subtraction would give 28 December
    // at 18:00.
    const Case cases[] = {
        {"epoch", 0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {"noon", 2.5, QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
        {"modern", 45000.25, QDateTime(QDate(2023, 3, 15), QTime(6, 0))},
        {"before epoch keeps a positive fraction", -1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(daysToDateTime(c.days), c.when);
        EXPECT_DOUBLE_EQ(dateTimeToDays(c.when), c.days);
    }
    // a fraction that rounds up to a full day moves to the next midnight
    EXPECT_EQ(daysToDateTime(1.9999999999), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
}

TEST(StoredDates, OneTextFormatAndTolerantReading)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    EXPECT_EQ(dateTimeToStored(when), QStringLiteral("2024-02-29 23:59:58"));
    EXPECT_EQ(storedToDateTime(QStringLiteral("2024-02-29 23:59:58")), when);
    // A T between date and time is accepted as well as a blank, and a date alone means midnight.
    EXPECT_EQ(storedToDateTime(QStringLiteral("2024-02-29T23:59:58")), when);
    EXPECT_EQ(storedToDateTime(QStringLiteral("2024-02-29")), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    EXPECT_FALSE(storedToDateTime(QString()).isValid());
    EXPECT_FALSE(storedToDateTime(QStringLiteral("not a date")).isValid());
    EXPECT_FALSE(variantToDateTime(QVariant()).isValid());
    EXPECT_EQ(dateTimeToStored(QDateTime()), QString());
}

TEST(DateTimeUtil, StoredFormReadByHandAgreesWithTheGeneralParser)
{
    // Texts of the stored length: the quick reading must give what the
    // general parser gives, and leave every doubtful one to it.
    const char* texts[] = {"2030-03-04 07:05:09", "1899-12-30 00:00:00", "2024-02-29 23:59:59",
                           "2023-02-29 10:00:00", "2030-13-01 10:00:00", "2030-03-04 24:00:00",
                           "2030-03-04 10:60:00", "2030-0a-04 10:00:00", "2030/03/04 10:00:00",
                           " 2030-03-04 10:00:00 ", "+030-03-04 10:00:00"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const QString t = QString::fromLatin1(text);
        // The expected value comes from Qt's own parser, trying the stored format, ISO,
        // milliseconds and then no seconds; the first valid result wins. Changing the formats that
        // storedToDateTime accepts means changing this chain too.
        QDateTime expected = QDateTime::fromString(t.trimmed(), QLatin1String(kStoredDateTimeFormat));
        if (!expected.isValid())
            expected = QDateTime::fromString(t.trimmed(), Qt::ISODateWithMs);
        if (!expected.isValid())
            expected = QDateTime::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!expected.isValid())
            expected = QDateTime::fromString(t.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm"));
        const QDateTime read = storedToDateTime(t);
        EXPECT_EQ(read.isValid(), expected.isValid());
        // Rows such as 2023-02-29, a day that does not exist, have no value to compare; for them
        // agreeing on validity is enough.
        if (expected.isValid()) {
            EXPECT_EQ(read, expected);
        }
    }
}

TEST(Rounding, HalvesGoToEven)
{
    EXPECT_EQ(bankersRound(0.5), 0);
    EXPECT_EQ(bankersRound(1.5), 2);
    EXPECT_EQ(bankersRound(2.5), 2);
    EXPECT_EQ(bankersRound(-2.5), -2);
    EXPECT_EQ(bankersRound(2.6), 3);
    // The double nearest to 2.675 lies slightly below it, yet it must count as a half: 267.5 goes
    // to the even 268, and 266.5 in the next check to the even 266.
    EXPECT_DOUBLE_EQ(bankersRound(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(bankersRound(2.665, 2), 2.66);
    EXPECT_DOUBLE_EQ(bankersRound(100.0 * 1.0, 0), 100.0);
}

TEST(MulDiv, RoundsAndGuardsZero)
{
    EXPECT_EQ(mulDiv(10, 3, 4), 8);      // 7.5 -> 8
    EXPECT_EQ(mulDiv(-10, 3, 4), -8);
    // The product is 2 to the power 33, so it needs a 64-bit intermediate although the result fits
    // in 32 bits.
    EXPECT_EQ(mulDiv(1 << 30, 8, 16), 1 << 29); // no 32-bit overflow
    // A zero divisor gives -1 instead of a division fault.
    EXPECT_EQ(mulDiv(5, 5, 0), -1);
}

TEST(Errors, AbortIsNotAnError)
{
    // Handlers are tried in order, so if Abort derived from Error the first one would catch it and
    // fail the test. Returning from abortOperation without throwing fails as well.
    try {
        abortOperation();
        FAIL();
    } catch (const Error&) {
        FAIL() << "Abort must pass a guard that shows Errors";
    } catch (const Abort&) {
    }
    const Error e(QStringLiteral("Нет связи"));
    // The Cyrillic text shows that what() carries UTF-8 and loses no letters.
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Нет связи"));
}

// A two-digit year takes the century that puts it nearest today: the current
// year -50 .. +49. The formats are explicit so the machine's locale does not
// matter.
TEST(TypedDates, TwoDigitYearsAreReadAsNineteenHundreds)
{
    const int year = QDate::currentDate().year();
    // Pads with a zero, so a year ending in 05 is typed as 05 and not as 5, which yy would not
    // match.
    const auto twoDigits = [](int y) { return QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0')); };
    const QString format = QStringLiteral("dd.MM.yy");
    struct Case { const char* name; QString text; QDate expected; };
    // The two ends of the window are neighbours as typed but a century apart as read: with 2030 as
    // the current year, 79 means 2079 and 80 means 1980. A default QDate stands for text that must
    // not be read.
    const Case cases[] = {
        {"this year", "05.03." + twoDigits(year), QDate(year, 3, 5)},
        {"49 years ahead", "05.03." + twoDigits(year + 49), QDate(year + 49, 3, 5)},
        {"50 years back", "05.03." + twoDigits(year - 50), QDate(year - 50, 3, 5)},
        {"a leap day of a century year", "29.02.00", QDate(2000, 2, 29)},
        {"four digits stay as typed", "05.03.1931", QDate()}, // "yy" takes two digits only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseTypedDateTime(c.text, format, QStringLiteral("HH:mm")).date(), c.expected);
    }
    EXPECT_EQ(parseTypedDateTime(QStringLiteral("05.03.1931"), QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm")),
              QDateTime(QDate(1931, 3, 5), QTime(0, 0)));
    // Here the month comes first and the time follows after a blank, read by its own format.
    EXPECT_EQ(parseTypedDateTime("7/4/" + twoDigits(year + 1) + " 10:30", QStringLiteral("M/d/yy"),
                                 QStringLiteral("HH:mm")),
              QDateTime(QDate(year + 1, 7, 4), QTime(10, 30)));
    EXPECT_FALSE(parseTypedDateTime(QStringLiteral("31.02.24"), format, QStringLiteral("HH:mm")).isValid());
    EXPECT_FALSE(parseTypedDateTime(QStringLiteral("next week"), format, QStringLiteral("HH:mm")).isValid());
}

// The short forms a language's format allows are read as well: numbers
// without their leading zero, a two-digit year and digits alone in the
// format's order; anything else stays unreadable.
TEST(TypedDates, ShortFormsAndDigitsAloneAreRead)
{
    const QString ru = QStringLiteral("dd.MM.yyyy");
    const QString en = QStringLiteral("dd/MM/yyyy");
    const QString time = QStringLiteral("HH:mm");
    struct Case { const char* name; QString format; QString text; QDateTime expected; };
    // Digits alone are cut up in the order of the format: 200526 is day 20, month 05, year 26, and
    // 200520261430 adds 14:30 after a four-digit year. Seven digits fit neither year length. Empty
    // braces expect an invalid QDateTime.
    const Case cases[] = {
        {"full form", ru, "10.05.2026", {QDate(2026, 5, 10), QTime(0, 0)}},
        {"no leading zeros", ru, "1.5.2024", {QDate(2024, 5, 1), QTime(0, 0)}},
        {"two-digit year", ru, "1.5.24", {QDate(2024, 5, 1), QTime(0, 0)}},
        {"with a short time", ru, "1.5.24 9:05", {QDate(2024, 5, 1), QTime(9, 5)}},
        {"eight digits", ru, "20052026", {QDate(2026, 5, 20), QTime(0, 0)}},
        {"six digits", ru, "200526", {QDate(2026, 5, 20), QTime(0, 0)}},
        {"twelve digits", ru, "200520261430", {QDate(2026, 5, 20), QTime(14, 30)}},
        {"English short form", en, "1/5/24", {QDate(2024, 5, 1), QTime(0, 0)}},
        {"another separator", en, "1.5.24", {}},
        {"no year", ru, "1.5", {}},
        {"three-digit year", ru, "1.5.202", {}},
        {"seven digits", ru, "2005202", {}},
        {"no such day", ru, "31022024", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseTypedDateTime(c.text, c.format, time), c.expected);
    }
    // Letter case matters: MM is the month and mm the minutes, and each is shortened in its own
    // place.
    EXPECT_EQ(shortestTypedFormat(ru), QStringLiteral("d.M.yy"));
    EXPECT_EQ(shortestTypedFormat(QStringLiteral("dd.MM.yyyy HH:mm")), QStringLiteral("d.M.yy H:m"));
}

TEST(DayCountDates, NotANumberOrInfinityIsUndefinedBehaviour)
{
    // Converting a NaN, an infinity or a double beyond the integer's range to an integer is
    // undefined in C++, so such values must be refused before the conversion. 1e300 is finite and
    // still far too large.
    const double cases[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (double days : cases) {
        SCOPED_TRACE(days);
        EXPECT_FALSE(daysToDateTime(days).isValid());
        EXPECT_FALSE(variantToDateTime(QVariant(days)).isValid());
    }
}
