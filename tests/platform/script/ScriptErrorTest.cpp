/*
 * Checks how the script engine reports failures, at compile time and while running, and that it
 * can go on after them. Each test hands script text to an engine, asks checkSyntax for an optional
 * error or runs a routine with call, and compares the message, class, routine and position it gets
 * back. Two tables drive the plain cases; separate tests build large or deeply nested scripts to
 * probe the limits on stack, memory and steps. Tests that change the shared dictionary or the
 * registry file name put them back, because later tests run in the same process.
 */
#include "ScriptTestHost.h"

#include "platform/i18n/Dictionary.h"
#include "platform/script/ScriptEngine.h"
#include "platform/store/Registry.h"
#include "support/BuildPaths.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pthread.h>

#include <thread>

using namespace vcrm;

namespace {

struct SyntaxCase
{
    const char* name;
    // Null makes the test loop build the text itself; the nesting case needs this for its 5000
    // pairs of brackets.
    const char* script;
    int line;
    // Counted from 1, as lines are; 0 means that the column is not compared.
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
        {"too many arguments", "procedure P;\nbegin\n  ShowMessage('a', 'b');\nend;", 3, 3, "Too many actual parameters for 'ShowMessage'"},
        {"wrong argument count to a script routine", "procedure Q(a: Integer); begin end;\nprocedure P;\nbegin\n  Q;\nend;",
         4, 3, "Not enough actual parameters for 'Q'"},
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
        {"a record type", "type\n  TPoint = record\n    X, Y: Integer;\n  end;", 2, 12, "Records are not supported in scripts"},
        {"a packed record variable", "var\n  P: packed record X: Integer; end;", 2, 6, "Records are not supported in scripts"},
    };
    for (const SyntaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.script ? QString::fromUtf8(c.script) : QString();
        // 5000 brackets open before the digit and 5000 close after it, so a parser that calls
        // itself for each bracket would go 5000 levels deep.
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

// A long SQL text built by concatenation, line by line, with values in
// every line: five operands a line.
QString concatenationScript(int lines)
{
    QString text = QStringLiteral("function Sql(Id: Integer): String;\nbegin\n  Result :=\n");
    // Each pass adds one line of the sum; the last ends in a semicolon instead of a plus, so at
    // least one line is needed for a valid script. The first arg fills %1 with the line number,
    // the second fills %2.
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("    'and f' + IntToStr(%1) + ' = ' + IntToStr(Id) + ' '%2\n").arg(i).arg(i + 1 < lines ? " +" : ";");
    return text + QStringLiteral("end;");
}

TEST(ScriptSyntax, AThousandLineConcatenationCompilesAndRuns)
{
    ScriptEngine engine;
    // 1000 lines of five operands give one expression with 4999 plus signs, which must still
    // compile, while the chain of 20000 further down must not.
    engine.setScriptText(concatenationScript(1000));
    const auto error = engine.checkSyntax();
    ASSERT_FALSE(error) << error->line << ":" << error->message.toStdString();
    const QString sql = engine.call(QStringLiteral("Sql"), {7}).toString();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("and f0 = 7 and f1 = 7 ")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral("and f999 = 7 ")));
}

TEST(ScriptSyntax, StatementsNestFiveHundredDeep)
{
    QString body = QStringLiteral("n := 0;");
    // Each pass wraps the text so far in one more block, so the first n := 0 ends up innermost. On
    // the way in n climbs from 0 to 500, which keeps every condition true; a run that turned back
    // halfway would return a count above 0.
    for (int i = 0; i < 500; ++i)
        body = QStringLiteral("if n >= 0 then begin n := n + 1; %1 end;").arg(body);
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral("function F: Integer; var n: Integer; begin n := 0; %1 Result := n; end;").arg(body));
    const auto error = engine.checkSyntax();
    ASSERT_FALSE(error) << error->line << ":" << error->column << " " << error->message.toStdString();
    EXPECT_EQ(engine.call(QStringLiteral("F")), QVariant(0)); // the innermost statement resets the count
}

TEST(ScriptSyntax, LongOperatorChainsAreRefusedNotOverflowingTheStack)
{
    ScriptEngine engine;
    QString sum = QStringLiteral("x");
    // The text is flat, yet a sum that groups from the left gains one level in its syntax tree for
    // each operator, here 20000 levels.
    for (int i = 0; i < 20000; ++i)
        sum += QStringLiteral("+x");
    engine.setScriptText(QStringLiteral("function F(x: Integer): Integer; begin Result := ") + sum + QStringLiteral("; end;"));
    const auto error = engine.checkSyntax();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, QStringLiteral("Expression too complex"));
}

