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

class EditDialogRefusals : public WalkedProgram
{
};

TEST_P(EditDialogRefusals, EveryRefusalIsSaidAtEachClickAndNamesTheFieldItNeeds)
{
    // a company, a contact, a project and a campaign whose pages add records
    addWalkedRecords();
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
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

    // every section's New button and the add buttons of its detail pages,
    // the windows of the main menu and every dictionary's new row
    walkProgram([](QWidget*, const QString&) {}, {});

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
