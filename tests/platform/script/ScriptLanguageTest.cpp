/*
 * Runs small Pascal-like scripts through ScriptEngine and compares what they return with values
 * written beside them. The language cases are rows of EvalCase tables, and one parameterised test
 * takes a row, loads its text, checks the syntax, calls the script's Test function and compares
 * the QVariant. The plain tests cover what one call cannot show: default handler texts for
 * sections and dialogs, globals that live from call to call, arguments converted from the host,
 * and the lifetime of objects a script creates. Engines are created inside the tests, so no script
 * state passes from one test to another.
 */
#include "ScriptTestHost.h"

#include "platform/script/ScriptEngine.h"

#include <QLocale>
#include <QPointer>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// One row of a case table. Only the pointers are stored, so name and script have to be string
// literals or other text that lives as long as the program. Covering another language rule takes a
// new row and leaves the test body as it is.
struct EvalCase
{
    // Free text with blanks and punctuation, which googletest does not accept in a test name; it
    // reaches the output through PrintTo instead.
    const char* name;
    const char* script; // declares function Test
    // Compared as a QVariant, where numbers of different types are equal when their values are: an
    // int 3 here also matches a 64-bit 3 from the engine. A row that has to tell an integer from a
    // real must therefore return text.
    QVariant expected;
};

