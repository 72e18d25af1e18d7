#pragma once

#include "core/SectionOpeners.h"

#include "app/ProgramModules.h"
#include "controls/TWebStyleButton.h"
#include "core/PasswordKeyring.h"
#include "shell/ProgramBody.h"
#include "core/ServiceRoutines.h"
#include "core/TMessageFormEx.h"
#include "core/TStorage.h"
#include "core/TfrmBugReport.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "core/TfrmProgress.h"
#include "platform/db/Connection.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "support/FakeKeyring.h"
#include "support/ProgramStart.h"
#include "support/MenuBar.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace vcrm::test {

// Answers the modal windows the program shows: the login with the
// administrator's password, message boxes with the next planned answer (else
// their default button), and any other modal window through a handler.
class ProgramDriver
{
public:
    ProgramDriver()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    QStringList messages;
    QList<TMsgDlgBtn> answers;
    std::function<void(QWidget*)> onOtherModal; // nullptr: rejected
    int reports = 0; // how many of the messages came in the error report window
    QString password = QStringLiteral("navigation secret");

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        m_last = modal;
        if (auto* box = qobject_cast<TMessageFormEx*>(modal)) {
            messages << box->message();
            TWebStyleButton* b = answers.isEmpty() ? box->defaultButton() : box->button(answers.takeFirst());
            if (b)
                b->click();
            else
                box->reject();
        } else if (auto* login = qobject_cast<TfrmLogin*>(modal)) {
            QTimer::singleShot(0, login, [this, login] {
                login->edtPassword()->setText(password);
                login->btnOK()->click();
            });
        } else if (auto* report = qobject_cast<TfrmBugReport*>(modal)) {
            ++reports;
            messages << report->errorText();
            report->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            if (onOtherModal)
                QTimer::singleShot(0, dialog, [this, dialog] { onOtherModal(dialog); });
            else
                dialog->reject();
        }
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
};

// The real program started on a temporary database and logged in as the
// administrator: the main window with its commands, the settings dialog and
// the change-log options as the program makes them.
class MainWindowFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static QTemporaryDir registryDir;
        Registry::setDefaultFileName(registryDir.filePath(QStringLiteral("registry.ini")));
    }

    void SetUp() override
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        SharedRegistry().deleteKey(TStorage::defaultRoot());
        QFile::copy(BuiltDictionary(), m_appDir.filePath(QStringLiteral("VantorellCRM.mld")));
        WriteProgramSettings(m_appDir, programConnectionString(), m_language, programConnectionSettings());
        ASSERT_GT(InsertAdministrator(m_db, m_driver.password), 0);
        SetLoginKeyring(&m_keyring);
        // the program as wired: every subsystem it links registers itself
        RegisterProgramModules();
        // these tests follow the navigation from an empty client area: the
        // home page start-up ends on is left out (ProgramStartupTest has it)
        if (const TSectionOpener* home = FindSectionOpener(QStringLiteral("bHome"))) {
            m_home = *home;
            UnregisterSectionOpener(QStringLiteral("bHome"));
        }
        m_objects = std::make_unique<TProgramObjects>();
        bool ended = false, finished = false;
        QObject::connect(frmMain, &TfrmMain::startupEnded, [&](bool ok) {
            ended = true;
            finished = ok;
        });
        frmProgress->show();
        frmMain->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
        ASSERT_TRUE(finished) << m_driver.messages.join(u'\n').toStdString();
        m_driver.messages.clear();
    }

    void TearDown() override
    {
        m_objects.reset();
        if (m_home.create)
            RegisterSectionOpener(m_home);
        SetLoginKeyring(nullptr);
        CurrentUserID = 0;
        CurrentUserIsAdmin = false;
    }

    // The connection the program opens: the test database's own, unless a
    // test puts something between them (a server that stops).
    virtual QString programConnectionString() { return m_db.connectionString(); }
    virtual QByteArray programConnectionSettings() { return {}; }

    int count(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0).toInt();
    }

    // Chooses a command from the main window's menu bar with the mouse: its
    // menu's title, then its item; the boxes it shows are answered.
    void chooseFromMenu(const QString& command)
    {
        QAction* action = frmMain->Command(command);
        ASSERT_NE(action, nullptr) << command.toStdString();
        chooseFromMenuBar(frmMain->menuBar(), action);
    }

    // Triggers a command and lets the boxes it shows be answered.
    void run(const QString& command)
    {
        QAction* action = frmMain->Command(command);
        ASSERT_NE(action, nullptr) << command.toStdString();
        action->trigger();
        QCoreApplication::processEvents();
    }

    QByteArray m_language = "english"; // the interface's, as Settings.ini names it at start-up
    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
    ProgramDriver m_driver;
    std::unique_ptr<TProgramObjects> m_objects;
    TSectionOpener m_home; // the home page's opener while it is left out
};

} // namespace vcrm::test
