// Two users on one database: the lists a section offers to choose from (the
// workers whose tasks are shown, the document types, the users and groups
// given rights) are read once; another user then adds rows to their tables
// and deletes others. Each list, dropped down or opened by the mouse, offers
// the rows as they are stored now. And a record another user deleted, found
// gone when the user saves it, leaves the counts of its section's group tree
// as it leaves the list. The lookup boxes of an open edit dialog, dropped down
// with the mouse, offer the rows as stored now too, the record's choice kept.
#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "support/ComboByMouse.h"
#include "support/PopupMenus.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/DataChain.h"
#include "core/Sections.h"
#include "core/TMessageFormEx.h"
#include "forms/TfmRightsFrame.h"
#include "forms/TfrmEditTemplate.h"
#include "customers/TfrmInterestFrameEdit.h"
#include "framework/addinfo/TfmAddInfo.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/groups/TfmSectionFilterTemplate.h"
#include "framework/groups/TfrmSectionFilterEdit.h"
#include "mail/MailRuleParams.h"
#include "mail/RuleParamList.h"
#include "mail/TfrmEmailMessageEdit.h"
#include "mail/TfrmEmailRulesEdit.h"
#include "mail/TfrmRuleGroupEdit.h"
#include "platform/grid/TreeList.h"
#include "framework/groups/TGroupTreeRules.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/data/bindings/FieldBinding.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/filter/FilterBox.h"
#include "platform/grid/CustomGrid.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TfmTask.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QSqlField>
#include <QSqlRecord>
#include <QTextDocumentFragment>
#include <QTreeView>

#include <functional>

#include <iostream>

namespace vcrm::test {
namespace {

// The texts of a column of a dataset's rows, as read.
QStringList columnOf(const DataSet& data, const QString& column)
{
    QStringList texts;
    const Field* field = data.findField(column);
    for (int row = 0; field && row < data.recordCount(); ++row)
        texts << data.storedValue(row, field->index()).toString();
    return texts;
}

class ListsOfOtherUsers : public WalkedProgram
{
protected:
    // The count the tree shows beside the group named `name`; -1 when it
    // shows no such group.
    static int countOf(TfmGroupsTemplate& groups, const QString& name)
    {
        const DataSet& rows = groups.Groups();
        const Field* names = rows.findField(QStringLiteral("Name"));
        const Field* counts = rows.findField(groups.Rules().CountField);
        for (int row = 0; names && counts && row < rows.recordCount(); ++row)
            if (rows.storedValue(row, names->index()).toString() == name)
                return rows.storedValue(row, counts->index()).toInt();
        return -1;
    }

    // The first text box of a dialog that writes a text column of its record.
    static QLineEdit* typedBox(TfrmEditTemplate& dialog)
    {
        const DataSet* data = dialog.MainDataSet();
        for (QLineEdit* line : dialog.findChildren<QLineEdit*>()) {
            const FieldBinding* binding = FieldBinding::of(line);
            const Field* field = binding && data ? data->findField(binding->fieldName()) : nullptr;
            if (!field || field->dataType() != FieldType::String || line->isReadOnly() || !line->isEnabled()
                || enclosing<QComboBox>(line))
                continue;
            reveal(line);
            if (line->isVisible())
                return line;
        }
        return nullptr;
    }

    inline static QString m_where; // the section (and page) whose button opened the dialog
    QStringList m_offered;         // the boxes that offered the other user's row, as where:dialog.box

    // Opens, through `open`, dialogs whose lookup boxes are checked as the
    // test above each says; a dictionary opened has its first row edited
    // and a row added.
    void walkLookupBoxes(const std::function<void()>& open)
    {
        addEditedRecords();
        const QMap<QString, QString> listed = namedReferences();
        ModalDriver driver(logIn);
        driver.answerShownAgain = true;
        int dialogs = 0;
        QStringList addedTo;       // the tables of the rows added while the dialog before was open
        QStringList stale, unkept; // boxes, as where:dialog.box
        driver.onOther = [&](QWidget* window) {
            if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
                m_where = dictionary->windowTitle();
                for (const char* name : {"btnEdit", "btnNew"})
                    if (auto* button = dictionary->findChild<QWidget*>(QLatin1String(name));
                        button && button->isVisible() && button->isEnabled())
                        QTest::mouseClick(button, Qt::LeftButton);
            }
            auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
            QList<std::pair<QComboBox*, QString>> boxes; // each with the table it lists
            QStringList tables;
            for (QComboBox* box : dialog ? dialog->findChildren<QComboBox*>() : QList<QComboBox*>()) {
                const auto* binding = qobject_cast<const LookupComboBoxBinding*>(FieldBinding::of(box));
                const QString table = binding ? listed.value(binding->fieldName().toLower()) : QString();
                if (table.isEmpty())
                    continue;
                boxes.append({box, table});
                if (!tables.contains(table))
                    tables << table;
            }
            if (!boxes.isEmpty()) {
                // the other user, while the dialog is open
                const QString gone = QStringLiteral("Added elsewhere %1").arg(dialogs);
                const QString added = QStringLiteral("Added elsewhere %1").arg(++dialogs);
                for (const QString& table : std::as_const(addedTo))
                    exec(QStringLiteral("delete from %1 where Name = '%2'").arg(table, gone));
                const QStringList deleted = std::exchange(addedTo, {});
                for (const QString& table : std::as_const(tables))
                    if (copyFirstRowAs(table, added) && !sectionTable(table))
                        addedTo << table;
                const QString name = m_where + u':' + QLatin1String(window->metaObject()->className()) + u'.';
                for (const auto& [box, table] : std::as_const(boxes)) {
                    reveal(box);
                    if (!box->isVisible() || !box->isEnabled())
                        continue;
                    const QString shown = box->currentText();
                    // the list drops down as the button is pressed, or not at all (no items)
                    QTest::mouseClick(box, Qt::LeftButton);
                    if (!box->view()->isVisible())
                        continue;
                    QStringList items;
                    for (int i = 0; i < box->count(); ++i)
                        items << box->itemText(i);
                    box->hidePopup();
                    (void)QTest::qWaitFor([box] { return !box->view()->isVisible(); });
                    if (items.contains(added))
                        m_offered << name + box->objectName();
                    if (items.contains(gone) && deleted.contains(table))
                        stale << name + box->objectName();
                    if (box->currentText() != shown)
                        unkept << name + box->objectName() + QStringLiteral(": ") + shown + QStringLiteral(" -> ")
                                      + box->currentText();
                }
            }
            if (window->isVisible())
                dismissWindow(window);
        };
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
        open();
        std::cout << "offered the other user's rows: " << m_offered.join(u' ').toStdString() << std::endl;
        EXPECT_TRUE(stale.isEmpty()) << stale.join(u'\n').toStdString();
        EXPECT_TRUE(unkept.isEmpty()) << unkept.join(u'\n').toStdString();
        // (a dictionary without an edit form says so)
        EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty() && driver.reports == 0)
            << driver.messages.join(u'\n').toStdString();
    }

    // Whether `table` holds a section's records: the other user deletes
    // none of those here (a section that shows one finds it gone as it
    // writes to it, which the walks of deleted records try).
    static bool sectionTable(const QString& table)
    {
        return std::any_of(Sections.cbegin(), Sections.cend(), [&table](const TSectionInfo& section) {
            return section.TableName.compare(table, Qt::CaseInsensitive) == 0;
        });
    }

