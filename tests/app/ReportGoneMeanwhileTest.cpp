// A report another program deletes while this one shows it: a section's
// reports panel link, and every command of the Reports section that opens,
// runs or writes out the report the list stands on. Nothing is run, opened or
// written, the user is told why, and the panel or the list shows the report
// no longer.

#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "support/PopupMenus.h"

#include "core/TMessageFormEx.h"
#include "framework/templates/LinkBox.h"
#include "framework/templates/TSectionReport.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "platform/i18n/TranslateText.h"
#include "platform/report/ReportDesigner.h"
#include "reports/TfmReport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolBar>
#include <QTreeView>

#include <iostream>

namespace vcrm::test {
namespace {

class ReportGoneMeanwhile : public WalkedProgram
{
protected:
    // The other program's report named `name` of the chapter, in the root
    // group, run without a filter dialog.
    void addReport(const QString& name, int chapter)
    {
        exec(QStringLiteral("insert into cm_Report (Name, Code, Description, ReportGroup_id, IsInternal, Chapter, "
                            "NeedFilterForm) select '%1', '%1', '', id, 0, %2, 0 from cm_ReportGroup where IsRoot = 1")
                 .arg(name)
                 .arg(chapter));
    }
    void deleteReport(const QString& name) { exec(QStringLiteral("delete from cm_Report where Name = '%1'").arg(name)); }

    // A click on `what`, as the user makes it: what the program said once
    // it is done and no window of its waits any more.
    QStringList saidAfterClick(QWidget* what, ModalDriver& driver)
    {
        const qsizetype before = driver.messages.size();
        QTest::mouseClick(what, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        QCoreApplication::sendPostedEvents(); // the lists' reading again, asked for once the click is done
        return driver.messages.mid(before);
    }
};

// Every section with a reports panel and a record: the other program adds a
// report of the section's chapter, the user shows it with the panel's
// "Refresh reports list", the other program deletes it and the user clicks
// its link.
TEST_P(ReportGoneMeanwhile, AReportsPanelLinkToAReportAnotherProgramDeletedRunsNothingAndGoes)
{
    addEditedRecords(); // a panel's reports run for a record of its section
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString gone = TranslateText(QStringLiteral("msgReportDeletedMeanwhile"));
    ASSERT_NE(gone, QStringLiteral("msgReportDeletedMeanwhile")) << "the message is not in the dictionary";
    QStringList walked;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        auto* panel = section ? section->findChild<TfmSectionReportsTemplate*>() : nullptr;
        if (!panel || !panel->isVisible())
            continue;
        const QString name = QStringLiteral("Doomed ") + button;
        addReport(name, panel->Chapter());
        QMenu* menu = contextMenu(&panel->pnlReports(), QPoint(5, 5));
        ASSERT_NE(menu, nullptr);
        QAction* refresh = menuItem(menu, TranslateText(QStringLiteral("Refresh reports list")));
        ASSERT_NE(refresh, nullptr);
        clickMenuItem(menu, refresh);
        const QList<QWidget*> links = reportLinks(*section, {name});
        ASSERT_EQ(links.size(), 1) << "the report the other program added is not in the panel";
        deleteReport(name);
        if (!links.first()->isEnabled())
            continue; // a section without a record to run it for

        EXPECT_EQ(saidAfterClick(links.first(), driver).join(u'\n').toStdString(), gone.toStdString());
        EXPECT_EQ(frmMain->CurrentSection(), section) << "a preview was shown";
        EXPECT_TRUE(QTest::qWaitFor([&] { return reportLinks(*section, {name}).isEmpty(); }, 10000))
            << "the panel still shows the deleted report";
        walked << button;
    }
    std::cout << "sections whose reports panel was walked: " << walked.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bSales", "bMarketing"})
        EXPECT_TRUE(walked.contains(QLatin1String(section))) << section;
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every link of the Reports section's actions and service panels, clicked
// on a report the other program added, the user showed with F5 and clicked
// in the list, and the other program then deleted: a command that concerns
// the report tells him it is gone (after its own question, answered Yes),
// opens no designer, writes no file, and the list shows the report no
// longer. The one command that concerns no report (the import, which
// wants a group other than the root) says nothing of it.
TEST_P(ReportGoneMeanwhile, TheReportsSectionsCommandsOnAReportAnotherProgramDeletedDoNothingAndSaySo)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString exported = QDir(files.path()).filePath(QStringLiteral("exported.rtp"));
    TfmReport::SetFileChooser([&exported](bool Save, const QString&) { return Save ? exported : QString(); });
    const auto restoreChooser = qScopeGuard([] { TfmReport::SetFileChooser({}); });
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onMessage = answerYes;
    QStringList opened;
    driver.onOther = [&opened](QWidget* window) {
        opened << window->objectName();
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString gone = TranslateText(QStringLiteral("msgReportDeletedMeanwhile"));
    frmMain->sectionButton(QStringLiteral("bReport"))->trigger();
    auto* section = qobject_cast<TfmReport*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr);
    DataGrid* list = sectionList(section);
    ASSERT_NE(list, nullptr);

