/*
 * Checks the library routines that scripts can call, by evaluating single expressions and
 * comparing the value or the class of the exception. Tables of LibCase rows go through eval, which
 * wraps an expression in a script function and runs it in an engine of its own; expectCases and
 * expectErrors walk the tables and carry on after a failure. Where a routine changes its argument,
 * as Inc, Delete and DecodeDate do, an expression is not enough and the test writes out a whole
 * script. Two tests look at the list of routine names instead of calling anything.
 */
#include "ScriptTestHost.h"

#include "platform/script/ScriptEngine.h"
#include "platform/util/DateTimeUtil.h"

#include <QLocale>

#include <limits>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// The Variant result leaves the expression's own type unchanged, so expected values can be
// numbers, text, Booleans or dates. Syntax is not checked separately, and a ScriptError passes
// through to the caller. The engine ends with this function, and objects made by a script go with
// their engine, so expressions should yield plain values.
QVariant eval(const QString& expression)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral("function Test: Variant; begin Result := ") + expression + QStringLiteral("; end;"));
    return engine.call(QStringLiteral("Test"));
}

// Has no name, since the expression itself serves as the label in failure messages.
struct LibCase
{
    const char* expression;
    QVariant expected;
};

// FloatToStr shows 15 significant digits, which is why 0.1 + 0.2 reads 0.3. FormatFloat and Format
// round by the decimal digits: 2.675 is stored slightly below that value and still gives 2.68.
// Halves go away from zero, so -1.25 becomes 1.3 in the section for negatives, unlike Round, which
// goes to the even neighbour. Positions in Copy and Pos count from 1, while the argument indexes
// in Format count from 0.
TEST(ScriptLibrary, StringAndNumberRoutines)
{
    QLocale::setDefault(QLocale::c());
    const LibCase cases[] = {
        {"IntToStr(-42)", QStringLiteral("-42")},
        {"StrToInt(' 17')", 17},
        {"StrToInt('$1F')", 31},
        {"StrToIntDef('x', 5)", 5},
        {"StrToIntDef('8', 5)", 8},
        {"FloatToStr(0.1 + 0.2)", QStringLiteral("0.3")},
        {"FloatToStr(1/3)", QStringLiteral("0.333333333333333")},
        {"FloatToStr(1e20)", QStringLiteral("1E20")},
        {"FloatToStr(100)", QStringLiteral("100")},
        {"StrToFloat('2.5') * 2", 5.0},
        {"FormatFloat('#,##0.00', 1234567.891)", QStringLiteral("1,234,567.89")},
        {"FormatFloat('0.00', 2.675)", QStringLiteral("2.68")},
        {"FormatFloat('0.##', 1.5)", QStringLiteral("1.5")},
        {"FormatFloat('000', 7)", QStringLiteral("007")},
        {"FormatFloat('0.0;(0.0)', -1.25)", QStringLiteral("(1.3)")},
        {"Format('%d items, %s, %.2f', [3, 'ok', 1.005])", QStringLiteral("3 items, ok, 1.01")},
        {"Format('%5d|%-4s|%x|%%', [42, 'ab', 255])", QStringLiteral("   42|ab  |FF|%")},
        {"Format('%1:s %0:s', ['a', 'b'])", QStringLiteral("b a")},
        {"Copy('abcdef', 2, 3)", QStringLiteral("bcd")},
        {"Copy('abc', 0, 2)", QStringLiteral("ab")},
        {"Copy('abc', 3)", QStringLiteral("c")},
        {"Copy('abc', 5, 1)", QString()},
        {"Pos('cd', 'abcdcd')", 3},
        {"Pos('x', 'abc')", 0},
        {"Length('hello')", 5},
        {"Trim('  a b '#9)", QStringLiteral("a b")},
        {"UpperCase('abc') + LowerCase('DEF')", QStringLiteral("ABCdef")},
        {"Ord('A') + Ord(True)", 66},
        {"Chr(65) + Chr(97)", QStringLiteral("Aa")},
        {"VarIsNull(Null) and VarIsEmpty(Unassigned) and not VarIsNull(0)", true},
    };
    for (const LibCase& c : cases) {
        SCOPED_TRACE(c.expression);
        QVariant result;
        // An exception is recorded and the loop goes on; result then stays invalid, so the
        // comparison after it fails for the same row too.
        EXPECT_NO_THROW(result = eval(QString::fromUtf8(c.expression)));
        EXPECT_EQ(result, c.expected) << result.toString().toStdString();
    }
}

