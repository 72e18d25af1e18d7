/*
 * Turns values into the text that report expressions print: amounts in words in three languages,
 * seconds as a clock text, month names and replaced substrings. An amount passes through
 * sumByString, which turns it into whole units of 1/10000, splits these into a whole part and a
 * fraction, and has numberToWords spell the whole part group by group through tripletToWords. The
 * language is only a choice of WordTables, so the exported functions at the end pick a table and
 * share the same steps. Nothing is kept between calls; the time separator and month name follow
 * the default QLocale at the moment of the call.
 */
#include "reports/ReportFunctions.h"

#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/MathUtil.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace vcrm {

namespace {

// One language's words. Every word carries its trailing blank; index 0 of the
// 1-based tables is never used.
struct WordTables
{
    // Runs up to 19 because the teens are single words; hence the first two entries of tens are
    // never read, and 15 is found whole at index 15.
    const char* units[20];
    // Replaces units for 1 and 2 only; from 3 up both genders share the units table.
    const char* feminine[3];
    const char* tens[10];
    const char* hundreds[10];
    const char* thousands[4]; // by form 1..3
    const char* millions[4];
    const char* billions[4];
    const char* minus;
};

const WordTables kRussian = {
    {"", "один ", "два ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять ",
     "десять ", "одиннадцать ", "двенадцать ", "тринадцать ", "четырнадцать ", "пятнадцать ",
     "шестнадцать ", "семнадцать ", "восемнадцать ", "девятнадцать "},
    {"", "одна ", "две "},
    {"", "", "двадцать ", "тридцать ", "сорок ", "пятьдесят ", "шестьдесят ", "семьдесят ",
     "восемьдесят ", "девяносто "},
    {"", "сто ", "двести ", "триста ", "четыреста ", "пятьсот ", "шестьсот ", "семьсот ",
     "восемьсот ", "девятьсот "},
    {"", "тысяча ", "тысячи ", "тысяч "},
    {"", "миллион ", "миллиона ", "миллионов "},
    {"", "миллиард ", "миллиарда ", "миллиардов "},
    "минус ",
};

// Ukrainian spelling: "вісімнадцять", "п'ятдесят", "мільйон(и, ів)" and
// "мільярди" (the old table had Russian-like misspellings).
const WordTables kUkrainian = {
    {"", "один ", "два ", "три ", "чотири ", "п'ять ", "шість ", "сім ", "вісім ", "дев'ять ",
     "десять ", "одинадцять ", "дванадцять ", "тринадцять ", "чотирнадцять ", "п'ятнадцять ",
     "шістнадцять ", "сімнадцять ", "вісімнадцять ", "дев'ятнадцять "},
    {"", "одна ", "дві "},
    {"", "", "двадцять ", "тридцять ", "сорок ", "п'ятдесят ", "шістдесят ", "сімдесят ",
     "вісімдесят ", "дев'яносто "},
    {"", "сто ", "двісті ", "триста ", "чотириста ", "п'ятсот ", "шістсот ", "сімсот ",
     "вісімсот ", "дев'ятсот "},
    {"", "тисяча ", "тисячі ", "тисяч "},
    {"", "мільйон ", "мільйони ", "мільйонів "},
    {"", "мільярд ", "мільярди ", "мільярдів "},
    "мінус ",
};

// English counts take the singular after a number ("two million").
const WordTables kEnglish = {
    {"", "one ", "two ", "three ", "four ", "five ", "six ", "seven ", "eight ", "nine ", "ten ",
     "eleven ", "twelve ", "thirteen ", "fourteen ", "fifteen ", "sixteen ", "seventeen ",
     "eighteen ", "nineteen "},
    {"", "one ", "two "},
    {"", "", "twenty ", "thirty ", "forty ", "fifty ", "sixty ", "seventy ", "eighty ", "ninety "},
    {"", "one hundred ", "two hundred ", "three hundred ", "four hundred ", "five hundred ",
     "six hundred ", "seven hundred ", "eight hundred ", "nine hundred "},
    {"", "thousand ", "thousand ", "thousand "},
    {"", "million ", "million ", "million "},
    {"", "billion ", "billion ", "billion "},
    "minus ",
};

constexpr qint64 kBillion = 1000000000LL;
// Exclusive bound: 999 999 999 999 is the largest amount in words, which keeps the billions group
// within the three digits tripletToWords accepts. A higher bound would need another noun table and
// group.
constexpr qint64 kWordsLimit = 1000LL * kBillion; // the tables end with billions

// Peels off the hundreds, then the tens, and reads the rest as one word. 342 gives hundreds[3],
// tens[4] and units[2]; 115 gives hundreds[1] and units[15], as 15 is below 20 and skips the tens.
// The blanks inside the words join the pieces, so the result ends in a blank unless it is empty,
// as for 0.
QString tripletToWords(const WordTables& t, int value, bool feminine, int& form)
{
    if (value < 0 || value > 999)
        throw Error(TranslateText(QStringLiteral("msgAmountTooLargeForWords"), QString::number(value)));
    QString words;
    int v = value;
    if (v >= 100) {
        words += QString::fromUtf8(t.hundreds[v / 100]);
        v %= 100;
    }
    if (v >= 20) {
        words += QString::fromUtf8(t.tens[v / 10]);
        v %= 10;
    }
    if (v > 0)
        words += QString::fromUtf8(feminine && v <= 2 ? t.feminine[v] : t.units[v]);
    // v is now what is left for the last word, 0 to 19, and it alone decides the noun: 21 leaves 1
    // (form 1), 112 leaves 12 (form 3, not 2), 40 leaves 0 (form 3).
    form = v == 1 ? 1 : (v >= 2 && v <= 4 ? 2 : 3);
    return words;
}

QString numberToWords(const WordTables& t, qint64 amount, const QString& currency)
{
    if (amount == 0)
        return QString();
    // Checked before the sign is dropped, because negating the smallest qint64 would overflow.
    if (amount <= -kWordsLimit || amount >= kWordsLimit)
        throw Error(TranslateText(QStringLiteral("msgAmountTooLargeForWords"), QString::number(amount)));
    QString words = amount < 0 ? QString::fromUtf8(t.minus) : QString();
    qint64 a = amount < 0 ? -amount : amount;
    int form = 3;
    // Largest scale first, as each step leaves its remainder to the next. Thousands are feminine
    // here: 2000 is "две тысячи", but 2000000 is "два миллиона".
    const struct { qint64 scale; const char* const* nouns; bool feminine; } groups[] = {
        {kBillion, t.billions, false}, {1000000, t.millions, false}, {1000, t.thousands, true}};
    for (const auto& g : groups) {
        // An empty group is skipped together with its noun: 5000007 gives five million and then
        // seven, with no thousands.
        if (a >= g.scale) {
            words += tripletToWords(t, int(a / g.scale), g.feminine, form);
            words += QString::fromUtf8(g.nouns[form]);
            a %= g.scale;
        }
    }
    if (a > 0)
        words += tripletToWords(t, int(a), true, form);
    // The currency word follows every non-zero amount, also a round one.
    return words + currency;
}

// The amount as the platform's fixed-point currency: units of 1/10000, halves
// rounded to even.
qint64 toCurrencyUnits(const QVariant& amount)
{
    bool ok = false;
    // QVariant reads text with a decimal point first; text it refuses is read again by the default
    // locale's rules, so "1,5" works where the comma is the decimal sign.
    double value = amount.toDouble(&ok);
    if (!ok && amount.typeId() == QMetaType::QString)
        value = QLocale().toDouble(amount.toString().trimmed(), &ok);
    // Infinity and NaN can convert with ok set, so they need a test of their own; llround has no
    // meaningful result for them.
    if (!ok || !std::isfinite(value))
        throw Error(TranslateText(QStringLiteral("msgNotANumber"), amount.toString()));
    // Must come before the scaling: below 10^12 the product stays within about 10^16, which fits a
    // qint64.
    if (std::fabs(value) >= double(kWordsLimit))
        throw Error(TranslateText(QStringLiteral("msgAmountTooLargeForWords"), amount.toString()));
    return std::llround(bankersRound(value, 4) * 10000.0);
}

// The digits after the currency word. A zero fraction is "0"; a fraction in
// whole hundredths is their number (0.5 -> "50", 0.45 -> "45", 0.05 -> "5");
// a finer one keeps its digits as written (0.125 -> "125", 0.015 -> "015",
// 0.0001 -> "0001"), so that it never reads like a coarser amount.
QString fractionDigits(qint64 units)
{
    // The magnitude is taken first because % keeps the sign: -1.25 is -12500 units, and its
    // fraction is 2500.
    const qint64 fraction = (units < 0 ? -units : units) % 10000;
    if (fraction % 100 == 0)
        return QString::number(fraction / 100);
    QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
    // Stops before the text is empty, since a fraction that is no multiple of 100 has a non-zero
    // digit.
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return digits;
}

QVariant sumByString(const WordTables& t, const QVariant& amount, const QVariant& currency,
                     const QVariant& tail)
{
    // A missing amount or a blank text gives an invalid QVariant, not zero; the currency word and
    // tail are dropped with it.
    if (!amount.isValid() || amount.isNull() || (amount.typeId() == QMetaType::QString && amount.toString().trimmed().isEmpty()))
        return QVariant();
    const qint64 units = toCurrencyUnits(amount);
    const qint64 whole = units / 10000; // toward zero
    QString text = numberToWords(t, whole, currency.toString());
    // The sign would be lost between -1 and 0, where whole is 0 and numberToWords returns nothing:
    // -0.5 gives the minus word and "50".
    if (units < 0 && whole == 0)
        text = QString::fromUtf8(t.minus);
    text += fractionDigits(units);
    return QVariant(text + tail.toString()); // a Null tail adds nothing
}

QChar timeSeparator()
{
    // Takes the first character of the short time pattern that is neither a letter nor a blank:
    // "HH:mm" gives the colon, "H.mm" the dot.
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    for (const QChar c : format) {
        if (!c.isLetter() && !c.isSpace())
            return c;
    }
    return u':';
}

} // namespace

