// A new database in either language is ready for work through the program's
// own windows, and an older database is brought up to date once at login.
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "app/ModalDriver.h"
#include "app/ProgramModules.h"
#include "../core/MessageBoxRecorder.h"
#include "controls/TWebStyleButton.h"
#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TfrmProgress.h"
#include "core/registry/MainCommandRegistry.h"
#include "customers/TfmCompany.h"
#include "customers/TfmContact.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/groups/TSectionFilters.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/groups/TfrmGroupEdit.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "mail/TdmEmail.h"
#include "mail/TfmEmail.h"
#include "mail/TfrmMailReceiver.h"
#include "platform/data/ClientDataSet.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/DataVersion.h"
#include "platform/filter/FilterBox.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "reports/ReportDefinitionFile.h"
#include "reports/TdmReport.h"
#include "reports/TfmReport.h"
#include "reports/TfmReportPreview.h"
#include "sales/TfrmSaleEdit.h"
#include "shell/ProgramBody.h"
#include "shell/StarterData.h"
#include "shell/StarterLookups.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "support/FakeKeyring.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "tasks/TfrmTaskEdit.h"
#include "documents/TdmDocuments.h"
#include "documents/TfmDocument.h"
#include "documents/TfrmDocumentEdits.h"
#include "documents/TfmDocumentData.h"
#include "documents/TfrmDocumentEdit.h"
#include "MailServers.h"

#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"
#include "support/BuildPaths.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QTreeView>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vcrm::test {
namespace {


// Each editor is opened through its command and answered inside the driver's callback with little
// more than a name, so types, priorities and states must come from the starter rows. The database
// is then queried for the saved rows, and afterwards for the language of the dictionaries, root
// groups, country and default scripts.
TEST_P(NewDatabase, ATaskAProjectAndADocumentAreSavedWithoutTouchingADictionary)
{
    ModalDriver driver(logIn);
    // Class names of the windows the callback has seen, in order of appearance. The command loop
    // waits on this list to learn that the right editor came up.
    QStringList editors;
    driver.onOther = [&](QWidget* window) {
        editors << QString::fromLatin1(window->metaObject()->className());
        if (auto* task = qobject_cast<TfrmTaskEdit*>(window)) {
            task->edtName->setPlainText(QStringLiteral("Call the supplier"));
            task->btnOK()->click();
        } else if (auto* sale = qobject_cast<TfrmSaleEdit*>(window)) {
            QTest::keyClicks(sale->edtName, QStringLiteral("First deal"));
            // the project type is picked from the starter types, as a user picks it
            auto* type = sale->findChild<QComboBox*>(QStringLiteral("edtSubjectType"));
            // An index below zero means that nothing is picked yet. Down then moves from -1 to the
            // first starter type, while a type the editor has already set is left alone.
            if (type && type->currentIndex() < 0) {
                type->setFocus();
                QTest::keyClick(type, Qt::Key_Down);
            }
            sale->btnOK()->click();
        } else if (auto* document = qobject_cast<TfrmDocumentEdit*>(window)) {
            auto* name = document->findChild<QLineEdit*>(QStringLiteral("edName"));
            // A failed ASSERT returns from the function it stands in, so here it ends the callback
            // and not the test. It also needs that function to return void, as this lambda does.
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, QStringLiteral("First invoice"));
            // the document's type is picked from the starter types; its start state follows
            QComboBox* type = document->edDocumentType();
            ASSERT_NE(type, nullptr);
            if (type->currentIndex() < 0) {
                type->setFocus();
                QTest::keyClick(type, Qt::Key_Down);
            }
            document->btnOK()->click();
        } else {
            // Windows other than the three editors are closed unanswered. Their class names are
            // still recorded above, so they show up in the failure texts.
            window->close();
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // The second of each pair is what metaObject()->className() returns, which carries the
    // namespace. Without "vcrm::" the comparison with the recorded names would not match.
    const std::pair<const char*, const char*> commands[] = {{"Create Task", "vcrm::TfrmTaskEdit"},
                                                            {"Create Opportunity", "vcrm::TfrmSaleEdit"},
                                                            {"Create Document", "vcrm::TfrmDocumentEdit"}};
    for (const auto& [command, editor] : commands) {
        SCOPED_TRACE(command);
        QAction* action = frmMain->Command(QString::fromLatin1(command));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        // The callback records an editor's name before it answers the editor. The wait below
        // therefore also asks that no modal window is active, or the next command could be
        // triggered while this editor is still open.
        action->trigger();
        // its editor came up and was answered
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return editors.contains(QLatin1String(editor)) && !QApplication::activeModalWidget(); }, 10000));
    }
    // the Projects section was never opened: it is asked for and opened, and
    // the new project is made in it (no question whether to go there)
    EXPECT_EQ(driver.messages, (QStringList{TranslateText(QStringLiteral("msgSalePageIsNotActive"))}))
        << driver.messages.join(u'\n').toStdString();
    for (const char* editor : {"vcrm::TfrmTaskEdit", "vcrm::TfrmSaleEdit", "vcrm::TfrmDocumentEdit"})
        EXPECT_TRUE(editors.contains(QLatin1String(editor))) << editor << " in " << editors.join(u' ').toStdString();
    // The callback typed nothing but the task's name. A type and a priority in the stored row show
    // that the editor took both from the starter dictionaries by itself.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Task where Name = 'Call the supplier' and Type_id is not "
                                   "null and Priority_id is not null")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Sale where Name = 'First deal' and SaleType_id is not null")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Document where Name = 'First invoice'")), 1);
    // the dictionaries and the root groups speak the database's language
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_TaskType where Name = '%1'").arg(text("Call", "Звонок"))), 1);
    // The text() helper picks its first argument for English and its second for Russian, so the
    // same query checks both runs of the test.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyGroup where IsRoot = 1 and Name = '%1'")
                        .arg(text("All companies", "Все компании"))),
              1);
    // a document state's colour is its text's: never white
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentState where Color = 16777215")), 0);
    // the one country is the language's own, named in it
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Country")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Country where Name = '%1'")
                        .arg(text("United Kingdom", "Россия"))),
              1);
    // the sections' default scripts are written in the database's language:
    // their comments, and their date as the language writes it
    QSqlQuery scripts(m_db.connection().database());
    ASSERT_TRUE(scripts.exec(QStringLiteral("select ScriptBody from cm_EditFormScript")));
    int defaults = 0;
    static const QRegularExpression kDate(GetParam() == Dictionary::Russian
                                              ? QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d")
                                              : QStringLiteral("\\d\\d/\\d\\d/\\d{4},? \\d\\d:\\d\\d"));
    while (scripts.next()) {
        const QString body = scripts.value(0).toString();
        // Scripts that do not begin with a line comment are not default ones and are passed over.
        // The counter checked after the loop keeps the test from passing when no script qualified
        // and the checks in the loop never ran.
        if (!body.startsWith(QLatin1String("// ")))
            continue;
        ++defaults;
        // Sections 0 to 2 split at the line feed are the first three lines of the script. The
        // title and the date are looked for in these and not in the code further down.
        const QString header = body.section(u'\n', 0, 2);
        EXPECT_TRUE(header.startsWith(QStringLiteral("// ") + text("Default Event Handler.", "Обработчик событий по умолчанию.")))
            << header.toStdString();
        EXPECT_TRUE(kDate.match(header).hasMatch()) << header.toStdString();
        EXPECT_FALSE(header.contains(u'}')) << header.toStdString();
        // Comparing two truth values checks both directions at once: the English sentence has to
        // be there in the English database and has to be missing in the Russian one.
        EXPECT_EQ(body.contains(QLatin1String("Procedure called when the section is created.")),
                  GetParam() == Dictionary::English);
    }
    EXPECT_GT(defaults, 0);
}

