#include "support/TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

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

} // namespace

// Every test executable runs with a real, offscreen QApplication so widget and
// model tests need no display.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // ctest runs the SQLite and the PostgreSQL copy of a test side by side:
    // each process gets a home of its own, so the settings and registry
    // files one test writes are never changed under it by another
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vcrm-test-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vcrm-tests"));
    // settings a test forgets to redirect land in a test folder, never in the user's own
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    if (vcrm::test::onServer())
        ::testing::AddGlobalTestEnvironment(new ServerEnvironment); // owned by GoogleTest
    return RUN_ALL_TESTS();
}
