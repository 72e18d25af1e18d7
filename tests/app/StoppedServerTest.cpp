// The program on a database server that stops answering (its processes
// stopped), used through its own windows: the wait window's Cancel, the
// session opened again while the server is still silent, and the reminders'
// timer failing meanwhile.
#include "app/ModalDriver.h"
#include "app/StartupRun.h"
#include "app/ProgramModules.h"
#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TfrmProgress.h"
#include "customers/TfmCompany.h"
#include "customers/TfrmCompanyEdit.h"
#include "framework/templates/TMessageStrip.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "support/FakeKeyring.h"
#include "support/ProgramStart.h"
#include "support/HungServer.h"
#include "support/PaintedTick.h"
#include "platform/filter/FilterBox.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "tasks/TdmTask.h"
#include "support/BuildPaths.h"

#include <QAction>
#include <QCheckBox>
#include <QPointer>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <gmock/gmock.h>

#include <iostream>

#include <libpq-fe.h>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class StoppedServerProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!onServer())
            GTEST_SKIP() << "a server that stops answering";
        ASSERT_GT(testServerPostmasterPid(), 0);
        // a server that does not take the connection is given up on after 4 s
        ProgramStartSettings settings;
        settings.moreConnection = "ConnectTimeout=4\n";
        ASSERT_GT(PrepareProgramStart(m_appDir, m_db, m_keyring, settings), 0);
        QSqlQuery insert(m_db.connection().database());
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta')")));
    }
    void TearDown() override { EndProgramStart(); }

    // Runs start-up to its end and opens the Companies from their button.
    TfmCompany* startOnTheCompanies()
    {
        if (!RunProgramStartup(30000))
            return nullptr;
        clickSection("bCompany");
        return qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    }
    static void clickSection(const char* button)
    {
        QAction* action = frmMain->sectionButton(QString::fromLatin1(button));
        QTest::mouseClick(frmMain->sectionBar()->widgetForAction(action), Qt::LeftButton);
    }
    static pid_t programBackend() { return PQbackendPID(dmConnection->ADOConnection().pgHandle()); }
    static QString statusText() { return frmMain->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }

    // Clicks `button` while the server is silent, and Cancel in the wait
    // window once it shows and the windows have answered meanwhile; the boxes
    // the click ended with.
    QStringList clickAndCancelTheWait(QWidget* button, ModalDriver& driver)
    {
        HungServer probe(0);
        bool cancelled = false;
        for (int ms = 2000; ms < 30000; ms += 100) {
            probe.at(ms, [&cancelled, &probe] {
                QDialog* wait = visibleServerWaitWindow();
                // once the windows have answered meanwhile
                if (cancelled || !wait || probe.roundsAnswered() < kAnsweringRounds)
                    return;
                QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                cancelled = true;
            });
        }
        const qsizetype before = driver.messages.size();
        probe.start();
        QTest::mouseClick(button, Qt::LeftButton);
        probe.stop();
        EXPECT_TRUE(cancelled) << "the wait window showed with its Cancel";
        EXPECT_GE(probe.roundsAnswered(), kAnsweringRounds) << "the windows answered while the click waited";
        return driver.messages.mid(before);
    }

    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
};

