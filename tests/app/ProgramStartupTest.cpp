/*
 * Drives the application from its update check and start-up to its sections, dialogs and scripts,
 * and compares what the windows show with what SQL finds in a temporary database. The update tests
 * work on files in a temporary folder. The start-up tests share a fixture that prepares the
 * application directory, database and keyring. Each of those tests builds a ModalDriver first,
 * because the login opens inside runStartup and is answered from there, and rows that start-up
 * reads are inserted earlier still. Later modal windows reach the driver's onOther and onMessage
 * callbacks, which leave what they saw in captured variables for the assertions.
 */
#include "app/ProgramModules.h"
#include "platform/store/IniFile.h"
#include "sync/TfrmOutlookSynchronize.h"
#include <QTcpServer>
#include "app/ModalDriver.h"
#include "app/StartupRun.h"
#include "../site/LoopbackSite.h"
#include "../sync/RadicaleServer.h"
#include "forms/TfmSubjectRights.h"
#include "framework/addinfo/RichTextEdit.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "library/TdmLibrary.h"
#include "library/TfmLibrary.h"
#include "library/TfrmLibraryEdit.h"
#include "site/TfmSite.h"
#include <QSignalSpy>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>
#include "customers/TfrmContactEdit.h"
#include "customers/TfmContactDates.h"
#include "sales/TfmSales.h"
#include "marketing/TdmMarketing.h"
#include "marketing/TfmCompanyEvents.h"
#include "marketing/TfmEventAudience.h"
#include "marketing/TfrmEventMemberEdit.h"
#include "marketing/TfmMarketing.h"
#include "marketing/TfmMarketingGantt.h"
#include "controls/TWebPageControl.h"
#include "controls/TWebPanel.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "products/TdmProducts.h"
#include "products/TfmPicture.h"
#include "products/TfmProduct.h"
#include "products/TfmProductAnalogues.h"
#include "products/TfmProductIntegration.h"
#include "products/TfmProductPrices.h"
#include "products/TfmProductsIn.h"
#include "products/TfrmProductsInEdit.h"
#include "products/TfrmSelectProducts.h"
#include "marketing/TfrmProductInEventEdit.h"
#include "framework/TfmSectionData.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "app/StarterProgram.h"
#include "framework/templates/ISectionFrameParts.h"
#include "sales/TfmABC.h"
#include "callcentre/TdmCallCenter.h"
#include "core/TdmModify.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/services/IEmailService.h"
#include "core/services/IMailSender.h"
#include "core/services/IMainWindow.h"
#include "core/services/IReportRunner.h"
#include "customers/TdmChecker.h"
#include "customers/TfmCompany.h"
#include "customers/TfrmCompanyEdit.h"
#include "customers/TfmContact.h"
#include "customers/TfmPhones.h"
#include "controls/TWebStyleButton.h"
#include "platform/data/ClientDataSet.h"
#include "core/SectionOpeners.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/templates/TfmExtraFile.h"
#include "framework/templates/TRecordListPage.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "controls/TWebTabSheet.h"
#include "controls/TWebPageControl.h"
#include "shell/navigation/MainWindowBus.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModelBase.h"
#include "platform/data/DataSet.h"
#include <QLabel>
#include "framework/groups/TfmGroupsTemplate.h"
#include "documents/TdmDocuments.h"
#include "documents/TfmDocument.h"
#include "documents/TfmDocumentData.h"
#include "documents/TfmDocumentIn.h"
#include "documents/TfmLinkedDocuments.h"
#include "documents/TfmSignatures.h"
#include "documents/TfrmDocumentEdit.h"
#include "documents/TfrmSelectDocuments.h"
#include "core/registry/NewRecordRegistry.h"
#include "mail/TdmEmail.h"
#include "mail/TfmEmail.h"
#include "mail/TfrmEmailMessageEdit.h"
#include "mail/TfmLinkedMessage.h"
#include "reports/ReportDefinitionFile.h"
#include "reports/ReportFilterSet.h"
#include "reports/TfrmReportFilter.h"
#include "platform/data/MemTable.h"
#include "reports/TdmReport.h"
#include "reports/TfmReport.h"
#include "reports/TfrmReportEdit.h"
#include "reports/TfmReportPreview.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreview.h"
#include "controls/TWebStyleLabel.h"
#include "framework/templates/TfmSectionReportsTemplate.h"
#include "sales/TdmCalculations.h"
#include "sales/TdmSales.h"
#include "processes/TfmProcess.h"
#include "processes/TfrmProcessEdit.h"
#include "tasks/TdmTask.h"
#include "tasks/TfrmTaskEdit.h"
#include "tasks/TfmTask.h"
#include "tasks/TaskCreation.h"
#include "tasks/TaskTray.h"
#include "tasks/TfrmReminder.h"
#include "notes/TfmNotes.h"
#include "home/TfmHome.h"
#include "home/TfmHPTask.h"
#include "shell/options/TfrmOptions.h"
#include "controls/TCoolTrayIcon.h"
#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeviewDay.h"
#include "controls/TWebStyleButton.h"
#include "core/PasswordKeyring.h"
#include "shell/ProgramBody.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"
#include "platform/widgets/ScriptStopWindow.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "core/MessageDlg.h"
#include "core/TMessageFormEx.h"
#include "core/TdmAddInfo.h"
#include "core/TfrmBugReport.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "core/LoginController.h"
#include "core/TfrmProgress.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslatePlural.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "support/FakeKeyring.h"
#include "support/MailBoxes.h"
#include "support/ProgramStart.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "support/ViewCells.h"
#include "support/MenuBar.h"
#include "platform/grid/TreeList.h"
#include "support/BuildPaths.h"

#include <QAbstractItemView>
#include <QAction>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QApplication>
#include <QSqlError>
#include <QStackedWidget>
#include <QCheckBox>
#include <QStyleOptionButton>
#include <QTimeEdit>
#include <QSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSqlQuery>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <cmath>
#include <utility>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;

// ---- the update check

class UpdateCheckTest : public ::testing::Test
{
public: // the table cases prepare the files through the fixture

    // Lays out a program, an updater beside it and a candidate in a separate folder. The candidate
    // is dated 2 March 2026 and the program 1 March 2026, so the candidate is one day newer, which
    // is the state in which a handover is expected.
    void SetUp() override
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("app")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("new")));
        m_exe = write(QStringLiteral("app/vantorell-crm"), QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        m_updater = write(QStringLiteral("app/download.exe"), QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
        QFile::setPermissions(m_updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_candidate = write(QStringLiteral("new/vantorell-crm"), QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    }
    // Creates or overwrites a file under the temporary folder, gives it the wanted modification
    // time and owner-only permissions, and returns its full path. Opening with WriteOnly truncates
    // an existing file, so a case can call this again for the same name just to change the stamp.
    QString write(const QString& name, const QDateTime& modified)
    {
        QFile f(m_dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("program");
        f.flush(); // the stamp is set after the last write
        // setFileTime works on an open file, so the stamp has to be set before close. The
        // permissions follow through the file name, since they do not need the handle.
        EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        f.close();
        QFile::setPermissions(f.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return f.fileName();
    }
    // Replaces the whole settings file by one [AutoUpdate] section holding the given lines.
    // Truncate matters because a test calls this several times, and a shorter text must not leave
    // the tail of a longer one behind. The bytes are written as given, so callers encode paths
    // themselves.
    void settings(const QByteArray& autoUpdate)
    {
        QFile f(m_dir.filePath(QStringLiteral("app/Settings.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[AutoUpdate]\n" + autoUpdate);
    }
    // Runs the check with a launcher that starts no process: it records the program and its
    // arguments in m_launched and reports `starts` as the outcome of the launch. The list is
    // cleared first, so an empty list afterwards means the launcher was not called in this run.
    bool check(bool starts = true)
    {
        m_launched.clear();
        return CheckForUpdate(m_exe, [&](const QString& program, const QStringList& args) {
            m_launched = QStringList{program} + args;
            return starts;
        });
    }
    // The trailing slash is part of the value, because the check is expected to refuse a folder
    // without one; the table below cuts it off with chopped(1) to show that. encodeName gives the
    // bytes in the file system's own encoding, ready for the settings file.
    QByteArray newFolder() const { return QFile::encodeName(m_dir.filePath(QStringLiteral("new/"))); }

    QTemporaryDir m_dir;
    QString m_exe, m_updater, m_candidate;
    // The program handed to the launcher comes first, then its arguments in order.
    QStringList m_launched;
};

// The updater receives three arguments: the candidate, the program to be replaced and the word
// noupdate, which UpdateCheckWanted recognises as the request to skip the check. The second call
// uses the same files and settings but a launcher that reports failure, so the result follows the
// launch itself and not just the decision to launch.
TEST_F(UpdateCheckTest, ANewerCopyIsHandedToTheUpdaterBesideTheProgram)
{
    settings("Enabled=1\nFilePath=" + newFolder() + "\n");
    EXPECT_TRUE(check());
    EXPECT_EQ(m_launched, (QStringList{m_updater, m_candidate, m_exe, QStringLiteral("noupdate")}));
    // the updater could not be started: the program starts normally
    EXPECT_FALSE(check(false));
}

// Each row spoils one condition, either in the settings or in the files, and expects both a false
// result and an untouched launcher. Checking the launcher as well separates a refusal from a
// launch that was tried and failed.
TEST_F(UpdateCheckTest, NothingIsHandedOverWhenTheCheckDoesNotApply)
{
    struct Case
    {
        const char* name;
        QByteArray settings;
        // May be empty, for the rows that differ in their settings alone; the loop tests it before
        // calling, since calling an empty std::function throws.
        std::function<void(UpdateCheckTest&)> prepare;
    };
    // The same settings with which the test above gets its handover, so the rows using them vary
    // the files instead.
    const QByteArray enabled = "Enabled=1\nFilePath=" + newFolder() + "\n";
    // The stamps are chosen close to the limit. In the row with the same stamp the candidate is
    // dated 10:00:01 against 10:00:00 for the program, so one second of difference does not yet
    // count as newer. The modes 0757 and 0777 both give the write bit to others, while the files
    // as written grant rights to the owner alone.
    const Case cases[] = {
        {"disabled", "Enabled=0\nFilePath=" + newFolder() + "\n", {}},
        {"no folder", "Enabled=1\n", {}},
        {"folder without a trailing separator", "Enabled=1\nFilePath=" + newFolder().chopped(1) + "\n", {}},
        {"same stamp", enabled,
         [](UpdateCheckTest& t) { t.write(QStringLiteral("new/vantorell-crm"), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 1))); }},
        {"older copy", enabled,
         [](UpdateCheckTest& t) { t.write(QStringLiteral("new/vantorell-crm"), QDateTime(QDate(2025, 3, 1), QTime(10, 0))); }},
        {"candidate writable by others", enabled,
         [](UpdateCheckTest& t) { ::chmod(QFile::encodeName(t.m_candidate).constData(), 0757); }},
        {"candidate is a link", enabled,
         [](UpdateCheckTest& t) {
             // The link's target carries the newer date of 2 March, so its date would qualify for
             // a handover and the link itself is what must be refused. The old candidate is
             // removed first because QFile::link does not replace an existing name.
             const QString target = t.write(QStringLiteral("new/real"), QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
             QFile::remove(t.m_candidate);
             QFile::link(target, t.m_candidate);
         }},
        {"no updater", enabled, [](UpdateCheckTest& t) { QFile::remove(t.m_updater); }},
        {"updater writable by others", enabled,
         [](UpdateCheckTest& t) { ::chmod(QFile::encodeName(t.m_updater).constData(), 0777); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        settings(c.settings);
        if (c.prepare)
            c.prepare(*this);
        // The launcher would report success here, as `starts` is true by default, so a false
        // result cannot come from a failed launch.
        EXPECT_FALSE(check());
        EXPECT_TRUE(m_launched.isEmpty());
    }
}

// Looks at the first argument after the program name, compared as a whole word without regard to
// case: NoUpDaTe counts, noupdates does not. With no argument at all the check is wanted.
TEST(UpdateCheck, TheFirstArgumentNoupdateInAnyCaseSkipsIt)
{
    // Writable arrays, because argv is a char** and string literals would not convert to it.
    char program[] = "vantorell-crm", lower[] = "noupdate", mixed[] = "NoUpDaTe", other[] = "noupdates";
    char* none[] = {program};
    char* a[] = {program, lower};
    char* b[] = {program, mixed};
    char* c[] = {program, other};
    EXPECT_TRUE(UpdateCheckWanted(1, none));
    EXPECT_FALSE(UpdateCheckWanted(2, a));
    EXPECT_FALSE(UpdateCheckWanted(2, b));
    EXPECT_TRUE(UpdateCheckWanted(2, c));
    // A file that cannot be found gives -1 as its stamp, which callers can tell from a real time.
    EXPECT_EQ(FileStampOf(QStringLiteral("/nonexistent/file")), -1);
}

// ---- start-up through the real windows


class ProgramStartupTest : public ::testing::Test
{
protected:
    // Prepares the directory, database and keyring together and keeps the id of the administrator
    // who logs in. The assertion ends SetUp early when no user came out, and GoogleTest then skips
    // the test body, so no test goes on with an id of 0.
    void SetUp() override
    {
        m_adminId = int(PrepareProgramStart(m_appDir, m_db, m_keyring));
        ASSERT_GT(m_adminId, 0);
    }
    // GoogleTest calls this before it destroys the fixture's members, so the directory, database
    // and keyring still exist while the program start is wound down.
    void TearDown() override { EndProgramStart(); }

    // Runs start-up to its end; true when it finished with the main window up.
    bool runStartup(TProgramObjects&) { return RunProgramStartup(30000); }
    // Gives the first column of the first row as a number, so it serves for ids and flags as well
    // as for count(*). A statement that fails or finds no row is reported with its text but does
    // not stop the test, and a NULL reads as 0. It queries the database directly, so it sees what
    // was stored and not what a list still holds.
    int count(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0).toInt();
    }
    // Members are destroyed in reverse order, so the keyring and the database go before the
    // directory.
    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
    // Id of the user the tests log in as. Rows that must belong to that user, such as tasks, carry
    // it as Manager_ID or Contact_id.
    int m_adminId = 0;
};

// Checks two moments of one start. The flags declared here are filled inside the login callback,
// because the state they describe is gone once the main window is up; the rest is read after
// start-up has ended. Their initial values are the opposite of what is expected, so a callback
// that never ran would show up as a failure.
TEST_F(ProgramStartupTest, TheAdministratorLogsInAndTheMainWindowShowsItsSectionBar)
{
    QString userShown;
    bool saveEnabled = false;
    bool keyringNoteShown = true;
    bool progressOverLogin = true;
    bool maximisedAtLogin = false;
    // Reads everything it needs from the login first and types the password last, since that ends
    // the login. typePassword returns a callable, which is why it is called a second time with the
    // window.
    ModalDriver driver([&](TfrmLogin& login) {
        userShown = login.edtUser()->currentText();
        saveEnabled = login.chSavePassword()->isEnabled();
        keyringNoteShown = login.lblKeyring()->isVisible();
        progressOverLogin = frmProgress->isVisible();
        maximisedAtLogin = frmMain->isMaximized();
        typePassword(QStringLiteral("first-run secret"))(login);
    });
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(driver.logins, 1);
    EXPECT_FALSE(progressOverLogin) << "the progress window (always on top) would cover the login";
    EXPECT_TRUE(driver.underProgress.isEmpty()) << driver.underProgress.join(u' ').toStdString();
    // the window has its own size from its first show, not the design size until the end of start-up
    EXPECT_TRUE(maximisedAtLogin);
    EXPECT_EQ(userShown, QStringLiteral("Administrator"));
    EXPECT_TRUE(saveEnabled);
    EXPECT_FALSE(keyringNoteShown) << "nothing to explain with a keyring"; 
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();

    EXPECT_TRUE(frmMain->StartupFinished());
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_FALSE(frmProgress->isVisible());
    EXPECT_EQ(frmProgress->progressBar()->value(), frmProgress->progressBar()->maximum());
    QToolBar* bar = frmMain->sectionBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->objectName(), QStringLiteral("mnuPart"));
    // Collects the section buttons by object name. Unnamed actions and the logo container share
    // the bar with them and are left out of the comparison.
    QStringList buttons;
    for (QAction* a : bar->actions())
        if (!a->objectName().isEmpty() && a->objectName() != QLatin1String("dxLogoContainer"))
            buttons << a->objectName();
    // Compares names and order together. bNotes is on the list although its button is not shown,
    // because the action exists on the bar all the same.
    EXPECT_EQ(buttons, (QStringList{"bBack", "bHome", "bForward", "bCompany", "bContact", "bSales", "bMarketing",
                                    "bTask", "bDocuments", "bProducts", "bProcess", "bReport", "bLibrary", "E-mail",
                                    "bSite", "bNotes"}));
    EXPECT_EQ(frmMain->sectionButton(QStringLiteral("bCompany"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+1")));
    // Goes through the names found on the bar itself, so each of the sixteen is looked up again
    // with sectionButton and checked for an icon.
    for (const QString& name : buttons) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(frmMain->sectionButton(name)->icon().isNull()) << "every section button has a picture";
    }

    EXPECT_EQ(CurrentUserID, m_adminId);
    EXPECT_TRUE(CurrentUserIsAdmin);
    EXPECT_NE(Storage, nullptr);
    // A completed login leaves one change log row whose text starts with "UserName: ". The tests
    // with a refused or cancelled login expect the table to be empty.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ChangeLog where Description like 'UserName: %'")), 1);
    // the shared lists are open
    EXPECT_TRUE(dmMain->cdContactLookup().isActive());
    EXPECT_TRUE(dmMain->Chain(QStringLiteral("Country")).cd->isActive());
    EXPECT_TRUE(frmMain->SystemSettings().ChangeLogEnabled);
}

// Escape with the user list open closes the list only; the login stays and
// goes on with the password. The key comes as the keyboard sends it, to the
// login's window.
TEST_F(ProgramStartupTest, EscapeWithTheUserListOpenClosesOnlyTheList)
{
    // Set inside the login callback and checked after start-up, so that a failed expectation does
    // not leave the modal login waiting. The initial false values also catch a callback that did
    // not run.
    bool listOpened = false, listClosed = false, loginStayed = false;
    ModalDriver driver([&](TfrmLogin& login) {
        QTest::mouseClick(login.edtUser(), Qt::LeftButton);
        // Opening and closing the list may take some turns of the event loop, so both are awaited
        // for up to five seconds. The second wait uses the opposite condition of the first, which
        // makes sense only after the list was really open.
        listOpened = QTest::qWaitFor([&] { return login.edtUser()->view()->isVisible(); }, 5000);
        QTest::keyClick(login.windowHandle(), Qt::Key_Escape);
        listClosed = QTest::qWaitFor([&] { return !login.edtUser()->view()->isVisible(); }, 5000);
        loginStayed = login.isVisible();
        // The login is finished in the ordinary way afterwards. Together with the count of one
        // login below this shows that Escape neither closed the window nor made a second one
        // necessary.
        typePassword(QStringLiteral("first-run secret"))(login);
    });
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(listOpened);
    EXPECT_TRUE(listClosed);
    EXPECT_TRUE(loginStayed);
    EXPECT_EQ(driver.logins, 1);
}

// Follows the main window's command from the menu action to the stored row: the editor opens with
// its defaults, gets a name and is confirmed. The type and the priority are inserted before
// start-up because the task lookups are opened there.
TEST_F(ProgramStartupTest, CreateTaskOpensTheTaskEditorAndWritesTheTask)
{
    // a new database has no task types or priorities, which a task needs
    QSqlQuery(m_db.connection().database()).exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')"));
    QSqlQuery(m_db.connection().database())
        .exec(QStringLiteral("INSERT INTO cm_TaskPriority (Name, OrderNumber) VALUES ('Normal', 1)"));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    // What the editor proposed before anything was typed, kept for the checks after the command
    // has returned.
    QString state;
    QString responsible;
    // Runs for modal windows other than the login. Whatever is not the task editor is closed, so
    // an unexpected window cannot hold up the test; the missing task row then shows the failure.
    driver.onOther = [&](QWidget* window) {
        auto* editor = qobject_cast<TfrmTaskEdit*>(window);
        if (!editor) {
            window->close();
            return;
        }
        // The defaults are read before the name is entered and OK is clicked, because the editor
        // is gone from the screen afterwards.
        state = editor->edtTaskState->currentText();
        responsible = editor->edtManager->currentText();
        editor->edtName->setPlainText(QStringLiteral("Call the supplier"));
        editor->btnOK()->click();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    ASSERT_NE(dmTask, nullptr);
    // the task lookups were opened at start-up
    EXPECT_TRUE(dmTask->cdTaskState().isActive());
    EXPECT_TRUE(dmTask->cdTaskType().isActive());
    QAction* command = frmMain->Command(QStringLiteral("Create Task"));
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    // The editor is answered while this call is still running, so the captured values and the rows
    // can be checked straight after it.
    command->trigger();
    // The test inserts no task state, so "New" comes from the states a fresh database already
    // holds.
    EXPECT_EQ(state, QStringLiteral("New"));
    EXPECT_EQ(responsible, QStringLiteral("Administrator"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Task where Name = 'Call the supplier' and isTask = 1")), 1)
        << driver.messages.join(u'\n').toStdString();
    // Saving the task also writes a single row of rights for it. The database was new, so the
    // whole table can be counted.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_admTaskRight")), 1);
}

// Covers the Tasks section in four steps: the list with its default filter, the schedule, a new
// task with a campaign, and a jump to a task outside the filter. The rows are inserted before
// start-up because the lookups for types, states and campaigns are read there.
TEST_F(ProgramStartupTest, TheTasksButtonOpensTheTasksOfTheUserAndTheOpenerFindsOthers)
{
    // the task dictionaries and campaigns are read at start-up
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // In spite of its name this is a day in the past, 40 days before today. It dates the
    // colleague's finished task so that it lies outside the period the section opens with.
    const QString later = QDate::currentDate().addDays(-40).toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')")));
    // The statement adds "Closed" last, so max(id) picks it for the colleague's old task further
    // down.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskState (Name, isStart, isFinish, Color) "
                                           "VALUES ('Open', 1, 0, 0), ('Closed', 0, 1, 255)")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskPriority (Name, OrderNumber) VALUES ('Normal', 1)")));
    // The colleague becomes the contact with the highest id, which is how the task insert below
    // finds him as the manager.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker) VALUES ('Colleague', 1)")));
    // the administrator's call today, and a finished task of a colleague long ago
    ASSERT_TRUE(insert.exec(
        QStringLiteral("INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime, "
                       "isTask, isAppointment) VALUES "
                       "('Call the bank', (SELECT max(id) FROM cm_TaskType), (SELECT min(id) FROM cm_TaskState), %1, "
                       "'%2 10:00:00', '%2 11:00:00', 1, 1), "
                       "('Old visit', (SELECT max(id) FROM cm_TaskType), (SELECT max(id) FROM cm_TaskState), "
                       "(SELECT max(id) FROM cm_Contact), '%3 10:00:00', '%3 11:00:00', 1, 0)")
            .arg(m_adminId)
            .arg(today, later)));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MarketingEvent (Name, CalcCoverage, CalcResp) "
                                           "VALUES ('Fair', 1, 1)")));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    // Looked up here for the jump at the end, where the task is opened by id.
    const qint64 old = count(QStringLiteral("select id from cm_Task where Name = 'Old visit'"));

    QAction* button = frmMain->sectionButton(QStringLiteral("bTask"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    auto* tasks = qobject_cast<TfmTask*>(frmMain->CurrentSection());
    ASSERT_NE(tasks, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(tasks->isVisible());
    EXPECT_FALSE(tasks->Initializing);
    // today's task of the user logged in
    ASSERT_TRUE(dmTask->cdTask().isActive());
    // Two tasks are stored, but the old one belongs to another user and another day. One record
    // therefore means that both the user and the period were applied on opening.
    ASSERT_EQ(dmTask->cdTask().recordCount(), 1);
    EXPECT_EQ(dmTask->cdTask().fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Call the bank"));
    EXPECT_EQ(tasks->edtContact()->currentText(), QStringLiteral("Administrator"));
    // the schedule shows it
    tasks->ShowSchedule(true);
    // The schedule is filled from the same one task, so it holds one item. It is switched off
    // again because the steps below work with the list.
    EXPECT_EQ(tasks->twTask()->Items().GetCount(), 1);
    tasks->ShowSchedule(false);
    // the task editor and the section serve the main window's new-task command
    EXPECT_EQ(TaskCreationHost().Editor, tasks->EditForm);

    // the editor's campaign field lists the campaigns and keeps the chosen one
    QString campaign;
    // Replaces the handler for the rest of the test. It captures `campaign` by reference, which is
    // why that variable is declared outside it.
    driver.onOther = [&](QWidget* window) {
        auto* editor = qobject_cast<TfrmTaskEdit*>(window);
        if (!editor) {
            window->close();
            return;
        }
        editor->edtMarketingEvent->setCurrentIndex(editor->edtMarketingEvent->findText(QStringLiteral("Fair")));
        // setCurrentIndex does not emit activated, which Qt reserves for a choice made by the
        // user, so the signal is sent by hand to let the editor react as it would to a real
        // choice. The text is read only after that.
        Q_EMIT editor->edtMarketingEvent->activated(editor->edtMarketingEvent->currentIndex());
        campaign = editor->edtMarketingEvent->currentText();
        editor->edtName->setPlainText(QStringLiteral("Invite to the fair"));
        editor->btnOK()->click();
    };
    // The section's own button opens the same editor class as the main window's command. The
    // joined query that follows checks the stored campaign reference and not just the text the
    // field showed.
    tasks->btnNew()->click();
    EXPECT_EQ(campaign, QStringLiteral("Fair"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Task t join cm_MarketingEvent e on e.id = "
                                   "t.MarketingEvent_id where t.Name = 'Invite to the fair' and e.Name = 'Fair'")),
              1)
        << driver.messages.join(u'\n').toStdString();

    // opened at another user's past task: the period and user filter widen
    EXPECT_TRUE(frmMain->OpenTasks(int(old), 0, QDateTime(), QDateTime()));
    EXPECT_TRUE(tasks->dxAllContact()->isChecked());
    EXPECT_EQ(dmTask->cdTask().fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Old visit"));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Follows one overdue reminder through the window, the database and the tray menu, then opens the
// Notes section, whose button is hidden. The reminder's time lies in 2020, so it is due as soon as
// the program runs.
TEST_F(ProgramStartupTest, RemindersTheTimerTrayAndTheNotesSectionStartWithTheUsersWork)
{
    // a reminder of the administrator long due, with the default sound beside the program
    QFile::copy(ProgramFile(QStringLiteral("Reminder.wav")),
                m_appDir.filePath(QStringLiteral("Reminder.wav")));
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskState (Name, isStart, isFinish, Color) "
                                           "VALUES ('Open', 1, 0, 0)")));
    // The task is unfinished and from 2020. That makes it both due as a reminder and, later on,
    // still listed in the tray menu although its day is long past.
    ASSERT_TRUE(insert.exec(
        QStringLiteral("INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime, "
                       "AlarmDateTime, isTask, isAppointment) VALUES ('Call the bank', (SELECT max(id) FROM "
                       "cm_TaskType), (SELECT min(id) FROM cm_TaskState), %1, '2020-01-01 10:00:00', "
                       "'2020-01-01 11:00:00', '2020-01-01 09:00:00', 1, 0)")
            .arg(m_adminId)));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    // the long due reminder comes up, and nothing is said in a box
    ASSERT_TRUE(QTest::qWaitFor([] { return TfrmReminder::Instance() && TfrmReminder::Instance()->isVisible(); },
                                10000));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();

    ASSERT_NE(dmTask, nullptr);
    EXPECT_TRUE(dmTask->tmrAlarm().isActive());
    // The single reminder window is fetched again through Instance(), after the wait above has
    // shown that it exists and is visible.
    TfrmReminder* reminder = TfrmReminder::Instance();
    EXPECT_TRUE(reminder->windowFlags() & Qt::WindowStaysOnTopHint);
    // CaptionFor(1) builds the title for a single reminder, which matches the one task inserted.
    EXPECT_EQ(reminder->windowTitle(), TfrmReminder::CaptionFor(1));
    reminder->btnCancel()->click(); // dismissed: the window goes
    EXPECT_FALSE(reminder->isVisible());
    // Cancel does more than hide the window: it clears AlarmDateTime in the task, so the same
    // reminder does not come up again.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Task where AlarmDateTime is not null")), 0);

    TTaskTray* tray = TTaskTray::Instance();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->TaskTray()->hint(), QStringLiteral("VL CRM Task timer"));
    EXPECT_EQ(dmTask->TaskTray, tray->TaskTray());
    // Fills the tray's task menu from the database. The second call below picks up a row that
    // plain SQL added in between, so the list is built anew each time.
    tray->ShowTrayTaskMenu(false);
    ASSERT_EQ(tray->pmTask()->actions().size(), 1);
    EXPECT_EQ(tray->pmTask()->actions().constFirst()->text(), QStringLiteral("Call the bank"));
    // a task of today added since (here by another workstation) is in the next menu
    ASSERT_TRUE(insert.exec(
        QStringLiteral("INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime, "
                       "isTask, isAppointment) VALUES ('Write the offer', (SELECT max(id) FROM cm_TaskType), "
                       "(SELECT min(id) FROM cm_TaskState), %1, '%2 08:00:00', '%2 23:00:00', 1, 0)")
            .arg(m_adminId)
            .arg(QDate::currentDate().toString(Qt::ISODate))));
    tray->ShowTrayTaskMenu(false);
    // Gathered in menu order, so the comparison also covers the order: the overdue task stands
    // before today's.
    QStringList trayTasks;
    for (const QAction* a : tray->pmTask()->actions())
        trayTasks << a->text();
    EXPECT_EQ(trayTasks, (QStringList{"Call the bank", "Write the offer"}));

    QAction* notes = frmMain->sectionButton(QStringLiteral("bNotes"));
    ASSERT_NE(notes, nullptr);
    // The action is hidden but not disabled, so triggering it still opens the section.
    EXPECT_FALSE(notes->isVisible()) << "the Notes button is never shown";
    notes->trigger();
    // Asks for the frame by its button name, which finds a section that has been built.
    auto* frame = qobject_cast<TfmNotes*>(frmMain->SectionFrame(QStringLiteral("bNotes")));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->grdData()->columnCount(), 2);
    EXPECT_TRUE(frame->btnNew()->isEnabled());
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Checks when the home page rereads its panels: not when Home is pressed on the page itself, but
// on return from another section and after confirmed settings. Tasks added by plain SQL make the
// difference visible, because the page cannot learn of them in any other way.
TEST_F(ProgramStartupTest, StartUpEndsOnTheHomePageWhichTheHomeButtonAndTheSettingsReadAgain)
{
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskState (Name, isStart, isFinish, Color) "
                                           "VALUES ('Open', 1, 0, 0)")));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Adds an open task of the administrator on the given day, from 10:00 to 11:00. The ASSERT
    // inside returns from the lambda only; the failure is still recorded, but the test body goes
    // on.
    const auto addTask = [&](const QString& name, const QString& day) {
        ASSERT_TRUE(insert.exec(
            QStringLiteral("INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                           "EndDateTime, isTask, isAppointment) VALUES ('%1', (SELECT max(id) FROM cm_TaskType), "
                           "(SELECT min(id) FROM cm_TaskState), %2, '%3 10:00:00', '%3 11:00:00', 1, 0)")
                .arg(name)
                .arg(m_adminId)
                .arg(day)));
    };
    addTask(QStringLiteral("Call the bank"), today);
    addTask(QStringLiteral("Late report"), QStringLiteral("2020-01-01"));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QStringList opened;
    // Notes the class of each window that comes up, then answers it: the settings dialog is
    // confirmed with the overdue tasks switched off, any other dialog is rejected.
    driver.onOther = [&](QWidget* window) {
        opened << QString::fromLatin1(window->metaObject()->className());
        // the general settings: overdue tasks are no longer shown
        if (auto* options = qobject_cast<TfrmOptions*>(window)) {
            options->dxDueTask->setChecked(false);
            options->btnOK()->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    auto* home = qobject_cast<TfmHome*>(frmMain->CurrentSection());
    ASSERT_NE(home, nullptr) << "start-up ends on the home page";
    EXPECT_TRUE(frmMain->sectionButton(QStringLiteral("bHome"))->isChecked());
    // The history holds the home page alone, so what start-up did on the way added no entry the
    // user could go back to.
    EXPECT_EQ(frmMain->History(), QList<int>{SectionCode::Home});
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(home->lblWelcome()->text(), QStringLiteral("Welcome, Administrator"));
    // Walks the page's query from first to last and returns the task names in their order. It
    // moves the query's own cursor, so it leaves the query at its end.
    const auto listed = [home] {
        QStringList names;
        SqlQuery& q = home->fmHPTask()->qrTask();
        for (q.first(); !q.eof(); q.next())
            names << q.fieldByName(QStringLiteral("Name")).asString();
        return names;
    };
    // a first start shows the overdue tasks too
    ASSERT_TRUE(frmOptions->dxDueTask->isChecked());
    // The overdue task from 2020 is listed before today's.
    EXPECT_EQ(listed(), (QStringList{"Late report", "Call the bank"}));

    // the Home button reads the panels again when it comes from another section
    addTask(QStringLiteral("Call the client"), today);
    frmMain->sectionButton(QStringLiteral("bHome"))->trigger();
    // "Call the client" is already in the database at this point, so a count of two proves that
    // the page was not read again.
    EXPECT_EQ(listed().size(), 2) << "nothing happens while the home page is shown";
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    frmMain->sectionButton(QStringLiteral("bHome"))->trigger();
    EXPECT_EQ(frmMain->CurrentSection(), home);
    EXPECT_EQ(listed(), (QStringList{"Late report", "Call the bank", "Call the client"}));

    // confirmed settings reach the page shown
    EXPECT_TRUE(frmMain->ShowOptions(TfrmOptions::pgGeneral));
    EXPECT_EQ(opened, QStringList{"vcrm::TfrmOptions"});
    // With overdue tasks switched off, "Late report" drops out while both of today's tasks stay.
    // The caption changes with the option too.
    EXPECT_EQ(listed(), (QStringList{"Call the bank", "Call the client"}));
    EXPECT_EQ(home->fmHPTask()->lblDataCaption()->text(), QStringLiteral(" Today's tasks"));
    // Ticks the option again and stores it, because the confirmed dialog had stored it as cleared.
    frmOptions->dxDueTask->setChecked(true);
    frmOptions->SaveSettings();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Start-up must create the data modules and register the services and menu commands of the
// subsystems. The modules are reached through global pointers and the services through accessor
// functions, so a subsystem that did not register itself shows up as a null pointer.
TEST_F(ProgramStartupTest, TheSubsystemsTheProgramLinksAreCreatedAndServeItsMenus)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QStringList opened;
    // Records the class of each window and sends it away, so the list ends up in the order in
    // which the commands opened them.
    driver.onOther = [&](QWidget* window) {
        opened << QString::fromLatin1(window->metaObject()->className());
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    // each subsystem's data module, through its own registration
    EXPECT_NE(dmSales, nullptr);
    EXPECT_NE(dmCalculations, nullptr);
    EXPECT_NE(dmDocuments, nullptr);
    EXPECT_NE(dmReport, nullptr);
    EXPECT_NE(dmCallCenter, nullptr);
    EXPECT_NE(dmChecker, nullptr);
    // the services the subsystems offer the others
    EXPECT_EQ(MainWindow(), static_cast<IMainWindow*>(frmMain));
    EXPECT_NE(ReportRunner(), nullptr);
    EXPECT_NE(MailSender(), nullptr);
    EXPECT_NE(EmailService(), nullptr);
    // the mail module: the user's accounts opened at start-up, the options applied
    ASSERT_NE(dmEmail, nullptr);
    EXPECT_TRUE(dmEmail->cdAccount.isActive());
    // The interval is in milliseconds: without stored options a message counts as read after five
    // seconds.
    EXPECT_EQ(dmEmail->tmrReaded.interval(), 5000);
    // dictionaries of the sales, documents and mail subsystems open from the Dictionaries menu, the
    // message templates from the new-message command, the calendar synchronisation from its command
    for (const char* name : {"Currencies", "ABCMeasure", "E-mail accounts", "Create E-Mail by template",
                             "Synchronize with Outlook"}) {
        SCOPED_TRACE(name);
        // Commands are found by their object name, which for these equals the English caption.
        QAction* command = frmMain->Command(QString::fromLatin1(name));
        ASSERT_NE(command, nullptr);
        command->trigger();
    }
    // Some windows may open after trigger has returned, so the number of windows is awaited before
    // the exact list is compared. A sixth one is awaited in the same way after the dictionary of
    // the message rules is asked for directly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 5; }, 10000));
    // the message rules, as the E-mail section asks for them
    ShowDictionary(56, nullptr, QString(), QString(), false, false, true, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 6; }, 10000));
    EXPECT_EQ(opened, (QStringList{"vcrm::TdictCurrency", "vcrm::TdictABCMeasure", "vcrm::TdictMailAcount",
                                   "vcrm::TdictEmailTemplate", "vcrm::TfrmOutlookSynchronize",
                                   "vcrm::TdictEmailRules"}));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// A calendar server that takes the connection and answers nothing, reached
// through the program's own command: the wait window comes over the
// synchronisation, its Cancel ends the run, and the program says so and how
// far the run came; the time of the last run stays for the next.
TEST_F(ProgramStartupTest, ASilentCalendarServerShowsTheWaitWindowAndCancelEndsTheSynchronisation)
{
    // Listening is enough to let a connection be made. Nothing here reads from it or answers, so
    // the client is left waiting for a reply.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString host = QStringLiteral("127.0.0.1");
    const QString address = QStringLiteral("http://%1:%2/").arg(host).arg(silent.serverPort());
    // The key under which the password is looked up joins a fixed prefix, the user and the host,
    // without the port. It has to be in the keyring before the run, or there would be nothing to
    // log in with.
    m_keyring.entries.insert(QStringLiteral("calendar-account:anna@%1").arg(host), QStringLiteral("s3cret"));
    // Holds the stored time as the text the settings file gives back, so the comparison at the end
    // does not depend on how a date is written or rounded.
    QString lastRun;
    {
        // The block closes the settings object before the program opens the same file.
        IniFile ini(TfrmOutlookSynchronize::settingsFile());
        ini.writeString("Main", "AccountAddress", address);
        ini.writeString("Main", "AccountUser", "anna");
        ini.writeString("Main", "SyncFolders", address + QStringLiteral("anna/todo/"));
        // Switches off the other directions and kinds of synchronisation, so the run is left with
        // the tasks folder named in SyncFolders.
        for (const char* off : {"dxContactsOT", "dxappOT", "dxappTO", "dxTaskTO", "dxEmailOT"})
            ini.writeBool("Main", off, false);
        // Gives the states and the task type the numbers 1 to 6, so none of the assignments in the
        // dialog is left empty.
        const char* states[] = {"edtNotStarted", "edtInProgress", "edtComplete", "edtWaiting", "edtDeffered", "dxTaskType"};
        for (int i = 0; i < 6; ++i)
            ini.writeInteger("Main", states[i], i + 1);
        // A last run one day ago. A cancelled run must leave this value alone, or changes made
        // since then would be passed over next time.
        ini.writeDateTime("Main", "LastSyncTime", QDateTime::currentDateTime().addDays(-1));
        lastRun = ini.readString("Main", "LastSyncTime", QString());
    }
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QPointer<QDialog> synchronisation;
    // The wait window also arrives here, on top of the synchronisation dialog. It is left open on
    // purpose, as the timer below presses its Cancel button.
    driver.onOther = [&](QWidget* window) {
        if (window->objectName() == QLatin1String("ServerWaitWindow"))
            return;
        // A QPointer turns null when the dialog is deleted, which the wait at the end uses to tell
        // that it is gone.
        synchronisation = qobject_cast<QDialog*>(window);
        ASSERT_TRUE(synchronisation);
        // the run, then the dialog closed once its box is answered
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        dismissWindow(window);
    };
    // Text of the wait window, taken just before Cancel is clicked. While it is empty it also
    // means that no click has been made yet.
    QString waitText;
    QTimer user; // clicks the wait window's Cancel as soon as it shows
    // The command blocks in nested event loops, so the click has to come from a timer that fires
    // inside them. The check for an empty waitText keeps later ticks from clicking a second time.
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("ServerWaitWindow") && w->isVisible() && waitText.isEmpty()) {
                waitText = w->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text();
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            }
    });
    user.start();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QAction* command = frmMain->Command(QStringLiteral("Synchronize with Outlook"));
    ASSERT_NE(command, nullptr);
    command->trigger();
    // Two things must have happened: the summary box was shown and the dialog was deleted. Up to a
    // minute is allowed for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.messages.isEmpty() && !synchronisation; }, 60000))
        << driver.messages.join(u'\n').toStdString();
    // The window tells the user which server is being waited for, here by its host.
    EXPECT_TRUE(waitText.contains(host)) << waitText.toStdString();
    // There is one box, and it carries both the reason (the wait was cancelled) and the summary of
    // what had been done by then.
    ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.first().startsWith(TranslateText(QStringLiteral("msgPeerWaitCancelled"), host)))
        << driver.messages.first().toStdString();
    EXPECT_TRUE(driver.messages.first().contains(QStringLiteral("was cancelled: what is counted below")))
        << driver.messages.first().toStdString();
    EXPECT_EQ(IniFile(TfrmOutlookSynchronize::settingsFile()).readString("Main", "LastSyncTime", QString()), lastRun);
}

// Contacts the synchronisation brings in through the program's own command:
// the numbers of their cards reach the phone list an incoming call is found
// by, as the contact card writes them. A number changed on the server later
// replaces its own row there; a number it left alone is not written again
// over the row as the user keeps it.
TEST_F(ProgramStartupTest, SynchronisedContactsPhonesReachThePhoneListCallsAreFoundBy)
{
    // Talks to a real server process. Where that cannot be started the test is skipped and gives
    // the reason, instead of failing on machines that do not have it.
    RadicaleServer server;
    if (const QString why = server.start(); !why.isEmpty())
        GTEST_SKIP() << "no Radicale server: " << why.toStdString();
    ASSERT_TRUE(server.makeCollection(QStringLiteral("book"), QStringLiteral("Contacts"), {}));
    // A vCard 3.0 contact with CRLF line ends and two numbers, one for work and one mobile. The
    // fixed UID lets the later change on the server be matched to the same contact.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:p1\r\nFN:Lind Maja\r\nN:Lind;Maja;;;\r\n"
                            "TEL;TYPE=WORK,VOICE:+1 555 1001\r\nTEL;TYPE=CELL:+1 555 1003\r\nEND:VCARD\r\n";
    // 201 is the HTTP status for a newly created resource.
    ASSERT_EQ(server.put(QStringLiteral("/anna/book/p1.vcf"), card, "text/vcard"), 201);
    const QString host = server.url().host();
    m_keyring.entries.insert(QStringLiteral("calendar-account:anna@%1").arg(host), QString::fromLatin1(RadicaleServer::kPassword));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    // the run's closing wait lasts to the next minute
    driver.giveUpMs = 90000;
    QPointer<QDialog> synchronisation;
    // Answers the synchronisation dialog. The wait window is left alone, and an ASSERT that fails
    // in here ends the handler, not the test.
    driver.onOther = [&](QWidget* window) {
        if (window->objectName() == QLatin1String("ServerWaitWindow"))
            return;
        // the contacts are imported without their cards shown (a card shown
        // writes the phones itself): the user unticks that box, then OK
        synchronisation = qobject_cast<TfrmOutlookSynchronize*>(window);
        ASSERT_TRUE(synchronisation) << window->metaObject()->className();
        auto* showCard = window->findChild<QCheckBox*>(QStringLiteral("dxShowContactEdit"));
        ASSERT_NE(showCard, nullptr);
        // The click goes 8 pixels in from the left edge and to half the height, where the check
        // box has its indicator. The middle of a wide check box may lie beside its label, where a
        // click has no effect.
        if (showCard->isChecked())
            QTest::mouseClick(showCard, Qt::LeftButton, {}, QPoint(8, showCard->height() / 2));
        ASSERT_FALSE(showCard->isChecked());
        // the dialog closes itself once the run's closing wait for the next
        // minute ends (closing it during that wait would cancel the run)
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlDatabase db = m_db.connection().database();
    // Runs a query and packs the result into one string, columns joined by a colon and rows by a
    // bar, for example "a:1|b:2". Whole results can then be compared in a single expectation that
    // also covers order and number of rows.
    const auto rows = [&](const QString& sql) {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList found;
        while (q.next()) {
            QStringList columns;
            for (int i = 0; i < q.record().count(); ++i)
                columns << q.value(i).toString();
            found << columns.join(u':');
        }
        return found.join(u'|');
    };
    // the kinds the settings give the business, fax, mobile and home numbers
    ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("insert into cm_PhoneType (Name) values ('Work'), ('Fax'), ('Mobile'), ('Home')")));
    // The ids are read back from the database because the settings and the expected rows need
    // them. Exactly four are expected, so the new database has no phone types of its own.
    QStringList kinds = rows(QStringLiteral("select id from cm_PhoneType order by id")).split(u'|', Qt::SkipEmptyParts);
    ASSERT_EQ(kinds.size(), 4) << kinds.join(u',').toStdString();
    {
        IniFile ini(TfrmOutlookSynchronize::settingsFile());
        ini.writeString("Main", "AccountAddress", server.url().toString());
        ini.writeString("Main", "AccountUser", RadicaleServer::kUser);
        ini.writeString("Main", "SyncFolders", server.url().resolved(QUrl(QStringLiteral("anna/book/"))).toString());
        // Leaves one direction switched on, the contacts coming in from the server, which is set
        // explicitly after the loop.
        for (const char* off : {"dxappOT", "dxappTO", "dxTaskOT", "dxTaskTO", "dxEmailOT"})
            ini.writeBool("Main", off, false);
        ini.writeBool("Main", "dxContactsOT", true);
        // The fields are in the same order as the four phone types inserted above, so kinds[0] is
        // the business kind, kinds[1] fax, kinds[2] mobile and kinds[3] home.
        const char* phones[] = {"edtBPhone", "edtFaxPhone", "edtMobPhone", "edtHomePhone"};
        for (int i = 0; i < 4; ++i)
            ini.writeInteger("Main", phones[i], kinds[i].toInt());
        ini.writeDateTime("Main", "LastSyncTime", QDateTime::currentDateTime().addDays(-1));
    }
    QAction* command = frmMain->Command(QStringLiteral("Synchronize with Outlook"));
    ASSERT_NE(command, nullptr);
    // Runs the command once and waits for its outcome. The number of messages is taken beforehand,
    // so the second run waits for its own summary and is not satisfied by that of the first. The
    // long limit leaves room for the closing wait up to the next minute.
    const auto synchronise = [&] {
        const qsizetype from = driver.messages.size();
        command->trigger();
        // the summary of the run, and the dialog closed
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return driver.messages.size() > from && (!synchronisation || !synchronisation->isVisible()); }, 120000))
            << driver.messages.join(u'\n').toStdString();
        EXPECT_TRUE(driver.messages.last().startsWith(TranslateText(QStringLiteral("Synchronization complete."))))
            << driver.messages.last().toStdString();
    };
    synchronise();
    // An empty string means that no such contact arrived; the assertion then prints what the
    // program said.
    const QString contact = rows(QStringLiteral("select id from cm_Contact where Name = 'Lind Maja'"));
    ASSERT_FALSE(contact.isEmpty()) << driver.messages.join(u'\n').toStdString();
    // Sorting by the digits gives a fixed order of rows: 15551001 comes before 15551003 and,
    // later, before 15551004.
    const QString phoneRows = QStringLiteral("select Phone, OptimizedPhone, PhoneType_id from cm_ContactPhone "
                                             "where Contact_id = %1 order by OptimizedPhone")
                                  .arg(contact);
    // "+1 555 1001" is stored as typed and also as the bare digits 15551001. The first row has the
    // business kind and the second the mobile kind, as the settings assign them.
    EXPECT_EQ(rows(phoneRows), QStringLiteral("+1 555 1001:15551001:%1|+1 555 1003:15551003:%2").arg(kinds[0], kinds[2]));
    // the number a call comes from finds the contact
    SqlQuery callers(&m_db.connection());
    // Looks the contact up by the digits alone, the form in which a calling number is compared
    // with the phone list.
    ASSERT_TRUE(dmCallCenter->PrepareSubjectsByPhone(callers, TdmCallCenter::Contact, QStringLiteral("15551003")));
    callers.open();
    ASSERT_FALSE(callers.isEmpty());
    EXPECT_EQ(callers.fieldByName(QStringLiteral("id")).asString(), contact);

    // the user gives the business number another kind in the phone list; the
    // server changes only the mobile number
    ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("update cm_ContactPhone set PhoneType_id = %1 where Contact_id = %2 "
                                                  "and OptimizedPhone = '15551001'")
                                       .arg(kinds[1], contact)));
    // The card is fetched from the server and edited, not rebuilt, so that everything except the
    // mobile number stays as the server holds it.
    QByteArray changed = server.get(QStringLiteral("/anna/book/p1.vcf"));
    ASSERT_TRUE(changed.contains("+1 555 1003"));
    changed.replace("+1 555 1003", "+1 555 1004");
    const int status = server.put(QStringLiteral("/anna/book/p1.vcf"), changed, "text/vcard");
    // Replacing a resource may be answered with 201 or with 204, so both count as success.
    ASSERT_TRUE(status == 201 || status == 204) << status;
    synchronise();
    // The mobile number is held in the contact's Phone3 field, which the second run has updated.
    EXPECT_EQ(rows(QStringLiteral("select Phone3 from cm_Contact where id = %1").arg(contact)), "+1 555 1004");
    // The business row still has kinds[1], the kind the user gave it in between, as that number
    // did not change on the server. The mobile row was replaced: there are still two rows, and
    // 15551003 is gone.
    EXPECT_EQ(rows(phoneRows), QStringLiteral("+1 555 1001:15551001:%1|+1 555 1004:15551004:%2").arg(kinds[1], kinds[2]));
}

