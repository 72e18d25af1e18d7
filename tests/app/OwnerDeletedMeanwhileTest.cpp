// Two users on one database: every add dialog of every section's detail
// pages is opened with the mouse on a record of the section, filled as a
// user fills it, and the record is deleted by a second connection, as
// another instance of the program, before the user clicks OK. He is told
// that the record the row belongs to was deleted by another user, nothing
// is stored, the dialog closes, and the section's list no longer shows the
// record. A value chosen in a dialog that another user deleted is said so,
// and the dialog stays open for another choice.
#include "FillAsUser.h"
#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "core/DataHelpers.h"
#include "core/Sections.h"
#include "core/TMessageFormEx.h"
#include "core/TdmModify.h"
#include "documents/TfrmSelectDocuments.h"
#include "framework/addinfo/CustomDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "forms/TfrmEditTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "products/TfmProductsIn.h"
#include "products/TfrmProductPriceEdit.h"
#include "products/TfrmSelectProducts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeView>

#include <algorithm>
#include <iostream>
#include <optional>

namespace vcrm::test {
namespace {

// Copies of a record are this far apart in ids, far above the rows the
// program adds.
constexpr qint64 kCopyStep = 100000;
// Copies of each record of a section: one for each add button of its pages.
constexpr int kCopies = 24;

class OwnerDeletedMeanwhile : public WalkedProgram
{
protected:
    // Runs a statement of the other user's; false when the database refused it
    // (the rest of his work goes on).
    bool tryExec(const QString& sql)
    {
        QSqlDatabase db = m_db.connection().database();
        QSqlQuery step(db);
        step.exec(QStringLiteral("savepoint copying"));
        QSqlQuery q(db);
        const bool done = q.exec(sql);
        step.exec(done ? QStringLiteral("release savepoint copying") : QStringLiteral("rollback to savepoint copying"));
        return done;
    }

    // Copies of the rows of `table` (selected by `where`) under new ids and
    // names, each with the rows of other tables that name it (its rights,
    // its groups, its details) but those of the tables of `records`:
    // records that list and behave as the first.
    void copyRecords(const QString& table, const QString& where, const QStringList& records)
    {
        QSqlDatabase db = m_db.connection().database();
        const bool named = db.record(onServer() ? table.toLower() : table).indexOf(QStringLiteral("Name")) >= 0;
        const QList<std::pair<QString, QString>> references = referencesTo(table);
        db.transaction();
        for (int k = 1; k <= kCopies; ++k) {
            const qint64 offset = k * kCopyStep;
            tryExec(QStringLiteral("create temporary table walked_copy as select * from %1 where %2").arg(table, where));
            tryExec(QStringLiteral("update walked_copy set id = id + %1").arg(offset));
            if (named)
                tryExec(QStringLiteral("update walked_copy set Name = Name || ' %1'").arg(k));
            tryExec(QStringLiteral("insert into %1 select * from walked_copy").arg(table));
            tryExec(QStringLiteral("drop table walked_copy"));
            for (const auto& [referring, column] : references) {
                if (records.contains(referring, Qt::CaseInsensitive))
                    continue; // a record of its own (the company's contact), copied as such
                tryExec(QStringLiteral("create temporary table walked_copy as select * from %1 where %3 in "
                                       "(select id from %2 where %4)")
                            .arg(referring, table, column, where));
                tryExec(QStringLiteral("update walked_copy set id = id + %1, %2 = %2 + %1").arg(offset).arg(column));
                tryExec(QStringLiteral("insert into %1 select * from walked_copy").arg(referring));
                tryExec(QStringLiteral("drop table walked_copy"));
            }
        }
        ASSERT_TRUE(db.commit()) << table.toStdString();
    }

    // The table of a section's records: the one that stores the list's current
    // row under its id and name.
    QString tableOfRow(const DataSet& list)
    {
        const Field* id = list.findField(QStringLiteral("id"));
        const Field* name = list.findField(QStringLiteral("Name"));
        if (!id || id->isNull())
            return {};
        for (const TSectionInfo& section : Sections) {
            if (section.Kind != 1 || section.TableName.isEmpty())
                continue;
            QSqlQuery row(m_db.connection().database());
            if (row.exec(QStringLiteral("select Name from %1 where id = %2").arg(section.TableName).arg(id->asInteger()))
                && row.next() && (!name || row.value(0).toString() == name->asString()))
                return section.TableName;
        }
        return {};
    }

    // Clicks, in the section's list, a copy of its record still stored; its
    // id, 0 when none is left.
    qint64 clickCopy(QWidget* section, const QString& table)
    {
        QSqlQuery copies(m_db.connection().database());
        copies.exec(QStringLiteral("select id, Name from %1 where id > %2 order by id").arg(table).arg(kCopyStep));
        DataGrid* list = sectionList(section);
        while (copies.next()) {
            if (!clickListRow(section, copies.value(1).toString()))
                continue;
            const Field* id = list->dataSet()->findField(QStringLiteral("id"));
            if (id && !id->isNull() && id->asInteger() == copies.value(0).toLongLong())
                return id->asInteger();
        }
        return 0;
    }

