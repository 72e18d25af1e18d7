#include "platform/script/ScriptEngine.h"
#include "platform/widgets/ScriptStopWindow.h"

#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

using namespace vcrm;

namespace {

const char kEndless[] =
    "var Handled, Cleaned: Boolean;\n"
    "procedure Run;\nbegin\n  try\n    try\n      while True do ;\n    except\n      Handled := True;\n    end;\n"
    "  finally\n    Cleaned := True;\n  end;\nend;\n"
    "function State: String; begin Result := BoolToStr(Handled, True) + ' ' + BoolToStr(Cleaned, True); end;\n"
    "function Quick: Integer; var i: Integer; begin for i := 1 to 100000 do Result := Result + 1; end;";

TEST(ScriptStop, TheWindowAppearsForALongRunAndStopPassesEveryExcept)
{
    ScriptStopWindow window(150);
    ScriptEngine engine;
    engine.setRunMonitor(&window);
    engine.setScriptText(QString::fromLatin1(kEndless));

    // a short run never shows the window
    EXPECT_EQ(engine.call(QStringLiteral("Quick")), QVariant(100000));
    EXPECT_FALSE(window.isVisible());

    bool shownWhileRunning = false;
    QTimer::singleShot(500, &window, [&] {
        shownWhileRunning = window.isVisible();
        window.stopButton()->click(); // the program's events go on while the script runs
    });
    EXPECT_THROW(engine.call(QStringLiteral("Run")), Abort);
    EXPECT_TRUE(shownWhileRunning);
    EXPECT_FALSE(window.isVisible());

    // the except part never ran, the finally part did, and the engine goes on
    EXPECT_EQ(engine.call(QStringLiteral("State")), QVariant(QStringLiteral("False True")));
    EXPECT_EQ(engine.call(QStringLiteral("Quick")), QVariant(100000));
}

TEST(ScriptStop, TheDefaultMonitorWatchesEnginesWithoutTheirOwn)
{
    ScriptStopWindow window(0);
    ScriptEngine::setDefaultRunMonitor(&window);
    ScriptEngine engine;
    engine.setScriptText(QString::fromLatin1(kEndless));
    QTimer::singleShot(100, &window, [&] { window.stopButton()->click(); });
    EXPECT_THROW(engine.call(QStringLiteral("Run")), Abort);
    ScriptEngine::setDefaultRunMonitor(nullptr);
}

TEST(ScriptStop, AnUnhandledAbortIsTheHostsSilentAbort)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral("procedure Run; begin Abort; end;\nprocedure Raised; begin raise EAbort.Create('quiet'); end;"));
    EXPECT_THROW(engine.call(QStringLiteral("Run")), Abort);
    EXPECT_THROW(engine.call(QStringLiteral("Raised")), Abort);
}

TEST(ScriptStop, CatchAndRecurseOnStackOverflowEndsPromptly)
{
    ScriptEngine engine;
    engine.setScriptText(QStringLiteral(
        "procedure R(n: Integer);\nbegin\n  try\n    R(n + 1);\n  except\n    R(n + 1);\n  end;\nend;\n"
        "procedure Run; begin R(0); end;"));
    try {
        engine.call(QStringLiteral("Run"));
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.className(), QStringLiteral("EStackOverflow"));
    }
}

// Virtual memory in use now, in bytes.
rlim_t currentAddressSpace()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

TEST(ScriptMemory, RunningOutOfMemoryWithNestedArraysEndsTheScriptNotTheProgram)
{
    // in a child process under an address-space limit: a crash there shows
    // as a signal instead of taking the test run down
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{currentAddressSpace() + (rlim_t(256) << 20), RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        int code = 3;
        try {
            ScriptEngine engine;
            engine.setScriptText(QStringLiteral(
                "procedure Run; var a: array of Variant; b: Variant;\n"
                "begin\n  b := 0;\n  while True do\n  begin\n"
                "    a := [];\n    SetLength(a, 100000);\n    a[0] := b;\n    b := a;\n  end;\nend;"));
            engine.call(QStringLiteral("Run"));
        } catch (const ScriptError& e) {
            code = e.message() == QLatin1String("Out of memory") && e.className() == QLatin1String("EOutOfMemory") ? 0 : 2;
        } catch (...) {
            code = 5;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
