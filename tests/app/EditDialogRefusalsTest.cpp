// Every edit dialog of a new database, in each language, refused twice in a
// row: OK with every box as the dialog opens. Each refusal is said each time
// (one notice per click, also inside a modal dialog), a value the record
// needs is named as the dialog shows its field, and a refused record is not
// stored; a dialog that does store the record as it opened stores one its
// list shows.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TfmSectionData.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "platform/data/DataSet.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/i18n/TranslateText.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <iostream>

namespace vcrm::test {
namespace {

class EditDialogRefusals : public NewDatabase
{
};

TEST_P(EditDialogRefusals, EveryRefusalIsSaidAtEachClickAndNamesTheFieldItNeeds)
{
    // a company, a contact, a project and a campaign whose pages add records
    exec(QStringLiteral("insert into cm_Company (Name) values ('Volga Ltd')"));
    exec(QStringLiteral("insert into cm_Contact (Name, Company_id) select 'Ivan Petrov', id from cm_Company"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    exec(QStringLiteral("insert into cm_Sale (Name, SaleType_id, StartDate, CloseByDate, CurrencyRate, Amount) "
                        "select 'Deal', min(id), '%1', '%1', 1, 0 from cm_SaleType")
             .arg(today));
    exec(QStringLiteral("insert into cm_MarketingEvent (Name, EventType_id, DateBegin) "
                        "select 'Spring fair', min(id), '%1' from cm_EventType")
             .arg(today));
    exec(QStringLiteral("insert into cm_EventInGroup (MarketingEvent_id, MarketingGroup_id) select e.id, g.id "
                        "from cm_MarketingEvent e, cm_MarketingEventGroup g where g.IsRoot = 1"));
    for (const char* rights : {"cm_admCompanyRight:cm_Company", "cm_admContactRight:cm_Contact",
                               "cm_admSaleRight:cm_Sale", "cm_admMarketingEventRight:cm_MarketingEvent"}) {
        const QStringList parts = QString::fromLatin1(rights).split(u':');
        exec(QStringLiteral("insert into %1 (Subj_id, Contact_id, CanRead, CanWrite) select id, %2, 1, 1 from %3")
                 .arg(parts[0])
                 .arg(m_adminId)
                 .arg(parts[1]));
    }
    const QString unnamed = text("The record was not saved: a required value is empty.",
                                 "Запись не сохранена: не заполнено обязательное значение.");
    ModalDriver driver(logIn);
    driver.answerShownAgain = true; // one dialog kept for the next record
    QStringList refused; // dialogs that refused both clicks
    QStringList saved;   // dialogs that stored the record as they opened
    QStringList faults;
    QSet<QString> seen;
    driver.onOther = [&](QWidget* window) {
        if (qobject_cast<TdictTemplate*>(window))
            clickAddButtons(window);
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        const QString name = QString::fromLatin1(window->metaObject()->className());
        if (dialog && !seen.contains(name) && dialog->btnOK()->isVisible() && dialog->btnOK()->isEnabled()) {
            seen.insert(name);
            QPointer<TfrmEditTemplate> alive(dialog);
            // a record's dialog: its table, and the list that opened it
            auto* record = qobject_cast<TfrmSectionEditItemTemplate*>(dialog);
            const QString table = record ? record->GetSectionInfo().TableName : QString();
            QPointer<TfmSectionData> list = record ? qobject_cast<TfmSectionData*>(dialog->parentWidget()) : nullptr;
            QPointer<DataSet> data = dialog->MainDataSet();
            const bool adding = data && data->state() == DataSet::State::Insert;
            const qint64 rows = table.isEmpty() ? 0 : count(QStringLiteral("select count(*) from %1").arg(table));
            QStringList said[2];
            for (QStringList& words : said) {
                const int before = int(driver.messages.size());
                QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
                if (!alive || !dialog->isVisible())
                    break; // saved: nothing to refuse
                words = driver.messages.mid(before);
            }
            if (!alive || !dialog->isVisible()) {
                saved << name;
                // a record stored as the dialog opened is one its list shows
                const qint64 id = table.isEmpty() ? 0 : count(QStringLiteral("select max(id) from %1").arg(table));
                if (adding && list && count(QStringLiteral("select count(*) from %1").arg(table)) == rows + 1) {
                    list->Refresh();
                    if (!list->LocateId(id))
                        faults << name + QStringLiteral(": stored a record its list does not show");
                } else if (adding && !record && data && data->isActive() && data->findField(QStringLiteral("id"))) {
                    // a dictionary's or a page's row: the list read again still has it
                    const QVariant stored = data->fieldByName(QStringLiteral("id")).value();
                    data->close();
                    data->open();
                    if (stored.toLongLong() > 0 && !data->locate(QStringLiteral("id"), stored))
                        faults << name + QStringLiteral(": stored a record its list does not show");
                }
            } else if (!table.isEmpty() && count(QStringLiteral("select count(*) from %1").arg(table)) != rows) {
                faults << name + QStringLiteral(": refused, yet stored a record");
            }
            if (alive && dialog->isVisible()) {
                refused << name;
                if (said[0].isEmpty())
                    faults << name + QStringLiteral(": OK refused without a word");
                else if (said[1] != said[0])
                    faults << name + QStringLiteral(": first \"") + said[0].join(u'|') + QStringLiteral("\", then \"")
                                  + said[1].join(u'|') + u'"';
                if (said[0].contains(unnamed) || said[1].contains(unnamed))
                    faults << name + QStringLiteral(": the refusal names no field");
            }
        }
        if (!window->isVisible())
            return;
        if (auto* modal = qobject_cast<QDialog*>(window))
            modal->reject();
        else
            window->close();
    };
    // a button that drops a menu down is answered by closing the menu
    QTimer menus;
    menus.setInterval(100);
    QObject::connect(&menus, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    menus.start();
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // every section's New button and the add buttons of its detail pages
    for (const QString& button : sectionOpenerButtons()) {
        SCOPED_TRACE(button.toStdString());
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        frmMain->sectionButton(button)->trigger();
        QWidget* section = frmMain->CurrentSection();
        if (!section)
            continue;
        QWidget* add = nullptr;
        TWebPageControl* details = nullptr;
        if (auto* inner = qobject_cast<TfmInnerTemplate*>(section)) {
            add = inner->btnNew();
            details = inner->pcDetail();
        } else if (auto* records = qobject_cast<TfmSectionTemplate*>(section)) {
            add = records->Data() ? &records->Data()->btnAddItem() : nullptr;
            details = records->pcDetails();
        }
        if (add && add->isVisible() && add->isEnabled())
            QTest::mouseClick(add, Qt::LeftButton);
        for (int i = 0; details && i < details->pageCount(); ++i) {
            details->setActivePage(details->page(i));
            for (QAbstractButton* pageAdd : addButtons(details->page(i)))
                QTest::mouseClick(pageAdd, Qt::LeftButton);
        }
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !before.contains(window) && window != frmMain && window != frmProgress)
                window->close();
    }
    // every dictionary of the main menu, and the dialogs of its new rows
    auto* dictionaries = frmMain->findChild<QMenu*>(QStringLiteral("mnuLookups"));
    ASSERT_NE(dictionaries, nullptr);
    for (QMenu* group : dictionaries->findChildren<QMenu*>())
        for (QAction* dictionary : group->actions())
            if (dictionary->isEnabled() && !dictionary->isSeparator() && !dictionary->menu())
                dictionary->trigger();

    std::cout << "dialogs that refused an empty record: " << refused.join(u' ').toStdString()
              << "\ndialogs that stored it: " << saved.join(u' ').toStdString() << std::endl;
    for (const char* dialog : {"vcrm::TfrmMailAcountEdit", "vcrm::TfrmCompanyEdit", "vcrm::TfrmTaskEdit",
                               "vcrm::TfrmPriceTypeInEdit", "vcrm::TfrmDocumentStateEdit"})
        EXPECT_TRUE(refused.contains(QLatin1String(dialog))) << dialog << " in " << refused.join(u' ').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults in " << refused.size() << " dialogs:\n"
                                  << faults.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, EditDialogRefusals,
                         ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm::test