// A message stored beforehand must leave through a local SMTP sink and another must arrive from a
// local POP3 server, both set off by one click on the section's action. The rules and templates
// actions are then checked by the windows they open.
TEST_P(NewDatabase, TheEmailActionsSendAndReceiveAndOpenTheRulesAndTemplates)
{
    // Both servers have to run before the account is inserted, since the row takes the ports they
    // listen on.
    SmtpSink sink;
    DovecotServer pop(false);
    ASSERT_TRUE(pop.isRunning()) << pop.failure().toStdString();
    pop.addMessage("From: buyer@example.net\r\nTo: me@example.org\r\nSubject: An order\r\n\r\nTen boxes.\r\n");
    QSqlQuery account(m_db.connection().database());
    // The four question marks stand for the contact, the POP3 user name, the POP3 port and the
    // SMTP port, in that order. The addBindValue calls below fill them by position, so a column
    // moved here needs its bind call moved too.
    account.prepare(QStringLiteral(
        "INSERT INTO cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, pop3port, pop3tls, "
        "pop3security, pop3deleteflag, smtpserver, smtpport, smtptls, smtpsecurity, isdefault) VALUES "
        "(?, 'me@example.org', 'Me', '127.0.0.1', ?, ?, 0, 2, 0, '127.0.0.1', ?, 0, 2, 1)"));
    account.addBindValue(m_adminId);
    account.addBindValue(QString::fromLatin1(DovecotServer::kUser));
    account.addBindValue(pop.port());
    account.addBindValue(sink.port());
    ASSERT_TRUE(account.exec()) << account.lastError().text().toStdString();
    // The account just inserted is taken to have the highest id. That id ties the stored message
    // and the password to this account.
    const qint64 accountId = count(QStringLiteral("select max(id) from cm_MailAccount"));
    // The group is found by its SysCode and not by a fixed id. If there were no such group, the
    // select would give no row, no message would be stored, and the check for one sent message
    // would fail.
    exec(QStringLiteral("insert into cm_MailMessage (group_id, owner_id, mark, messagetype, account_id, "
                        "messagesubject, content) select id, %1, 0, 450, %2, 'Offer', 'Our offer' from cm_MailGroup "
                        "where SysCode = 35")
             .arg(m_adminId)
             .arg(accountId));
    // The recipient is attached to the message with the highest id, so this has to follow the
    // message's insert with no other message stored in between.
    exec(QStringLiteral("insert into cm_MailMessageRecipient (mailmessage_id, emailaddress, recipttype) "
                        "select max(id), 'buyer@example.net', 1 from cm_MailMessage"));

    ModalDriver driver(logIn);
    QStringList opened;
    driver.onOther = [&](QWidget* window) {
        opened << window->objectName();
        window->close();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // The inserted account row names no password. It is handed over here, after the startup and
    // before the click that makes the program log in to the POP3 server.
    dmEmail->SetAccountPassword(accountId, MailPasswordKind::Pop3, QString::fromLatin1(DovecotServer::kPassword));
    frmMain->sectionButton(QStringLiteral("E-mail"))->trigger();
    auto* email = qobject_cast<TfmEmail*>(frmMain->CurrentSection());
    ASSERT_NE(email, nullptr);
    QStringList captions;
    for (int i = 0; i < email->ActionsFrame()->GetActionCount(); ++i)
        captions << email->ActionsFrame()->GetAction(i)->Label()->text();
    EXPECT_EQ(captions.size(), 9) << captions.join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(text("Send and receive", "Отправить и получить")));

    click(*email, QStringLiteral("SENDRECEIVE"));
    // A window closed with deleteLater exists until its deferred delete event is handled. Handling
    // these events first lets a closed receiver window count as gone. The run has ended when there
    // is no such window or when the window itself says that it finished.
    const auto runEnded = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TfrmMailReceiver* w = MailReceiverWindow();
        return !w || w->finished();
    };
    ASSERT_TRUE(QTest::qWaitFor(runEnded, 30000));
    const QList<SmtpSink::Received> sent = sink.received(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].rcptTos, QStringList{"buyer@example.net"});
    // The incoming message is recognised by its subject and polled for up to ten seconds, so the
    // test does not depend on the row being there at the moment the run ends. A count of exactly
    // one also rules out a message stored twice.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return count(QStringLiteral("select count(*) from cm_MailMessage where messagesubject = 'An order'")) == 1; },
        10000));

    click(*email, QStringLiteral("RULES"));
    click(*email, QStringLiteral("TEMPLATES"));
    // The list has been filling since before the login. Two entries therefore mean the two
    // dictionaries and also that the callback got no window during the startup or the mail run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 10000)) << opened.join(u'|').toStdString();
    EXPECT_EQ(opened.size(), 2) << "the rules and the templates dictionaries";
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// One report goes through the whole round: its filters are opened, it is exported to a file,
// deleted from the table, and imported from the same file into another group. The file is then
// spoiled to see the message that the import gives.
TEST_P(NewDatabase, TheReportsActionsCustomiseAFilterAndExportAndImportAReport)
{
    ModalDriver driver(logIn);
    QStringList opened;
    driver.onOther = [&](QWidget* window) {
        opened << QString::fromLatin1(window->metaObject()->className());
        window->close();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bReport"))->trigger();
    auto* reports = qobject_cast<TfmReport*>(frmMain->CurrentSection());
    ASSERT_NE(reports, nullptr);
    // The actions work on the current record of this dataset, so the cursor is put on the bill
    // before the click.
    ASSERT_TRUE(dmReport->cdReport.locate(QStringLiteral("Code"), QStringLiteral("RPT_SALE_BILL")));

    // the filters of the bill: the warning is answered Yes, the filter dictionary opens
    {
        // The recorder lives for this block only. Its prepared Yes answers the warning here and
        // cannot answer a box that comes later in the test.
        MessageBoxRecorder boxes;
        boxes.answerWith({mbYes});
        click(*reports, QStringLiteral("FILTERS"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    }
    EXPECT_EQ(opened.size(), 1) << "the report filters dictionary";
    driver.messages.clear(); // the warning answered above

    const QString file = m_appDir.filePath(QStringLiteral("bill.rtp"));
    // The chooser replaces the file dialog for both export and import, so both use the same path.
    // It is set for the class and holds a reference to the local variable, so it has to be taken
    // out again before the test returns.
    TfmReport::SetFileChooser([&](bool, const QString&) { return file; });
    // The bill is located once more, so that the export does not depend on where the filter
    // dictionary left the cursor.
    ASSERT_TRUE(dmReport->cdReport.locate(QStringLiteral("Code"), QStringLiteral("RPT_SALE_BILL")));
    click(*reports, QStringLiteral("EXPORT"));
    EXPECT_EQ(ReportDefinitionFile::Load(file).Code, QStringLiteral("RPT_SALE_BILL"));
    // import goes into a group of its own, not the root; a code is never there twice
    exec(QStringLiteral("delete from cm_Report where Code = 'RPT_SALE_BILL'"));
    // The new group hangs under the root group, whose id the select supplies. It is written
    // straight to the table, which the open section does not notice; the group tree has to be
    // refreshed before the group can be located.
    exec(QStringLiteral("insert into cm_ReportGroup (Name, Parent_id, IsRoot) select 'Mine', id, 0 from cm_ReportGroup "
                        "where IsRoot = 1"));
    reports->N2()->trigger(); // "Refresh" of the group menu
    // The import puts the report into the group that is current in the tree. The key is read from
    // the database because the new group's id is not known beforehand.
    ASSERT_TRUE(reports->tlReportGroup()->locateKey(count(QStringLiteral("select id from cm_ReportGroup where Name = 'Mine'"))));
    click(*reports, QStringLiteral("IMPORT"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Report r join cm_ReportGroup g on g.id = r.ReportGroup_id "
                                   "where r.Code = 'RPT_SALE_BILL' and g.Name = 'Mine'")),
              1);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();

    // a damaged file: the command's own message, not a script's failure
    {
        // Truncating removes the exported report, so that no valid part of it is left behind the
        // new bytes. The file object is closed at the end of this block, which writes the bytes
        // out before the import reads them.
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a report at all");
    }
    click(*reports, QStringLiteral("IMPORT"));
    // An empty chooser is put back before the next assertion, which could end the test early and
    // leave the class holding a reference to a local variable that is gone.
    TfmReport::SetFileChooser({});
    ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
    EXPECT_EQ(driver.messages.at(0), TranslateText(QStringLiteral("msgReportFileForeign")))
        << driver.messages.at(0).toStdString();
}

// Every report of a new database, previewed with the mouse from the Reports
// section as it stands (the bill without a project): no text of it is cut
// by its frame. The bill's "no project" line was cut to its first line.
TEST_P(NewDatabase, EveryReportPreviewsWithNoTextCut)
{
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bReport"))->trigger();
    auto* reports = qobject_cast<TfmReport*>(frmMain->CurrentSection());
    ASSERT_NE(reports, nullptr);
    QStringList names;
    QSqlQuery q(m_db.connection().database());
    ASSERT_TRUE(q.exec(QStringLiteral("select Name from cm_Report order by Name")));
    while (q.next())
        names << q.value(0).toString();
    // An empty list would let the loop below run zero times and the test pass without a single
    // preview.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(reports, name); }, 10000));
        // Holding the previous report keeps its memory from being reused. A different pointer
        // afterwards is then sure to mean a newly prepared report, even when the same text comes
        // out.
        const std::shared_ptr<const PreparedReport> before = fmReportPreview->frPreview->report();
        QTest::mouseClick(reports->lblPreview(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fmReportPreview->frPreview->report() != before; }, 20000))
            << driver.messages.join(u'\n').toStdString();
        // The warnings are joined and compared with an empty text instead of being tested for
        // emptiness, so that a failure prints the warnings themselves.
        EXPECT_EQ(fmReportPreview->frPreview->report()->warnings.join(u'\n').toStdString(), "");
        // The row of the next report is clicked in the Reports section, so the program has to be
        // brought back there after each preview.
        frmMain->sectionButton(QStringLiteral("bReport"))->trigger();
    }
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Two cities with a company and a contact in each are written straight to the tables. The same
// steps then filter both sections by Kazan through their filter panels, and what belongs to Omsk
// has to disappear.
TEST_P(NewDatabase, CompaniesAndContactsFilterByCity)
{
    exec(QStringLiteral("insert into cm_Country (Name) values ('Russia')"));
    exec(QStringLiteral("insert into cm_City (Name, Country_id) select 'Kazan', id from cm_Country"));
    exec(QStringLiteral("insert into cm_City (Name, Country_id) select 'Omsk', id from cm_Country"));
    exec(QStringLiteral("insert into cm_Company (Name, City_id) select 'Volga Ltd', id from cm_City where Name = 'Kazan'"));
    exec(QStringLiteral("insert into cm_Company (Name, City_id) select 'Irtysh Ltd', id from cm_City where Name = 'Omsk'"));
    exec(QStringLiteral("insert into cm_Contact (Name, City_id) select 'Anna', id from cm_City where Name = 'Kazan'"));
    exec(QStringLiteral("insert into cm_Contact (Name, City_id) select 'Boris', id from cm_City where Name = 'Omsk'"));
    // The records are not made through the program, so the right to read and write them is
    // inserted by hand for the administrator who logs in. The select has no condition and covers
    // the companies in the table at this moment, so it has to run after their inserts.
    exec(QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_Company").arg(m_adminId));
    exec(QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_Contact").arg(m_adminId));
    const qint64 kazan = count(QStringLiteral("select id from cm_City where Name = 'Kazan'"));
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // Sets a single condition "city equals Kazan" on a section's panel, applies it with the mouse
    // and returns the names left in the list. It returns a value, so it cannot use ASSERT, which
    // needs a void function; it uses EXPECT and leaves by itself when the field is missing.
    const auto filterByCity = [&](TfmSectionFilterTemplate* panel, DataSet& list) {
        QStringList names;
        FilterBox& box = panel->Box();
        QString field;
        // The field is found by the caption the user reads, in the database's language, and so the
        // lambda need not know the field names of the two panels.
        for (const FilterField& f : box.model().fields())
            if (f.caption == text("City", "Город"))
                field = f.name;
        EXPECT_FALSE(field.isEmpty()) << "the panel offers the city";
        if (field.isEmpty())
            return names;
        const int row = box.addCondition(field);
        box.setOperator(row, FilterOperator::Equal);
        // The value is the id of the city, not its name. It was read before the login from the
        // rows inserted above.
        box.setValues(row, {kazan});
        QTest::mouseClick(&panel->btnApply(), Qt::LeftButton);
        for (list.first(); !list.eof(); list.next())
            names << list.fieldByName(QStringLiteral("Name")).asString();
        return names;
    };
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    // Of the two companies, Volga Ltd lies in Kazan and Irtysh Ltd in Omsk, so the first name
    // alone may be left.
    EXPECT_EQ(filterByCity(companies->FilterBox(), *companies->grdData()->dataSet()), QStringList{"Volga Ltd"});
    frmMain->sectionButton(QStringLiteral("bContact"))->trigger();
    auto* contacts = qobject_cast<TfmContact*>(frmMain->CurrentSection());
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(filterByCity(contacts->FilterBox(), *contacts->grdData()->dataSet()), QStringList{"Anna"});
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The starter document types name their first state alike (a contract's
// and an offer's «Черновик»). Where no type is known, the state filter lists
// each name once, and the name picked finds the documents of every type in
// that state; the document card offers its own type's states only.
TEST_P(NewDatabase, DocumentStatesAreListedOnceByNameAndByTheirTypeWhereItIsKnown)
{
    const QString draft = text("Draft", "Черновик");
    // Digits and colons are not format letters of QDate, so the time is copied as it stands. The
    // result is today's date at ten o'clock, in the form the inserts store.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
    // Each text holds a type code, a state and a document name between colons. "Offer:Draft:Pumps
    // offer" gives a document of type Offer in that type's draft state. The join on the type is
    // needed because two types have a state named Draft, and the name alone would insert the
    // document twice.
    for (const char* document : {"Contract:Draft:Lease", "Offer:Draft:Pumps offer", "Contract:Signed:Old lease"}) {
        const QStringList parts = QString::fromLatin1(document).split(u':');
        const QString state = parts[1] == QLatin1String("Draft") ? draft : text("Signed", "Подписан");
        exec(QStringLiteral("insert into cm_Document (Name, DocumentType_id, DocumentState_id, DocumentDate) "
                            "select '%1', t.id, s.id, '%2' from cm_DocumentType t join cm_DocumentState s on "
                            "s.DocumentType_id = t.id where t.Code = '%3' and s.Name = '%4'")
                 .arg(parts[2], today, parts[0], state));
    }
    exec(QStringLiteral("insert into cm_AdmDocumentRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_Document").arg(m_adminId));
    // The test means something only if the name really occurs twice. If the starter data ever
    // named the two states differently, this stops the test here instead of letting "listed once"
    // hold for no reason.
    ASSERT_EQ(count(QStringLiteral("select count(*) from cm_DocumentState where Name = '%1'").arg(draft)), 2);
    // The number of different names is the size the filter's list must have; the number of states
    // is larger, as the draft counts twice there.
    const qint64 names = count(QStringLiteral("select count(distinct Name) from cm_DocumentState"));
    // The expected states of a type are read from the database. They are sorted ignoring case,
    // just as the items lambda sorts what a list box shows, so the two lists can be compared
    // directly.
    const auto statesOfType = [&](const char* code) {
        QStringList states;
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select s.Name from cm_DocumentState s join cm_DocumentType t on "
                                          "t.id = s.DocumentType_id where t.Code = '%1'")
                               .arg(QString::fromLatin1(code))));
        while (q.next())
            states << q.value(0).toString();
        states.sort(Qt::CaseInsensitive);
        return states;
    };
    // Type codes are the same in both languages but the names shown in the list boxes are not, so
    // the name is looked up by its code.
    const auto typeName = [&](const char* code) {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select Name from cm_DocumentType where Code = '%1'").arg(QString::fromLatin1(code))));
        return q.next() ? q.value(0).toString() : QString();
    };
    const auto items = [](const QComboBox* box) {
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        shown.sort(Qt::CaseInsensitive);
        return shown;
    };
    // a list box is set as a user sets it: focused, then Down until it shows the text
    const auto choose = [](QComboBox* box, const QString& wanted) {
        // Home goes to the first entry, so the search does not depend on what was selected before.
        // At most as many Down presses follow as there are entries; a text at index 2 takes two.
        // When the text is not in the list, the loop still ends and the result is false.
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != wanted; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        return box->currentText() == wanted;
    };

    QStringList statesInCard;
    QStringList statesOfChosenType;
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        if (auto* card = qobject_cast<TfrmDocumentEdit*>(window)) {
            auto* state = card->findChild<QComboBox*>(QStringLiteral("edState"));
            ASSERT_NE(state, nullptr);
            // The states are read before the card's type is touched, so this list shows what the
            // card offers on opening.
            statesInCard = items(state);
            // The type box may be disabled, in which case the second list keeps its former
            // content. When it is enabled, Offer is chosen and the states are read again to see
            // them follow the type.
            if (card->edDocumentType()->isEnabled() && choose(card->edDocumentType(), typeName("Offer")))
                statesOfChosenType = items(state);
        }
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    auto* section = qobject_cast<TfmDocument*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr);
    ClientDataSet& list = section->GetDocumentData().GetDataSet();
    // All three documents have to be in the list before the filter is set, or a missing one could
    // be mistaken for one that was filtered out.
    ASSERT_EQ(list.recordCount(), 3);

    // the filter panel: a condition on the state, as the user adds it
    auto* panel = section->findChild<TfmSectionFilterTemplate*>();
    ASSERT_NE(panel, nullptr);
    FilterBox& box = panel->Box();
    auto* link = box.findChild<QLabel*>(QStringLiteral("addLink"));
    ASSERT_NE(link, nullptr);
    // The click has to land on the words of the link, and the label can be larger than its text.
    // The point lies four pixels in and about half a text line down: with a label 40 pixels high
    // and a font 16 high it is the smaller of 20 and 9, so 9 below the top.
    QTest::mouseClick(link, Qt::LeftButton, {},
                      QPoint(link->contentsRect().left() + 4,
                             link->contentsRect().top() + std::min(link->height() / 2, link->fontMetrics().height() / 2 + 1)));
    ASSERT_EQ(box.model().count(), 1);
    // Editors of the same name can exist in several condition lines, of which some are hidden, so
    // the one whose parent is not hidden is taken. The cast of the null pointer gives both returns
    // the same type, which a lambda without a written return type needs.
    const auto lineEditor = [&](const char* name) {
        for (auto* w : box.findChildren<QComboBox*>(QString::fromLatin1(name)))
            if (w->parentWidget() && !w->parentWidget()->isHidden())
                return w;
        return static_cast<QComboBox*>(nullptr);
    };
    ASSERT_TRUE(choose(lineEditor("field"), text("State", "Состояние")));
    // The value editor is looked up after the field has been chosen, as its kind and content
    // depend on that field.
    QComboBox* value = lineEditor("value0");
    ASSERT_NE(value, nullptr);
    const QStringList offered = items(value);
    // Two states bear the draft's name but it may appear once, and the whole list may hold no more
    // and no fewer entries than there are different names.
    EXPECT_EQ(offered.count(draft), 1) << offered.join(u'|').toStdString();
    EXPECT_EQ(offered.size(), names) << offered.join(u'|').toStdString();
    ASSERT_TRUE(choose(lineEditor("value0"), draft));
    QTest::mouseClick(&panel->btnApply(), Qt::LeftButton);
    QStringList found;
    for (list.first(); !list.eof(); list.next())
        found << list.fieldByName(QStringLiteral("Name")).asString();
    // Sorting takes the list's own order out of the comparison, which is about which documents are
    // found.
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("Lease"), QStringLiteral("Pumps offer")})) << "both types' drafts";

    // the card of a new document of any type: no state before its type, then its type's
    QTest::mouseClick(&section->GetDocumentData().btnAddItem(), Qt::LeftButton);
    // The list would be empty as well if no card had opened. The check after it rules that out,
    // because the offer's states can only have been collected from an open card.
    EXPECT_TRUE(statesInCard.isEmpty()) << statesInCard.join(u'|').toStdString();
    EXPECT_EQ(statesOfChosenType, statesOfType("Offer"));
    // with the section showing contracts, their states only
    ASSERT_TRUE(choose(section->edDocumentType(), typeName("Contract")));
    statesOfChosenType.clear();
    QTest::mouseClick(&section->GetDocumentData().btnAddItem(), Qt::LeftButton);
    EXPECT_EQ(statesInCard, statesOfType("Contract"));
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// A state added in the document states' dictionary with its type chosen in
// the list is shown at once under that type, as the dictionary groups them.
TEST_P(NewDatabase, ADocumentStateAddedInItsDictionaryIsListedUnderItsType)
{
    // Both texts are collected in the callback while the windows are open: the type picked in the
    // state's editor, and the type under which the dictionary then lists the new state. They are
    // compared once both windows are closed.
    QString typeShown;
    QString typeChosen;
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        if (auto* states = qobject_cast<TdictTemplate*>(window)) {
            // This click opens the state's editor, and the same callback answers it in the branch
            // below before the click returns. The new state can therefore be looked for on the
            // next lines, while the dictionary is still open.
            QTest::mouseClick(states->btnNew(), Qt::LeftButton);
            // If the data module or the new row is not there, the shown type stays empty. The
            // comparison at the end then fails, since the chosen type is checked not to be empty.
            DataSet* list = dmDocuments ? &dmDocuments->cdDocumentState() : nullptr;
            if (list && list->locate(QStringLiteral("Name"), QStringLiteral("Archived")))
                typeShown = list->fieldByName(QStringLiteral("DocumentTypeName")).asString();
        } else if (auto* state = qobject_cast<TfrmDocumentStateEdit*>(window)) {
            // The first Down picks a type where none was chosen. The name is read back from the
            // box instead of being written here, because it differs with the language.
            state->edDocumentType->setFocus(Qt::TabFocusReason);
            QTest::keyClick(state->edDocumentType, Qt::Key_Down);
            typeChosen = state->edDocumentType->currentText();
            QTest::keyClicks(state->edName, QStringLiteral("Archived"));
            QTest::mouseClick(state->btnOK(), Qt::LeftButton);
        }
        // The editor is normally closed by its OK button by now, whereas the dictionary is still
        // open and has to be dismissed for the program to go on.
        if (window->isVisible()) {
            dismissWindow(window);
        }
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QAction* dictionary = nullptr;
    auto* dictionaries = frmMain->findChild<QMenu*>(QStringLiteral("mnuLookups"));
    ASSERT_NE(dictionaries, nullptr);
    // The entry may sit in a submenu at any depth, as findChildren searches through all of them.
    // It is matched by its caption in the database's language.
    for (QMenu* group : dictionaries->findChildren<QMenu*>())
        for (QAction* action : group->actions())
            if (action->text() == text("Document states", "Состояния документов"))
                dictionary = action;
    ASSERT_NE(dictionary, nullptr);
    // The results are read on the next lines without a wait, so the trigger has to return after
    // the dictionary has been answered and closed.
    dictionary->trigger();
    EXPECT_FALSE(typeChosen.isEmpty());
    EXPECT_EQ(typeShown, typeChosen);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_DocumentState s join cm_DocumentType t on t.id = "
                                   "s.DocumentType_id where s.Name = 'Archived' and t.Name = '%1'")
                        .arg(typeChosen)),
              1);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The root group is edited through the group menu of the Companies section. The dialog asks for a
