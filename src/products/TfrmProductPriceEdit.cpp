/*
 * Dialog for the current row of the sales module's price list. The price type, currency and
 * coefficient editors are tied to their fields by name, while the price editor is carried by hand:
 * showPrice fills it from the row and ValidatePrice parses it and writes it back. The dataset must
 * be attached before the rows are built, and the writes made here depend on the row being in an
 * edit state.
 */
#include "products/TfrmProductPriceEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmSales.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>

namespace vcrm {

namespace {

constexpr int kDictCurrencies = 35;
constexpr int kDictPriceTypes = 36;

} // namespace

TfrmProductPriceEdit::TfrmProductPriceEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmProductPriceEdit"));
    // Without the sales module the source has no dataset, and the methods below then return before
    // touching a row.
    dsMainEdit()->setDataSet(dmSales ? &dmSales->cdProductPrice() : nullptr);
    if (dmSales) {
        for (ClientDataSet* list : {&dmSales->cdCurrency(), &dmSales->cdPriceType()})
            if (!list->isActive())
                list->open();
    }
    DialogRows rows(this);
    edtPriceType = rows.Lookup("edtPriceType", "ePriceType:", QStringLiteral("PriceType_id"),
                               dmSales ? &dmSales->cdPriceType() : nullptr, &btnPriceType, "btnPriceType");
    edtCurrency = rows.Lookup("edtCurrency", "eCurrency:", QStringLiteral("Currency_id"),
                              dmSales ? &dmSales->cdCurrency() : nullptr, &btnCurrency, "WebStyleButton1");
    // the price is checked when the user leaves it, not refused key by key
    edtPrice = new QLineEdit(pnlControls());
    // This editor is given no field name, unlike the other rows, so nothing but showPrice and
    // ValidatePrice moves the price between the text and the Price field.
    edtPrice->setObjectName(QStringLiteral("edtPrice"));
    rows.Row("ePrice:", edtPrice);
    edtCoeficient = rows.Number("edtCoeficient", "eCoefficient:", QStringLiteral("Coeficient"), 4);

    // Qt emits currentTextChanged for changes made by code as well as by the user, so names can
    // arrive while the row is merely displayed. The editing check in followName drops those.
    connect(edtPriceType, &QComboBox::currentTextChanged, this,
            [this] { followName(edtPriceType, QStringLiteral("PriceTypeName")); });
    connect(edtCurrency, &QComboBox::currentTextChanged, this,
            [this] { followName(edtCurrency, QStringLiteral("CurrencyName")); });
    // The signal comes on Enter or when the focus leaves, so a half-typed number is not judged.
    connect(edtPrice, &QLineEdit::editingFinished, this, [this] { ValidatePrice(); });
    connect(btnPriceType, &QAbstractButton::clicked, this, [this] { PickPriceType(); });
    connect(btnCurrency, &QAbstractButton::clicked, this, [this] { PickCurrency(); });
    connect(dsMainEdit(), &DataSource::dataSetChanged, this, [this] { showPrice(); });
}

TfrmProductPriceEdit::~TfrmProductPriceEdit() = default;

// True only when the sales module exists and its price row is being edited; the other methods use
// it as their guard before writing.
bool TfrmProductPriceEdit::editing() const
{
    return dmSales && dmSales->cdProductPrice().isEditing();
}

// The default currency is set only on a row being inserted whose currency is still null, so an
// existing price or a currency filled in beforehand is kept. If no currency is marked as default,
// the field stays null.
void TfrmProductPriceEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    if (!dmSales)
        return;
    ClientDataSet& price = dmSales->cdProductPrice();
    // a new price is in the base currency until the user picks another
    if (price.state() == DataSet::State::Insert && price.fieldByName(QStringLiteral("Currency_id")).isNull()) {
        ClientDataSet& currencies = dmSales->cdCurrency();
        if (!currencies.isActive())
            currencies.open();
        // Moves the cursor of the shared currency list to the default one; the id and name below
        // are read from that position.
        if (currencies.locate(QStringLiteral("isDefault"), 1)) {
            price.fieldByName(QStringLiteral("Currency_id")).setValue(currencies.fieldByName(QStringLiteral("id")).value());
            price.fieldByName(QStringLiteral("CurrencyName"))
                .setValue(currencies.fieldByName(QStringLiteral("Name")).value());
        }
    }
    showPrice();
}

// Does nothing while the user is in the editor, since a dataset change would otherwise replace the
// text being typed. A null price shows as empty text, not as zero; 1234.5 shows as "1,234.50" in a
// US English locale.
void TfrmProductPriceEdit::showPrice()
{
    if (!dmSales || !dmSales->cdProductPrice().isActive() || edtPrice->hasFocus())
        return;
    const Field& price = dmSales->cdProductPrice().fieldByName(QStringLiteral("Price"));
    edtPrice->setText(price.isNull() ? QString() : QLocale().toString(price.asFloat(), 'f', 2));
}

// Reads the text by the user's locale first and as a plain C number second. With German settings
// "12,5" is accepted at the first try and "12.5" at the second, both as 12.5. A text like "abc"
// fails both, so a warning follows and 0 is shown and stored.
void TfrmProductPriceEdit::ValidatePrice()
{
    const QString text = edtPrice->text().trimmed();
    bool number = true;
    double value = 0;
    if (!text.isEmpty()) {
        value = QLocale().toDouble(text, &number);
        if (!number)
            value = text.toDouble(&number); // a point is accepted whatever the locale
    }
    if (!number) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgInvalidNumber"), text), mtWarning, MsgButtons::OK, 0);
        edtPrice->setText(QStringLiteral("0"));
        value = 0;
    }
    if (editing()) {
        Field& price = dmSales->cdProductPrice().fieldByName(QStringLiteral("Price"));
        // Empty text clears the field to null, which keeps "no price" apart from a price of zero.
        if (text.isEmpty() && number)
            price.clear();
        else
            price.setValue(value);
    }
}

// The lookup stores only the id, so the visible text is copied into the name field next to it.
void TfrmProductPriceEdit::followName(QComboBox* Box, const QString& NameField)
{
    if (editing())
        dmSales->cdProductPrice().fieldByName(NameField).setAsString(Box->currentText());
}

// Here the name field is passed along with the id field, so the dictionary can fill both. The
// current id, or 0 for null, goes with them.
void TfrmProductPriceEdit::PickPriceType()
{
    if (!editing())
        return;
    ClientDataSet& price = dmSales->cdProductPrice();
    const Field& id = price.fieldByName(QStringLiteral("PriceType_id"));
    ShowDictionary(kDictPriceTypes, &price, QStringLiteral("PriceType_id"), QStringLiteral("PriceTypeName"), true,
                   false, false, id.isNull() ? 0 : id.asInteger());
}

void TfrmProductPriceEdit::PickCurrency()
{
    if (!editing())
        return;
    ClientDataSet& price = dmSales->cdProductPrice();
    const Field& id = price.fieldByName(QStringLiteral("Currency_id"));
    ShowDictionary(kDictCurrencies, &price, QStringLiteral("Currency_id"), QStringLiteral("CurrencyName"), true,
                   false, false, id.isNull() ? 0 : id.asInteger());
}

} // namespace vcrm

#include "moc_TfrmProductPriceEdit.cpp"