// The companies are inserted after start-up but before the section is first opened, so they are
// read on opening. The name O'Neil, written with a doubled quote in SQL, puts an apostrophe into
// the list.
TEST_F(ProgramStartupTest, TheCompaniesButtonOpensTheCompanyListOfTheUser)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('O''Neil')")));

    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(companies->isVisible());
    EXPECT_FALSE(companies->Loading);
    // the administrator reads every company, in the root of the group tree
    EXPECT_TRUE(dmMain->cdCompany().isActive());
    EXPECT_EQ(dmMain->cdCompany().recordCount(), 2);
    EXPECT_TRUE(companies->Groups()->GetIsRoot());
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Runs a report from the companies' own panel and checks that the preview behaves like a section:
// it takes the same place and size, enters the history, uncovers the companies on Back and returns
// on Forward. The page keys must work while it is shown and be switched off elsewhere.
TEST_F(ProgramStartupTest, AReportFromASectionsReportsPanelShowsInTheSectionsPlaceWithHistoryAndPageKeys)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta'), ('Gamma')")));
    // a companies report (chapter 1) of three pages, one per company, run without the filter dialog
    insert.prepare(QStringLiteral("INSERT INTO cm_Report (Name, Code, Body, Chapter, NeedFilterForm, ReportGroup_id) "
                                  "SELECT 'Company sheets', 'COMPANY_SHEETS', :body, 1, 0, id FROM cm_ReportGroup "
                                  "WHERE IsRoot = 1"));
    // The band starts a new page for each row of its dataset. The three companies therefore make
    // three pages, which gives the page keys a first, a middle and a last page to move between.
    insert.bindValue(QStringLiteral(":body"),
                     QByteArrayLiteral("<report version=\"1\"><dataset name=\"C\">select Name from cm_Company "
                                       "order by Name</dataset><band type=\"masterData\" name=\"Rows\" dataset=\"C\" "
                                       "height=\"20\" startNewPage=\"true\"><text width=\"300\" height=\"16\">"
                                       "[C.Name]</text></band></report>"));
    ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();

    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    // The report was added behind the program's back, so the panel has to read its list again
    // before a link for it can exist.
    companies->ReportsFrame()->Reload();
    // Finds the link among the controls the panel shows by the report's name in its text, since
    // links are made from rows and have no fixed names.
    TWebStyleLabel* link = nullptr;
    for (QWidget* w : companies->ReportsFrame()->ShownControls())
        if (auto* l = qobject_cast<TWebStyleLabel*>(w); l && l->text().contains(QStringLiteral("Company sheets")))
            link = l;
    ASSERT_NE(link, nullptr);
    link->click();

    // the preview takes the section's place, at the section's size, usable at once
    QWidget* preview = frmMain->CurrentSection();
    ASSERT_NE(preview, nullptr) << driver.messages.join(u'\n').toStdString();
    auto* frame = qobject_cast<TfmReportPreview*>(preview);
    ASSERT_NE(frame, nullptr) << preview->metaObject()->className();
    EXPECT_EQ(frame->parentWidget(), frmMain->ClientArea());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(companies->isVisible());
    EXPECT_EQ(frame->size(), frmMain->ClientArea()->size());
    EXPECT_GT(frame->height(), 300);
    EXPECT_EQ(frame->frPreview->pageCount(), 3);
    // The preview is entered in the history under a section code of its own, which is what Back
    // and Forward rely on further down.
    EXPECT_EQ(frmMain->History().last(), SectionCode::ReportPreview);
    EXPECT_TRUE(frame->lblReportCaption->text().contains(QStringLiteral("Company sheets")));
    // The preview stands in the place of a section but has no button here, so neither of the two
    // buttons may stay pressed.
    for (const QString& name : {QStringLiteral("bCompany"), QStringLiteral("bContact")})
        EXPECT_FALSE(frmMain->sectionButton(name)->isChecked()) << name.toStdString();

    // the main window's page keys turn the preview's pages
    frmMain->activateWindow();
    // The keys are handled for the active window, so the main window is made active and that is
    // confirmed before a key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    // Keys go to the widget with the focus, as from a real keyboard. The main window stands in if
    // nothing has it.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frmMain;
    QTest::keyClick(focus, Qt::Key_PageDown);
    // PageDown and PageUp move by one page, and with Ctrl they go to the last and the first. From
    // page index 0 the four keys give 1, 2, 1 and 0.
    EXPECT_EQ(frame->frPreview->pageIndex(), 1);
    QTest::keyClick(focus, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(frame->frPreview->pageIndex(), 2);
    QTest::keyClick(focus, Qt::Key_PageUp);
    EXPECT_EQ(frame->frPreview->pageIndex(), 1);
    QTest::keyClick(focus, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(frame->frPreview->pageIndex(), 0);

    // Back returns to the companies, Forward to the preview with its report
    frmMain->GoBack();
    EXPECT_EQ(frmMain->CurrentSection(), companies);
    EXPECT_FALSE(frame->isVisible());
    frmMain->GoForward();
    // Forward shows the very frame made before, with its three pages, so the report was not run
    // again into another frame.
    EXPECT_EQ(frmMain->CurrentSection(), frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->frPreview->pageCount(), 3);
    // the page keys belong to the preview only: elsewhere they stay with the focused list
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    // The shortcuts are actions of the main window with names starting with "PageKey". If they
    // stayed enabled they would take the keys away from the list that has the focus.
    for (QAction* a : frmMain->actions()) {
        if (a->objectName().startsWith(QLatin1String("PageKey"))) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        }
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}


// Clicks the grid's row showing `text` as the user does, with the modifiers given.
void clickGridRow(DataGrid& grid, const QString& text, Qt::KeyboardModifiers modifiers = {})
{
    // The ASSERT leaves only this helper when no cell shows the text; the caller goes on with the
    // failure recorded. Callers who depend on the new current row check it themselves afterwards.
    QTreeView* view = grid.view();
    const QModelIndex cell = cellShowing(*view, text);
    ASSERT_TRUE(cell.isValid()) << text.toStdString();
    // visualRect gives usable coordinates only for a cell inside the viewport, so the row is
    // scrolled into view before its centre is worked out.
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(cell).center());
}

