// Every number box of the edit dialogs a user meets in the program (money,
// percentages, quantities, counts), found by walking it on a new database in
// each language with each dialog's own starter script running, takes a
// number typed with real keys whole: entered with a click, its text selected
// with Ctrl+A and the number typed key by key in the language's forms, the
// box shows what was typed while it is typed, the number once left, and the
// field it is bound to holds that number.
#include "ProgramWalk.h"

#include "core/DataHelpers.h"
#include "forms/TfrmEditTemplate.h"
#include "framework/TfmSectionData.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/FieldBinding.h"
#include "products/TfmProduct.h"
#include "products/TfrmProductsInEdit.h"
#include "products/TfrmSelectProducts.h"
#include "shell/ProgramBody.h"
#include "support/TypedDates.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>

#include <cmath>
#include <iostream>

namespace vcrm::test {
namespace {

// A number as it is typed in a language, with the value it stands for and
// the decimals it needs.
struct TypedNumber
{
    const char* typed;
    double value;
    int decimals;
};

const TypedNumber kRussianDecimals[] = {{"12,5", 12.5, 1}, {"0,05", 0.05, 2}, {"1 234,56", 1234.56, 2}};
const TypedNumber kEnglishDecimals[] = {{"12.5", 12.5, 1}, {"0.05", 0.05, 2}, {"1,234.56", 1234.56, 2}};
const TypedNumber kRussianWholes[] = {{"12", 12, 0}, {"1 234", 1234, 0}};
const TypedNumber kEnglishWholes[] = {{"12", 12, 0}, {"1,234", 1234, 0}};

// A box's text without its group separators (a spin box drops them as they
// are typed): what is compared with the keys typed so far.
QString ungrouped(QString text)
{
    text.remove(QLocale().groupSeparator());
    text.remove(u' ');
    text.remove(QChar(0x00A0));
    return text;
}

bool sameNumber(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// A number box found in a window: the widget typed into, the text it shows,
// its range and decimals, and the field it is bound to (nullptr for a box of
// no field).
struct NumberBox
{
    QWidget* box = nullptr;
    bool whole = false;
    double minimum = -1e300;
    double maximum = 1e300;
    int decimals = 15;
    const Field* field = nullptr;

    QString shown() const
    {
        if (auto* decimal = qobject_cast<QDoubleSpinBox*>(box))
            return decimal->cleanText();
        if (auto* whole = qobject_cast<QSpinBox*>(box))
            return whole->cleanText();
        return static_cast<QLineEdit*>(box)->text();
    }
};

class TypedNumberBoxes : public WalkedProgram
{
protected:
    // The number boxes of a window, each with what it is bound to.
    static QList<NumberBox> numberBoxes(QWidget* window)
    {
        const auto* dialog = qobject_cast<TfrmEditTemplate*>(window);
        const DataSet* data = dialog ? dialog->MainDataSet() : nullptr;
        QList<NumberBox> found;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (enclosing<FilterBox>(widget) || widget->window() != window->window())
                continue;
            const FieldBinding* binding = FieldBinding::of(widget);
            const Field* field = binding && data ? data->findField(binding->fieldName()) : nullptr;
            NumberBox number;
            number.box = widget;
            number.field = field;
            if (auto* decimal = qobject_cast<QDoubleSpinBox*>(widget)) {
                number.minimum = decimal->minimum();
                number.maximum = decimal->maximum();
                number.decimals = decimal->decimals();
            } else if (auto* whole = qobject_cast<QSpinBox*>(widget)) {
                number.whole = true;
                number.minimum = whole->minimum();
                number.maximum = whole->maximum();
                number.decimals = 0;
            } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
                if (qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) || qobject_cast<QComboBox*>(widget->parentWidget()))
                    continue; // the line of a spin box or a combo box
                // a box of a number field, or a money box of no field of its own
                if (field && field->dataType() == FieldType::Integer)
                    number.whole = true;
                else if (!(field && field->dataType() == FieldType::Float)
                         && (binding || !(line->alignment() & Qt::AlignRight)))
                    continue;
            } else {
                continue;
            }
            found << number;
        }
        return found;
    }