// Expected texts are built with the same host helpers for the short date format, so the test does
// not depend on which format is set.
TEST(ScriptLibrary, DatesAreDayCountsShownInTheShortFormat)
{
    const QDate today = QDate::currentDate();
    EXPECT_EQ(eval(QStringLiteral("DateToStr(Date)")), QVariant(formatShortDate(today)));
    // Date is a whole number of days and Now adds the time as a fraction, so Now lies from Date up
    // to, but not including, Date + 1.
    EXPECT_EQ(eval(QStringLiteral("(Now >= Date) and (Now < Date + 1)")), QVariant(true));
    EXPECT_EQ(eval(QStringLiteral("Time < 1")), QVariant(true));
    const QString shown = formatShortDate(QDate(2024, 3, 5));
    EXPECT_EQ(eval(QStringLiteral("DateToStr(StrToDate('%1') + 1)").arg(shown)), QVariant(formatShortDate(QDate(2024, 3, 6))));
    // a date handed back to the host is a QDateTime
    EXPECT_EQ(eval(QStringLiteral("StrToDate('2024-03-05')")), QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
    // Half a day is twelve hours, so adding 0.5 to a date gives noon.
    EXPECT_EQ(eval(QStringLiteral("DateTimeToStr(StrToDate('2024-03-05') + 0.5)")),
              QVariant(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toString(shortDateFormat() + QStringLiteral(" HH:mm:ss"))));
    EXPECT_THROW(eval(QStringLiteral("StrToDate('not a date')")), ScriptError);
}

TEST(ScriptLibrary, RoutinesAreListedForTheObjectBrowser)
{
    const QStringList names = ScriptEngine::libraryRoutines();
    // The list is searched with case taken into account, so it must carry the spelling shown here,
    // although scripts may write the names in any case.
    for (const char* name : {"IntToStr", "FormatFloat", "ShowMessage", "VarIsNull", "Inc"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
}

// i goes 1, 2, 12, 9. The elements of a start at 0 after SetLength, so Inc(a[1], 5) makes 5, and
// the result is 9 * 100 + 5 = 905.
TEST(ScriptLibrary, IncAndDecWorkOnVariablesAndProperties)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral(
        "function Test: Integer; var i: Integer; a: array of Integer; begin i := 1; Inc(i); Inc(i, 10); Dec(i, 3);"
        " SetLength(a, 2); Inc(a[1], 5); Result := i * 100 + a[1]; end;"));
    EXPECT_EQ(engine.call(QStringLiteral("Test")), QVariant(905));
}

// Expected values from a Delphi-mode compiler; the text form (FloatToStr,
// IntToStr) keeps integer and floating results apart.
void expectCases(std::initializer_list<LibCase> cases)
{
    for (const LibCase& c : cases) {
        SCOPED_TRACE(c.expression);
        QVariant result;
        try {
            result = eval(QString::fromUtf8(c.expression));
        } catch (const ScriptError& e) {
            ADD_FAILURE() << e.message().toStdString();
            // The failure is already recorded, so the row is left without comparing an empty
            // result.
            continue;
        }
        EXPECT_EQ(result, c.expected) << result.toString().toStdString();
    }
}

// The class of the exception each expression raises.
void expectErrors(std::initializer_list<std::pair<const char*, const char*>> cases)
{
    // The class name has to match exactly. A handler in a script would also accept a descendant,
    // but here a related class counts as a failure.
    for (const auto& [expression, className] : cases) {
        SCOPED_TRACE(expression);
        try {
            eval(QString::fromUtf8(expression));
            // Reached only when eval returned normally, which for these expressions is the
            // failure.
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.className(), QString::fromUtf8(className)) << e.message().toStdString();
        }
    }
}