QString SecondsToHourText(qint64 Seconds)
{
    // Works on the magnitude and puts the sign in front, so no part gets a sign of its own. 3725
    // seconds make m = 62 and h = 1, then 62 - 60 = 2 minutes and 3725 - 3720 = 5 seconds:
    // "01:02:05" with a colon.
    const bool negative = Seconds < 0;
    const qint64 s = negative ? -Seconds : Seconds;
    const qint64 m = s / 60;
    const qint64 h = m / 60;
    const QChar sep = timeSeparator();
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return (negative ? QStringLiteral("-") : QString()) + two(h) + sep + two(m - 60 * h) + sep
           + two(s - 60 * m);
}

QString StringReplace(const QString& Text, const QString& OldText, const QString& NewText)
{
    // QString::replace with an empty search text would insert NewText around every character.
    if (OldText.isEmpty())
        return Text;
    QString result = Text;
    return result.replace(OldText, NewText, Qt::CaseSensitive);
}

QString MonthByNumber(const QVariant& Number)
{
    const QString text = Number.toString().trimmed();
    if (text.isEmpty())
        return QString();
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok)
        throw Error(TranslateText(QStringLiteral("msgNotANumber"), text));
    // Zero counts as no month and has to be taken out before the range check, which would reject
    // it.
    if (n == 0)
        return QString();
    if (n < 1 || n > 12)
        throw Error(TranslateText(QStringLiteral("msgInvalidMonthNumber"), text));
    // The standalone form is the one for a month without a day: in Russian "март", not "марта".
    return QLocale().standaloneMonthName(n, QLocale::LongFormat);
}