// new name and also for a private group; the name has to be taken and the private mark dropped.
TEST_P(NewDatabase, AnAdministratorRenamesTheRootGroupAndItStaysTheRoot)
{
    ModalDriver driver(logIn);
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmGroupEdit*>(window);
        if (!dialog) {
            window->close();
            return;
        }
        // The old name is selected first, so that the typed text replaces it instead of being
        // added to it.
        dialog->edtName()->selectAll();
        QTest::keyClicks(dialog->edtName(), QStringLiteral("Clients"));
        dialog->chPrivate()->setChecked(true); // not for the root: it stays public
        dialog->btnOK()->click();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmCompany*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    TfmGroupsTemplate* groups = companies->Groups();
    // The menu's entries are enabled for the group that is current, so the root has to be located
    // before the menu is updated.
    groups->LocateRoot();
    groups->UpdateMenu();
    ASSERT_TRUE(groups->pmiEditGroup().isEnabled());
    EXPECT_FALSE(groups->pmiDeleteGroup().isEnabled()) << "the root is renamed, never deleted";
    groups->pmiEditGroup().trigger();
    // One condition holds the whole rule for the root: it takes the new name, stays the root,
    // stays public in spite of the ticked box, and gets neither an owner nor a parent.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_CompanyGroup where IsRoot = 1 and Name = 'Clients' and "
                                   "IsPrivate = 0 and Owner_id is null and Parent_id is null")),
              1)
        << driver.messages.join(u'\n').toStdString();
    // The tree has to show the new name without a refresh by the test.
    EXPECT_EQ(groups->GetGroupName(), QStringLiteral("Clients"));
}

