#include "ScriptTestHost.h"

#include "platform/script/ScriptEngine.h"

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

struct SyntaxCase
{
    const char* name;
    const char* script;
    int line;
    int column;
    const char* message;
};

TEST(ScriptSyntax, ReportsTheFirstErrorWithItsPosition)
{
    const SyntaxCase cases[] = {
        {"missing semicolon", "procedure P;\nvar x, y: Integer;\nbegin\n  x := 1\n  y := 2;\nend;", 5, 3,
         "';' expected but 'y' found"},
        {"undeclared identifier", "procedure P;\nvar a: Integer;\nbegin\n  a := Foo + 1;\nend;", 4, 8,
         "Undeclared identifier: 'Foo'"},
        {"comparison chains need parentheses", "function F(a, b: Integer): Boolean;\nbegin\n  Result := a = 1 and b = 2;\nend;",
         3, 25, "';' expected but '=' found"},
        {"unterminated string", "procedure P;\nbegin\n  ShowMessage('abc);\nend;", 3, 15, "Unterminated string"},
        {"unterminated comment", "procedure P;\n{ never closed\nbegin end;", 2, 1, "Unterminated comment"},
        {"break outside a loop", "procedure P;\nbegin\n  break;\nend;", 3, 3, "BREAK or CONTINUE outside of loop"},
        {"too many arguments", "procedure P;\nbegin\n  ShowMessage('a', 'b');\nend;", 3, 3, "Too many actual parameters"},
        {"wrong argument count to a script routine", "procedure Q(a: Integer); begin end;\nprocedure P;\nbegin\n  Q;\nend;",
         4, 3, "Not enough actual parameters"},
        {"var parameter needs a variable", "procedure Q(var a: Integer); begin end;\nprocedure P;\nbegin\n  Q(1 + 2);\nend;",
         4, 5, "Variable required"},
        {"assigning to a routine", "function F: Integer; begin Result := 1; end;\nprocedure P;\nbegin\n  F := 1;\nend;",
         4, 3, "Left side cannot be assigned to"},
        {"redeclared routine", "procedure P; begin end;\nprocedure p; begin end;", 2, 11, "Identifier redeclared: 'p'"},
        {"missing end", "procedure P;\nbegin\n  if True then\n", 4, 1, "'end' expected but end of script found"},
        {"illegal character", "procedure P;\nbegin\n  ? \nend;", 3, 3, "Illegal character '?'"},
        {"array bound beyond the integers", "var a: array[1..99999999999999999999] of Integer;", 1, 14,
         "Could not convert variant of type (Double) into type (Integer)"},
        {"deep nesting is refused, not a crash", nullptr, 1, 0, "Nesting too deep"},
        {"an undeclared name before a later syntax error",
         "procedure P;\nbegin\n  Foo := 1;\nend;\nprocedure Q;\nbegin\n  x := (1;\nend;", 3, 3, "Undeclared identifier: 'Foo'"},
        {"a routine declared after the syntax error is not reported as undeclared",
         "procedure P;\nbegin\n  Later;\nend;\nprocedure Q;\nbegin\n  if then;\nend;\nprocedure Later; begin end;", 7, 6,
         "Expression expected but 'then' found"},
        {"typed constant with too few elements", "const A: array[0..2] of Integer = (1, 2);", 1, 40,
         "Number of elements (2) differs from declaration (3)"},
        {"a Delete of a constant", "procedure P;\nbegin\n  Delete('abc', 1, 1);\nend;", 3, 10, "Variable required"},
    };
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.script ? QString::fromUtf8(c.script) : QString();
        if (!c.script)
            text = QStringLiteral("function F: Integer; begin Result := ") + QString(5000, QLatin1Char('('))
                + QLatin1Char('1') + QString(5000, QLatin1Char(')')) + QStringLiteral("; end;");
        ScriptEngine engine;
        engine.setScriptText(text);
        const auto error = engine.checkSyntax();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, QString::fromUtf8(c.message));
        EXPECT_EQ(error->line, c.line);
        if (c.column > 0) {
            EXPECT_EQ(error->column, c.column);
        }
        // calling a routine of a broken script raises the syntax error
        EXPECT_THROW(engine.hasRoutine(QStringLiteral("P")), ScriptError);
    }
}

