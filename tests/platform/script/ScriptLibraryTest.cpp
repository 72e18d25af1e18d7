#include "ScriptTestHost.h"

#include "platform/script/ScriptEngine.h"
#include "platform/util/DateTimeUtil.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

QVariant eval(const QString& expression)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral("function Test: Variant; begin Result := ") + expression + QStringLiteral("; end;"));
    return engine.call(QStringLiteral("Test"));
}

struct LibCase
{
    const char* expression;
    QVariant expected;
};

TEST(ScriptLibrary, StringAndNumberRoutines)
{
    QLocale::setDefault(QLocale::c());
    const LibCase cases[] = {
        {"IntToStr(-42)", QStringLiteral("-42")},
        {"StrToInt(' 17 ')", 17},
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
        EXPECT_NO_THROW(result = eval(QString::fromUtf8(c.expression)));
        EXPECT_EQ(result, c.expected) << result.toString().toStdString();
    }
}

TEST(ScriptLibrary, DatesAreDayCountsShownInTheShortFormat)
{
    const QDate today = QDate::currentDate();
    EXPECT_EQ(eval(QStringLiteral("DateToStr(Date)")), QVariant(formatShortDate(today)));
    EXPECT_EQ(eval(QStringLiteral("(Now >= Date) and (Now < Date + 1)")), QVariant(true));
    EXPECT_EQ(eval(QStringLiteral("Time < 1")), QVariant(true));
    const QString shown = formatShortDate(QDate(2024, 3, 5));
    EXPECT_EQ(eval(QStringLiteral("DateToStr(StrToDate('%1') + 1)").arg(shown)), QVariant(formatShortDate(QDate(2024, 3, 6))));
    // a date handed back to the host is a QDateTime
    EXPECT_EQ(eval(QStringLiteral("StrToDate('2024-03-05')")), QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
    EXPECT_EQ(eval(QStringLiteral("DateTimeToStr(StrToDate('2024-03-05') + 0.5)")),
              QVariant(QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toString(shortDateFormat() + QStringLiteral(" HH:mm:ss"))));
    EXPECT_THROW(eval(QStringLiteral("StrToDate('not a date')")), ScriptError);
}

TEST(ScriptLibrary, RoutinesAreListedForTheObjectBrowser)
{
    const QStringList names = ScriptEngine::libraryRoutines();
    for (const char* name : {"IntToStr", "FormatFloat", "ShowMessage", "VarIsNull", "Inc"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
}

TEST(ScriptLibrary, IncAndDecWorkOnVariablesAndProperties)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral(
        "function Test: Integer; var i: Integer; a: array of Integer; begin i := 1; Inc(i); Inc(i, 10); Dec(i, 3);"
        " SetLength(a, 2); Inc(a[1], 5); Result := i * 100 + a[1]; end;"));
    EXPECT_EQ(engine.call(QStringLiteral("Test")), QVariant(905));
}

} // namespace