// A section's chosen records stay in its reports: a report whose filter
// dialog has pages, in the selection's group or another, shown or not,
// prints only the chosen companies.
TEST_F(ProgramStartupTest, ASectionsChosenRecordsStayInItsReportsWhateverTheFilterDialogHolds)
{
    // Five reports are run for the same two chosen companies. They differ in whether the filter
    // dialog is asked for and in which group its page stands, so the selection has to reach the
    // query on each of these ways.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(
        QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta'), ('Gamma'), ('Delta')")));
    // Builds a filter set with a single page for companies and returns it in its stored form. The
    // condition is a template: the placeholders for sign and value are filled in from what the
    // page holds. `group` decides which of the report's filter placeholders the page belongs to.
    const auto filterSet = [](int group) {
        MemTable t;
        CreateFilterSetTable(t);
        t.append();
        t.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Company"));
        t.fieldByName(QStringLiteral("FilterTypeIndex")).setValue(QStringLiteral("13")); // a Company page
        t.fieldByName(QStringLiteral("FieldSQLName")).setValue(QStringLiteral("cm_Company.ID #SIGN# #VALUE#"));
        t.fieldByName(QStringLiteral("Order")).setValue(1);
        t.fieldByName(QStringLiteral("Group")).setValue(group);
        t.post();
        return SaveFilterSet(t);
    };
    // The query starts with "where 1 = 1" so that each filter placeholder can be replaced by
    // nothing or by a further condition. One item is printed for each company, so the printed
    // texts are the list of companies.
    const QByteArray body = QByteArrayLiteral(
        "<report version=\"1\"><dataset name=\"C\">select Name from cm_Company where 1 = 1 [Filter] [Filter2] "
        "order by Name</dataset><band type=\"masterData\" name=\"Rows\" dataset=\"C\" height=\"20\">"
        "<text width=\"300\" height=\"16\">[C.Name]</text></band></report>");
    struct Report
    {
        const char* name;
        int needFilterForm;
        // A 0 stores a NULL filter set for the report, which leaves the dialog without pages.
        int pageGroup; // 0: no filter set
    };
    const Report reports[] = {
        {"Page in group 1, dialog", 1, 1},
        {"Page in group 1, no dialog", 0, 1},
        {"Page in group 2, dialog", 1, 2},
        {"Page in group 2, no dialog", 0, 2},
        {"No filter set, dialog", 1, 0},
    };
    insert.prepare(QStringLiteral("INSERT INTO cm_Report (Name, Code, Body, Chapter, NeedFilterForm, FilterSet, "
                                  "ReportGroup_id) SELECT :name, :code, :body, 1, :need, :filters, id "
                                  "FROM cm_ReportGroup WHERE IsRoot = 1"));
    // Numbers the codes SEL1 to SEL5, so that each report has its own.
    int code = 0;
    // The statement is prepared once and bound anew for each row. The values stay bound between
    // runs, so all five are set in each round.
    for (const Report& r : reports) {
        insert.bindValue(QStringLiteral(":name"), QString::fromLatin1(r.name));
        insert.bindValue(QStringLiteral(":code"), QStringLiteral("SEL%1").arg(++code));
        insert.bindValue(QStringLiteral(":body"), body);
        insert.bindValue(QStringLiteral(":need"), r.needFilterForm);
        insert.bindValue(QStringLiteral(":filters"), r.pageGroup ? QVariant(filterSet(r.pageGroup)) : QVariant());
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();

    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    // Alpha clicked, Gamma added with Ctrl
    clickGridRow(*companies->grdData(), QStringLiteral("Alpha"));
    clickGridRow(*companies->grdData(), QStringLiteral("Gamma"), Qt::ControlModifier);
    // Confirms that the second click added to the selection and did not replace it; the expected
    // output rests on these two rows.
    ASSERT_EQ(companies->grdData()->selectedCount(), 2);
    companies->ReportsFrame()->Reload();

    struct Case
    {
        const char* report;
        // what the user does in the dialog; none: no dialog is expected
        std::function<void(TfrmReportFilter&)> dialog;
        const char* printed;
    };
    // Confirms the dialog as it opened. Its page for companies is left untouched, and the
    // selection must still hold.
    const auto okUnchanged = [](TfrmReportFilter& d) { d.btnOK()->click(); };
    // All five rows expect the same two companies and differ in whether a dialog appears. The last
    // one asks for the dialog but has no filter set, so there is no page to show and none is
    // expected.
    const Case cases[] = {
        {"Page in group 1, dialog", okUnchanged, "Alpha|Gamma"},
        {"Page in group 1, no dialog", nullptr, "Alpha|Gamma"},
        {"Page in group 2, dialog", okUnchanged, "Alpha|Gamma"},
        {"Page in group 2, no dialog", nullptr, "Alpha|Gamma"},
        {"No filter set, dialog", nullptr, "Alpha|Gamma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // The report before has put its preview in the section's place, so the round starts by
        // going back to the companies. The selection made at the beginning has to survive that.
        frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
        ASSERT_EQ(frmMain->CurrentSection(), companies);
        TWebStyleLabel* link = nullptr;
        for (QWidget* w : companies->ReportsFrame()->ShownControls())
            if (auto* l = qobject_cast<TWebStyleLabel*>(w); l && l->text().contains(QLatin1String(c.report)))
                link = l;
        ASSERT_NE(link, nullptr);
        bool dialogShown = false;
        // Set anew for each case, as it refers to the case and to the flag of this round. A dialog
        // that is not expected is rejected, so the run ends and the flag comparison reports it.
        driver.onOther = [&](QWidget* window) {
            auto* dialog = qobject_cast<TfrmReportFilter*>(window);
            if (!dialog || !c.dialog) {
                if (auto* other = qobject_cast<QDialog*>(window))
                    other->reject();
                else
                    window->close();
                return;
            }
            dialogShown = true;
            c.dialog(*dialog);
        };
        link->click();
        // The handler holds references to variables of this round, so it is taken out before they
        // go out of scope.
        driver.onOther = nullptr;
        ReleaseReportFilterDialog(); // the driver answers a window once
        // An empty std::function converts to false, so one comparison covers both a missing dialog
        // and one too many.
        EXPECT_EQ(dialogShown, bool(c.dialog));
        auto* frame = qobject_cast<TfmReportPreview*>(frmMain->CurrentSection());
        ASSERT_NE(frame, nullptr) << driver.messages.join(u'\n').toStdString();
        // Collects the text of each printed item over all pages. Joined by bars this reads
        // "Alpha|Gamma" when the other two companies were kept out.
        QStringList printed;
        for (const auto& page : frame->frPreview->report()->pages)
            for (const auto& item : page.items)
                printed << item.text;
        EXPECT_EQ(printed.join(u'|'), QLatin1String(c.printed));
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Three ways lead to a company in its section: a message posted to the main window, the go-to call
// of the lists, and a request over the session bus. Each is given a different company, so each
// step has to move the list and cannot pass on the result of the one before.
TEST_F(ProgramStartupTest, CompaniesOpenAtACompanyFromMessagesGoToItemsAndTheBus)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta'), ('Gamma')")));
    // The count helper is used for ids here, as it returns the first column of the first row.
    const qint64 alpha = count(QStringLiteral("select id from cm_Company where Name = 'Alpha'"));
    const qint64 beta = count(QStringLiteral("select id from cm_Company where Name = 'Beta'"));
    const qint64 gamma = count(QStringLiteral("select id from cm_Company where Name = 'Gamma'"));

    // a message posted by another window opens the section at the company, after the poster's handler
    TfrmMain::PostOpenCompany(int(beta));
    // still the home page that start-up ended on
    EXPECT_NE(qobject_cast<TfmHome*>(frmMain->CurrentSection()), nullptr);
    // The request is posted and not carried out at once, which is why the home page was still
    // current a line earlier. It takes effect when the event loop runs, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([] { return qobject_cast<TfmCompany*>(frmMain->CurrentSection()); }, 5000));
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    // Not only the section but the requested record must be current.
    EXPECT_EQ(companies->GetCurrentId(), beta);
    // the caption shows the glyph of the section's button
    EXPECT_EQ(companies->imgIcon()->pixmap().toImage(),
              frmMain->sectionButton(QStringLiteral("bCompany"))->icon().pixmap(32, 32).toImage());
    // the go-to items of the lists lead to the company through the section's registration
    EXPECT_TRUE(GoToSection(SectionCode::Companies, qlonglong(alpha)));
    EXPECT_EQ(companies->GetCurrentId(), alpha);
    // the session bus's request, as the program attaches it
    MainWindowBus bus({[] { return frmMain->StartupFinished(); }, [] { TfrmMain::PostNotesChanged(); },
                       [](int c, int p) { TfrmMain::PostOpenContact(c, p); },
                       [](int c) { TfrmMain::PostOpenCompany(c); }});
    bus.OpenCompany(int(gamma));
    EXPECT_TRUE(QTest::qWaitFor([&] { return companies->GetCurrentId() == gamma; }, 5000));
    // the History panel's first page is made for the company shown
    ASSERT_NE(companies->DetailsPanel(), nullptr);
    // The detail pages follow the list, so after the jump their record is the new company.
    EXPECT_EQ(companies->DetailsPanel()->RecordId(), gamma);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Detail pages are registered by several subsystems, so both their presence and their relative
// order are checked, for companies first and then for contacts. Showing a page is what creates its
// content, so each is activated once.
TEST_F(ProgramStartupTest, TheCompanyHistoryAndTheContactsPagesComeFromEverySubsystemAndFillWhenShown)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha')")));
    const qint64 alpha = count(QStringLiteral("select id from cm_Company where Name = 'Alpha'"));
    // The number is stored as written and as bare digits, which is the pair the phone page and the
    // call search work with.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_CompanyPhone (Company_id, Phone, OptimizedPhone) "
                                           "VALUES (%1, '+7 (495) 123-45-67', '74951234567')")
                                .arg(alpha)));

    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    TDetailsPanel* history = companies->DetailsPanel();
    ASSERT_NE(history, nullptr);
    // the panel's caption names the company
    EXPECT_EQ(companies->wpDetail()->caption(), u' ' + TranslateText(QStringLiteral("History:")) + u' ' + "Alpha");
    // the section's own pages and those of tasks, projects, campaigns and product lines, in the panel's order
    const QStringList keys = {"tsContactInCompany", "tsTask",  "tsActivity",        "tsSaleInCompany", "tsMarketingEvent",
                              "tsProductInDocument", "tsGroup", "tsSource",          "tsLoyalty",       "tsPlan",
                              "tsProductInterest",  "tsAddInfo", "tsFile",           "tsDescription",   "tsRights",
                              "tsPhones",           "tsAss",    "tsPriceType"};
    // Page indexes must rise from one key to the next. Other pages may stand in between, so the
    // check is on order and not on neighbouring positions.
    int last = -1;
    for (const QString& key : keys) {
        TWebTabSheet* sheet = history->Page(key);
        ASSERT_NE(sheet, nullptr) << key.toStdString();
        EXPECT_GT(sheet->pageIndex(), last) << key.toStdString();
        last = sheet->pageIndex();
    }
    // each page is made when shown, for the company shown, without a message
    for (const QString& key : keys) {
        // Content is made when a page becomes active, so the page is shown first and its content
        // asked for afterwards.
        companies->pcDetail()->setActivePage(history->Page(key));
        EXPECT_NE(history->Content(key), nullptr) << key.toStdString();
    }
    EXPECT_EQ(history->RecordId(), alpha);
    companies->pcDetail()->setActivePage(history->Page(QStringLiteral("tsPhones")));
    // The content is held through a common base, and a dynamic_cast gives access to what the phone
    // page itself offers.
    auto* phones = dynamic_cast<TfmPhones*>(history->Content(QStringLiteral("tsPhones")));
    ASSERT_NE(phones, nullptr);
    EXPECT_EQ(phones->SubjectId(), alpha);
    EXPECT_EQ(phones->List()->recordCount(), 1);
    // the call centre is not connected: no Dial
    EXPECT_FALSE(phones->Button(QStringLiteral("btnCall"))->isVisibleTo(phones));
    EXPECT_TRUE(phones->Button(QStringLiteral("btnNew"))->isEnabled());

    frmMain->sectionButton(QStringLiteral("bContact"))->trigger();
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    // the contact's projects come first, under a caption that names the contact
    EXPECT_EQ(contacts->pcDetail()->activePage(), contacts->DetailsPanel()->Page(QStringLiteral("tsContactSales")));
    EXPECT_EQ(contacts->wpDetail()->caption(),
              u' ' + TranslateText(QStringLiteral("History:")) + u' '
                  + dmMain->cdContact().fieldByName(QStringLiteral("Name")).asString());
    // The same subsystem pages appear on the contacts' panel. They are shown one after the other
    // and must each produce content without a message box.
    for (const char* key : {"tsSource", "tsLoyalty", "tsPlan", "tsProductInterest", "tsPhones", "tsAss"}) {
        TWebTabSheet* sheet = contacts->DetailsPanel()->Page(QString::fromLatin1(key));
        ASSERT_NE(sheet, nullptr) << key;
        contacts->pcDetail()->setActivePage(sheet);
        EXPECT_NE(contacts->DetailsPanel()->Content(QString::fromLatin1(key)), nullptr) << key;
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// A file attached to a company is changed outside the program and stored again through the list of
// extra files. The open page of files has to be read again then, and a row added by plain SQL
// reveals whether it was.
TEST_F(ProgramStartupTest, StoringAChangedFileReadsTheCompanysFilesAgain)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery sql(m_db.connection().database());
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha')")));
    const qint64 alpha = count(QStringLiteral("select id from cm_Company where Name = 'Alpha'"));
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    TDetailsPanel* history = companies->DetailsPanel();
    ASSERT_NE(history, nullptr);
    // the panel's caption names the company
    EXPECT_EQ(companies->wpDetail()->caption(), u' ' + TranslateText(QStringLiteral("History:")) + u' ' + "Alpha");
    companies->pcDetail()->setActivePage(history->Page(QStringLiteral("tsFile")));
    // The page's frame is found as a child of its sheet by class, and it must already be bound to
    // the company and to the link table for companies.
    auto* files = history->Page(QStringLiteral("tsFile"))->findChild<TfmFile*>();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->SubjId(), alpha);
    EXPECT_EQ(files->LinkTable(), QStringLiteral("cm_FileInCompany"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("offer.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("first");
    }
    // Stores the file as an attachment of the company and gives its id, which is needed later to
    // say which stored file the changed copy belongs to.
    const qint64 fileId = files->StoreFile(path, false, false, QStringLiteral("cm_FileInCompany"), alpha, true);
    ASSERT_GT(fileId, 0);
    // Binds the page to the company again, so that the one attachment just stored is listed before
    // the second one is slipped in.
    files->SetSubjectId(alpha);
    ASSERT_EQ(files->grid()->dataSet()->recordCount(), 1);
    // another attachment arrives meanwhile; storing the changed copy shows it too
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_File (Name, IsLink) VALUES ('other.txt', 1)")));
    // Links the file row just inserted, which max(id) finds, to the company. The open page does
    // not know about it yet and still shows one row.
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_FileInCompany (Subj_id, File_id) SELECT %1, max(id) FROM cm_File")
                             .arg(alpha)));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("second");
    }
    frmMain->ShowExtraFiles(true);
    ASSERT_NE(frmMain->ExtraFiles(), nullptr);
    // Enters the changed copy together with the id of the stored file, so saving replaces that
    // file's content and adds no attachment.
    frmMain->ExtraFiles()->AddFile(path, QStringLiteral("offer.txt"), alpha, QStringLiteral("cm_FileInCompany"), fileId);
    frmMain->ExtraFiles()->btnSaveAllClick();
    // The saved copy belongs to a row that was there already, so the second row can only appear
    // because the page was read again.
    EXPECT_EQ(files->grid()->dataSet()->recordCount(), 2);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The same check as for a company, run for a project and for a task. Both sections are handled
// through their common base class, so the loop needs only the button and the link table of each.
TEST_F(ProgramStartupTest, StoringAChangedFileReadsTheFilesOfAProjectAndOfATaskAgain)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery sql(m_db.connection().database());
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_SaleType (Name) VALUES ('Deal')")));
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, "
                                        "Amount) VALUES ('Now', (SELECT max(id) FROM cm_SaleType), '%1 00:00:00', "
                                        "'%1 00:00:00', 1, 0)")
                             .arg(today)));
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')")));
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                                        "EndDateTime, isTask, isAppointment) VALUES ('Call', (SELECT max(id) FROM "
                                        "cm_TaskType), (SELECT min(id) FROM cm_TaskState), %1, '%2 10:00:00', "
                                        "'%2 11:00:00', 1, 0)")
                             .arg(m_adminId)
                             .arg(today)));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QTemporaryDir dir;
    const struct
    {
        const char* button;
        const char* linkTable;
    } sections[] = {{"bSales", "cm_FileInSale"}, {"bTask", "cm_FileInTask"}};
    for (const auto& s : sections) {
        SCOPED_TRACE(s.button);
        const QString linkTable = QString::fromLatin1(s.linkTable);
        frmMain->sectionButton(QString::fromLatin1(s.button))->trigger();
        // Both frames derive from the same template, which gives access to the panel of pages
        // without naming the section's own class.
        auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
        ASSERT_NE(section, nullptr) << driver.messages.join(u'\n').toStdString();
        TWebTabSheet* sheet = section->DetailsPanel()->Page(QStringLiteral("tsFile"));
        ASSERT_NE(sheet, nullptr);
        section->pcDetail()->setActivePage(sheet);
        auto* files = sheet->findChild<TfmFile*>();
        ASSERT_NE(files, nullptr);
        // The id comes from the page itself, so the test works with whichever record the section
        // made current. It has to be a real one, as the attachment is linked to it.
        const qint64 record = files->SubjId();
        ASSERT_GT(record, 0);
        EXPECT_EQ(files->LinkTable(), linkTable);

        // The file is named after the link table, so the two rounds work on separate files in the
        // shared folder.
        const QString path = dir.filePath(linkTable + QStringLiteral(".txt"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("first");
        }
        const qint64 fileId = files->StoreFile(path, false, false, linkTable, record, true);
        ASSERT_GT(fileId, 0);
        files->SetSubjectId(record);
        // One row before the second attachment is linked; that gives the later count of two its
        // meaning.
        ASSERT_EQ(files->grid()->dataSet()->recordCount(), 1);
        // another attachment arrives meanwhile; storing the changed copy shows it too
        ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_File (Name, IsLink) VALUES ('other.txt', 1)")));
        ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO %1 (Subj_id, File_id) SELECT %2, max(id) FROM cm_File")
                                 .arg(linkTable)
                                 .arg(record)));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("second");
        }
        frmMain->ShowExtraFiles(true);
        frmMain->ExtraFiles()->AddFile(path, QFileInfo(path).fileName(), record, linkTable, fileId);
        frmMain->ExtraFiles()->btnSaveAllClick();
        EXPECT_EQ(files->grid()->dataSet()->recordCount(), 2);
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Opens the list by its button first and then at one contact with one detail page, as other parts
// of the program ask for it.
TEST_F(ProgramStartupTest, TheContactsButtonOpensTheContactListAtTheRequestedContact)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker) VALUES ('Ann', 0), ('O''Hara', 0)")));
    // The id is fetched from the same query object, and exec and next both have to succeed. O'Hara
    // is written with a doubled quote because it stands inside an SQL string.
    ASSERT_TRUE(insert.exec(QStringLiteral("SELECT id FROM cm_Contact WHERE Name = 'O''Hara'")) && insert.next());
    const int ohara = insert.value(0).toInt();

    QAction* button = frmMain->sectionButton(QStringLiteral("bContact"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->trigger();
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(contacts->isVisible());
    EXPECT_FALSE(contacts->Loading);
    // the administrator reads every contact (himself too) at the root of the tree
    EXPECT_TRUE(contacts->Groups()->GetIsRoot());
    // Two contacts were inserted and the administrator is a contact as well, which makes three.
    EXPECT_EQ(dmMain->cdContact().recordCount(), 3);
    // another section's request (the rights page's "Go to contact...", the
    // bus) finds the contact and shows the detail page asked for
    ASSERT_TRUE(frmMain->OpenContacts(ohara, 1));
    EXPECT_EQ(dmMain->cdContact().fieldByName(QStringLiteral("id")).asInteger(), ohara);
    ASSERT_NE(contacts->pcDetail(), nullptr);
    // The second argument of the request was 1, the index of the detail page to show. Other tests
    // pass -1 where they have no page to ask for.
    EXPECT_EQ(contacts->pcDetail()->activePageIndex(), 1);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The contact's campaigns page is the companies' page serving contacts: the
// contacts chosen in the list join a campaign once each, and coverage and
// responses follow every change.
TEST_F(ProgramStartupTest, TheContactsCampaignsPageAddsTheChosenContactsOnceAndRecountsTheCampaign)
{
    // Works through adding members, recounting and turning over a response on the campaigns page
    // of a contact. The figures are checked in the campaign's own row as well, since it stores
    // them and they have to follow each change.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker) VALUES ('Ann', 0), ('Bob', 0)")));
    // CalcCoverage and CalcResp are set so that the campaign's figures are counted from its
    // members. The stored coverage starts at 0, so a later value can only come from such a count.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MarketingEvent (Name, CalcCoverage, CalcResp, "
                                           "PlanningCoverage, ExpRespCount) VALUES ('Fair', 1, 1, 0, 2)")));
    const qint64 fair = count(QStringLiteral("select id from cm_MarketingEvent where Name = 'Fair'"));
    const qint64 ann = count(QStringLiteral("select id from cm_Contact where Name = 'Ann'"));
    const qint64 bob = count(QStringLiteral("select id from cm_Contact where Name = 'Bob'"));
    // Ann takes part already: adding her again would count her twice
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_EventMember (MarketingEvent_id, Contact_id, HasResponse) "
                                           "VALUES (%1, %2, 0)").arg(fair).arg(ann)));

    ASSERT_TRUE(frmMain->OpenContacts(int(ann), -1));
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    TWebTabSheet* tab = contacts->DetailsPanel()->Page(QStringLiteral("tsMarketingEvent"));
    ASSERT_NE(tab, nullptr);
    // after the documents, before the loyalty page
    EXPECT_GT(tab->pageIndex(), contacts->DetailsPanel()->Page(QStringLiteral("tsDocument"))->pageIndex());
    EXPECT_LT(tab->pageIndex(), contacts->DetailsPanel()->Page(QStringLiteral("tsLoyalty"))->pageIndex());
    contacts->pcDetail()->setActivePage(tab);
    // The same page class serves companies and contacts; its Kind tells which of the two this
    // instance was made for.
    auto* page = dynamic_cast<TfmCompanyEvents*>(contacts->DetailsPanel()->Content(QStringLiteral("tsMarketingEvent")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Kind(), TfmCompanyEvents::Subject::Contact);
    EXPECT_EQ(page->SubjectId(), ann);
    EXPECT_EQ(page->List()->recordCount(), 1);
    EXPECT_TRUE(page->Button(QStringLiteral("btnNewEvent"))->isEnabled());

    // Add takes the contacts chosen in the section's list
    EXPECT_EQ(page->ChosenSubjects(), QList<qint64>{ann});
    contacts->grdData()->selectAll();
    // The number of rows chosen is not fixed here, because the list can hold other contacts too,
    // such as the administrator. The checks below are therefore written in terms of chosen.size().
    const QList<qint64> chosen = page->ChosenSubjects();
    EXPECT_TRUE(chosen.contains(ann) && chosen.contains(bob)) << chosen.size();
    // Three contacts chosen with Ann among them would give 2, for she is a member already. The
    // return value counts the rows really added.
    EXPECT_EQ(page->AddMembers(fair, chosen, true), chosen.size() - 1) << "Ann is not added twice";
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_EventMember where Contact_id = %1").arg(ann)), 1);
    // The last argument of AddMembers was true, and it shows up as the response mark of the new
    // members. Ann's existing row keeps its 0, which is turned over further down.
    EXPECT_EQ(count(QStringLiteral("select HasResponse from cm_EventMember where Contact_id = %1").arg(bob)), 1);
    // The coverage equals all chosen contacts: the ones added now and Ann, who was a member
    // before.
    EXPECT_EQ(count(QStringLiteral("select PlanningCoverage from cm_MarketingEvent where id = %1").arg(fair)),
              chosen.size());
    EXPECT_EQ(count(QStringLiteral("select Company_id is null from cm_EventMember where Contact_id = %1").arg(bob)), 1);

    // Ann's mark turns over on her row and the campaign's responses follow
    ASSERT_TRUE(frmMain->OpenContacts(int(ann), -1));
    // Binds the page to Ann again after the list was opened at her; the first argument says
    // whether the user may change the record.
    page->ShowRecord(true, ann);
    ASSERT_EQ(page->List()->recordCount(), 1);
    // Taken before the mark is turned over, so the check is on a rise by one and does not depend
    // on how many others have responded.
    const int before = count(QStringLiteral("select RealRespCount from cm_MarketingEvent where id = %1").arg(fair));
    page->ToggleResponse();
    EXPECT_EQ(count(QStringLiteral("select HasResponse from cm_EventMember where Contact_id = %1").arg(ann)), 1);
    EXPECT_EQ(count(QStringLiteral("select RealRespCount from cm_MarketingEvent where id = %1").arg(fair)), before + 1);

    // a contact the user may not change gets no Add
    page->ShowRecord(false, ann);
    EXPECT_FALSE(page->Button(QStringLiteral("btnNewEvent"))->isEnabled());
    EXPECT_EQ(page->AddMembers(fair, {bob}, false), 0);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Contacts chosen together for a campaign, one of which another user deleted
// after the list was read: none joins, and the refusal names the deleted one
// as the list shows it, not only its kind.
TEST_F(ProgramStartupTest, ChosenContactsOfWhichOneWasDeletedMeanwhileJoinNoCampaignAndNameIt)
{
    // The refusal has to be complete: the contacts who still exist must not join either. The name
    // in the message has to come from the list as it was read, because the row is gone from the
    // database by then.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker) VALUES ('Ann', 0), ('Bob Gone', 0)")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MarketingEvent (Name, CalcCoverage, CalcResp, "
                                           "PlanningCoverage, ExpRespCount) VALUES ('Fair', 1, 1, 0, 2)")));
    const qint64 fair = count(QStringLiteral("select id from cm_MarketingEvent where Name = 'Fair'"));
    const qint64 ann = count(QStringLiteral("select id from cm_Contact where Name = 'Ann'"));
    const qint64 bob = count(QStringLiteral("select id from cm_Contact where Name = 'Bob Gone'"));
    ASSERT_TRUE(frmMain->OpenContacts(int(ann), -1));
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    contacts->pcDetail()->setActivePage(contacts->DetailsPanel()->Page(QStringLiteral("tsMarketingEvent")));
    auto* page = dynamic_cast<TfmCompanyEvents*>(contacts->DetailsPanel()->Content(QStringLiteral("tsMarketingEvent")));
    ASSERT_NE(page, nullptr);
    contacts->grdData()->selectAll();
    // The choice is taken while both contacts exist. Deleting one of them afterwards produces the
    // state in which the stored ids are out of date.
    const QList<qint64> chosen = page->ChosenSubjects();
    ASSERT_TRUE(chosen.contains(ann) && chosen.contains(bob)) << chosen.size();
    ASSERT_TRUE(insert.exec(QStringLiteral("DELETE FROM cm_Contact WHERE id = %1").arg(bob)));
    // ADD_FAILURE is reached only when no exception came, so a call that silently succeeds is
    // reported. An exception of another type would leave the test body and fail it as well.
    try {
        page->AddMembers(fair, chosen, true);
        ADD_FAILURE() << "a member who is gone was stored";
    } catch (const ReferenceDeletedMeanwhile& gone) {
        EXPECT_EQ(gone.Id, bob);
        EXPECT_THAT(gone.message().toStdString(), ::testing::HasSubstr("Bob Gone"));
        // and its kind, in words
        EXPECT_FALSE(gone.Caption.trimmed().isEmpty());
    }
    // No member row at all: contacts that come before the deleted one in the choice were not kept
    // either. The coverage checked next stays at 0 accordingly.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_EventMember where MarketingEvent_id = %1").arg(fair)), 0);
    EXPECT_EQ(count(QStringLiteral("select PlanningCoverage from cm_MarketingEvent where id = %1").arg(fair)), 0);
}

// A task made for a contact: the contact takes part once the editor is
// confirmed, and the user is offered the new task in the Tasks section
// unless the general settings say not to ask.
TEST_F(ProgramStartupTest, ATaskForAContactOffersToGoToTheNewTaskAsTheSettingsSay)
{
    // The editor needs a type and a priority to save a task, and they have to be there when
    // start-up opens the lookups.
    QSqlQuery(m_db.connection().database()).exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')"));
    QSqlQuery(m_db.connection().database())
        .exec(QStringLiteral("INSERT INTO cm_TaskPriority (Name, OrderNumber) VALUES ('Normal', 1)"));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    // the one task editor comes back for each task: it is answered here,
    // every time it is shown, not once as the driver answers a window
    int editors = 0;
    // Leaves the task editor to the timer below and closes any other window that might come up.
    driver.onOther = [](QWidget* window) {
        if (!qobject_cast<TfrmTaskEdit*>(window))
            window->close();
    };
    // Remembers the editor being answered, so that further ticks of the timer do not answer it
    // again. It is reset after OK, because the section shows the same editor object again for the
    // next task.
    QPointer<TfrmTaskEdit> answered;
    QTimer editorAnswer;
    editorAnswer.setInterval(10);
    // Runs within the modal loops, where the test's own code cannot. It only finds the editor and
    // marks it; the answer itself follows in a zero timer, once this tick has returned. The number
    // is copied into that closure, so the tasks are named "Call Ann 1" and "Call Ann 2".
    QObject::connect(&editorAnswer, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<TfrmTaskEdit*>(QApplication::activeModalWidget());
        if (!editor || !editor->isVisible() || editor == answered)
            return;
        answered = editor;
        ++editors;
        QTimer::singleShot(0, editor, [editor, n = editors, &answered] {
            editor->edtName->setPlainText(QStringLiteral("Call Ann %1").arg(n));
            editor->btnOK()->click();
            answered = nullptr;
        });
    });
    editorAnswer.start();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker) VALUES ('Ann', 0)")));
    const int ann = count(QStringLiteral("select id from cm_Contact where Name = 'Ann'"));
    // The question in the language of the run, used to search the driver's messages.
    const QString question = TranslateText(QStringLiteral("msgGotoCreatedRecord"));
    // Writes the option straight into the stored settings, the place it is read from when a task
    // has been made. The key is closed again so that the shared registry object is free for
    // others.
    const auto setOption = [](bool on) {
        Registry& r = SharedRegistry();
        ASSERT_TRUE(r.openKey(TStorage::defaultRoot() + QStringLiteral("\\Options\\Global"), true));
        r.writeBool(QStringLiteral("dxCheckGotoRecord"), on);
        r.closeKey();
    };

    // the option cleared: the task is made and the user stays with the contact
    setOption(false);
    // Makes Ann the current contact before the command runs, since the task is made for the
    // current one.
    ASSERT_TRUE(frmMain->OpenContacts(ann, -1));
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    contacts->CreateContactTask();
    const int first = count(QStringLiteral("select id from cm_Task where Name = 'Call Ann 1'"));
    EXPECT_GT(first, 0) << driver.messages.join(u'\n').toStdString();
    // The contact must be entered as a participant of the task, exactly once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactInTask where Task_id = %1 and Contact_id = %2")
                        .arg(first)
                        .arg(ann)),
              1);
    EXPECT_FALSE(driver.messages.contains(question));
    // With the option cleared the user is neither asked nor moved away from the contacts.
    EXPECT_EQ(frmMain->CurrentSection(), contacts);

    // the option on: asked, and Yes shows the new task in the Tasks section
    setOption(true);
    ASSERT_TRUE(frmMain->OpenContacts(ann, -1));
    contacts->CreateContactTask();
    const int second = count(QStringLiteral("select id from cm_Task where Name = 'Call Ann 2'"));
    // The ids rise, so a greater id means that a second task was stored and the first one was not
    // found again.
    EXPECT_GT(second, first);
    EXPECT_EQ(driver.messages.count(question), 1) << driver.messages.join(u'\n').toStdString();
    // The driver answers the question with Yes, which leads to the Tasks section with the new task
    // current.
    auto* tasks = qobject_cast<TfmTask*>(frmMain->CurrentSection());
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(dmTask->cdTask().fieldByName(QStringLiteral("ID")).asInteger(), second);
    // Two tasks and two showings of the editor: neither command opened it twice.
    EXPECT_EQ(editors, 2);
}

// The new-record bar's commands of sections never opened ask first: No
// builds nothing; Yes opens the section and runs its card there; a confirmed
// record is shown in it without a second question.
TEST_F(ProgramStartupTest, NewRecordCommandsOfSectionsNotOpenAskFirstAndOpenTheSectionOnYes)
{
    // Each of four commands is run twice from the bar, first refused and then accepted, on
    // sections that have not been built. Afterwards the built sections must open their cards
    // without the question.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QString refuse; // the next box with this text is answered No
    // Answers a single box with No, the one whose text was put in `refuse`. The variable is
    // cleared before the click, so the next showing of the same question falls through to the
    // driver's usual answer; returning false hands a box over to it.
    driver.onMessage = [&](TMessageFormEx& box) {
        if (refuse.isEmpty() || box.message() != refuse)
            return false;
        refuse.clear();
        QTest::mouseClick(box.button(mbNo), Qt::LeftButton);
        return true;
    };
    QStringList cards;
    // Notes the class of each card. The company card is filled in and confirmed, and the other
    // dialogs are cancelled, so exactly one record is stored by the whole loop.
    driver.onOther = [&](QWidget* window) {
        cards << QString::fromLatin1(window->metaObject()->className());
        if (auto* card = qobject_cast<TfrmCompanyEdit*>(window)) {
            QTest::keyClicks(card->edtName, QStringLiteral("Through the bar"));
            QTest::keyClicks(card->edtPhone[0], QStringLiteral("12 34"));
            QTest::mouseClick(card->btnOK(), Qt::LeftButton);
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    // Finds the bar's button by the object name of the command it runs. The explicit return type
    // is needed because the lambda returns both a button and nullptr.
    const auto barButton = [](const char* command) -> QToolButton* {
        for (QAction* a : frmMain->newRecordBar()->actions())
            if (auto* b = qobject_cast<QToolButton*>(frmMain->newRecordBar()->widgetForAction(a));
                b && b->defaultAction() && b->defaultAction()->objectName() == QLatin1String(command))
                return b;
        return nullptr;
    };
    ASSERT_NE(frmMain->CurrentSection(), nullptr);
    const struct
    {
        const char* command;
        const char* section;
        const char* question;
        const char* card;
    } rows[] = {{"Create Contact", "bContact", "msgContactPageIsNotActive", "vcrm::TfrmContactEdit"},
                {"Create Opportunity", "bSales", "msgSalePageIsNotActive", "vcrm::TfrmSaleEdit"},
                {"Create Campaign", "bMarketing", "msgMarketingPageIsNotActive", "vcrm::TfrmMarketingEdit"},
                {"Create Company", "bCompany", "msgCompanyPageIsNotActive", "vcrm::TfrmCompanyEdit"}};
    // The company comes last, so its section is the current one when the loop ends and the checks
    // after it can look at the confirmed record there.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const QString question = TranslateText(QString::fromLatin1(row.question));
        QToolButton* create = barButton(row.command);
        ASSERT_NE(create, nullptr);
        ASSERT_TRUE(create->isEnabled());
        // No: nothing is built, no card
        refuse = question;
        // The number of cards before the refusal. It has to be the same after No and one more
        // after Yes.
        const qsizetype shown = cards.size();
        QTest::mouseClick(create, Qt::LeftButton);
        // The cleared variable shows that the question appeared and was refused.
        EXPECT_TRUE(QTest::qWaitFor([&] { return refuse.isEmpty(); }, 10000));
        // A section that was not opened has no frame, so No did not even build it behind the
        // scenes.
        EXPECT_EQ(frmMain->SectionFrame(QString::fromLatin1(row.section)), nullptr);
        EXPECT_EQ(cards.size(), shown);
        // Yes: the section is opened, as the question says, and the card runs in it
        QTest::mouseClick(create, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cards.size() == shown + 1; }, 20000));
        EXPECT_EQ(cards.value(shown), QString::fromLatin1(row.card));
        EXPECT_NE(frmMain->SectionFrame(QString::fromLatin1(row.section)), nullptr);
        // Two in all, one for No and one for Yes; the driver records a message whichever way it is
        // answered.
        EXPECT_EQ(driver.messages.count(question), 2);
        EXPECT_EQ(frmMain->CurrentSectionButton(), QString::fromLatin1(row.section));
    }
    // the confirmed company is shown in its section, which the user went to:
    // no second question whether to go there
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Company where Name = 'Through the bar'")), 1);
    // The record is already shown in the section the user agreed to open, so the usual question
    // about going to it would be superfluous.
    EXPECT_EQ(driver.messages.count(TranslateText(QStringLiteral("msgGotoCreatedRecord"))), 0);
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    EXPECT_EQ(dmMain->cdCompany().fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Through the bar"));
    // the phone went into the company's phone list through the call-centre module
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyPhone where OptimizedPhone = '1234'")), 1);
    // a built section is asked about no more: its card comes at once (the
    // driver answers a window once, so this showing is answered here)
    const qsizetype before = driver.messages.size();
    QString contactCard;
    // A card shown for the second time is not answered by the driver here, so a timer looks for it
    // among the active modal windows and cancels it. It stops itself first, so that it does not
    // fire again while the card is closing.
    QTimer closeCard;
    QObject::connect(&closeCard, &QTimer::timeout, [&] {
        if (auto* card = qobject_cast<TfrmContactEdit*>(QApplication::activeModalWidget())) {
            contactCard = card->windowTitle();
            closeCard.stop();
            card->reject();
        }
    });
    closeCard.start(10);
    // The call returns after the timer has closed the card, so the title can be checked at once.
    QTest::mouseClick(barButton("Create Contact"), Qt::LeftButton);
    EXPECT_FALSE(contactCard.isEmpty());
    // No new message means that the question was not asked again for a section that exists.
    EXPECT_EQ(driver.messages.size(), before) << driver.messages.join(u'\n').toStdString();
    // the section's own Add shows the same card (the driver answers a window
    // once, so this showing is answered here), captioned for adding
    QString secondTitle;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* card = qobject_cast<TfrmCompanyEdit*>(QApplication::activeModalWidget())) {
            secondTitle = card->windowTitle();
            watch.stop();
            card->reject();
        }
    });
    watch.start(10);
    companies->btnNew()->click();
    EXPECT_EQ(secondTitle, TranslateText(QStringLiteral("msgAddCompany")));
    // Cancelling the card must also end the editing of the company dataset, or the list would stay
    // locked on an unfinished record.
    EXPECT_FALSE(dmMain->cdCompany().isEditing());
    EXPECT_EQ(driver.messages.size(), before) << driver.messages.join(u'\n').toStdString();
}

