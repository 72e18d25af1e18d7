// The synchronisation settings page and the synchronisation command in the
// program as it starts (main window, settings dialog, the synchronisation
// subsystem's folder list) against a real calendar server, driven with keys
// and mouse clicks.
#include "RadicaleServer.h"

#include "controls/TWebPageControl.h"
#include "core/navigation/MainWindowFixture.h"
#include "platform/store/IniFile.h"
#include "shell/options/TfrmOptions.h"
#include "sync/TfrmOutlookSynchronize.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

using namespace vcrm;
using namespace vcrm::test;

namespace {

class SyncSettingsPageTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        const QString why = m_server.start();
        if (!why.isEmpty())
            GTEST_SKIP() << "no Radicale server: " << why.toStdString();
        ASSERT_TRUE(m_server.makeCollection("cal", "Calendar", {"VEVENT"}));
        ASSERT_TRUE(m_server.makeCollection("todo", "Tasks", {"VTODO"}));
        // password questions are answered as planned (true: the password,
        // false or none planned: Cancel); other windows by the test's script
        m_driver.onOtherModal = [this](QWidget* w) {
            if (auto* question = qobject_cast<QInputDialog*>(w)) {
                m_questions << question->labelText();
                if (!m_typed.isEmpty()) {
                    auto* edit = question->findChild<QLineEdit*>();
                    QTest::keyClicks(edit, m_typed.takeFirst());
                    QTest::keyClick(edit, Qt::Key_Return);
                } else if (!m_passwords.isEmpty() && m_passwords.takeFirst()) {
                    auto* edit = question->findChild<QLineEdit*>();
                    QTest::keyClicks(edit, RadicaleServer::kPassword);
                    QTest::keyClick(edit, Qt::Key_Return);
                } else {
                    QTest::keyClick(question, Qt::Key_Escape);
                }
            } else if (m_script) {
                m_script(w);
            }
        };
    }

    static IniFile ini() { return IniFile(TfrmOptions::outlookIniFile()); }
    static QString stored(const char* key)
    {
        return IniFile(TfrmOptions::outlookIniFile()).readString(QStringLiteral("Main"), QString::fromLatin1(key), QString());
    }

    // Types into a line edit as the user does: a click into it, the text, Tab to leave it.
    static void type(QLineEdit* edit, const QString& text)
    {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    // A script that fails leaves the window closed rather than the test hanging.
    static auto closer(QWidget* w)
    {
        return qScopeGuard([w] {
            if (::testing::Test::HasFailure() && w->isVisible())
                QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
        });
    }

    RadicaleServer m_server;
    QStringList m_questions;
    QList<bool> m_passwords;
    QStringList m_typed; // passwords typed into the questions first, in order
    std::function<void(QWidget*)> m_script; // the other modal windows, each time one comes up
};

} // namespace