// Refresh on a stopped server, Cancel in the wait window: one box says the
// wait was cancelled and the list is empty, its message strip saying it
// could not be read; the next Refresh, still stopped,
// opens the session again with the same wait window and Cancel; the
// reminders' timer failing meanwhile says so in the status strip and shows
// no box. Once the server answers, Refresh, Home -> Companies, Edit and
// "Create company" work again.
TEST_F(StoppedServerProgram, ACancelledWaitLeavesTheCompaniesWorkingOnceTheServerAnswers)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    // the company card, made once and shown again for every command: each
    // showing is answered (the driver answers a window once)
    QStringList cards;
    QTimer cardCloser;
    QObject::connect(&cardCloser, &QTimer::timeout, [&] {
        if (auto* card = qobject_cast<TfrmCompanyEdit*>(QApplication::activeModalWidget())) {
            cards << card->edtName->text();
            card->reject();
        }
    });
    cardCloser.start(10);
    TProgramObjects objects;
    TfmCompany* companies = startOnTheCompanies();
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    ClientDataSet& list = dmMain->cdCompany();
    ASSERT_EQ(list.recordCount(), 2);
    ASSERT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    const QString lost = TranslateText(
        QStringLiteral("The connection to the database server was lost. What was being saved has not been saved; try again."));
    const auto editBeta = [&] {
        ASSERT_TRUE(list.locate(QStringLiteral("Name"), QStringLiteral("Beta")));
        const qsizetype before = cards.size();
        QTest::mouseClick(companies->btnEdit(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cards.size() == before + 1; }, 10000));
        EXPECT_EQ(cards.value(before), QStringLiteral("Beta"));
    };

    HungServer server(programBackend());
    server.stopServer();
    QStringList boxes = clickAndCancelTheWait(companies->btnRefresh(), driver);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_THAT(boxes.first().toStdString(), HasSubstr("was cancelled"));
    EXPECT_FALSE(list.isActive());
    EXPECT_EQ(companies->grdData()->model()->rowCount(), 0);
    // the empty grid says why: the list could not be read
    TMessageStrip& strip = companies->MessageStrip();
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(strip.MessageText(), TranslateText(QStringLiteral("msgListNotRead")));

    // the session is opened again, on a server still silent
    boxes = clickAndCancelTheWait(companies->btnRefresh(), driver);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_THAT(boxes.first().toStdString(), HasSubstr("was cancelled"));

    // the reminders' timer on its own: it fails at the connect time-out
    {
        HungServer probe(0);
        const qsizetype before = driver.messages.size();
        probe.start();
        dmTask->tmrAlarm().start(50);
        EXPECT_TRUE(QTest::qWaitFor([] { return !statusText().isEmpty(); }, 30000));
        dmTask->tmrAlarm().stop();
        probe.stop();
        EXPECT_GE(probe.roundsAnswered(), kAnsweringRounds) << "the windows answered while the timer's read waited";
        EXPECT_EQ(driver.messages.size(), before) << driver.messages.join(u'\n').toStdString();
        EXPECT_THAT(statusText().toStdString(), HasSubstr(TranslateText(QStringLiteral("msgUpdateAlarmError")).toStdString()));
        EXPECT_THAT(statusText().toStdString(), HasSubstr("cannot be reached"));
        EXPECT_THAT(statusText().toStdString(), Not(HasSubstr(lost.toStdString())));
    }

    server.resume();
    QTest::mouseClick(companies->btnRefresh(), Qt::LeftButton);
    EXPECT_TRUE(list.isActive());
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_EQ(companies->grdData()->model()->rowCount(), 2);
    EXPECT_FALSE(strip.isVisible()) << strip.MessageText().toStdString();
    // the good refresh reads the reminders again, without waiting for the
    // timer, and their notice goes away
    EXPECT_FALSE(dmTask->tmrAlarm().isActive());
    EXPECT_TRUE(QTest::qWaitFor([] { return statusText().isEmpty(); }, 10000)) << statusText().toStdString();
    editBeta();

    // cancelled once more: showing the section again reads its list
    HungServer again(programBackend());
    again.stopServer();
    boxes = clickAndCancelTheWait(companies->btnRefresh(), driver);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    again.resume();
    clickSection("bHome");
    clickSection("bCompany");
    EXPECT_EQ(frmMain->CurrentSection(), companies);
    EXPECT_EQ(list.recordCount(), 2);
    editBeta();
    QToolButton* create = nullptr;
    for (QAction* a : frmMain->newRecordBar()->actions())
        if (a->objectName() == QLatin1String("Create Company"))
            create = qobject_cast<QToolButton*>(frmMain->newRecordBar()->widgetForAction(a));
    ASSERT_NE(create, nullptr);
    const qsizetype before = cards.size();
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cards.size() == before + 1; }, 10000));
    EXPECT_EQ(cards.value(before), QString()) << "a new company's card";
    EXPECT_EQ(driver.messages.size(), 3) << driver.messages.join(u'\n').toStdString();
}