// The rounding row joins 2, 4, -2 and 0 into "24-20". Ceil goes up and Floor goes down also below
// zero: 3 * 10 + (-3) = 27. The square root of 2 to 15 digits ends in a zero, which is dropped, so
// 14 digits are shown.
TEST(ScriptLibrary, MathRoutines)
{
    QLocale::setDefault(QLocale::c());
    expectCases({
        // banker's rounding: halves go to the even neighbour
        {"IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Round(-2.5)) + IntToStr(Round(-0.5))", QStringLiteral("24-20")},
        {"Round(2.6) + Round(7)", 10},
        {"Trunc(-2.7)", -2},
        {"FloatToStr(Frac(-2.75))", QStringLiteral("-0.75")},
        {"FloatToStr(Int(-2.7))", QStringLiteral("-2")},
        {"IntToStr(Abs(-5))", QStringLiteral("5")},
        {"FloatToStr(Abs(-2.5))", QStringLiteral("2.5")},
        {"IntToStr(Sqr(7))", QStringLiteral("49")},
        {"FloatToStr(Sqr(1.5))", QStringLiteral("2.25")},
        {"FloatToStr(Sqrt(2))", QStringLiteral("1.4142135623731")},
        {"FloatToStr(Power(2, 10))", QStringLiteral("1024")},
        {"FloatToStr(Power(2, 0.5))", QStringLiteral("1.4142135623731")},
        {"Max(3, 7) + Min(3, 7)", 10},
        {"FloatToStr(Min(2.5, 1))", QStringLiteral("1")},
        {"Ceil(2.1) * 10 + Floor(-2.1)", 27},
        {"(Random(10) >= 0) and (Random(10) < 10) and (Random < 1) and (Random(0) = 0)", true},
        {"Odd(3) and not Odd(-4)", true},
        {"Succ('a') + Pred('c') + IntToStr(Pred(10))", QStringLiteral("bb9")},
        {"Succ(False)", true},
        {"Ord('A') + Ord(Chr(66))", 131},
        {"MaxInt", 2147483647},
    });
    // Round(1e30) fails because no 64-bit integer can hold the result. Succ and Pred raise at the
    // ends of their type instead of wrapping round.
    expectErrors({
        {"Sqrt(-1)", "EInvalidOp"},
        {"Round(1e30)", "EInvalidOp"},
        {"Ln(0)", "EInvalidOp"},
        {"Succ(True)", "ERangeError"},
        {"Pred(Chr(0))", "ERangeError"},
        {"Power(0, -1)", "EZeroDivide"},
    });
}

TEST(ScriptLibrary, TextRoutines)
{
    QLocale::setDefault(QLocale::c());
    expectCases({
        {"StringOfChar('*', 3) + StringOfChar('-', 0)", QStringLiteral("***")},
        {"QuotedStr('it''s')", QStringLiteral("'it''s'")},
        {"StringReplace('aAbAa', 'a', 'x', [])", QStringLiteral("xAbAa")},
        {"StringReplace('aAbAa', 'a', 'x', [rfReplaceAll])", QStringLiteral("xAbAx")},
        {"StringReplace('aAbAa', 'a', 'x', [rfReplaceAll, rfIgnoreCase])", QStringLiteral("xxbxx")},
        {"StringReplace('aAbAa', 'a', 'x', [rfIgnoreCase])", QStringLiteral("xAbAa")},
        {"StringReplace('abc', '', 'x', [rfReplaceAll])", QStringLiteral("abc")},
        {"IntToHex(255, 4) + ' ' + IntToHex(-1, 8) + ' ' + IntToHex(4096, 1)", QStringLiteral("00FF FFFFFFFF 1000")},
        {"BoolToStr(True) + BoolToStr(False) + BoolToStr(True, True)", QStringLiteral("-10True")},
        {"StrToBool('true') and not StrToBool('0') and StrToBool('2') and StrToBoolDef('x', True)", true},
        // UpperCase changes ASCII letters only; the Ansi forms every letter
        {"UpperCase('abc\u00e9') + LowerCase('ABC')", QStringLiteral("ABC\u00e9abc")},
        {"AnsiUpperCase('abc\u00e9') + AnsiLowerCase('\u00c9')", QStringLiteral("ABC\u00c9\u00e9")},
        {"IntToStr(CompareText('abc', 'ABD')) + IntToStr(CompareText('abc', 'ABC')) + IntToStr(CompareText('abcd', 'abc'))",
         QStringLiteral("-101")},
        {"CompareStr('a', 'B')", 31},
        {"SameText('Abc', 'aBC') and not SameText('a', 'b') and AnsiSameText('\u00c9', '\u00e9')", true},
        {"'[' + Trim('  a  ') + '][' + TrimLeft('  a  ') + '][' + TrimRight('  a  ') + ']'", QStringLiteral("[a][a  ][  a]")},
        {"IntToStr(Pos('b', 'abcb')) + IntToStr(PosEx('b', 'abcb', 3)) + IntToStr(PosEx('b', 'abcb', 5)) + IntToStr(PosEx('b', 'abcb', 0))",
         QStringLiteral("2400")},
        {"LeftStr('abcdef', 2) + RightStr('abcdef', 2) + MidStr('abcdef', 2, 3) + LeftStr('ab', 5)", QStringLiteral("abefbcdab")},
        {"VarToStr(Null) + VarToStr(12) + VarToStrDef(Null, 'none')", QStringLiteral("12none")},
    });
    expectErrors({
        {"StrToBool('yes')", "EConvertError"},
        {"StringOfChar('ab', 2)", "EVariantTypeCastError"},
    });
}