TEST_F(SyncSettingsPageTest, ThePasswordIsAskedWhenTheFolderListIsOpenedAndACancelLeavesThePageToBeFilledAndSaved)
{
    TfrmOptions& o = *frmOptions;
    const QString address = m_server.url().toString();
    const QString server = QStringLiteral("%1:%2").arg(m_server.url().host()).arg(m_server.url().port());
    int completed = 0;
    bool opened = false;
    m_script = [&](QWidget* w) {
        if (w != &o || std::exchange(opened, true))
            return; // the dialog again after the question
        const auto closeOnFailure = closer(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&o, 30000));
        QTest::keyClick(o.dxEnableOutlook, Qt::Key_Space);
        ASSERT_TRUE(o.dxEnableOutlook->isChecked());
        // typing the account and leaving its boxes asks nothing
        type(o.edtAccountAddress, address);
        type(o.edtAccountUser, RadicaleServer::kUser);
        EXPECT_TRUE(m_questions.isEmpty());
        EXPECT_EQ(o.twFolders->topLevelItemCount(), 0);
        EXPECT_TRUE(o.lblFolders->text().contains(QStringLiteral("Click the folder list"))) << o.lblFolders->text().toStdString();
        // the user turns to the folder list: now the password is needed, and the user cancels
        QTest::mouseClick(o.twFolders->viewport(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return o.lblFolders->text().contains(QStringLiteral("No password")); }, 30000));
        ASSERT_EQ(m_questions.size(), 1);
        // the question names the account it wants the password of
        EXPECT_TRUE(m_questions.first().contains(QStringLiteral("calendar account")));
        EXPECT_TRUE(m_questions.first().contains(RadicaleServer::kUser));
        EXPECT_TRUE(m_questions.first().contains(server)) << m_questions.first().toStdString();
        // the page still takes its settings
        EXPECT_TRUE(o.dxContactsOT->isEnabled());
        EXPECT_TRUE(o.edtComplete->isEnabled());
        QTest::keyClick(o.dxContactsOT, Qt::Key_Space);
        QTest::keyClick(o.edtComplete, Qt::Key_Down);
        completed = o.edtComplete->value();
        QTest::mouseClick(o.btnOK(), Qt::LeftButton);
    };
    EXPECT_TRUE(frmMain->ShowOptions(TfrmOptions::pgOutlook));
    ASSERT_TRUE(opened);
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_GT(completed, 0);
    EXPECT_EQ(stored("AccountAddress"), address);
    EXPECT_EQ(stored("AccountUser"), RadicaleServer::kUser);
    EXPECT_EQ(stored("dxContactsOT"), QStringLiteral("0"));
    EXPECT_EQ(stored("edtComplete"), QString::number(completed));
    EXPECT_EQ(stored("SyncFolders"), QString());

    // opened again, the list asks once more (the user asks for it), and with
    // the password it lists the folders to choose from
    opened = false;
    m_passwords = {true};
    // the same window again: the script starts inside its modal loop
    m_script = nullptr;
    const auto second = [&](QWidget* w) {
        if (w != &o || std::exchange(opened, true))
            return;
        const auto closeOnFailure = closer(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&o, 30000));
        EXPECT_EQ(o.twFolders->topLevelItemCount(), 0);
        QTest::mouseClick(o.twFolders->viewport(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return o.twFolders->topLevelItemCount() == 2; }, 30000));
        QTreeWidgetItem* tasks = o.twFolders->findItems(QStringLiteral("Tasks"), Qt::MatchExactly).value(0);
        ASSERT_NE(tasks, nullptr);
        QTest::mouseClick(o.twFolders->viewport(), Qt::LeftButton, {}, o.twFolders->visualItemRect(tasks).center());
        QTest::keyClick(o.twFolders, Qt::Key_Space);
        EXPECT_EQ(tasks->checkState(0), Qt::Checked);
        QTest::mouseClick(o.btnOK(), Qt::LeftButton);
    };
    QTimer::singleShot(0, &o, [&] { second(&o); });
    EXPECT_TRUE(frmMain->ShowOptions(TfrmOptions::pgOutlook));
    ASSERT_TRUE(opened);
    EXPECT_EQ(m_questions.size(), 2);
    EXPECT_EQ(stored("SyncFolders"), m_server.url().resolved(QUrl(QStringLiteral("/anna/todo/"))).toString());
    EXPECT_EQ(stored("edtComplete"), QString::number(completed));
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

TEST_F(SyncSettingsPageTest, OkSavesTheAddressOnScreenEvenWhenPressedWhileTypingIt)
{
    TfrmOptions& o = *frmOptions;
    {
        IniFile file = ini();
        file.writeString(QStringLiteral("Main"), QStringLiteral("AccountAddress"), m_server.url().toString());
        file.writeString(QStringLiteral("Main"), QStringLiteral("AccountUser"), QString::fromLatin1(RadicaleServer::kUser));
    }
    QUrl secure = m_server.url();
    secure.setScheme(QStringLiteral("https"));
    bool opened = false;
    m_script = [&](QWidget* w) {
        if (w != &o || std::exchange(opened, true))
            return;
        const auto closeOnFailure = closer(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&o, 30000));
        QTest::keyClick(o.dxEnableOutlook, Qt::Key_Space);
        QTest::mouseClick(o.edtAccountAddress, Qt::LeftButton);
        o.edtAccountAddress->selectAll();
        QTest::keyClicks(o.edtAccountAddress, secure.toString());
        // OK pressed with the caret still in the box: leaving it is part of the press
        QTest::mouseClick(o.btnOK(), Qt::LeftButton);
    };
    EXPECT_TRUE(frmMain->ShowOptions(TfrmOptions::pgOutlook));
    ASSERT_TRUE(opened);
    EXPECT_EQ(stored("AccountAddress"), secure.toString());
    EXPECT_TRUE(m_questions.isEmpty()) << m_questions.join(u'\n').toStdString();
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

