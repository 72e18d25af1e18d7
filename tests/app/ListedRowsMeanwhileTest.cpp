// Two users on one database: commands that write a row the user chose in a
// list with the program's own statements (an action of a section's actions
// panel moved or deleted, a document's signature signed or cleared, rights
// granted on a record, a process copied, an ABC calculation run) while a
// second connection, as another instance of the program, has deleted or
// changed that row. Nothing is written over the other user's change, the
// user is told what happened rather than shown a database message or
// nothing, and the list shows the rows as they are stored now.
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "support/PopupMenus.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "core/Sections.h"
#include "documents/TfmDocument.h"
#include "documents/TfmSignatures.h"
#include "forms/TfmRightsFrame.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/templates/TDetailsPanel.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/PasswordHash.h"
#include "sales/TdictABCDictionaries.h"

#include <QMenu>
#include <QSqlQuery>

#include <iostream>

namespace vcrm::test {
namespace {

class ListedRowsMeanwhile : public WalkedProgram
{
protected:
    // What the messages after `from` said, the confirmation asked before a
    // delete left out.
    static QString toldSince(const ModalDriver& driver, qsizetype from)
    {
        const QString asked = TranslateText(QStringLiteral("Are you sure you want to delete action %s?"))
                                  .section(QStringLiteral("%s"), 0, 0);
        QStringList told;
        for (const QString& message : driver.messages.mid(from))
            if (!message.startsWith(asked))
                told << message;
        return told.join(u'\n');
    }

    // The rows a query gives, each as its columns joined by ':' (Null as
    // nothing), joined by '|'.
    QString rowsOf(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList columns;
            for (int i = 0; i < q.record().count(); ++i)
                columns << (q.value(i).isNull() ? QString() : q.value(i).toString());
            rows << columns.join(u':');
        }
        return rows.join(u'|');
    }

