// Every section's edit dialog, every detail page's and every dictionary's,
// opened with the mouse on a record the window lists and confirmed with OK
// without a key typed, stores nothing:
// no value nobody typed (a default, a time its boxes show without seconds, a
// figure recomputed) is written into the record or beside it.
#include "ProgramWalk.h"
#include "StarterProgram.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/TdmModify.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TfmSectionData.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QAbstractButton>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <iostream>

namespace vcrm::test {
namespace {

class UntouchedEdits : public WalkedProgram
{
protected:
    bool m_emptyDictionaryRows = false; // the walk empties the row a dictionary stands on

    // The highest id of each of these tables: the rows after it are the
    // test's own.
    QMap<QString, qint64> lastIds(const QStringList& tables)
    {
        QMap<QString, qint64> last;
        for (const QString& table : tables)
            last.insert(table, count(QStringLiteral("select coalesce(max(id), 0) from ") + table));
        return last;
    }

    // An update that empties every column of `table` that may be empty, but
    // for the links between the records and their stamps, what the dialogs
    // ask for (a name, a phone row's number, a task's priority, a product's
    // type, a document's type and state), what a list picks its rows by (a
    // task's flag, a document's date), a project's responsible (an empty one
    // is given the user, as the card shows) and a phone row's digits (every
    // save of the row writes them from its number): a record written by an
    // older version, an import or a script leaves them so, and an edit
    // dialog shows them as its boxes' blank, unticked or unchosen state.
    // Empty when the table has no such column.
    QString emptyingUpdate(const QString& table)
    {
        static const QStringList kept = {QStringLiteral("createdate"), QStringLiteral("editdate"),
                                         QStringLiteral("phone"), QStringLiteral("istask"),
                                         QStringLiteral("company_id"), QStringLiteral("contact_id"),
                                         QStringLiteral("sale_id"), QStringLiteral("product_id"),
                                         QStringLiteral("recordcreator_id"),
                                         QStringLiteral("recordmodifier_id"), QStringLiteral("responsible_id"),
                                         QStringLiteral("priority_id"), QStringLiteral("producttype_id"),
                                         QStringLiteral("documentdate"), QStringLiteral("name"),
                                         QStringLiteral("documenttype_id"), QStringLiteral("documentstate_id"),
                                         QStringLiteral("optimizedphone")};
        // the engines fold a name not quoted to lower case
        const QSqlRecord columns = m_db.connection().database().record(table.toLower());
        EXPECT_FALSE(columns.isEmpty()) << table.toStdString();
        QStringList emptied;
        for (int i = 0; i < columns.count(); ++i) {
            const QSqlField column = columns.field(i);
            const QString name = column.name().toLower();
            if (column.requiredStatus() != QSqlField::Required && name != QLatin1String("id") && !kept.contains(name))
                emptied << column.name() + QStringLiteral(" = null");
        }
        return emptied.isEmpty() ? QString()
                                 : QStringLiteral("update ") + table + QStringLiteral(" set ")
                                       + emptied.join(QStringLiteral(", "));
    }

    // Empties the columns of the rows added after `before`.
    void emptyNullableColumns(const QMap<QString, qint64>& before)
    {
        for (auto table = before.cbegin(); table != before.cend(); ++table)
            if (const QString update = emptyingUpdate(table.key()); !update.isEmpty())
                exec(update + QStringLiteral(" where id > %1").arg(table.value()));
    }

    // Empties the columns of the row a dictionary window stands on, in the
    // table whose row it shows: of the tables that have the columns the
    // window writes and hold its row's id with the same texts and numbers,
    // the one that has most of its fields; the window reads its rows again
    // with its Refresh button. A window that writes nothing is left alone.
    void emptyListedRow(TdictTemplate& dictionary, QStringList& faults)
    {
        DataSet* data = dictionary.MainDataSet();
        if (!data)
            return;
        const StoredRow stored = storedRowOf(m_db.connection().database(), *data);
        if (stored.id == 0)
            return;
        if (stored.tables.size() != 1) {
            faults << dictionary.windowTitle() + QStringLiteral(": its row is in ") + stored.tables.join(u',');
            return;
        }
        const QString table = stored.tables.first();
        const qint64 id = stored.id;
        const QString update = emptyingUpdate(table);
        if (update.isEmpty())
            return;
        exec(update + QStringLiteral(" where id = %1").arg(id));
        auto* refresh = dictionary.findChild<QAbstractButton*>(QStringLiteral("btnRefresh"));
        if (refresh)
            QTest::mouseClick(refresh, Qt::LeftButton);
    }