// The command as the user meets it on a new database: contact import on and
// no phone types; then a folder that is gone from the account.
TEST_F(SyncSettingsPageTest, TheRunNamesTheMissingSettingAndTheMissingFolderTextLeavesTheStatusBar)
{
    {
        IniFile file = ini();
        file.writeString(QStringLiteral("Main"), QStringLiteral("AccountAddress"), m_server.url().toString());
        file.writeString(QStringLiteral("Main"), QStringLiteral("AccountUser"), QString::fromLatin1(RadicaleServer::kUser));
        file.writeString(QStringLiteral("Main"), QStringLiteral("SyncFolders"),
                         m_server.url().resolved(QUrl(QStringLiteral("/anna/gone/"))).toString());
        for (const char* off : {"dxTaskOT", "dxappOT"})
            file.writeBool(QStringLiteral("Main"), QString::fromLatin1(off), false);
    }
    m_passwords = {true};
    int step = 0;
    m_script = [&](QWidget* w) {
        const auto closeOnFailure = closer(w);
        auto* sync = qobject_cast<TfrmOutlookSynchronize*>(w);
        if (sync && step == 0) {
            step = 1;
            // the settings check fails, the settings open on their page and are cancelled
            QTest::mouseClick(sync->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        } else if (w == frmOptions && step == 1) {
            step = 2;
            EXPECT_EQ(frmOptions->pcOptions()->activePageIndex(), int(TfrmOptions::pgOutlook));
            QTest::mouseClick(frmOptions->btnCancel(), Qt::LeftButton);
        } else if (sync && step == 2) {
            step = 3;
            // the user gives up on contacts: the run reaches no folder
            IniFile(TfrmOptions::outlookIniFile()).writeBool(QStringLiteral("Main"), QStringLiteral("dxContactsOT"), false);
            QTest::mouseClick(sync->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        } else if (sync && step == 3 && m_driver.messages.size() == 2) {
            // back after the run's box (not after the password question, while the run works)
            step = 4;
            QTest::mouseClick(sync->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        }
    };
    run(QStringLiteral("Synchronize with Outlook"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return step == 4 && !QApplication::activeModalWidget(); }, 60000)) << step;
    ASSERT_EQ(m_driver.messages.size(), 2) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_driver.messages.at(0).contains(QStringLiteral("You must fill synchronize options")));
    EXPECT_TRUE(m_driver.messages.at(0).contains(QStringLiteral("\"Business Telephone Number:\"")))
        << m_driver.messages.at(0).toStdString();
    EXPECT_TRUE(m_driver.messages.at(0).contains(QStringLiteral("\"Import Contacts from selected Outlook folders\"")));
    EXPECT_TRUE(m_driver.messages.at(1).contains(QStringLiteral("No chosen folder was found")));
    // said in its box, the text does not stay in the status bar after the run
    auto* status = frmMain->statusBar()->findChild<QLabel*>(QStringLiteral("lblStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QString());
    EXPECT_EQ(m_questions.size(), 1);
}

// A password the server refuses is not sent again: neither the one kept in
// the keyring from an earlier start, nor a mistyped one. Each is forgotten,
// and the folder list (a click, or F5) asks again, naming the account's
// server with its port, until the right one lists the folders.
TEST_F(SyncSettingsPageTest, ARefusedPasswordIsForgottenAndTheFolderListAndF5AskAgain)
{
    TfrmOptions& o = *frmOptions;
    const QString server = QStringLiteral("%1:%2").arg(m_server.url().host()).arg(m_server.url().port());
    const QString key = QStringLiteral("calendar-account:%1@%2").arg(RadicaleServer::kUser, m_server.url().host());
    m_keyring.entries.insert(key, QStringLiteral("changed since"));
    m_typed = {QStringLiteral("mistyped"), QStringLiteral("mistyped again"), QString::fromLatin1(RadicaleServer::kPassword)};
    const auto refusedAfter = [&](int questions) {
        return QTest::qWaitFor([&] {
            return m_questions.size() == questions && o.lblFolders->text().contains(QStringLiteral("refused"));
        }, 30000);
    };
    bool opened = false;
    m_script = [&](QWidget* w) {
        if (w != &o || std::exchange(opened, true))
            return;
        const auto closeOnFailure = closer(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&o, 30000));
        QTest::keyClick(o.dxEnableOutlook, Qt::Key_Space);
        type(o.edtAccountAddress, m_server.url().toString());
        type(o.edtAccountUser, RadicaleServer::kUser);
        // the folder list is asked for with the kept password, asking nothing
        QTest::mouseClick(o.twFolders->viewport(), Qt::LeftButton);
        ASSERT_TRUE(refusedAfter(0)) << o.lblFolders->text().toStdString();
        EXPECT_FALSE(m_keyring.entries.contains(key));
        EXPECT_TRUE(o.lblFolders->text().contains(server)) << o.lblFolders->text().toStdString();
        // the folder list asks; the mistyped password is refused and forgotten too
        QTest::mouseClick(o.twFolders->viewport(), Qt::LeftButton);
        ASSERT_TRUE(refusedAfter(1)) << o.lblFolders->text().toStdString();
        EXPECT_FALSE(m_keyring.entries.contains(key));
        // F5 on the list (it keeps the focus the click gave it) asks again
        // rather than sending it once more; the window is active again once
        // the question is gone, as the desktop makes it
        o.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&o, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return o.twFolders->hasFocus(); }, 30000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        QTest::keyClick(o.twFolders, Qt::Key_F5);
        ASSERT_TRUE(refusedAfter(2)) << o.lblFolders->text().toStdString();
        // and a click again, with the right password, lists the folders
        QTest::mouseClick(o.twFolders->viewport(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return o.twFolders->topLevelItemCount() == 2; }, 30000))
            << o.lblFolders->text().toStdString();
        QTest::mouseClick(o.btnOK(), Qt::LeftButton);
    };
    EXPECT_TRUE(frmMain->ShowOptions(TfrmOptions::pgOutlook));
    ASSERT_TRUE(opened);
    ASSERT_EQ(m_questions.size(), 3);
    for (const QString& question : m_questions)
        EXPECT_TRUE(question.contains(QStringLiteral("\"%1\" on %2:").arg(RadicaleServer::kUser, server)))
            << question.toStdString();
    EXPECT_EQ(m_keyring.entries.value(key), QString::fromLatin1(RadicaleServer::kPassword));
    EXPECT_TRUE(m_driver.messages.isEmpty()) << m_driver.messages.join(u'\n').toStdString();
}

