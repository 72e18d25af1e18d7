// Every dialog that adds a record, met by walking the program on a new
// database in each language (a section's New button, the add buttons of its
// detail pages), filled as a user fills it and closed with OK, stores its row
// and warns of nothing: also the dialogs of lists that read names from other
// tables beside their rows. The company's price types are then edited: the
// list shows the type chosen.
#include "FillAsUser.h"
#include "ProgramWalk.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/DataHelpers.h"
#include "core/Sections.h"
#include "core/TMessageFormEx.h"
#include "core/sql/TSQLEngine.h"
#include "customers/TfrmPriceTypeInEdit.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TfmSectionData.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "shell/ProgramBody.h"
#include "support/TypedDates.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTreeView>

#include <iostream>

namespace vcrm::test {
namespace {

// Where a dialog that stored its row was opened: the list and the page it lies on.
struct SavedAdd
{
    QString opener; // the section's button
    QPointer<TfmSectionData> list;
    QPointer<TWebTabSheet> page;
};

class DetailPageAdds : public WalkedProgram
{
protected:
    // Whether the list reads a name or a value from another table with its
    // rows: the dialogs of such lists are the ones walked.
    static bool showsValuesOfOtherTables(const TfrmSectionEditItemTemplate& dialog)
    {
        const DataSet* data = dialog.MainDataSet();
        if (!data || !dialog.Engine())
            return false;
        for (int i = 0; i < data->fieldCount(); ++i)
            if (dialog.Engine()->IsShownOnly(data->field(i).fieldName()))
                return true;
        return false;
    }

    // The add dialog: filled, OK, its row stored (the writer gave it its id)
    // and nothing said but a question.
    void addThrough(TfrmEditTemplate& dialog, ModalDriver& driver)
    {
        const QString name = QString::fromLatin1(dialog.metaObject()->className());
        auto* record = qobject_cast<TfrmSectionEditItemTemplate*>(&dialog);
        const QString table = record ? record->GetSectionInfo().TableName : QString();
        const qint64 rows = table.isEmpty() ? 0 : count(QStringLiteral("select count(*) from %1").arg(table));
        const int said = int(driver.messages.size());
        const int asked = int(m_questions.size());
        fillAsUser(dialog);
        QPointer<TfrmEditTemplate> alive(&dialog);
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        QStringList words = driver.messages.mid(said);
        for (const QString& question : m_questions.mid(asked))
            words.removeOne(question);
        const DataSet* data = alive ? dialog.MainDataSet() : nullptr;
        const Field* id = data ? data->findField(QStringLiteral("id")) : nullptr;
        if (alive && dialog.isVisible())
            m_faults << name + QStringLiteral(": OK refused: ") + words.join(u'|');
        else if (!words.isEmpty())
            m_faults << name + QStringLiteral(": said ") + words.join(u'|');
        else if (!id || id->isNull() || id->asInteger() <= 0)
            m_faults << name + QStringLiteral(": closed, the row has no id");
        else if (!table.isEmpty() && count(QStringLiteral("select count(*) from %1").arg(table)) != rows + 1)
            m_faults << name + QStringLiteral(": closed, no row stored in ") + table;
        else
            m_saved.insert(name, {m_opener, qobject_cast<TfmSectionData*>(dialog.parentWidget()),
                                  enclosing<TWebTabSheet>(dialog.parentWidget())});
    }

    // Whether the dialog adds a record: its row is new, with an id to get.
    static bool addsRecord(const TfrmEditTemplate& dialog)
    {
        const DataSet* data = dialog.MainDataSet();
        return data && data->state() == DataSet::State::Insert && data->findField(QStringLiteral("id"))
            && dialog.btnOK()->isVisible() && dialog.btnOK()->isEnabled();
    }