    // Types every form of the language into each number box of a window.
    void typeIntoWindow(QWidget* window, const QString& name = QString())
    {
        // an edit dialog by its class and the name its script is stored under
        const QString windowName = !name.isEmpty() ? name
                                   : QString::fromLatin1(window->metaObject()->className()) + u':' + window->objectName();
        for (const NumberBox& number : numberBoxes(window)) {
            const QString where = windowName + u'.' + number.box->objectName();
            if (m_seen.contains(where))
                continue;
            m_seen.insert(where);
            reveal(number.box);
            if (!number.box->isVisible())
                chooseToShow(number.box);
            if (number.box->isVisible() && !number.box->isEnabled())
                tickToEnable(number.box);
            if (!number.box->isVisible() || !number.box->isEnabled()) {
                m_unchecked << where;
                continue;
            }
            const bool readOnly = qobject_cast<QAbstractSpinBox*>(number.box)
                                      ? static_cast<QAbstractSpinBox*>(number.box)->isReadOnly()
                                      : static_cast<QLineEdit*>(number.box)->isReadOnly();
            if (readOnly) {
                m_readOnly << where;
                continue;
            }
            m_walked << where;
            if (!number.field)
                m_unbound << where;
            const bool ru = russian();
            const TypedNumber* first = number.whole ? (ru ? std::begin(kRussianWholes) : std::begin(kEnglishWholes))
                                                    : (ru ? std::begin(kRussianDecimals) : std::begin(kEnglishDecimals));
            const TypedNumber* last = number.whole ? (ru ? std::end(kRussianWholes) : std::end(kEnglishWholes))
                                                   : (ru ? std::end(kRussianDecimals) : std::end(kEnglishDecimals));
            for (const TypedNumber* form = first; form != last; ++form)
                typeInto(number, where, *form);
        }
    }

    void typeInto(const NumberBox& number, const QString& where, const TypedNumber& form)
    {
        const QString typed = QString::fromUtf8(form.typed);
        const QString run = QStringLiteral("%1 \"%2\"").arg(where, typed);
        // a number the box does not take: its range or decimals are its field's
        if (form.value < number.minimum || form.value > number.maximum || form.decimals > number.decimals) {
            m_outOfRange << run;
            return;
        }
        if (!enterBox(number.box, BoxEntry::OnDigit)) {
            m_faults << run + QStringLiteral(": not entered with a click");
            return;
        }
        QTest::keyClick(number.box, Qt::Key_A, Qt::ControlModifier);
        QString fault;
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(number.box, typed.at(i).toLatin1() ? typed.at(i).toLatin1() : ' ');
            const QString want = ungrouped(typed.left(i + 1));
            if (fault.isEmpty() && ungrouped(number.shown()) != want)
                fault = QStringLiteral("shows \"%1\" after \"%2\" was typed").arg(number.shown(), typed.left(i + 1));
        }
        QTest::keyClick(number.box, Qt::Key_Tab);
        bool read = false;
        const double shown = QLocale().toDouble(ungrouped(number.shown()), &read);
        if (number.box->hasFocus())
            fault += QStringLiteral(" not left with Tab;");
        if (!read || !sameNumber(shown, form.value))
            fault += QStringLiteral(" shows \"%1\" once left;").arg(number.shown());
        if (number.field && (number.field->isNull() || !sameNumber(number.field->asFloat(), form.value)))
            fault += QStringLiteral(" its field holds %1;").arg(number.field->isNull() ? QStringLiteral("Null")
                                                                                      : number.field->asString());
        if (!fault.isEmpty())
            m_faults << run + QStringLiteral(": ") + fault;
    }

    QStringList m_walked;     // "window.box" of every box typed into
    QStringList m_unbound;    // boxes of no field: what they show is what is read from them
    QStringList m_readOnly;   // boxes that show a number the user does not type
    QStringList m_unchecked;  // boxes found that could not be typed into
    QStringList m_outOfRange; // numbers a box does not take
    QStringList m_faults;
    QSet<QString> m_seen;
};