// Each test of this fixture runs once with the English and once with the Russian parameter.
INSTANTIATE_TEST_SUITE_P(InEachLanguage, NewDatabase, ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The language becomes the last part of the test's name. GoogleTest
                             // accepts letters, digits and underscores there, hence the plain
                             // words.
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

// ---- an older database

// The database the previous create-db made: the reference rows of that time
// (the fixture beside this file), without the data version.
class OlderDatabase : public StarterProgram
{
protected:
    // The starter rows of the present program are replaced by those of the old script. The tables
    // to empty are taken from the script itself, so a fixture that gains a table needs no change
    // here.
    void SetUp() override
    {
        QFile file(SourcePath(QStringLiteral("tests/app/older-database/90_reference.sql")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString older = QString::fromUtf8(file.readAll());
        QStringList tables;
        // Captures the table name after each INSERT INTO. The list keeps the order in which the
        // tables first appear in the script, without repeats.
        static const QRegularExpression insertInto(QStringLiteral("INSERT INTO (\\w+)"));
        for (auto it = insertInto.globalMatch(older); it.hasNext();) {
            const QString table = it.next().captured(1);
            if (!tables.contains(table))
                tables << table;
        }
        tables << QStringLiteral("cm_Report"); // the bill, now of a file of its own
        Connection& c = m_db.connection();
        // The tables are emptied from last to first, because rows that refer to others are
        // inserted after them and have to go before them. If the script fills A and then B, which
        // refers to A, B is emptied first. The reports were added at the end and so go first of
        // all.
        for (auto it = tables.crbegin(); it != tables.crend(); ++it)
            c.execute(QStringLiteral("DELETE FROM ") + *it);
        executeSchemaScript(c, older);
        // This has to come after the script, since it goes by the rows that are in the tables.
        // Later inserts that leave the id to the database then get ids of their own.
        SchemaInstaller::moveIdentitiesPastRows(c);
        // A database without this table is read as version 0, which is what makes the login
        // upgrade it.
        c.execute(QStringLiteral("DROP TABLE cm_DataVersion"));
        prepare(Dictionary::English);
    }
};

// The first login has to bring the version up to date and add what is missing around the user's
// own rows. The second runs on a database already at that version and has to leave it exactly as
// it was.
TEST_F(OlderDatabase, IsUpgradedOnceAtLoginAndASecondLoginChangesNothing)
{
    ASSERT_EQ(StarterData::dataVersion(m_db.connection()), 0);
    // the user's own work: an action of his in the E-mail section under a
    // starter code, and his own section script
    exec(QStringLiteral("insert into cm_SectionAction (Section_id, Code, Name, PositionIndex, BeginGroup) values "
                        "(9, 'SEND', 'Send it all', 1, 0)"));
    // The user's script already handles one of the starter actions. The upgrade has to add the
    // handlers that are missing and must not write a second one for this action.
    exec(QStringLiteral("insert into cm_EditFormScript (Code, ScriptBody) values ('fmEmail', "
                        "'procedure OnSENDExecute;\nbegin\n  SendReceiveMail;\nend;\n')"));
    exec(QStringLiteral("delete from cm_Report where Code = 'RPT_SALE_BILL'")); // made before the bill came
    {
        // The block ends the first run of the program: its objects and the driver are gone before
        // the database is examined and before the second login.
        ModalDriver driver(logIn);
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
    }
    EXPECT_EQ(StarterData::dataVersion(m_db.connection()), kDataVersion);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_Report where Code = 'RPT_SALE_BILL'")), 1);
    // The user's action already took one of the nine codes, so a total of nine shows that it was
    // counted as that one and not doubled.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_SectionAction where Section_id = 9")), 9);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_SectionAction where Code = 'SEND' and Section_id = 9 and "
                                   "Name = 'Send it all'")),
              1)
        << "the user's action is kept as he left it";
    EXPECT_GT(count(QStringLiteral("select count(*) from cm_SectionFilter where Section_id = 1 and Code = 'CITY'")), 0);
    QSqlQuery script(m_db.connection().database());
    ASSERT_TRUE(script.exec(QStringLiteral("select ScriptBody from cm_EditFormScript where Code = 'fmEmail'")) && script.next());
    const QString body = script.value(0).toString();
    // The script has to begin with the user's lines, letter for letter. The next two checks show
    // that the rest was appended: his handler occurs once, and the handler for the rules is now
    // there as well.
    EXPECT_TRUE(body.startsWith(QStringLiteral("procedure OnSENDExecute;\nbegin\n  SendReceiveMail;\nend;\n")))
        << "the user's lines stay";
    EXPECT_EQ(body.count(QStringLiteral("OnSENDExecute")), 1);
    EXPECT_TRUE(body.contains(QStringLiteral("procedure OnRULESExecute;\nbegin\n  CustomizeMailRules;\nend;")));

    // the user deletes one starter action and renames another; the next
    // login brings nothing back and changes nothing
    exec(QStringLiteral("delete from cm_SectionAction where Section_id = 8 and Code = 'DESIGN'"));
    exec(QStringLiteral("update cm_SectionAction set Name = 'Get mail' where Section_id = 9 and Code = 'RECEIVE'"));
    const QString before = snapshot();
    {
        ModalDriver driver(logIn);
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    }
    EXPECT_EQ(snapshot(), before);
}