    QString m_opener; // the section whose page was visited last
    QMap<QString, SavedAdd> m_saved;
    QStringList m_walked;
    QStringList m_faults;
    QStringList m_questions; // the questions asked on the way, answered by their default
};

TEST_P(DetailPageAdds, EveryAddDialogOfTheWalkStoresItsRowFilledAsAUserFillsIt)
{
    addWalkedRecords();
    // a product, for the lines and the pages of products
    exec(QStringLiteral("insert into cm_Product (Name, Price) values ('Pump', 10)"));
    ModalDriver driver(logIn);
    driver.giveUpMs = 120000; // a dialog is filled box after box
    driver.answerShownAgain = true;
    driver.onMessage = [this](TMessageFormEx& box) {
        if (box.button(mbYes))
            m_questions << box.message();
        return false;
    };
    QSet<QString> seen;
    QStringList shownBeside; // dialogs of lists that read names from other tables
    std::function<void(TfrmSectionEditItemTemplate&)> editing; // set while a record is edited
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        auto* record = qobject_cast<TfrmSectionEditItemTemplate*>(window);
        const QString name = QString::fromLatin1(window->metaObject()->className());
        if (record && editing) {
            editing(*record);
        } else if (dialog && !seen.contains(name) && addsRecord(*dialog)) {
            seen.insert(name);
            m_walked << name;
            if (record && showsValuesOfOtherTables(*record))
                shownBeside << name;
            addThrough(*dialog, driver);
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

    walkProgram([this](QWidget*, const QString& name) { m_opener = name.section(u'.', 0, 0); }, {});

    std::cout << "dialogs walked: " << m_walked.join(u' ').toStdString()
              << "\nof lists with names from other tables: " << shownBeside.join(u' ').toStdString() << std::endl;
    for (const char* dialog : {"vcrm::TfrmPriceTypeInEdit", "vcrm::TfrmDocumentEdit"})
        EXPECT_TRUE(shownBeside.contains(QLatin1String(dialog))) << dialog << " in " << shownBeside.join(u' ').toStdString();
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.size() << " faults in " << m_walked.size() << " dialogs:\n"
                                    << m_faults.join(u'\n').toStdString();

    // the company's price type edited to the next type: stored, and the
    // list shows that type's name
    const SavedAdd added = m_saved.value(QStringLiteral("vcrm::TfrmPriceTypeInEdit"));
    ASSERT_TRUE(added.list && added.page) << "the price type was not added";
    frmMain->sectionButton(added.opener)->trigger();
    added.page->pageControl()->setActivePage(added.page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return added.list->isVisible() && added.list->btnEditItem().isEnabled(); }, 10000));
    const qint64 row = count(QStringLiteral("select max(id) from cm_PriceTypeInCompany"));
    DataGrid& grid = added.list->GetGrid();
    const int column = grid.columnOfField(QStringLiteral("PriceTypeName"));
    ASSERT_GE(column, 0);
    const QString shownBefore = grid.view()->currentIndex().siblingAtColumn(column).data().toString();
    EXPECT_FALSE(shownBefore.isEmpty());
    QString chosen;
    int said = 0;
    editing = [&](TfrmSectionEditItemTemplate& dialog) {
        auto& priceType = static_cast<TfrmPriceTypeInEdit&>(dialog);
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // the type cleared: asked for, nothing stored that the list cannot show
        priceType.edtPriceType()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(priceType.edtPriceType(), Qt::Key_Delete);
        said = int(driver.messages.size());
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(driver.messages.size(), said + 1) << driver.messages.mid(said).join(u'|').toStdString();
        // then another type than the stored one
        priceType.edtPriceType()->setFocus(Qt::TabFocusReason);
        for (int step = 0; step < 5 && (chosen.isEmpty() || chosen == shownBefore); ++step) {
            QTest::keyClick(priceType.edtPriceType(), Qt::Key_Down);
            chosen = priceType.edtPriceType()->currentText();
        }
        said = int(driver.messages.size());
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible()) << driver.messages.mid(said).join(u'|').toStdString();
    };
    QTest::mouseClick(&added.list->btnEditItem(), Qt::LeftButton);
    editing = nullptr;
    EXPECT_FALSE(chosen.isEmpty());
    EXPECT_TRUE(driver.messages.mid(said).isEmpty()) << driver.messages.mid(said).join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from cm_PriceTypeInCompany pt join cm_PriceType t "
                                   "on t.id = pt.PriceType_id where pt.id = %1 and t.Name = '%2'")
                        .arg(row)
                        .arg(chosen)),
              1)
        << chosen.toStdString();
    EXPECT_NE(chosen, shownBefore);
    EXPECT_EQ(grid.view()->currentIndex().siblingAtColumn(column).data().toString(), chosen);
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, DetailPageAdds,
                         ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm::test