// "Optimize phone numbers" tells what it went through when it is done.
TEST_F(ProgramStartupTest, OptimizingPhoneNumbersSaysWhatItWentThrough)
{
    // Contact and company are stored with a phone number but without a row in the phone lists, so
    // the command has something to produce for both.
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Contact (Name, Phone1) VALUES ('Caller', '+7 495 111-22-33')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name, Phone1) VALUES ('Firm', '8 800 555')")));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    // Found by the name of the menu item.
    QAction* optimize = frmMain->FindCommand(QStringLiteral("mnuOptimizePhoneNumbers"));
    ASSERT_NE(optimize, nullptr);
    ASSERT_TRUE(optimize->isEnabled());
    optimize->trigger();
    // The message is built here from the same translated template and the current numbers of
    // contacts and companies, so the test does not depend on wording or on how many rows a new
    // database holds.
    EXPECT_EQ(driver.messages,
              QStringList{TranslateText(QStringLiteral("msgPhoneNumbersOptimized"))
                              .arg(TranslatePlural(QStringLiteral("%n contacts"),
                                                   count(QStringLiteral("select count(*) from cm_Contact"))),
                                   TranslatePlural(QStringLiteral("%n companies"),
                                                   count(QStringLiteral("select count(*) from cm_Company"))))});
    // "+7 495 111-22-33" is entered in the phone list as its digits, 74951112233.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactPhone where OptimizedPhone = '74951112233'")), 1);
}

// "Optimize phone numbers" while another user works: a contact whose number
// he changes after the run began keeps only his number in the phone list,
// never the one the contact had as the run began, and a contact he deletes
// meanwhile is passed over; the run goes on through the companies and says
// it is done.
TEST_F(ProgramStartupTest, OptimizingPhoneNumbersTakesEachRecordAsAnotherUserLeftIt)
{
    // The other user's work is done inside a signal of the progress bar, at a moment when the run
    // has its list of contacts and has begun with them. That makes the overlap happen at the same
    // point each time, without threads or waiting.
    QSqlQuery other(m_db.connection().database());
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO cm_Contact (Name, Phone1) VALUES ('Changed', '111 1111')")));
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO cm_Contact (Name, Phone1) VALUES ('Deleted', '222 2222')")));
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO cm_Company (Name, Phone1) VALUES ('Firm', '8 800 555')")));
    const int changed = count(QStringLiteral("select id from cm_Contact where Name = 'Changed'"));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    auto* progress = frmMain->findChild<QProgressBar*>();
    ASSERT_NE(progress, nullptr);
    // as the run shows it has begun on the contacts, the other user changes
    // one contact's number (with its phone list, as his card does) and
    // deletes another
    bool worked = false;
    // The progress bar serves both parts of the run. A value of 1 together with a maximum equal to
    // the number of contacts picks out the part about contacts, and `worked` makes sure that the
    // changes are made once.
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&](int value) {
        if (worked || value != 1 || progress->maximum() != count(QStringLiteral("select count(*) from cm_Contact")))
            return;
        worked = true;
        QSqlQuery meanwhile(m_db.connection().database());
        EXPECT_TRUE(meanwhile.exec(QStringLiteral("UPDATE cm_Contact SET Phone1 = '333 3333' WHERE id = %1").arg(changed)));
        // His card would also write the phone list, so the row with the digits 3333333 is added
        // here as well. The run must not put a second one beside it.
        EXPECT_TRUE(meanwhile.exec(QStringLiteral("INSERT INTO cm_ContactPhone (Contact_id, Phone, OptimizedPhone) "
                                                  "VALUES (%1, '333 3333', '3333333')")
                                       .arg(changed)));
        EXPECT_TRUE(meanwhile.exec(QStringLiteral("DELETE FROM cm_Contact WHERE Name = 'Deleted'")));
    });
    // The expected number is fixed before the run: all contacts less the one that is deleted
    // during it and passed over.
    const int contacts = count(QStringLiteral("select count(*) from cm_Contact")) - 1;
    QAction* optimize = frmMain->FindCommand(QStringLiteral("mnuOptimizePhoneNumbers"));
    ASSERT_NE(optimize, nullptr);
    QMenuBar* bar = frmMain->menuBar();
    QMenu* tools = frmMain->findChild<QMenu*>(QStringLiteral("mnuTools"));
    ASSERT_NE(tools, nullptr);
    // The command is chosen with real clicks on the menu bar and the menu. The position comes from
    // the geometry of the action, since menu entries are not widgets that could be clicked by
    // themselves.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([tools] { return tools->isVisible(); }, 10000));
    QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(optimize).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.messages.isEmpty(); }, 30000));
    // If the bar never reported the expected step, nothing was changed meanwhile and the checks
    // below would prove little.
    EXPECT_TRUE(worked);
    EXPECT_EQ(driver.messages,
              QStringList{TranslateText(QStringLiteral("msgPhoneNumbersOptimized"))
                              .arg(TranslatePlural(QStringLiteral("%n contacts"), contacts),
                                   TranslatePlural(QStringLiteral("%n companies"),
                                                   count(QStringLiteral("select count(*) from cm_Company"))))});
    // One row, the other user's own. The number read at the beginning, 1111111, must not appear,
    // and the deleted contact's number must not be written either.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactPhone where Contact_id = %1").arg(changed)), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactPhone where OptimizedPhone = '1111111'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ContactPhone where OptimizedPhone = '2222222'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyPhone where OptimizedPhone = '8800555'")), 1);
}

// The project's bill ships with every new database: the Projects section's
// command runs it for the current project, its company and the user's own,
// with the project's top-level product lines and their sums.
TEST_F(ProgramStartupTest, TheBillOfAProjectShipsAndRendersThroughTheProjectsCommand)
{
    // Uses the bill that comes with the database, so the test covers the shipped report, its query
    // and its preview. The printed text is checked by exporting it, because the texts of a report
    // are easier to search there.
    QSqlQuery setup(m_db.connection().database());
    ASSERT_TRUE(setup.exec(QStringLiteral("INSERT INTO cm_Company (Name, FullName, Address) VALUES "
                                          "('Client', 'Client Trading Ltd', '1 Harbour Road'), "
                                          "('Ours', 'Our Own Firm', '9 Mill Lane')")));
    const int client = count(QStringLiteral("select id from cm_Company where Name = 'Client'"));
    const int ours = count(QStringLiteral("select id from cm_Company where Name = 'Ours'"));
    // The user's own company is the one his contact belongs to, and the bill prints it as the
    // issuing firm. It is set before start-up, where the user is read.
    ASSERT_TRUE(setup.exec(QStringLiteral("UPDATE cm_Contact SET Company_id = %1 WHERE id = %2").arg(ours).arg(m_adminId)));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Report where Code = 'RPT_SALE_BILL'")), 1);

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_SaleType (Name) VALUES ('Deal')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Sale (Name, SaleType_id, StartDate, CloseByDate, "
                                           "CurrencyRate, Amount, Company_id) VALUES "
                                           "('Fit-out', (SELECT max(id) FROM cm_SaleType), '%1 00:00:00', "
                                           "'%1 00:00:00', 1, 0, %2), "
                                           "('Loose', (SELECT max(id) FROM cm_SaleType), '%1 00:00:00', "
                                           "'%1 00:00:00', 1, 0, null)")
                                .arg(today)
                                .arg(client)));
    const int sale = count(QStringLiteral("select id from cm_Sale where Name = 'Fit-out'"));
    // A template for one product line: sale, parent line, name, quantity, price, the amount (used
    // twice), discount, tax and the amount with tax. The desk kit is 2 at 500, which is 1000, less
    // 100 discount gives 900, and with 180 tax 1080.
    const QString line = QStringLiteral(
        "INSERT INTO cm_ProductInSale (Sale_id, Parent_id, ProductName, Quantity, PriceInCurrency, Currency_id, "
        "CurrencyRate, Amount, AmountInCurrency, DiscountAmount, TaxAmount, AmountWithTax) VALUES "
        "(%1, %2, '%3', %4, %5, (SELECT min(id) FROM cm_Currency), 1, %6, %6, %7, %8, %9)");
    // The two-string form of arg fills the two lowest free places in one step, here the parent and
    // the name. The parent is passed as text so that it can be the word null for a top-level line.
    ASSERT_TRUE(insert.exec(line.arg(sale).arg(QStringLiteral("null"), QStringLiteral("Desk kit")).arg(2).arg(500)
                                .arg(900).arg(100).arg(180).arg(1080)));
    // The id of the kit becomes the parent of the drawer line that follows.
    const int kit = count(QStringLiteral("select id from cm_ProductInSale where ProductName = 'Desk kit'"));
    // the kit's contents are in its sums already
    ASSERT_TRUE(insert.exec(line.arg(sale).arg(QString::number(kit), QStringLiteral("Kit drawer")).arg(2).arg(100)
                                .arg(200).arg(0).arg(40).arg(240)));
    ASSERT_TRUE(insert.exec(line.arg(sale).arg(QStringLiteral("null"), QStringLiteral("Delivery")).arg(1).arg(50)
                                .arg(50).arg(0).arg(10).arg(60)));

    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
    ASSERT_NE(sales, nullptr) << driver.messages.join(u'\n').toStdString();
    // a project without a company gets the warning and no bill
    ASSERT_TRUE(dmSales->cdSale().locate(QStringLiteral("Name"), QStringLiteral("Loose")));
    // The project "Loose" has no company, so the command must stop with a warning and leave the
    // section where it is.
    sales->RPT_SALE_BILLClick();
    EXPECT_EQ(frmMain->CurrentSection(), sales);
    EXPECT_TRUE(driver.messages.contains(TranslateText(QStringLiteral("msgMustSetCompanyInProject"))))
        << driver.messages.join(u'\n').toStdString();
    // Clears the expected warning, so that the check after the second run is about that run.
    driver.messages.clear();

    ASSERT_TRUE(dmSales->cdSale().locate(QStringLiteral("id"), sale));
    sales->RPT_SALE_BILLClick();
    auto* preview = qobject_cast<TfmReportPreview*>(frmMain->CurrentSection());
    ASSERT_NE(preview, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    // Keeps a share in the prepared report, so it stays valid for the exports below whatever the
    // preview does.
    const std::shared_ptr<const PreparedReport> bill = preview->frPreview->report();
    ASSERT_TRUE(bill);
    ASSERT_EQ(bill->pages.size(), 1u);
    writeReportTxt(*bill, m_appDir.filePath(QStringLiteral("bill.txt")));
    QFile txt(m_appDir.filePath(QStringLiteral("bill.txt")));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(txt.readAll());
    // The sums come from the two top-level lines: 900 + 50 = 950.00, discount 100.00, tax 180 + 10
    // = 190.00 and 1080 + 60 = 1,140.00. With the drawer counted again the first sum would be
    // 1,150.00 and there would be three lines.
    for (const char* expected : {"Fit-out", "Client Trading Ltd", "1 Harbour Road", "Our Own Firm", "9 Mill Lane",
                                 "Desk kit", "Delivery", "950.00", "100.00", "190.00", "1,140.00", "Lines: 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Kit drawer"))) << "a package's contents are not billed again";
    // With the environment variable set the file is written to that path and outlives the test, so
    // the bill can be looked at; otherwise it goes into the temporary application directory.
    const QString pdf = qEnvironmentVariableIsSet("VCRM_BILL_PDF") ? qEnvironmentVariable("VCRM_BILL_PDF")
                                                                   : m_appDir.filePath(QStringLiteral("bill.pdf"));
    writeReportPdf(*bill, pdf);
    QFile rendered(pdf);
    ASSERT_TRUE(rendered.open(QIODevice::ReadOnly));
    // Each PDF file begins with these characters, so the check is that a document of that kind was
    // written, not what it looks like.
    EXPECT_TRUE(rendered.read(5).startsWith("%PDF"));
}

// Checks the period filter of the Projects section and then its two go-to commands, which lead to
// other sections and back.
TEST_F(ProgramStartupTest, TheProjectsButtonOpensTheProjectsOfThePeriod)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Thirty days ahead: outside the period the section opens with, but inside the 31 days set
    // further down.
    const QString later = QDate::currentDate().addDays(30).toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_SaleType (Name) VALUES ('Deal')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Client')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Sale (Name, SaleType_id, StartDate, CloseByDate, "
                                           "CurrencyRate, Amount, Company_id, Responsible_id) "
                                           "VALUES ('Now', (SELECT max(id) FROM cm_SaleType), '%1 00:00:00', "
                                           "'%1 00:00:00', 1, 0, (SELECT max(id) FROM cm_Company), "
                                           "(SELECT min(id) FROM cm_Contact)), "
                                           "('Later', (SELECT max(id) FROM cm_SaleType), '%2 00:00:00', "
                                           "'%2 00:00:00', 1, 0, null, null)")
                                .arg(today, later)));

    QAction* button = frmMain->sectionButton(QStringLiteral("bSales"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
    ASSERT_NE(sales, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(sales->isVisible());
    EXPECT_FALSE(sales->Initializing);
    // today's project only; the other starts later
    ASSERT_TRUE(dmSales->cdSale().isActive());
    ASSERT_EQ(dmSales->cdSale().recordCount(), 1);
    EXPECT_EQ(dmSales->cdSale().fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Now"));
    // Widening the period reads the list again and brings in the project that starts in 30 days.
    sales->SetDates(QDate::currentDate(), QDate::currentDate().addDays(31));
    EXPECT_EQ(dmSales->cdSale().recordCount(), 2);
    EXPECT_TRUE(bool(FindMainCommand(QStringLiteral("Create Opportunity"))));

    // the list's go-to items open the project's company and responsible
    ASSERT_TRUE(dmSales->cdSale().locate(QStringLiteral("Name"), QStringLiteral("Now")));
    // The client was inserted last among the companies and the responsible is the first contact,
    // so these two queries find the ids that the project was given.
    const qint64 company = count(QStringLiteral("select max(id) from cm_Company"));
    const qint64 responsible = count(QStringLiteral("select min(id) from cm_Contact"));
    // Brings the go-to commands in line with the record just located; they depend on whether the
    // current project has a company and a responsible.
    sales->UpdateButtons();
    ASSERT_TRUE(sales->actGotoCompany()->isEnabled());
    sales->actGotoCompany()->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(companies->GetCurrentId(), company);
    // Going to the company has left the section, so it is opened again for the second command. The
    // same frame must come back.
    button->trigger();
    ASSERT_EQ(frmMain->CurrentSection(), sales);
    ASSERT_TRUE(sales->actGotoResponsible()->isEnabled());
    sales->actGotoResponsible()->trigger();
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(contacts->GetCurrentId(), responsible);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Covers the campaigns' list and groups, the pages that are made when first shown, and the source
// dialog, which has to read the contact groups at each showing.
TEST_F(ProgramStartupTest, TheMarketingButtonOpensTheCampaignsAndTheirPages)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    ASSERT_NE(dmMarketing, nullptr);
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MarketingEvent (Name, CalcCoverage, CalcResp) "
                                           "VALUES ('Fair', 1, 1), ('Letter', 1, 1)")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MarketingEventGroup (Name, Parent_id, IsRoot, IsPrivate, "
                                           "IsFiltered) SELECT 'Fairs', id, 0, 0, 0 FROM cm_MarketingEventGroup "
                                           "WHERE IsRoot = 1")));
    // Puts the fair into the group and leaves the letter out, so the group's list has one row and
    // the root's two.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_EventInGroup (MarketingEvent_id, MarketingGroup_id) "
                                           "SELECT e.id, g.id FROM cm_MarketingEvent e, cm_MarketingEventGroup g "
                                           "WHERE e.Name = 'Fair' AND g.Name = 'Fairs'")));

    frmMain->sectionButton(QStringLiteral("bMarketing"))->trigger();
    auto* marketing = qobject_cast<TfmMarketing*>(frmMain->CurrentSection());
    ASSERT_NE(marketing, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(marketing->isVisible());
    EXPECT_FALSE(marketing->Initializing);
    EXPECT_TRUE(dmMarketing->cdEventType().isActive());
    // the administrator reads every campaign in the root
    ASSERT_TRUE(dmMarketing->cdMarketingEvent().isActive());
    EXPECT_EQ(dmMarketing->cdMarketingEvent().recordCount(), 2);
    EXPECT_TRUE(marketing->Groups()->GetIsRoot());
    // a plain group narrows the list; the same group again reads nothing
    ASSERT_TRUE(marketing->Groups()->Locate(QStringLiteral("Name"), QStringLiteral("Fairs")));
    // Locating the group in the tree is enough to narrow the list from two campaigns to one.
    EXPECT_EQ(dmMarketing->cdMarketingEvent().recordCount(), 1);
    // The counter of reads shows whether the list went to the database again. A refresh for the
    // group that is already shown returns false and leaves the counter alone.
    const int reads = marketing->ReadCount();
    EXPECT_FALSE(marketing->RefreshEvents());
    EXPECT_EQ(marketing->ReadCount(), reads);
    // pages are made when first shown
    TDetailsPanel* pages = marketing->DetailsPanel();
    ASSERT_NE(pages, nullptr);
    // Before its page is shown the audience frame does not exist; activating the page below makes
    // it.
    EXPECT_EQ(marketing->AudiencePage(), nullptr);
    marketing->pcDetail()->setActivePage(pages->Page(QStringLiteral("tsSubject")));
    ASSERT_NE(marketing->AudiencePage(), nullptr);
    EXPECT_TRUE(dmMarketing->cdEventMember().isActive());
    EXPECT_TRUE(marketing->AudiencePage()->btnNewSubject()->isEnabled());
    // the source dialog reads the contact groups at each showing: a group
    // made after the first showing is offered at the second
    const auto offeredGroups = [&] {
        QStringList names;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<TfrmEventMemberEdit*>(QApplication::activeModalWidget())) {
                // Stopped before the dialog is read, so that another tick cannot add the names a
                // second time.
                watch.stop();
                ClientDataSet& groups = dialog->tlContactGroup->Groups();
                for (groups.first(); !groups.eof(); groups.next())
                    names << groups.fieldByName(QStringLiteral("Name")).asString();
                dialog->reject();
            }
        });
        watch.start(10);
        QTest::mouseClick(marketing->AudiencePage()->btnNewSubject(), Qt::LeftButton);
        return names;
    };
    const QStringList firstShowing = offeredGroups();
    // A list with entries makes the next check meaningful, for an empty one would lack "Partners"
    // as well.
    ASSERT_FALSE(firstShowing.isEmpty());
    EXPECT_FALSE(firstShowing.contains(QStringLiteral("Partners")));
    QSqlQuery group(m_db.connection().database());
    ASSERT_TRUE(group.exec(QStringLiteral("INSERT INTO cm_Group (Name, Parent_id, IsRoot, IsPrivate, IsFiltered) "
                                          "SELECT 'Partners', id, 0, 0, 0 FROM cm_Group WHERE IsRoot = 1")));
    EXPECT_TRUE(offeredGroups().contains(QStringLiteral("Partners")));
    marketing->pcDetail()->setActivePage(pages->Page(QStringLiteral("tsGantt")));
    ASSERT_NE(marketing->GanttPage(), nullptr);
    EXPECT_TRUE(marketing->pnlGantt()->isVisible());
    EXPECT_TRUE(bool(FindMainCommand(QStringLiteral("Create Campaign"))));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// A project and a campaign each have a page with their own tasks, and both lead to the task in the
// Tasks section: one by the menu item, the other by a double click. The third task belongs to
// neither and must not appear on either page.
TEST_F(ProgramStartupTest, TheTasksPagesOfAProjectAndACampaignOpenTheirTasksInTheTasksSection)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_SaleType (Name) VALUES ('Deal')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Sale (Name, SaleType_id, StartDate, CloseByDate, "
                                           "CurrencyRate, Amount) VALUES ('Now', (SELECT max(id) FROM cm_SaleType), "
                                           "'%1 00:00:00', '%1 00:00:00', 1, 0)")
                                .arg(today)));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MarketingEvent (Name, CalcCoverage, CalcResp) "
                                           "VALUES ('Fair', 1, 1)")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')")));
    // a task of the project, one of the campaign and one of neither
    ASSERT_TRUE(insert.exec(
        QStringLiteral("INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime, "
                       "isTask, isAppointment, Sale_id, MarketingEvent_id) VALUES "
                       "('Call about the deal', (SELECT max(id) FROM cm_TaskType), (SELECT min(id) FROM cm_TaskState), "
                       "%1, '%2 10:00:00', '%2 11:00:00', 1, 0, (SELECT max(id) FROM cm_Sale), null), "
                       "('Invite to the fair', (SELECT max(id) FROM cm_TaskType), (SELECT min(id) FROM cm_TaskState), "
                       "%1, '%2 12:00:00', '%2 13:00:00', 1, 0, null, (SELECT max(id) FROM cm_MarketingEvent)), "
                       "('Something else', (SELECT max(id) FROM cm_TaskType), (SELECT min(id) FROM cm_TaskState), "
                       "%1, '%2 14:00:00', '%2 15:00:00', 1, 0, null, null)")
            .arg(m_adminId)
            .arg(today)));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();

    // the page shown, its one task, and the task in the Tasks section
    const auto tasksPage = [&](const char* button) -> TRecordListPage* {
        // Opens the section, shows its tasks page and returns the page's content. It gives nullptr
        // at the first part that is missing, so the caller's assertion stops the test before
        // anything is dereferenced.
        frmMain->sectionButton(QString::fromLatin1(button))->trigger();
        auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
        if (!section || !section->DetailsPanel())
            return nullptr;
        TWebTabSheet* sheet = section->DetailsPanel()->Page(QStringLiteral("tsTask"));
        if (!sheet)
            return nullptr;
        section->pcDetail()->setActivePage(sheet);
        return dynamic_cast<TRecordListPage*>(section->DetailsPanel()->Content(QStringLiteral("tsTask")));
    };
    // The name of the current task when the Tasks section is shown, or a text saying that it is
    // not. Both cases can then be checked with one comparison that prints something useful.
    const auto taskShown = [] {
        auto* tasks = qobject_cast<TfmTask*>(frmMain->CurrentSection());
        return tasks && dmTask->cdTask().isActive() ? dmTask->cdTask().fieldByName(QStringLiteral("Name")).asString()
                                                    : QStringLiteral("(no Tasks section)");
    };

    TRecordListPage* project = tasksPage("bSales");
    ASSERT_NE(project, nullptr) << driver.messages.join(u'\n').toStdString();
    // The list holds the project's task alone, out of three.
    ASSERT_EQ(project->List()->recordCount(), 1);
    EXPECT_EQ(project->List()->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Call about the deal"));
    ASSERT_TRUE(project->Item(QStringLiteral("pmiGoToTask"))->isEnabled());
    project->Item(QStringLiteral("pmiGoToTask"))->trigger();
    EXPECT_EQ(taskShown(), QStringLiteral("Call about the deal"));

    TRecordListPage* campaign = tasksPage("bMarketing");
    ASSERT_NE(campaign, nullptr) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(campaign->List()->recordCount(), 1);
    EXPECT_EQ(campaign->List()->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Invite to the fair"));
    // The signal of the view is emitted for its first row, which is the only one, so no click
    // position has to be worked out.
    Q_EMIT campaign->Grid()->view()->doubleClicked(campaign->Grid()->view()->model()->index(0, 0));
    EXPECT_EQ(taskShown(), QStringLiteral("Invite to the fair"));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The section opens from its button with the process list, the task lookups it needs and the
// designer in place.
TEST_F(ProgramStartupTest, TheProcessesSectionOpensFromItsButtonWithItsDesigner)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Process (Name) VALUES ('Selling'), ('Support')")));

    frmMain->sectionButton(QStringLiteral("bProcess"))->trigger();
    auto* processes = qobject_cast<TfmProcess*>(frmMain->CurrentSection());
    ASSERT_NE(processes, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(processes->isVisible());
    // The history records sections by number; this is the one under which the processes are
    // entered.
    EXPECT_EQ(frmMain->History().last(), 8);
    ASSERT_TRUE(dmTask->cdProcess().isActive());
    // Both inserted processes are listed, so the database had none of its own.
    EXPECT_EQ(dmTask->cdProcess().recordCount(), 2);
    EXPECT_TRUE(dmTask->cdTaskType().isActive());
    EXPECT_TRUE(dmTask->cdTaskResult().isActive());
    ASSERT_NE(processes->Designer(), nullptr);
    // the first user is an administrator: he may add and copy
    EXPECT_TRUE(processes->btnNew()->isEnabled());
    EXPECT_TRUE(processes->btnCopy()->isEnabled());
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Opens the reports' list and then lets a script from the actions panel call a command of the
// section. The file it writes is loaded again to see which report was saved.
TEST_F(ProgramStartupTest, TheReportsButtonOpensTheReportsAndTheScriptsReachItsCommands)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Report (Name, Code, ReportGroup_id) SELECT "
                                           "'Turnover', 'TURNOVER', id FROM cm_ReportGroup WHERE IsRoot = 1")));

    frmMain->sectionButton(QStringLiteral("bReport"))->trigger();
    auto* reports = qobject_cast<TfmReport*>(frmMain->CurrentSection());
    ASSERT_NE(reports, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(reports->isVisible());
    EXPECT_EQ(frmMain->History().last(), 0);
    ASSERT_TRUE(dmReport->cdReport.isActive());
    EXPECT_EQ(dmReport->cdReport.recordCount(), 2) << "the new report beside the bill every database ships with";
    // Makes the new report current, because the script's command saves the current one and the
    // list holds the shipped bill too.
    ASSERT_TRUE(dmReport->cdReport.locate(QStringLiteral("Code"), QStringLiteral("TURNOVER")));
    EXPECT_NE(reports->ActionsFrame(), nullptr);
    EXPECT_TRUE(reports->btnNew()->isEnabled()) << "the first user is an administrator";
    EXPECT_TRUE(reports->btnDelete()->isEnabled());
    // The cast gives back the same pointer only when the section's edit form has the report
    // editor's class.
    EXPECT_EQ(qobject_cast<TfrmReportEdit*>(reports->EditForm), reports->EditForm);

    // the actions panel's scripts call the section's commands by name
    const QString file = m_appDir.filePath(QStringLiteral("turnover.rtp"));
    // Stands in for the file dialog, which would otherwise wait for a user. The chooser is shared
    // by the whole class and refers to a local variable here, so it is taken out again after the
    // script has run.
    TfmReport::SetFileChooser([&](bool, const QString&) { return file; });
    reports->SetScriptText(QStringLiteral("procedure ExportIt;\nbegin\n  SaveReportToFile;\nend;\n"));
    reports->RunScriptMethod(QStringLiteral("ExportIt"), {});
    TfmReport::SetFileChooser({});
    // The saved file is read back through its own loader. Its code shows that the script reached
    // the command and that the current report was the one written.
    EXPECT_EQ(ReportDefinitionFile::Load(file).Code, QStringLiteral("TURNOVER"));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

TEST_F(ProgramStartupTest, ScriptsReachTheSectionCommandsOnlyOnceTheSectionsExistAndReadTheSession)
{
    // a new database has no task types or priorities, which a task needs
    QSqlQuery(m_db.connection().database()).exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')"));
    // Type, priority and company are all needed for the later part, in which a script opens the
    // task editor for the current company.
    QSqlQuery(m_db.connection().database())
        .exec(QStringLiteral("INSERT INTO cm_TaskPriority (Name, OrderNumber) VALUES ('Normal', 1)"));
    QSqlQuery(m_db.connection().database()).exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha')"));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QStringList opened;
    // Collects the windows the scripts open. For the first half of the test the list must stay
    // empty.
    driver.onOther = [&](QWidget* window) {
        opened << QString::fromLatin1(window->metaObject()->className());
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();

    // a scripter prepared as every form and section prepares its own
    ScriptEngine scripter;
    TfrmEditTemplate::ApplyStandardScripterParams(scripter, nullptr);
    // Commands that work on a section. They must be known to each prepared script engine, even
    // before the section they belong to has been built.
    const char* sectionCommands[] = {
        "CreateCompanyTask", "CreateCompanyContact", "CreateCompanySale", "CreateContactNote", "CreateContactTask",
        "SendTaskNotification", "CreateTaskNote", "CreateSaleDocument", "CreateSaleTask", "CreateSaleNote",
        "FillSaleStages", "SetAgreementNumber", "CalcSaleSumByProductPlan", "CalcSaleSumByProductsInOrder",
        "SendSaleNotification", "FillMarketingEventStages", "DesignReport", "CustomizeReportFilters",
        "SaveReportToFile", "LoadReportFromFile"};
    // Routines that belong to no section. They may be registered with the engine itself or in the
    // shared registry, so both places are searched.
    const char* globalRoutines[] = {
        "SendEmail", "SetAddInfo", "GetAddInfo", "SetStandartScripterParams", "ExecSQL", "OpenSQL", "ShowOptions",
        "Dial", "AsInt", "AsReal", "FieldIntValueByName", "FieldStrValueByName", "SetControlEnabled", "GetDefaultID",
        "GetDocumentCode", "RefreshData", "EnableTasksTimer"};
    // Grows into the body of one procedure that calls each section command in turn, without
    // arguments.
    QString all;
    for (const char* name : sectionCommands) {
        EXPECT_TRUE(scripter.registry().function(QString::fromLatin1(name))) << name;
        all += QString::fromLatin1(name) + QStringLiteral(";\n");
    }
    for (const char* name : globalRoutines)
        EXPECT_TRUE(scripter.registry().function(QString::fromLatin1(name))
                    || ScriptRegistry::global().function(QString::fromLatin1(name)))
            << name;

    // before their sections were ever opened the commands do nothing at all
    QWidget* shown = frmMain->CurrentSection();
    const int tasks = count(QStringLiteral("select count(*) from cm_Task"));
    const int contacts = count(QStringLiteral("select count(*) from cm_Contact"));
    scripter.setScriptText(QStringLiteral("procedure All;\nbegin\n") + all + QStringLiteral("end;"));
    scripter.call(QStringLiteral("All"));
    QCoreApplication::sendPostedEvents(); // what the calls left to do later, done
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u' ').toStdString();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(frmMain->CurrentSection(), shown);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Task")), tasks);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Contact")), contacts);

    // once the Companies section exists, its command reaches it: the task editor for the company
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    // Opening the section is what gives the command something to act on; the engine itself is the
    // same as before.
    ASSERT_NE(qobject_cast<TfmCompany*>(frmMain->CurrentSection()), nullptr);
    scripter.setScriptText(QStringLiteral("procedure T; begin CreateCompanyTask; end;"));
    scripter.call(QStringLiteral("T"));
    // One window, the task editor. The very command that did nothing a moment ago now reaches the
    // section.
    EXPECT_EQ(opened, QStringList{QStringLiteral("vcrm::TfrmTaskEdit")}) << driver.messages.join(u'\n').toStdString();

    // the session's user and settings, and the connection, as the program set them up
    scripter.setScriptText(QStringLiteral(
        "function F: string;\nbegin\n"
        "  Result := IntToStr(GP.UserId) + ' ' + SystemParams.UserName + ' ' + BoolToStr(GP.UserIsAdmin, True)"
        " + ' ' + IntToStr(Connection.Execute('update cm_Company set Name = ''Beta'' where Name = ''Alpha'''));\n"
        "end;"));
    // The four parts are the user's id, his name, whether he is an administrator and the number of
    // rows the update changed. One company was called Alpha, so the last part is 1.
    EXPECT_EQ(scripter.call(QStringLiteral("F")).toString(), QStringLiteral("%1 Administrator True 1").arg(m_adminId));
}

