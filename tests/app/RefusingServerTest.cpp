// The program on a database server that has stopped (every connection
// refused), used through the main window: every section button and every
// command of the main menu says so in at most one plain box, never in the
// error report window, and once the server is back the sections open with
// no box.
#include "app/ModalDriver.h"
#include "app/ProgramModules.h"
#include "app/StarterProgram.h"
#include "app/StartupRun.h"
#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "customers/TfmCompany.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "support/BuildPaths.h"
#include "support/FakeKeyring.h"
#include "support/ProgramStart.h"
#include "support/ServerProxy.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace vcrm::test {
namespace {

class RefusingServerProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onServer())
            GTEST_SKIP() << "a database server that stops";
        const QString connection = m_db.connectionString();
        m_relay = std::make_unique<ServerProxy>(Connection::connectionValue(connection, QStringLiteral("Host")),
                                                Connection::connectionValue(connection, QStringLiteral("Port")).toInt());
        ProgramStartSettings settings;
        settings.connectionString = m_relay->route(connection);
        settings.moreConnection = "ConnectTimeout=4\n";
        ASSERT_GT(PrepareProgramStart(m_appDir, m_db, m_keyring, settings), 0);
        QSqlQuery insert(m_db.connection().database());
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta')")));
    }
    void TearDown() override { EndProgramStart(); }

    // A click on a section's button where the user sees it: on the section
    // bar, else (a button the bar does not show) in the Sections menu.
    static void clickSection(const QString& name)
    {
        QAction* button = frmMain->sectionButton(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QWidget* onBar = frmMain->sectionBar()->widgetForAction(button);
        if (onBar && onBar->isVisible())
            QTest::mouseClick(onBar, Qt::LeftButton);
        else
            button->trigger();
    }

    // The commands of the main menu, submenus included, with the menus that
    // lead to each (outermost first).
    static QList<std::pair<QList<QMenu*>, QAction*>> menuCommands()
    {
        QList<std::pair<QList<QMenu*>, QAction*>> commands;
        std::function<void(QMenu*, QList<QMenu*>)> walk = [&](QMenu* menu, QList<QMenu*> path) {
            path << menu;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible())
                    continue;
                if (a->menu())
                    walk(a->menu(), path);
                else
                    commands.append({path, a});
            }
        };
        for (QAction* title : frmMain->menuBar()->actions())
            if (title->menu() && title->isVisible())
                walk(title->menu(), {});
        return commands;
    }

    // Chooses a command with the mouse: the menu bar's title, each submenu
    // on the way, the command.
    static void choose(const QList<QMenu*>& path, QAction* command)
    {
        QMenuBar* bar = frmMain->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path.first()->menuAction()).center());
        for (qsizetype i = 0; i < path.size(); ++i) {
            QMenu* menu = path.at(i);
            ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000));
            QAction* next = i + 1 < path.size() ? path.at(i + 1)->menuAction() : command;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(next).center());
        }
    }

    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
    std::unique_ptr<ServerProxy> m_relay;
};

TEST_F(RefusingServerProgram, EverySectionAndMenuCommandSaysSoInAtMostOnePlainBox)
{
    ModalDriver driver([](TfrmLogin& login) {
        login.edtPassword()->setText(QStringLiteral("first-run secret"));
        login.btnOK()->click();
    });
    // a window a command opens in spite of the server is closed, each time
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    };
    // the boxes that tell something (a question asked on the way, to open a
    // section first, is not one)
    int tellings = 0;
    driver.onMessage = [&tellings](TMessageFormEx& box) {
        if (!box.button(mbYes))
            ++tellings;
        return false;
    };
    TProgramObjects objects;
    ASSERT_TRUE(RunProgramStartup(60000)) << driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();

    m_relay->setRefusing(true);
    const QStringList sections = sectionOpenerButtons();
    ASSERT_GT(sections.size(), 10);
    int told = 0;
    for (const QString& name : sections) {
        SCOPED_TRACE(name.toStdString());
        const qsizetype before = driver.messages.size();
        clickSection(name);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        EXPECT_LE(driver.messages.size() - before, 1) << driver.messages.mid(before).join(u'\n').toStdString();
        told += int(driver.messages.size() - before);
    }
    EXPECT_GT(told, 0) << "the sections that read the database said so";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();

    // the commands that would end the program, clear its settings or open a
    // browser are left out
    static const QStringList kLeftOut = {QStringLiteral("mnuExit"), QStringLiteral("Clear settings"),
                                         QStringLiteral("Vantorell CRM Help")};
    int chosen = 0;
    for (const auto& [path, command] : menuCommands()) {
        if (kLeftOut.contains(command->objectName()) || !command->isEnabled())
            continue;
        ++chosen;
        SCOPED_TRACE(command->objectName().toStdString());
        const qsizetype before = driver.messages.size();
        const int toldBefore = tellings;
        choose(path, command);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); },
                                    20000));
        EXPECT_LE(tellings - toldBefore, 1) << driver.messages.mid(before).join(u'\n').toStdString();
    }
    EXPECT_GT(chosen, 40) << "the menus' commands, the dictionaries among them";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();

    // the server is back: every section opens, made afresh where it could
    // not be made before, with no box
    m_relay->setRefusing(false);
    const qsizetype before = driver.messages.size();
    for (const QString& name : sections + QStringList{QStringLiteral("bCompany")}) {
        SCOPED_TRACE(name.toStdString());
        clickSection(name);
        if (name != QLatin1String("bChangeLog")) { // a window of its own
            EXPECT_EQ(frmMain->CurrentSectionButton(), name);
        }
    }
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 2);
    EXPECT_EQ(driver.messages.size(), before) << driver.messages.mid(before).join(u'\n').toStdString();
}

} // namespace
} // namespace vcrm::test
