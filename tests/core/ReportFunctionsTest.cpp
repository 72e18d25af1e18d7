/*
 * Checks the report functions that spell amounts in Russian, English and Ukrainian, format
 * seconds, name months and replace text. The amounts sit in a table run by one loop, which calls
 * the function given in each row and compares its text with a UTF-8 literal. Two more tests cover
 * what the table leaves out: null, zero, oversized and unreadable amounts, and the converters for
 * three-digit groups. The last test pins the default locale first, because month names depend on
 * it.
 */
#include "reports/ReportFunctions.h"
#include "platform/util/Error.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

using SumFunction = QVariant (*)(const QVariant&, const QVariant&, const QVariant&);

struct SumCase
{
    const char* name;
    SumFunction fn;
    QVariant amount;
    const char* expected;
};

// Keeps the locale fixed so the separators the functions read are known.
struct LocaleScope
{
    // Takes the default locale in force before the constructor body replaces it, since members are
    // initialised first; nested scopes therefore unwind in order.
    QLocale saved;
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(saved); }
};

} // namespace

TEST(AmountInWords, ThreeLanguages)
{
    // The spaces belong to the arguments, as words, currency and tail are joined as given. For
    // 0.75 the whole part and CUR drop out, and the tail's own leading space gives "75 cents".
    const QVariant cur(QStringLiteral("CUR ")), tail(QStringLiteral(" cents"));
    const SumCase cases[] = {
        // the last group takes the feminine forms
        {"ru 1001", SumByString, 1001, "одна тысяча одна CUR 0 cents"},
        {"ru 2 002", SumByString, 2002, "две тысячи две CUR 0 cents"},
        {"ru 5 000 (round amounts keep the currency word)", SumByString, 5000, "пять тысяч CUR 0 cents"},
        {"ru 11 and teens take the plural", SumByString, 11000, "одиннадцать тысяч CUR 0 cents"},
        {"ru millions are masculine", SumByString, 2000000, "два миллиона CUR 0 cents"},
        {"ru 21 million", SumByString, 21000000, "двадцать один миллион CUR 0 cents"},
        {"ru 999 999 999 999", SumByString, 999999999999.0,
         "девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов девятьсот "
         "девяносто девять тысяч девятьсот девяносто девять CUR 0 cents"},
        {"ru above 2^31", SumByString, 3000000000.0, "три миллиарда CUR 0 cents"},
        {"ru fraction only", SumByString, 0.75, "75 cents"},
        {"ru 0.05 is five hundredths", SumByString, 0.05, "5 cents"},
        {"ru 0.5 is fifty hundredths", SumByString, 1.5, "одна CUR 50 cents"},
        {"ru 0.015 keeps its zero", SumByString, 0.015, "015 cents"},
        {"ru a ten-thousandth", SumByString, 7.0001, "семь CUR 0001 cents"},
        {"ru below a ten-thousandth rounds away", SumByString, 7.00004, "семь CUR 0 cents"},
        {"ru 0.125", SumByString, 0.125, "125 cents"},
        {"ru currency rounding halves to even", SumByString, 1.00005, "одна CUR 0 cents"},
        {"ru negative", SumByString, -2.5, "минус две CUR 50 cents"},
        {"ru text amount", SumByString, QStringLiteral("345"), "триста сорок пять CUR 0 cents"},
        {"en two million", SumByStringEng, 2000000, "two million CUR 0 cents"},
        {"en 1 234 567", SumByStringEng, 1234567,
         "one million two hundred thirty four thousand five hundred sixty seven CUR 0 cents"},
        {"en 19.9", SumByStringEng, 19.9, "nineteen CUR 90 cents"},
        {"uk 21.5", SumByStringUkr, 21.5, "двадцять одна CUR 50 cents"},
        {"uk spelling", SumByStringUkr, 18050000,
         "вісімнадцять мільйонів п'ятдесят тисяч CUR 0 cents"},
        {"uk 2 billion 2 million", SumByStringUkr, 2002000000.0, "два мільярди два мільйони CUR 0 cents"},
    };
    for (const SumCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(c.amount, cur, tail).toString(), QString::fromUtf8(c.expected));
    }
}