QString TripletToWordsRussian(int Value, bool Feminine, int& Form)
{
    return tripletToWords(kRussian, Value, Feminine, Form);
}

// Feminine changes nothing here, as the English table has the same words for both genders; Form is
// still set by the same rule.
QString TripletToWordsEnglish(int Value, bool Feminine, int& Form)
{
    return tripletToWords(kEnglish, Value, Feminine, Form);
}

QString TripletToWordsUkrainian(int Value, bool Feminine, int& Form)
{
    return tripletToWords(kUkrainian, Value, Feminine, Form);
}

QString NumberToWordsRussian(qint64 Amount, const QString& Currency)
{
    return numberToWords(kRussian, Amount, Currency);
}

QString NumberToWordsEnglish(qint64 Amount, const QString& Currency)
{
    return numberToWords(kEnglish, Amount, Currency);
}

QString NumberToWordsUkrainian(qint64 Amount, const QString& Currency)
{
    return numberToWords(kUkrainian, Amount, Currency);
}

QVariant SumByString(const QVariant& Amount, const QVariant& Currency, const QVariant& Tail)
{
    return sumByString(kRussian, Amount, Currency, Tail);
}

QVariant SumByStringEng(const QVariant& Amount, const QVariant& Currency, const QVariant& Tail)
{
    return sumByString(kEnglish, Amount, Currency, Tail);
}

QVariant SumByStringUkr(const QVariant& Amount, const QVariant& Currency, const QVariant& Tail)
{
    return sumByString(kUkrainian, Amount, Currency, Tail);
}

} // namespace vcrm