TEST(ScriptSyntax, LongOperatorChainsAreRefusedNotOverflowingTheStack)
{
    ScriptEngine engine;
    QString sum = QStringLiteral("x");
    for (int i = 0; i < 20000; ++i)
        sum += QStringLiteral("+x");
    engine.setScriptText(QStringLiteral("function F(x: Integer): Integer; begin Result := ") + sum + QStringLiteral("; end;"));
    const auto error = engine.checkSyntax();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, QStringLiteral("Expression too complex"));
}

struct RuntimeCase
{
    const char* name;
    const char* script; // routine Run
    const char* message;
    const char* className;
    const char* routine;
    int line;
};

TEST(ScriptRuntime, ErrorsCarryRoutineAndPosition)
{
    const RuntimeCase cases[] = {
        {"integer division by zero", "procedure Run;\nvar i: Integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend;",
         "Division by zero", "EDivByZero", "Run", 5},
        {"real division by zero", "procedure Run;\nvar d: Double;\nbegin\n  d := 1 / d;\nend;",
         "Floating point division by zero", "EZeroDivide", "Run", 4},
        {"bad integer text", "procedure Run;\nbegin\n  StrToInt('12a');\nend;", "'12a' is not a valid integer value",
         "EConvertError", "Run", 3},
        {"Null into an integer", "procedure Run;\nvar i: Integer;\nbegin\n  i := Null;\nend;",
         "Could not convert variant of type (Null) into type (Integer)", "EVariantTypeCastError", "Run", 4},
        {"innermost routine is named", "procedure Inner;\nbegin\n  raise Exception.Create('deep');\nend;\n"
                                       "procedure Run;\nbegin\n  Inner;\nend;",
         "deep", "Exception", "Inner", 3},
        {"string index out of range", "procedure Run;\nvar s: String;\nbegin\n  s := 'ab';\n  s := s[3];\nend;",
         "Index 3 out of bounds", "ERangeError", "Run", 5},
        {"unhandled class passes other handlers",
         "procedure Run;\nbegin\n  try\n    raise EMyError.Create('mine');\n  except\n    on E: EConvertError do ;\n  end;\nend;",
         "mine", "EMyError", "Run", 4},
        {"endless recursion", "procedure Run;\nbegin\n  Run;\nend;", "Stack overflow", "EStackOverflow", "Run", 3},
    };
    for (const RuntimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptEngine engine;
        engine.setScriptText(QString::fromUtf8(c.script));
        ASSERT_FALSE(engine.checkSyntax());
        try {
            engine.call(QStringLiteral("Run"));
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.className(), QString::fromUtf8(c.className));
            EXPECT_EQ(e.routine(), QString::fromUtf8(c.routine));
            EXPECT_EQ(e.line(), c.line);
        }
    }
}

TEST(ScriptRuntime, FinallyRunsWhenAnErrorPassesThrough)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral(
        "var Cleaned: Boolean;\n"
        "procedure Run; begin try StrToInt('x'); finally Cleaned := True; end; end;\n"
        "function WasCleaned: Boolean; begin Result := Cleaned; end;"));
    EXPECT_THROW(engine.call(QStringLiteral("Run")), ScriptError);
    EXPECT_EQ(engine.call(QStringLiteral("WasCleaned")), QVariant(true));
}

TEST(ScriptRuntime, StepLimitStopsEndlessLoops)
{
    ScriptEngine engine;
    engine.setStepLimit(10000);
    engine.setScriptText(QStringLiteral("procedure Run; begin while True do ; end;"));
    try {
        engine.call(QStringLiteral("Run"));
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Script step limit exceeded"));
    }
    // the budget is per call: the engine stays usable
    engine.setScriptText(QStringLiteral("function Run: Integer; var i: Integer; begin for i := 1 to 100 do ; Result := i; end;"));
    EXPECT_EQ(engine.call(QStringLiteral("Run")), QVariant(100));
}

TEST(ScriptRuntime, DeeplyNestedArraysAreFreedAndRefusedToTheHost)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral(
        "function Deep: Variant; var a: Variant; i: Integer; begin a := [1];"
        " for i := 1 to 200000 do a := [a]; Result := 'freed'; end;"
        "function Handed: Variant; var i: Integer; begin Result := [1]; for i := 1 to 1000 do Result := [Result]; end;"));
    EXPECT_EQ(engine.call(QStringLiteral("Deep")), QVariant(QStringLiteral("freed")));
    EXPECT_THROW(engine.call(QStringLiteral("Handed")), ScriptError);
}

TEST(ScriptRuntime, UnknownRoutineIsAnError)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral("procedure A; begin end;"));
    EXPECT_THROW(engine.call(QStringLiteral("B")), ScriptError);
}

} // namespace