// The Stop window the program body installs as every script run's monitor,
// installed for one test's runs.
class InstalledStopWindow : public ScriptStopWindow
{
public:
    // Enters this window as the monitor for script runs. The setting is shared by all engines, so
    // one instance at a time can be in force.
    InstalledStopWindow()
        : ScriptStopWindow(300)
    {
        ScriptEngine::setDefaultRunMonitor(this);
    }
    // Takes the monitor out again, so that no later run calls into a window that no longer exists.
    // The tests create it after the program objects, and it is therefore destroyed before them.
    ~InstalledStopWindow() override { ScriptEngine::setDefaultRunMonitor(nullptr); }
};

// A section's script that shows a message box in an endless loop: the Stop
// window comes up between the boxes and its button can be pressed while a
// box is open; the script ends when that box is closed.
TEST_F(ProgramStartupTest, AScriptShowingMessagesInALoopIsStoppedFromTheStopWindow)
{
    // The script itself never ends, so the test has to stop it from inside its run. A timer plays
    // the user; it fires in the event loops that the message boxes and the running engine keep
    // going.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    InstalledStopWindow stopWindow;
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    // The section's own engine, the one its buttons and events use, so the last check shows that
    // this engine is still usable after being stopped.
    ScriptEngine& scripter = companies->GetScripter();
    scripter.setScriptText(QStringLiteral("procedure Loop;\nbegin\n  while True do\n    ShowMessage('again');\nend;"));

    // the user presses Stop while a box is up (the driver closes each box)
    bool pressedOverABox = false;
    // Limits the attempt to twenty seconds. If the button cannot be pressed by then, the scripts
    // are stopped directly, so the test ends with a failed expectation and does not hang.
    QElapsedTimer clock;
    clock.start();
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Once the stop was asked for, there is nothing left to press, although the script still
        // waits for the open box to be closed.
        if (stopWindow.stopRequested())
            return;
        if (clock.hasExpired(20000)) { // it cannot be pressed: end the test
            ScriptEngine::stopRunningScripts();
            return;
        }
        // Both must be true at the same moment: the Stop window visible and a message box active
        // as the modal window. That is the situation in which a modal box could block the button.
        if (stopWindow.isVisible() && qobject_cast<TMessageFormEx*>(QApplication::activeModalWidget())) {
            QTest::mouseClick(stopWindow.stopButton(), Qt::LeftButton);
            // Asked straight after the click, while the box is still open, so a stop that only
            // took effect later would not count.
            pressedOverABox = stopWindow.stopRequested();
        }
    });
    user.start();
    // A stopped script leaves through an Abort exception, which the caller has to expect.
    EXPECT_THROW(scripter.call(QStringLiteral("Loop")), Abort);
    user.stop();
    EXPECT_TRUE(pressedOverABox) << "the Stop button was blocked by the message box";
    // More than one box was shown, so the script was really running in its loop and was not
    // stopped at the first message.
    EXPECT_GE(driver.messages.count(QStringLiteral("again")), 2);
    EXPECT_FALSE(stopWindow.isVisible());
    // the section's script runs again afterwards
    scripter.setScriptText(QStringLiteral("function F: Integer; begin Result := 7; end;"));
    EXPECT_EQ(scripter.call(QStringLiteral("F")).toInt(), 7);
}

// File → Exit while a script runs: the program closes and the script stops
// by itself, without the Stop button.
TEST_F(ProgramStartupTest, QuittingWhileAScriptRunsStopsTheScript)
{
    // An endless script without any message. The exit command arrives from a timer while the
    // script runs, which needs the engine to process events during a run.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    InstalledStopWindow stopWindow;
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    ScriptEngine& scripter = companies->GetScripter();
    scripter.setScriptText(QStringLiteral("procedure Loop; var i: Integer;\nbegin\n  while True do\n    i := i + 1;\nend;"));

    QElapsedTimer clock;
    clock.start();
    bool exited = false;
    // Started 600 milliseconds after the call below begins, and bound to the main window as its
    // context. The flag is set after trigger has returned, which shows that the exit was carried
    // through to its end.
    QTimer::singleShot(600, frmMain, [&] {
        frmMain->Command(QStringLiteral("mnuExit"))->trigger(); // the confirmation is answered Yes
        exited = true;
    });
    // a script the quitting missed would run for good
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { ScriptEngine::stopRunningScripts(); });
    watchdog.start(20000);
    EXPECT_THROW(scripter.call(QStringLiteral("Loop")), Abort);
    EXPECT_TRUE(exited);
    // A single-shot timer that is still active has not fired, so the script ended because of the
    // exit and not because of the emergency stop.
    EXPECT_TRUE(watchdog.isActive()) << "the script ran on after the program closed";
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_FALSE(stopWindow.isVisible());
}

// The Stop window of a long run stands beside the questions that come up
// meanwhile, the script's own message and the quit question: their buttons
// stay free, and a real click on them is answered.
TEST_F(ProgramStartupTest, TheStopWindowLeavesTheQuestionsOfARunningScriptUncovered)
{
    // The script first waits for the Stop window, then shows a message, then runs on until the
    // program is closed. That gives two boxes, the script's own and the quit question, and each is
    // clicked at its real place on the screen.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    InstalledStopWindow stopWindow;
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    ScriptEngine& scripter = companies->GetScripter();
    // Lets the script see whether the Stop window is up. Waiting for it makes sure that the
    // message comes while the window is visible, however fast the machine is.
    scripter.registry().addFunction(QStringLiteral("StopShown"), 0, 0,
                                    [&](const QVariantList&) { return QVariant(stopWindow.isVisible()); });
    scripter.setScriptText(QStringLiteral("procedure Run; var i: Integer;\nbegin\n  while not StopShown do i := i + 1;\n"
                                          "  ShowMessage('Shown while running');\n  while True do i := i + 1;\nend;"));

    // the user reads each question and clicks its button (from the box's
    // own loop: the driver answers no other window until it returns)
    QStringList answered;
    // Takes over the boxes of this test. It chooses Yes where the box has it and OK otherwise, and
    // leaves a box with neither to the driver. Returning true tells the driver that the box is
    // being answered here.
    driver.onMessage = [&](TMessageFormEx& box) {
        const TMsgDlgBtn kind = box.button(mbYes) ? mbYes : mbOK;
        TWebStyleButton* button = box.button(kind);
        if (!button)
            return false;
        QTimer::singleShot(0, &box, [&stopWindow, &answered, &box, button] {
            // The button's rectangle in screen coordinates, so that it can be compared with the
            // frame of the Stop window, which is a window of its own.
            const QRect buttonOnScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            // The Stop window may have to move when a box comes up, so it gets up to five seconds
            // to stand clear of it.
            const bool clear = QTest::qWaitFor(
                [&] { return stopWindow.isVisible() && !stopWindow.frameGeometry().intersects(box.frameGeometry()); },
                5000);
            EXPECT_TRUE(clear) << box.message().toStdString() << ": the Stop window covers the question";
            EXPECT_FALSE(stopWindow.frameGeometry().intersects(buttonOnScreen));
            // Stepping aside must not push the Stop window off the screen.
            EXPECT_TRUE(box.screen()->availableGeometry().contains(stopWindow.frameGeometry()));
            // Connected before the click, since the box finishes during it. The entry joins the
            // text of the box and its result, so order and answers can be compared together.
            QObject::connect(&box, &QDialog::finished, [&answered, &box](int result) {
                answered << QStringLiteral("%1=%2").arg(box.message()).arg(result);
            });
            // The click is sent to the box's window at the position of the button, as the mouse
            // would send it, and not to the button widget directly.
            QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, button->mapTo(&box, button->rect().center()));
        });
        return true;
    };
    // File -> Exit once the message was answered and the script runs on
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Exit is chosen once: after the first answer, with the script running on and no box open.
        // The timer stops itself before the command, because the quit question runs an event loop
        // in which it would fire again.
        if (answered.size() == 1 && stopWindow.isVisible() && !QApplication::activeModalWidget()) {
            user.stop();
            frmMain->Command(QStringLiteral("mnuExit"))->trigger();
        }
    });
    user.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { ScriptEngine::stopRunningScripts(); });
    watchdog.start(30000);
    EXPECT_THROW(scripter.call(QStringLiteral("Run")), Abort);
    // The emergency stop did not fire, so the script ended through the exit.
    EXPECT_TRUE(watchdog.isActive()) << "the questions were not answered";
    const QString quitQuestion = TranslateText(QStringLiteral("msgReallyWantToCloseApplication?"));
    // Two answers in this order: OK for the script's message and Yes for the quit question.
    EXPECT_EQ(answered, (QStringList{QStringLiteral("Shown while running=%1").arg(ModalResult::mrOk),
                                     QStringLiteral("%1=%2").arg(quitQuestion).arg(ModalResult::mrYes)}));
    EXPECT_FALSE(frmMain->isVisible()) << "Yes closed the program";
    EXPECT_FALSE(stopWindow.isVisible());
}

// Opens the section, which starts on the Inbox, and then asks for a message that lies in another
// box. The box must be chosen along with the message.
TEST_F(ProgramStartupTest, TheEmailButtonOpensTheMailSectionAndOpenEmailFindsAMessage)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(addMailBox(m_db.connection().database(), QStringLiteral("Orders"), CurrentUserID));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MailMessage (group_id, owner_id, messagetype, mark, "
                                           "messagesubject) SELECT id, %1, 462, 0, 'An order' FROM cm_MailGroup "
                                           "WHERE Name = 'Orders'").arg(CurrentUserID)));
    // Gives the user the right to read and write the message just stored, so the list can show it
    // to him.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_admMessageRight (Subj_id, Contact_id, CanRead, CanWrite) "
                                           "SELECT id, %1, 1, 1 FROM cm_MailMessage").arg(CurrentUserID)));
    const qint64 message = count(QStringLiteral("select max(id) from cm_MailMessage"));

    frmMain->sectionButton(QStringLiteral("E-mail"))->trigger();
    auto* email = qobject_cast<TfmEmail*>(frmMain->CurrentSection());
    ASSERT_NE(email, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(email->isVisible());
    EXPECT_EQ(frmMain->History().last(), 7);
    // The start group is recognised by its system code, which does not depend on the language its
    // name is shown in.
    EXPECT_EQ(email->GetGroupSysCode(), 90) << "the section starts on the Inbox";
    EXPECT_NE(email->ActionsFrame(), nullptr);
    EXPECT_TRUE(email->pnlAccountWarning()->isVisible()) << "no account yet";
    // a message of another group: its group is chosen and the message current
    frmMain->OpenCompanies(0);
    // The section was left for the companies just before, so the request has to bring it back as
    // well as find the message.
    EXPECT_TRUE(frmMain->OpenEmail(int(message)));
    EXPECT_EQ(frmMain->CurrentSection(), email);
    EXPECT_EQ(email->GetGroupName(), QStringLiteral("Orders"));
    EXPECT_EQ(email->GetCurrentId(), message);
    // the group tree counts it unread
    EXPECT_EQ(dmEmail->cdMailGroup.fieldByName(QStringLiteral("UnRead")).value().toInt(), 1);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// A received message shown in the E-mail section is marked read once it has
// stayed the shown message for the read delay. One the user leaves before
// (another section, another message, another box) keeps its unread mark: a
// delay started as it is left ends without marking it. The message shown
// again when the user comes back is read from then on.
TEST_F(ProgramStartupTest, AMessageLeftBeforeItsReadDelayEndsStaysUnread)
{
    // The delay is set to its shortest value and the user's moves are made with real clicks. After
    // each move the test waits longer than the delay and looks at the mark in the database.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(addMailBox(m_db.connection().database(), QStringLiteral("Orders"), CurrentUserID));
    // Two unread messages for the user in the Inbox, which is the group with system code 90, so
    // that he can go from one to the other.
    for (const char* subject : {"Invoice", "Meeting"})
        ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_MailMessage (group_id, owner_id, messagetype, mark, "
                                               "messagesubject) SELECT id, %1, %2, 0, '%3' FROM cm_MailGroup "
                                               "WHERE SysCode = 90")
                                    .arg(CurrentUserID)
                                    .arg(MessageReceived)
                                    .arg(QLatin1String(subject))));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_admMessageRight (Subj_id, Contact_id, CanRead, CanWrite) "
                                           "SELECT id, %1, 1, 1 FROM cm_MailMessage").arg(CurrentUserID)));
    // Reads the mark from the database and not from the list, as the stored value is the one that
    // counts.
    const auto mark = [this](const char* subject) {
        return count(QStringLiteral("select mark from cm_MailMessage where messagesubject = '%1'")
                         .arg(QLatin1String(subject)));
    };
    // the shortest delay the options offer
    dmEmail->MailReadedTimeSec = 1;
    // The option is stored and then applied, which sets the interval of the timer that marks
    // messages. The waits below take their length from that timer.
    ASSERT_TRUE(dmEmail->SaveOptions());
    dmEmail->ApplyOptions();
    // a delay started now ends after one that was running already
    const auto delayEnds = [] {
        // This timer gets the same interval and starts later, so when it ends, a delay that was
        // running at the start has ended too. The wait is made by the event loop, in which the
        // other timer also fires.
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(dmEmail->tmrReaded.interval());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !delay.isActive(); }, 20000));
    };
    // Clicks the button on the bar itself and not its action, so the focus and the events are
    // those of a user. The helper returns early with a failure if the button has no widget.
    const auto clickButton = [](const char* name) {
        QWidget* button = frmMain->sectionBar()->widgetForAction(frmMain->sectionButton(QLatin1String(name)));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };

    clickButton("E-mail");
    auto* email = qobject_cast<TfmEmail*>(frmMain->CurrentSection());
    ASSERT_NE(email, nullptr) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(email->GetGroupSysCode(), 90);
    clickGridRow(*email->grdData(), QStringLiteral("Invoice"));
    // another section before the delay ends
    clickButton("bCompany");
    ASSERT_NE(frmMain->CurrentSection(), email);
    // The delay that began with the click on the message runs out while the companies are shown.
    delayEnds();
    EXPECT_EQ(mark("Invoice"), 0) << "marked read while another section was shown";
    // back: the message shown is read for the delay
    clickButton("E-mail");
    ASSERT_EQ(frmMain->CurrentSection(), email);
    // Nothing is clicked in the list after coming back: the message that was current is shown
    // again, and that starts a delay of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return mark("Invoice") == 1; }, 20000)) << "the message shown is never marked";

    // another message, then another box, before the delay ends
    clickGridRow(*email->grdData(), QStringLiteral("Meeting"));
    // Leaving for "Invoice", which is read already, means that only "Meeting" could still be
    // marked by a late timer.
    clickGridRow(*email->grdData(), QStringLiteral("Invoice"));
    delayEnds();
    EXPECT_EQ(mark("Meeting"), 0) << "marked read after another message was chosen";
    clickGridRow(*email->grdData(), QStringLiteral("Meeting"));
    QTreeView* tree = email->tlGroup()->view();
    // the box's node, under its parent's, its count of unread beside its name
    const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole,
                                                       QStringLiteral("Orders"), 1,
                                                       Qt::MatchStartsWith | Qt::MatchRecursive);
    // The match looks for a name that starts with the text, as the count of unread follows it, and
    // goes through all levels, as the box is not at the top. One hit makes sure that the click
    // below goes to the right node.
    ASSERT_EQ(found.size(), 1);
    const QModelIndex orders = found.first();
    tree->scrollTo(orders);
    // Clicked in the tree as a user does, after scrolling, so that the rectangle of the node lies
    // in the visible part.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(orders).center());
    ASSERT_EQ(email->GetGroupName(), QStringLiteral("Orders"));
    delayEnds();
    EXPECT_EQ(mark("Meeting"), 0) << "marked read after another box was chosen";
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The Edit button of every section built on the record-list template, its
// script for an edit moving the current row to another record: the dialog
// opens on the record current once the script has run, the one the list
// then shows as current, not on the one current before the script.
TEST_F(ProgramStartupTest, EveryRecordListSectionEditsTheRecordCurrentAfterItsScript)
{
    // Two records are stored for each of the document, product and library lists, because the
    // script has to have another row to move to. The sections themselves are found at run time and
    // not listed here.
    QSqlQuery insert(m_db.connection().database());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    for (const QString& rows :
         {QStringLiteral("INSERT INTO cm_Document (Name, DocumentType_id, DocumentDate) SELECT 'Delivery note', "
                         "min(id), '%1' FROM cm_DocumentType UNION ALL SELECT 'Invoice', min(id), '%1' FROM "
                         "cm_DocumentType")
              .arg(today),
          QStringLiteral("INSERT INTO cm_Product (Name, Code, Price) VALUES ('Anvil', 'A-1', 50), "
                         "('Bellows', 'B-2', 30)"),
          QStringLiteral("INSERT INTO cm_LibraryItem (Name, Code) VALUES ('Press guide', 'PG-1'), "
                         "('Loose note', 'LN')")})
        ASSERT_TRUE(insert.exec(rows)) << insert.lastError().text().toStdString();
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    qint64 opened = 0;
    // Remembers the record the dialog opened on and cancels it, so that nothing is changed. Other
    // windows are sent away.
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmSectionEditItemTemplate*>(window);
        if (!dialog) {
            dismissWindow(window);
            return;
        }
        opened = dialog->RecordId();
        QTest::mouseClick(dialog->btnCancel(), Qt::LeftButton);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();

    QStringList walked;
    // Goes through the names of all buttons that open a section, so a section added to that list
    // is covered without a change here.
    for (const QString& name : sectionOpenerButtons()) {
        SCOPED_TRACE(name.toStdString());
        QAction* action = frmMain->sectionButton(name);
        QWidget* onBar = frmMain->sectionBar()->widgetForAction(action);
        // A button that is on the bar and visible is clicked for real. One that is hidden can be
        // reached through its action only.
        if (onBar && onBar->isVisible())
            QTest::mouseClick(onBar, Qt::LeftButton);
        else
            action->trigger();
        auto* section = qobject_cast<TfmSectionTemplate*>(frmMain->CurrentSection());
        // a list without an edit dialog (the change log) has no Edit
        if (!section || !section->Data() || !section->Data()->btnEditItem().isVisible()
            || !section->Data()->btnEditItem().isEnabled())
            continue;
        walked << name;
        TfmSectionData& data = *section->Data();
        DataSet& list = data.GetDataSet();
        ASSERT_GE(list.recordCount(), 2) << "two records to move between";
        // Moves the list to row 2 when it is on row 1 and to row 1 otherwise, so the current
        // record changes wherever it was. The registration belongs to the section's own engine.
        section->GetScripter().registry().addFunction(QStringLiteral("MoveToAnotherRecord"), 0, 0,
                                                      [&list](const QVariantList&) {
                                                          list.setRecNo(list.recNo() == 1 ? 2 : 1);
                                                          return QVariant();
                                                      });
        section->SetScriptText(QStringLiteral("procedure OnBeforeUpdate;\nbegin\n  MoveToAnotherRecord;\nend;"));
        // The record that was current when Edit was pressed, kept to show that the script really
        // moved away from it.
        const qint64 before = data.GetCurrentId();
        // Reset for each section, since the wait below takes any value other than 0 for an opened
        // dialog.
        opened = 0;
        QTest::mouseClick(&data.btnEditItem(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened != 0; }, 20000)) << "no dialog opened";
        // The dialog has been cancelled, but its modal loop may still be ending. The next section
        // is opened only when no modal window is left.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        EXPECT_NE(data.GetCurrentId(), before) << "the script moved the row";
        EXPECT_EQ(opened, data.GetCurrentId()) << "the dialog opened on another record than the current one";
        // Takes the script away again, so the section does not move its row on later edits.
        section->SetScriptText(QString());
    }
    // Sections without a list or an Edit button are skipped, so a minimum of three is asked for;
    // the three lists filled above account for it.
    EXPECT_GE(walked.size(), 3) << walked.join(u' ').toStdString();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The settings on a new database, where none was ever stored: every box of
// every page changed by the user, then Cancel. Each box shows again the value
// in force before the dialog opened, and the program reads that one; OK
// after the same changes keeps them.
TEST_F(ProgramStartupTest, CancelledSettingsPutBackEveryBoxEvenOneNeverStored)
{
    // The dialog is walked through twice with the same changes, once cancelled and once confirmed.
    // What the boxes show before and after is compared by name, so a box that does not return to
    // its value is named in the failure.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    driver.answerShownAgain = true; // the one settings dialog, opened twice
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    // what a box shows
    const auto shown = [](QWidget* box) -> QString {
        if (auto* tick = qobject_cast<QCheckBox*>(box))
            return QString::number(tick->isChecked());
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
            return spin->text();
        if (auto* line = qobject_cast<QLineEdit*>(box))
            return line->text();
        if (auto* list = qobject_cast<QComboBox*>(box))
            return list->currentText();
        return QString();
    };
    // every box of every page, changed as a user changes it
    QMap<QString, QString> before, changed;
    // Walks page by page, since widgets on a page that is not active are not visible and could not
    // be clicked. Each kind of box is changed by the mouse and keys a user would take, so the
    // dialog's own handlers run.
    const auto changeEveryBox = [&](TfrmOptions& options) {
        TWebPageControl* pages = options.pcOptions();
        for (int i = 0; i < pages->pageCount(); ++i) {
            pages->setActivePage(pages->page(i));
            for (QWidget* box : pages->page(i)->findChildren<QWidget*>()) {
                // The edit field inside a spin box or a combo box is also found as a child. It is
                // skipped, because its owner is handled as a whole and would otherwise be changed
                // twice.
                QWidget* owner = box->parentWidget();
                if (!box->isVisible() || !box->isEnabled() || qobject_cast<QAbstractSpinBox*>(owner)
                    || qobject_cast<QComboBox*>(owner))
                    continue;
                const QString name = pages->page(i)->objectName() + u'.' + box->objectName();
                const QString was = shown(box);
                if (auto* tick = qobject_cast<QCheckBox*>(box)) {
                    // A click on a check box counts on the indicator or the label and not in the
                    // empty space beside them, so the style is asked where the indicator is drawn.
                    QStyleOptionButton option;
                    option.initFrom(tick);
                    QTest::mouseClick(
                        tick, Qt::LeftButton, {},
                        tick->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, tick).center());
                } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(box)) {
                    QTest::mouseClick(spin, Qt::LeftButton);
                    QTest::keyClick(spin, Qt::Key_Up);
                    // At its maximum a spin box does not react to the Up key, so the other
                    // direction is tried.
                    if (shown(box) == was)
                        QTest::keyClick(spin, Qt::Key_Down);
                } else if (auto* line = qobject_cast<QLineEdit*>(box); line && !line->isReadOnly()) {
                    QTest::mouseClick(line, Qt::LeftButton);
                    // The text may be selected when the field gets the focus, so End puts the
                    // cursor behind it and the letter is added instead of replacing the text.
                    QTest::keyClick(line, Qt::Key_End);
                    QTest::keyClicks(line, QStringLiteral("x"));
                } else if (auto* list = qobject_cast<QComboBox*>(box); list && list->count() > 1) {
                    // Down goes to the next entry, and from the last entry Up goes back one. A
                    // list with a single entry cannot be changed and is passed over.
                    QTest::keyClick(list, list->currentIndex() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
                } else {
                    continue;
                }
                // Records only the boxes whose text really changed. A box that refused the input
                // would otherwise be expected to show a value it never had.
                if (shown(box) != was) {
                    before.insert(name, was);
                    changed.insert(name, shown(box));
                }
            }
        }
    };
    // Goes through the menu bar as a user does, not through the action's trigger.
    const auto openSettings = [] {
        QAction* command = frmMain->findChild<QAction*>(QStringLiteral("General settings"));
        ASSERT_NE(command, nullptr);
        chooseFromMenuBar(frmMain->menuBar(), command);
    };
    // the boxes that do not show what they should: "name: shown, not wanted"
    const auto differing = [&](const QMap<QString, QString>& wanted) {
        QStringList found;
        TWebPageControl* pages = frmOptions->pcOptions();
        for (int i = 0; i < pages->pageCount(); ++i)
            for (QWidget* box : pages->page(i)->findChildren<QWidget*>()) {
                const QString name = pages->page(i)->objectName() + u'.' + box->objectName();
                if (wanted.contains(name) && shown(box) != wanted.value(name))
                    found << name + QStringLiteral(": ") + shown(box) + QStringLiteral(", not ") + wanted.value(name);
            }
        return found;
    };

    // the dialog opened, every box changed, and closed with OK or Cancel
    bool done = false;
    // One complete round: open the dialog, change each box, close it with OK or Cancel. The flag
    // tells a dialog that was answered from one that never came, and the wait ends when the modal
    // window is gone too.
    const auto changeEveryBoxAndClose = [&](bool confirm) {
        done = false;
        driver.onOther = [&, confirm](QWidget* window) {
            auto* options = qobject_cast<TfrmOptions*>(window);
            if (!options)
                return dismissWindow(window);
            changeEveryBox(*options);
            QTest::mouseClick(confirm ? options->btnOK() : options->btnCancel(), Qt::LeftButton);
            done = true;
        };
        openSettings();
        return QTest::qWaitFor([&] { return done && !QApplication::activeModalWidget(); }, 60000);
    };
    ASSERT_TRUE(changeEveryBoxAndClose(false));
    // With nothing changed, the comparison below would find no difference and pass without proving
    // anything. The minimum guards against a walk that misses the boxes.
    EXPECT_GT(before.size(), 20) << "the boxes the walk changed";
    EXPECT_TRUE(differing(before).isEmpty()) << "discarded changes in force after Cancel: "
                                             << differing(before).join(u'\n').toStdString();
    // and the program reads the value of before
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // For the box named cbFilter the program offers a function that reads the setting, so this
        // one is checked from the reading side too. A ticked box is recorded as "1".
        if (it.key().endsWith(QLatin1String(".cbFilter"))) {
            EXPECT_EQ(frmOptions->ShowDataOnlyWithFilter(), it.value() == QLatin1String("1"));
        }
    }

    // the same changes confirmed with OK stay
    before.clear();
    // Both maps are emptied, so the second round compares with its own values alone.
    changed.clear();
    ASSERT_TRUE(changeEveryBoxAndClose(true));
    EXPECT_TRUE(differing(changed).isEmpty()) << "confirmed changes lost: "
                                              << differing(changed).join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The five dictionaries of the campaigns must open from their commands. They are recognised by
// object name here.
TEST_F(ProgramStartupTest, TheCampaignDictionariesOpenFromTheDictionariesMenu)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QStringList opened;
    driver.onOther = [&](QWidget* window) {
        opened << window->objectName();
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    const char* const names[] = {"Campaign states", "Campaign types", "Campaign stages", "Role in campaign",
                                 "Campaigns"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        QAction* command = frmMain->Command(QString::fromLatin1(name));
        ASSERT_NE(command, nullptr);
        command->trigger();
    }
    // The windows may open after the commands have returned, so their number is awaited before the
    // order is compared.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 5; }, 10000));
    EXPECT_EQ(opened, (QStringList{"dictEventState", "dictEventType", "dictEventStage", "dictEventRole",
                                   "dictMarketingEvent"}));
    // the stages' dialog offers the campaign types
    const TDictionaryEntry* stages = FindDictionary(52);
    ASSERT_NE(stages, nullptr);
    ASSERT_TRUE(bool(stages->CreateEditForm));
    // The dialog is made without a parent, so the unique_ptr owns it and deletes it at the end of
    // the test.
    std::unique_ptr<TfrmEditTemplate> dialog(stages->CreateEditForm(nullptr));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("frmEventStageEdit"));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Goes through the Products section page by page, then runs an ABC calculation for a single group,