    // Each column that refers to a table whose rows have a name, with that
    // table (lower case): what a lookup box writing the column lists.
    QMap<QString, QString> namedReferences()
    {
        QSqlDatabase db = m_db.connection().database();
        QMap<QString, QString> found;
        for (const QString& table : db.tables())
            for (const auto& [column, to] : referencesFrom(table))
                if (!found.contains(column) && db.record(to).indexOf(QStringLiteral("name")) >= 0)
                    found.insert(column, to);
        return found;
    }

    // The other user's new row of `table`: a copy of its first row under
    // `name` (or, when that is refused, a row of what may not be empty);
    // false when the table has no row or refuses both.
    bool copyFirstRowAs(const QString& table, const QString& name)
    {
        QSqlDatabase db = m_db.connection().database();
        const QSqlRecord columns = db.record(table);
        const qint64 first = count(QStringLiteral("select coalesce(min(id), 0) from ") + table);
        static const QStringList flags = {QStringLiteral("isbase"), QStringLiteral("isroot"),
                                          QStringLiteral("isdefault")};
        for (const bool whole : {true, false}) {
            QStringList names, values;
            for (int i = 0; first > 0 && i < columns.count(); ++i) {
                const QSqlField column = columns.field(i);
                const QString field = column.name().toLower();
                if (field == QLatin1String("id")
                    || (!whole && column.requiredStatus() != QSqlField::Required && field != QLatin1String("name")))
                    continue;
                names << field;
                if (field == QLatin1String("name"))
                    values << u'\'' + name + u'\'';
                else if (field.contains(QLatin1String("login")) || field.contains(QLatin1String("password")))
                    values << QStringLiteral("null");
                else
                    values << (flags.contains(field) ? QStringLiteral("0") : field);
            }
            QSqlQuery insert(db);
            if (!names.isEmpty()
                && insert.exec(QStringLiteral("insert into %1 (%2) select %3 from %1 where id = %4")
                                   .arg(table, names.join(u','), values.join(u','))
                                   .arg(first)))
                return true;
        }
        return false;
    }
};

// Another user adds a worker and a document type and deletes others. The
// users-and-groups list of a record's rights page offers his worker; every
// box of every section that drops a list down, clicked with the mouse, offers
// his new rows and not the deleted ones, and the new worker, chosen with the
// mouse, is the one whose tasks are shown.
TEST_P(ListsOfOtherUsers, EveryListOfASectionOffersTheRowsAsStoredNow)
{
    addWalkedRecords();
    exec(QStringLiteral("insert into cm_Contact (Name, IsWorker) values ('Leaving worker', 1)"));
    exec(QStringLiteral("insert into cm_DocumentType (Name) values ('Leaving type')"));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList pickedFrom; // the users-and-groups lists met, each with its names
    driver.onOther = [&pickedFrom](QWidget* window) {
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window); dictionary && dictionary->MainDataSet())
            pickedFrom << columnOf(*dictionary->MainDataSet(), QStringLiteral("Name")).join(u'|');
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // every section opened once: its lists are read
    for (const QString& button : sectionOpenerButtons())
        frmMain->sectionButton(button)->trigger();

    // the other user's rows
    exec(QStringLiteral("insert into cm_Contact (Name, IsWorker) values ('Added elsewhere worker', 1)"));
    exec(QStringLiteral("insert into cm_DocumentType (Name) values ('Added elsewhere type')"));
    exec(QStringLiteral("delete from cm_Contact where Name = 'Leaving worker'"));
    exec(QStringLiteral("delete from cm_DocumentType where Name = 'Leaving type'"));

    // the users and groups a company's rights page gives rights to, first:
    // the walk below reads them again
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* companies = qobject_cast<TfmInnerTemplate*>(frmMain->CurrentSection());
    ASSERT_NE(companies, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(companies, QStringLiteral("Volga Ltd")); }));
    TWebPageControl* details = sectionDetails(companies);
    ASSERT_NE(details, nullptr);
    for (int i = 0; i < details->pageCount() && pickedFrom.isEmpty(); ++i) {
        details->setActivePage(details->page(i));
        for (TfmRightsFrame* rights : details->page(i)->findChildren<TfmRightsFrame*>())
            if (rights->btnAdd().isVisible() && rights->btnAdd().isEnabled())
                QTest::mouseClick(&rights->btnAdd(), Qt::LeftButton);
    }
    ASSERT_EQ(pickedFrom.size(), 1) << "the rights page's Add opened no list";
    EXPECT_TRUE(pickedFrom.first().contains(QLatin1String("Added elsewhere worker"))) << pickedFrom.first().toStdString();
    EXPECT_FALSE(pickedFrom.first().contains(QLatin1String("Leaving worker")));

    QStringList offered, stale;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        for (QComboBox* box : section ? section->findChildren<QComboBox*>() : QList<QComboBox*>()) {
            // the filter panel's lists are read again by its own command
            if (!box->isVisible() || !box->isEnabled() || enclosing<FilterBox>(box))
                continue;
            QTest::mouseClick(box, Qt::LeftButton);
            if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }))
                continue;
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            box->hidePopup();
            const QString where = button + u'.' + box->objectName();
            if (!items.filter(QStringLiteral("Added elsewhere")).isEmpty())
                offered << where;
            if (!items.filter(QStringLiteral("Leaving")).isEmpty())
                stale << where;
        }
    }
    std::cout << "offered the other user's rows: " << offered.join(u' ').toStdString() << std::endl;
    for (const char* box : {"bTask.edtContact", "bDocuments.edDocumentType"})
        EXPECT_TRUE(offered.contains(QLatin1String(box))) << box;
    EXPECT_TRUE(stale.isEmpty()) << stale.join(u' ').toStdString();

    // his tasks, chosen with the mouse
    frmMain->sectionButton(QStringLiteral("bTask"))->trigger();
    auto* tasks = qobject_cast<TfmTask*>(frmMain->CurrentSection());
    ASSERT_NE(tasks, nullptr);
    ASSERT_TRUE(chooseByMouse(tasks->edtContact(), QStringLiteral("Added elsewhere worker")));
    EXPECT_EQ(tasks->edtContact()->currentText(), QStringLiteral("Added elsewhere worker"));

    EXPECT_TRUE(driver.messages.isEmpty()) << driver.messages.join(u'\n').toStdString();
}