    // The list of users and groups a rights page's Add opens: its first row,
    // then OK; any other window is closed.
    static void pickFirstUserOrGroup(QWidget* window)
    {
        if (auto* picker = qobject_cast<TdictSectionPicker*>(window)) {
            QTreeView* view = picker->grdData()->view();
            if (view->model()->rowCount() > 0) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(0, 0)).center());
                QTest::mouseClick(picker->btnOK(), Qt::LeftButton);
            }
        }
        if (window->isVisible())
            dismissWindow(window);
    }

    // The section's rights page, shown by a click on its tab; null when the
    // section has none.
    static TfmRightsFrame* rightsPage(QWidget* section, TWebPageControl* details)
    {
        for (int tab = 0; tab < details->tabCount(); ++tab) {
            QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
            for (TfmRightsFrame* frame : section->findChildren<TfmRightsFrame*>())
                if (frame->isVisible())
                    return frame;
        }
        return nullptr;
    }

    // A record as the list shows it, for the messages that name it: its
    // name, else the text of its first column that has one.
    static QString listedName(const DataGrid& list, qint64 key)
    {
        const DataSet* data = list.dataSet();
        for (int row = 0; data && row < data->recordCount(); ++row) {
            if (list.keyValueAt(row).toLongLong() != key)
                continue;
            QString name = list.valueAt(row, QStringLiteral("Name")).toString().trimmed();
            for (int column : list.visibleColumnsInOrder())
                if (name.isEmpty())
                    name = list.valueAt(row, list.column(column).fieldName).toString().trimmed();
            return name;
        }
        return QString();
    }

    // The table of a section's records, empty when it keeps no rights.
    static QString recordTable(QWidget* section)
    {
        if (auto* records = qobject_cast<TfmSectionTemplate*>(section))
            return FindSection(records->SectionId()).TableName;
        if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
            for (const TSectionInfo& info : Sections)
                if (!inner->RightsTable.isEmpty() && info.RightsTable.compare(inner->RightsTable, Qt::CaseInsensitive) == 0)
                    return info.TableName;
        return QString();
    }

    // Every section's page of access rights: the user chooses `chosen`
    // records of the list (the last ones, with Ctrl), the other user deletes
    // the last of them, and the user grants a user or group rights on them
    // with the page's Add button. He is told which record is gone, by its
    // name in the list, rather than shown the database's refusal (the kind of
    // record alone would not tell him which of those he chose), nothing is stored (none of the chosen
    // records still stored receives the grant either), and the list no
    // longer shows the record.
    void grantOnRecordsOneDeletedMeanwhile(int chosen)
    {
        addEditedRecords();
        // a company and a document more, to choose with the first; no record
        // holds a grant yet, so that each chosen one would receive it
        if (chosen > 1) {
            for (const char* rights : {"cm_admCompanyRight", "cm_admContactRight", "cm_admSaleRight",
                                       "cm_admMarketingEventRight", "cm_AdmDocumentRight"})
                exec(QStringLiteral("delete from %1").arg(QLatin1String(rights)));
            exec(QStringLiteral("insert into cm_Company (Name) values ('Kama Ltd')"));
            exec(QStringLiteral("insert into cm_Document (Name, DocumentDate, DocumentType_id, DocumentState_id, "
                                "Responsible_id) select 'Order', DocumentDate, DocumentType_id, DocumentState_id, "
                                "Responsible_id from cm_Document"));
        }
        ModalDriver driver(logIn);
        driver.answerShownAgain = true;
        driver.onOther = pickFirstUserOrGroup;
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        // a screen wide enough for every tab of the details
        frmMain->resize(3200, 1000);
        InitSections();
        const QString gone =
            TranslateText(QStringLiteral("msgListedReferenceDeletedMeanwhile")).section(QStringLiteral("%2"), 1);
        QStringList walked;
        for (const QString& button : sectionOpenerButtons()) {
            SCOPED_TRACE(button.toStdString());
            frmMain->sectionButton(button)->trigger();
            QWidget* section = frmMain->CurrentSection();
            DataGrid* list = section ? sectionList(section) : nullptr;
            TWebPageControl* details = section ? sectionDetails(section) : nullptr;
            if (!list || !details || !list->view()->isVisible() || list->view()->model()->rowCount() == 0)
                continue;
            // the table of the section's records
            const QString table = recordTable(section);
            if (table.isEmpty())
                continue;
            // a record clicked, then the tab of its rights; the other user deletes
            // it (the last record he can delete: the user himself he cannot)
            QTreeView* view = list->view();
            const int shown = firstShownColumn(view);
            TfmRightsFrame* rights = nullptr;
            QVariant record;
            QString name; // the record as the list showed it
            for (int row = view->model()->rowCount() - 1; row >= chosen - 1 && !record.isValid(); --row) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(row, shown)).center());
                // the rows above it joined to the choice with Ctrl
                for (int above = 1; above < chosen; ++above)
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                      view->visualRect(view->model()->index(row - above, shown)).center());
                if (!rights)
                    rights = rightsPage(section, details);
                if (!rights || !rights->btnAdd().isVisible() || !rights->btnAdd().isEnabled())
                    break;
                // the last of the chosen records as the page takes them: the
                // ones before it are granted first
                const QVariantList keys = chosen > 1 ? list->selectedKeyValues() : QVariantList{list->focusedKeyValue()};
                EXPECT_EQ(keys.size(), chosen);
                QString error;
                const QVariant id = keys.value(keys.size() - 1);
                name = id.isValid() ? listedName(*list, id.toLongLong()) : QString();
                if (id.isValid() && deleteElsewhere(table, id.toLongLong(), error))
                    record = id;
            }
            if (!record.isValid())
                continue;
            const auto before = everyRow();
            const qsizetype from = driver.messages.size();
            QTest::mouseClick(&rights->btnAdd(), Qt::LeftButton);
            const QStringList said = driver.messages.mid(from);
            // the question whether to grant full rights, then what became of it
            ASSERT_FALSE(said.isEmpty());
            // which of the chosen records is gone, by its name in the list
            EXPECT_TRUE(said.last().startsWith(u'"' + name + u'"') && said.last().endsWith(gone))
                << said.join(u'|').toStdString();
            EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const DataSet* data = list->dataSet();
                    const Field* id = data ? data->findField(QStringLiteral("id")) : nullptr;
                    for (int row = 0; id && row < data->recordCount(); ++row)
                        if (data->storedValue(row, id->index()).toLongLong() == record.toLongLong())
                            return false;
                    return true;
                },
                10000))
                << "the list still shows the deleted record";
            walked << button;
        }
        std::cout << "sections whose rights were granted on a deleted record: " << walked.join(u' ').toStdString()
                  << std::endl;
        for (const char* section : {"bCompany", "bContact", "bDocuments"})
            EXPECT_TRUE(walked.contains(QLatin1String(section))) << section;
        EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
    }
};