// Out-of-range positions differ between the two: Delete from position 0 changes nothing, while
// Insert at 0 puts the text in front and at 100 behind. A count reaching past the end is cut
// there.
TEST(ScriptLibrary, DeleteAndInsertChangeTheirVariable)
{
    const struct
    {
        const char* statement;
        const char* result;
    } cases[] = {
        {"Delete(s, 6, 6)", "Hello"},
        {"Delete(s, 0, 2)", "Hello World"},
        {"Delete(s, 10, 20)", "Hello Wor"},
        {"Insert('Big ', s, 7)", "Hello Big World"},
        {"Insert('X', s, 100)", "Hello WorldX"},
        {"Insert('X', s, 0)", "XHello World"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        ScriptEngine engine;
        engine.setScriptText(QStringLiteral("function Test: String; var s: String; begin s := 'Hello World'; %1; Result := s; end;")
                                 .arg(QLatin1String(c.statement)));
        EXPECT_EQ(engine.call(QStringLiteral("Test")), QVariant(QString::fromUtf8(c.result)));
    }
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral("procedure Test; begin Delete('abc', 1, 1); end;"));
    // The call is refused when the syntax is checked, before anything runs, because Delete needs a
    // variable to write back to.
    EXPECT_TRUE(engine.checkSyntax()) << "a constant is no variable";
}

// StrToInt keeps to 32 bits although Integer variables hold 64: 2147483648 is refused, and
// $FFFFFFFF is read as a bit pattern, giving -1. Blanks may stand before a number but not after
// it. The Def forms return their default for the same texts that make StrToInt raise, and for
// Null.
TEST(ScriptLibrary, IntegerTextIsReadStrictly)
{
    expectCases({
        {"StrToInt(' 12') + StrToInt('+5') + StrToInt('$10') + StrToInt('0x10')", 49},
        {"StrToInt('-2147483648')", qint64(-2147483648LL)},
        {"StrToInt('$FFFFFFFF')", -1},
        {"StrToIntDef('12 ', -1)", -1},
        {"StrToIntDef('2147483648', -1)", -1},
        {"StrToIntDef('', -1)", -1},
        {"StrToIntDef(Null, -1)", -1},
        {"StrToInt64('9223372036854775807')", std::numeric_limits<qint64>::max()},
        {"StrToInt64Def('9223372036854775808', 3)", 3},
    });
    expectErrors({
        {"StrToInt('12 ')", "EConvertError"},
        {"StrToInt('2147483648')", "EConvertError"},
        {"StrToInt('1e3')", "EConvertError"},
        {"StrToInt('-')", "EConvertError"},
        {"StrToInt('$')", "EConvertError"},
    });
}