// Every section whose list has a group tree: its record is a member of a
// group the other user added, which the user shows with Refresh tree; the
// other user deletes the record; the user opens it from the list with the
// mouse (and, where its card opens, types a change and clicks OK). He is
// told the record is gone, and the tree counts it no longer.
TEST_P(ListsOfOtherUsers, AGroupTreeCountsNoRecordFoundDeletedMeanwhile)
{
    addWalkedRecords();
    // a record in each of the other sections with a group tree: a product in
    // the root group, a document of today, an item of the library
    addProductAndDocument();
    exec(QStringLiteral("insert into cm_LibraryItem (Name) values ('Pump manual')"));
    // the campaign's planned close, which its card asks for
    exec(QStringLiteral("update cm_MarketingEvent set DateEnd = DateBegin"));
    for (const char* rights :
         {"cm_admProductRight:cm_Product", "cm_AdmDocumentRight:cm_Document", "cm_admLibraryRight:cm_LibraryItem"})
        exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) select id, %2, 1, 1 from %3")
                 .arg(QString::fromLatin1(rights).section(u':', 0, 0))
                 .arg(m_adminId)
                 .arg(QString::fromLatin1(rights).section(u':', 1, 1)));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    // said as the dialog would open, or as it is confirmed
    const QStringList gone = {TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")),
                              TranslateText(QStringLiteral("msgRecordDeletedMeanwhile"))};
    bool typed = false;
    driver.onOther = [&typed](QWidget* window) {
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        QLineEdit* box = dialog && dialog->btnOK()->isVisible() && dialog->btnOK()->isEnabled() ? typedBox(*dialog)
                                                                                                : nullptr;
        if (box) {
            typed = true;
            QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClicks(box, QStringLiteral(" mine"));
            QPointer<TfrmEditTemplate> alive(dialog);
            QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
            (void)QTest::qWaitFor([&alive] { return !alive || !alive->isVisible(); });
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    QStringList followed;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        auto* groups = section ? section->findChild<TfmGroupsTemplate*>() : nullptr;
        QTreeView* tree = groups ? groups->Tree().view() : nullptr;
        DataGrid* list = sectionList(section);
        DataSet* rows = list ? list->dataSet() : nullptr;
        QWidget* edit = sectionEditButton(section);
        // the walked record of the section clicked in its list (not the
        // user's own contact)
        const auto clickWalked = [section] {
            for (const char* walked : {"Volga Ltd", "Ivan Petrov", "Spring fair", "Pump", "Offer", "Pump manual"})
                if (clickListRow(section, QString::fromLatin1(walked)))
                    return true;
            return false;
        };
        if (!tree || !tree->isVisible() || !rows || !edit || !edit->isVisible() || !clickWalked())
            continue;
        const TGroupTreeRules& rules = groups->Rules();
        const QString name = rows->fieldByName(QStringLiteral("Name")).asString();
        const qint64 id = rows->fieldByName(list->keyField()).asInteger();

        // the other user's group, with the record in it
        exec(QStringLiteral("insert into %1 (Name, %2, IsPrivate) select 'Counted', id, 0 from %1 where IsRoot = 1")
                 .arg(rules.GroupsTable, rules.ParentField));
        const qint64 group = count(QStringLiteral("select max(id) from ") + rules.GroupsTable);
        if (rules.GroupKind == 1)
            exec(QStringLiteral("update %1 set %2 = %3 where id = %4").arg(rules.ItemsTable, rules.GroupsLinkField)
                     .arg(group)
                     .arg(id));
        else
            exec(QStringLiteral("insert into %1 (%2, %3) values (%4, %5)")
                     .arg(rules.ItemsTable, rules.GroupsLinkField, rules.ItemsLinkField)
                     .arg(group)
                     .arg(id));
        QMenu* menu = rightClickMenu(tree->viewport(), tree->visualRect(tree->model()->index(0, 0)).center());
        ASSERT_NE(menu, nullptr);
        chooseFromMenu(menu, "Refresh tree");
        ASSERT_EQ(countOf(*groups, QStringLiteral("Counted")), 1);

        // he deletes the record, with its memberships as his program does;
        // the user opens it and saves a change
        if (rules.GroupKind != 1)
            exec(QStringLiteral("delete from %1 where %2 = %3").arg(rules.ItemsTable, rules.ItemsLinkField).arg(id));
        QString refused;
        ASSERT_TRUE(deleteElsewhere(groups->GetSectionInfo().TableName, id, refused)) << refused.toStdString();
        typed = false;
        const qsizetype said = driver.messages.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(section, name); }));
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        // said gone as the dialog opens, or when it is confirmed
        const QStringList saidNow = driver.messages.mid(said);
        const bool told = std::any_of(gone.cbegin(), gone.cend(), [&](const QString& g) { return saidNow.contains(g); });
        if (!typed && !told)
            continue; // a dialog with nothing to type into
        EXPECT_TRUE(told) << driver.messages.mid(said).join(u'\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return countOf(*groups, QStringLiteral("Counted")) == 0; }))
            << "the tree still counts the deleted record: " << countOf(*groups, QStringLiteral("Counted"));
        followed << button;
        exec(QStringLiteral("delete from %1 where id = %2").arg(rules.GroupsTable).arg(group));
    }
    std::cout << "sections whose tree followed: " << followed.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bMarketing", "bProducts", "bDocuments", "bLibrary"})
        EXPECT_TRUE(followed.contains(QLatin1String(section))) << section;
}

// Every edit dialog of every section and of its detail pages, and of the
// dictionaries, opened with the mouse on a record and to add one: while it
// is open, another user adds a row to each table its lookup boxes list, and
// deletes the rows he added while the dialog before was open. Each lookup
// box, dropped down with the mouse, offers his new row and not the deleted
// ones, and still shows the record's choice.
TEST_P(ListsOfOtherUsers, EveryLookupBoxOfAnOpenDialogOffersTheRowsAsStoredNow)
{
    walkLookupBoxes([] {
        clickEditButtons([](QWidget* edit, const QString& at) {
            m_where = at;
            QTest::mouseClick(edit, Qt::LeftButton);
        });
    });
    for (const char* box : {"bCompany:vcrm::TfrmCompanyEdit.", "bContact:vcrm::TfrmContactEdit.",
                            "bTask:vcrm::TfrmTaskEdit.", "bSales:vcrm::TfrmSaleEdit.edtCurrency",
                            "bMarketing:vcrm::TfrmMarketingEdit.", "bProducts.tsPrices:vcrm::TfrmProductPriceEdit.",
                            "Cities:vcrm::TfrmLookupEdit."})
        EXPECT_FALSE(m_offered.filter(QLatin1String(box)).isEmpty()) << box;
}

TEST_P(ListsOfOtherUsers, EveryLookupBoxOfAnAddDialogOffersTheRowsAsStoredNow)
{
    walkLookupBoxes([] {
        for (const QString& button : sectionOpenerButtons()) {
            SCOPED_TRACE(button.toStdString());
            frmMain->sectionButton(button)->trigger();
            QWidget* current = frmMain->CurrentSection();
            QWidget* add = sectionAddButton(current);
            if (!add || !add->isVisible() || !add->isEnabled())
                continue;
            m_where = button;
            QTest::mouseClick(add, Qt::LeftButton);
            TWebPageControl* details = sectionDetails(current);
            for (int i = 0; details && i < details->pageCount(); ++i) {
                details->setActivePage(details->page(i));
                for (QAbstractButton* pageAdd : addButtons(details->page(i))) {
                    m_where = button + u'.' + details->page(i)->objectName();
                    QTest::mouseClick(pageAdd, Qt::LeftButton);
                }
            }
        }
    });
    for (const char* box : {"bCompany:vcrm::TfrmCompanyEdit.", "bCompany.tsAss:vcrm::TfrmAssociationEdit.",
                            "bSales:vcrm::TfrmSaleEdit.edtCurrency", "bTask.tsContacts:vcrm::TfrmContactInTaskEdit.",
                            "bProducts.tsIntegration:vcrm::TfrmProductIntegrationEdit."})
        EXPECT_FALSE(m_offered.filter(QLatin1String(box)).isEmpty()) << box;
}