// first for products and then for companies. The picker's separate instance of the same frame is
// checked in between.
TEST_F(ProgramStartupTest, TheProductsButtonOpensTheProductsWithTheirPagesAndTheABCTab)
{
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    ASSERT_NE(dmProducts, nullptr);
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Product (Name, Code, Price) VALUES ('Anvil', 'A-1', 50), "
                                           "('Bellows', 'B-2', 30)")));

    QAction* button = frmMain->sectionButton(QStringLiteral("bProducts"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    auto* products = qobject_cast<TfmProduct*>(frmMain->CurrentSection());
    ASSERT_NE(products, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(products->isVisible());
    // The prefix under which the section keeps its layout contains the user's id, so each user has
    // a layout of his own.
    EXPECT_EQ(products->KeyPrefix(), QStringLiteral("Products\\%1\\").arg(m_adminId));
    ASSERT_TRUE(products->Data()->GetDataSet().isActive());
    EXPECT_EQ(products->Data()->GetDataSet().recordCount(), 2);
    EXPECT_TRUE(products->Data()->GetGrid().columnOfField(QStringLiteral("Code")) >= 0);

    // the section opens on the prices of the current product
    EXPECT_EQ(products->pcDetails()->activePage(), products->DetailsPanel()->Page(QStringLiteral("tsPrices")));
    // the pages are made when first shown: prices and picture of the current product
    products->SetActiveDetailsPage(products->DetailsPanel()->Page(QStringLiteral("tsPrices")));
    ASSERT_NE(products->PricesPage(), nullptr);
    // The page follows the current product of the list. It is made when first shown, which is why
    // it is asked for only after it was activated.
    EXPECT_EQ(products->PricesPage()->ProductId(), products->Data()->GetCurrentId());
    EXPECT_TRUE(products->PricesPage()->btnAddPrice()->isEnabled());
    products->SetActiveDetailsPage(products->DetailsPanel()->Page(QStringLiteral("tsPicture")));
    auto* picture = products->DetailsPanel()->Page(QStringLiteral("tsPicture"))->findChild<TfmPicture*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->RecordId(), products->Data()->GetCurrentId());
    EXPECT_TRUE(picture->btnLoad()->isEnabled());

    // the ABC tab lists the products of the list, for the products' calculations
    products->pcMain()->setActivePage(products->tsABC());
    ASSERT_NE(products->ABCFrame(), nullptr);
    // The kind of calculation the tab is for: 2 for products here, 1 for companies at the end of
    // the test. The measures and calculations inserted below carry the same numbers.
    EXPECT_EQ(products->ABCFrame()->DataType(), 2);
    EXPECT_TRUE(products->ABCFrame()->pnlCalc()->isVisible()) << "no calculation chosen yet";

    // "Calculate for current group..." runs for the group the section shows, its id bound
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ProductGroup (Name, IsRoot, IsPrivate, IsFiltered) "
                                           "VALUES ('Forge', 0, 0, 0)")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ProductInGroup (Group_id, Product_id) SELECT "
                                           "(SELECT max(id) FROM cm_ProductGroup), id FROM cm_Product "
                                           "WHERE Name = 'Anvil'")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ABCMeasure (Name, SQLText, DataType) VALUES "
                                           "('Price', 'cm_Product.Price', 2)")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ABCCalculation (Name, DataType, Responsible_id, Measure_id, "
                                           "DateBegin, DateEnd, APercent, BPercent, CPercent) VALUES ('By price', 2, "
                                           "%1, (SELECT max(id) FROM cm_ABCMeasure), '2025-01-01 00:00:00', "
                                           "'2025-12-31 00:00:00', 80, 15, 5)").arg(m_adminId)));
    // The calculation was inserted by plain SQL and its id is needed to enter it in the tab.
    const int calculation = count(QStringLiteral("select max(id) from cm_ABCCalculation"));
    products->GroupsFrame()->Refresh();
    // The tree was filled before the group existed, so it is refreshed first and then moved to the
    // new group, the one with the highest id.
    products->GroupsFrame()->LocateId(count(QStringLiteral("select max(id) from cm_ProductGroup")));
    // The group holds one of the two products. The list follows the tree after a moment, so the
    // change is awaited; the calculation below depends on it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return products->Data()->GetDataSet().recordCount() == 1; }, 5000));
    TfmABC* abc = products->ABCFrame();
    abc->AddCalculation(QStringLiteral("By price"), calculation);
    abc->Calculate();
    // One value row for the one product in the group. Two rows would mean that the calculation had
    // run over the whole list.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ABCProductValue")), 1) << "the group's product only";
    abc->BuildGrid();
    EXPECT_EQ(abc->qrCalcVal()->recordCount(), 1);
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_THAT(driver.messages.first().toStdString(), HasSubstr("Products"));
    // The closing message is expected and has been checked, so it is cleared to let the companies'
    // run be checked in the same way.
    driver.messages.clear();

    // the section closes with its first page shown: the pages that go make no other one
    products->SetActiveDetailsPage(products->GroupsPage());

    // the picker's own instance keeps its layout apart from the section's
    std::unique_ptr<TfmProduct> picker(CreateProductsFrame(nullptr, true));
    EXPECT_EQ(picker->KeyPrefix(), QStringLiteral("SelectProducts\\%1\\").arg(m_adminId));
    EXPECT_EQ(picker->Mode(), 1);
    // The picker shows both products although the section is still at the group, so the two
    // instances do not share their filter.
    EXPECT_EQ(picker->Data()->GetDataSet().recordCount(), 2);
    // Destroyed at this point and not at the end of the test, before the work goes on in another
    // section.
    picker.reset();

    // the companies' ABC tab, on the Companies section
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    companies->pcMain()->setActivePage(companies->tsABC());
    ASSERT_NE(companies->ABCFrame(), nullptr);
    EXPECT_EQ(companies->ABCFrame()->DataType(), 1);
    // in a static group the tab reads the companies of the group's list, its id bound
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Forge Works'), ('Smithy')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_CompanyGroup (Name, IsRoot, IsPrivate, IsFiltered) "
                                           "VALUES ('Key accounts', 0, 0, 0)")));
    // Puts one company, Smithy, into the new group. The other ones stay outside it and must not be
    // calculated.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_CompanyInGroup (Company_id, CompanyGroup_id) SELECT id, "
                                           "(SELECT max(id) FROM cm_CompanyGroup) FROM cm_Company "
                                           "WHERE Name = 'Smithy'")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ABCMeasure (Name, SQLText, DataType) VALUES "
                                           "('Length', 'length(cm_Company.Name)', 1)")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ABCCalculation (Name, DataType, Responsible_id, Measure_id, "
                                           "DateBegin, DateEnd, APercent, BPercent, CPercent) VALUES ('By name', 1, "
                                           "%1, (SELECT max(id) FROM cm_ABCMeasure), '2025-01-01 00:00:00', "
                                           "'2025-12-31 00:00:00', 80, 15, 5)").arg(m_adminId)));
    companies->Groups()->Refresh();
    companies->Groups()->LocateId(count(QStringLiteral("select max(id) from cm_CompanyGroup")));
    TfmABC* companiesABC = companies->ABCFrame();
    companiesABC->AddCalculation(QStringLiteral("By name"), count(QStringLiteral("select max(id) from cm_ABCCalculation")));
    companiesABC->Calculate();
    // One row for the one company in the group; Forge Works is left out although the same measure
    // would apply to it.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ABCCompanyValue")), 1) << "Smithy alone";
    companiesABC->BuildGrid();
    ASSERT_TRUE(companiesABC->qrCalcVal()->isActive());
    EXPECT_EQ(companiesABC->qrCalcVal()->recordCount(), 1);
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_THAT(driver.messages.first().toStdString(), HasSubstr("Companies"));
    driver.messages.clear();
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// An ABC calculation run with its tab's button while another user works: a
// company he deletes after the run read its value is passed over, and the
// run writes the others and says it is done, instead of ending with a
// refusal that leaves no class at all.
TEST_F(ProgramStartupTest, AnABCRunPassesOverACompanyAnotherUserDeletedAfterItsValueWasRead)
{
    // The other user's deletion is tied to the first change of the progress bar. At that point the
    // run has read its values but not yet written the classes, which is the gap this test is
    // about.
    QSqlQuery other(m_db.connection().database());
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Forge Works'), ('Smithy'), "
                                          "('Ironmongers')")));
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO cm_ABCMeasure (Name, SQLText, DataType) VALUES "
                                          "('Length', 'length(cm_Company.Name)', 1)")));
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO cm_ABCCalculation (Name, DataType, Responsible_id, Measure_id, "
                                          "DateBegin, DateEnd, APercent, BPercent, CPercent) VALUES ('By name', 1, "
                                          "%1, (SELECT max(id) FROM cm_ABCMeasure), '2025-01-01 00:00:00', "
                                          "'2025-12-31 00:00:00', 80, 15, 5)")
                                .arg(m_adminId)));
    // Counted before the deletion, so the expected number of results is one less.
    const int companies = count(QStringLiteral("select count(*) from cm_Company"));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QTest::mouseClick(frmMain->sectionBar()->widgetForAction(frmMain->sectionButton(QStringLiteral("bCompany"))),
                      Qt::LeftButton);
    auto* section = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr) << driver.messages.join(u'\n').toStdString();
    TWebPageControl* pages = section->pcMain();
    // Finds the tab by comparing pages, because tabs have their own numbering. If no tab matches,
    // the index runs past the last one, and the assertion after the click catches that.
    int abcTab = 0;
    while (abcTab < pages->tabCount() && pages->pageOfTab(abcTab) != section->tsABC())
        ++abcTab;
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(abcTab).center());
    ASSERT_EQ(pages->activePage(), section->tsABC());
    TfmABC* abc = section->ABCFrame();
    ASSERT_NE(abc, nullptr);
    abc->AddCalculation(QStringLiteral("By name"), count(QStringLiteral("select max(id) from cm_ABCCalculation")));
    // as the run shows its progress over the values it read, the other user
    // deletes a company
    auto* progress = frmMain->findChild<QProgressBar*>();
    ASSERT_NE(progress, nullptr);
    bool deleted = false;
    // The handler runs at each change of the bar. exchange sets the flag and gives back its old
    // value, so the deletion is made the first time and skipped afterwards.
    QObject::connect(progress, &QProgressBar::valueChanged, progress, [&] {
        if (std::exchange(deleted, true))
            return;
        QSqlQuery meanwhile(m_db.connection().database());
        EXPECT_TRUE(meanwhile.exec(QStringLiteral("DELETE FROM cm_Company WHERE Name = 'Smithy'")));
    });
    // Whatever was said while the section was opened is dropped, so the wait below is for the
    // message of the run.
    driver.messages.clear();
    ASSERT_TRUE(abc->btnCalculate()->isEnabled());
    QTest::mouseClick(abc->btnCalculate(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.messages.isEmpty(); }, 30000));
    EXPECT_TRUE(deleted);
    // One message, the one for a finished calculation. A refusal because of the deleted company
    // would show up here as another text.
    EXPECT_EQ(driver.messages,
              QStringList{TranslateText(QStringLiteral("msgABCCalculationFinished"),
                                        TranslateText(QStringLiteral("Companies")))});
    // All companies except the deleted one have a value.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ABCCompanyValue")), companies - 1);
    // The join with the companies confirms that a company which still exists got its row, and not
    // merely that the number is right.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ABCCompanyValue v join cm_Company c on c.id = v.Subj_id "
                                   "where c.Name = 'Forge Works'")),
              1);
}

TEST_F(ProgramStartupTest, AProjectsProductLinesAddThroughThePickerAndTheOtherSectionsShowLinesPackagesAndAnalogues)
{
    // Several sections share the product lists. The test adds a line to a project through the
    // picker and the editor, then looks at the package contents and analogues of a product and at
    // the read-only lines in two other sections.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    // Declared before the handler, which uses it by reference; the real id is known only after the
    // products were inserted.
    qint64 anvil = 0;
    QStringList opened;
    // Plays both dialogs of the Add command. The picker is set to the anvil and confirmed, then
    // the line editor is confirmed with what it proposes. The order of names in `opened` shows
    // which came first.
    driver.onOther = [&](QWidget* window) {
        opened << window->objectName();
        if (auto* picker = qobject_cast<TfrmSelectProducts*>(window)) {
            picker->SectionFrame()->Data()->LocateId(anvil);
            picker->SectionFrame()->btnOk()->click();
        } else if (auto* editor = qobject_cast<TfrmProductsInEdit*>(window)) {
            editor->btnOK()->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_SaleType (Name) VALUES ('Deal')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Sale (Name, SaleType_id, StartDate, CloseByDate, "
                                           "CurrencyRate, Amount) VALUES ('Now', (SELECT max(id) FROM cm_SaleType), "
                                           "'%1 00:00:00', '%1 00:00:00', 1, 0)")
                                .arg(today)));
    // The anvil has a price of 50 in the default currency, which is the price the new line should
    // propose.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Product (Name, Price, Currency_id) SELECT 'Anvil', 50, id "
                                           "FROM cm_Currency WHERE isDefault = 1")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Product (Name, Price) VALUES ('Bellows', 30)")));
    anvil = count(QStringLiteral("select id from cm_Product where Name = 'Anvil'"));
    const qint64 bellows = count(QStringLiteral("select id from cm_Product where Name = 'Bellows'"));
    // The two products contain each other: an anvil holds two bellows and a bellows holds one
    // anvil. Followed without a check this would never end.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ProductIntegration (Product_id, EnteringProduct_id, Quantity) "
                                           "VALUES (%1, %2, 2), (%2, %1, 1)")
                                .arg(anvil)
                                .arg(bellows)));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_ProductAnalogue (Product_id, AnalogueProduct_id, "
                                           "Reversable) VALUES (%1, %2, 1)")
                                .arg(anvil)
                                .arg(bellows)));

    // the project's lines: Add opens the picker, then the line editor
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* sales = qobject_cast<TfmSales*>(frmMain->CurrentSection());
    ASSERT_NE(sales, nullptr) << driver.messages.join(u'\n').toStdString();
    TDetailsPanel* salePages = sales->DetailsPanel();
    ASSERT_NE(salePages->Page(QStringLiteral("tsProductInSale")), nullptr);
    sales->pcDetail()->setActivePage(salePages->Page(QStringLiteral("tsProductInSale")));
    auto* lines = dynamic_cast<TfmProductsIn*>(salePages->Content(QStringLiteral("tsProductInSale")));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->SubjectId(), count(QStringLiteral("select max(id) from cm_Sale")));
    ASSERT_TRUE(lines->btnAdd()->isEnabled());
    lines->btnAdd()->click();
    // The two windows in this order; a third one or a different order would fail the comparison.
    EXPECT_EQ(opened, (QStringList{"frmSelectProducts", "frmProductsInSaleEdit"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductInSale")), 1);
    // The price came from the product's card through the editor, as nothing was typed.
    EXPECT_EQ(count(QStringLiteral("select PriceInCurrency from cm_ProductInSale")), 50) << "the card's price";
    EXPECT_EQ(lines->GetDataSet().recordCount(), 1);

    // the products' package contents (a cycle ends, marked) and analogues
    frmMain->sectionButton(QStringLiteral("bProducts"))->trigger();
    auto* products = qobject_cast<TfmProduct*>(frmMain->CurrentSection());
    ASSERT_NE(products, nullptr);
    ASSERT_TRUE(products->Data()->LocateId(anvil));
    products->SetActiveDetailsPage(products->DetailsPanel()->Page(QStringLiteral("tsIntegration")));
    ASSERT_NE(products->IntegrationPage(), nullptr);
    EXPECT_EQ(products->IntegrationPage()->ProductId(), anvil);
    // Starting from the anvil there are two nodes: the bellows and, inside it, the anvil again.
    // The second is marked as repeated and not opened any further, which ends the cycle.
    ASSERT_EQ(products->IntegrationPage()->GetDataSet().recordCount(), 2);
    EXPECT_TRUE(products->IntegrationPage()->IsRepeatedNode(1));
    EXPECT_TRUE(products->IntegrationPage()->btnAdd()->isEnabled());
    products->SetActiveDetailsPage(products->DetailsPanel()->Page(QStringLiteral("tsAnalogues")));
    ASSERT_NE(products->AnaloguesPage(), nullptr);
    EXPECT_EQ(products->AnaloguesPage()->GetDataSet().recordCount(), 1);
    products->SetActiveDetailsPage(products->DetailsPanel()->Page(QStringLiteral("tsPrices")));

    // the documents' lines, read-only, in a company's history and a campaign's pages
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    TWebTabSheet* companyLines = companies->DetailsPanel()->Page(QStringLiteral("tsProductInDocument"));
    ASSERT_NE(companyLines, nullptr);
    companies->pcDetail()->setActivePage(companyLines);
    auto* ofCompany = dynamic_cast<TfmProductsIn*>(companies->DetailsPanel()->Content(QStringLiteral("tsProductInDocument")));
    ASSERT_NE(ofCompany, nullptr);
    EXPECT_TRUE(ofCompany->ReadOnly());
    // isHidden tells whether the panel was hidden itself, regardless of whether its parents are
    // visible at the moment.
    EXPECT_TRUE(ofCompany->pnlButtons()->isHidden());
    frmMain->sectionButton(QStringLiteral("bMarketing"))->trigger();
    auto* marketing = qobject_cast<TfmMarketing*>(frmMain->CurrentSection());
    ASSERT_NE(marketing, nullptr);
    EXPECT_NE(marketing->DetailsPanel()->Page(QStringLiteral("tsProductInDocument")), nullptr);

    // the campaign's product dialog offers the picker
    TfrmProductInEventEdit campaignProduct;
    EXPECT_FALSE(campaignProduct.btnProduct->isHidden());
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Money shows with two decimals in every list and page that has it, rates
// and quantities keep their own form: the sections' lists and the pages of
// their records as the program opens them.
TEST_F(ProgramStartupTest, MoneyColumnsShowTwoDecimalsInEveryListAndPage)
{
    // One set of rows feeds all the lists. The amounts are chosen with one decimal or none, so
    // that a column which does not format its values shows something different, such as 12.5 for
    // 12.50.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    driver.onOther = [](QWidget* window) {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery insert(m_db.connection().database());
    for (const QString& sql : {
             QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Acme')"),
             QStringLiteral("INSERT INTO cm_SaleType (Name) VALUES ('Deal')"),
             QStringLiteral("INSERT INTO cm_Sale (Name, SaleType_id, Company_id, Responsible_id, StartDate, "
                            "CloseByDate, CurrencyRate, Amount) VALUES ('Now', (SELECT max(id) FROM cm_SaleType), "
                            "(SELECT max(id) FROM cm_Company), %2, '%1 00:00:00', '%1 00:00:00', 1.5, 12.5)")
                 .arg(today)
                 .arg(m_adminId),
             QStringLiteral("INSERT INTO cm_Product (Name, Price, StoreUnits) VALUES ('Anvil', 4.5, 2.5)"),
             QStringLiteral("INSERT INTO cm_ProductInSale (Sale_id, Product_id, ProductName, Quantity, Price, "
                            "PriceInCurrency, CurrencyRate, Amount, AmountInCurrency) SELECT s.id, p.id, 'Anvil', "
                            "3, 4.5, 3, 1.5, 13.5, 9 FROM cm_Sale s, cm_Product p"),
             QStringLiteral("INSERT INTO cm_PriceType (Name) VALUES ('Retail')"),
             QStringLiteral("INSERT INTO cm_ProductPrice (Product_id, PriceType_id, Price, Currency_id) SELECT p.id, "
                            "t.id, 6.1, c.id FROM cm_Product p, cm_PriceType t, cm_Currency c WHERE c.isDefault = 1"),
             QStringLiteral("INSERT INTO cm_MarketingEvent (Name, PlanningAmount, RealAmount, ExpSaleAmount) "
                            "VALUES ('Fair', 100.5, 20, 7.25)"),
         })
        ASSERT_TRUE(insert.exec(sql)) << sql.toStdString() << insert.lastError().text().toStdString();

    // The texts of a field in the shown grids of the current section (its
    // list, or the page of its record opened by key).
    const auto shownTexts = [](const QString& field) {
        // The texts are taken from the grid's model, as they are displayed, and not from the
        // dataset, whose values have no format. Grids that are hidden, lack the field or have no
        // dataset are passed over.
        QStringList texts;
        QWidget* section = frmMain->CurrentSection();
        if (!section)
            return texts;
        for (CustomGrid* grid : section->findChildren<CustomGrid*>()) {
            const int column = grid->columnOfField(field);
            if (!grid->isVisible() || column < 0 || !grid->dataSet())
                continue;
            for (int row = 0; row < grid->dataSet()->recordCount(); ++row)
                texts << grid->gridModel()->cellText(row, column);
        }
        return texts;
    };
    // Each row names a place and the exact text expected there. The rate 1.5 and the quantity 3
    // stand among the amounts on the same page, to show that two decimals are given to money and
    // not to every number.
    const struct
    {
        const char* section;
        const char* page; // empty: the section's list
        const char* field;
        const char* shown;
    } cases[] = {
        {"bSales", "", "Amount", "12.50"},
        {"bSales", "tsProductInSale", "Price", "4.50"},
        {"bSales", "tsProductInSale", "Amount", "13.50"},
        {"bSales", "tsProductInSale", "AmountInCurrency", "9.00"},
        {"bSales", "tsProductInSale", "CurrencyRate", "1.5"},
        {"bSales", "tsProductInSale", "Quantity", "3"},
        {"bCompany", "tsSaleInCompany", "Amount", "12.50"},
        {"bContact", "tsContactSales", "Amount", "12.50"},
        {"bProducts", "", "Price", "4.50"},
        {"bProducts", "tsPrices", "Price", "6.10"},
        {"bMarketing", "", "PlanningAmount", "100.50"},
        {"bMarketing", "", "RealAmount", "20.00"},
        {"bMarketing", "", "ExpSaleAmount", "7.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.page + " " + c.field);
        QAction* button = frmMain->sectionButton(QString::fromLatin1(c.section));
        ASSERT_NE(button, nullptr);
        button->trigger();
        QWidget* section = frmMain->CurrentSection();
        ASSERT_NE(section, nullptr) << driver.messages.join(u'\n').toStdString();
        // An empty page name means the list itself. Otherwise the sheet is found by name anywhere
        // in the section and shown through its own page control, so one line works for sections
        // that are built differently.
        if (*c.page) {
            auto* sheet = section->findChild<TWebTabSheet*>(QString::fromLatin1(c.page));
            ASSERT_NE(sheet, nullptr);
            sheet->pageControl()->setActivePage(sheet);
        }
        const QString field = QString::fromLatin1(c.field);
        // The lists fill after the section or page is shown, so the wanted text is awaited. It is
        // enough that one of the visible grids shows it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownTexts(field).contains(QString::fromLatin1(c.shown)); }, 20000))
            << shownTexts(field).join(u'|').toStdString();
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

TEST_F(ProgramStartupTest, AContactAddedInAStaticGroupIsWrittenWithItsPhonesAndOfferedTheGroup)
{
    // a shared static group under the root and a date type for the dates page
    QSqlQuery sql(m_db.connection().database());
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_Group (Name, Parent_id, IsRoot, IsPrivate, IsFiltered) "
                                        "SELECT 'Partners', id, 0, 0, 0 FROM cm_Group WHERE IsRoot = 1")));
    const qint64 partners = count(QStringLiteral("SELECT id FROM cm_Group WHERE Name = 'Partners'"));
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_ContactDateType (Name) VALUES ('Birthday')")));

    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    int cards = 0;
    // Fills in and confirms the contact card. It counts its showings, which tells the wait below
    // that the card really came.
    driver.onOther = [&](QWidget* modal) {
        auto* card = qobject_cast<TfrmContactEdit*>(modal);
        if (!card) {
            modal->close();
            return;
        }
        ++cards;
        // The name contains a quote, a semicolon, a percent sign and an underscore. These have a
        // meaning in SQL text or patterns and must be stored just as typed.
        QTest::keyClicks(card->edtName(), QStringLiteral("O'Brien; 100%_"));
        QTest::keyClicks(card->edtPhone(0), QStringLiteral("+7 (495) 123-45-67"));
        // The second number goes into the third phone field, so the field between them stays empty
        // and must not produce a row.
        QTest::keyClicks(card->edtPhone(2), QStringLiteral("8 903 000 11 22"));
        card->btnOK()->click();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    ASSERT_NE(dmCallCenter, nullptr);

    frmMain->sectionButton(QStringLiteral("bContact"))->trigger();
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr) << driver.messages.join(u'\n').toStdString();
    contacts->Groups()->LocateId(partners);
    ASSERT_FALSE(contacts->Groups()->GetIsRoot());
    // The new group is empty, so the record that appears later can only be the added contact.
    ASSERT_EQ(dmMain->cdContact().recordCount(), 0);

    contacts->btnNew()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards == 1 && !QApplication::activeModalWidget(); }, 10000))
        << driver.messages.join(u'\n').toStdString();
    // Saving may be finished after the card has closed, so the row in the database is awaited
    // before its id is read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return count(QStringLiteral("SELECT count(*) FROM cm_Contact WHERE Name = 'O''Brien; 100%_'")) > 0; },
        10000));
    const qint64 added = count(QStringLiteral("SELECT id FROM cm_Contact WHERE Name = 'O''Brien; 100%_'"));
    ASSERT_GT(added, 0) << driver.messages.join(u'\n').toStdString();
    // the phones are mirrored in the phone table, digits only in the searched column
    QStringList phones;
    ASSERT_TRUE(sql.exec(QStringLiteral("SELECT Phone, OptimizedPhone FROM cm_ContactPhone WHERE Contact_id = %1 "
                                        "ORDER BY Phone").arg(added)));
    // Puts each number and its digits into one text, so the comparison covers how many there are,
    // their order and both columns.
    while (sql.next())
        phones << sql.value(0).toString() + u'|' + sql.value(1).toString();
    EXPECT_EQ(phones, (QStringList{QStringLiteral("+7 (495) 123-45-67|74951234567"),
                                   QStringLiteral("8 903 000 11 22|89030001122")}));
    // the offer to join the listed group was asked and taken: the new contact is listed there
    ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
    EXPECT_THAT(driver.messages.first().toStdString(), HasSubstr("Partners"));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_ContactInGroup WHERE Contact_id = %1 AND Group_id = %2")
                        .arg(added)
                        .arg(partners)),
              1);
    // The contact is listed in the group at once, without the test choosing the group again.
    ASSERT_EQ(dmMain->cdContact().recordCount(), 1);
    EXPECT_EQ(dmMain->cdContact().fieldByName(QStringLiteral("id")).asInteger(), added);

    // the memorable dates of the contact on their detail page
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_ContactDate (Contact_id, ContactDateType_id, ContactDate) "
                                        "SELECT %1, id, '1970-05-12' FROM cm_ContactDateType").arg(added)));
    ASSERT_NE(contacts->DetailsPanel(), nullptr);
    TWebTabSheet* datesSheet = contacts->DetailsPanel()->Page(QStringLiteral("tsPersonDate"));
    ASSERT_NE(datesSheet, nullptr);
    // The page is found by its key and shown by its index, as its position depends on which pages
    // are registered.
    ASSERT_TRUE(contacts->ShowDetailPage(datesSheet->pageIndex()));
    auto* dates = dynamic_cast<TfmContactDates*>(contacts->DetailsPanel()->Content(QStringLiteral("tsPersonDate")));
    ASSERT_NE(dates, nullptr);
    // Waits for the page to be visible and to have read the one date that was inserted a moment
    // ago.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dates->isVisible() && dates->Dates().recordCount() == 1; }, 5000));
    EXPECT_TRUE(dates->btnNewPersonDate()->isEnabled());
    EXPECT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
}

// The buttons of a bar by the names of the commands they run.
QStringList barCommands(QToolBar* bar)
{
    // Goes through the bar's actions in order. Actions without a tool button or without a command
    // behind it, such as separators, are passed over.
    QStringList names;
    for (QAction* a : bar->actions())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)); button && button->defaultAction())
            names << button->defaultAction()->objectName();
    return names;
}

// Gives the button of a bar that runs the command with this name, or nullptr. The pointer belongs
// to the bar, so callers must not delete it.
QToolButton* barButton(QToolBar* bar, const QString& command)
{
    for (QAction* a : bar->actions())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
            button && button->defaultAction() && button->defaultAction()->objectName() == command)
            return button;
    return nullptr;
}