// A run's line leaves the status bar once it is no longer true: after a run
// the server refuses, "Synchronization complete" of the run before is gone.
TEST_F(SyncSettingsPageTest, TheLastRunsLineLeavesTheStatusBarWhenTheNextRunIsRefused)
{
    {
        IniFile file = ini();
        file.writeString(QStringLiteral("Main"), QStringLiteral("AccountAddress"), m_server.url().toString());
        file.writeString(QStringLiteral("Main"), QStringLiteral("AccountUser"), QString::fromLatin1(RadicaleServer::kUser));
        file.writeString(QStringLiteral("Main"), QStringLiteral("SyncFolders"),
                         m_server.url().resolved(QUrl(QStringLiteral("/anna/todo/"))).toString());
        for (const char* off : {"dxTaskOT", "dxappOT", "dxContactsOT", "dxappTO"})
            file.writeBool(QStringLiteral("Main"), QString::fromLatin1(off), false);
    }
    const QString key = QStringLiteral("calendar-account:%1@%2").arg(RadicaleServer::kUser, m_server.url().host());
    auto* status = frmMain->statusBar()->findChild<QLabel*>(QStringLiteral("lblStatus"));
    ASSERT_NE(status, nullptr);
    m_passwords = {true};
    int step = 0;
    QString afterFirst;
    m_script = [&](QWidget* w) {
        auto* sync = qobject_cast<TfrmOutlookSynchronize*>(w);
        if (!sync)
            return;
        const auto closeOnFailure = closer(w);
        if (step == 0) {
            step = 1;
            QTest::mouseClick(sync->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        } else if (step == 2) {
            step = 3;
            // the password kept since is no longer the account's
            m_keyring.entries.insert(key, QStringLiteral("changed since"));
            QTest::mouseClick(sync->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        } else if (step == 3 && m_driver.messages.size() == 2) {
            step = 4;
            QTest::mouseClick(sync->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        }
    };
    chooseFromMenu(QStringLiteral("Synchronize with Outlook"));
    // the run ends at the next minute
    ASSERT_TRUE(QTest::qWaitFor([&] { return step == 1 && !QApplication::activeModalWidget(); }, 90000)) << step;
    ASSERT_EQ(m_driver.messages.size(), 1) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_driver.messages.first().contains(QStringLiteral("Synchronization complete.")));
    EXPECT_EQ(status->text(), QStringLiteral("Synchronization complete"));

    step = 2;
    chooseFromMenu(QStringLiteral("Synchronize with Outlook"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return step == 4 && !QApplication::activeModalWidget(); }, 60000)) << step;
    ASSERT_EQ(m_driver.messages.size(), 2) << m_driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(m_driver.messages.at(1).contains(QStringLiteral("refused"))) << m_driver.messages.at(1).toStdString();
    EXPECT_EQ(status->text(), QString());
}
