#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"
#include "platform/widgets/ScriptStopWindow.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <atomic>
#include <thread>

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

// A loop of few steps around a slow host routine or a modal box reaches the
// step checkpoint only after minutes: the monitor is asked when the host
// returns, and the Stop button can be pressed over the box.
TEST(ScriptStop, LoopsAroundHostRoutinesAndModalBoxesAreStoppedWithinSeconds)
{
    ScriptStopWindow window(200);
    ScriptEngine engine;
    engine.setRunMonitor(&window);
    engine.registry().addFunction(QStringLiteral("Slow"), 0, 0, [](const QVariantList&) {
        QThread::msleep(5);
        return QVariant();
    });
    // ShowMessage opens a modal box, closed after a moment as a user would
    engine.setMessageHandler([](const QString& text) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Script"), text, QMessageBox::Ok);
        box.setObjectName(QStringLiteral("scriptBox"));
        QTimer::singleShot(40, &box, [&box] { box.accept(); });
        box.exec();
    });
    engine.setScriptText(QStringLiteral("procedure Host; begin while True do Slow; end;\n"
                                        "procedure Boxes; begin while True do ShowMessage('again'); end;"));

    struct Case
    {
        const char* routine;
        bool overABox; // Stop is pressed while a box is open
    };
    for (const Case c : {Case{"Host", false}, Case{"Boxes", true}}) {
        SCOPED_TRACE(c.routine);
        QElapsedTimer clock;
        clock.start();
        bool pressed = false;
        bool gaveUp = false;
        QTimer user;
        user.setInterval(1);
        QObject::connect(&user, &QTimer::timeout, [&] {
            // not pressed, or pressed and still running: end the run
            if (!gaveUp && clock.hasExpired(20000)) {
                gaveUp = true;
                ScriptEngine::stopRunningScripts();
            }
            if (pressed || gaveUp)
                return;
            const bool boxUp = QApplication::activeModalWidget() != nullptr;
            if (window.isVisible() && boxUp == c.overABox) {
                QTest::mouseClick(window.stopButton(), Qt::LeftButton);
                pressed = window.stopRequested();
            }
        });
        user.start();
        EXPECT_THROW(engine.call(QString::fromLatin1(c.routine)), Abort);
        EXPECT_TRUE(pressed) << "the Stop button could not be pressed";
        EXPECT_FALSE(gaveUp) << "the run went on after Stop";
        EXPECT_FALSE(window.isVisible());
    }
}

// A question the running script asks comes up wherever its maker puts it:
// the Stop window stands beside it on the screen, never over its button, and
// its Stop button is still answered while the question is up.
TEST(ScriptStop, TheWindowStandsBesideAQuestionWhereverItComesUp)
{
    ScriptStopWindow window(0);
    ScriptEngine engine;
    engine.setRunMonitor(&window);
    engine.registry().addFunction(QStringLiteral("Nothing"), 0, 0, [](const QVariantList&) { return QVariant(); });
    const QRect area = window.screen()->availableGeometry();
    struct Case
    {
        const char* name;
        QRect question;
        bool roomBeside; // the window fits beside the whole question
    };
    const QPoint middle = area.center();
    const Case cases[] = {
        {"in the middle", QRect(middle - QPoint(150, 60), QSize(300, 120)), true},
        {"down to the bottom edge", QRect(QPoint(middle.x() - 150, middle.y() - 100), QPoint(middle.x() + 150, area.bottom())), true},
        {"as wide as the screen", QRect(area.left(), area.top() + 20, area.width(), area.height() - 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool clear = false, onScreen = false, buttonFree = false, stopAnswered = false;
        engine.setMessageHandler([&](const QString&) {
            QDialog question;
            auto* ok = new QPushButton(QStringLiteral("OK"), &question);
            QObject::connect(ok, &QPushButton::clicked, &question, &QDialog::accept);
            question.setGeometry(c.question);
            ok->setGeometry(question.width() / 2 - 40, question.height() - 40, 80, 30);
            QTimer::singleShot(0, &question, [&] {
                // the user clicks Stop until it answers, as the window comes
                // above the question only after the question's own showing
                const QPoint stopAt = window.stopButton()->mapTo(&window, window.stopButton()->rect().center());
                stopAnswered = QTest::qWaitFor(
                    [&] {
                        if (window.isVisible())
                            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, stopAt);
                        return window.stopRequested();
                    },
                    5000);
                const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                onScreen = area.contains(window.frameGeometry());
                buttonFree = !window.frameGeometry().intersects(okOnScreen);
                clear = !c.roomBeside || !window.frameGeometry().intersects(question.frameGeometry());
                QTest::mouseClick(question.windowHandle(), Qt::LeftButton, {}, ok->geometry().center());
            });
            EXPECT_EQ(question.exec(), QDialog::Accepted) << "the click on OK did not reach the question";
        });
        engine.setScriptText(QStringLiteral("procedure Run; begin Nothing; ShowMessage('Go on?'); while True do ; end;"));
        QTimer watchdog; // a Stop that never arrived would leave the run going
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { ScriptEngine::stopRunningScripts(); });
        watchdog.start(20000);
        EXPECT_THROW(engine.call(QStringLiteral("Run")), Abort);
        EXPECT_TRUE(watchdog.isActive());
        EXPECT_TRUE(clear) << "the Stop window covers the question";
        EXPECT_TRUE(onScreen);
        EXPECT_TRUE(buttonFree);
        EXPECT_TRUE(stopAnswered) << "the Stop button was blocked by the question";
        EXPECT_FALSE(window.isVisible());
    }
}

// Stopping every running script (the program quits) ends the runs under
// way, nested ones too, and not the ones that begin afterwards.
TEST(ScriptStop, StoppingEveryScriptEndsTheRunningOnesOnly)
{
    ScriptEngine outer;
    ScriptEngine inner;
    inner.setScriptText(QStringLiteral("procedure Spin; begin while True do ; end;"));
    outer.registry().addFunction(QStringLiteral("RunInner"), 0, 0, [&](const QVariantList&) {
        inner.call(QStringLiteral("Spin"));
        return QVariant();
    });
    outer.setScriptText(QStringLiteral("var After: Integer;\nprocedure Run; begin RunInner; After := 1; end;\n"
                                       "function Quick: Integer; var i: Integer; begin for i := 1 to 1000 do Result := i; end;"));
    // no monitor here: the request is checked on the clock, whatever watches
    // the run. A stop reaches only what runs when it is made, so it is made
    // again until the run has ended (the first ones may come before it began).
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        while (!ended) {
            ScriptEngine::stopRunningScripts();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_THROW(outer.call(QStringLiteral("Run")), Abort);
    ended = true;
    stopper.join();
    EXPECT_EQ(outer.call(QStringLiteral("Quick")), QVariant(1000));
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