// googletest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as EvalCase. Without it a failure would show the row as raw bytes. The tests
// themselves are numbered by position, as in Semantics/ScriptEval.GivesExpectedResult/0, so the
// name printed here is what leads from a failure back to its row.
void PrintTo(const EvalCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptEval : public ::testing::TestWithParam<EvalCase>
{
protected:
    // Default-constructed QLocale objects follow this setting, so number text does not depend on
    // the machine's decimal and group separators. The setting belongs to the whole process and is
    // not restored afterwards.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

// The steps run from the earliest failure to the latest: a script that does not parse stops at the
// syntax check, one that raises stops in the handler, and only a script that ran to its end has
// its result compared. Thus a failure message names the stage that went wrong.
TEST_P(ScriptEval, GivesExpectedResult)
{
    const EvalCase& c = GetParam();
    // A new engine for each row, because globals keep their values for as long as an engine holds
    // the same text.
    ScriptEngine engine;
    engine.setScriptText(QString::fromUtf8(c.script));
    // Holds an error when the text does not parse and tests as false when it does. The message
    // after ASSERT_FALSE is built only on failure, so error is dereferenced only when there is
    // one.
    const auto error = engine.checkSyntax();
    ASSERT_FALSE(error) << error->line << ":" << error->column << " " << error->message.toStdString();
    QVariant result;
    // Run-time errors of the script leave call as a ScriptError. Catching it here adds the script
    // line to the report, which googletest's own handling of a stray exception would not know.
    // FAIL also returns from the test, so the still invalid result is not compared as well.
    try {
        result = engine.call(QStringLiteral("Test"));
    } catch (const ScriptError& e) {
        FAIL() << "line " << e.line() << ": " << e.message().toStdString();
    }
    EXPECT_EQ(result, c.expected) << result.toString().toStdString();
}

// The dialect differs from C-like languages in ways scripts rely on.
const EvalCase kSemantics[] = {
    {"div is integer division", "function Test: Integer; begin Result := 7 div 2; end;", 3},
    {"mod takes the dividend's sign", "function Test: Integer; begin Result := -7 mod 3; end;", -1},
    {"slash always divides as reals", "function Test: Variant; begin Result := 7 / 2; end;", 3.5},
    {"and binds tighter than comparison", "function Test: Boolean; begin Result := (1 < 2) and (3 < 4); end;", true},
    {"arithmetic precedence", "function Test: Integer; begin Result := 2 + 3 * 4 - 10 div 5; end;", 12},
    {"unary minus and not", "function Test: Variant; begin Result := -(2 - 5) + Ord(not False); end;", 4},
    {"shl shr xor", "function Test: Integer; begin Result := (1 shl 4) + (256 shr 4) + (5 xor 3); end;", 38},
    {"integers and/or are bitwise", "function Test: Integer; begin Result := (12 and 10) or 1; end;", 9},
    {"and short-circuits", "function Test: Boolean; var x: Integer; begin x := 0;"
                           " Result := (x <> 0) and (10 div x > 1); end;", false},
    {"or short-circuits", "function Test: Boolean; var x: Integer; begin x := 0;"
                          " Result := (x = 0) or (10 div x > 1); end;", true},
    {"names are case-insensitive", "function Test: Integer; var Total: Integer; begin TOTAL := 2; total := total + 1;"
                                   " RESULT := ToTaL; end;", 3},
    {"strings index from 1", "function Test: String; var s: String; begin s := 'abc'; Result := s[1] + s[3]; end;",
     QStringLiteral("ac")},
    {"string element assignment", "function Test: String; var s: String; begin s := 'abc'; s[2] := 'X';"
                                  " Result := s; end;", QStringLiteral("aXc")},
    {"Null equals only Null", "function Test: Variant; var v: Variant; begin v := Null;"
                              " Result := IntToStr(Ord(v = Null)) + IntToStr(Ord(v = 0)) + IntToStr(Ord(v <> 'x')); end;",
     QStringLiteral("101")},
    {"Null orders first", "function Test: Boolean; begin Result := Null < 0; end;", true},
    {"Null propagates in arithmetic", "function Test: Boolean; begin Result := VarIsNull(Null + 1); end;", true},
    {"Unassigned acts as zero and empty", "function Test: Variant; var v: Variant; begin"
                                          " Result := IntToStr(v + 1) + (v + 'x'); end;", QStringLiteral("1x")},
    {"numeric text converts in arithmetic", "function Test: Variant; var v: Variant; begin v := '10'; Result := v * 2; end;", 20},
    {"string comparison is case-sensitive", "function Test: Boolean; begin Result := 'abc' = 'ABC'; end;", false},
    {"integer overflow wraps", "function Test: Boolean; var i: Int64; begin i := $7FFFFFFFFFFFFFFF; i := i + 1;"
                               " Result := i < 0; end;", true},
    {"typed variable converts on store", "function Test: Integer; var i: Integer; begin i := '12'; Result := i + 1; end;", 13},
    {"real to integer rounds half to even", "function Test: Integer; var i: Integer; begin i := 2.5; Result := i; end;", 2},
};
// Some rows pack several checks into one value. In "Null equals only Null" each Ord adds a digit:
// v = Null gives 1, v = 0 gives 0 and v <> 'x' gives 1, hence "101". "shl shr xor" adds 16 + 16 +
// 6 = 38, and (12 and 10) or 1 is 8 or 1 = 9. The short-circuit rows use x = 0 so that evaluating
// the right side would divide by zero and raise instead of returning a Boolean. Storing 2.5 in an
// Integer gives 2, the even neighbour.
INSTANTIATE_TEST_SUITE_P(Semantics, ScriptEval, ::testing::ValuesIn(kSemantics));

// Covers the forms a script may be written in: literals, comments, statements, parameters,
// declarations, exception blocks and arrays. Where a construct could be skipped or run twice
// without an error, the script is built so that the wrong path gives another value: the empty for
// range starts from 7 and would turn it into 0, and Exit(3) is followed by an assignment of 4.
const EvalCase kGrammar[] = {
    {"quotes and character codes", "function Test: String; begin Result := 'it''s'#65#$42'!'; end;",
     QStringLiteral("it'sAB!")},
    {"hex and reals", "function Test: Variant; begin Result := $FF + 1.5e1 + 0.5; end;", 270.5},
    {"three comment styles", "// line\n{ brace } (* paren *)\nfunction Test: Integer; begin { x := } Result := 1; (* 2 *) end;", 1},
    {"function name as result", "function Test: Integer; begin Test := 5; end;", 5},
    {"if else chain", "function Test: String; var i: Integer; begin i := 2; if i = 1 then Result := 'one'"
                      " else if i = 2 then Result := 'two' else Result := 'many'; end;", QStringLiteral("two")},
    {"case with lists ranges and else",
     "function Test: String; var i: Integer; begin Result := '';"
     " for i := 1 to 6 do case i of 1, 2: Result := Result + 'a'; 3..4: Result := Result + 'b'; else Result := Result + 'c'; end; end;",
     QStringLiteral("aabbcc")},
    {"case on strings", "function Test: Integer; begin case 'x' of 'a': Result := 1; 'x': Result := 2; end; end;", 2},
    {"while loop", "function Test: Integer; var i: Integer; begin i := 0; while i < 10 do i := i + 3; Result := i; end;", 12},
    {"repeat until", "function Test: Integer; var i: Integer; begin i := 0; repeat Inc(i, 2); until i >= 5; Result := i; end;", 6},
    {"for downto", "function Test: String; var i: Integer; begin Result := ''; for i := 3 downto 1 do"
                   " Result := Result + IntToStr(i); end;", QStringLiteral("321")},
    {"for with empty range", "function Test: Integer; var i: Integer; begin Result := 7; for i := 2 to 1 do Result := 0; end;", 7},
    {"break and continue", "function Test: Integer; var i: Integer; begin Result := 0; for i := 1 to 10 do begin"
                           " if i mod 2 = 0 then continue; if i > 7 then break; Result := Result + i; end; end;", 16},
    {"exit with value", "function Test: Integer; begin Exit(3); Result := 4; end;", 3},
    {"exit from procedure", "var g: Integer; procedure P; begin g := 1; Exit; g := 2; end;"
                            " function Test: Integer; begin P; Result := g; end;", 1},
    {"var and const parameters", "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;"
                                 " function Twice(const x: Integer): Integer; begin Result := x * 2; end;"
                                 " function Test: Integer; var x, y: Integer; begin x := 1; y := 5; Swap(x, y);"
                                 " Result := x * 10 + Twice(y); end;", 52},
    {"untyped parameters", "function Join(a, b): String; begin Result := a + '-' + b; end;"
                           " function Test: String; begin Result := Join('x', 'y'); end;", QStringLiteral("x-y")},
    {"routine declared later", "function Test: Integer; begin Result := Later(4); end;"
                               " function Later(n: Integer): Integer; begin Result := n + 1; end;", 5},
    {"recursion", "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;"
                  " function Test: Integer; begin Result := Fib(15); end;", 610},
    {"globals keep values between statements", "var Counter: Integer = 10; const Step = 5;"
                                               " function Test: Integer; begin Counter := Counter + Step; Result := Counter; end;", 15},
    {"local const", "function Test: String; const Sep = ', '; begin Result := 'a' + Sep + 'b'; end;", QStringLiteral("a, b")},
    {"try except catches and reads the message",
     "function Test: String; begin try raise Exception.Create('boom'); except on E: Exception do Result := E.Message; end; end;",
     QStringLiteral("boom")},
    {"except picks the matching class",
     "function Test: String; var i: Integer; begin i := 0; try i := 1 div i; except on E: EConvertError do Result := 'conv';"
     " on E: EDivByZero do Result := 'div'; end; end;", QStringLiteral("div")},
    {"bare except", "function Test: Integer; begin Result := 1; try StrToInt('x'); except Result := 2; end; end;", 2},
    {"finally runs on exit", "var log: String; procedure P; begin try Exit; finally log := 'done'; end; end;"
                             " function Test: String; begin P; Result := log; end;", QStringLiteral("done")},
    {"re-raise keeps the exception",
     "function Test: String; begin try try raise Exception.Create('inner'); except raise; end;"
     " except on E: Exception do Result := E.Message; end; end;", QStringLiteral("inner")},
    {"arrays of variants", "function Test: Variant; var a: array of Variant; i: Integer; begin a := [1, 'two', 3.5];"
                           " Result := IntToStr(Length(a)) + a[1]; end;", QStringLiteral("3two")},
    {"static array with bounds", "function Test: Integer; var a: array[1..3] of Integer; i: Integer; begin"
                                 " for i := Low(a) to High(a) do a[i] := i * i; Result := a[1] + a[2] + a[3]; end;", 14},
    {"arrays are values", "function Test: Integer; var a, b: array of Integer; begin SetLength(a, 2); a[0] := 1;"
                          " b := a; b[0] := 9; Result := a[0]; end;", 1},
    {"in with a set", "function Test: Boolean; var c: String; begin c := 'b'; Result := (c in ['a', 'b']) and"
                      " not (5 in [1..4, 6]); end;", true},
    {"string append in a loop", "function Test: Integer; var s: String; i: Integer; begin s := '';"
                                " for i := 1 to 1000 do s := s + 'ab'; Result := Length(s); end;", 2000},
    {"nil and Assigned", "function Test: Boolean; var o: Variant; begin o := nil; Result := not Assigned(o); end;", true},
    {"main block initialises globals", "var G: Integer; function Test: Integer; begin Result := G; end; begin G := 7; end.", 7},
    {"uses clause is accepted", "uses Classes, SysUtils; function Test: Integer; begin Result := 1; end;", 1},
};
// A few results traced. In "break and continue" even numbers are skipped and 9 ends the loop,
// leaving 1 + 3 + 5 + 7 = 16. After Swap x is 5 and y is 1, so x * 10 + Twice(y) is 50 + 2 = 52;
// without var parameters it would be 10 + 10 = 20. The while loop passes 9 and stops at 12, and
// repeat tests after its body, so it goes 2, 4, 6. "arrays are values" returns 1 because writing
// b[0] must leave a[0] alone.
INSTANTIATE_TEST_SUITE_P(Grammar, ScriptEval, ::testing::ValuesIn(kGrammar));

// Loops over every ordinal, declared types and typed constants.
const EvalCase kOrdinals[] = {
    {"for over characters", "function Test: String; var c: Char; begin for c := 'a' to 'e' do Result := Result + c; end;",
     QStringLiteral("abcde")},
    {"for downto over characters",
     "function Test: String; var c: Char; begin for c := 'c' downto 'a' do Result := Result + c; end;",
     QStringLiteral("cba")},
    {"for over Booleans",
     "function Test: String; var b: Boolean; begin for b := False to True do Result := Result + BoolToStr(b, True); end;",
     QStringLiteral("FalseTrue")},
    {"for over an enumeration",
     "type TDay = (dMon, dTue, dWed);\nfunction Test: Integer; var d: TDay; begin"
     " for d := dMon to dWed do Result := Result * 10 + Ord(d) + 1;"
     " for d := High(TDay) downto Low(TDay) do Result := Result * 10 + Ord(d); end;",
     123210},
    {"enumerations are ordinals", "type TColor = (clRed, clGreen, clBlue);\n"
                                  "function Test: Boolean; begin Result := (Succ(clRed) = clGreen) and (clBlue > clGreen); end;",
     true},
    {"Inc and Dec on characters and Booleans",
     "function Test: String; var c: Char; b: Boolean; begin c := 'a'; Inc(c); Inc(c, 2); Dec(c);"
     " b := False; Inc(b); Result := c + BoolToStr(b, True); end;",
     QStringLiteral("cTrue")},
    {"typed constant array",
     "const Primes: array[0..3] of Integer = (2, 3, 5, 7);\n"
     "function Test: Integer; var i: Integer; begin for i := Low(Primes) to High(Primes) do Result := Result + Primes[i]; end;",
     17},
    {"typed constant array with its own bounds and two dimensions",
     "const Names: array[1..2] of String = ('one', 'two');\n"
     "const Grid: array[0..1, 0..2] of Integer = ((1, 2, 3), (4, 5, 6));\n"
     "function Test: String; begin Result := Names[2] + IntToStr(Grid[1, 2] * 10 + Grid[0][1]); end;",
     QStringLiteral("two62")},
    {"array type declared once, used for a local and its initialiser",
     "type TRow = array[1..3] of Double;\n"
     "var Row: TRow = (1.5, 2, 3);\n"
     "function Test: Double; var r: TRow; begin r := Row; r[1] := r[1] * 2; Result := r[1] + Row[1]; end;",
     4.5},
    {"sections in any order, type among them",
     "var Total: Integer;\ntype TSize = (szS, szM, szL);\nconst Big = szL;\ntype TSizes = array[0..2] of Integer;\n"
     "function Test: Integer; var s: TSize; type TLocal = (lA, lB); begin for s := szS to Big do Total := Total + Ord(s);"
     " Result := Total * 10 + Ord(lB); end;",
     31},
    {"integers are 64 bits",
     "function Test: String; var i: Integer; begin i := 2147483647; Inc(i); Result := IntToStr(i); end;",
     QStringLiteral("2147483648")},
};
// Several scripts append to Result without setting it first, so they also rely on a String result
// starting empty and an Integer result starting at 0. The enumeration row builds its number digit
// by digit: the upward loop adds Ord(d) + 1 and gives 123, the downward loop appends 2, 1 and 0,
// giving 123210. In the Grid row, Grid[1, 2] is 6 and Grid[0][1] is 2, so both index forms must
// work to give 62. In the Row example the local copy becomes 3 while the global stays 1.5,
// together 4.5.
INSTANTIATE_TEST_SUITE_P(Ordinals, ScriptEval, ::testing::ValuesIn(kOrdinals));

// on E: Class catches that class and its descendants.
const EvalCase kExceptionClasses[] = {
    {"EIntError catches EDivByZero",
     "function Test: String; var i: Integer; begin try i := 1 div i; except on E: EIntError do Result := E.ClassName; end; end;",
     QStringLiteral("EDivByZero")},
    {"EMathError catches EZeroDivide and EInvalidOp",
     "function Test: String; var d: Double; begin"
     " try d := 1 / d; except on E: EMathError do Result := E.ClassName; end;"
     " try d := Sqrt(-1); except on E: EMathError do Result := Result + ' ' + E.ClassName; end; end;",
     QStringLiteral("EZeroDivide EInvalidOp")},
    {"the first matching handler wins",
     "function Test: String; begin try StrToInt('x');"
     " except on E: EIntError do Result := 'int'; on E: EConvertError do Result := 'convert'; on E: Exception do Result := 'any'; end; end;",
     QStringLiteral("convert")},
    {"a sibling class does not catch",
     "function Test: String; begin try try raise ERangeError.Create('r'); except on EMathError do Result := 'math'; end;"
     " except on E: EIntError do Result := E.ClassName + ':' + E.Message; end; end;",
     QStringLiteral("ERangeError:r")},
    {"variant errors", "function Test: String; var i: Integer; begin try i := Null; except on E: EVariantError do Result := 'variant'; end; end;",
     QStringLiteral("variant")},
    {"exceptions created as values and with a format",
     "function Test: String; var E: Exception; begin E := EConvertError.CreateFmt('bad %d', [7]);"
     " try raise E; except on X: EConvertError do Result := X.Message; end; end;",
     QStringLiteral("bad 7")},
    {"Abort raises EAbort, which a handler may catch",
     "function Test: String; begin try Abort; except on E: EAbort do Result := E.ClassName + ': ' + E.Message; end; end;",
     QStringLiteral("EAbort: Operation aborted")},
    {"a class of the script's own descends from Exception",
     "function Test: String; begin try raise EMyError.Create('mine'); except on E: Exception do Result := E.ClassName; end; end;",
     QStringLiteral("EMyError")},
};
// Division by zero has two classes: div on integers raises EDivByZero, under EIntError, and / on
// reals raises EZeroDivide, under EMathError. In the sibling row the inner handler names
// EMathError, so ERangeError has to pass through it to the outer EIntError handler with class and
// message intact. Handlers are tried in order: for the failed StrToInt, EIntError does not match,
// EConvertError does, and the later Exception handler is not reached. EMyError is declared nowhere
// in its script, yet it keeps its own name and is caught as an Exception.
INSTANTIATE_TEST_SUITE_P(ExceptionClasses, ScriptEval, ::testing::ValuesIn(kExceptionClasses));

// TStringList.Create: the script's own object, compared with a Delphi-mode compiler.
const EvalCase kStringLists[] = {
    {"add, count, strings, delete",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; try L.Add('a'); L.Add('b'); L.Add('c');"
     " L.Delete(1); L.Strings[0] := 'x'; Result := IntToStr(L.Count) + L.Strings[0] + L.Strings[1]; finally L.Free; end; end;",
     QStringLiteral("2xc")},
    {"comma text reads blanks, quotes and empty items",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; L.CommaText := 'a b,\"c d\",,e';"
     " Result := IntToStr(L.Count) + '[' + L.CommaText + ']'; L.Free; end;",
     QStringLiteral("5[a,b,\"c d\",,e]")},
    {"comma text quotes what needs it",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; L.Add('x y'); L.Add('q\"r'); L.Add(''); L.Add('z');"
     " Result := L.CommaText; L.Free; end;",
     QStringLiteral("\"x y\",\"q\"\"r\",,z")},
    {"sorted lists ignore duplicates and find case-insensitively",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; L.Sorted := True;"
     " L.Add('pear'); L.Add('Apple'); L.Add('apple'); L.Add('banana');"
     " Result := L.CommaText + ' ' + IntToStr(L.IndexOf('BANANA')) + IntToStr(L.IndexOf('kiwi')); L.Free; end;",
     QStringLiteral("Apple,banana,pear 1-1")},
    {"text lines and name=value pairs",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; L.Text := 'a=1'#13#10'b=2'#10'c';"
     " L.Values['c'] := '3'; L.Values['a'] := '';"
     " Result := L.Values['B'] + L.Names[0] + IntToStr(L.Count) + '|' + L.Text; L.Free; end;",
     QStringLiteral("2b3|b=2\nc\nc=3\n")},
    {"with reaches the list's own Delete; L[i] is L.Strings[i]",
     "function Test: String; var L: TStringList; begin L := TStringList.Create;"
     " with L do begin Add('a'); Add('b'); Add('c'); Delete(0); end; L[0] := L[0] + L[1]; Result := L[0] + IntToStr(L.Count); L.Free; end;",
     QStringLiteral("bc2")},
    {"a bad index is an EStringListError",
     "function Test: String; var L: TStringList; begin L := TStringList.Create;"
     " try L.Strings[0]; except on E: EListError do Result := E.ClassName + ': ' + E.Message; end; L.Free; end;",
     QStringLiteral("EStringListError: List index out of bounds (0)")},
};
// In the name=value row the lines are a=1, b=2 and c. A bare c is no pair, so setting Values['c']
// appends c=3 instead of changing that line, and setting Values['a'] to an empty text removes a=1.
// Three lines remain, Values['B'] finds b whatever its case, and Text ends every line with a
// single line feed although it was read with mixed line ends. In the sorted row 'apple' is dropped
// as a duplicate of 'Apple', so banana stands at index 1 and the missing kiwi gives -1.
INSTANTIATE_TEST_SUITE_P(StringLists, ScriptEval, ::testing::ValuesIn(kStringLists));

// Currency is fixed point with four decimals: sums of money are exact.
const EvalCase kCurrency[] = {
    {"ten additions of 0.1 make exactly 1",
     "function Test: Boolean; var c: Currency; i: Integer; begin c := 0; for i := 1 to 10 do c := c + 0.1;"
     " Result := (c = 1) and (c - 1 = 0); end;", true},
    {"a million cents make exactly 10,000",
     "function Test: String; var c: Currency; i: Integer; begin c := 0; for i := 1 to 1000000 do c := c + 0.01;"
     " Result := c; end;",
     QStringLiteral("10000")},
    {"stores round to four decimals, halves to even",
     "function Test: String; var a, b, c: Currency; begin a := 1.23456; b := 0.00005; c := 0.00015;"
     " Result := S(a) + ' ' + S(b) + ' ' + S(c); end; function S(c: Currency): String; begin Result := c; end;", QStringLiteral("1.2346 0 0.0002")},
    {"products keep four decimals",
     "function Test: String; var p, q: Currency; begin p := 19.99; q := 3; Result := S(p * q) + ' ' + S(p * 0.5); end;"
     " function S(c: Currency): String; begin Result := c; end;",
     QStringLiteral("59.97 9.995")},
    {"currency times currency rounds once, exactly",
     "function Test: String; var p, q: Currency; begin p := 1.0005; q := 1.0005; p := p * q; Result := p; end;",
     QStringLiteral("1.001")},
    {"division gives a real; storing it rounds",
     "function Test: String; var c: Currency; begin c := 10; c := c / 3; Result := c; end;",
     QStringLiteral("3.3333")},
    {"a Variant holding currency stays exact",
     "function Test: Variant; var c: Currency; v: Variant; begin c := 2.5; v := c; v := v + c; Result := v = 5; end;", true},
    {"Round of currency rounds halves to even",
     "function Test: Integer; var c: Currency; begin c := 2.5; Result := Round(c) * 10 + Trunc(c); end;", 22},
    {"the host receives a number",
     "function Test: Variant; var c: Currency; begin c := 1.25; Result := c; end;", 1.25},
    {"beyond the range is an overflow",
     "function Test: String; var c: Currency; begin c := 900000000000000; try c := c * 100; except on E: EOverflow do"
     " Result := E.ClassName; end; end;", QStringLiteral("EOverflow")},
};
// Halves are judged at the fifth decimal: 0.00005 lies between 0 and 0.0001 and goes to the even
// 0, while 0.00015 goes to 0.0002. The product 1.0005 * 1.0005 is 1.00100025 and is stored as
// 1.0010, shown as 1.001. In the Round row both Round and Trunc of 2.5 give 2, so the result is 2
// * 10 + 2 = 22. For the overflow, 900000000000000 can still be stored and a hundred times that
// cannot. The helper S turns a Currency into text by assigning it to a String result.
INSTANTIATE_TEST_SUITE_P(Currency, ScriptEval, ::testing::ValuesIn(kCurrency));

// v := v + x grows the string in place wherever it lives; the result is what
// the plain sum would give, also when reading the operands changes v.
const EvalCase kAppends[] = {
    {"a global string", "var G: String; function Test: Integer; var i: Integer; begin G := '';"
                        " for i := 1 to 1000 do G := G + IntToStr(i mod 10) + ','; Result := Length(G); end;", 2000},
    {"a Variant with several operands",
     "function Test: String; var v: Variant; i: Integer; begin v := 'x'; for i := 1 to 3 do v := v + '-' + IntToStr(i) + '.';"
     " Result := v; end;", QStringLiteral("x-1.-2.-3.")},
    {"a var parameter", "procedure Add(var s: String); begin s := s + 'ab' + 'c'; end;"
                        " function Test: String; var t: String; begin t := '1'; Add(t); Add(t); Result := t; end;",
     QStringLiteral("1abcabc")},
    {"a shared copy keeps its value", "function Test: String; var a, b: String; begin a := 'p'; b := a; a := a + 'q';"
                                      " Result := a + b; end;", QStringLiteral("pqp")},
    {"an operand that changes the global",
     "var G: String; function Touch: String; begin G := 'new'; Result := '!'; end;"
     " function Test: String; begin G := 'old'; G := G + Touch; Result := G; end;", QStringLiteral("old!")},
    {"a Variant holding a number adds",
     "function Test: Variant; var v: Variant; begin v := 2; v := v + 3 + '4'; Result := v; end;", 9},
    {"a Variant string plus a number converts as the sum does",
     "function Test: Variant; var v: Variant; begin v := '2'; v := v + 3; Result := v; end;", 5},
    {"an unassigned Variant", "function Test: Variant; var v: Variant; begin v := v + 'a' + 'b'; Result := v; end;",
     QStringLiteral("ab")},
    {"a typed string with a Variant operand",
     "function Test: String; var s: String; v: Variant; begin s := 'n'; v := '7'; s := s + '=' + v; Result := s; end;",
     QStringLiteral("n=7")},
};
// Growing in place may only happen when the sum really is a text append. With v = 2, the
// expression v + 3 + '4' goes from left to right as numbers, 5 and then 9; joining the operands
// first would be wrong. The left operand is read before the right one runs: G is 'old' when Touch
// sets it to 'new', and the result is 'old!', which then replaces 'new'. In the shared copy row a
// becomes 'pq' while b must still read 'p', giving 'pqp'.
INSTANTIATE_TEST_SUITE_P(Appends, ScriptEval, ::testing::ValuesIn(kAppends));

// How arguments reach parameters and results come back: an integer local
// read straight from its slot, a value of another type converted, a result
// read in an integer context.
const EvalCase kCalls[] = {
    {"integer locals and constants as integer arguments",
     "function Add3(a, b, c: Integer): Integer; begin Result := a + b + c; end;"
     " function Test: Integer; var i, s: Integer; begin s := 0; for i := 1 to 5 do s := Add3(s, i, 1) mod 7;"
     " Result := s; end;", 6},
    {"an integer local holding text from a Variant var parameter",
     "procedure Put(var v: Variant); begin v := '12'; end; function Inc1(a: Integer): Integer; begin Result := a + 1; end;"
     " function Test: Integer; var x: Integer; begin Put(x); Result := Inc1(x); end;", 13},
    {"arguments converted to the parameters' types",
     "function Half(d: Double; s: String): String; begin Result := s + FloatToStr(d / 2); end;"
     " function Test: String; var n: Integer; begin n := 5; Result := Half(n, 7); end;", QStringLiteral("72.5")},
    {"a Variant function as an integer loop bound",
     "function V: Variant; begin Result := '3'; end;"
     " function Test: Integer; var i: Integer; begin Result := 0; for i := 1 to V do Result := Result + i; end;", 6},
    {"div and mod of variables by either sign",
     "function Test: String; var x, y: Integer; begin x := -7; y := 3;"
     " Result := IntToStr(x mod y) + ' ' + IntToStr(x div y); y := -3; x := 7;"
     " Result := Result + ' ' + IntToStr(x mod y) + ' ' + IntToStr(x div y); end;", QStringLiteral("-1 -2 1 -2")},
};
// The Add3 loop feeds each result into the next call: s goes 2, 5, 2, 0, 6, where for example i =
// 3 gives (5 + 3 + 1) mod 7 = 2. Put leaves the text '12' in a local declared Integer, so reading
// that local as an integer argument still has to convert it, 12 + 1 = 13. For div and mod the
// quotient is cut towards zero and the remainder takes the sign of the dividend: -7 gives -1 and
// -2 with 3, and 7 gives 1 and -2 with -3.
INSTANTIATE_TEST_SUITE_P(Calls, ScriptEval, ::testing::ValuesIn(kCalls));

// Edge cases of the objects and routines offered to scripts. Free has to be harmless on nil, on a
// variable that was never assigned and on a list that is already freed, with or without
// parentheses. The rest concerns 12-hour clock patterns and how delimited text is split and
// joined.
const EvalCase kLibraryFixes[] = {
    {"Free on nil and on an unassigned object does nothing",
     "function Test: String; var L: TStringList; M: TStringList; begin L := nil; L.Free; M.Free; L.Free(); Result := 'ok'; end;",
     QStringLiteral("ok")},
    {"Free on a freed list does nothing",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; L.Free; L.Free; Result := 'ok'; end;",
     QStringLiteral("ok")},
    {"FormatDateTime with am/pm",
     "function Test: String; var d: TDateTime; begin d := EncodeDate(2024, 3, 5) + EncodeTime(19, 7, 0, 0);"
     " Result := FormatDateTime('h:nn am/pm', d) + '|' + FormatDateTime('hh:nn AM/PM', EncodeTime(7, 7, 0, 0)) + '|'"
     " + FormatDateTime('h a/p', d) + '|' + FormatDateTime('hh:nn', d); end;",
     QStringLiteral("7:07 pm|07:07 AM|7 p|19:07")},
    {"midnight and noon on the 12-hour clock",
     "function Test: String; begin Result := FormatDateTime('h am/pm', EncodeTime(0, 30, 0, 0)) + ' '"
     " + FormatDateTime('h am/pm', EncodeTime(12, 30, 0, 0)); end;",
     QStringLiteral("12 am 12 pm")},
    {"StrictDelimiter splits on the delimiter only",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; L.Delimiter := ';'; L.StrictDelimiter := True;"
     " L.DelimitedText := ' a b ;c d;;\"e;f\"'; Result := IntToStr(L.Count) + '[' + L[0] + '][' + L[1] + '][' + L[2] + ']['"
     " + L[3] + ']' + L.DelimitedText; L.Free; end;",
     QStringLiteral("4[ a b ][c d][][e;f] a b ;c d;;\"e;f\"")},
    {"without StrictDelimiter blanks separate too",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; L.Delimiter := ';';"
     " L.DelimitedText := ' a b ;c'; Result := IntToStr(L.Count) + L.DelimitedText + BoolToStr(L.StrictDelimiter, True); L.Free; end;",
     QStringLiteral("3a;b;cFalse")},
    {"CommaText is never strict",
     "function Test: String; var L: TStringList; begin L := TStringList.Create; L.StrictDelimiter := True;"
     " L.CommaText := 'a b,c'; Result := IntToStr(L.Count); L.Free; end;",
     QStringLiteral("3")},
};
// An am/pm marker anywhere in the pattern changes the hour before it: 19:07 shows as 7:07 pm, and
// without a marker as 19:07. The marker's letter case is copied from the pattern, and hour 0 shows
// as 12 am. With StrictDelimiter the text ' a b ;c d;;"e;f"' gives four items, blanks kept, one
// item empty, and the quoted semicolon part of the last item. Without it ' a b ;c' gives a, b and
// c. CommaText still splits at blanks when StrictDelimiter is set, hence three items for 'a b,c'.
INSTANTIATE_TEST_SUITE_P(LibraryFixes, ScriptEval, ::testing::ValuesIn(kLibraryFixes));

// The default texts the program offers for a section and for an edit dialog.
QString defaultSectionScript()
{
    // The body holds nothing but a comment, so the parser has to accept an empty block between
    // begin and end.
    const QString body = QStringLiteral("begin\n  //Place your code here.\nend;\n\n");
    // The closing brace at the end of the second comment has no opening one. It belongs to the
    // line comment and must not be read as a token.
    QString text = QStringLiteral("// Default Event Handler. \n\n// Generated by admin at 01.02.2024 10:00}\n\n");
    // Only two kinds of parameter occur, a Variant or Integer id and a String caption, and a
    // single number can be converted to each of them. The test that calls every routine with the
    // argument 1 depends on this, so a handler needing something else cannot simply be added.
    const char* headers[] = {
        "procedure OnCreate;", "procedure OnInitialize;", "procedure OnDestroy;",
        "procedure OnGroupChange(GroupID: Variant);", "procedure OnBeforeOpen;", "procedure OnAfterOpen;",
        "procedure OnBeforeClose;", "procedure OnAfterClose;", "procedure OnRecordChange(ID: Integer);",
        "procedure OnBeforeInsert;", "procedure OnAfterInsert;", "procedure OnBeforeCopy;", "procedure OnAfterCopy;",
        "procedure OnBeforeUpdate;", "procedure OnAfterUpdate;", "procedure OnBeforeDelete;", "procedure OnAfterDelete;",
        "procedure OnDetailsPageChange(DetailsPageCaption: String);"};
    // Handlers follow each other with no main block after them, so the text ends without a final
    // end and full stop.
    for (const char* h : headers)
        text += QStringLiteral("// Procedure called.\n") + QString::fromLatin1(h) + QLatin1Char('\n') + body;
    text += QStringLiteral("// Procedures below called when user clicked on the actions label\n\n");
    text += QStringLiteral("procedure OnSendExecute;\n") + body;
    return text;
}

// Unlike the section text, this one opens with a real brace comment, closed by the brace after the
// time. The uneven indentation, trailing blanks and lower-case result, string and boolean are part
// of what the parser must cope with, so the text should not be tidied.
QString defaultFormScript()
{
    return QStringLiteral(
        "{ Default Event Handler. Generated by admin at 01.02.2024 10:00} \n \n"
        "// Procedure called when the form is shown.\n"
        "  procedure OnFormShow;    \n  begin                                     \n    //Place your code here.\n  end; \n \n"
        "// Function called when the user press OK button.\n"
        "// Return value determines whether a form is allowed to close\n"
        "  function OnFormClose: boolean;    \n  begin                                     \n    //Place your code here.\n"
        "    result := true;            \n  end; \n \n"
        "// Occurs when the user changes the data in the edit control.\n"
        "  procedure OnDataChange(FieldName: string);    \n  begin                                     \n"
        "    //Place your code here.\n  end;");
}

// Checks the whole section text in three steps: it parses, its routines are found by name, and
// each of them can be called without an exception.
TEST(ScriptDefaults, SectionScriptParsesAndEveryEventRuns)
{
    ScriptEngine engine;
    engine.setScriptText(defaultSectionScript());
    // Everything below needs a script that parses, so the test stops here if it does not.
    ASSERT_FALSE(engine.checkSyntax());
    // Spelled differently from the declaration on purpose: routine lookup ignores case, as names
    // inside a script do. OnPrintExecute is declared nowhere in the text and must be reported as
    // absent, so a host can ask before it fires an event.
    EXPECT_TRUE(engine.hasRoutine(QStringLiteral("OnSENDExecute")));
    EXPECT_TRUE(engine.hasRoutine(QStringLiteral("onrecordchange")));
    EXPECT_FALSE(engine.hasRoutine(QStringLiteral("OnPrintExecute")));
    // Every routine gets one argument, whether it declares a parameter or not: handlers without
    // parameters ignore it, and OnDetailsPageChange receives it as text.
    for (const QString& name : engine.routineNames())
        EXPECT_NO_THROW(engine.call(name, {1}));
    // the inner template fires OnDetailsPageChange without its parameter
    EXPECT_NO_THROW(engine.call(QStringLiteral("OnDetailsPageChange")));
}

TEST(ScriptDefaults, FormScriptLetsTheDialogClose)
{
    ScriptEngine engine;
    engine.setScriptText(defaultFormScript());
    ASSERT_FALSE(engine.checkSyntax());
    // The template assigns result := true, so an untouched default script lets the dialog close.
    EXPECT_EQ(engine.call(QStringLiteral("OnFormClose")), QVariant(true));
    // A procedure has no result, and the host sees that as an invalid QVariant, not as 0 or an
    // empty text.
    EXPECT_EQ(engine.call(QStringLiteral("OnFormShow")), QVariant());
    EXPECT_EQ(engine.call(QStringLiteral("OnDataChange"), {QStringLiteral("fName")}), QVariant());
}

// The counter n starts at 0 and is raised by each call, so the returned number tells how long the
// globals have lived: 1 and then 2 on the same text.
TEST(ScriptEngineState, GlobalsPersistBetweenCallsAndResetWithNewText)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral("var n: Integer; function Next: Integer; begin n := n + 1; Result := n; end;"));
    EXPECT_EQ(engine.call(QStringLiteral("Next")), QVariant(1));
    EXPECT_EQ(engine.call(QStringLiteral("next")), QVariant(2));
    // Sets exactly the same text again. The counter must start over even so, which means an engine
    // may not skip the reset because the text has not changed.
    engine.setScriptText(engine.scriptText());
    EXPECT_EQ(engine.call(QStringLiteral("Next")), QVariant(1));
}