// The upgrade is called directly here, without the program. A dictionary that has a row is left
// with exactly that row, an empty one is filled, and the same rule holds for a form's script.
TEST_F(OlderDatabase, TheUpgradeFillsOnlyTheEmptyDictionariesAndPlacesTheBill)
{
    // the user's own product types, and the bill as the first version stored it
    exec(QStringLiteral("insert into cm_ProductType (Name) values ('Hardware')"));
    // One of the two product forms gets a script of its own and the other has none. The upgrade
    // has to write the second and leave the first; the last two checks tell them apart by
    // OnDataChange, which the user's script does not contain.
    exec(QStringLiteral("insert into cm_EditFormScript (Code, ScriptBody) values ('frmProductsInDocumentEdit', "
                        "'procedure OnFormShow;\nbegin\nend;\n')"));
    // The database was prepared in English but is upgraded in Russian, so the Russian phone type
    // found below can only come from the language passed here.
    ASSERT_EQ(StarterData::upgrade(m_db.connection(), Dictionary::Russian), StarterData::Upgrade::Upgraded);
    QSqlQuery types(m_db.connection().database());
    ASSERT_TRUE(types.exec(QStringLiteral("select Name from cm_ProductType")));
    QStringList names;
    while (types.next())
        names << types.value(0).toString();
    EXPECT_EQ(names, QStringList{"Hardware"}) << "a dictionary with rows keeps exactly them";
    for (const char* table : {"cm_PriceType", "cm_LibraryType", "cm_EventType", "cm_DocumentSignatureType",
                              "cm_PhoneType", "cm_Unit", "cm_SaleStage", "cm_EventStage", "cm_ABCMeasure"}) {
        SCOPED_TRACE(table);
        EXPECT_GT(count(QStringLiteral("select count(*) from ") + QLatin1String(table)), 0);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_PhoneType where Name = 'Мобильный'")), 1)
        << "in the language of the upgrade";
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ReportGroup where IsRoot = 0 and Parent_id is not null")), 1);
    // The helper returns the first value of the result, so it serves here to read a column and not
    // to count rows.
    EXPECT_EQ(count(QStringLiteral("select Chapter from cm_Report where Code = 'RPT_SALE_BILL'")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_EditFormScript where Code = 'frmProductsInSaleEdit' and "
                                   "ScriptBody like '%OnDataChange%'")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_EditFormScript where Code = 'frmProductsInDocumentEdit' "
                                   "and ScriptBody like '%OnDataChange%'")),
              0)
        << "a form's own script is left as it is";
}