// A line of a product's package, and a product line of a project, that
// another user deleted after the page listed it: the user clicks it and
// Edit. He is told it is gone, and the page lists it no longer.
TEST_P(ListsOfOtherUsers, ALineFoundDeletedLeavesItsPage)
{
    addEditedRecords(); // the product Pump and the project Deal
    exec(QStringLiteral("insert into cm_Product (Name, ProductType_id) select 'Valve', min(id) from cm_ProductType"));
    exec(QStringLiteral("insert into cm_admProductRight (Subj_id, Contact_id, CanRead, CanWrite) select id, %1, 1, 1 "
                        "from cm_Product")
             .arg(m_adminId));
    exec(QStringLiteral("insert into cm_ProductIntegration (Product_id, EnteringProduct_id, Quantity, Price, "
                        "CurrencyRate, Amount) select p.id, v.id, 1, 0, 1, 0 from cm_Product p, cm_Product v "
                        "where p.Name = 'Pump' and v.Name = 'Valve'"));
    exec(QStringLiteral("insert into cm_ProductInSale (Sale_id, Product_id, Currency_id, CurrencyRate, Amount) "
                        "select s.id, p.id, (select min(id) from cm_Currency), 1, 0 from cm_Sale s, cm_Product p "
                        "where p.Name = 'Valve'"));
    const struct
    {
        const char* section; // its button
        const char* record;  // the record whose page lists the line
        const char* page;
        const char* table;   // of the lines
    } cases[] = {
        {"bProducts", "Pump", "tsIntegration", "cm_ProductIntegration"},
        {"bSales", "Deal", "tsProductInSale", "cm_ProductInSale"},
    };
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // said as its card would open
    const QString gone = TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        frmMain->sectionButton(QLatin1String(c.section))->trigger();
        QWidget* section = frmMain->CurrentSection();
        ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(section, QLatin1String(c.record)); }));
        TWebPageControl* details = sectionDetails(section);
        ASSERT_NE(details, nullptr);
        TWebTabSheet* page = details->findChild<TWebTabSheet*>(QLatin1String(c.page));
        ASSERT_NE(page, nullptr);
        details->setActivePage(page);
        const auto lines = [page] {
            for (const CustomGrid* grid : page->findChildren<CustomGrid*>())
                if (grid->isVisible())
                    return grid;
            return static_cast<const CustomGrid*>(nullptr);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return clickGridRow(lines(), QStringLiteral("Valve")); }));

        // the other user deletes the line
        exec(QStringLiteral("delete from %1").arg(QLatin1String(c.table)));
        auto* edit = page->findChild<QWidget*>(QStringLiteral("btnEdit"));
        ASSERT_TRUE(edit && edit->isVisible() && edit->isEnabled());
        const qsizetype said = driver.messages.size();
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.messages.mid(said).contains(gone); }))
            << driver.messages.mid(said).join(u'\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !cellAnywhere(*lines()->view(), QStringLiteral("Valve")).isValid(); }))
            << "the page still lists the deleted line";
    }
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A company's additional field whose values are those of a user dictionary:
// in the company's card, the user chooses a value with the mouse; another
// user adds a value and deletes another. The field's list, dropped down again
// with the mouse, offers them as stored now and keeps the user's choice.
TEST_P(ListsOfOtherUsers, AnAdditionalFieldsListOffersItsValuesAsStoredNow)
{
    addWalkedRecords();
    exec(QStringLiteral("insert into cm_CustomDictionary (Name) values ('Sizes')"));
    for (const char* value : {"Small", "Leaving"})
        exec(QStringLiteral("insert into cm_CustomDictionaryValue (CustomDictionary_id, DictionaryValue) "
                            "select id, '%1' from cm_CustomDictionary")
                 .arg(QLatin1String(value)));
    exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, DataType, IsDefault, "
                        "CustomDictionary_id) select 'SIZE', 'Size', 5, 1, 1, id from cm_CustomDictionary"));
    exec(QStringLiteral("insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, CanRead, CanWrite) "
                        "select id, %1, 1, 1 from cm_AddInfoType where Code = 'SIZE'")
             .arg(m_adminId));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList offered;
    QString kept;
    driver.onOther = [&](QWidget* window) {
        QComboBox* sizes = nullptr;
        for (QComboBox* box : qobject_cast<TfrmEditTemplate*>(window) ? window->findChildren<QComboBox*>()
                                                                        : QList<QComboBox*>())
            if (box->findText(QStringLiteral("Small")) >= 0)
                sizes = box;
        if (sizes) {
            reveal(sizes);
            EXPECT_TRUE(chooseByMouse(sizes, QStringLiteral("Small")));
            exec(QStringLiteral("insert into cm_CustomDictionaryValue (CustomDictionary_id, DictionaryValue) "
                                "select id, 'Added elsewhere' from cm_CustomDictionary"));
            exec(QStringLiteral("delete from cm_CustomDictionaryValue where DictionaryValue = 'Leaving'"));
            QTest::mouseClick(sizes, Qt::LeftButton);
            if (sizes->view()->isVisible()) {
                for (int i = 0; i < sizes->count(); ++i)
                    offered << sizes->itemText(i);
                sizes->hidePopup();
            }
            kept = sizes->currentText();
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    QWidget* companies = frmMain->CurrentSection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(companies, QStringLiteral("Volga Ltd")); }));
    QWidget* edit = sectionEditButton(companies);
    ASSERT_TRUE(edit && edit->isVisible() && edit->isEnabled());
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty(); })) << "the card shows no list of the field";
    EXPECT_TRUE(offered.contains(QStringLiteral("Added elsewhere"))) << offered.join(u',').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Leaving"))) << offered.join(u',').toStdString();
    EXPECT_EQ(kept, QStringLiteral("Small"));
}

// The stages of a project filled from a group: while the dialog that asks
// for the group is open, another user adds a group and deletes another. Its
// list, dropped down with the mouse, offers them as stored now and keeps the
// group shown.
TEST_P(ListsOfOtherUsers, TheStageGroupsToFillFromAreOfferedAsStoredNow)
{
    addWalkedRecords();
    exec(QStringLiteral("insert into cm_SaleStageGroup (Name) values ('Leaving group')"));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList offered;
    QString shown = QStringLiteral("(none)"), kept;
    driver.onOther = [&](QWidget* window) {
        if (auto* groups = window->findChild<QComboBox*>(QStringLiteral("eSaleGroup"))) {
            shown = groups->currentText();
            exec(QStringLiteral("insert into cm_SaleStageGroup (Name) values ('Added elsewhere group')"));
            exec(QStringLiteral("delete from cm_SaleStageGroup where Name = 'Leaving group'"));
            QTest::mouseClick(groups, Qt::LeftButton);
            if (groups->view()->isVisible()) {
                for (int i = 0; i < groups->count(); ++i)
                    offered << groups->itemText(i);
                groups->hidePopup();
            }
            kept = groups->currentText();
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bSales"))->trigger();
    QWidget* projects = frmMain->CurrentSection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(projects, QStringLiteral("Deal")); }));
    TWebPageControl* details = sectionDetails(projects);
    ASSERT_NE(details, nullptr);
    TWebTabSheet* stages = details->findChild<TWebTabSheet*>(QStringLiteral("tsStage"));
    ASSERT_NE(stages, nullptr);
    details->setActivePage(stages);
    QWidget* fill = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        fill = stages->findChild<QWidget*>(QStringLiteral("btnFillStages"));
        return fill && fill->isVisible() && fill->isEnabled();
    }));
    QTest::mouseClick(fill, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty(); })) << "the group list did not drop down";
    EXPECT_TRUE(offered.contains(QStringLiteral("Added elsewhere group"))) << offered.join(u',').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Leaving group"))) << offered.join(u',').toStdString();
    if (shown != QLatin1String("Leaving group")) {
        EXPECT_EQ(kept, shown);
    }
}