    // the section's commands as its panels show them
    QList<QAbstractButton*> commands;
    TfmSectionActionsTemplate* actions = section->ActionsFrame();
    ASSERT_NE(actions, nullptr);
    for (int i = 0; i < actions->GetActionCount(); ++i)
        commands << actions->GetAction(i)->Label();
    if (auto* preview = section->findChild<QAbstractButton*>(QStringLiteral("lblPreview")))
        commands << preview;
    ASSERT_GE(commands.size(), 5);

    QStringList told, silent;
    for (QAbstractButton* command : commands) {
        const QString caption = command->text();
        SCOPED_TRACE(caption.toStdString());
        const QString name = QStringLiteral("Doomed %1").arg(told.size() + silent.size() + 1);
        addReport(name, 0);
        QTest::keyClick(list->view(), Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(section, name); }, 10000))
            << "the report the other program added is not in the list";
        ASSERT_EQ(section->GetCurrentId(), count(QStringLiteral("select id from cm_Report where Name = '%1'").arg(name)));
        deleteReport(name);

        const QStringList said = saidAfterClick(command, driver);
        EXPECT_TRUE(opened.isEmpty()) << "opened: " << opened.join(u' ').toStdString();
        opened.clear();
        EXPECT_FALSE(QFileInfo::exists(exported)) << "a file was written for the deleted report";
        EXPECT_EQ(frmMain->CurrentSection(), section) << "a preview was shown";
        EXPECT_EQ(section->findChild<QWidget*>(QStringLiteral("frmReportDesigner")), nullptr)
            << "the designer was opened";
        if (!said.contains(gone)) {
            silent << caption;
            continue;
        }
        told << caption;
        EXPECT_EQ(said.last().toStdString(), gone.toStdString()) << said.join(u'\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cellAnywhere(*list->view(), name).isValid(); }, 10000))
            << "the list still shows the deleted report";
    }
    std::cout << "commands that said the report is gone: " << told.join(u", ").toStdString()
              << "; said nothing of it: " << silent.join(u", ").toStdString() << std::endl;
    EXPECT_EQ(silent.size(), 1) << "only the import concerns no report";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The template of a report open in the designer, changed by the user while
// the other program deletes the report, and saved with the designer's Save:
// he is told the report is gone, the designer closes without a question,
// and the list shows the report no longer.
TEST_P(ReportGoneMeanwhile, TheDesignerOfAReportAnotherProgramDeletedClosesOnSave)
{
    exec(QStringLiteral("insert into cm_Report (Name, Code, Body, ReportGroup_id, IsInternal, Chapter, NeedFilterForm) "
                        "select 'Doomed', 'Doomed', Body, ReportGroup_id, 0, 0, 0 from cm_Report where Code = 'RPT_SALE_BILL'"));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onMessage = answerYes;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bReport"))->trigger();
    auto* section = qobject_cast<TfmReport*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr);
    DataGrid* list = sectionList(section);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(section, QStringLiteral("Doomed")); }, 10000));
    click(*section, QStringLiteral("DESIGN"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->Designer() != nullptr; }, 10000)) << "no designer";
    ReportDesigner* designer = section->Designer();
    designer->editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(designer->editor(), QStringLiteral(" "));
    ASSERT_TRUE(designer->isModified());
    exec(QStringLiteral("delete from cm_Report where Name = 'Doomed'"));

    QAbstractButton* save = nullptr;
    for (auto* bar : designer->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (action->text() == TranslateText(QStringLiteral("Save")))
                save = qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
    ASSERT_NE(save, nullptr);
    const QStringList said = saidAfterClick(save, driver);
    EXPECT_EQ(said.join(u'\n').toStdString(), TranslateText(QStringLiteral("msgRecordDeletedMeanwhile")).toStdString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return section->Designer() == nullptr; }, 10000)) << "the designer stays open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cellAnywhere(*list->view(), QStringLiteral("Doomed")).isValid(); }, 10000))
        << "the list still shows the deleted report";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, ReportGoneMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
