// Two users on one database: the lists a section offers to choose from (the
// workers whose tasks are shown, the document types, the users and groups
// given rights) are read once; another user then adds rows to their tables
// and deletes others. Each list, dropped down or opened by the mouse, offers
// the rows as they are stored now. And a record another user deleted, found
// gone when the user saves it, leaves the counts of its section's group tree
// as it leaves the list.
#include "ModalDriver.h"
#include "ProgramWalk.h"
#include "StarterProgram.h"
#include "support/ComboByMouse.h"
#include "support/PopupMenus.h"

#include "core/Sections.h"
#include "core/TMessageFormEx.h"
#include "forms/TfmRightsFrame.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/dictionaries/TdictTemplate.h"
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
#include "platform/filter/FilterBox.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "tasks/TfmTask.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTreeView>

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

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, ListsOfOtherUsers, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