// The three parameters have different types and the host passes values of other types on purpose,
// so the returned text shows what each one became.
TEST(ScriptEngineState, ArgumentsFromTheHostConvertToParameterTypes)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral(
        "function Sum(a: Integer; b: Double; c: String): String; begin Result := FloatToStr(a + b) + c; end;"));
    // The text "2" becomes the integer 2, which with 0.5 makes 2.5; the number 7 becomes the text
    // "7" and is appended, giving "2.57".
    EXPECT_EQ(engine.call(QStringLiteral("Sum"), {QStringLiteral("2"), 0.5, 7}), QVariant(QStringLiteral("2.57")));
    // missing arguments take their defaults, extra ones are ignored
    EXPECT_EQ(engine.call(QStringLiteral("Sum"), {1}), QVariant(QStringLiteral("1")));
    // 1 + 1 is 2, followed by "x"; the fourth value, 99, has no parameter and leaves no trace in
    // the result.
    EXPECT_EQ(engine.call(QStringLiteral("Sum"), {1, 1, QStringLiteral("x"), 99}), QVariant(QStringLiteral("2x")));
}

} // namespace

namespace {

// A script object lives until it is freed, until the engine gets a new text or until the engine is
// destroyed. The test goes through these three ends in turn and watches from the host side.
TEST(ScriptObjects, ObjectsTheScriptCreatesGoWithTheScript)
{
    // A QPointer turns null when its object is destroyed, so the checks below can ask whether an
    // object is gone without touching its memory.
    QPointer<QObject> kept;
    QPointer<QObject> freed;
    {
        ScriptEngine engine;
        // Keep stores the list in a global and also returns it. MakeAndFree returns a list that it
        // frees before it ends, so its result refers to an object that no longer exists when the
        // host gets it.
        engine.setScriptText(QStringLiteral(
            "var Kept: TStringList;\n"
            "function Keep: Variant; begin Kept := TStringList.Create; Kept.Add('x'); Result := Kept; end;\n"
            "function MakeAndFree: Variant; var L: TStringList; begin L := TStringList.Create; Result := L; L.Free; end;\n"
            "function Count: Integer; begin Result := Kept.Count; end;"));
        kept = engine.call(QStringLiteral("Keep")).value<QObject*>();
        // A QPointer follows only objects that are alive when it is set, so the null expected here
        // must already come from the value the engine hands out.
        freed = engine.call(QStringLiteral("MakeAndFree")).value<QObject*>();
        // Without this check the later EXPECT_FALSE(kept) would also pass if no list had ever been
        // returned.
        ASSERT_TRUE(kept);
        EXPECT_FALSE(freed);
        EXPECT_EQ(engine.call(QStringLiteral("Count")), QVariant(1)); // kept between calls
        // a new text is a new script: the old one's objects go
        engine.setScriptText(QStringLiteral("procedure P; begin end;"));
        // The list is looked at only after a routine of the new script has run, so the test asks
        // that it be gone by then, not at which of the two steps it goes.
        engine.call(QStringLiteral("P"));
        EXPECT_FALSE(kept);
    }
    // and with the engine
    ScriptEngine* engine = new ScriptEngine;
    engine->setScriptText(QStringLiteral("function Make: Variant; begin Result := TStringList.Create; end;"));
    kept = engine->call(QStringLiteral("Make")).value<QObject*>();
    ASSERT_TRUE(kept);
    // No new text is set in between, so only the destruction of the engine can remove the list.
    delete engine;
    EXPECT_FALSE(kept);
}

} // namespace
