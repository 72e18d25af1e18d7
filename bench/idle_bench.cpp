// What the program costs while the user does nothing: the CPU time of the
// whole process (every thread) over 10 s on the home page right after
// start-up, then over 5 s in each section, against the same wait in an
// empty event loop. With nothing to do the program should wake only for its
// timers (reminders, the mail check).
#include "app/ProgramModules.h"
#include "BenchProgram.h"

#include "shell/ProgramBody.h"
#include "support/BuildPaths.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

using namespace vcrm;

namespace {

double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Lets the event loop run for `seconds` and gives the share of one core the
// process used meanwhile, in per cent.
double idleCpuPercent(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    const double before = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    loop.exec();
    const double used = processCpuMs() - before;
    return 100.0 * used / double(wall.elapsed());
}

// Lets whatever a section started when it opened finish before the idle
// time is measured.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    QGuiApplication::setQuitOnLastWindowClosed(false);

    const double emptyLoop = idleCpuPercent(3);
    std::printf("empty event loop: %.2f %% of a core\n", emptyLoop);

    QTemporaryDir dir;
    bench::prepareProgramFolder(dir, test::BuiltDictionary());
    bench::NoKeyring keyring;
    SetLoginKeyring(&keyring);
    RegisterProgramModules();
    double worst = 0;
    {
        TProgramObjects objects;
        bench::runProgramStartup();
        settle();
        const double home = idleCpuPercent(10);
        worst = home;
        std::printf("IDLE_CPU_PERCENT: %.2f (goal <= 3; the home page, 10 s after start-up)\n", home);
        std::fflush(stdout);
        // The notes program and the browser of the Site section run in
        // processes of their own, which this measure cannot see.
        const char* const sections[] = {"bCompany", "bContact", "bTask", "bSales", "bMarketing", "bProducts",
                                        "bDocuments", "bProcess", "bReport", "bLibrary", "E-mail", "bChangeLog",
                                        "bHome"};
        for (const char* name : sections) {
            QAction* button = frmMain->sectionButton(QString::fromLatin1(name));
            if (!button) {
                std::printf("  %s: no such section button\n", name);
                continue;
            }
            button->trigger();
            settle();
            const double percent = idleCpuPercent(5);
            worst = std::max(worst, percent);
            std::printf("IDLE_CPU_PERCENT_%s: %.2f (goal <= 3; 5 s in the section)\n", name, percent);
            std::fflush(stdout);
        }
    }
    std::printf("worst: %.2f %% of a core; %s\n", worst, worst <= 3 ? "goal met" : "GOAL MISSED");
    SetLoginKeyring(nullptr);
    return worst <= 3 ? 0 : 1;
}