TEST_F(ProgramStartupTest, TheNewRecordAndCallCentreBarsRunTheRegisteredCommands)
{
    // The buttons of both bars must follow what the subsystems register and whether the call
    // centre is connected. The test changes both at run time and puts them back, as they are kept
    // in shared state.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();

    // the new-record bar: one button per command, each enabled only while a subsystem serves it
    QToolBar* create = frmMain->newRecordBar();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->objectName(), QStringLiteral("mnuNew"));
    EXPECT_TRUE(create->isVisible());
    const QStringList commands{"Create Company",  "Create Contact", "Create Opportunity", "Create Campaign",
                               "Create Document", "Create Task",    "Create E-Mail"};
    EXPECT_EQ(barCommands(create), commands);
    for (const QString& name : commands) {
        SCOPED_TRACE(name.toStdString());
        QToolButton* button = barButton(create, name);
        ASSERT_NE(button, nullptr);
        // A command without a registered handler has a visible but disabled button, so the two
        // sides must agree for each name.
        EXPECT_EQ(button->isEnabled(), bool(FindMainCommand(name)));
        EXPECT_FALSE(button->icon().isNull());
    }
    // the mail button also offers the template
    ASSERT_NE(barButton(create, QStringLiteral("Create E-Mail"))->menu(), nullptr);
    EXPECT_TRUE(barButton(create, QStringLiteral("Create E-Mail"))->menu()->actions().contains(
        frmMain->Command(QStringLiteral("Create E-Mail by template"))));
    // a subsystem serving a command enables its button, which runs it
    const auto served = FindMainCommand(QStringLiteral("Create Task"));
    // Counts the calls of the handler registered below, which replaces the real one so that the
    // click opens no window.
    int tasks = 0;
    RegisterMainCommand(QStringLiteral("Create Task"), [&] { ++tasks; });
    ASSERT_TRUE(barButton(create, QStringLiteral("Create Task"))->isEnabled());
    barButton(create, QStringLiteral("Create Task"))->click();
    EXPECT_EQ(tasks, 1);
    // Puts the original handler back. The one before it refers to a local variable and must not
    // stay in the shared registry.
    RegisterMainCommand(QStringLiteral("Create Task"), served);
    EXPECT_EQ(barButton(create, QStringLiteral("Create Task"))->isEnabled(), bool(served));

    // the call-centre bar and commands: without a connection the bar is hidden
    // and the commands are disabled; the options stay at hand
    QToolBar* callCentre = frmMain->callCentreBar();
    ASSERT_NE(callCentre, nullptr);
    EXPECT_EQ(callCentre->objectName(), QStringLiteral("Call Centre"));
    const QStringList callCommands{"ccDial", "ccOperators", "ccOperatorReady", "ccOperatorBusy", "ccOperatorPause"};
    // The buttons exist although the bar is hidden, so they can be compared before a connection is
    // made.
    EXPECT_EQ(barCommands(callCentre), callCommands);
    ASSERT_FALSE(CallCentreConnected());
    EXPECT_FALSE(callCentre->isVisible());
    // "Incoming call" is a command without a button on this bar, so it is added to the list for
    // this check only.
    for (const QString& name : callCommands + QStringList{QStringLiteral("Incoming call")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(frmMain->Command(name)->isEnabled());
    }
    EXPECT_TRUE(frmMain->Command(QStringLiteral("Call centre options"))->isEnabled());
    // once the call centre says it is connected, the bar shows and its buttons work
    SetCallCentreConnectionTest([] { return true; });
    // Setting the connection test makes the bar update itself at once; nothing else tells it to.
    EXPECT_TRUE(callCentre->isVisible());
    for (const QString& name : callCommands) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(barButton(callCentre, name)->isEnabled());
    }
    barButton(callCentre, QStringLiteral("ccDial"))->click();
    // The message may come after the click has returned, so it is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.messages.isEmpty(); }, 5000));
    // the call processor serves it and asks its own connection first: the
    // workstation has none (the call centre is not enabled here)
    EXPECT_EQ(driver.messages, QStringList{TranslateText(QStringLiteral("ccCallCenterConnectionLost"))});
    // An empty function takes the simulated connection away again, and the bar and its commands
    // return to their first state.
    SetCallCentreConnectionTest({});
    EXPECT_FALSE(callCentre->isVisible());
    EXPECT_FALSE(frmMain->Command(QStringLiteral("ccDial"))->isEnabled());
}

TEST_F(ProgramStartupTest, CreateEmailOpensTheComposerOnTheDefaultAccountAndSendPutsItInTheOutbox)
{
    // The account has to exist before start-up, when the user's accounts are opened. It is marked
    // as the default, which the composer is expected to choose.
    QSqlQuery account(m_db.connection().database());
    account.prepare(QStringLiteral("INSERT INTO cm_MailAccount (Contact_id, address, sendername, pop3server, "
                                   "pop3username, pop3port, smtpserver, smtpport, isdefault) "
                                   "VALUES (?, 'admin@example.org', 'Admin', 'pop.example.org', 'admin', 110, "
                                   "'smtp.example.org', 25, 1)"));
    account.addBindValue(m_adminId);
    ASSERT_TRUE(account.exec());
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();

    QAction* create = frmMain->Command(QStringLiteral("Create E-Mail"));
    ASSERT_TRUE(create->isEnabled());
    create->trigger();
    // The composer is not modal, so the command returns while it is still open and its appearance
    // has to be awaited.
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEmailMessageEdit && frmEmailMessageEdit->isVisible(); }, 5000));
    // A QPointer becomes null once the composer deletes itself after sending; the wait below
    // relies on that.
    QPointer<TfrmEmailMessageEdit> composer = frmEmailMessageEdit.data();
    EXPECT_EQ(composer->edAccount()->currentText(), QStringLiteral("Admin (admin@example.org)"));
    // while it is open the program does not close
    EXPECT_FALSE(frmMain->close());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.messages.isEmpty(); }, 5000));

    composer->edRecipients()->setEditText(QStringLiteral("buyer@example.net"));
    composer->SetSubject(QStringLiteral("Hello"));
    composer->command(QStringLiteral("btnSend"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return composer.isNull(); }, 5000));
    // Sending stores the message and does not deliver it within the test. It is looked for by its
    // group, its type and its subject together.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cm_MailMessage m JOIN cm_MailGroup g ON g.id = m.group_id "
                                   "WHERE g.SysCode = 35 AND m.messagetype = 450 AND m.messagesubject = 'Hello'")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cm_MailMessageRecipient "
                                   "WHERE emailaddress = 'buyer@example.net' AND recipttype = 1")),
              1);
}

TEST_F(ProgramStartupTest, AWrongPasswordIsToldAndCancelClosesWithoutLoggingAnything)
{
    // The attempt uses the right words with a different case in the first letter, so the
    // comparison of passwords has to respect case. After the refusal the login is cancelled.
    int tries = 0;
    ModalDriver driver([&](TfrmLogin& login) {
        // wrong, then give up; the message box is answered in between
        QTimer::singleShot(0, &login, [&login, &tries] {
            ++tries;
            typePassword(QStringLiteral("First-run secret"))(login);
            QTimer::singleShot(50, &login, [&login] { login.btnCancel()->click(); });
        });
    });
    TProgramObjects objects;
    EXPECT_FALSE(runStartup(objects));
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(driver.messages, QStringList{QStringLiteral("The password is incorrect.")});
    EXPECT_FALSE(frmMain->StartupFinished());
    // Giving up the login is a normal end and gives code 0, unlike the cases of an unusable
    // database, which give 1.
    EXPECT_EQ(frmMain->StartupExitCode(), 0);
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_FALSE(frmProgress->isVisible());
    // No user is logged in, so the storage for his settings was not created, and the change log
    // stays empty too.
    EXPECT_EQ(Storage, nullptr);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ChangeLog")), 0);
}

// After a refusal the wrong password is selected, so the next try typed
// replaces it instead of being added to it; the length limit stays.
TEST_F(ProgramStartupTest, TheNextTryAfterAWrongPasswordReplacesIt)
{
    // Remains empty unless the whole wrong text was found selected, so a single comparison checks
    // the selection and the text.
    QString afterRefusal;
    int maxLength = 0;
    ModalDriver driver([&](TfrmLogin& login) {
        QTimer::singleShot(0, &login, [&] {
            QLineEdit* password = login.edtPassword();
            QTest::keyClicks(password, QStringLiteral("wrong guess"));
            QTest::mouseClick(login.btnOK(), Qt::LeftButton); // returns once the message is answered
            // All of the text is selected when the selection starts at 0 and is as long as the
            // text itself.
            if (password->selectionStart() == 0 && password->selectionLength() == password->text().size())
                afterRefusal = password->text(); // all of it selected
            maxLength = password->maxLength();
            // Typed without clearing the field. If the old text were not replaced, this try would
            // be wrong as well and start-up would not succeed.
            QTest::keyClicks(password, QStringLiteral("first-run secret"));
            QTest::mouseClick(login.btnOK(), Qt::LeftButton);
        });
    });
    TProgramObjects objects;
    EXPECT_TRUE(runStartup(objects));
    EXPECT_EQ(driver.messages, QStringList{QStringLiteral("The password is incorrect.")});
    EXPECT_EQ(afterRefusal, QStringLiteral("wrong guess"));
    EXPECT_EQ(maxLength, kMaxPasswordLength);
    EXPECT_EQ(CurrentUserID, m_adminId);
}

TEST_F(ProgramStartupTest, WithoutAKeyringSavePasswordIsOffAndSaysWhy)
{
    // The fake keyring reports itself as unavailable with this reason, and the login has to show
    // the same words to the user.
    m_keyring.unavailable = QStringLiteral("no Secret Service on this desktop");
    bool enabled = true;
    QString tip;
    QString note;
    ModalDriver driver([&](TfrmLogin& login) {
        enabled = login.chSavePassword()->isEnabled();
        tip = login.chSavePassword()->toolTip();
        // the reason stands under the box, not only in its tooltip
        note = login.lblKeyring()->isVisible() ? login.lblKeyring()->text() : QString();
        // Works around the disabled box to make sure that the password is not kept on the strength
        // of the tick alone. The keyring must be empty at the end.
        login.chSavePassword()->setChecked(true); // even ticked by force, nothing is kept
        typePassword(QStringLiteral("first-run secret"))(login);
    });
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(tip, QStringLiteral("no Secret Service on this desktop"));
    EXPECT_EQ(note, tip);
    EXPECT_TRUE(m_keyring.entries.isEmpty());
}

TEST_F(ProgramStartupTest, ASavedPasswordIsFilledInFromTheKeyringAtTheNextStart)
{
    {
        // The first start runs in a block of its own, so the program objects and the driver are
        // gone before the second one begins. Only the keyring and the database carry over.
        ModalDriver driver([&](TfrmLogin& login) {
            login.chSavePassword()->setChecked(true);
            typePassword(QStringLiteral("first-run secret"))(login);
        });
        TProgramObjects objects;
        ASSERT_TRUE(runStartup(objects));
    }
    QString filled;
    bool ticked = false;
    // Reads what the login has filled in and confirms it without typing anything, so the second
    // start succeeds with the saved password alone.
    ModalDriver driver([&](TfrmLogin& login) {
        filled = login.edtPassword()->text();
        ticked = login.chSavePassword()->isChecked();
        login.btnOK()->click();
    });
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects));
    EXPECT_EQ(filled, QStringLiteral("first-run secret"));
    EXPECT_TRUE(ticked);
}

TEST_F(ProgramStartupTest, StartUpEndsBeforeTheLoginWhenTheDatabaseCannotBeUsed)
{
    // Each row damages one thing that start-up needs from the settings or the database. It must
    // then end before the login appears, with a message, exit code 1 and an untouched change log.
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* message;
    };
    // The message is compared in part only. With the settings file gone even the language is
    // unknown, so that row looks for the name of the missing key, which does not get translated.
    const Case cases[] = {
        {"no Settings.ini", [this] { QFile::remove(m_appDir.filePath(QStringLiteral("Settings.ini"))); },
         // without Settings.ini the language is its default, Russian: the key's name is in both
         "([Connection] ConnectionString)"},
        {"missing database file",
         [this] {
             m_appDir.writeFile(QStringLiteral("Settings.ini"),
                                  "[Connection]\nConnectionString=Provider=SQLite;Data Source=missing.db\n"
                                  "[Localization]\nLanguage=english\n");
         },
         "Cannot connect to the database"},
        {"another version",
         [this] {
             QSqlQuery(m_db.connection().database()).exec(QStringLiteral("UPDATE cm_Version SET version = 9.5"));
         },
         "Wrong database version"},
        {"another type",
         [this] {
             QSqlQuery(m_db.connection().database()).exec(QStringLiteral("UPDATE cm_Version SET type = 2"));
         },
         "Wrong database type"},
    };
    // the version row as the schema wrote it (its type differs between the engines)
    QSqlQuery version(m_db.connection().database());
    // The original values are read as they are and bound again later, which avoids writing their
    // type or format into the test.
    ASSERT_TRUE(version.exec(QStringLiteral("SELECT version, type FROM cm_Version")) && version.next());
    QSqlQuery restoreVersion(m_db.connection().database());
    restoreVersion.prepare(QStringLiteral("UPDATE cm_Version SET version = :v, type = :t"));
    restoreVersion.bindValue(QStringLiteral(":v"), version.value(0));
    restoreVersion.bindValue(QStringLiteral(":t"), version.value(1));
    // Ends the read, so that the open result does not stand in the way of the updates that follow.
    version.finish();
    const QByteArray settings = "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                                + "\n[Localization]\nLanguage=english\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file and the version are put back before each case is prepared, so the damage of one
        // row does not reach the next.
        m_appDir.writeFile(QStringLiteral("Settings.ini"), settings);
        restoreVersion.exec();
        c.prepare();
        // If a login came after all it would be cancelled, so the run ends and the count of logins
        // reports it.
        ModalDriver driver([](TfrmLogin& login) { login.reject(); });
        TProgramObjects objects;
        EXPECT_FALSE(runStartup(objects));
        EXPECT_EQ(driver.logins, 0);
        EXPECT_THAT(driver.messages.join(u'\n').toStdString(), HasSubstr(c.message));
        EXPECT_TRUE(driver.underProgress.isEmpty()) << driver.underProgress.join(u' ').toStdString();
        EXPECT_EQ(frmMain->StartupExitCode(), 1);
        EXPECT_FALSE(frmMain->isVisible());
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ChangeLog")), 0);
    }
}

TEST_F(ProgramStartupTest, WithoutTheDictionaryTheProgramStartsWithUntranslatedTexts)
{
    // Takes away the file with the translations. Start-up has to go on with the untranslated texts
    // instead of stopping.
    QFile::remove(m_appDir.filePath(QStringLiteral("VantorellCRM.mld")));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    EXPECT_TRUE(runStartup(objects));
    EXPECT_TRUE(frmMain->StartupFinished());
}

TEST_F(ProgramStartupTest, AnErrorAfterLoginIsShownAndTheProgramEndsCleanly)
{
    // the system settings cannot be read
    ASSERT_TRUE(QSqlQuery(m_db.connection().database()).exec(QStringLiteral("DROP TABLE cm_SysInfo")));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    EXPECT_FALSE(runStartup(objects));
    ASSERT_EQ(driver.messages.size(), 1);
    // Compared in lower case, because the error text of the database may write the table name in a
    // different case.
    EXPECT_THAT(driver.messages.at(0).toLower().toStdString(), HasSubstr("cm_sysinfo"));
    EXPECT_TRUE(driver.underProgress.isEmpty()) << driver.underProgress.join(u' ').toStdString();
    // An error after the login also ends with code 1, and neither the main window nor the progress
    // window may be left on the screen.
    EXPECT_EQ(frmMain->StartupExitCode(), 1);
    EXPECT_FALSE(frmMain->StartupFinished());
    EXPECT_FALSE(frmMain->isVisible());
    EXPECT_FALSE(frmProgress->isVisible());
}

TEST_F(ProgramStartupTest, AnEmptyUserListSaysThePasswordIsIncorrect)
{
    // With no contact marked as a worker, the list of users in the login is empty.
    QSqlQuery(m_db.connection().database()).exec(QStringLiteral("UPDATE cm_Contact SET isWorker = 0"));
    ModalDriver driver([](TfrmLogin& login) {
        QTimer::singleShot(0, &login, [&login] {
            EXPECT_EQ(login.edtUser()->count(), 0);
            // An empty password for no user at all gets the same message as a wrong password.
            // Cancel then ends the login.
            typePassword(QString())(login);
            QTimer::singleShot(50, &login, [&login] { login.btnCancel()->click(); });
        });
    });
    TProgramObjects objects;
    EXPECT_FALSE(runStartup(objects));
    EXPECT_EQ(driver.messages, QStringList{QStringLiteral("The password is incorrect.")});
}

TEST_F(ProgramStartupTest, InRussianNoMenuOrSectionButtonShowsEnglishOrARawKey)
{
    // Writes the whole settings file again, with the connection of the test database and Russian
    // as the language, before start-up reads it.
    m_appDir.writeFile(QStringLiteral("Settings.ini"), "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                                                           + "\n[Localization]\nLanguage=russian\n");
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    const Dictionary& dictionary = Dictionary::instance();
    ASSERT_EQ(dictionary.language(), int(Dictionary::Russian));

    // a text is wrong when it is a key with another English text (a raw key),
    // a source text with another Russian one, or has no Russian letter and is
    // not its own Russian text ("English" in the language menu)
    QStringList wrong;
    int checked = 0;
    // Takes the shown text without the & that marks the shortcut letter, and looks it up in both
    // languages. The text "Company", for instance, would be wrong in the Russian menu, as it has
    // no Cyrillic letter and is not its own Russian translation.
    auto check = [&](const QString& where, const QString& shown) {
        QString text = shown;
        text.remove(u'&');
        if (text.isEmpty())
            return;
        ++checked;
        // A lookup may find nothing. A missing Russian text counts as different from the shown
        // one, so a text without Cyrillic letters that the dictionary does not know is reported
        // too.
        const auto english = dictionary.text(text, Dictionary::English);
        const auto russian = dictionary.text(text, Dictionary::Russian);
        const bool cyrillic = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
            return c.script() == QChar::Script_Cyrillic;
        });
        if ((english && *english != text) || (russian && *russian != text) || (!cyrillic && russian != text))
            wrong << QStringLiteral("%1: \"%2\"").arg(where, text);
    };
    // Goes through the submenus at any depth and builds a path from the names, so a wrong text can
    // be found in the menu. It is a std::function because the lambda has to call itself.
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            const QString here = path + u'/' + (a->objectName().isEmpty() ? a->text() : a->objectName());
            check(here, a->text());
            if (a->menu())
                walk(a->menu(), here);
        }
    };
    for (QAction* top : frmMain->menuBar()->actions()) {
        check(top->menu() ? top->menu()->objectName() : top->objectName(), top->text());
        if (top->menu())
            walk(top->menu(), top->menu()->objectName());
    }
    for (QAction* button : frmMain->sectionBar()->actions())
        if (!button->objectName().isEmpty() && button->objectName() != QLatin1String("dxLogoContainer"))
            check(button->objectName(), button->text());
    // The dictionary is one object for the whole process, so the language is set back for the
    // tests that run after this one.
    Dictionary::instance().setLanguage(Dictionary::English);
    // Makes sure that the walk reached the menus; with few or no texts checked, an empty list of
    // errors would say nothing.
    EXPECT_GT(checked, 80);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

TEST_F(ProgramStartupTest, TheContactCardOfOtherCommandsOpensPresetAndCountsOnlyWhenConfirmed)
{
    // Another part of the program asks for a new contact through the handler registered under a
    // name. The return value must tell a confirmed card from a cancelled one, as the caller goes
    // on with the new contact only then.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QStringList shownNames;
    driver.onOther = [&](QWidget* modal) {
        auto* card = qobject_cast<TfrmContactEdit*>(modal);
        if (!card) {
            modal->close();
            return;
        }
        shownNames << card->edtName()->text();
        card->btnOK()->click();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    // the Contacts section was never opened: the handler makes it without asking
    const TNewRecordHandler card = FindNewRecordHandler(QStringLiteral("Contact"));
    ASSERT_TRUE(card);
    // The preset values are passed as pairs of field name and value. Confirming the card without
    // typing shows that they reached both the card and the stored row.
    ASSERT_TRUE(card({{QStringLiteral("Name"), QStringLiteral("Berg Anna")},
                      {QStringLiteral("EMailAddress1"), QStringLiteral("anna@alpha.example")}}))
        << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(shownNames, QStringList{QStringLiteral("Berg Anna")});
    const qint64 added = count(QStringLiteral("SELECT id FROM cm_Contact WHERE Name = 'Berg Anna'"));
    ASSERT_GT(added, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Contact WHERE EMailAddress1 = 'anna@alpha.example'")), 1);
    // the confirmed card leaves the new contact current, where the caller reads its id
    EXPECT_EQ(dmMain->cdContact().fieldByName(QStringLiteral("id")).asInteger(), added);

    // a cancelled card stores nothing and says so (the driver answers a
    // window once, so this showing of the same card is answered here)
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Stops the timer before rejecting, because closing the card runs the event loop again.
        if (auto* c = qobject_cast<TfrmContactEdit*>(QApplication::activeModalWidget())) {
            shownNames << c->edtName()->text();
            watch.stop();
            c->reject();
        }
    });
    watch.start(10);
    EXPECT_FALSE(card({{QStringLiteral("Name"), QStringLiteral("Never stored")}}));
    EXPECT_EQ(shownNames.size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM cm_Contact WHERE Name = 'Never stored'")), 0);
    // The cancelled card must not leave the contacts in edit mode.
    EXPECT_FALSE(dmMain->cdContact().isEditing());
}

TEST_F(ProgramStartupTest, TheLibraryButtonOpensTheItemsWithTheirTypeAndTheCardWantsOnlyAType)
{
    // Covers the list and its columns, the pages, a new item through its card, the rights on an
    // item and the dictionary of types. One item has a type and one has none, so both the join and
    // the missing reference are seen.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    ASSERT_NE(dmLibrary, nullptr);
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_LibraryType (Name) VALUES ('Manual')")));
    // The item takes its type from the only row of the types table. The second item below is
    // stored without one.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_LibraryItem (Name, Code, KeyWords, LibraryType_id) "
                                           "SELECT 'Press guide', 'PG-1', 'press, safety', id FROM cm_LibraryType")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_LibraryItem (Name, Code) VALUES ('Loose note', 'LN')")));

    frmMain->sectionButton(QStringLiteral("bLibrary"))->trigger();
    auto* library = qobject_cast<TfmLibrary*>(frmMain->CurrentSection());
    ASSERT_NE(library, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(library->isVisible());
    EXPECT_EQ(library->KeyPrefix(), QStringLiteral("Library\\%1\\").arg(m_adminId));
    EXPECT_EQ(library->GetCaption(), QStringLiteral("Library"));
    TfmSectionData* data = library->Data();
    ASSERT_TRUE(data->GetDataSet().isActive());
    ASSERT_EQ(data->GetDataSet().recordCount(), 2);
    // name, code, key words, type, in that order; the type's id is read but not shown
    DataGrid& grid = data->GetGrid();
    const int name = grid.columnOfField(QStringLiteral("Name"));
    const int code = grid.columnOfField(QStringLiteral("Code"));
    const int words = grid.columnOfField(QStringLiteral("KeyWords"));
    const int type = grid.columnOfField(QStringLiteral("LibraryTypeName"));
    ASSERT_TRUE(name >= 0 && code >= 0 && words >= 0 && type >= 0);
    // The order on the screen can differ from the order of the columns in the model, so the visual
    // positions are compared.
    const auto visual = [&grid](int column) { return grid.visualIndex(column); };
    EXPECT_LT(visual(name), visual(code));
    EXPECT_LT(visual(code), visual(words));
    EXPECT_LT(visual(words), visual(type));
    // A negative result means that the grid has no such column, although the dataset reads the
    // field for its own use.
    EXPECT_LT(grid.columnOfField(QStringLiteral("LibraryType_id")), 0);
    ASSERT_TRUE(data->Locate(QStringLiteral("Name"), QStringLiteral("Press guide")));
    EXPECT_EQ(data->GetFieldValue(QStringLiteral("LibraryTypeName")).toString(), QStringLiteral("Manual"));
    EXPECT_EQ(data->GetFieldValue(QStringLiteral("KeyWords")).toString(), QStringLiteral("press, safety"));
    ASSERT_TRUE(data->Locate(QStringLiteral("Name"), QStringLiteral("Loose note")));
    EXPECT_TRUE(data->GetFieldValue(QStringLiteral("LibraryTypeName")).isNull()) << "an item without a type stays listed";

    // the pages, in their order; additional information shown first
    QStringList pages;
    for (int i = 0; i < library->pcDetails()->tabCount(); ++i)
        pages << library->pcDetails()->pageOfTab(i)->objectName();
    // Compares the tabs from the files page onwards and leaves open what stands before it.
    EXPECT_EQ(pages.mid(pages.indexOf(QStringLiteral("tsFiles"))),
              (QStringList{"tsFiles", "tsDescription", "tsAccess", "tsAddInfo"}));
    EXPECT_EQ(library->GetActiveDetailsPage(), library->DetailsPanel()->Page(QStringLiteral("tsAddInfo")));

    // a type added in the dictionary after the section opened is offered; an
    // item is saved with a type alone, never without one
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_LibraryType (Name) VALUES ('Standard')")));
    QStringList offered;
    QString caption;
    // Number of messages after the first OK. The value -1 stays if the card never opened, which is
    // different from an OK that was accepted without a message.
    int boxesAtFirstOK = -1;
    // The first OK is pressed without a type and must be refused, leaving the card open. Then the
    // type alone is chosen and OK is pressed again, so the card is left with no name at all.
    driver.onOther = [&](QWidget* window) {
        auto* card = qobject_cast<TfrmLibraryEdit*>(window);
        if (!card) {
            window->close();
            return;
        }
        caption = card->windowTitle();
        auto* types = card->AddInfo()->findChild<QComboBox*>(QStringLiteral("edtSubjectType"));
        for (int i = 0; i < types->count(); ++i)
            offered << types->itemText(i);
        card->btnOK()->click();
        boxesAtFirstOK = int(driver.messages.size());
        types->setCurrentIndex(types->findText(QStringLiteral("Standard")));
        card->btnOK()->click();
    };
    data->AddRecord(false);
    EXPECT_EQ(caption, QStringLiteral("Add new library item"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Standard"))) << offered.join(u',').toStdString();
    ASSERT_EQ(boxesAtFirstOK, 1);
    EXPECT_THAT(driver.messages.first().toStdString(), HasSubstr("'Library type'"));
    driver.messages.clear();
    // Finds the new item by its type and its empty name. coalesce treats NULL and an empty text
    // alike, as either may be stored for a field that was left blank.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_LibraryItem i join cm_LibraryType t on t.id = "
                                   "i.LibraryType_id where t.Name = 'Standard' and coalesce(i.Name, '') = ''")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_LibraryItem")), 3);

    // the files and access of an item follow the user's write right on it,
    // not the section's read-only switch; description and additional
    // information follow the switch too
    ASSERT_TRUE(data->Locate(QStringLiteral("Name"), QStringLiteral("Press guide")));
    library->SetReadOnly(true);
    // Activates a page and returns its sheet, so that its content can be looked for there. Showing
    // the page is what makes the content or brings it up to date.
    const auto show = [&](const char* key) {
        library->SetActiveDetailsPage(library->DetailsPanel()->Page(QString::fromLatin1(key)));
        return library->DetailsPanel()->Page(QString::fromLatin1(key));
    };
    TWebTabSheet* files = show("tsFiles");
    ASSERT_NE(files->findChild<TfmFile*>(), nullptr);
    EXPECT_TRUE(files->findChild<TfmFile*>()->Editable);
    TWebTabSheet* access = show("tsAccess");
    ASSERT_NE(access->findChild<TfmSubjectRights*>(), nullptr);
    EXPECT_TRUE(access->findChild<TfmSubjectRights*>()->Editable);
    show("tsDescription");
    ASSERT_NE(SharedRichFrame, nullptr);
    // The description uses one rich text frame shared between places, so it is reached through the
    // global pointer and has to be shown again before its state is checked.
    EXPECT_TRUE(SharedRichFrame->isReadOnly());
    library->SetReadOnly(false);
    show("tsDescription");
    EXPECT_FALSE(SharedRichFrame->isReadOnly());

    // another user, without a right on the item
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker, IsAdmin) VALUES ('Clerk', 1, 0)")));
    const int clerk = count(QStringLiteral("select id from cm_Contact where Name = 'Clerk'"));
    // Replaces the logged-in user by writing the globals directly, without a second login. The
    // list is read again so that the rights are those of the clerk, and the page is told that its
    // record has changed.
    CurrentUserID = clerk;
    CurrentUserIsAdmin = false;
    data->RefreshData();
    ASSERT_TRUE(data->Locate(QStringLiteral("Name"), QStringLiteral("Press guide")));
    library->RecordChanged();
    show("tsFiles");
    EXPECT_FALSE(files->findChild<TfmFile*>()->Editable);
    show("tsAccess");
    EXPECT_FALSE(access->findChild<TfmSubjectRights*>()->Editable);
    // Both globals are put back, since the rest of the test and the closing of the section work as
    // the administrator.
    CurrentUserID = m_adminId;
    CurrentUserIsAdmin = true;
    library->SetActiveDetailsPage(library->DetailsPanel()->Page(QStringLiteral("tsAddInfo")));

    // the library types' dictionary from the Dictionaries menu, on the module's list
    QStringList opened;
    driver.onOther = [&](QWidget* window) {
        opened << window->objectName();
        dismissWindow(window);
    };
    QAction* types = frmMain->Command(QStringLiteral("Library types"));
    ASSERT_NE(types, nullptr);
    types->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_TRUE(dmLibrary->cdLibraryType().isActive());
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

TEST_F(ProgramStartupTest, TheSiteOpensTheSettingsAddressFirstAndTheCompaniesAndDescriptionsOpenTheirLinksInIt)
{
    // Serves a few pages from the local machine and keeps a list of the requests, so the browser
    // needs no outside network and the number of loads can be checked.
    LoopbackSite site;
    // The home address is read from the settings at start-up, so the file with the address of the
    // local site has to be written before.
    m_appDir.writeFile(QStringLiteral("Settings.ini"),
                       "[Connection]\nConnectionString=" + m_db.connectionString().toUtf8()
                           + "\n[Localization]\nLanguage=english\n[UserInfo]\nurl=" + site.url("/").toUtf8() + "\n");
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();

    frmMain->sectionButton(QStringLiteral("bSite"))->trigger();
    auto* frame = qobject_cast<TfmSite*>(frmMain->CurrentSection());
    ASSERT_NE(frame, nullptr) << driver.messages.join(u'\n').toStdString();
    // Waits for the title of the page shown, which changes when the load has come far enough. The
    // address alone could already have changed before anything was displayed.
    const auto titled = [frame](const char* title) {
        return QTest::qWaitFor([&] { return frame->EmbeddedWB()->title() == QLatin1String(title); }, 20000);
    };
    ASSERT_TRUE(titled("Home"));
    EXPECT_EQ(frame->edtLocation()->text(), site.url("/"));
    EXPECT_EQ(frame->Caption(), QStringLiteral("Site"));
    EXPECT_TRUE(frame->IsCurrentSection());

    // later clicks keep the page shown
    frame->Navigate(site.url("/second"));
    ASSERT_TRUE(titled("Second"));
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    EXPECT_FALSE(frame->IsCurrentSection());
    frmMain->sectionButton(QStringLiteral("bSite"))->trigger();
    EXPECT_EQ(frmMain->CurrentSection(), frame);
    EXPECT_EQ(frame->EmbeddedWB()->title(), QStringLiteral("Second"));
    EXPECT_EQ(frame->edtLocation()->text(), site.url("/second"));
    // a load the showing started comes before the next one: once that next
    // one has ended, the page before it is still the second
    QWebEnginePage* page = frame->EmbeddedWB()->page();
    // Created before the navigation, so that the signal cannot be missed.
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    frame->Navigate(site.url("/moved"));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(finished.last().at(0).toBool());
    // If showing the section had started a load of its own, that page would now stand in the
    // history between the second page and this one.
    EXPECT_EQ(page->history()->backItem().url().toString(), site.url("/second"));
    // The start page was asked for once, at the first opening, and not again when the section was
    // shown a second time.
    EXPECT_EQ(site.requested.count(QStringLiteral("/")), 1);

    // "Go to site..." of the Companies section
    QSqlQuery insert(m_db.connection().database());
    // The scheme is cut from the first address so that a bare host with a port is stored. The
    // second company has a local file as its address, which the browser is expected to refuse.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name, WEBAddress) VALUES ('Alpha', '%1'), "
                                           "('Local', 'file:///etc/hostname')")
                                .arg(QString(site.url("/")).replace(QLatin1String("http://"), QString()))));
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    // The companies were inserted after the program had started, so the list is read again by
    // force before one is located.
    companies->RefreshCompanyList(true);
    ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("Name"), QStringLiteral("Alpha")));
    companies->GotoSite();
    EXPECT_EQ(frmMain->CurrentSection(), frame);
    ASSERT_TRUE(titled("Home")) << "a bare host is a web address";

    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    ASSERT_TRUE(dmMain->cdCompany().locate(QStringLiteral("Name"), QStringLiteral("Local")));
    companies->GotoSite();
    // the refusal may come once the browser has turned the address down
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.messages.isEmpty(); }, 30000));
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_THAT(driver.messages.first().toStdString(), HasSubstr("file:///etc/hostname"));
    driver.messages.clear();
    // The message alone is not enough: the browser must not be at the local file either.
    EXPECT_FALSE(frame->EmbeddedWB()->url().toString().startsWith(QLatin1String("file:")));

    // a link clicked in a description, also while the Site is shown
    TfrmRich rich;
    // The editor stands by itself and the click is imitated by its signal, so the link has to
    // reach the Site section through the program's general handling of links.
    Q_EMIT rich.editor()->linkActivated(QUrl(site.url("/second")));
    EXPECT_EQ(frmMain->CurrentSection(), frame);
    ASSERT_TRUE(titled("Second"));
    Q_EMIT rich.editor()->linkActivated(QUrl(site.url("/")));
    ASSERT_TRUE(titled("Home"));
    EXPECT_EQ(frame->edtLocation()->text(), site.url("/"));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

