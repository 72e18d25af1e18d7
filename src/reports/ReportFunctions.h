#pragma once

#include <QString>
#include <QVariant>

namespace vcrm {

// The functions report templates call by name (SECTOHOUR, STRINGREPLACE,
// MONTHBYNUMBER, SUMBYSTRING, SUMBYSTRINGENG, SUMBYSTRINGUKR). Errors (a month
// outside 1 to 12, a text that is no number, an amount above what the word
// tables can say) are thrown as Error for the report engine to report.

// "hh:mm:ss" with the locale's time separator; hours above 99 get more digits.
QString SecondsToHourText(qint64 Seconds);
// Every occurrence of OldText replaced by NewText, case-sensitive.
QString StringReplace(const QString& Text, const QString& OldText, const QString& NewText);
// The full month name in the current locale; empty for 0 (and for Null or an
// empty text).
QString MonthByNumber(const QVariant& Number);

// Words of one group of three digits (0 to 999). Feminine selects the feminine
// words for 1 and 2; Form receives the noun form that follows the group:
// 1 (one), 2 (two to four), 3 (five and more, 0, 11 to 19).
QString TripletToWordsRussian(int Value, bool Feminine, int& Form);
QString TripletToWordsEnglish(int Value, bool Feminine, int& Form);
QString TripletToWordsUkrainian(int Value, bool Feminine, int& Form);

// A whole amount (below 10^12 in magnitude) in words followed by the currency
// word; empty for 0. Negative amounts are preceded by the word for minus.
QString NumberToWordsRussian(qint64 Amount, const QString& Currency);
QString NumberToWordsEnglish(qint64 Amount, const QString& Currency);
QString NumberToWordsUkrainian(qint64 Amount, const QString& Currency);

// The amount in words with the currency word, then the fraction's digits (at
// least two: 21.5 gives "50", 0.05 gives "05", a whole amount "00"), then Tail.
// A Null amount gives Null.
QVariant SumByString(const QVariant& Amount, const QVariant& Currency, const QVariant& Tail);
QVariant SumByStringEng(const QVariant& Amount, const QVariant& Currency, const QVariant& Tail);
QVariant SumByStringUkr(const QVariant& Amount, const QVariant& Currency, const QVariant& Tail);

} // namespace vcrm