// The items a drop-down list offers when the user drops it down with the
// mouse; none when it does not drop down.
QStringList droppedItems(QComboBox* box)
{
    QStringList items;
    QTest::mouseClick(box, Qt::LeftButton);
    if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }))
        return items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    box->hidePopup();
    (void)QTest::qWaitFor([box] { return !box->view()->isVisible(); });
    return items;
}

// The dictionary box of a section filter's dialog (its user dictionaries)
// and the account box of the message composer: while each is open, another
// user adds a row to the table it lists and deletes another (the accounts:
// the same user, in another window). Dropped down with the mouse, each
// offers them as stored now, and the one chosen stays chosen.
TEST_P(ListsOfOtherUsers, TheDictionaryBoxOfAFilterAndTheAccountBoxOfAMessageOfferTheRowsAsStoredNow)
{
    addWalkedRecords();
    exec(QStringLiteral("insert into cm_CustomDictionary (Name) values ('Kept dictionary')"));
    exec(QStringLiteral("insert into cm_CustomDictionary (Name) values ('Leaving dictionary')"));
    for (const char* sender : {"Kept", "Leaving"})
        exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, isdefault, pop3server, "
                            "pop3username, pop3port, smtpserver, smtpport) values (%1, '%2@example.org', '%2', %3, "
                            "'pop.example.org', '%2', 110, 'smtp.example.org', 25)")
                 .arg(m_adminId)
                 .arg(QLatin1String(sender))
                 .arg(sender == std::string_view("Kept") ? 1 : 0));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList offered;
    QString kept;
    driver.onOther = [&](QWidget* window) {
        // the filters' list: a new filter
        if (qobject_cast<TdictTemplate*>(window))
            if (auto* add = window->findChild<QWidget*>(QStringLiteral("btnNew")); add && add->isEnabled())
                QTest::mouseClick(add, Qt::LeftButton);
        if (auto* dialog = qobject_cast<TfrmSectionFilterEdit*>(window)) {
            // of the type whose values are a user dictionary's, the kept one chosen
            QComboBox* types = dialog->cmbSystemType();
            const int type = types->findData(10);
            if (type >= 0 && chooseByMouse(types, types->itemText(type))
                && chooseByMouse(dialog->cmdDictionaryID(), QStringLiteral("Kept dictionary"))) {
                exec(QStringLiteral("insert into cm_CustomDictionary (Name) values ('Added elsewhere dictionary')"));
                exec(QStringLiteral("delete from cm_CustomDictionary where Name = 'Leaving dictionary'"));
                offered = droppedItems(dialog->cmdDictionaryID());
                kept = dialog->cmdDictionaryID()->currentText();
            }
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    auto* panel = frmMain->CurrentSection()->findChild<TfmSectionFilterTemplate*>();
    ASSERT_NE(panel, nullptr);
    QMenu* menu = contextMenu(&panel->Box(), panel->Box().rect().center());
    ASSERT_NE(menu, nullptr);
    QAction* configure = menuItem(menu, TranslateText(QStringLiteral("Configure filters")));
    ASSERT_NE(configure, nullptr);
    clickMenuItem(menu, configure);
    ASSERT_FALSE(offered.isEmpty()) << "the filter's dictionary box did not drop down";
    EXPECT_TRUE(offered.contains(QStringLiteral("Added elsewhere dictionary"))) << offered.join(u',').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Leaving dictionary"))) << offered.join(u',').toStdString();
    EXPECT_EQ(kept, QStringLiteral("Kept dictionary"));

    // the composer, on the default account
    frmMain->Command(QStringLiteral("Create E-Mail"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEmailMessageEdit && frmEmailMessageEdit->isVisible(); }));
    QPointer<TfrmEmailMessageEdit> composer = frmEmailMessageEdit.data();
    QComboBox* accounts = composer->edAccount();
    ASSERT_EQ(accounts->currentText(), QStringLiteral("Kept (Kept@example.org)"));
    exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                        "pop3port, smtpserver, smtpport) values (%1, 'new@example.org', 'Added elsewhere', "
                        "'pop.example.org', 'new', 110, 'smtp.example.org', 25)")
             .arg(m_adminId));
    exec(QStringLiteral("delete from cm_MailAccount where sendername = 'Leaving'"));
    const QStringList senders = droppedItems(accounts);
    EXPECT_TRUE(senders.contains(QStringLiteral("Added elsewhere (new@example.org)"))) << senders.join(u',').toStdString();
    EXPECT_FALSE(senders.contains(QStringLiteral("Leaving (Leaving@example.org)"))) << senders.join(u',').toStdString();
    EXPECT_EQ(accounts->currentText(), QStringLiteral("Kept (Kept@example.org)"));
    // the account chosen deleted too: none is chosen, and the message is not sent from it
    exec(QStringLiteral("delete from cm_MailAccount where sendername = 'Kept'"));
    EXPECT_FALSE(droppedItems(accounts).contains(QStringLiteral("Kept (Kept@example.org)")));
    EXPECT_EQ(accounts->currentIndex(), -1) << accounts->currentText().toStdString();
    composer->close();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The items an editable box (a recipient box) offers when the user drops its
// list down with the mouse, on its arrow; none when it does not drop down.
QStringList droppedByArrow(QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    option.subControls = QStyle::SC_All;
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
    QStringList items;
    QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
    if (!QTest::qWaitFor([box] { return box->view()->isVisible(); }))
        return items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    box->hidePopup();
    (void)QTest::qWaitFor([box] { return !box->view()->isVisible(); });
    return items;
}

// A message being written: another user adds a contact with an address and
// deletes one. Each recipient box, dropped down with the mouse, offers the
// addresses as stored now and keeps what the user typed; the address book
// behind the "To..." button lists the new contact too.
TEST_P(ListsOfOtherUsers, TheRecipientBoxesOfAMessageOfferTheAddressesAsStoredNow)
{
    addWalkedRecords();
    exec(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, isdefault, pop3server, "
                        "pop3username, pop3port, smtpserver, smtpport) values (%1, 'me@example.org', 'Me', 1, "
                        "'pop.example.org', 'me', 110, 'smtp.example.org', 25)")
             .arg(m_adminId));
    exec(QStringLiteral("insert into cm_Contact (Name, EMailAddress1) values ('Leaving contact', 'leaving@example.org')"));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList picked; // the contacts the address book listed
    driver.onOther = [&picked](QWidget* window) {
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window); dictionary && dictionary->MainDataSet())
            picked = columnOf(*dictionary->MainDataSet(), QStringLiteral("Name"));
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->Command(QStringLiteral("Create E-Mail"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return frmEmailMessageEdit && frmEmailMessageEdit->isVisible(); }));
    QPointer<TfrmEmailMessageEdit> composer = frmEmailMessageEdit.data();
    QComboBox* boxes[] = {composer->edRecipients(), composer->edCopyRecipients(), composer->edBlindCopyRecipients()};
    ASSERT_TRUE(droppedByArrow(boxes[0]).contains(QStringLiteral("leaving@example.org")));
    QTest::keyClicks(boxes[0]->lineEdit(), QStringLiteral("typed@example.org;"));

    exec(QStringLiteral("insert into cm_Contact (Name, EMailAddress1) values ('Added elsewhere contact', "
                        "'added.elsewhere@example.org')"));
    exec(QStringLiteral("delete from cm_Contact where Name = 'Leaving contact'"));
    for (QComboBox* box : boxes) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString typed = box->currentText();
        const QStringList offered = droppedByArrow(box);
        EXPECT_TRUE(offered.contains(QStringLiteral("added.elsewhere@example.org"))) << offered.join(u',').toStdString();
        EXPECT_FALSE(offered.contains(QStringLiteral("leaving@example.org"))) << offered.join(u',').toStdString();
        EXPECT_EQ(box->currentText(), typed);
    }
    EXPECT_EQ(boxes[0]->currentText(), QStringLiteral("typed@example.org;"));
    // the address book
    auto* toButton = composer->findChild<QPushButton*>(QStringLiteral("btnSelectRecipients"));
    ASSERT_NE(toButton, nullptr);
    QTest::mouseClick(toButton, Qt::LeftButton);
    EXPECT_TRUE(picked.contains(QStringLiteral("Added elsewhere contact"))) << picked.join(u',').toStdString();
    EXPECT_FALSE(picked.contains(QStringLiteral("Leaving contact")));
    // nothing written to keep: closed without a question
    for (QComboBox* box : boxes)
        box->setEditText(QString());
    composer->close();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A company's product interest, added with the mouse: while the user is not