// In the Russian interface the details of a script's error are Russian too,
// from the program's own dictionary, whether it stops compiling or running.
TEST(ScriptErrors, TheDetailsFollowTheInterfaceLanguage)
{
    Dictionary& dictionary = Dictionary::instance();
    ASSERT_TRUE(dictionary.load(test::BuiltDictionary()).isEmpty());
    dictionary.setLanguage(Dictionary::Russian);
    // The dictionary is one object for the whole process. The guard restores English on every way
    // out, also when a failed ASSERT returns early; otherwise the tests that compare English
    // messages would fail after this one.
    const auto english = qScopeGuard([&] {
        dictionary.load(QString());
        dictionary.setLanguage(Dictionary::English);
    });
    ScriptEngine undeclared;
    undeclared.setScriptText(QStringLiteral("procedure Run;\nbegin\n  Foo := 1;\nend;"));
    ASSERT_TRUE(undeclared.checkSyntax());
    EXPECT_EQ(undeclared.checkSyntax()->message, QStringLiteral("Необъявленный идентификатор: 'Foo'"));

    ScriptEngine division;
    division.setScriptText(QStringLiteral("procedure Run;\nvar i: Integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend;"));
    try {
        division.call(QStringLiteral("Run"));
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Деление на ноль"));
        EXPECT_EQ(e.className(), QStringLiteral("EDivByZero")); // what scripts test stays as it is
    }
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
        // Proves that the error comes from running: a script that does not compile also raises
        // ScriptError, which the handler below would catch.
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

// Returns its own argument by adding 1 on the way back from each level, so Depth(3) is 0 + 1 + 1 +
// 1. The addition after the inner call keeps each level active until the deeper ones have
// returned.
const char kDepthScript[] =
    "function Depth(n: Integer): Integer;\nbegin\n  if n = 0 then\n    Result := 0\n  else\n"
    "    Result := Depth(n - 1) + 1;\nend;";

TEST(ScriptRuntime, RecursionTenThousandDeepRuns)
{
    ScriptEngine engine;
    engine.setScriptText(QString::fromLatin1(kDepthScript));
    EXPECT_EQ(engine.call(QStringLiteral("Depth"), {10000}), QVariant(10000));
    // the explicit limit ends deeper recursion before the stack does
    try {
        engine.call(QStringLiteral("Depth"), {1000000});
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.className(), QStringLiteral("EStackOverflow"));
    }
    EXPECT_EQ(engine.call(QStringLiteral("Depth"), {3}), QVariant(3)); // and the engine goes on
}

// The interpreter runs on a stack of its own: a host thread with a small
// stack runs deep scripts just as well.
TEST(ScriptRuntime, DeepScriptsDoNotDependOnTheCallersStack)
{
    // Takes the results from the thread to the test; they are read only after pthread_join, so no
    // lock is needed.
    struct Run
    {
        QVariant depth;
        QVariant sql;
        bool compiled = false;
    } run;
    const auto body = [](void* p) -> void* {
        auto* r = static_cast<Run*>(p);
        ScriptEngine engine;
        engine.setScriptText(QString::fromLatin1(kDepthScript) + QLatin1Char('\n') + concatenationScript(1000));
        r->compiled = !engine.checkSyntax();
        // An exception that left the thread function would end the process. When it is caught
        // here, depth or sql stays empty and the comparisons after the join fail instead.
        try {
            r->depth = engine.call(QStringLiteral("Depth"), {10000});
            r->sql = engine.call(QStringLiteral("Sql"), {1}).toString().size();
        } catch (const ScriptError&) {
        }
        return nullptr;
    };
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // 256 KB divided among 10000 nested calls is about 26 bytes for each, too little for native
    // frames, so the recursion cannot succeed on this stack.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, body, &run), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(run.compiled);
    EXPECT_EQ(run.depth, QVariant(10000));
    // Each line yields 10 characters plus the digits of its number: 10000 + 10 + 180 + 2700 =
    // 12890 for the 1000 lines.
    EXPECT_GT(run.sql.toInt(), 10000);
}