// The three actions each section gets, at the end of its panel.
const char* const kWalkedActions = "'FIRST', 'SECOND', 'THIRD'";

// Every section whose window shows an actions panel: the other user
// deletes, moves or renames one of three actions of the section while the
// user has the panel open, and the user moves or deletes one with the
// panel's menu on its link. A move or delete that would go over the other
// user's change writes nothing, says what happened and shows the actions as
// stored; a change that does not concern it (the neighbour renamed) lets it
// through.
TEST_P(ListedRowsMeanwhile, ASectionActionMovedOrDeletedMeanwhileIsSaidAndNotWrittenOver)
{
    InitSections();
    for (const TSectionInfo& section : Sections)
        exec(QStringLiteral("insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, "
                            "BeginGroup) values (%1, 'FIRST', 'First', null, 101, 0), (%1, 'SECOND', 'Second', "
                            "'The second', 102, 0), (%1, 'THIRD', 'Third', '', 103, 1)")
                 .arg(section.Code));
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString deleted = TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"));
    const QString changed = TranslateText(QStringLiteral("msgListedRecordChangedMeanwhile"));
    const struct
    {
        const char* name;
        const char* command;  // the panel's menu item, on the link of `on`
        const char* on;       // the action's code
        const char* other;    // the other user's statement (%1: the section)
        const QString& told;  // what the user is told (empty: nothing)
        const char* stored;   // the section's three actions afterwards, Code:Name:PositionIndex in place order
    } cases[] = {
        {"a move onto a deleted neighbour", "Move down", "FIRST",
         "delete from cm_SectionAction where Section_id = %1 and Code = 'SECOND'", deleted,
         "FIRST:First:101|THIRD:Third:103"},
        {"a move past a neighbour moved meanwhile", "Move up", "THIRD",
         "update cm_SectionAction set PositionIndex = 104 where Section_id = %1 and Code = 'SECOND'", changed,
         "FIRST:First:101|THIRD:Third:103|SECOND:Second:104"},
        {"a move of an action moved meanwhile", "Move down", "FIRST",
         "update cm_SectionAction set PositionIndex = 100 where Section_id = %1 and Code = 'FIRST'", changed,
         "FIRST:First:100|SECOND:Second:102|THIRD:Third:103"},
        {"a move past a neighbour renamed meanwhile", "Move down", "FIRST",
         "update cm_SectionAction set Name = 'Renamed' where Section_id = %1 and Code = 'SECOND'", QString(),
         "SECOND:Renamed:101|FIRST:First:102|THIRD:Third:103"},
        {"a delete of an action renamed meanwhile", "Delete action", "FIRST",
         "update cm_SectionAction set Name = 'Renamed' where Section_id = %1 and Code = 'FIRST'", changed,
         "FIRST:Renamed:101|SECOND:Second:102|THIRD:Third:103"},
        {"a delete of an action deleted meanwhile", "Delete action", "FIRST",
         "delete from cm_SectionAction where Section_id = %1 and Code = 'FIRST'", deleted,
         "SECOND:Second:102|THIRD:Third:103"},
        {"a delete of an action as it was shown", "Delete action", "SECOND", "", QString(),
         "FIRST:First:101|THIRD:Third:103"},
    };
    QStringList walked;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        auto* panel = section ? section->findChild<TfmSectionActionsTemplate*>() : nullptr;
        if (!panel || !panel->isVisible())
            continue;
        const auto find = [panel](const char* code) -> TSectionAction* {
            for (int i = 0; i < panel->GetActionCount(); ++i)
                if (panel->GetAction(i)->Code() == QLatin1String(code))
                    return panel->GetAction(i);
            return nullptr;
        };
        TSectionAction* first = find("FIRST");
        ASSERT_NE(first, nullptr) << "the section's actions are not shown";
        const int sectionId = first->Section_id;
        // a command of the menu a right click on the action's link brings up
        const auto choose = [&](const char* code, const char* command) {
            TSectionAction* action = find(code);
            ASSERT_NE(action, nullptr) << code;
            TWebStyleLabel* link = action->Label();
            QMenu* menu = contextMenu(link, link->rect().center());
            ASSERT_NE(menu, nullptr);
            QAction* item = menuItem(menu, TranslateText(QString::fromLatin1(command)));
            ASSERT_NE(item, nullptr) << command;
            ASSERT_TRUE(item->isEnabled()) << command;
            clickMenuItem(menu, item);
        };
        const QString stored = QStringLiteral("select Code, Name, PositionIndex from cm_SectionAction "
                                              "where Section_id = %1 and Code in (%2) order by PositionIndex")
                                   .arg(sectionId)
                                   .arg(QLatin1String(kWalkedActions));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // the three actions as at first, shown with the panel's "Refresh list"
            exec(QStringLiteral("delete from cm_SectionAction where Section_id = %1 and Code in (%2)")
                     .arg(sectionId)
                     .arg(QLatin1String(kWalkedActions)));
            exec(QStringLiteral("insert into cm_SectionAction (Section_id, Code, Name, Description, PositionIndex, "
                                "BeginGroup) values (%1, 'FIRST', 'First', null, 101, 0), (%1, 'SECOND', 'Second', "
                                "'The second', 102, 0), (%1, 'THIRD', 'Third', '', 103, 1)")
                     .arg(sectionId));
            {
                ASSERT_GT(panel->GetActionCount(), 0);
                TWebStyleLabel* link = panel->GetAction(0)->Label();
                QMenu* menu = contextMenu(link, link->rect().center());
                ASSERT_NE(menu, nullptr);
                clickMenuItem(menu, menuItem(menu, TranslateText(QStringLiteral("Refresh list"))));
            }
            if (*c.other)
                exec(QString::fromLatin1(c.other).arg(sectionId));
            const auto before = everyRow();
            const qsizetype from = driver.messages.size();
            choose(c.on, c.command);
            EXPECT_EQ(toldSince(driver, from).toStdString(), c.told.toStdString());
            EXPECT_EQ(rowsOf(stored).toStdString(), c.stored);
            if (!c.told.isEmpty()) { // nothing else was written either
                EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
            }
            // the panel shows the actions as they are stored
            QStringList shown;
            for (int i = 0; i < panel->GetActionCount(); ++i) {
                const TSectionAction* action = panel->GetAction(i);
                if (QString::fromLatin1(kWalkedActions).contains(QString(u'\'' + action->Code() + u'\'')))
                    shown << QStringLiteral("%1:%2:%3").arg(action->Code(), action->Name).arg(action->PositionIndex);
            }
            EXPECT_EQ(shown.join(u'|').toStdString(), c.stored);
        }
        walked << button;
    }
    std::cout << "sections whose actions were walked: " << walked.join(u' ').toStdString() << std::endl;
    EXPECT_TRUE(walked.contains(QStringLiteral("bCompany")));
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A document's signature on the documents section's "Signatures" page: the
// other user signs, clears, deletes the signature or the document, or takes
// the user's entitlement away, while the user has the page open; the user
// then clicks "Sign..." or "Clear...". A signature another user signed or
// cleared is not written over, one that is gone is said gone, and the page
// (and, for a deleted document, the section's list) shows what is stored.
TEST_P(ListedRowsMeanwhile, ASignatureChangedOrDeletedMeanwhileIsSaidAndNotWrittenOver)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    exec(QStringLiteral("insert into cm_DocumentType (Name) values ('Lease contract')"));
    exec(QStringLiteral("insert into cm_DocumentSignatureType (Name) values ('Chief notary')"));
    exec(QStringLiteral("insert into cm_Contact (Name, isWorker) values ('Deputy', 1)"));
    const qint64 deputy = count(QStringLiteral("select max(id) from cm_Contact"));
    exec(QStringLiteral("insert into cm_Document (Name, DocumentType_id, DocumentDate) select 'Lease', id, '%1 10:00:00' "
                        "from cm_DocumentType where Name = 'Lease contract'")
             .arg(today));
    const qint64 document = count(QStringLiteral("select max(id) from cm_Document"));
    exec(QStringLiteral("insert into cm_AdmDocumentRight (Subj_id, Contact_id, CanRead, CanWrite) values (%1, %2, 1, 1)")
             .arg(document)
             .arg(m_adminId));
    const QString entitle = QStringLiteral("insert into cm_ContactInDocumentSignatureType (Contact_id, "
                                           "DocumentSignatureType_id) select %1, id from cm_DocumentSignatureType "
                                           "where Name = 'Chief notary'")
                                .arg(m_adminId);
    exec(entitle);
    const QString addSignature = QStringLiteral("insert into cm_DocumentSignature (Document_id, SignatureType_id, "
                                                "IsSigned) select %1, id, 0 from cm_DocumentSignatureType "
                                                "where Name = 'Chief notary'")
                                     .arg(document);
    ModalDriver driver(logIn);
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bDocuments"))->trigger();
    auto* documents = qobject_cast<TfmDocument*>(frmMain->CurrentSection());
    ASSERT_NE(documents, nullptr);
    ASSERT_TRUE(clickListRow(documents, QStringLiteral("Lease"))) << "the document is not in the list";
    TWebPageControl* details = sectionDetails(documents);
    ASSERT_NE(details, nullptr);
    for (int tab = 0; tab < details->tabCount(); ++tab)
        if (details->pageOfTab(tab) == documents->DetailsPanel()->Page(QStringLiteral("tsSignatures")))
            QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
    TfmSignatures* page = documents->SignaturesPage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible()) << "the signatures page is not shown";
    ASSERT_EQ(page->DocumentId(), document);

    const QString deleted = TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"));
    const QString changed = TranslateText(QStringLiteral("msgListedRecordChangedMeanwhile"));
    const QString notEntitled = TranslateText(QStringLiteral("msgNotEntitledToSign"));
    const QString signedBy = QStringLiteral("update cm_DocumentSignature set IsSigned = 1, Contact_id = %1, "
                                            "EditDate = '2026-01-02 10:00:00'");
    const struct
    {
        const char* name;
        bool shownSigned;    // the user's own signature is shown, else none
        QString other;       // the other user's statement
        bool sign;           // "Sign...", else "Clear..."
        const QString& told; // what the user is told (empty: nothing)
        QString stored;      // the signature afterwards, IsSigned:Contact_id ("" when gone)
    } cases[] = {
        {"a signature another user signed", false, signedBy.arg(deputy), true, changed,
         QStringLiteral("1:%1").arg(deputy)},
        {"a signature another user cleared and signed again", true, signedBy.arg(deputy), false, changed,
         QStringLiteral("1:%1").arg(deputy)},
        {"an entitlement taken away", false, QStringLiteral("delete from cm_ContactInDocumentSignatureType"), true,
         notEntitled, QStringLiteral("0:")},
        {"a signature as it was shown", false, QString(), true, QString(), QStringLiteral("1:%1").arg(m_adminId)},
        {"a signature another user deleted", false, QStringLiteral("delete from cm_DocumentSignature"), true, deleted,
         QString()},
        {"a document another user deleted", false, QStringLiteral("delete from cm_Document where id = %1").arg(document),
         true, deleted, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // the signature as at first, shown with F5 on the page's list
        exec(QStringLiteral("delete from cm_ContactInDocumentSignatureType"));
        exec(entitle);
        exec(QStringLiteral("delete from cm_DocumentSignature"));
        exec(addSignature);
        exec(c.shownSigned ? signedBy.arg(m_adminId)
                           : QStringLiteral("update cm_DocumentSignature set IsSigned = 0, Contact_id = null, "
                                            "EditDate = null"));
        QTreeView* list = page->grdData()->view();
        QTest::keyClick(list, Qt::Key_F5);
        ASSERT_EQ(page->cdData().recordCount(), 1);
        const QModelIndex signature = cellAnywhere(*list, QStringLiteral("Chief notary"));
        ASSERT_TRUE(signature.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(signature).center());
        TWebStyleButton* button = c.sign ? page->btnSign() : page->btnClear();
        ASSERT_TRUE(button->isEnabled());
        if (!c.other.isEmpty())
            exec(c.other);
        const auto before = everyRow();
        const qsizetype from = driver.messages.size();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(driver.messages.mid(from).join(u'\n').toStdString(), c.told.toStdString());
        EXPECT_EQ(rowsOf(QStringLiteral("select IsSigned, Contact_id from cm_DocumentSignature")), c.stored);
        if (!c.told.isEmpty()) {
            EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
        }
        // the page shows the signature as stored
        const DataSet& shown = page->cdData();
        EXPECT_EQ(shown.recordCount(), c.stored.isEmpty() ? 0 : 1);
        if (!c.stored.isEmpty() && shown.recordCount() == 1) {
            const Field& signer = shown.fieldByName(QStringLiteral("Contact_id"));
            EXPECT_EQ(QStringLiteral("%1:%2")
                          .arg(shown.fieldByName(QStringLiteral("IsSigned")).asInteger())
                          .arg(signer.isNull() ? QString() : QString::number(signer.asInteger())),
                      c.stored);
        }
    }
    // the deleted document leaves the section's list
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !cellAnywhere(*sectionList(documents)->view(), QStringLiteral("Lease")).isValid(); }, 10000))
        << "the list still shows the deleted document";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Rights granted on the one record the user stands on, which the other