TEST_F(ProgramStartupTest, TheDocumentsButtonOpensTheDocumentsWithTheirPagesAndTheRecordsShowTheirDocuments)
{
    // Goes through the documents' list with its period, the pages, links between documents, new
    // documents made for a project and the documents tab in the other sections. The handler
    // answers the picker and the editor wherever they come up.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    QStringList opened;
    driver.onOther = [&](QWidget* window) {
        opened << window->objectName();
        if (auto* picker = qobject_cast<TfrmSelectDocuments*>(window)) {
            // The picker is limited to a period as well. Switching that off brings in the document
            // from 2001, so selecting everything takes all three documents.
            picker->SectionFrame()->SetPeriodEnabled(false);
            picker->SectionFrame()->Data()->GetGrid().selectAll();
            picker->SectionFrame()->btnOk()->click();
        } else if (auto* editor = qobject_cast<TfrmDocumentEdit*>(window)) {
            // Fills in the name through the dataset and confirms, which is all that a new document
            // needs besides what is preset.
            editor->GetDataSet().fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("For the project"));
            editor->btnOK()->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(window)) {
            dialog->reject();
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    ASSERT_NE(dmDocuments, nullptr);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_DocumentType (Name) VALUES ('Contract')")));
    const qint64 type = count(QStringLiteral("select max(id) from cm_DocumentType"));
    // The start state belongs to the new type; a document of this type is expected to begin in it.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_DocumentState (DocumentType_id, Name, Color, IsStart) "
                                           "VALUES (%1, 'Draft', 255, 1)").arg(type)));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker) VALUES ('Client', 0)")));
    const qint64 client = count(QStringLiteral("select max(id) from cm_Contact"));
    // Two documents of today and one from 2001. The first and the last belong to the client, which
    // gives the later counts: two for today and two for the client.
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Document (Name, DocumentType_id, DocumentDate, Contact_id) "
                                           "VALUES ('Lease', %1, '%2 10:00:00', %3), ('Offer', %1, '%2 11:00:00', "
                                           "NULL), ('Old', %1, '2001-01-01 00:00:00', %3)")
                                .arg(type).arg(today).arg(client)));

    QAction* button = frmMain->sectionButton(QStringLiteral("bDocuments"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    auto* documents = qobject_cast<TfmDocument*>(frmMain->CurrentSection());
    ASSERT_NE(documents, nullptr) << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(documents->isVisible());
    EXPECT_EQ(documents->KeyPrefix(), QStringLiteral("Documents\\%1\\").arg(m_adminId));
    EXPECT_EQ(documents->GetDocumentData().GetDataSet().recordCount(), 2) << "today's documents";
    EXPECT_EQ(documents->edDocumentType()->count(), 3) << "all documents, the reference invoice and the contract";
    EXPECT_FALSE(documents->pnlDocuments()->isHidden());

    // the pages are made when first shown, for the current document
    const qint64 current = documents->Data()->GetCurrentId();
    documents->SetActiveDetailsPage(documents->DetailsPanel()->Page(QStringLiteral("tsSignatures")));
    ASSERT_NE(documents->SignaturesPage(), nullptr);
    EXPECT_EQ(documents->SignaturesPage()->DocumentId(), current);
    documents->SetActiveDetailsPage(documents->DetailsPanel()->Page(QStringLiteral("tsProducts")));
    ASSERT_NE(documents->ProductsPage(), nullptr);
    EXPECT_EQ(documents->ProductsPage()->SubjectId(), current);
    documents->SetActiveDetailsPage(documents->DetailsPanel()->Page(QStringLiteral("tsDocuments")));
    TfmLinkedDocuments* linked = documents->DocumentsPage();
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->SubjectId(), current);
    // Add links what the picker chose: the two other documents (the current one refused)
    linked->AddRecord(false);
    // The picker returned three documents. The current one cannot be linked to itself and gives
    // the message checked below, so two links are stored.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentInDocument where Subject_id = %1").arg(current)), 2);
    EXPECT_EQ(linked->GetDataSet().recordCount(), 2);
    EXPECT_EQ(opened.first(), QStringLiteral("frmSelectDocuments"));
    ASSERT_EQ(driver.messages.size(), 1);
    EXPECT_THAT(driver.messages.first().toStdString(), HasSubstr("itself"));
    driver.messages.clear();

    // another section opens a document outside the period: the period widens
    const qint64 old = count(QStringLiteral("select id from cm_Document where Name = 'Old'"));
    ASSERT_TRUE(frmMain->OpenDocuments(int(old), {}, {}));
    EXPECT_EQ(documents->Data()->GetCurrentId(), old);
    // The beginning of the period was moved back to the day of the requested document, since it
    // would not be in the list otherwise.
    EXPECT_EQ(documents->GetPeriodFrom(), QDate(2001, 1, 1));

    // "Create Document" and a project's new document, through the command and the core's seam
    ASSERT_TRUE(bool(FindMainCommand(QStringLiteral("Create Document"))));
    const TNewRecordHandler newDocument = FindNewRecordHandler(QStringLiteral("Document"));
    ASSERT_TRUE(bool(newDocument));
    // Chooses the type in the section first, so that the new document is made as a contract and
    // takes that type's start state.
    documents->SetDocumentType(int(type));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_SaleType (Name) VALUES ('Deal')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Sale (Name, SaleType_id, StartDate, CloseByDate, "
                                           "CurrencyRate, Amount) VALUES ('Deal 1', (SELECT max(id) FROM cm_SaleType), "
                                           "'%1 00:00:00', '%1 00:00:00', 1, 0)").arg(today)));
    const qint64 sale = count(QStringLiteral("select max(id) from cm_Sale"));
    // The project is passed as a preset field, and the true result says that the editor was
    // confirmed.
    EXPECT_TRUE(newDocument({{QStringLiteral("Sale_id"), sale}}));
    EXPECT_EQ(count(QStringLiteral("select Sale_id from cm_Document where Name = 'For the project'")), sale)
        << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select DocumentState_id from cm_Document where Name = 'For the project'")),
              count(QStringLiteral("select id from cm_DocumentState where Name = 'Draft'")));

    // a contact's documents tab lists his documents of any date
    frmMain->OpenContacts(int(client), -1);
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    TWebTabSheet* tab = contacts->DetailsPanel()->Page(QStringLiteral("tsDocument"));
    ASSERT_NE(tab, nullptr);
    contacts->pcDetail()->setActivePage(tab);
    auto* ofContact = dynamic_cast<TfmDocumentIn*>(contacts->DetailsPanel()->Content(QStringLiteral("tsDocument")));
    ASSERT_NE(ofContact, nullptr);
    EXPECT_EQ(ofContact->SubjectId(), client);
    // The client's documents are the one of today and the one from 2001, so the tab does not apply
    // the section's period. The document for the project has no contact and is not among them.
    EXPECT_EQ(ofContact->GetDataSet().recordCount(), 2);
    contacts->pcDetail()->setActivePage(contacts->DetailsPanel()->Page(QStringLiteral("tsPersonGroup")));

    // the companies' history, the projects and the campaigns have the tab as well
    for (const char* section : {"bCompany", "bSales", "bMarketing"}) {
        SCOPED_TRACE(section);
        frmMain->sectionButton(QString::fromLatin1(section))->trigger();
        // The three sections have different classes and each hands out its panel by itself, so the
        // right cast is found by trying. A null pointer afterwards means that another section was
        // shown.
        TDetailsPanel* pages = nullptr;
        if (auto* c = qobject_cast<TfmCompany*>(frmMain->CurrentSection()))
            pages = c->DetailsPanel();
        else if (auto* s = qobject_cast<TfmSales*>(frmMain->CurrentSection()))
            pages = s->DetailsPanel();
        else if (auto* m = qobject_cast<TfmMarketing*>(frmMain->CurrentSection()))
            pages = m->DetailsPanel();
        ASSERT_NE(pages, nullptr);
        EXPECT_NE(pages->Page(QStringLiteral("tsDocument")), nullptr);
    }
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    documents->SetActiveDetailsPage(documents->GroupsPage());
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

TEST_F(ProgramStartupTest, AContactsEmailPageListsHisLinkedMessagesAndTheMessagePagesAreRegistered)
{
    // The administrator owns both messages, but a right to read is stored for one of them. The
    // contact's page must therefore list that one, although both are linked to him.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery sql(m_db.connection().database());
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_Contact (Name) VALUES ('Client')")));
    const qint64 client = count(QStringLiteral("select id from cm_Contact where Name = 'Client'"));
    const qint64 inbox = count(QStringLiteral("select id from cm_MailGroup where SysCode = 90"));
    for (const char* subject : {"Readable", "Hidden"})
        ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_MailMessage (group_id, owner_id, mark, messagetype, "
                                            "messagesubject) VALUES (%1, %2, 0, 462, '%3')")
                                 .arg(inbox)
                                 .arg(m_adminId)
                                 .arg(QLatin1String(subject))));
    const qint64 readable = count(QStringLiteral("select id from cm_MailMessage where messagesubject = 'Readable'"));
    const qint64 hidden = count(QStringLiteral("select id from cm_MailMessage where messagesubject = 'Hidden'"));
    // Only "Readable" gets a row with rights; "Hidden" is left without one.
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_admMessageRight (Subj_id, Contact_id, CanRead, CanWrite) "
                                        "VALUES (%1, %2, 1, 1)")
                             .arg(readable)
                             .arg(m_adminId)));
    for (const qint64 message : {readable, hidden})
        ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO cm_ContactInMessage (Subj_id, Message_id) VALUES (%1, %2)")
                                 .arg(client)
                                 .arg(message)));

    // the contact's e-mail page: the message he may read, read when the page is shown
    ASSERT_TRUE(frmMain->OpenContacts(int(client), -1));
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    TWebTabSheet* tab = contacts->DetailsPanel()->Page(QStringLiteral("tsEmail"));
    ASSERT_NE(tab, nullptr);
    contacts->pcDetail()->setActivePage(tab);
    auto* linked = dynamic_cast<TfmLinkedMessage*>(contacts->DetailsPanel()->Content(QStringLiteral("tsEmail")));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->LinkTable(), QStringLiteral("cm_ContactInMessage"));
    EXPECT_EQ(linked->RecordId(), client);
    // One of two linked messages is listed, and the id checked next shows that it is the one with
    // the right to read.
    ASSERT_EQ(linked->List()->recordCount(), 1);
    EXPECT_EQ(linked->List()->fieldByName(QStringLiteral("id")).asInteger(), readable);
    EXPECT_TRUE(linked->miShowMessage()->isEnabled());

    // the companies' history and the projects have the page, each on its own link table
    const QPair<const char*, const char*> others[] = {{"bCompany", "cm_CompanyInMessage"},
                                                      {"bSales", "cm_SaleInMessage"}};
    // The link table is what sets the page of a company apart from that of a project, as both use
    // the same class.
    for (const auto& [button, table] : others) {
        SCOPED_TRACE(button);
        frmMain->sectionButton(QString::fromLatin1(button))->trigger();
        auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
        ASSERT_NE(section, nullptr);
        ASSERT_NE(section->DetailsPanel(), nullptr);
        TWebTabSheet* page = section->DetailsPanel()->Page(QStringLiteral("tsEmail"));
        ASSERT_NE(page, nullptr);
        section->pcDetail()->setActivePage(page);
        auto* made = dynamic_cast<TfmLinkedMessage*>(section->DetailsPanel()->Content(QStringLiteral("tsEmail")));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->LinkTable(), QLatin1String(table));
    }

    // the E-mail section finds its detail pages in the registry, in their order
    QStringList keys;
    // Reads the registered pages in the order in which the registry gives them, which is the order
    // of the tabs.
    for (const TDetailPageFactory& page : RegisteredDetailPages(9))
        keys << page.Key;
    EXPECT_EQ(keys, (QStringList{"tsMessage", "tsCompany", "tsContact", "tsSales", "tsRights", "tsDocuments"}));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}


// The company card's form script runs long before the card is up: the Stop
// window comes, and meanwhile the user clicks another company in the list
// and the list's Delete button. Neither acts: the card shows the company it
// was opened for (or the new one), OK saves only that one, and Cancel stores
// nothing.
TEST_F(ProgramStartupTest, ACardWhoseFormScriptRunsLongStaysOnItsRecordWhateverIsClickedBehindIt)
{
    // The script of the card runs before the card can be used, and the list behind it can still be
    // clicked during that time. Four cases, editing and adding with both endings, check which
    // company the card holds and what is stored.
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    driver.answerShownAgain = true; // the section keeps its card for the next command
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_Company (Name) VALUES ('Alpha'), ('Beta'), ('Gamma')")));
    // The id of the company that the two edit cases are about. The card has to show it although
    // the user clicks another row in between.
    const int beta = count(QStringLiteral("select id from cm_Company where Name = 'Beta'"));
    InstalledStopWindow stopWindow;
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    // Saved under the name the card uses for its script, so it runs each time the card is shown.
    // The loop has no end of its own and is left through the Stop window.
    dmAddInfo->SaveScriptBody(companies->CompanyCard()->GetScriptObjectName(),
                              QStringLiteral("procedure OnFormShow; var i: Integer;\nbegin\n"
                                             "  while True do i := i + 1;\nend;"));

    // while the Stop window is up: a click on Gamma, one on Delete, then Stop
    bool clickedBehind = false;
    // Plays the user during the script. It starts with each case and is stopped after it, so it
    // does not click around between the cases.
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!stopWindow.isVisible() || clickedBehind)
            return;
        // Set before the clicks, because they run event handling in which the timer could fire
        // again.
        clickedBehind = true;
        clickGridRow(*companies->grdData(), QStringLiteral("Gamma"));
        QTest::mouseClick(companies->btnDelete(), Qt::LeftButton);
        QTest::mouseClick(stopWindow.stopButton(), Qt::LeftButton);
    });
    // What the card showed when it came up. An invalid or null id is expected for a new company.
    QVariant cardId;
    QString cardName;
    const char* answer = nullptr;
    const char* typed = nullptr;
    // Reached when the card is up, after the script was stopped. It first notes the record and the
    // name, then types and closes the card as the case demands.
    driver.onOther = [&](QWidget* window) {
        auto* card = qobject_cast<TfrmCompanyEdit*>(window);
        if (!card) {
            window->close();
            return;
        }
        cardId = card->MainDataSet()->fieldByName(QStringLiteral("id")).value();
        cardName = card->edtName->text();
        // The typed letters are then added behind the name, so that "Beta" becomes "BetaX" and is
        // not replaced by "X".
        QTest::keyClick(card->edtName, Qt::Key_End); // the focus selected the name
        QTest::keyClicks(card->edtName, QString::fromLatin1(typed));
        QTest::mouseClick(QLatin1String(answer) == QLatin1String("OK") ? card->btnOK() : card->btnCancel(),
                          Qt::LeftButton);
    };
    // The cases build on each other: each list of companies includes what the cases before it have
    // stored. After the second case the name is BetaX, and the last one adds Delta.
    const struct
    {
        const char* name;
        bool add;
        const char* answer;
        const char* typed;
        const char* stored; // the companies afterwards
    } cases[] = {
        {"edit, Cancel", false, "Cancel", "X", "Alpha|Beta|Gamma"},
        {"edit, OK", false, "OK", "X", "Alpha|BetaX|Gamma"},
        {"add, Cancel", true, "Cancel", "Delta", "Alpha|BetaX|Gamma"},
        {"add, OK", true, "OK", "Delta", "Alpha|BetaX|Delta|Gamma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        typed = c.typed;
        // Makes a known row current before the command: Beta for editing, and another company for
        // adding, whose data must not show up in the new card.
        clickGridRow(*companies->grdData(), c.add ? QStringLiteral("Alpha") : QStringLiteral("Beta"));
        if (!c.add) {
            ASSERT_EQ(companies->GetCurrentId(), beta);
        }
        clickedBehind = false;
        cardId = QVariant();
        cardName.clear();
        user.start();
        // Returns when the card has been closed, so everything can be checked straight away.
        QTest::mouseClick(c.add ? companies->btnNew() : companies->btnEdit(), Qt::LeftButton);
        user.stop();
        // Without the clicks behind the card, the case would not have tested anything.
        EXPECT_TRUE(clickedBehind) << "the Stop window never came";
        if (c.add) {
            EXPECT_TRUE(cardId.isNull()) << "the new company's card showed company " << cardId.toInt();
            // A new card starts with an empty name, neither that of the row before nor that of the
            // row clicked meanwhile.
            EXPECT_EQ(cardName, QString());
        } else {
            EXPECT_EQ(cardId.toInt(), beta);
            EXPECT_EQ(cardName, QStringLiteral("Beta"));
        }
        QSqlQuery names(m_db.connection().database());
        ASSERT_TRUE(names.exec(QStringLiteral("select Name from cm_Company order by Name")));
        QStringList stored;
        while (names.next())
            stored << names.value(0).toString();
        // Read from the database in order of name, so one comparison shows changed, missing and
        // additional companies.
        EXPECT_EQ(stored.join(u'|'), QLatin1String(c.stored));
        EXPECT_FALSE(dmMain->cdCompany().isEditing());
        EXPECT_TRUE(driver.messages.isEmpty()) << "the Delete behind the card asked: "
                                               << driver.messages.join(u'\n').toStdString();
    }
}


// The task editor opened by a state label of the Tasks section (the current
// task in that state) or by a double click on a task of the schedule, while
// the section's script for an edit runs long before it: meanwhile the user
// clicks the other task. The editor opens on the task the command was for,
// and only that one gets the state of the label.
TEST_F(ProgramStartupTest, TheTaskEditorOfAStateLabelOrTheScheduleStaysOnItsTaskWhileTheSectionScriptRuns)
{
    // Two ways lead to the editor, a state label in the list and a double click in the schedule.
    // In both the section's own script runs first, and the user chooses the other task during that
    // time.
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskState (Name, isStart, isFinish, Color) "
                                           "VALUES ('Open', 1, 0, 0), ('Waiting', 0, 0, 0)")));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The tasks are at 9 and at 14 o'clock, far enough apart to have separate places in the
    // schedule. The hour is written with two digits, so 9 becomes 09:00:00 as the date format
    // needs it.
    for (const auto& [name, hour] : {std::pair{"Call the bank", 9}, std::pair{"Visit the fair", 14}}) {
        ASSERT_TRUE(insert.exec(
            QStringLiteral("INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, EndDateTime, "
                           "isTask, isAppointment) VALUES ('%1', (SELECT max(id) FROM cm_TaskType), (SELECT id FROM "
                           "cm_TaskState WHERE Name = 'Open'), %2, '%3 %4:00:00', '%3 %5:00:00', 1, 1)")
                .arg(QString::fromLatin1(name))
                .arg(m_adminId)
                .arg(today)
                .arg(hour, 2, 10, QLatin1Char('0'))
                .arg(hour + 1, 2, 10, QLatin1Char('0'))))
            << insert.lastError().text().toStdString();
    }
    const int bank = count(QStringLiteral("select id from cm_Task where Name = 'Call the bank'"));
    const int fair = count(QStringLiteral("select id from cm_Task where Name = 'Visit the fair'"));
    // Both tasks start in this state. The check at the end counts them by it, as a cancelled
    // editor must leave the state alone.
    const int open = count(QStringLiteral("select id from cm_TaskState where Name = 'Open'"));
    const int waiting = count(QStringLiteral("select id from cm_TaskState where Name = 'Waiting'"));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    driver.answerShownAgain = true; // the section keeps its editor for the next command
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    InstalledStopWindow stopWindow;
    frmMain->sectionButton(QStringLiteral("bTask"))->trigger();
    auto* tasks = qobject_cast<TfmTask*>(frmMain->CurrentSection());
    ASSERT_NE(tasks, nullptr);
    TRBTimeView& schedule = *tasks->twTask();
    // where the schedule shows a task
    const auto itemAt = [&](int id) -> QPoint {
        for (int i = 0; i < schedule.Items().GetCount(); ++i) {
            TRBTimeViewItem* item = schedule.Items().GetItem(i);
            if (item->data() != id)
                continue;
            TRBTimeviewDay* day = schedule.DayOfDate(std::floor(item->startTime()));
            if (!day)
                return {};
            schedule.ScrollItemIntoView(item, day);
            return schedule.GetItemRect(*day, *item).center();
        }
        return {};
    };

    // the section's script for an edit runs until the user has clicked behind
    bool clickedBehind = false;
    // The script asks this function in its loop, so it runs for as long as the other task has not
    // been clicked. Nothing has to be stopped by force, and the command then goes on.
    tasks->GetScripter().registry().addFunction(QStringLiteral("ClickedBehind"), 0, 0,
                                                [&](const QVariantList&) { return QVariant(clickedBehind); });
    tasks->SetScriptText(QStringLiteral("procedure OnBeforeUpdate; var i: Integer;\nbegin\n"
                                        "  while not ClickedBehind do i := i + 1;\nend;"));
    bool onSchedule = false;
    QTimer user;
    user.setInterval(10);
    // Clicks the other task once the Stop window shows that the script has been running for a
    // while. The flag is set after the click, as it is what lets the script finish.
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!stopWindow.isVisible() || clickedBehind)
            return;
        if (onSchedule) {
            if (const QPoint at = itemAt(fair); !at.isNull())
                QTest::mouseClick(schedule.viewport(), Qt::LeftButton, {}, at);
        } else {
            clickGridRow(*tasks->grdData(), QStringLiteral("Visit the fair"));
        }
        clickedBehind = true;
    });
    QVariant editedId;
    QVariant editedState;
    // Notes the task and the state the editor holds and cancels it. The state is that of the open
    // editor, which has not been stored.
    driver.onOther = [&](QWidget* window) {
        auto* editor = qobject_cast<TfrmTaskEdit*>(window);
        if (!editor) {
            window->close();
            return;
        }
        editedId = editor->MainDataSet()->fieldByName(QStringLiteral("ID")).value();
        editedState = editor->MainDataSet()->fieldByName(QStringLiteral("TaskState_ID")).value();
        QTest::mouseClick(editor->btnCancel(), Qt::LeftButton);
    };

    const struct
    {
        const char* name;
        bool schedule;
    } cases[] = {{"a state label", false}, {"a double click on the schedule", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onSchedule = c.schedule;
        tasks->ShowSchedule(c.schedule);
        // Changing between list and schedule may take a moment, and a click made too early would
        // go to the wrong view.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tasks->ScheduleShown() == c.schedule; }, 5000));
        clickedBehind = false;
        // Emptied for each case; the wait below takes a valid id for an opened editor.
        editedId = editedState = QVariant();
        user.start();
        if (c.schedule) {
            const QPoint at = itemAt(bank);
            ASSERT_FALSE(at.isNull()) << "the schedule shows no item of the task";
            // The double click goes to the place of the first task, while the timer will click the
            // place of the second.
            QTest::mouseDClick(schedule.viewport(), Qt::LeftButton, {}, at);
        } else {
            clickGridRow(*tasks->grdData(), QStringLiteral("Call the bank"));
            ASSERT_EQ(tasks->GetCurrentId(), bank);
            // The labels of the states are made from the database and carry the state's id in
            // their names.
            auto* label = tasks->findChild<TWebStyleLabel*>(QStringLiteral("lblState%1").arg(waiting));
            ASSERT_NE(label, nullptr);
            QTest::mouseClick(label, Qt::LeftButton);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return editedId.isValid(); }, 20000)) << "no editor opened";
        user.stop();
        EXPECT_TRUE(clickedBehind) << "the Stop window never came";
        // The row clicked in between is the task at 14 o'clock; its id here would mean that the
        // editor had followed the list.
        EXPECT_EQ(editedId.toInt(), bank) << "the editor opened on another task than the one it was for";
        if (!c.schedule) {
            // In the first case the editor must already show the state of the label. The schedule
            // has no such choice, so there the state is not checked.
            EXPECT_EQ(editedState.toInt(), waiting);
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000));
        EXPECT_EQ(tasks->GetCurrentId(), bank);
        // Both tasks are still in the first state: the label's state was shown in the editor but
        // not saved, neither to the right task nor to the one clicked meanwhile.
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Task where TaskState_ID = %1").arg(open)), 2);
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    }
}

// A reminder never stands over a modal box it cannot click past: one shown
// when a box comes up steps away until the box is closed, and one that falls
// due while a box is up waits for it. Then its buttons answer real clicks.
TEST_F(ProgramStartupTest, AReminderWaitsForTheModalBoxInsteadOfCoveringIt)
{
    // A box that is modal blocks clicks on the reminder window, so the reminder has to be away for
    // as long as the box is open. The two cases differ in whether the reminder was up before the
    // box or falls due under it.
    QSqlQuery insert(m_db.connection().database());
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskType (Name) VALUES ('Call')")));
    ASSERT_TRUE(insert.exec(QStringLiteral("INSERT INTO cm_TaskState (Name, isStart, isFinish, Color) "
                                           "VALUES ('Open', 1, 0, 0)")));
    // A task of the administrator whose reminder lies in 2020 and is therefore due at once. It is
    // used again for the second case, because the first reminder is dismissed by then.
    const auto dueTask = [&] {
        ASSERT_TRUE(insert.exec(
            QStringLiteral("INSERT INTO cm_Task (Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                           "EndDateTime, AlarmDateTime, isTask, isAppointment) VALUES ('Call the bank', (SELECT "
                           "max(id) FROM cm_TaskType), (SELECT min(id) FROM cm_TaskState), %1, '2020-01-01 "
                           "10:00:00', '2020-01-01 11:00:00', '2020-01-01 09:00:00', 1, 0)")
                .arg(m_adminId)));
    };
    dueTask(); // due when the program starts
    QFile::copy(ProgramFile(QStringLiteral("Reminder.wav")), m_appDir.filePath(QStringLiteral("Reminder.wav")));
    ModalDriver driver(typePassword(QStringLiteral("first-run secret")));
    TProgramObjects objects;
    ASSERT_TRUE(runStartup(objects)) << driver.messages.join(u'\n').toStdString();
    TfrmReminder* reminder = TfrmReminder::Instance();
    ASSERT_NE(reminder, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reminder->isVisible(); }, 5000));
    // Counts the checks for due reminders. It lets the handler below wait for a check that took
    // place while the box was open.
    int ticks = 0;
    QObject::connect(dmTask, &TdmTask::alarmsDue, reminder, [&] { ++ticks; });

    const QString text = QStringLiteral("Total of the product plans: 1,000.00");
    bool coveredWhileUp = true;
    // Handles the box of this test by its text and leaves any other to the driver. The work is
    // deferred, so that it runs in the box's own loop while the box is open.
    driver.onMessage = [&](TMessageFormEx& box) {
        if (box.message() != text)
            return false;
        TWebStyleButton* ok = box.button(mbOK);
        QTimer::singleShot(0, &box, [&, ok] {
            // a reminder due now comes meanwhile (the timer's next tick)
            const int before = ticks;
            // Starts the alarm timer with one millisecond, so that the next check comes at once.
            // The count must rise before the reminder is looked at; otherwise its absence would
            // prove nothing.
            dmTask->tmrAlarm().start(1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > before; }, 5000));
            QCoreApplication::processEvents();
            // Worked out while the box is open and checked after it was closed. The expectation
            // that follows is stricter, as the reminder must not be visible at all.
            coveredWhileUp = reminder->isVisible() && reminder->frameGeometry().intersects(box.frameGeometry());
            EXPECT_FALSE(reminder->isVisible()) << "the reminder stands beside the box it cannot click past";
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        return true;
    };
    const struct
    {
        const char* name;
        bool shownBefore; // the reminder is up when the box comes
    } cases[] = {{"a box over a shown reminder", true}, {"a reminder due under a box", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.shownBefore) {
            // The second case stores a new reminder and hides the window, so that it falls due
            // only under the box.
            dueTask();
            TfrmReminder::HideReminders();
        }
        // Checks the starting position of the case, since both would look alike afterwards.
        ASSERT_EQ(reminder->isVisible(), c.shownBefore);
        // the box comes from a command of the main window
        QApplication::setActiveWindow(frmMain);
        // The box takes the active window as the one it belongs to, so the main window is made
        // active first and that is confirmed.
        ASSERT_EQ(QApplication::activeWindow(), frmMain);
        // Set back to the bad value, so that a handler that did not run shows up as a failure.
        coveredWhileUp = true;
        // Blocks until the handler has clicked OK, so the next line already looks at the result.
        ShowMessageDlg(text, mtInformation, MsgButtons::OK, 0);
        EXPECT_FALSE(coveredWhileUp);
        // the box is closed: the reminder is back, and its buttons work
        ASSERT_TRUE(QTest::qWaitFor([&] { return reminder->isVisible(); }, 5000));
        EXPECT_TRUE(reminder->btnCancel()->isEnabled());
        QTest::mouseClick(reminder->btnCancel(), Qt::LeftButton);
        // Dismissing the reminder with a real click clears its time in the database, which shows
        // that the button could be used again after the box.
        EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Task where AlarmDateTime is not null")), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reminder->isVisible(); }, 5000));
    }
    // One box for each case and no other message in between.
    EXPECT_EQ(driver.messages, (QStringList{text, text}));
}

} // namespace
} // namespace vcrm::test