// A database of the last version: its project lines' script and its bill as
// that program wrote them are brought up to date; what a user changed stays.
class LastVersionDatabase : public NewDatabase
{
protected:
    // Gives the first column of the first row as text. A failing query or an empty result is
    // recorded as a failure and gives an empty text; a null value gives an empty text too, without
    // a failure.
    QString value(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString() << q.lastError().text().toStdString();
        return q.value(0).toString();
    }
    // The statement has to contain the placeholder :Text. Binding the value lets texts with quotes
    // and line breaks, such as a whole report, be stored without escaping.
    void setText(const char* sql, const QString& text)
    {
        QSqlQuery q(m_db.connection().database());
        q.prepare(QString::fromLatin1(sql));
        q.bindValue(QStringLiteral(":Text"), text);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The bill's template the last version stored, in the database's language.
    QString lastBill()
    {
        QFile file(SourcePath(QStringLiteral("tests/app/older-database/91_bill_report.sql")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        // The report's text stands in the script between single quotes. Adding 1 steps over the
        // opening quote, and adding 10 steps over the nine characters of the closing tag and its
        // line feed, so the cut ends just before the closing quote.
        const qsizetype from = script.indexOf(QStringLiteral("'\n<report")) + 1;
        const qsizetype to = script.indexOf(QStringLiteral("</report>\n'")) + 10;
        setText("update cm_Report set Body = :Text where Code = 'RPT_SALE_BILL'", script.mid(from, to - from));
        // The translation works on the stored row, so the text has to be written first and read
        // back afterwards. The old bill is then left in the table, and a caller can go straight on
        // to the upgrade.
        StarterLookups::translateBillReport(m_db.connection(), GetParam());
        return value(QStringLiteral("select Body from cm_Report where Code = 'RPT_SALE_BILL'"));
    }
    // The bill as the versions before wrote it, its line that says no
    // project is selected in a frame of one line, which cut it.
    static QString billWithOneLineForNoProject(const QString& bill)
    {
        const QString twoLines = QStringLiteral("dataset=\"NoProject\" height=\"56\">\n"
                                                "    <text name=\"NoProject\" x=\"0\" y=\"10\" width=\"680\" height=\"40\"");
        // Replacing a text that is not there would change nothing without a word. This count fails
        // as soon as the present bill no longer has these two lines in this form.
        EXPECT_EQ(bill.count(twoLines), 1);
        // The band shrinks from 56 to 40 and the text's frame from 40 to 20, which is half its
        // height and room for one line.
        return QString(bill).replace(twoLines, QStringLiteral("dataset=\"NoProject\" height=\"40\">\n"
                                                              "    <text name=\"NoProject\" x=\"0\" y=\"10\" width=\"680\" height=\"20\""));
    }
    void upgrade(int fromVersion = 2)
    {
        // The stored version is set back first, or the upgrade would find the database current and
        // do nothing. The rows keep their present content, so a test has to write the old content
        // before it calls this; it may then call it several times on one database.
        exec(QStringLiteral("update cm_DataVersion set DataVersion = %1").arg(fromVersion));
        ASSERT_EQ(StarterData::upgrade(m_db.connection(), GetParam()), StarterData::Upgrade::Upgraded);
    }

    // ---- the Documents state filter as the version before wrote it, and
    // groups stored on it

    // The Documents filter's state as the version before wrote it: each
    // state of every type listed, a document's state compared by its id.
    void writeStateFilterBefore(const QString& lookup = QStringLiteral("select id, Name from cm_DocumentState order by Name"))
    {
        // The condition and the lookup are written as a pair. A test that passes its own lookup
        // gets the old condition together with a list that a user has changed.
        setText("update cm_SectionFilter set FilterString = :Text where Section_id = 12 and Code = 'STATE'",
                QStringLiteral("cm_Document.DocumentState_id #SIGNVALUE#"));
        setText("update cm_SectionFilter set CustomLookupSQL = :Text where Section_id = 12 and Code = 'STATE'", lookup);
    }
    // The start (draft) or finish state of a starter document type.
    qint64 stateOf(const char* typeCode, const char* flag)
    {
        // The flag is the name of a column, IsStart or IsFinish, and becomes part of the
        // statement. When there is no such state, a failure is recorded and the result is 0.
        return value(QStringLiteral("select s.id from cm_DocumentState s join cm_DocumentType t on t.id = "
                                    "s.DocumentType_id where t.Code = '%1' and s.%2 = 1")
                         .arg(QLatin1String(typeCode), QLatin1String(flag)))
            .toLongLong();
    }
    // A filter as the program stores it: the conditions' JSON objects,
    // written in the program's compact form.
    static QByteArray storedFilter(const QStringList& conditions)
    {
        const QByteArray text = "{\"format\":\"vcrm-filter\",\"version\":1,\"conditions\":["
                                + conditions.join(u',').toUtf8() + "]}";
        // The text is parsed and written again because the tests compare bytes. QJsonObject keeps
        // its keys sorted, so the order in which they are typed here does not matter, and the
        // compact form has no spaces. A mistake in the text is caught by the check that an object
        // came out.
        const QJsonDocument document = QJsonDocument::fromJson(text);
        EXPECT_TRUE(document.isObject()) << text.toStdString();
        return document.toJson(QJsonDocument::Compact);
    }
    static QString condition(const char* field, const char* op, const QList<qint64>& ids, const QString& caption = {},
                             const char* join = "and", int level = 0)
    {
        QStringList values;
        for (const qint64 id : ids)
            values << QString::number(id);
        // For the field STATE, the operator equal, the id 7 and the caption Draft this gives the
        // values [7] followed by the captions ["Draft"]. The caption part brings its own comma, so
        // it can be left out whole when there is no caption.
        return QStringLiteral("{\"field\":\"%1\",\"type\":\"extLookup\",\"op\":\"%2\",\"join\":\"%3\",\"level\":%4,"
                              "\"values\":[%5]%6}")
            .arg(QLatin1String(field), QLatin1String(op), QLatin1String(join))
            .arg(level)
            .arg(values.join(u','),
                 caption.isEmpty() ? QString() : QStringLiteral(",\"captions\":[\"%1\"]").arg(caption));
    }
    qint64 addGroup(const char* table, const QString& name, const QByteArray& filter)
    {
        QSqlQuery q(m_db.connection().database());
        // The group is put under the root by selecting the root's id from the same table. The
        // filter is bound as a byte array, so bytes that are not text at all are stored as they
        // are, which the damaged filter needs.
        q.prepare(QStringLiteral("insert into %1 (Name, Parent_id, IsRoot, IsPrivate, IsFiltered, Filter) select :Name, "
                                 "id, 0, 0, 1, :Filter from %1 where IsRoot = 1")
                      .arg(QLatin1String(table)));
        q.bindValue(QStringLiteral(":Name"), name);
        q.bindValue(QStringLiteral(":Filter"), filter);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return value(QStringLiteral("select max(id) from %1").arg(QLatin1String(table))).toLongLong();
    }
    // Reads the filter as raw bytes and not as text, so that a comparison notices a change of a
    // single byte.
    QByteArray filterOf(const char* table, qint64 group)
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(QStringLiteral("select Filter from %1 where id = %2").arg(QLatin1String(table)).arg(group))
                    && q.next())
            << q.lastError().text().toStdString();
        return q.value(0).toByteArray();
    }
};

TEST_P(LastVersionDatabase, TheLineScriptAndTheBillTakeTheTaxUnlessAUserChangedThem)
{
    const QString saleScript = QStringLiteral("select ScriptBody from cm_EditFormScript where Code = 'frmProductsInSaleEdit'");
    const QString bill = QStringLiteral("select Body from cm_Report where Code = 'RPT_SALE_BILL'");
    // What the new database holds now is the measure for the whole test: after the old texts are
    // written and upgraded, the rows have to equal these two again.
    const QString currentScript = value(saleScript);
    const QString currentBill = value(bill);
    ASSERT_TRUE(currentScript.contains(QStringLiteral("fAmountWithTax")));
    // the last version wrote the document lines' script for both forms
    exec(QStringLiteral("update cm_EditFormScript set ScriptBody = (select ScriptBody from cm_EditFormScript where "
                        "Code = 'frmProductsInDocumentEdit') where Code = 'frmProductsInSaleEdit'"));
    // Besides returning the old bill, this call leaves it in the table, where the upgrade below
    // finds it.
    const QString earlierBill = lastBill();
    // If the old and the present bill were equal, the check after the upgrade would hold even if
    // nothing had been done.
    ASSERT_NE(earlierBill, currentBill);
    upgrade();
    EXPECT_EQ(value(saleScript), currentScript);
    EXPECT_EQ(value(bill), currentBill) << "the bill in the database's language";
    EXPECT_FALSE(value(QStringLiteral("select ScriptBody from cm_EditFormScript where Code = "
                                      "'frmProductsInDocumentEdit'"))
                     .contains(QStringLiteral("fTaxAmount")))
        << "a document line has no tax";

    // changed by a user: kept as they are
    exec(QStringLiteral("update cm_EditFormScript set ScriptBody = (select ScriptBody from cm_EditFormScript where "
                        "Code = 'frmProductsInDocumentEdit') where Code = 'frmProductsInSaleEdit'"));
    // A single comment line is added to the old script. It changes nothing in what the script
    // does, yet the text is no longer the one the program wrote, and that is enough for it to be
    // kept.
    setText("update cm_EditFormScript set ScriptBody = ScriptBody || :Text where Code = 'frmProductsInSaleEdit'",
            QStringLiteral("// mine\n"));
    const QString ownScript = value(saleScript);
    // One changed font size stands for a user's edit. The remaining text is still the old bill, so
    // the upgrade must not recognise it by a part.
    const QString ownBill = lastBill().replace(QStringLiteral("size=\"15\""), QStringLiteral("size=\"16\""));
    setText("update cm_Report set Body = :Text where Code = 'RPT_SALE_BILL'", ownBill);
    upgrade();
    EXPECT_EQ(value(saleScript), ownScript);
    EXPECT_EQ(value(bill), ownBill);
}

// The version before wrote the project's date on the bill as dd.mm.yyyy in
// every language: an English bill then read 17.12.2026.
TEST_P(LastVersionDatabase, TheBillDatesTheProjectInTheLanguageUnlessAUserChangedIt)
{
    const QString bill = QStringLiteral("select Body from cm_Report where Code = 'RPT_SALE_BILL'");
    const QString currentBill = value(bill);
    const QString languageDate = QStringLiteral("format=\"ddddd\">[Bill.StartDate]");
    // The date has to occur exactly once, so that the replacement below changes this one place and
    // the restored bill can be compared as a whole.
    ASSERT_EQ(currentBill.count(languageDate), 1);
    // (that version's line for no project still had its frame of one line)
    const QString earlierBill = billWithOneLineForNoProject(currentBill)
                                    .replace(languageDate, QStringLiteral("format=\"dd.mm.yyyy\">[Bill.StartDate]"));

    setText("update cm_Report set Body = :Text where Code = 'RPT_SALE_BILL'", earlierBill);
    // Starting from version 4 runs the later steps as well. The old bill therefore also has the
    // one-line frame of that time, and the result has to equal the present bill in both respects.
    upgrade(4);
    EXPECT_EQ(value(bill), currentBill) << "the bill as the program writes it now, in the database's language";

    // a bill its users changed keeps its date as they left it
    const QString ownBill = QString(earlierBill).replace(QStringLiteral("size=\"15\""), QStringLiteral("size=\"16\""));
    // The replacement does nothing if the size is not in the bill. This makes sure that the bill
    // really differs from the one the program wrote.
    ASSERT_NE(ownBill, earlierBill);
    setText("update cm_Report set Body = :Text where Code = 'RPT_SALE_BILL'", ownBill);
    upgrade(4);
    EXPECT_EQ(value(bill), ownBill);
}

// The version before cut the bill's line that says no project is selected
// after its first line (its frame held one): the bill as that version wrote
// it gets a frame of two lines; a bill its users changed stays as it is.
TEST_P(LastVersionDatabase, TheBillSaysWhollyThatNoProjectIsSelectedUnlessAUserChangedIt)
{
    const QString bill = QStringLiteral("select Body from cm_Report where Code = 'RPT_SALE_BILL'");
    const QString currentBill = value(bill);
    // The earlier text is made from the present bill by shrinking one frame, so it is right for
    // whichever language the test runs in.
    const QString earlierBill = billWithOneLineForNoProject(currentBill);
    ASSERT_NE(earlierBill, currentBill);

    setText("update cm_Report set Body = :Text where Code = 'RPT_SALE_BILL'", earlierBill);
    // This starts at a later version than the date's test, so the date is already the present one
    // here and the frame is the one thing that differs.
    upgrade(7);
    EXPECT_EQ(value(bill), currentBill) << "the bill as the program writes it now, in the database's language";

    const QString ownBill = QString(earlierBill).replace(QStringLiteral("size=\"15\""), QStringLiteral("size=\"16\""));
    ASSERT_NE(ownBill, earlierBill);
    setText("update cm_Report set Body = :Text where Code = 'RPT_SALE_BILL'", ownBill);
    upgrade(7);
    EXPECT_EQ(value(bill), ownBill);
}

// The version before listed the Documents filter's states one row per state
// of every type, and compared a document's state by its id.
TEST_P(LastVersionDatabase, TheDocumentStateFilterListsEachNameOnceUnlessAUserChangedIt)
{
    // In this test the name stands for a query text and hides the fixture's function that builds a
    // filter condition.
    const QString condition = QStringLiteral("select FilterString from cm_SectionFilter where Section_id = 12 and Code = 'STATE'");
    const QString names = QStringLiteral("select CustomLookupSQL from cm_SectionFilter where Section_id = 12 and Code = 'STATE'");
    const QString currentCondition = value(condition);
    const QString currentNames = value(names);
    // Grouping by name is what makes each name appear once. The test asks for it first, so that
    // the comparison after the upgrade is made against a lookup that has this property.
    ASSERT_TRUE(currentNames.contains(QStringLiteral("group by Name"))) << currentNames.toStdString();
    const auto writeBefore = [&](const QString& lookup) {
        setText("update cm_SectionFilter set FilterString = :Text where Section_id = 12 and Code = 'STATE'",
                QStringLiteral("cm_Document.DocumentState_id #SIGNVALUE#"));
        setText("update cm_SectionFilter set CustomLookupSQL = :Text where Section_id = 12 and Code = 'STATE'", lookup);
    };
    writeBefore(QStringLiteral("select id, Name from cm_DocumentState order by Name"));
    upgrade(5);
    EXPECT_EQ(value(condition), currentCondition);
    EXPECT_EQ(value(names), currentNames);

    // a filter its users changed stays as they left it
    const QString own = QStringLiteral("select id, Name from cm_DocumentState where IsFinish = 0 order by Name");
    // The old condition is written along with the user's lookup. Both have to stay: the new
    // condition compares the key of a name, while this lookup still offers the ids of single
    // states.
    writeBefore(own);
    upgrade(5);
    EXPECT_EQ(value(names), own);
    EXPECT_EQ(value(condition), QStringLiteral("cm_Document.DocumentState_id #SIGNVALUE#"));
}

// The version before stored a group on the Documents state with the id of
// the state picked, one of every type's; the condition now compares the key
// of the state's name (its smallest id), so such a group on a state keyed
// otherwise (the offer's draft) would find nothing. The upgrade gives the
// state conditions the key and leaves every other byte as it was.
TEST_P(LastVersionDatabase, DocumentGroupsStoredOnAStateTakeTheKeyOfItsName)
{
    const qint64 contractDraft = stateOf("Contract", "IsStart");
    const qint64 offerDraft = stateOf("Offer", "IsStart");
    const qint64 offerSent = stateOf("Offer", "IsFinish");
    const QString draft = value(QStringLiteral("select Name from cm_DocumentState where id = %1").arg(offerDraft));
    ASSERT_EQ(value(QStringLiteral("select Name from cm_DocumentState where id = %1").arg(contractDraft)), draft);
    // The contract's draft has the smaller id of the two and is therefore the key of the shared
    // name. The expected values in the table below rest on this order.
    ASSERT_LT(contractDraft, offerDraft);
    // An id that no state has, far beyond the few that exist. It stands for a state that was
    // deleted after the group was stored.
    const qint64 gone = offerSent + 1000;
    const QString named = QStringLiteral("{\"field\":\"NAME\",\"type\":\"text\",\"op\":\"contains\",\"join\":\"and\","
                                         "\"level\":0,\"values\":[\"pump\"]}");
    // Each row gives a stored filter and what it must become. With the contract's draft 1, the
    // offer's draft 5 and the sent offer 8, a state list [5,8] becomes [1,8], while a responsible
    // with the id 5 keeps it. An id without a state has no name to take a key from and stays, as
    // do filters that are damaged or of another version.
    const struct
    {
        const char* table;
        const char* name;
        QByteArray before;
        QByteArray after; // empty: as before
    } kGroups[] = {
        {"cm_DocumentGroup", "Offer drafts", storedFilter({condition("STATE", "equal", {offerDraft}, draft)}),
         storedFilter({condition("STATE", "equal", {contractDraft}, draft)})},
        {"cm_DocumentGroup", "All but offer drafts", storedFilter({condition("STATE", "notEqual", {offerDraft}, draft)}),
         storedFilter({condition("STATE", "notEqual", {contractDraft}, draft)})},
        // only the state's values move: the responsible's id is the same number
        {"cm_DocumentGroup", "Pump offers in work",
         storedFilter({named, condition("STATE", "in", {offerDraft, offerSent}, {}, "and", 1),
                       condition("RESPONSIBLE", "equal", {offerDraft}, {}, "or", 1)}),
         storedFilter({named, condition("STATE", "in", {contractDraft, offerSent}, {}, "and", 1),
                       condition("RESPONSIBLE", "equal", {offerDraft}, {}, "or", 1)})},
        {"cm_DocumentGroup", "Outside offer drafts", storedFilter({condition("STATE", "notIn", {offerDraft, gone})}),
         storedFilter({condition("STATE", "notIn", {contractDraft, gone})})},
        {"cm_DocumentGroup", "Contract drafts", storedFilter({condition("STATE", "equal", {contractDraft}, draft)}), {}},
        {"cm_DocumentGroup", "A state deleted since", storedFilter({condition("STATE", "equal", {gone})}), {}},
        {"cm_DocumentGroup", "Damaged", QByteArray("\x01\x02 not a filter", 15), {}},
        {"cm_DocumentGroup", "Of another version",
         storedFilter({condition("STATE", "equal", {offerDraft})}).replace("\"version\":1", "\"version\":9"), {}},
        // the campaigns' state is another field of another section
        {"cm_MarketingEventGroup", "Campaigns", storedFilter({condition("STATE", "equal", {offerDraft})}), {}},
    };
    // The ids run parallel to the table of cases: the id at an index belongs to the case at the
    // same index.
    std::vector<qint64> ids;
    for (const auto& g : kGroups)
        ids.push_back(addGroup(g.table, QString::fromLatin1(g.name), g.before));
    // the groups as the version before stored them
    const auto storeBefore = [&] {
        // The old filters are written back into the same groups, so each further upgrade starts
        // from the same content and the ids stay valid.
        for (size_t i = 0; i < std::size(kGroups); ++i) {
            QSqlQuery q(m_db.connection().database());
            q.prepare(QStringLiteral("update %1 set Filter = :Filter where id = %2")
                          .arg(QLatin1String(kGroups[i].table))
                          .arg(ids[i]));
            q.bindValue(QStringLiteral(":Filter"), kGroups[i].before);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    };
    const auto expectStored = [&](const char* when, bool keyed) {
        for (size_t i = 0; i < std::size(kGroups); ++i) {
            SCOPED_TRACE(std::string(when) + ": " + kGroups[i].name);
            // With keyed set, a case that has an expected result must show it, and one without
            // must show its old bytes. Without keyed, the old bytes are expected in every case,
            // which is used for the filter changed by users.
            const QByteArray& expected = keyed && !kGroups[i].after.isEmpty() ? kGroups[i].after : kGroups[i].before;
            EXPECT_EQ(filterOf(kGroups[i].table, ids[i]), expected);
        }
    };
    // a database the version before wrote, and one already past the step
    // that changed the filter
    writeStateFilterBefore();
    upgrade(5);
    expectStored("from the version before", true);
    storeBefore();
    // The section's filter is already the present one at this point. The groups have to be
    // converted even so, which shows that their conversion does not hang on the filter being
    // changed in the same run.
    upgrade(6);
    expectStored("after the filter's step", true);
    // The groups are not written back before this run, so it meets filters already converted. The
    // key of a name is its own key, and a second conversion has to change nothing.
    upgrade(6);
    expectStored("once more", true);

    // a filter its users changed compares as they wrote it: its groups stay
    writeStateFilterBefore(QStringLiteral("select id, Name from cm_DocumentState where IsFinish = 0 order by Name"));
    storeBefore();
    upgrade(5);
    expectStored("the filter changed by its users", false);
}

// The same through the program: a group the version before stored on the
// offer's draft, clicked in the Documents section's group tree after the
// upgrade at login, lists the offer's drafts again (with the other types'
// drafts: the state field now stands for a name in every type).
TEST_P(LastVersionDatabase, AGroupStoredOnAnOffersDraftListsThemAfterTheUpgrade)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
    // Each text holds a type code, the flag of a state and a document name. The flags are used
    // because the state names differ between the languages.
    for (const char* document : {"Contract:IsStart:Lease", "Offer:IsStart:Pumps offer", "Offer:IsFinish:Valves offer",
                                 "Contract:IsFinish:Old lease"}) {
        const QStringList parts = QString::fromLatin1(document).split(u':');
        exec(QStringLiteral("insert into cm_Document (Name, DocumentType_id, DocumentState_id, DocumentDate) "
                            "select '%1', s.DocumentType_id, s.id, '%2' from cm_DocumentState s where s.id = %3")
                 .arg(parts[2], today)
                 .arg(stateOf(parts[0].toLatin1().constData(), parts[1].toLatin1().constData())));
    }
    // The documents were written straight to the table, so the administrator's right to read them
    // has to be inserted too, after the documents, as the select takes the rows that exist.
    exec(QStringLiteral("insert into cm_AdmDocumentRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_Document").arg(m_adminId));
    const qint64 offerDraft = stateOf("Offer", "IsStart");
    const QString draft = value(QStringLiteral("select Name from cm_DocumentState where id = %1").arg(offerDraft));
    const qint64 group =
        addGroup("cm_DocumentGroup", text("Offer drafts", "Черновики предложений"),
                 storedFilter({condition("STATE", "equal", {offerDraft}, draft)}));
    writeStateFilterBefore();
    // Only the version is set back here; the upgrade itself is left to the login that follows,
    // since this test is about the way through the program.
    exec(QStringLiteral("update cm_DataVersion set DataVersion = 5"));

    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(StarterData::dataVersion(m_db.connection()), kDataVersion);
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    auto* section = qobject_cast<TfmDocument*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr);
    ClientDataSet& list = section->GetDocumentData().GetDataSet();
    auto* groups = section->findChild<TfmGroupsTemplate*>();
    ASSERT_NE(groups, nullptr);
    TreeList& tree = groups->Tree();
    // The group lies below the root, and a node under a closed one has no place in the view that
    // could be clicked.
    tree.fullExpand();
    int row = -1;
    for (int r = 0; r < tree.dataSet()->recordCount(); ++r)
        if (tree.keyValueAt(r).toLongLong() == group)
            row = r;
    ASSERT_GE(row, 0);
    // The row was found in the tree's dataset, and the view has positions of its own. The model
    // translates the one into the other.
    const QModelIndex node = tree.model()->indexOfSourceRow(row);
    QTreeView* view = tree.view();
    QRect place;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!node.isValid() || !view->viewport()->isVisible())
                return false;
            // The node is scrolled into view on each attempt, and its rectangle is cut to the
            // visible area. The wait ends when something of it is left, so the click in the middle
            // of that part is sure to hit the node.
            view->scrollTo(node);
            place = view->visualRect(node) & view->viewport()->rect();
            return !place.isEmpty();
        },
        10000));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
    // Reading the names moves the cursor of the list through its records and leaves it at the end.
    const auto shown = [&] {
        QStringList names;
        for (list.first(); !list.eof(); list.next())
            names << list.fieldByName(QStringLiteral("Name")).asString();
        return names;
    };
    // Lease is in the contract's draft state and Pumps offer in the offer's. The other two
    // documents are in finish states and have to be left out.
    const QStringList drafts{QStringLiteral("Lease"), QStringLiteral("Pumps offer")};
    const auto shownSorted = [&] {
        QStringList names = shown();
        names.sort();
        return names;
    };
    (void)QTest::qWaitFor([&] { return groups->GetGroupId() == group && shownSorted() == drafts; }, 10000);
    // The result of the wait is dropped on purpose of these checks: they repeat its two conditions
    // one by one and print the values found, where the wait could only say that the time ran out.
    EXPECT_EQ(groups->GetGroupId(), group);
    EXPECT_EQ(shownSorted(), drafts);
    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The fixture derives from NewDatabase, but parameterised tests are instantiated for each fixture