TEST_P(TypedNumberBoxes, EveryNumberBoxOfTheEditDialogsTakesATypedNumberWhole)
{
    addWalkedRecords();
    // a product for the lines of the project and the documents, a tax for
    // their script to reckon with
    exec(QStringLiteral("insert into cm_Product (Name, Price) values ('Anvil', 100)"));
    exec(QStringLiteral("insert into cm_Tax (Name, PercentAmount, FixedAmount) values ('VAT', 20, 0)"));
    const qint64 product = count(QStringLiteral("select id from cm_Product where Name = 'Anvil'"));
    ModalDriver driver(logIn);
    driver.giveUpMs = 120000; // a dialog is typed into box after box
    driver.answerShownAgain = true;
    QStringList windows; // the windows walked
    driver.onOther = [&](QWidget* window) {
        // a product line is added for a product picked first
        if (auto* picker = qobject_cast<TfrmSelectProducts*>(window)) {
            picker->SectionFrame()->Data()->LocateId(product);
            picker->SectionFrame()->btnOk()->click();
            return;
        }
        windows << QString::fromLatin1(window->metaObject()->className());
        // a dictionary: first the dialogs of a new row and of its pages' rows
        if (qobject_cast<TdictTemplate*>(window))
            clickAddButtons(window);
        if (qobject_cast<TfrmEditTemplate*>(window))
            typeIntoWindow(window);
        dismissWindow(window);
    };
    TProgramObjects objects;
    ASSERT_TRUE(runStartup()) << driver.messages.join(u'\n').toStdString();
    // an edit dialog a section shows as its card (a campaign's) is typed
    // into where it stands
    walkProgramCards([this](QWidget* card) { typeIntoWindow(card); });

    std::cout << "number boxes walked: " << m_walked.join(u' ').toStdString() << "\nof no field: "
              << m_unbound.join(u' ').toStdString() << "\nread-only: " << m_readOnly.join(u' ').toStdString()
              << "\nnot taken by the box: " << m_outOfRange.join(u' ').toStdString()
              << "\nwindows: " << windows.join(u' ').toStdString() << std::endl;
    // the boxes the walk must come to, of every kind
    for (const char* box :
         {"vcrm::TfrmProductsInEdit:frmProductsInSaleEdit.edtDiscountAmount",
          "vcrm::TfrmProductsInEdit:frmProductsInSaleEdit.edtQuantity",
          "vcrm::TfrmProductsInEdit:frmProductsInSaleEdit.edtPriceInCurrency", "vcrm::TfrmMarketingEdit:",
          "vcrm::TfrmTaskEdit:", "vcrm::TfrmSaleEdit:"})
        EXPECT_TRUE(std::any_of(m_walked.cbegin(), m_walked.cend(),
                                [box](const QString& walked) { return walked.startsWith(QLatin1String(box)); }))
            << box << " in " << m_walked.join(u' ').toStdString();
    // boxes a kind or a tick of their dialog hides or locks, named for the record
    std::cout << "found, not typed into: " << m_unchecked.join(u' ').toStdString() << std::endl;
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.size() << " faults in " << m_walked.size() << " boxes:\n"
                                    << m_faults.join(u'\n').toStdString();
    EXPECT_TRUE(driver.messages.filter(QStringLiteral("left open")).isEmpty()) << driver.messages.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(InEachLanguage, TypedNumberBoxes, ::testing::Values(int(Dictionary::English), int(Dictionary::Russian)),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == Dictionary::Russian ? std::string("Russian") : std::string("English");
                         });

} // namespace
} // namespace vcrm::test