// in the dialog, another user adds a product group and deletes another. The
// dialog opened again shows the groups as stored now.
TEST_P(ListsOfOtherUsers, TheProductGroupsOfAnInterestAreShownAsStoredNow)
{
    addWalkedRecords();
    exec(QStringLiteral("insert into cm_ProductGroup (Name, Parent_id, IsPrivate) "
                        "select 'Leaving group', id, 0 from cm_ProductGroup where IsRoot = 1"));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList shown; // the groups the tree showed, each time the dialog opened
    driver.onOther = [&](QWidget* window) {
        if (auto* dialog = qobject_cast<TfrmInterestFrameEdit*>(window)) {
            QTreeView* tree = dialog->tlProductGroup()->view();
            QStringList groups;
            for (const char* group : {"Leaving group", "Added elsewhere group"})
                if (cellAnywhere(*tree, QLatin1String(group)).isValid())
                    groups << QLatin1String(group);
            shown << groups.join(u',');
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    QWidget* companies = frmMain->CurrentSection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(companies, QStringLiteral("Volga Ltd")); }));
    TWebPageControl* details = sectionDetails(companies);
    ASSERT_NE(details, nullptr);
    TWebTabSheet* interests = details->findChild<TWebTabSheet*>(QStringLiteral("tsProductInterest"));
    ASSERT_NE(interests, nullptr);
    details->setActivePage(interests);
    QList<QAbstractButton*> add;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(add = addButtons(interests)).isEmpty(); }));
    QTest::mouseClick(add.first(), Qt::LeftButton);
    ASSERT_EQ(shown, QStringList{QStringLiteral("Leaving group")});

    exec(QStringLiteral("insert into cm_ProductGroup (Name, Parent_id, IsPrivate) "
                        "select 'Added elsewhere group', id, 0 from cm_ProductGroup where IsRoot = 1"));
    exec(QStringLiteral("delete from cm_ProductGroup where Name = 'Leaving group'"));
    QTest::mouseClick(add.first(), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.last(), QStringLiteral("Added elsewhere group"));
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every section's page of files: the user clicks a file of his record, then
// Edit... (and, on another file, Save to file...); another user deleted the
// file after the page listed it. He is told it is gone, and the page lists it no longer.
TEST_P(ListsOfOtherUsers, AFileFoundDeletedLeavesItsPage)
{
    addEditedRecords();
    // two files of every record that has a page of files, named after it
    const auto fileName = [](const QString& links, qint64 record, const char* command) {
        return QStringLiteral("%1 %2 %3.txt").arg(links.toLower()).arg(record).arg(QLatin1String(command));
    };
    for (const QString& links : m_db.connection().database().tables()) {
        if (!links.startsWith(QLatin1String("cm_filein"), Qt::CaseInsensitive))
            continue;
        for (const auto& [column, records] : referencesFrom(links)) {
            if (column != QLatin1String("subj_id"))
                continue;
            QSqlQuery ids(m_db.connection().database());
            ASSERT_TRUE(ids.exec(QStringLiteral("select id from ") + records));
            while (ids.next())
                for (const char* command : {"btnEdit", "btnOpenFile"}) {
                    exec(QStringLiteral("insert into cm_File (Name, IsLink, IsArchive, FileImage) "
                                        "values ('%1', 0, 0, 'x')")
                             .arg(fileName(links, ids.value(0).toLongLong(), command)));
                    exec(QStringLiteral("insert into %1 (Subj_id, File_id) select %2, max(id) from cm_File")
                             .arg(links)
                             .arg(ids.value(0).toLongLong()));
                }
        }
    }
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    driver.onOther = [](QWidget* window) {
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // every page's tab in sight
    frmMain->resize(3200, 1000);
    InitSections();
    const QString gone = TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"));
    QStringList walked;
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        TWebPageControl* details = sectionDetails(section);
        auto* page = details ? details->findChild<TWebTabSheet*>(QStringLiteral("tsFile")) : nullptr;
        DataGrid* list = section ? sectionList(section) : nullptr;
        if (!page || !list || list->view()->model()->rowCount() == 0)
            continue;
        QTreeView* view = list->view();
        int shownColumn = 0;
        while (shownColumn < view->model()->columnCount() && view->isColumnHidden(shownColumn))
            ++shownColumn;
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, shownColumn);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
        for (int tab = 0; tab < details->tabCount() && !page->isVisible(); ++tab)
            QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
        auto* files = page->findChild<TfmFile*>();
        if (!files || !page->isVisible() || files->LinkTable().isEmpty() || files->SubjId() <= 0)
            continue;
        for (const char* command : {"btnEdit", "btnOpenFile"}) {
            SCOPED_TRACE(command);
            DataGrid* grid = files->findChild<DataGrid*>();
            ASSERT_NE(grid, nullptr);
            const QString name = fileName(files->LinkTable(), files->SubjId(), command);
            ASSERT_TRUE(QTest::qWaitFor([&] { return clickGridRow(grid, name); })) << name.toStdString();
            exec(QStringLiteral("delete from cm_File where Name = '%1'").arg(name));
            auto* pressed = files->findChild<QAbstractButton*>(QLatin1String(command));
            if (!pressed || !pressed->isVisible() || !pressed->isEnabled()) {
                ADD_FAILURE() << "no " << command;
                continue;
            }
            const qsizetype said = driver.messages.size();
            QTest::mouseClick(pressed, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return driver.messages.mid(said).contains(gone); }))
                << driver.messages.mid(said).join(u'\n').toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !cellAnywhere(*grid->view(), name).isValid(); }))
                << "the page still lists the deleted file";
        }
        walked << button;
    }
    std::cout << "sections whose files were walked: " << walked.join(u' ').toStdString() << std::endl;
    for (const char* section : {"bCompany", "bContact", "bSales", "bTask"})
        EXPECT_TRUE(walked.contains(QLatin1String(section))) << section;
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A mail rule another user (the user himself, in another window) deleted
// after the rules' list was read: the user clicks it and Copy. He is told it
// is gone; no other rule is copied in its place.
TEST_P(ListsOfOtherUsers, ACopyOfAMailRuleFoundDeletedIsSaidGone)
{
    for (const char* rule : {"Another rule", "Doomed rule"})
        exec(QStringLiteral("insert into cm_MailRule (name, owner_id, isentire, isaction, isfinal, enabled, execorder) "
                            "values ('%1', %2, 1, 0, 0, 1, 1)")
                 .arg(QLatin1String(rule))
                 .arg(m_adminId));
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList copied; // the names the copy's dialog showed
    bool clicked = false;
    driver.onOther = [&](QWidget* window) {
        auto* rules = qobject_cast<TdictTemplate*>(window);
        if (rules && !clicked && clickGridRow(rules->grdData(), QStringLiteral("Doomed rule"))) {
            clicked = true;
            exec(QStringLiteral("delete from cm_MailRule where name = 'Doomed rule'"));
            auto* copy = rules->findChild<QAbstractButton*>(QStringLiteral("btnCopy"));
            if (copy && copy->isVisible() && copy->isEnabled())
                QTest::mouseClick(copy, Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<TfrmEditTemplate*>(window)) {
            if (DataSet* row = dialog->MainDataSet(); row && row->findField(QStringLiteral("name")))
                copied << row->fieldByName(QStringLiteral("name")).asString();
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    ASSERT_TRUE(IsDictionaryRegistered(56));
    BrowseDictionary(56, false);
    ASSERT_TRUE(clicked) << "the rules' list showed no rule";
    EXPECT_TRUE(driver.messages.contains(TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile"))))
        << driver.messages.join(u'\n').toStdString();
    EXPECT_TRUE(copied.isEmpty()) << "copied: " << copied.join(u',').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_MailRule")), 1);
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every dictionary the program registers, opened on its rows: each of its
// Add, Edit and Copy that it offers, clicked with the mouse, opens a
// dialog. A plain list without a dialog of its own (the projects, the
// campaigns; not a picker whose Add is its section's) offers none of them,
// nor Delete.
TEST_P(ListsOfOtherUsers, EveryCommandADictionaryOffersOpensItsDialog)
{
    addEditedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList idle, walked; // dictionary.command
    int dialogs = 0;
    driver.onOther = [&](QWidget* window) {
        auto* dictionary = qobject_cast<TdictTemplate*>(window);
        if (!dictionary) {
            ++dialogs;
            if (window->isVisible())
                dismissWindow(window);
            return;
        }
        const QString name = QLatin1String(dictionary->metaObject()->className()) + u':' + dictionary->windowTitle();
        for (const char* command : {"btnNew", "btnEdit", "btnCopy"}) {
            auto* button = dictionary->findChild<QAbstractButton*>(QLatin1String(command));
            DataSet* rows = dictionary->MainDataSet();
            if (!button || !button->isVisible() || !button->isEnabled() || !rows || !rows->isActive())
                continue;
            if (std::string_view(command) != "btnNew") {
                QTreeView* view = dictionary->grdData()->view();
                if (view->model()->rowCount() == 0)
                    continue;
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(0, 0)).center());
                if (!button->isEnabled())
                    continue;
            }
            const int before = dialogs;
            QTest::mouseClick(button, Qt::LeftButton);
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr
                                              || qobject_cast<TdictTemplate*>(QApplication::activeModalWidget()); });
            walked << name + u'.' + QLatin1String(command);
            if (dialogs == before)
                idle << name + u'.' + QLatin1String(command);
        }
        for (const char* command : {"btnNew", "btnEdit", "btnCopy", "btnDelete"})
            if (auto* button = dictionary->findChild<QAbstractButton*>(QLatin1String(command));
                qobject_cast<TdictLookup*>(dictionary) && !qobject_cast<TdictSectionPicker*>(dictionary)
                && !dictionary->EditForm && button && button->isVisible() && button->isEnabled())
                idle << name + u'.' + QLatin1String(command) + QStringLiteral(" (offered without a dialog)");
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    for (const int code : RegisteredDictionaries()) {
        SCOPED_TRACE(code);
        try {
            ShowDictionary(code, nullptr, QString(), QString(), false, false, false, 0);
        } catch (...) {
            // a dictionary that asks for what this database lacks opens no window
        }
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
    }
    std::cout << "walked: " << walked.join(u' ').toStdString() << std::endl;
    EXPECT_GE(walked.size(), 20);
    EXPECT_TRUE(idle.isEmpty()) << idle.join(u'\n').toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The settings a user chooses rows for (the general settings' phone types,
// task states and types; the call centre's phone types, task types,
// priorities, states and roles): while each dialog is open, another user
// adds a row to each of those tables and deletes another. Every box of the
// dialog, dropped down with the mouse, offers none he deleted, and the
// boxes of those tables offer his new rows.
TEST_P(ListsOfOtherUsers, EveryBoxOfTheSettingsOffersTheRowsAsStoredNow)
{
    addWalkedRecords();
    const QStringList tables = {QStringLiteral("cm_PhoneType"), QStringLiteral("cm_TaskType"),
                                QStringLiteral("cm_TaskPriority"), QStringLiteral("cm_TaskState"),
                                QStringLiteral("cm_TaskRole")};
    // a row of each that the other user deletes (the call centre lists the
    // task states that end a task)
    const auto finishing = [this] {
        exec(QStringLiteral("update cm_TaskState set IsFinish = 1 where substr(Name, 1, 7) in ('Leaving', 'Added e')"));
    };
    // a copy of the table's first row, or a row of its name alone
    const auto addRow = [this](const QString& table, const QString& name) {
        if (!copyFirstRowAs(table, name))
            exec(QStringLiteral("insert into %1 (Name) values ('%2')").arg(table, name));
    };
    for (const QString& table : tables)
        addRow(table, QStringLiteral("Leaving ") + table);
    finishing();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QMap<QString, QStringList> offered; // box: items
    int dialogs = 0;
    driver.onOther = [&](QWidget* window) {
        if (qobject_cast<TfrmEditTemplate*>(window)) {
            ++dialogs;
            // the other user, while the dialog is open
            for (const QString& table : tables) {
                exec(QStringLiteral("delete from %1 where Name = 'Leaving %1'").arg(table));
                addRow(table, QStringLiteral("Added elsewhere %1 %2").arg(table).arg(dialogs));
            }
            finishing();
            for (QComboBox* box : window->findChildren<QComboBox*>()) {
                reveal(box);
                if (!box->isEnabled()) // the Outlook's, the call centre's: their tick enables them
                    tickToEnable(box);
                if (box->isVisible() && box->isEnabled() && !box->isEditable())
                    offered[box->objectName()] = droppedItems(box);
            }
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    for (const char* settings : {"General settings", "Call centre options"}) {
        QAction* command = frmMain->Command(QLatin1String(settings));
        ASSERT_TRUE(command && command->isEnabled()) << settings;
        command->trigger();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }));
    }
    ASSERT_EQ(dialogs, 2) << driver.messages.join(u'\n').toStdString();
    QStringList stale;
    for (auto it = offered.cbegin(); it != offered.cend(); ++it)
        if (!it.value().filter(QStringLiteral("Leaving ")).isEmpty())
            stale << it.key();
    EXPECT_TRUE(stale.isEmpty()) << stale.join(u' ').toStdString();
    const std::pair<const char*, const char*> boxes[] = {
        {"edtMobPhone", "cm_PhoneType 1"},
        {"edtComplete", "cm_TaskState 1"},
        {"dxTaskType", "cm_TaskType 1"},
        {"edtIncomingCallPhoneType", "cm_PhoneType 2"},
        {"edtIncomingCallTaskType", "cm_TaskType 2"},
        {"edtOutgoingCallTaskPriority", "cm_TaskPriority 2"},
        {"edtOutgoingCallTaskState", "cm_TaskState 2"},
        {"edtIncomingCallTaskContactRole", "cm_TaskRole 2"},
    };
    for (const auto& [box, row] : boxes)
        EXPECT_TRUE(offered.value(QLatin1String(box)).contains(QStringLiteral("Added elsewhere ") + QLatin1String(row)))
            << box << ": " << offered.value(QLatin1String(box)).join(u',').toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// A company's additional value, added with the mouse on its page: while
// the dialog is open, another user adds a kind of value and deletes
// another. The kinds' box, dropped down with the mouse, offers them as
// stored now.
TEST_P(ListsOfOtherUsers, TheKindsOfAnAdditionalValueAreOfferedAsStoredNow)
{
    addWalkedRecords();
    const auto kind = [this](const char* name) {
        exec(QStringLiteral("insert into cm_AddInfoType (Code, Name, FieldDataType, DataType, IsDefault) "
                            "select '%1', '%1', FieldDataType, DataType, 0 from cm_AddInfoType where Code = 'MET'")
                 .arg(QLatin1String(name)));
        exec(QStringLiteral("insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, CanRead, CanWrite) "
                            "select id, %1, 1, 1 from cm_AddInfoType where Code = '%2'")
                 .arg(m_adminId)
                 .arg(QLatin1String(name)));
    };
    kind("Leaving kind");
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList offered;
    driver.onOther = [&](QWidget* window) {
        if (auto* dialog = qobject_cast<TfrmAddInfoEdit*>(window)) {
            kind("Added elsewhere kind");
            exec(QStringLiteral("delete from cm_admAddInfoTypeRight where Subj_id in "
                                "(select id from cm_AddInfoType where Code = 'Leaving kind')"));
            exec(QStringLiteral("delete from cm_AddInfoType where Code = 'Leaving kind'"));
            if (auto* kinds = dialog->findChild<QComboBox*>(QStringLiteral("edtInfoType")))
                offered = droppedItems(kinds);
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    frmMain->resize(3200, 1000);
    frmMain->sectionButton(QStringLiteral("bCompany"))->trigger();
    QWidget* companies = frmMain->CurrentSection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clickListRow(companies, QStringLiteral("Volga Ltd")); }));
    TWebPageControl* details = sectionDetails(companies);
    ASSERT_NE(details, nullptr);
    TWebTabSheet* values = details->findChild<TWebTabSheet*>(QStringLiteral("tsAddInfo"));
    ASSERT_NE(values, nullptr);
    for (int tab = 0; tab < details->tabCount() && !values->isVisible(); ++tab)
        QTest::mouseClick(details, Qt::LeftButton, {}, details->tabRect(tab).center());
    QList<QAbstractButton*> add;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(add = addButtons(values)).isEmpty(); }));
    QTest::mouseClick(add.first(), Qt::LeftButton);
    ASSERT_FALSE(offered.isEmpty()) << "the kinds' box did not drop down";
    EXPECT_TRUE(offered.contains(QStringLiteral("Added elsewhere kind"))) << offered.join(u',').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("Leaving kind"))) << offered.join(u',').toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// The mail folders a new rule moves messages to, picked with the mouse