// by its own name, so it needs this list as well.
INSTANTIATE_TEST_SUITE_P(InEachLanguage, LastVersionDatabase,
                         ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

TEST_F(OlderDatabase, AFailedUpgradeLeavesTheDatabaseAsItWasAndSaysWhy)
{
    // New filter definitions are refused with a text of the test's own, by which the program's
    // message is recognised below. The name given here is needed again to lift the refusal.
    refuseNewRows(m_db.connection(), QStringLiteral("cm_SectionFilter"), QStringLiteral("no_filters"),
                  QStringLiteral("filters refused"));
    // Taken after the refusal is set up, so that the comparison covers what the login did and
    // nothing else.
    const QString before = snapshot();
    ModalDriver driver(logIn);
    {
        // The driver stands outside the block, so its messages can be read after the program's
        // objects are gone.
        TProgramObjects objects;
        EXPECT_FALSE(runStartup());
    }
    ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
    EXPECT_THAT(driver.messages[0].toStdString(), ::testing::HasSubstr("filters refused"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(StarterData::dataVersion(m_db.connection()), 0);
    // The actions are written before the filters, so the upgrade had already added some when it
    // failed. None may be left, which shows that the steps share one transaction.
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_SectionAction")), 0) << "nothing half-written";
    acceptNewRows(m_db.connection(), QStringLiteral("cm_SectionFilter"), QStringLiteral("no_filters"));
    // Once the refusal is lifted the same database can be upgraded, so the failed attempt left
    // nothing that stands in the way.
    EXPECT_EQ(StarterData::upgrade(m_db.connection(), Dictionary::English), StarterData::Upgrade::Upgraded);
}

TEST_F(OlderDatabase, ADatabaseOfANewerProgramIsRefusedAndNotTouched)
{
    // The fixture dropped the version table, and the upgrade brings it back. It has to run before
    // the version can be raised beyond the program's own.
    StarterData::upgrade(m_db.connection(), Dictionary::English);
    exec(QStringLiteral("update cm_DataVersion set DataVersion = %1").arg(kDataVersion + 1));
    // The missing actions are a bait: a program that filled up this database in spite of its
    // version would put them back, and the snapshots would differ.
    exec(QStringLiteral("delete from cm_SectionAction where Section_id = 9"));
    const QString before = snapshot();
    ModalDriver driver(logIn);
    {
        TProgramObjects objects;
        EXPECT_FALSE(runStartup());
    }
    ASSERT_EQ(driver.messages.size(), 1) << driver.messages.join(u'\n').toStdString();
    // The message has to name the version found in the database, one above the program's.
    EXPECT_THAT(driver.messages[0].toStdString(), ::testing::HasSubstr(std::to_string(kDataVersion + 1)));
    EXPECT_EQ(snapshot(), before);
}

// The upgrade killed part-way (after the actions, at the first filter
// definition): the transaction never committed, so nothing of it is there.
TEST_F(OlderDatabase, AnUpgradeKilledPartWayLeavesNothingHalfWritten)
{
    VCRM_SKIP_ON_SERVER("the kill comes from an SQLite function; the server rolls back a lost session's work itself");
    // The text is taken before the fork, so the child can open a connection of its own. An SQLite
    // connection must not be carried over a fork and used on the other side.
    const QString connectionString = m_db.connectionString();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Connection c;
        c.open(connectionString);
        // An SQL function without arguments that kills the process it runs in. SIGKILL cannot be
        // caught, so no destructor and no rollback code gets a chance to run, as with a crash.
        sqlite3_create_function(
            c.handle(), "die_here", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context*, int, sqlite3_value**) { ::kill(::getpid(), SIGKILL); }, nullptr, nullptr);
        // A temporary trigger belongs to the child's connection and is not stored in the database
        // file, so it does not disturb the upgrade the parent runs later. It fires before the
        // first filter definition is inserted.
        c.execute(QStringLiteral("CREATE TEMP TRIGGER die_at_filters BEFORE INSERT ON cm_SectionFilter "
                                 "BEGIN SELECT die_here(); END"));
        // An exception is swallowed so that the child cannot return into the test runner and go on
        // with the tests as a second process. It would reach the exit below, whose code the parent
        // reports.
        try {
            StarterData::upgrade(c, Dictionary::English);
        } catch (...) {
        }
        ::_exit(3); // not reached: the trigger kills the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that ended normally would mean that the trigger did not fire and the upgrade was not
    // interrupted, so the checks after this would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // SQLite discards an unfinished transaction when the file is next read. The version and the
    // two tables written before the filters therefore have to look as they did before the child
    // started.
    EXPECT_EQ(StarterData::dataVersion(m_db.connection()), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_SectionAction")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_EditFormScript")), 0);
    // the next login does the whole of it
    EXPECT_EQ(StarterData::upgrade(m_db.connection(), Dictionary::English), StarterData::Upgrade::Upgraded);
    EXPECT_GT(count(QStringLiteral("select count(*) from cm_SectionFilter")), 0);
}

} // namespace
} // namespace vcrm::test