    // Every section's, detail page's and dictionary's edit dialog opened with
    // the mouse on the record its list shows and confirmed with OK: nothing
    // but the stamps is written.
    void walkEditsUntouched()
    {
        ModalDriver driver(logIn);
        driver.answerShownAgain = true; // the section's dialog is kept for the next record
        QStringList confirmed; // dialogs confirmed on an existing record
        QStringList faults;
        QString section;
        // a click on an edit button, and what the database holds afterwards
        const auto editUntouched = [&](QWidget* edit, const QString& where) {
            section = where;
            const QMap<QString, QStringList> before = everyRow();
            QTest::mouseClick(edit, Qt::LeftButton);
            for (const QString& change : differences(before, everyRow()))
                faults << where + QStringLiteral(": ") + change;
        };
        driver.onOther = [&](QWidget* window) {
            // a dictionary of the main menu: its first row edited
            if (auto* dictionary = qobject_cast<TdictTemplate*>(window)) {
                if (m_emptyDictionaryRows)
                    emptyListedRow(*dictionary, faults);
                auto* edit = dictionary->findChild<TWebStyleButton*>(QStringLiteral("btnEdit"));
                if (edit && edit->isVisible() && edit->isEnabled())
                    editUntouched(edit, dictionary->windowTitle());
            }
            auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
            DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
            if (dialog && data && data->state() == DataSet::State::Edit && dialog->btnOK()->isVisible()
                && dialog->btnOK()->isEnabled()) {
                const QString name = section + QStringLiteral(": ") + QLatin1String(window->metaObject()->className());
                QPointer<TfrmEditTemplate> alive(dialog);
                QTest::mouseClick(dialog->btnOK(), Qt::LeftButton);
                if (alive && dialog->isVisible()) {
                    faults << name + QStringLiteral(": OK refused: ") + driver.messages.join(u'|');
                    dismissWindow(dialog);
                }
                else
                    confirmed << name;
                return;
            }
            if (window->isVisible())
                dismissWindow(window);
        };
        TProgramObjects objects;
        ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();

        // every section's record and detail rows, and every dictionary of the main menu
        clickEditButtons(editUntouched);

        std::cout << "confirmed untouched: " << confirmed.join(u' ').toStdString() << std::endl;
        for (const char* dialog : {"vcrm::TfrmCompanyEdit", "vcrm::TfrmContactEdit", "vcrm::TfrmTaskEdit",
                                   "vcrm::TfrmSaleEdit", "vcrm::TfrmMarketingEdit", "vcrm::TfrmProductEdit",
                               "vcrm::TfrmDocumentEdit", "vcrm::TfrmProcessEdit"})
            EXPECT_TRUE(confirmed.filter(QLatin1String(dialog)).size() == 1)
                << dialog << " in " << confirmed.join(u' ').toStdString();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
};

TEST_P(UntouchedEdits, AnEditConfirmedWithoutTypingStoresNothing)
{
    addEditedRecords();
    walkEditsUntouched();
}

// The same records and the rows the dictionaries stand on with their empty
// columns left empty: an unticked box, a blank number or a list without a
// choice stores nothing either.
TEST_P(UntouchedEdits, AnEmptyColumnConfirmedWithoutTypingStaysEmpty)
{
    const QMap<QString, qint64> before =
        lastIds({QStringLiteral("cm_Company"), QStringLiteral("cm_Contact"), QStringLiteral("cm_Sale"),
                 QStringLiteral("cm_MarketingEvent"), QStringLiteral("cm_Task"), QStringLiteral("cm_CompanyPhone"),
                 QStringLiteral("cm_ContactDate"), QStringLiteral("cm_ContactInSale"),
                 QStringLiteral("cm_SaleStageInSale"), QStringLiteral("cm_Product"), QStringLiteral("cm_Document"),
                 QStringLiteral("cm_Process"), QStringLiteral("cm_ContactInTask"), QStringLiteral("cm_ProductPrice"),
                 QStringLiteral("cm_ProductInSale")});
    addEditedRecords();
    emptyNullableColumns(before);
    m_emptyDictionaryRows = true;
    walkEditsUntouched();
}

INSTANTIATE_TEST_SUITE_P(OnANewDatabase, UntouchedEdits, ::testing::Values(int(Dictionary::English)),
                         [](const ::testing::TestParamInfo<int>&) { return std::string("English"); });

} // namespace
} // namespace vcrm::test
