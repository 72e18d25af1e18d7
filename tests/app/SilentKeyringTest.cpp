// The program with the desktop's own keyring on a session bus where the
// keyring service takes every call and never answers: the login asks it
// whether passwords can be saved, and that wait shows the wait window, whose
// Cancel leaves "Save password" greyed with the reason, and the login goes on;
// each of its operations waits in the same window.
#include "app/ModalDriver.h"
#include "app/StartupRun.h"
#include "core/PasswordKeyring.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/widgets/ServerWaitWindow.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "support/BuildPaths.h"
#include "support/FakeKeyring.h"
#include "support/HungServer.h"
#include "support/ProgramStart.h"
#include "support/SilentBusObject.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;

class SilentKeyringProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test runs under dbus-run-session";
        // a desktop whose keyring is the wallet service, which the keyring
        // library then uses even when it does not answer at once
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qputenv("KDE_SESSION_VERSION", "5");
        // the keyring's services as the keyring library looks for them, on a
        // connection of their own
        m_service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent keyring"));
        ASSERT_TRUE(m_service.isConnected());
        for (const char* name : {"org.kde.kwalletd5", "org.kde.kwalletd"})
            ASSERT_TRUE(m_service.registerService(QLatin1String(name))) << name;
        for (const char* path : {"/modules/kwalletd5", "/modules/kwalletd"})
            ASSERT_TRUE(m_service.registerVirtualObject(QLatin1String(path), &m_silent)) << path;
        ASSERT_GT(PrepareProgramStart(m_appDir, m_db, m_keyring), 0);
        SetLoginKeyring(nullptr); // the desktop's keyring, as the program has it
    }
    void TearDown() override
    {
        EndProgramStart();
        m_service.unregisterObject(QStringLiteral("/modules/kwalletd5"));
        m_service.unregisterObject(QStringLiteral("/modules/kwalletd"));
        QDBusConnection::disconnectFromBus(QStringLiteral("silent keyring"));
    }

    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
    QDBusConnection m_service{QString()};
    SilentBusObject m_silent;
};

TEST_F(SilentKeyringProgram, TheLoginsWaitForTheKeyringShowsTheWaitWindowAndCancelGreysSavePasswordWithTheReason)
{
    ModalDriver driver([](TfrmLogin&) {}); // the test answers the login itself
    TProgramObjects objects;
    QStringList waitTexts;
    int ticks = 0, ticksBeforeWindow = 0;
    QString note;
    bool savable = true, loggedIn = false;
    // the user's eye and hand: Cancel in the wait window once it shows, then
    // the password once the login dialog is ready
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        ++ticks;
        if (QDialog* wait = visibleServerWaitWindow()) {
            if (waitTexts.isEmpty())
                ticksBeforeWindow = ticks;
            waitTexts << wait->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text();
            QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            return;
        }
        auto* login = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget());
        auto* reason = login ? login->findChild<QLabel*>(QStringLiteral("lblKeyring")) : nullptr;
        if (loggedIn || !reason || !reason->isVisible())
            return;
        loggedIn = true;
        note = reason->text();
        savable = login->findChild<QCheckBox*>(QStringLiteral("chSavePassword"))->isEnabled();
        QTest::keyClicks(login->edtPassword(), QStringLiteral("first-run secret"));
        QTest::mouseClick(login->btnOK(), Qt::LeftButton);
    });
    user.start(20);
    EXPECT_TRUE(RunProgramStartup(60000)) << driver.messages.join(u'\n').toStdString();
    user.stop();

    EXPECT_GT(m_silent.calls, 0) << "the keyring service was asked";
    ASSERT_EQ(waitTexts.size(), 1) << "one wait window, ended by its Cancel";
    EXPECT_EQ(waitTexts.first(), TranslateText(QStringLiteral("msgKeyringNotAnsweredYet")));
    EXPECT_GT(ticksBeforeWindow, 10) << "the windows answered while the keyring was awaited";
    EXPECT_TRUE(loggedIn);
    EXPECT_FALSE(savable) << "no password can be saved in a keyring that did not answer";
    EXPECT_THAT(note.toStdString(), HasSubstr("waiting for the desktop keyring was cancelled"));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0);
}

// Each of the keyring's operations (the login's and the mail accounts'
// reads, writes and deletions go through them) on the silent service: the
// wait window comes, and its Cancel fails the operation with the reason,
// also for one queued behind a cancelled one that the service still holds.
TEST_F(SilentKeyringProgram, EveryKeyringOperationWaitsInTheWaitWindowAndCancelFailsIt)
{
    Dictionary::instance().load(BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::English);
    // the program's own wait window, as its first database connection installs it
    ServerWaitWindow::installForProgram();
    const std::unique_ptr<IPasswordKeyring> keyring = CreateDesktopKeyring(QStringLiteral("Vantorell CRM test"), 60000);
    struct Case
    {
        const char* name;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"read", [&] { (void)keyring->readPassword(QStringLiteral("worker 1")); }},
        {"write", [&] { keyring->writePassword(QStringLiteral("worker 1"), QStringLiteral("secret")); }},
        {"delete", [&] { keyring->deletePassword(QStringLiteral("worker 1")); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        int shown = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (QDialog* wait = visibleServerWaitWindow()) {
                ++shown;
                EXPECT_EQ(wait->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text(),
                          TranslateText(QStringLiteral("msgKeyringNotAnsweredYet")));
                QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            }
        });
        user.start(20);
        QString failure;
        try {
            test.operation();
        } catch (const Error& e) {
            failure = e.message();
        }
        user.stop();
        EXPECT_EQ(shown, 1);
        EXPECT_THAT(failure.toStdString(), HasSubstr("waiting for the desktop keyring was cancelled"));
        EXPECT_EQ(visibleServerWaitWindow(), nullptr);
    }
}

} // namespace
} // namespace vcrm::test
