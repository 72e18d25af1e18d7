// Every dialog of a record that a list reads with names from other tables
// beside it (a section's New button, the add buttons of its detail pages),
// met by walking the program on a new database in each language, filled as
// a user fills it and closed with OK, stores its row and says nothing. The
// company's price types are then edited: the list shows the type chosen.
#include "ProgramWalk.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleButton.h"
#include "controls/TWebTabSheet.h"
#include "core/DataHelpers.h"
#include "core/Sections.h"
#include "core/sql/TSQLEngine.h"
#include "customers/TfrmPriceTypeInEdit.h"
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
#include <QPointer>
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
    // Fills the dialog's empty boxes as a user does: a list takes its first
    // choice with the Down key, a date box a date typed (each a month after
    // the one before, so that a period ends after it starts), a text line a
    // name, a number 1.
    static void fillAsUser(TfrmSectionEditItemTemplate& dialog)
    {
        QApplication::setActiveWindow(&dialog);
        if (!QTest::qWaitForWindowActive(&dialog))
            return;
        const DataSet* data = dialog.MainDataSet();
        QDate date = QDate::currentDate();
        // a choice may build boxes anew: those gone meanwhile are passed by
        QList<QPointer<QWidget>> boxes;
        for (QWidget* box : dialog.pnlControls()->findChildren<QWidget*>())
            boxes << box;
        for (const QPointer<QWidget>& box : boxes) {
            if (!box)
                continue;
            reveal(box);
            if (!box->isVisible() || !box->isEnabled())
                continue;
            const Field* field = data ? data->findField(GetDataFieldName(box)) : nullptr;
            if (auto* list = qobject_cast<QComboBox*>(box)) {
                if (list->currentIndex() < 0 && list->count() > 0) {
                    list->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(list, Qt::Key_Down);
                }
            } else if (auto* moment = qobject_cast<QDateTimeEdit*>(box)) {
                if (!moment->isReadOnly() && field && field->isNull() && enterBox(moment, BoxEntry::LeftEdge)) {
                    QTest::keyClicks(moment, QLocale().toString(date, moment->displayFormat()));
                    QTest::keyClick(moment, Qt::Key_Tab);
                    date = date.addMonths(1);
                }
            } else if (auto* number = qobject_cast<QAbstractSpinBox*>(box)) {
                if (!number->isReadOnly() && field && (field->isNull() || field->asFloat() == 0)
                    && enterBox(number, BoxEntry::Tab)) {
                    QTest::keyClick(number, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(number, QStringLiteral("1"));
                    QTest::keyClick(number, Qt::Key_Tab);
                }
            } else if (auto* line = qobject_cast<QLineEdit*>(box)) {
                // the line of a list or a number box is filled through it
                if (!line->isReadOnly() && line->text().isEmpty() && !enclosing<QComboBox>(line)
                    && !enclosing<QAbstractSpinBox>(line) && enterBox(line, BoxEntry::Tab)) {
                    QTest::keyClicks(line, QStringLiteral("Walked ") + line->objectName());
                    QTest::keyClick(line, Qt::Key_Tab);
                }
            }
        }
    }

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

    // The add dialog: filled, OK, and its row stored without a word.
    void addThrough(TfrmSectionEditItemTemplate& dialog, ModalDriver& driver)
    {
        const QString name = QString::fromLatin1(dialog.metaObject()->className());
        const QString table = dialog.GetSectionInfo().TableName;
        const qint64 rows = count(QStringLiteral("select count(*) from %1").arg(table));
        const int said = int(driver.messages.size());
        fillAsUser(dialog);
        QPointer<TfrmSectionEditItemTemplate> alive(&dialog);
        QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
        const QStringList words = driver.messages.mid(said);
        if (alive && dialog.isVisible())
            m_faults << name + QStringLiteral(": OK refused: ") + words.join(u'|');
        else if (!words.isEmpty())
            m_faults << name + QStringLiteral(": said ") + words.join(u'|');
        else if (count(QStringLiteral("select count(*) from %1").arg(table)) != rows + 1)
            m_faults << name + QStringLiteral(": closed, no row stored in ") + table;
        else
            m_saved.insert(name, {m_opener, qobject_cast<TfmSectionData*>(dialog.parentWidget()),
                                  enclosing<TWebTabSheet>(dialog.parentWidget())});
    }

    QString m_opener; // the section whose page was visited last
    QMap<QString, SavedAdd> m_saved;
    QStringList m_walked;
    QStringList m_faults;
};

TEST_P(DetailPageAdds, EveryDialogOfAListWithOtherTablesNamesStoresItsRow)
{
    addWalkedRecords();
    ModalDriver driver(logIn);
    driver.giveUpMs = 120000; // a dialog is filled box after box
    driver.answerShownAgain = true;
    QSet<QString> seen;
    std::function<void(TfrmSectionEditItemTemplate&)> editing; // set while a record is edited
    driver.onOther = [&](QWidget* window) {
        auto* dialog = qobject_cast<TfrmSectionEditItemTemplate*>(window);
        const QString name = QString::fromLatin1(window->metaObject()->className());
        if (dialog && editing) {
            editing(*dialog);
        } else if (dialog && !seen.contains(name) && dialog->btnOK()->isVisible() && dialog->btnOK()->isEnabled()
                   && showsValuesOfOtherTables(*dialog)) {
            seen.insert(name);
            m_walked << name;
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

    std::cout << "dialogs walked: " << m_walked.join(u' ').toStdString() << std::endl;
    EXPECT_TRUE(m_walked.contains(QStringLiteral("vcrm::TfrmPriceTypeInEdit"))) << m_walked.join(u' ').toStdString();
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
    QString chosen;
    int said = 0;
    editing = [&](TfrmSectionEditItemTemplate& dialog) {
        auto& priceType = static_cast<TfrmPriceTypeInEdit&>(dialog);
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        priceType.edtPriceType()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(priceType.edtPriceType(), Qt::Key_Down);
        chosen = priceType.edtPriceType()->currentText();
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
    DataGrid& grid = added.list->GetGrid();
    const int column = grid.columnOfField(QStringLiteral("PriceTypeName"));
    ASSERT_GE(column, 0);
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