// user deleted.
TEST_P(ListedRowsMeanwhile, RightsGrantedOnARecordAnotherUserDeletedAreSaidGoneAndNotStored)
{
    grantOnRecordsOneDeletedMeanwhile(1);
}

// Rights granted on several records at once, one of which the other user
// deleted: the grant is whole or not at all.
TEST_P(ListedRowsMeanwhile, RightsGrantedOnRecordsOneOfWhichAnotherUserDeletedAreNotStoredForAny)
{
    grantOnRecordsOneDeletedMeanwhile(2);
}

// A user who is no administrator, in every section's page of access rights:
// he chooses two records he may change and grants a user or group rights on
// them, after another user took his write right on the first of them. The
// other record receives the grant, and he is told which record he may not
// change, by its name in the list. A click on a check cell of that record's rights,
// the page still editable as shown before, changes nothing either: his right
// is asked in the write, not only by the page.
TEST_P(ListedRowsMeanwhile, ANonAdministratorsGrantPassesOverARecordWhoseWriteRightWasTakenAndNamesIt)
{
    addEditedRecords();
    exec(QStringLiteral("insert into cm_Company (Name) values ('Kama Ltd')"));
    exec(QStringLiteral("insert into cm_Document (Name, DocumentDate, DocumentType_id, DocumentState_id, "
                        "Responsible_id) select 'Order', DocumentDate, DocumentType_id, DocumentState_id, "
                        "Responsible_id from cm_Document"));
    // a worker who logs in with his own password, with read and write on
    // every record of every section
    QSqlQuery worker(m_db.connection().database());
    worker.prepare(QStringLiteral("insert into cm_Contact (Name, isWorker, IsAdmin, Passwd) values "
                                  "('Nina Seller', 1, 0, :p)"));
    worker.bindValue(QStringLiteral(":p"), hashPassword(QStringLiteral("seller secret"), 1000));
    ASSERT_TRUE(worker.exec()) << worker.lastError().text().toStdString();
    const qint64 seller = count(QStringLiteral("select id from cm_Contact where Name = 'Nina Seller'"));
    InitSections();
    for (const TSectionInfo& info : Sections)
        if (!info.RightsTable.isEmpty() && !info.TableName.isEmpty())
            exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) select id, %2, 1, 1 from %3")
                     .arg(info.RightsTable)
                     .arg(seller)
                     .arg(info.TableName));
    ModalDriver driver([](TfrmLogin& login) {
        login.edtUser()->setCurrentIndex(login.edtUser()->findText(QStringLiteral("Nina Seller")));
        typePassword(QStringLiteral("seller secret"))(login);
    });
    driver.answerShownAgain = true;
    driver.onOther = pickFirstUserOrGroup;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_EQ(CurrentUserID, seller);
    ASSERT_FALSE(CurrentUserIsAdmin);
    frmMain->resize(3200, 1000);
    QStringList walked;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        DataGrid* list = section ? sectionList(section) : nullptr;
        TWebPageControl* details = section ? sectionDetails(section) : nullptr;
        const QString table = section ? recordTable(section) : QString();
        if (!list || !details || table.isEmpty() || !list->view()->isVisible() || list->view()->model()->rowCount() < 2)
            continue;
        QString rightsTable;
        for (const TSectionInfo& info : Sections)
            if (info.TableName.compare(table, Qt::CaseInsensitive) == 0 && !info.RightsTable.isEmpty())
                rightsTable = info.RightsTable;
        if (rightsTable.isEmpty())
            continue;
        // the last record clicked, the one above it joined with Ctrl
        QTreeView* view = list->view();
        const int shown = firstShownColumn(view);
        const int last = view->model()->rowCount() - 1;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(last, shown)).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->visualRect(view->model()->index(last - 1, shown)).center());
        TfmRightsFrame* rights = rightsPage(section, details);
        if (!rights || !rights->btnAdd().isVisible() || !rights->btnAdd().isEnabled())
            continue;
        const QVariantList keys = list->selectedKeyValues();
        ASSERT_EQ(keys.size(), 2);
        // the focused record, whose rights the page shows, and its name in the list
        const qint64 taken = list->focusedKeyValue().toLongLong();
        ASSERT_TRUE(keys.contains(QVariant(taken)) || keys.contains(QVariant(int(taken))));
        const QString name = listedName(*list, taken);
        ASSERT_FALSE(name.isEmpty());
        // the other user takes his write right on it
        exec(QStringLiteral("update %1 set CanWrite = 0 where Subj_id = %2 and Contact_id = %3")
                 .arg(rightsTable)
                 .arg(taken)
                 .arg(seller));
        auto before = everyRow();
        qsizetype from = driver.messages.size();
        QTest::mouseClick(&rights->btnAdd(), Qt::LeftButton);
        QString said = driver.messages.mid(from).join(u'\n');
        EXPECT_TRUE(said.contains(TranslateText(QStringLiteral("msgCantSetAccessRightforXforYObjects"), 1, 2)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(u'"' + name + u'"')) << name.toStdString() << ": " << said.toStdString();
        // the grant is stored on the other record only: new rights rows, none
        // of them the taken record's
        const QStringList granted = differences(before, everyRow());
        EXPECT_FALSE(granted.isEmpty());
        for (const QString& row : granted) {
            EXPECT_TRUE(row.startsWith(rightsTable.toLower() + QStringLiteral(" now "))) << row.toStdString();
            EXPECT_FALSE(row.contains(QStringLiteral("|Subj_id=%1|").arg(taken), Qt::CaseInsensitive)
                         || row.contains(QStringLiteral(" now Subj_id=%1|").arg(taken), Qt::CaseInsensitive))
                << row.toStdString();
        }
        // a check cell of the rights the page shows
        DataGrid& grid = rights->grdRights();
        QTreeView* cells = grid.view();
        ASSERT_GT(cells->model()->rowCount(), 0);
        before = everyRow();
        from = driver.messages.size();
        QTest::mouseClick(cells->viewport(), Qt::LeftButton, {},
                          cells->visualRect(cells->model()->index(0, grid.columnOfField(QStringLiteral("CanRead"))))
                              .center());
        said = driver.messages.mid(from).join(u'\n');
        EXPECT_TRUE(said.contains(TranslateText(QStringLiteral("msgCantChangeAccessRightsOf"), name))) << said.toStdString();
        EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
        walked << button;
    }
    std::cout << "sections whose rights a non-administrator granted: " << walked.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bDocuments"})
        EXPECT_TRUE(walked.contains(QLatin1String(section))) << section;
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A process another user deleted, copied with the processes section's Copy
// button: the copy takes its steps from the stored process, so none is
// made; the user is told the process is gone and the list drops it.
TEST_P(ListedRowsMeanwhile, AProcessAnotherUserDeletedIsNotCopied)
{
    exec(QStringLiteral("insert into cm_Process (Name) values ('Selling')"));
    ModalDriver driver(logIn);
    QStringList opened;
    driver.onOther = [&](QWidget* window) {
        opened << QLatin1String(window->metaObject()->className());
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bProcess"))->trigger();
    auto* processes = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(processes, nullptr);
    ASSERT_TRUE(clickListRow(processes, QStringLiteral("Selling")));
    ASSERT_TRUE(processes->btnCopy()->isEnabled());
    exec(QStringLiteral("delete from cm_Process where Name = 'Selling'"));
    const auto before = everyRow();
    const qsizetype from = driver.messages.size();
    QTest::mouseClick(processes->btnCopy(), Qt::LeftButton);
    EXPECT_EQ(driver.messages.mid(from).join(u'\n').toStdString(),
              TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")).toStdString());
    EXPECT_EQ(opened.join(u' ').toStdString(), "") << "the designer opened on a copy of nothing";
    EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
    EXPECT_FALSE(cellAnywhere(*sectionList(processes)->view(), QStringLiteral("Selling")).isValid())
        << "the list still shows the deleted process";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// An ABC calculation another user deleted, run with "Calculate..." of the
// calculations dictionary: nothing is run or stored, the user is told the
// calculation is gone, and the dictionary no longer lists it.
TEST_P(ListedRowsMeanwhile, AnABCCalculationAnotherUserDeletedIsSaidGoneAndNotRun)
{
    exec(QStringLiteral("insert into cm_ABCCalculation (Name, DataType, Responsible_id, Measure_id, DateBegin, DateEnd, "
                        "APercent, BPercent, CPercent) select 'Yearly', 1, %1, min(id), '2026-01-01 00:00:00', "
                        "'2026-12-31 00:00:00', 80, 15, 5 from cm_ABCMeasure")
             .arg(m_adminId));
    ModalDriver driver(logIn);
    bool walked = false;
    driver.onOther = [&](QWidget* window) {
        if (auto* dict = qobject_cast<TdictABCCalculations*>(window); dict && !walked) {
            walked = true;
            QTreeView* view = dict->grdData()->view();
            const QModelIndex yearly = cellAnywhere(*view, QStringLiteral("Yearly"));
            ASSERT_TRUE(yearly.isValid());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(yearly).center());
            ASSERT_TRUE(dict->btnCalculate()->isEnabled());
            exec(QStringLiteral("delete from cm_ABCCalculation where Name = 'Yearly'"));
            const auto before = everyRow();
            const qsizetype from = driver.messages.size();
            QTest::mouseClick(dict->btnCalculate(), Qt::LeftButton);
            EXPECT_EQ(driver.messages.mid(from).join(u'\n').toStdString(),
                      TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")).toStdString());
            EXPECT_EQ(differences(before, everyRow()).join(u'\n').toStdString(), "");
            EXPECT_FALSE(cellAnywhere(*view, QStringLiteral("Yearly")).isValid())
                << "the dictionary still lists the deleted calculation";
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // the dictionary as the Dictionaries menu opens it
    BrowseDictionary(66, false);
    EXPECT_TRUE(walked) << "the calculations dictionary did not open";
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, ListedRowsMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