    // The table, among those a column named `column` refers to, that holds
    // the row `id`; empty when none does.
    QString tableHolding(const QString& column, qint64 id)
    {
        QSqlQuery referred(m_db.connection().database());
        referred.exec(onServer() ? QStringLiteral("select distinct u.table_name "
                                                  "from information_schema.referential_constraints r "
                                                  "join information_schema.key_column_usage k on k.constraint_name = r.constraint_name "
                                                  "join information_schema.constraint_column_usage u "
                                                  "on u.constraint_name = r.unique_constraint_name "
                                                  "where k.column_name = '%1'")
                                       .arg(column.toLower())
                                 : QStringLiteral("select distinct f.\"table\" from sqlite_master m, pragma_foreign_key_list(m.name) f "
                                                  "where m.type = 'table' and lower(f.\"from\") = '%1'")
                                       .arg(column.toLower()));
        while (referred.next()) {
            const QString table = referred.value(0).toString();
            if (count(QStringLiteral("select count(*) from %1 where id = %2").arg(table).arg(id)) == 1)
                return table;
        }
        return {};
    }

    // Whether the list shows the record.
    static bool listShows(const DataGrid& list, qint64 id)
    {
        const DataSet* data = list.dataSet();
        return data && data->isActive() && !data->lookup(QStringLiteral("id"), id, QStringLiteral("id")).isNull();
    }
};

TEST_P(OwnerDeletedMeanwhile, AnAddDialogWhoseRecordAnotherUserDeletedSaysSoStoresNothingAndCloses)
{
    addEditedRecords();
    addNoteFields(); // a text property of every section's records, for the pages of properties
    InitSections();
    // copies of every section's records, the user himself left out
    QStringList copied;
    for (const TSectionInfo& section : Sections) {
        if (section.Kind == 1 && !section.TableName.isEmpty() && !copied.contains(section.TableName, Qt::CaseInsensitive))
            copied << section.TableName;
    }
    for (const QString& table : copied) {
        const bool contacts = table.compare(QLatin1String("cm_Contact"), Qt::CaseInsensitive) == 0;
        copyRecords(table, QStringLiteral("id < %1 and id <> %2").arg(kCopyStep).arg(contacts ? m_adminId : 0), copied);
    }

    ModalDriver driver(logIn);
    driver.giveUpMs = 120000; // a dialog is filled box after box
    driver.answerShownAgain = true;
    const QString ownerGone = TranslateText(QStringLiteral("msgOwnerDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    const QString chosenGone =
        TranslateText(QStringLiteral("msgChosenValueDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    QStringList walked;   // add dialogs whose record the other user deleted
    QStringList unplaced; // windows of add buttons that are no add dialog, records he could not delete
    QStringList chosen;   // of them, those that show the record as a value to choose
    QStringList faults;
    QString where;
    QString table;
    qint64 master = 0;
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        const DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
        const QString name = where + QStringLiteral(": ") + QLatin1String(window->metaObject()->className());
        if (!dialog || !data || data->state() != DataSet::State::Insert || !dialog->btnOK()->isVisible()
            || !dialog->btnOK()->isEnabled() || master == 0) {
            unplaced << name;
            if (window->isVisible())
                dismissWindow(window);
            return;
        }
        fillAsUser(*dialog);
        QString error;
        if (!deleteElsewhere(table, master, error)) {
            unplaced << name + QStringLiteral(" (") + error + u')';
            dismissWindow(dialog);
            return;
        }
        walked << name;
        // what the boxes show, among them the value the other user deletes
        QStringList boxes;
        for (const QComboBox* box : dialog->findChildren<QComboBox*>())
            if (box->isVisible() && !box->currentText().trimmed().isEmpty())
                boxes << box->currentText().trimmed();
        const QMap<QString, QStringList> before = everyRow();
        const int said = int(driver.messages.size());
        QPointer<TfrmEditTemplate> alive(dialog);
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        const QStringList words = driver.messages.mid(said);
        if (!words.filter(chosenGone).isEmpty()) {
            // the record is a value the dialog shows in a box of its own: the
            // user may choose another, the dialog stays open for it; he is
            // told which value, as the box showed it, before the box is read
            // again without it
            chosen << name;
            if (!alive || !alive->isVisible())
                faults << name + QStringLiteral(": closed on a value to choose again");
            const QString told = words.filter(chosenGone).first();
            if (std::none_of(boxes.cbegin(), boxes.cend(),
                             [&](const QString& shown) { return told.contains(QStringLiteral("(\"") + shown + QStringLiteral("\")")); }))
                faults << name + QStringLiteral(": the value not named: ") + told;
        } else {
            if (words.filter(ownerGone).isEmpty())
                faults << name + QStringLiteral(": the deleted record not said, said ") + words.join(u'|');
            if (!QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }))
                faults << name + QStringLiteral(": stays open");
        }
        for (const QString& change : differences(before, everyRow()))
            faults << name + QStringLiteral(": ") + change;
        if (alive && alive->isVisible())
            dismissWindow(alive);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        DataGrid* list = section ? sectionList(section) : nullptr;
        TWebPageControl* details = section ? sectionDetails(section) : nullptr;
        if (!list || !details || !list->dataSet() || !list->dataSet()->isActive())
            continue;
        table = tableOfRow(*list->dataSet());
        if (table.isEmpty())
            continue;
        for (int i = 0; i < details->pageCount(); ++i) {
            TWebTabSheet* page = details->page(i);
            where = button + u'.' + page->objectName();
            details->setActivePage(page);
            const int buttons = int(addButtons(page).size());
            for (int b = 0; b < buttons; ++b) {
                // the user clicks a record in the list, then the page's add button
                master = clickCopy(section, table);
                if (master == 0) {
                    unplaced << where + QStringLiteral(" (no record left)");
                    break;
                }
                details->setActivePage(page);
                const QList<QAbstractButton*> adds = addButtons(page);
                if (b >= adds.size())
                    break;
                const qsizetype dialogs = walked.size();
                QTest::mouseClick(adds.at(b), Qt::LeftButton);
                if (walked.size() == dialogs)
                    continue; // no add dialog: nothing deleted
                // the list reads its rows again: the record is gone from it
                if (!QTest::qWaitFor([&] { return !listShows(*list, master); }))
                    faults << walked.last() + QStringLiteral(": the list still shows the deleted record");
            }
        }
    }

    std::cout << "walked: " << walked.join(u' ').toStdString() << "\nof them a value to choose again: "
              << chosen.join(u' ').toStdString() << "\nnot walked: " << unplaced.join(u' ').toStdString() << std::endl;
    for (const char* dialog : {"TfrmProductPriceEdit", "TfrmPhonesEdit", "TfrmStageInSaleEdit", "TfrmContactInTaskEdit"})
        EXPECT_FALSE(walked.filter(QLatin1String(dialog)).isEmpty()) << dialog << " in " << walked.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults in " << walked.size() << " dialogs:\n"
                                  << faults.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// A price of a product: the user chooses a price type, another user
// deletes that type, OK: he is told the value chosen in the type's box is
// gone, nothing is stored and the dialog stays open; he chooses another type
// and OK stores the price with it.
TEST_P(OwnerDeletedMeanwhile, AChosenValueAnotherUserDeletedIsSaidAndAnotherCanBeChosen)
{
    addEditedRecords();
    exec(QStringLiteral("insert into cm_PriceType (Name) values ('Walked wholesale')"));
    exec(QStringLiteral("insert into cm_PriceType (Name) values ('Walked retail')"));
    const QString chosenGone =
        TranslateText(QStringLiteral("msgChosenValueDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    const qint64 prices = count(QStringLiteral("select count(*) from cm_ProductPrice"));
    ModalDriver driver(logIn);
    driver.giveUpMs = 120000;
    bool met = false;
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmProductPriceEdit*>(window);
        if (!dialog) {
            dismissWindow(window);
            return;
        }
        met = true;
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        QComboBox* type = dialog->edtPriceType;
        const auto choose = [&](const QString& name) {
            type->setFocus(Qt::TabFocusReason);
            for (int step = 0; step < type->count() && type->currentText() != name; ++step)
                QTest::keyClick(type, type->findText(name) > type->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_EQ(type->currentText(), name);
        };
        choose(QStringLiteral("Walked wholesale"));
        fillAsUser(*dialog);
        QString error;
        ASSERT_TRUE(deleteElsewhere(QStringLiteral("cm_PriceType"),
                                    count(QStringLiteral("select id from cm_PriceType where Name = 'Walked wholesale'")), error))
            << error.toStdString();
        const QMap<QString, QStringList> before = everyRow();
        int said = int(driver.messages.size());
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        ASSERT_EQ(driver.messages.size(), said + 1) << driver.messages.mid(said).join(u'|').toStdString();
        EXPECT_TRUE(driver.messages.last().startsWith(chosenGone)) << driver.messages.last().toStdString();
        // which value, as the box showed it: once read again it shows it no more
        EXPECT_TRUE(driver.messages.last().contains(QStringLiteral("(\"Walked wholesale\")")))
            << driver.messages.last().toStdString();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(differences(before, everyRow()).isEmpty()) << differences(before, everyRow()).join(u'\n').toStdString();
        // the box no longer offers the deleted type, nor shows it chosen
        EXPECT_EQ(type->findText(QStringLiteral("Walked wholesale")), -1);
        EXPECT_NE(type->currentText(), QStringLiteral("Walked wholesale"));
        // another type, and the price is stored with it
        choose(QStringLiteral("Walked retail"));
        said = int(driver.messages.size());
        QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible()) << driver.messages.mid(said).join(u'|').toStdString();
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // the section whose list shows the product and has a page of its prices
    QAbstractButton* add = nullptr;
    for (const QString& button : sectionOpenerButtons()) {
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        TWebPageControl* details = section ? sectionDetails(section) : nullptr;
        auto* page = details ? details->findChild<TWebTabSheet*>(QStringLiteral("tsPrices")) : nullptr;
        if (!page || !clickListRow(section, QStringLiteral("Pump")))
            continue;
        details->setActivePage(page);
        add = page->findChild<QAbstractButton*>(QStringLiteral("btnAddPrice"));
        break;
    }
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return add->isEnabled(); }));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(met);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductPrice p join cm_PriceType t on t.id = p.PriceType_id "
                                   "where t.Name = 'Walked retail'")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_ProductPrice")), prices + 1);
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Every list box of every section's, detail page's and dictionary's edit
// dialog: the user chooses with the keys another row than the record's,
// another user deletes that row, OK. He is told the value chosen in the box
// is gone, the dialog stays open, and the box no longer offers the row nor
// shows it chosen: he chooses another with the keys.
TEST_P(OwnerDeletedMeanwhile, EveryListBoxNoLongerOffersAChosenRowAnotherUserDeleted)
{
    addEditedRecords();
    // a library item of the first type, which the library lists
    exec(QStringLiteral("insert into cm_LibraryItem (Name, LibraryType_id) select 'Price list', min(id) from cm_LibraryType"));
    exec(QStringLiteral("insert into cm_LibraryItemInGroup (Group_id, Item_id) select g.id, i.id "
                        "from cm_LibraryGroup g, cm_LibraryItem i where g.IsRoot = 1"));
    exec(QStringLiteral("insert into cm_admLibraryRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_LibraryItem")
             .arg(m_adminId));
    ModalDriver driver(logIn);
    driver.giveUpMs = 120000;
    driver.answerShownAgain = true;
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const QString chosenGone =
        TranslateText(QStringLiteral("msgChosenValueDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    InitSections();
    QStringList sectionTables;
    for (const TSectionInfo& section : Sections)
        if (!section.TableName.isEmpty())
            sectionTables << section.TableName;
    // a process chosen for a task asks for its step before anything is saved
    sectionTables << QStringLiteral("cm_Process");
    QStringList walked;   // the boxes whose chosen row was deleted
    QStringList kept;     // rows the other user could not delete
    QStringList faults;
    walkEditDialogs(driver, [&](TfrmEditTemplate& dialog, const QString& where) {
        DataSet* record = dialog.MainDataSet();
        for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
            // a box of a column of the record: a bound list, or the record's
            // type above its additional fields
            const FieldBinding* bound = FieldBinding::of(box);
            const QString column = GetDataFieldName(box);
            if (column.isEmpty() || !record || !record->findField(column) || !dialog.isVisible()
                || (bound && (!qobject_cast<const LookupComboBoxBinding*>(bound) || !bound->dataSource()
                              || bound->dataSource()->dataSet() != record)))
                continue;
            reveal(box);
            // the last row the box offers but the record's own value
            const int last = box->count() - 1;
            const int pick = box->currentIndex() == last ? last - 1 : last;
            if (!box->isVisible() || !box->isEnabled() || pick < 0)
                continue;
            const QString name = where + u'.' + column;
            const qint64 key = box->itemData(pick).toLongLong();
            const QString text = box->itemText(pick);
            // a row of a dictionary: the records of the sections stay for the
            // dialogs walked later
            const QString table = tableHolding(column, key);
            if (table.isEmpty() || sectionTables.contains(table, Qt::CaseInsensitive))
                continue;
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_End);
            if (pick < last)
                QTest::keyClick(box, Qt::Key_Up);
            if (box->currentIndex() != pick) {
                faults << name + QStringLiteral(": the keys chose no \"") + text + u'"';
                continue;
            }
            QString error;
            if (!deleteElsewhere(table, key, error)) {
                kept << name;
                continue;
            }
            walked << name;
            const int said = int(driver.messages.size());
            QPointer<TfrmEditTemplate> alive(&dialog);
            QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
            const QStringList words = driver.messages.mid(said);
            if (!alive || !alive->isVisible()) {
                faults << name + QStringLiteral(": closed, said ") + words.join(u'|');
                return;
            }
            if (words.filter(chosenGone).isEmpty())
                faults << name + QStringLiteral(": the deleted row not said, said ") + words.join(u'|');
            if (box->findText(text) >= 0)
                faults << name + QStringLiteral(": still offers \"") + text + u'"';
            if (box->currentText() == text)
                faults << name + QStringLiteral(": still shows \"") + text + QStringLiteral("\" chosen");
            // another row, as the message asks
            if (box->count() == 0)
                return;
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_Home);
        }
    });

    std::cout << "walked: " << walked.join(u' ').toStdString() << "\nnot deleted: " << kept.join(u' ').toStdString()
              << std::endl;
    for (const char* box : {"TfrmLibraryEdit.LibraryType_id", "TfrmProductPriceEdit.PriceType_id",
                            "TfrmDocumentEdit.DocumentState_id", "TfrmProductEdit.ProductType_id"})
        EXPECT_FALSE(walked.filter(QLatin1String(box), Qt::CaseInsensitive).isEmpty())
            << box << " in " << walked.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults in " << walked.size() << " boxes:\n"
                                  << faults.join(u'\n').toStdString();
}

// A link a command writes: on a document's page of linked documents the user
// picks another document while another user deletes the one he stands on;
// he is told it is gone, no link is stored, and the list drops it.
TEST_P(OwnerDeletedMeanwhile, ALinkToARecordAnotherUserDeletedIsSaidGoneAndNotStored)
{
    addEditedRecords();
    exec(QStringLiteral("insert into cm_Document (Name, DocumentDate, DocumentType_id, DocumentState_id, Responsible_id) "
                        "select 'Contract', DocumentDate, DocumentType_id, DocumentState_id, Responsible_id "
                        "from cm_Document where Name = 'Offer'"));
    exec(QStringLiteral("insert into cm_AdmDocumentRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_Document where Name = 'Contract'")
             .arg(m_adminId));
    const qint64 offer = count(QStringLiteral("select id from cm_Document where Name = 'Offer'"));
    const qint64 contract = count(QStringLiteral("select id from cm_Document where Name = 'Contract'"));
    const QString linkGone =
        TranslateText(QStringLiteral("msgReferenceDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    ModalDriver driver(logIn);
    bool picked = false;
    QMap<QString, QStringList> before;
    int said = 0;
    driver.onOther = [&](QWidget* window) {
        auto* picker = qobject_cast<TfrmSelectDocuments*>(window);
        if (!picker) {
            dismissWindow(window);
            return;
        }
        picked = true;
        QString error;
        ASSERT_TRUE(deleteElsewhere(QStringLiteral("cm_Document"), offer, error)) << error.toStdString();
        before = everyRow();
        ASSERT_TRUE(picker->Frame()->Data()->LocateId(contract));
        said = int(driver.messages.size());
        QTest::mouseClick(picker->Frame()->btnOk(), Qt::LeftButton); // the link is written once it is closed
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QAbstractButton* add = nullptr;
    QWidget* documents = nullptr;
    for (const QString& button : sectionOpenerButtons()) {
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        TWebPageControl* details = section ? sectionDetails(section) : nullptr;
        auto* page = details ? details->findChild<TWebTabSheet*>(QStringLiteral("tsDocuments")) : nullptr;
        if (!page || !clickListRow(section, QStringLiteral("Offer")))
            continue;
        details->setActivePage(page);
        const QList<QAbstractButton*> adds = addButtons(page);
        add = adds.isEmpty() ? nullptr : adds.first();
        documents = section;
        break;
    }
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(picked);
    ASSERT_GT(driver.messages.size(), said);
    EXPECT_TRUE(driver.messages.at(said).startsWith(linkGone)) << driver.messages.mid(said).join(u'|').toStdString();
    const QStringList changes = differences(before, everyRow());
    EXPECT_TRUE(changes.isEmpty()) << changes.join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listShows(*sectionList(documents), offer); }));
}

// A value of a user dictionary: the administrator opens the user
// dictionaries from the Dictionaries menu, the values of one, and adds a
// value while another user deletes that dictionary. He is told, in words,
// what the value belonged to, nothing is stored, and the user dictionaries,
// opened again, no longer list it.
TEST_P(OwnerDeletedMeanwhile, AValueOfAUserDictionaryAnotherUserDeletedIsSaidInWordsAndTheDictionaryIsListedNoLonger)
{
    exec(QStringLiteral("insert into cm_CustomDictionary (Name) values ('Sizes')"));
    exec(QStringLiteral("insert into cm_CustomDictionary (Name) values ('Colours')"));
    const qint64 sizes = count(QStringLiteral("select id from cm_CustomDictionary where Name = 'Sizes'"));
    const QString ownerGone = TranslateText(QStringLiteral("msgOwnerDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the dictionaries' windows are kept for the next opening
    driver.giveUpMs = 60000;
    int openings = 0;
    bool typed = false;
    bool listedAgain = true;
    QMap<QString, QStringList> before;
    QStringList said;
    driver.onOther = [&](QWidget* window) {
        if (auto* dictionaries = qobject_cast<TdictCustom*>(window)) {
            QTreeView* list = dictionaries->grdData()->view();
            if (++openings == 1) {
                const QModelIndex row = cellAnywhere(*list, QStringLiteral("Sizes"));
                EXPECT_TRUE(row.isValid()) << "the dictionary is not listed";
                if (row.isValid()) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
                    QTest::mouseClick(dictionaries->btnValues(), Qt::LeftButton);
                }
            } else {
                listedAgain = cellAnywhere(*list, QStringLiteral("Sizes")).isValid();
            }
        } else if (auto* values = qobject_cast<TdictTemplate*>(window)) {
            QTest::mouseClick(values->btnNew(), Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<TfrmEditTemplate*>(window)) {
            auto* value = dialog->findChild<QLineEdit*>();
            EXPECT_NE(value, nullptr);
            if (value) {
                QTest::mouseClick(value, Qt::LeftButton);
                QTest::keyClicks(value, QStringLiteral("XL"));
                typed = true;
            }
            QString error;
            EXPECT_TRUE(deleteElsewhere(QStringLiteral("cm_CustomDictionary"), sizes, error)) << error.toStdString();
            before = everyRow();
            const qsizetype shown = driver.messages.size();
            QPointer<TfrmEditTemplate> alive(dialog);
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
            said = driver.messages.mid(shown);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); })) << "the dialog stays open";
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    auto* userDictionaries = frmMain->findChild<QAction*>(QStringLiteral("User directories"));
    ASSERT_NE(userDictionaries, nullptr);
    QSignalSpy told(dmModify, &TdmModify::recordGone);
    userDictionaries->trigger();
    ASSERT_TRUE(typed);
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_TRUE(said.first().startsWith(ownerGone)) << said.first().toStdString();
    EXPECT_FALSE(said.first().contains(QLatin1String("cm_"), Qt::CaseInsensitive)) << said.first().toStdString();
    EXPECT_TRUE(differences(before, everyRow()).isEmpty()) << differences(before, everyRow()).join(u'\n').toStdString();
    // the program's lists hear of the deleted dictionary once its windows are closed
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }));
    userDictionaries->trigger();
    EXPECT_EQ(openings, 2);
    EXPECT_FALSE(listedAgain) << "the user dictionaries still list the deleted one";
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Every registered dictionary, as the Dictionaries menu and the windows open
// it: another user deletes a row it listed and, once a save of the user's
// found that row gone, the dictionary opened again lists it no longer.
TEST_P(OwnerDeletedMeanwhile, EveryDictionaryOpenedAgainNoLongerListsARowASaveFoundDeleted)
{
    addEditedRecords();
    // a row in dictionaries of names a new database leaves empty, its id
    // of its own, so that the row is found in its table
    int walkedId = 900;
    for (const char* table : {"cm_Region", "cm_Department", "cm_Position", "cm_SaleRole", "cm_TaskRole", "cm_CompanyType",
                              "cm_LoyaltyType", "cm_ActivityType", "cm_CustomDictionary", "cm_EventState", "cm_EventRole"})
        tryExec(QStringLiteral("insert into %1 (id, Name) values (%2, 'Walked')").arg(QLatin1String(table)).arg(++walkedId));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the dictionaries' windows are kept for the next opening
    driver.giveUpMs = 60000;
    struct Gone
    {
        QString table;
        qint64 id = 0;
    };
    std::optional<Gone> gone; // the row deleted at the dictionary's first opening
    bool reopened = false;
    bool listed = false;
    QStringList unplaced;
    QString name;
    driver.onOther = [&](QWidget* window) {
        auto* dictionary = qobject_cast<TdictTemplate*>(window);
        const DataSet* data = dictionary ? dictionary->MainDataSet() : nullptr;
        if (dictionary && data && !gone && !reopened) {
            name = dictionary->objectName();
            // the row the list shows first, but the user's own card
            const StoredRow stored = storedRowOf(m_db.connection().database(), *data);
            QString error;
            const bool own = stored.id == m_adminId && !stored.tables.filter(QStringLiteral("cm_Contact"), Qt::CaseInsensitive).isEmpty();
            if (stored.tables.size() != 1 || own)
                unplaced << name + QStringLiteral(" (its row in ") + stored.tables.join(u',') + u')';
            else if (!deleteElsewhere(stored.tables.first(), stored.id, error))
                unplaced << name + QStringLiteral(" (") + error + u')';
            else
                gone = Gone{stored.tables.first(), stored.id};
        } else if (dictionary && data && gone && reopened) {
            const QString key = dictionary->grdData()->keyField();
            listed = data->isActive() && !data->lookup(key, gone->id, key).isNull();
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QStringList walked;
    QStringList faults;
    for (const int code : RegisteredDictionaries()) {
        const TDictionaryEntry* entry = FindDictionary(code);
        if (!entry || entry->Modeless)
            continue;
        gone.reset();
        reopened = false;
        listed = false;
        try {
            BrowseDictionary(code, false);
            if (!gone)
                continue;
            // what the writer tells once a save met the row gone
            dmModify->RecordGone(gone->table, gone->id);
            reopened = true;
            BrowseDictionary(code, false);
        } catch (const std::exception&) {
            // a dictionary that opens only from its own window (the values
            // of a user dictionary)
            continue;
        }
        walked << name;
        if (listed)
            faults << name + QStringLiteral(" still lists its deleted row of ") + gone->table;
    }
    std::cout << "walked: " << walked.join(u' ').toStdString() << "\nnot walked: " << unplaced.join(u' ').toStdString()
              << std::endl;
    EXPECT_GE(walked.size(), 30) << walked.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Every registered dictionary, as the Dictionaries menu and the windows open
// it: another user deletes every row it lists, and the user reads the list
// again with its Refresh button. The list is empty, and the buttons that act
// on a row (edit, copy, delete) are off: there is no row left for them.
TEST_P(OwnerDeletedMeanwhile, EveryDictionaryReadAgainAfterAnotherUserDeletedItsRowsOffersNothingToEdit)
{
    addEditedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // the dictionaries' windows are kept for the next opening
    driver.giveUpMs = 60000;
    QStringList walked;
    QStringList unplaced;
    QStringList faults;
    driver.onOther = [&](QWidget* window) {
        auto* dictionary = qobject_cast<TdictTemplate*>(window);
        DataSet* data = dictionary ? dictionary->MainDataSet() : nullptr;
        const QString name = window->objectName();
        if (!dictionary || !data || !data->isActive() || data->isEmpty() || !dictionary->btnEdit()->isEnabled()) {
            if (dictionary)
                unplaced << name + QStringLiteral(" (no row to edit)");
            dismissWindow(window);
            return;
        }
        // the rows of the list, each where it is stored, deleted by the other user
        bool deleted = true;
        QString error;
        for (data->first(); !data->eof() && deleted; data->next()) {
            const StoredRow stored = storedRowOf(m_db.connection().database(), *data);
            const bool own = stored.id == m_adminId
                             && !stored.tables.filter(QStringLiteral("cm_Contact"), Qt::CaseInsensitive).isEmpty();
            deleted = stored.tables.size() == 1 && !own && deleteElsewhere(stored.tables.first(), stored.id, error);
        }
        if (!deleted) {
            unplaced << name + QStringLiteral(" (") + error + u')';
            dismissWindow(window);
            return;
        }
        QTest::mouseClick(dictionary->btnRefresh(), Qt::LeftButton);
        if (!data->isActive() || !data->isEmpty()) {
            unplaced << name + QStringLiteral(" (rows left after the refresh)");
        } else {
            walked << name;
            for (QAbstractButton* button : {static_cast<QAbstractButton*>(dictionary->btnEdit()),
                                            static_cast<QAbstractButton*>(dictionary->btnCopy()),
                                            static_cast<QAbstractButton*>(dictionary->btnDelete())})
                if (button->isEnabled())
                    faults << name + QStringLiteral(": ") + button->objectName() + QStringLiteral(" on an empty list");
        }
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    for (const int code : RegisteredDictionaries()) {
        const TDictionaryEntry* entry = FindDictionary(code);
        if (!entry || entry->Modeless)
            continue;
        try {
            BrowseDictionary(code, false);
        } catch (const std::exception&) {
            // a dictionary that opens only from its own window (the values
            // of a user dictionary)
        }
    }
    std::cout << "walked: " << walked.join(u' ').toStdString() << "\nnot walked: " << unplaced.join(u' ').toStdString()
              << std::endl;
    EXPECT_GE(walked.size(), 10) << walked.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Every add button of every products page of the sections: the user picks
// a product in the product picker, another user deletes it before OK. He
// is told the product is gone, no line dialog opens for it, and nothing is
// stored.
TEST_P(OwnerDeletedMeanwhile, AProductAnotherUserDeletedWhileItWasPickedIsSaidGoneAndNothingIsAdded)
{
    addEditedRecords();
    constexpr int kDoomed = 6;
    for (int k = 1; k <= kDoomed; ++k)
        exec(QStringLiteral("insert into cm_Product (Name) values ('Doomed %1')").arg(k));
    const QString gone = TranslateText(QStringLiteral("msgChosenProductDeletedMeanwhile"));
    ASSERT_NE(gone, QStringLiteral("msgChosenProductDeletedMeanwhile")) << "the message is not in the dictionary";
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    int picked = 0;
    QStringList opened;
    QMap<QString, QStringList> before;
    driver.onOther = [&](QWidget* window) {
        auto* picker = qobject_cast<TfrmSelectProducts*>(window);
        if (!picker) {
            opened << QString::fromLatin1(window->metaObject()->className());
            dismissWindow(window);
            return;
        }
        ++picked;
        const QString name = QStringLiteral("Doomed %1").arg(picked);
        ASSERT_LE(picked, kDoomed);
        ASSERT_TRUE(clickListRow(picker->Frame(), name)) << "the picker does not show " << name.toStdString();
        QString error;
        ASSERT_TRUE(deleteElsewhere(QStringLiteral("cm_Product"),
                                    count(QStringLiteral("select id from cm_Product where Name = '%1'").arg(name)), error))
            << error.toStdString();
        before = everyRow();
        QTest::mouseClick(picker->Frame()->btnOk(), Qt::LeftButton);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QStringList walked;
    for (const QString& button : sectionOpenerButtons()) {
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        TWebPageControl* details = section ? sectionDetails(section) : nullptr;
        DataGrid* list = section ? sectionList(section) : nullptr;
        if (!details || !list || list->view()->model()->rowCount() == 0)
            continue;
        QTreeView* view = list->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        // a page is built when it is first shown
        for (int i = 0; i < details->pageCount(); ++i) {
            TWebTabSheet* page = details->page(i);
            if (!page->tabVisible())
                continue;
            details->setActivePage(page);
            if (page->findChildren<TfmProductsIn*>().isEmpty())
                continue;
            for (QAbstractButton* add : addButtons(page)) {
                const QString where = button + u'/' + page->objectName() + u'/' + add->objectName();
                SCOPED_TRACE(where.toStdString());
                const int pickedBefore = picked;
                const qsizetype said = driver.messages.size();
                QTest::mouseClick(add, Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
                ASSERT_EQ(picked, pickedBefore + 1) << "no product picker";
                EXPECT_EQ(driver.messages.mid(said).join(u'|').toStdString(), gone.toStdString());
                EXPECT_TRUE(opened.isEmpty()) << "opened for the deleted product: " << opened.join(u' ').toStdString();
                opened.clear();
                const QStringList changes = differences(before, everyRow());
                EXPECT_TRUE(changes.isEmpty()) << changes.join(u'\n').toStdString();
                walked << where;
            }
        }
    }
    std::cout << "products pages walked: " << walked.join(u' ').toStdString() << std::endl;
    EXPECT_FALSE(walked.isEmpty());
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// The Projects section's commands that take a project's sums from its
// lines, clicked in its actions on a project another user deleted after the
// list showed it: he is told the project is gone, nothing is stored, and the
// list no longer shows it.
TEST_P(OwnerDeletedMeanwhile, TheSumsOfAProjectAnotherUserDeletedAreNotTaken)
{
    addEditedRecords();
    const QStringList commands{QStringLiteral("SUMBYPLAN"), QStringLiteral("SUMBYORDER")};
    for (int k = 1; k <= commands.size(); ++k) {
        exec(QStringLiteral("insert into cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, Amount) "
                            "select 'Doomed deal %1', SaleType_id, StartDate, CloseByDate, 1, 0 from cm_Sale where Name = 'Deal'")
                 .arg(k));
        exec(QStringLiteral("insert into cm_admSaleRight (Subj_id, Contact_id, CanRead, CanWrite) "
                            "select id, %1, 1, 1 from cm_Sale where Name = 'Doomed deal %2'")
                 .arg(m_adminId)
                 .arg(k));
    }
    const QString gone = TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"));
    ASSERT_NE(gone, QStringLiteral("msgListedRecordDeletedMeanwhile")) << "the message is not in the dictionary";
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) { dismissWindow(window); };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    auto* section = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(section, nullptr);
    for (int k = 1; k <= commands.size(); ++k) {
        const QString command = commands.at(k - 1);
        SCOPED_TRACE(command.toStdString());
        const QString name = QStringLiteral("Doomed deal %1").arg(k);
        ASSERT_TRUE(clickListRow(section, name));
        const qint64 id = section->GetCurrentId();
        ASSERT_EQ(id, count(QStringLiteral("select id from cm_Sale where Name = '%1'").arg(name)));
        QString error;
        ASSERT_TRUE(deleteElsewhere(QStringLiteral("cm_Sale"), id, error)) << error.toStdString();
        const QMap<QString, QStringList> before = everyRow();
        const qsizetype said = driver.messages.size();
        click(*section, command);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        EXPECT_EQ(driver.messages.mid(said).join(u'|').toStdString(), gone.toStdString());
        const QStringList changes = differences(before, everyRow());
        EXPECT_TRUE(changes.isEmpty()) << changes.join(u'\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !listShows(*sectionList(section), id); }))
            << "the list still shows the deleted project";
    }
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every section's page of files: the user stands on a record and adds a
// file with the page's button; while he picks it in the file dialog another
// user deletes the record. He is told the record is gone, neither the file
// nor its link is stored, and the list drops the record.
TEST_P(OwnerDeletedMeanwhile, AFileAddedToARecordAnotherUserDeletedIsSaidGoneAndNotStored)
{
    addEditedRecords();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("minutes.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("agreed");
    }
    const QString gone = TranslateText(QStringLiteral("msgReferenceDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    ModalDriver driver(logIn);
    QString table;
    qint64 record = 0;
    QMap<QString, QStringList> before;
    qsizetype said = 0;
    bool chosen = false;
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) {
            dismissWindow(window);
            return;
        }
        // the other user deletes the record while the file is picked
        QString error;
        ASSERT_TRUE(deleteElsewhere(table, record, error)) << error.toStdString();
        before = everyRow();
        said = driver.messages.size();
        chosen = true;
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->resize(3200, 1000);
    InitSections();
    QStringList walked;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        DataGrid* list = section ? sectionList(section) : nullptr;
        TWebPageControl* details = section ? sectionDetails(section) : nullptr;
        auto* page = details ? details->findChild<TWebTabSheet*>(QStringLiteral("tsFile")) : nullptr;
        if (!page || !list || list->view()->model()->rowCount() == 0)
            continue;
        // the table of the section's records
        table.clear();
        if (auto* records = qobject_cast<TfmSectionTemplate*>(section))
            table = FindSection(records->SectionId()).TableName;
        else if (auto* inner = qobject_cast<TfmInnerTemplate*>(section))
            for (const TSectionInfo& info : Sections)
                if (!inner->RightsTable.isEmpty() && info.RightsTable.compare(inner->RightsTable, Qt::CaseInsensitive) == 0)
                    table = info.TableName;
        if (table.isEmpty())
            continue;
        // the last record of the list (the user himself, first among the
        // contacts, cannot be deleted)
        QTreeView* view = list->view();
        int shown = 0;
        while (shown < view->model()->columnCount() && view->isColumnHidden(shown))
            ++shown;
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, shown);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
        for (int tab = 0; tab < details->tabCount() && !page->isVisible(); ++tab)
            QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
        auto* add = page->findChild<QAbstractButton*>(QStringLiteral("btnAddFile"));
        record = list->focusedKeyValue().toLongLong();
        if (!add || !add->isVisible() || !add->isEnabled() || record <= 0)
            continue;
        chosen = false;
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_TRUE(chosen) << driver.messages.join(u'\n').toStdString();
        ASSERT_GT(driver.messages.size(), said);
        EXPECT_TRUE(driver.messages.at(said).startsWith(gone)) << driver.messages.mid(said).join(u'|').toStdString();
        const QStringList changes = differences(before, everyRow());
        EXPECT_TRUE(changes.isEmpty()) << changes.join(u'\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !listShows(*list, record); })) << "the list still shows the record";
        walked << button;
    }
    std::cout << "sections whose files were added to a deleted record: " << walked.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bSales", "bTask"})
        EXPECT_TRUE(walked.contains(QLatin1String(section))) << section;
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, OwnerDeletedMeanwhile, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