// An engine that outlives the thread's script stack (a static one, or one a
// plugin keeps until its library goes) is destroyed during the thread's exit,
// after the stack was freed: that once switched to the unmapped stack.
TEST(ScriptRuntime, AnEngineDestroyedAfterTheScriptStackIsSafe)
{
    bool ran = false;
    // Objects that are thread_local are destroyed in reverse order of construction as the thread
    // ends, and join returns after that. A crash in the engine's destructor would therefore show
    // up before the check below.
    std::thread([&ran] {
        // made before the first run, so destroyed after the stack that run makes
        thread_local ScriptEngine engine;
        engine.setScriptText(QString::fromLatin1(kDepthScript));
        ran = engine.call(QStringLiteral("Depth"), {100}) == QVariant(100);
    }).join();
    EXPECT_TRUE(ran);
}

// The limit comes from the user's settings; a script beyond it ends with
// its own error, which no `except` of the script swallows, and frees what
// it held.
TEST(ScriptRuntime, MemoryLimitFromTheSettingsEndsTheScript)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Must come before the Registry object and the engine are created, so that the limit is
    // written to a temporary file.
    Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
    {
        Registry settings;
        ASSERT_TRUE(settings.openKey(QStringLiteral("\\Software\\Vantorell\\Q&R\\Options\\Script"), true));
        settings.writeInteger(QStringLiteral("MemoryLimitMB"), 64);
    }
    ScriptEngine engine;
    // Grow asks for 200000 strings of 1000 characters, about 190 MB even at one byte each, against
    // a limit of 64. Small needs only a million characters. Cleaned is a script global, so a later
    // call can tell whether the finally part of Run was executed.
    engine.setScriptText(QStringLiteral(
        "var Cleaned: Boolean;\n"
        "procedure Grow;\nvar a: array of String; i: Integer;\nbegin\n"
        "  SetLength(a, 200000);\n"
        "  try\n    for i := 0 to 199999 do\n      a[i] := StringOfChar('x', 1000);\n"
        "  except\n    ShowMessage('swallowed');\n  end;\n"
        "end;\n"
        "procedure Run;\nbegin\n  try\n    Grow;\n  finally\n    Cleaned := True;\n  end;\nend;\n"
        "function Small: Integer;\nvar a: array of String; i: Integer;\nbegin\n"
        "  SetLength(a, 1000);\n  for i := 0 to 999 do a[i] := StringOfChar('x', 1000);\n  Result := Length(a);\nend;\n"
        "function WasCleaned: Boolean; begin Result := Cleaned; end;"));
    QStringList messages;
    engine.setMessageHandler([&](const QString& m) { messages << m; });
    try {
        engine.call(QStringLiteral("Run"));
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.className(), QStringLiteral("EOutOfMemory"));
        EXPECT_EQ(e.message(), QStringLiteral("The script needs more memory than its limit of 64 MB"));
        EXPECT_EQ(e.routine(), QStringLiteral("Grow"));
    }
    // A message would mean that the except part of Grow had caught the error.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(engine.call(QStringLiteral("WasCleaned")), QVariant(true));
    EXPECT_EQ(engine.call(QStringLiteral("Small")), QVariant(1000)); // within the limit
    // The file name is static state; left alone, it would point later tests to a directory that is
    // removed when this test returns.
    Registry::setDefaultFileName(QString());
}

TEST(ScriptRuntime, FinallyRunsWhenAnErrorPassesThrough)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral(
        "var Cleaned: Boolean;\n"
        "procedure Run; begin try StrToInt('x'); finally Cleaned := True; end; end;\n"
        "function WasCleaned: Boolean; begin Result := Cleaned; end;"));
    // The error has to run the finally part and still reach the caller. Cleaned outlives the
    // failed call, which lets WasCleaned report it.
    EXPECT_THROW(engine.call(QStringLiteral("Run")), ScriptError);
    EXPECT_EQ(engine.call(QStringLiteral("WasCleaned")), QVariant(true));
}

TEST(ScriptRuntime, StepLimitStopsEndlessLoops)
{
    ScriptEngine engine;
    // The loop condition stays true, so without a limit this call would not return.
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
    // After the loop its variable holds the last value used, 100 and not 101.
    EXPECT_EQ(engine.call(QStringLiteral("Run")), QVariant(100));
}

TEST(ScriptRuntime, DeeplyNestedArraysAreFreedAndRefusedToTheHost)
{
    ScriptEngine engine;
    // Deep wraps an array in another 200000 times and drops it on return; freeing it with one
    // nested native call per level could exhaust the stack. It returns a text, so the array itself
    // is not handed out. Handed does return its array, about 1000 levels deep, and must end in a
    // ScriptError.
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
    // A missing routine must be told apart from one that ran and returned nothing.
    EXPECT_THROW(engine.call(QStringLiteral("B")), ScriptError);
}

} // namespace