// The same in Russian: the wait cancelled and the session that cannot be
// opened again are told in Russian, in the boxes and in the status strip;
// a Refresh whose reading and whose row's details both find the server
// unreachable shows one box, not one for each.
// Every tick of every section, clicked while the server is stopped (each
// that stores the user's choice and reads its list again, with the columns
// it shows and its groups): the wait window's Cancel ends the click with one
// plain box, never the error report window, and the tick goes on painting the
// state it holds. A tick whose click asks nothing of the server tells
// nothing.
TEST_F(StoppedServerProgram, ATickOfAnySectionClickedOnAStoppedServerIsToldOnceAndPaintedAsItHolds)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_NE(startOnTheCompanies(), nullptr) << driver.messages.join(u'\n').toStdString();
    QStringList walked, waited, faults;
    for (QAction* button : frmMain->sectionBar()->actions()) {
        const QString sectionName = button->objectName();
        if (sectionName.isEmpty() || sectionName == QLatin1String("dxLogoContainer") || !button->isVisible()
            || !button->isEnabled())
            continue;
        QTest::mouseClick(frmMain->sectionBar()->widgetForAction(button), Qt::LeftButton);
        QWidget* section = frmMain->CurrentSection();
        if (!section || frmMain->CurrentSectionButton() != sectionName)
            continue;
        QList<QPointer<QCheckBox>> ticks;
        for (QCheckBox* tick : section->findChildren<QCheckBox*>())
            if (tick->isVisible() && tick->isEnabled()) {
                bool inFilter = false;
                for (QWidget* w = tick; w && !inFilter; w = w->parentWidget())
                    inFilter = qobject_cast<FilterBox*>(w) != nullptr;
                if (!inFilter)
                    ticks << tick;
            }
        for (const QPointer<QCheckBox>& tick : std::as_const(ticks)) {
            if (!tick || !tick->isVisible() || frmMain->CurrentSection() != section)
                continue;
            const QString name = sectionName + u'/' + tick->objectName();
            HungServer server(programBackend());
            server.stopServer();
            PaintedTick painted(tick);
            const qsizetype before = driver.messages.size();
            const int reports = driver.reports;
            bool waitShown = false;
            HungServer probe(0); // no server: only its steps, posted while the wait lets them through
            for (int ms = 2000; ms < 30000; ms += 100)
                probe.at(ms, [&waitShown] {
                    if (QDialog* wait = visibleServerWaitWindow()) {
                        waitShown = true;
                        QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                    }
                });
            probe.start();
            QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
            probe.stop();
            const QStringList boxes = driver.messages.mid(before);
            walked << name;
            if (waitShown)
                waited << name;
            if (boxes.size() != (waitShown ? 1 : 0))
                faults << name + QStringLiteral(": told %1 times: ").arg(boxes.size()) + boxes.join(u'|');
            if (driver.reports != reports)
                faults << name + QStringLiteral(": told in the error report window");
            if (tick && !painted.showsItsState())
                faults << name + QStringLiteral(": painted as it was before the click, not as it is");
            server.resume();
        }
    }
    std::cout << "ticks clicked: " << walked.join(u' ').toStdString() << std::endl;
    std::cout << "ticks that waited: " << waited.join(u' ').toStdString() << std::endl;
    EXPECT_TRUE(waited.contains(QStringLiteral("bDocuments/chkPeriodEnabled"))) << waited.join(u' ').toStdString();
    EXPECT_GE(waited.size(), 4);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(StoppedServerProgram, InRussianTheServersSilenceIsToldOncePerClickInRussian)
{
    m_appDir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                                                           + "\nConnectTimeout=4\n[Localization]\nLanguage=russian\n");
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    TfmCompany* companies = startOnTheCompanies();
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    static const QRegularExpression kEnglish(QStringLiteral("\\b(the|was|server|answer|connection|within)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);

    HungServer server(programBackend());
    server.stopServer();
    QStringList boxes = clickAndCancelTheWait(companies->btnRefresh(), driver);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_THAT(boxes.first().toStdString(), HasSubstr("отменено"));
    EXPECT_FALSE(kEnglish.match(boxes.first()).hasMatch()) << boxes.first().toStdString();

    // the session opened again on a server still silent, waited out: the
    // list's reading and its details each fail, one box tells it
    const qsizetype before = driver.messages.size();
    QTest::mouseClick(companies->btnRefresh(), Qt::LeftButton);
    boxes = driver.messages.mid(before);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_THAT(boxes.first().toStdString(), HasSubstr("недоступен"));
    EXPECT_FALSE(kEnglish.match(boxes.first()).hasMatch()) << boxes.first().toStdString();

    // the reminders' timer says it in the status strip, in Russian
    dmTask->tmrAlarm().start(50);
    EXPECT_TRUE(QTest::qWaitFor([] { return !statusText().isEmpty(); }, 30000));
    dmTask->tmrAlarm().stop();
    EXPECT_FALSE(kEnglish.match(statusText()).hasMatch()) << statusText().toStdString();
    server.resume();
    Dictionary::instance().setLanguage(Dictionary::English);
}

// A section opened while the server is stopped, in each language: the wait
// window's Cancel, and then a session that cannot be opened again, each end
// with one plain box in the interface's language (the server library's own
// words included), never the error report window; the section shown stays
// shown with its button pressed. Once the server answers, the same buttons
// open their sections with no box.
class StoppedServerSections : public StoppedServerProgram, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(StoppedServerSections, OpeningASectionSaysSoInAPlainBoxInTheInterfaceLanguage)
{
    const bool russian = QByteArray(GetParam()) == "russian";
    m_appDir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                                                           + "\nConnectTimeout=4\n[Localization]\nLanguage="
                                                           + GetParam() + "\n");
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    const auto english = qScopeGuard([] { Dictionary::instance().setLanguage(Dictionary::English); });
    TProgramObjects objects;
    TfmCompany* companies = startOnTheCompanies();
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    static const QRegularExpression kEnglish(QStringLiteral("\\b(the|was|server|answer|connection|failed|timeout|expired)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto stillOnTheCompanies = [&] {
        EXPECT_EQ(frmMain->CurrentSection(), companies);
        EXPECT_TRUE(frmMain->sectionButton(QStringLiteral("bCompany"))->isChecked()) << "the shown section's button";
    };

    HungServer server(programBackend());
    server.stopServer();
    QStringList boxes = clickAndCancelTheWait(frmMain->sectionBar()->widgetForAction(frmMain->sectionButton(QStringLiteral("bContact"))), driver);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0) << "a plain box, not the error report";
    EXPECT_THAT(boxes.first().toStdString(), HasSubstr(russian ? "отменено" : "was cancelled"));
    stillOnTheCompanies();

    // the session cannot be opened again: the connect time-out ends the wait
    const qsizetype before = driver.messages.size();
    clickSection("bSales");
    boxes = driver.messages.mid(before);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0) << "a plain box, not the error report";
    if (russian)
        EXPECT_FALSE(kEnglish.match(boxes.first()).hasMatch()) << boxes.first().toStdString();
    else
        EXPECT_THAT(boxes.first().toStdString(), HasSubstr("cannot be reached"));
    stillOnTheCompanies();

    server.resume();
    const qsizetype shown = driver.messages.size();
    clickSection("bContact");
    EXPECT_EQ(frmMain->CurrentSectionButton(), QStringLiteral("bContact"));
    EXPECT_TRUE(frmMain->sectionButton(QStringLiteral("bContact"))->isChecked());
    clickSection("bSales");
    EXPECT_EQ(frmMain->CurrentSectionButton(), QStringLiteral("bSales"));
    clickSection("bCompany");
    EXPECT_EQ(frmMain->CurrentSection(), companies);
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 2);
    EXPECT_EQ(driver.messages.size(), shown) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, StoppedServerSections, ::testing::Values("english", "russian"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace vcrm::test