// With g and e the precision counts significant digits, so %.3g of 1234.5678 is 1.23E3 and %.2e is
// 1.2E+003; with f and n it counts decimals.
TEST(ScriptLibrary, FormatPrecisionAndMismatches)
{
    QLocale::setDefault(QLocale::c());
    expectCases({
        {"Format('%.3g|%g|%.2e|%.1f|%.0n|%n|%8.3f', [1234.5678, 0.1, 1234.5678, 2.25, 1234567.5, 1234.5, 3.14159])",
         QStringLiteral("1.23E3|0.1|1.2E+003|2.3|1,234,568|1,234.50|   3.142")},
        {"Format('%.3g|%.2g|%g|%.4g', [0.000012345, 123456.0, 1e20, 2.5])", QStringLiteral("0.0000123|1.2E5|1E20|2.5")},
    });
    // Only the missing decimal part is checked, which leaves the currency sign and its place open.
    EXPECT_FALSE(eval(QStringLiteral("Format('%.0m', [12.25])")).toString().contains(QLatin1Char('.')));
    // %d does not round a real, and %f does not accept text that is no number; too few arguments
    // is an error as well.
    expectErrors({
        {"Format('%d', ['x'])", "EConvertError"},
        {"Format('%d', [1.5])", "EConvertError"},
        {"Format('%f', ['x'])", "EConvertError"},
        {"Format('%d %d', [1])", "EConvertError"},
    });
}

// Dates are day counts, so adding 0.75 means 18:00. DaysBetween counts full days in either order:
// 33 days less 0.75 is 32.25, giving 32. IncMonth and IncYear fall back to the last day of a
// shorter month. DayOfWeek starts with Sunday as 1, so a Tuesday is 3.
TEST(ScriptLibrary, DateRoutines)
{
    expectCases({
        {"FloatToStr(EncodeDate(2024, 2, 29)) + ' ' + FloatToStr(EncodeTime(12, 0, 0, 0))", QStringLiteral("45351 0.5")},
        {"FormatDateTime('yyyy-mm-dd hh:nn:ss', EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0))",
         QStringLiteral("2024-03-05 14:07:09")},
        {"FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1)) + ' ' + "
         "FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 3, 31), -1)) + ' ' + "
         "FormatDateTime('yyyy-mm-dd', IncYear(EncodeDate(2024, 2, 29)))",
         QStringLiteral("2024-02-29 2024-02-29 2025-02-28")},
        {"FloatToStr(IncDay(EncodeDate(2024, 2, 28), 2)) + ' ' + FloatToStr(IncDay(EncodeDate(2024, 2, 28)))",
         QStringLiteral("45352 45351")},
        {"IntToStr(DayOfWeek(EncodeDate(2024, 3, 5))) + IntToStr(DayOfWeek(EncodeDate(2024, 3, 3)))", QStringLiteral("31")},
        {"YearOf(EncodeDate(2024, 3, 5)) + MonthOf(EncodeDate(2024, 3, 5)) + DayOf(EncodeDate(2024, 3, 5))", 2032},
        {"DaysBetween(EncodeDate(2024, 3, 5), EncodeDate(2024, 2, 1) + 0.75)", 32},
        {"IsLeapYear(2000) and not IsLeapYear(1900)", true},
        {"TimeToStr(EncodeTime(9, 5, 3, 0))", QStringLiteral("09:05:03")},
        {"DateToStr(StrToDate(DateToStr(EncodeDate(2024, 12, 31)))) = DateToStr(EncodeDate(2024, 12, 31))", true},
    });
    expectErrors({
        {"EncodeDate(2023, 2, 29)", "EConvertError"},
        {"EncodeDate(2024, 13, 1)", "EConvertError"},
        {"EncodeTime(24, 0, 0, 0)", "EConvertError"},
    });
    // DecodeDate and DecodeTime write into their arguments, so variables are needed. 45351.75 is
    // 18:00 on day 45351, and the added time brings one second and 500 milliseconds.
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral(
        "function Test: String; var y, m, d, h, n, s, ms: Integer;"
        " begin DecodeDate(45351.75, y, m, d); DecodeTime(45351.75 + EncodeTime(0, 0, 1, 500), h, n, s, ms);"
        " Result := Format('%d-%d-%d %d:%d:%d.%d', [y, m, d, h, n, s, ms]); end;"));
    EXPECT_EQ(engine.call(QStringLiteral("Test")), QVariant(QStringLiteral("2024-2-29 18:0:1.500")));
}

TEST(ScriptLibrary, NewRoutinesAreListed)
{
    const QStringList names = ScriptEngine::libraryRoutines();
    for (const char* name : {"Round", "StringReplace", "EncodeDate", "FormatDateTime", "StrToBool", "Delete"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    QStringList unique = names;
    // removeDuplicates returns how many entries it took out, so 0 means that no routine is listed
    // twice. It changes the list, hence the copy.
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

} // namespace