TEST(AmountInWords, BadInput)
{
    const QVariant cur(QStringLiteral("CUR ")), tail(QStringLiteral("!"));
    EXPECT_FALSE(SumByString(QVariant(), cur, tail).isValid()); // Null in, Null out
    // A null text counts as no amount, although the QVariant made from it is valid.
    EXPECT_FALSE(SumByStringEng(QString(), cur, tail).isValid());
    EXPECT_EQ(SumByString(12, cur, QVariant()).toString(), QStringLiteral("двенадцать CUR 0"));
    // Zero has no words, so the currency goes too and only the digit and the tail stay.
    EXPECT_EQ(SumByString(0, cur, tail).toString(), QStringLiteral("0!"));
    // One more than 999999999999, which the table above accepts: the words stop at billions.
    EXPECT_THROW(SumByString(1e12, cur, tail), Error);
    EXPECT_THROW(SumByString(-1e15, cur, tail), Error);
    EXPECT_THROW(SumByString(QStringLiteral("twelve"), cur, tail), Error);
    // The operand is widened before the shift, as an int cannot hold 2^62.
    EXPECT_THROW(NumberToWordsEnglish(qint64(1) << 62, QString()), Error);
}

TEST(AmountInWords, TripletForms)
{
    // form tells which noun form follows the number: 1 after one, 2 after two to four, 3
    // otherwise. So 342 ends in two and gives 2, while 11 and 0 give 3.
    struct Case { int value; bool feminine; const char* words; int form; };
    const Case cases[] = {
        {1, false, "один ", 1}, {1, true, "одна ", 1},   {2, true, "две ", 2},
        {4, false, "четыре ", 2}, {5, false, "пять ", 3}, {11, false, "одиннадцать ", 3},
        {0, false, "", 3},        {100, false, "сто ", 3}, {342, true, "триста сорок две ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        int form = 0;
        EXPECT_EQ(TripletToWordsRussian(c.value, c.feminine, form), QString::fromUtf8(c.words));
        EXPECT_EQ(form, c.form);
    }
    int form = 0;
    EXPECT_THROW(TripletToWordsEnglish(1000, false, form), Error);
    EXPECT_EQ(NumberToWordsRussian(0, QStringLiteral("CUR ")), QString());
}

TEST(ReportFunctions, TimeMonthAndReplace)
{
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(SecondsToHourText(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(SecondsToHourText(0), QStringLiteral("00:00:00"));
    // 360000 / 3600 = 100: hours are neither wrapped at a day nor cut to two digits.
    EXPECT_EQ(SecondsToHourText(360000), QStringLiteral("100:00:00"));
    EXPECT_EQ(SecondsToHourText(-61), QStringLiteral("-00:01:01"));

    // Zero and null mean no month and give empty text; numbers outside 0 to 12 throw.
    EXPECT_EQ(MonthByNumber(0), QString());
    EXPECT_EQ(MonthByNumber(QVariant()), QString());
    EXPECT_EQ(MonthByNumber(QStringLiteral("3")), QStringLiteral("March"));
    EXPECT_EQ(MonthByNumber(12), QStringLiteral("December"));
    EXPECT_THROW(MonthByNumber(13), Error);
    EXPECT_THROW(MonthByNumber(-1), Error);
    EXPECT_THROW(MonthByNumber(QStringLiteral("May")), Error);
    {
        // Replaces the English locale only up to the end of this block. Lower case keeps the check
        // independent of how the locale data capitalises the month.
        LocaleScope russian(QLocale(QLocale::Russian, QLocale::Russia));
        EXPECT_EQ(MonthByNumber(1).toLower(), QString::fromUtf8("январь"));
    }

    EXPECT_EQ(StringReplace(QStringLiteral("a-b-A"), QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("x-b-A"));
    // An empty search text matches nothing, so the input comes back unchanged.
    EXPECT_EQ(StringReplace(QStringLiteral("ab"), QString(), QStringLiteral("x")), QStringLiteral("ab"));
}