// after the mail's tree was read: another user deleted a shared folder and
// the user himself added one in another window. The picker shows them as
// stored now.
TEST_P(ListsOfOtherUsers, TheFoldersARuleMovesMessagesToAreShownAsStoredNow)
{
    const auto folder = [this](const char* name) {
        exec(QStringLiteral("insert into cm_MailGroup (Name, Parent_id, SysCode, IsPrivate, Owner_id) "
                            "select '%1', id, 330, 0, %2 from cm_MailGroup where SysCode = 25")
                 .arg(QLatin1String(name))
                 .arg(m_adminId));
    };
    folder("Leaving folder");
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QStringList shown;
    bool picked = false;
    driver.onOther = [&](QWidget* window) {
        if (qobject_cast<TdictTemplate*>(window)) {
            if (auto* add = window->findChild<QWidget*>(QStringLiteral("btnNew")); add && add->isEnabled())
                QTest::mouseClick(add, Qt::LeftButton);
        } else if (auto* rule = qobject_cast<TfrmEmailRulesEdit*>(window)) {
            // the link at the end of the action's text
            QLabel* link = rule->edtActions()->label(RuleItem::MoveToGroup);
            if (link && link->isVisible()) {
                const QString text = QTextDocumentFragment::fromHtml(link->text()).toPlainText();
                const QString value = rule->edtActions()->value(RuleItem::MoveToGroup);
                const int start = link->contentsRect().left()
                                  + link->fontMetrics().horizontalAdvance(text.left(text.size() - value.size()));
                QTest::mouseClick(link, Qt::LeftButton, {},
                                  QPoint(start + link->fontMetrics().horizontalAdvance(value) / 2, link->height() / 2));
            }
        } else if (auto* picker = qobject_cast<TfrmRuleGroupEdit*>(window)) {
            picked = true;
            for (const char* name : {"Leaving folder", "Added elsewhere folder"})
                if (cellAnywhere(*picker->tlGroups()->view(), QLatin1String(name)).isValid())
                    shown << QLatin1String(name);
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // the mail's folders, read
    frmMain->sectionButton(QStringLiteral("E-mail"))->trigger();
    exec(QStringLiteral("delete from cm_MailGroup where Name = 'Leaving folder'"));
    folder("Added elsewhere folder");
    BrowseDictionary(56, false);
    ASSERT_TRUE(picked) << "the rule's folders were not shown";
    EXPECT_EQ(shown, QStringList{QStringLiteral("Added elsewhere folder")});
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

// Every dictionary the program registers, opened once (its list read), then
// again after another user added a row to the table it lists: the window
// opened again shows his row.
TEST_P(ListsOfOtherUsers, EveryDictionaryOpenedAgainShowsTheRowsAsStoredNow)
{
    addEditedRecords();
    ModalDriver driver(logIn);
    driver.answerShownAgain = true;
    QMap<int, QString> tables; // dictionary: the table it lists
    QStringList unshown, shown;
    int code = 0;
    bool again = false;
    driver.onOther = [&](QWidget* window) {
        if (auto* dictionary = qobject_cast<TdictTemplate*>(window); dictionary && dictionary->MainDataSet()) {
            const QString table = WrittenTable(*dictionary->MainDataSet());
            const QString added = QStringLiteral("Added elsewhere ") + table;
            if (!again && !table.isEmpty())
                tables.insert(code, table);
            else if (again && tables.contains(code))
                (cellAnywhere(*dictionary->grdData()->view(), added).isValid() ? shown : unshown)
                    << QString::number(code) + u':' + table;
        }
        if (window->isVisible())
            dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    const auto openAll = [&] {
        for (const int each : RegisteredDictionaries()) {
            code = each;
            try {
                ShowDictionary(each, nullptr, QString(), QString(), false, false, false, 0);
            } catch (...) {
                // a dictionary that asks for what this database lacks opens no window
            }
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        }
    };
    openAll();
    QSqlDatabase db = m_db.connection().database();
    for (auto it = tables.begin(); it != tables.end();)
        if (db.record(it.value()).indexOf(QStringLiteral("name")) < 0
            || !copyFirstRowAs(it.value(), QStringLiteral("Added elsewhere ") + it.value()))
            it = tables.erase(it);
        else
            ++it;
    again = true;
    openAll();
    std::cout << "shown: " << shown.join(u' ').toStdString() << std::endl;
    EXPECT_GE(shown.size(), 10);
    EXPECT_TRUE(unshown.isEmpty()) << unshown.join(u' ').toStdString();
    EXPECT_EQ(driver.reports, 0) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, ListsOfOtherUsers, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
