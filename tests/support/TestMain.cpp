#include "support/TempDatabase.h"

#include "platform/widgets/DateTimeTyping.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A test program that needs a real window system defines this (true): a real
// drag and drop, for one, ends at once on the offscreen platform. It then
// runs on an X display of its own (Xvfb), started here and ended at exit.
extern bool vcrmTestNeedsDisplay __attribute__((weak));

namespace {

// The "pg." run of a test program needs the run's PostgreSQL server; where it
// cannot be used, every test of that run is skipped with the reason instead
// of failing for a missing server.
class ServerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const QString failure = vcrm::test::TempDatabase::serverFailure();
        if (!failure.isEmpty())
            FAIL() << failure.toStdString();
        const QString reason = vcrm::test::TempDatabase::serverUnavailableReason();
        if (reason.isEmpty())
            return;
        // the marker ctest counts a test as skipped by (gtest_discover_tests)
        std::cout << "[  SKIPPED ] PostgreSQL test server unavailable: " << reason.toStdString() << std::endl;
        GTEST_SKIP() << "PostgreSQL test server unavailable: " << reason.toStdString();
    }
};

// Starts Xvfb on a free display and points DISPLAY at it; the server's pid,
// or -1 when it could not be started.
pid_t startVirtualDisplay()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string display;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(fds[0]);
    if (pid < 0 || display.empty()) {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    return pid;
}

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0)
            return true;
    return false;
}

} // namespace

// Every test executable runs with a real, offscreen QApplication so widget and
// model tests need no display.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    pid_t display = -1;
    if (&vcrmTestNeedsDisplay && vcrmTestNeedsDisplay && !listingOnly(argc, argv)) {
        display = startVirtualDisplay();
        if (display > 0)
            qputenv("QT_QPA_PLATFORM", "xcb");
        else
            std::cerr << "no virtual X display (Xvfb): the tests run offscreen" << std::endl;
    }
    struct DisplayStop
    {
        pid_t pid;
        ~DisplayStop()
        {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    } stopDisplay{display};
    // ctest runs the SQLite and the PostgreSQL copy of a test side by side:
    // each process gets a home of its own, so the settings and registry
    // files one test writes are never changed under it by another
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vcrm-test-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vcrm-tests"));
    // date boxes are typed into as in the program, which installs this at start
    vcrm::installDateTimeTyping();
    vcrm::installScrollBarPainting();
    // settings a test forgets to redirect land in a test folder, never in the user's own
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    if (vcrm::test::onServer())
        ::testing::AddGlobalTestEnvironment(new ServerEnvironment); // owned by GoogleTest
    return RUN_ALL_TESTS();
}
