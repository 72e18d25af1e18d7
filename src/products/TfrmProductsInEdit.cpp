/*
 * Dialog for one product line of a subject, where choosing a product brings in a price. Open finds
 * the subject's company and its price type; ProductChanged then refills the price type list and
 * takes the price from the matching price row or else the product card. ApplyPriceFrom writes
 * currency and price into the record and fires the editors' changes, which in turn renews the
 * currency rate and lets the form script react. Once the user types a rate, m_rateTyped stops the
 * automatic one. Amounts are not calculated in this class.
 */
#include "products/TfrmProductsInEdit.h"

#include "platform/data/bindings/LineEditBinding.h"

#include "controls/TWebStyleButton.h"
#include "core/DatabaseHelpers.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/TdmConnection.h"
#include "forms/GridRoutines.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MoneyField.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/RefillingComboBox.h"
#include "products/ProductLineData.h"
#include "products/TfrmSelectProducts.h"
#include "sales/TdmSales.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace vcrm {

namespace {

constexpr int kDictCurrencies = 35;
constexpr int kDictTaxes = 37;

// Null when there is no connection module. The callers test for that and return -1 or leave the
// line as it is.
Connection* connection()
{
    return dmConnection ? &dmConnection->ADOConnection() : nullptr;
}

} // namespace

TfrmProductsInEdit::TfrmProductsInEdit(QWidget* parent, const TProductsInParams& Params)
    : TfrmSectionEditItemTemplate(parent)
    , m_params(Params)
{
    setObjectName(Params.EditFormName);
    // Opened only if closed, because the lists are shared through the sales module.
    if (dmSales)
        for (ClientDataSet* list : {&dmSales->cdProductLookup(), &dmSales->cdCurrency()})
            if (!list->isActive())
                list->open();
    DialogRows rows(this);
    edtProduct_id = rows.Lookup("edtProduct_id", "Product:", QStringLiteral("Product_id"),
                                dmSales ? &dmSales->cdProductLookup() : nullptr, &btnProduct, "btnProduct");
    edtProductName = rows.Line("edtProductName", "Product name:", QStringLiteral("ProductName"));
    edtQuantity = rows.Line("edtQuantity", "Quantity:", QStringLiteral("Quantity"));
    {
        auto* row = new QWidget(pnlControls());
        auto* priceTypes = new RefillingComboBox(row);
        // the product's price types as stored now whenever it drops down,
        // the one chosen kept where it still is
        priceTypes->setRefill([this] {
            // FillPriceTypes empties the list and leaves nothing selected, so the chosen id is
            // remembered first. If that price has been deleted meanwhile, findData returns -1 and
            // the list stays without a selection.
            const QVariant chosen = edtPriceType_id->currentIndex() >= 0 ? edtPriceType_id->currentData() : QVariant();
            FillPriceTypes();
            if (chosen.isValid())
                edtPriceType_id->setCurrentIndex(edtPriceType_id->findData(chosen));
        });
        edtPriceType_id = priceTypes;
        edtPriceType_id->setObjectName(QStringLiteral("edtPriceType_id"));
        btnSetPriceType = CommandButton(row, "btnSetPriceType", "Set price type");
        // the caption whole, in any language
        btnSetPriceType->setFixedWidth(btnSetPriceType->fontMetrics().horizontalAdvance(btnSetPriceType->caption()) + 24);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edtPriceType_id, 1);
        layout->addWidget(btnSetPriceType);
        rows.Row("Price type:", row);
    }
    edtPriceInCurrency = rows.Line("edtPriceInCurrency", "Price in currency:", QStringLiteral("PriceInCurrency"));
    edtCurrency_id = rows.Lookup("edtCurrency_id", "Currency:", QStringLiteral("Currency_id"),
                                 dmSales ? &dmSales->cdCurrency() : nullptr, &btnCurrency, "btnCurrency");
    edtCurrencyRate = rows.Line("edtCurrencyRate", "Currency rate:", QStringLiteral("CurrencyRate"));
    edtPrice = rows.Line("edtPrice", "Price:", QStringLiteral("Price"));
    edtAmount = rows.Line("edtAmount", "Amount:", QStringLiteral("Amount"));
    edtAmountInCurrency = rows.Line("edtAmountInCurrency", "Amount in currency:", QStringLiteral("AmountInCurrency"));
    // These editors exist only for lines that carry tax. Otherwise their pointers, and btnTax,
    // stay null, which is why the loops and the connection below test for null.
    if (m_params.CarriesTax()) {
        if (dmSales && !dmSales->cdTax().isActive())
            dmSales->cdTax().open();
        edtDiscountAmount = rows.Line("edtDiscountAmount", "Discount:", QStringLiteral("DiscountAmount"));
        edtTax_id = rows.Lookup("edtTax_id", "Tax:", QStringLiteral("Tax_id"), dmSales ? &dmSales->cdTax() : nullptr,
                                &btnTax, "btnTax");
        edtTaxAmount = rows.Line("edtTaxAmount", "Tax amount:", QStringLiteral("TaxAmount"));
        edtAmountWithTax = rows.Line("edtAmountWithTax", "Amount with tax:", QStringLiteral("AmountWithTax"));
    }
    for (QLineEdit* number : {edtQuantity, edtPriceInCurrency, edtCurrencyRate, edtPrice, edtAmount,
                              edtAmountInCurrency, edtDiscountAmount, edtTaxAmount, edtAmountWithTax})
        if (number)
            number->setAlignment(Qt::AlignRight);
    // money to the cent, as the line script reckons it and the lists show it
    for (QLineEdit* money : {edtPriceInCurrency, edtPrice, edtAmount, edtAmountInCurrency, edtDiscountAmount,
                             edtTaxAmount, edtAmountWithTax})
        if (auto* binding = money ? qobject_cast<LineEditBinding*>(FieldBinding::of(money)) : nullptr)
            binding->setDecimals(2);

    // the line's type is its subject's: the fields it allows, not a choice
    m_addInfo = new TfmAddInfoInner(pnlControls());
    m_addInfo->setObjectName(QStringLiteral("TypeFrame"));
    m_addInfo->setMinimumHeight(110);
    rows.AddInfo(m_addInfo);
    setTypeFrame(m_addInfo);

    // the editors' own changes, run before the script's OnDataChange
    HookControls();
    // A product chosen in the lookup takes the same path as one set by SetProduct: new price
    // types, then the default price.
    SetEditorChangeHandler(edtProduct_id, [this](QWidget*) { ProductChanged(); });
    // The first typed letter clears the catalogue product. For later letters GetProductId is
    // already -1, so SetProduct does not run again.
    SetEditorChangeHandler(edtProductName, [this](QWidget*) {
        // a free name: the line holds no catalogue product any more
        if (GetProductId() > 0)
            SetProduct(-1);
    });
    SetEditorChangeHandler(edtCurrency_id, [this](QWidget*) { UpdateCurrencyRate(); });
    // textEdited comes only from the user's typing, not from text set by code, so a rate written
    // by UpdateCurrencyRate does not count as typed. Nothing in this class resets the flag, so the
    // typed rate holds as long as the dialog object lives.
    connect(edtCurrencyRate, &QLineEdit::textEdited, this, [this] { m_rateTyped = true; });
    connect(btnProduct, &QAbstractButton::clicked, this, [this] { PickProduct(); });
    connect(btnSetPriceType, &QAbstractButton::clicked, this, [this] { SetPriceType(); });
    connect(btnCurrency, &QAbstractButton::clicked, this, [this] { PickCurrency(); });
    if (btnTax)
        connect(btnTax, &QAbstractButton::clicked, this, [this] { PickTax(); });
    SetFocusControl(edtProduct_id);
    resize(692, m_params.CarriesTax() ? 580 : 470);
}

TfrmProductsInEdit::~TfrmProductsInEdit() = default;

// GetDataSet is not const, hence the cast; the row is only asked for its state.
bool TfrmProductsInEdit::editing() const
{
    ClientDataSet& row = const_cast<TfrmProductsInEdit*>(this)->GetDataSet();
    return row.isActive() && row.isEditing();
}

// Needed after code writes a field, so that the same handlers run as after the user's own change.
// Write the field first, since the handlers read the record. Without an installed handler it does
// nothing.
void TfrmProductsInEdit::fireChange(QWidget* Editor)
{
    if (OnControlChange())
        OnControlChange()(Editor);
}

// Prepares the frame for FormShow to bind. The type field's name comes from the section, while the
// link table and dictionary come from the parameters, so the same dialog serves different kinds of
// subjects.
void TfrmProductsInEdit::SectionChanged()
{
    const TSectionInfo section = GetSectionInfo();
    m_addInfo->SectionCode = SectionId();
    m_addInfo->InfoTable = section.AddInfoTable;
    m_addInfo->SubjTypeLinkTable = m_params.AddInfoTypeTable;
    m_addInfo->RecordSource = dsMainEdit();
    m_addInfo->SubjTypeField = section.SubjTypeField;
    m_addInfo->SubjTypeDictionary = m_params.TypeDictionaryCode;
    m_addInfo->SetSubjTypeEditable(false);
}

// Reads the types afresh from the table named in the parameters, and hands them to the frame
// before Bind so that it can name the record's type. Without a connection the list is empty.
void TfrmProductsInEdit::FormShow()
{
    TfrmSectionEditItemTemplate::FormShow();
    QList<QPair<int, QString>> types;
    if (Connection* db = connection()) {
        SqlQuery list(db);
        // A table name cannot be a bound SQL parameter, so it is put into the statement text.
        list.setSql(QStringLiteral("select id, Name from %1 order by Name").arg(m_params.TypeTable));
        list.open();
        for (list.first(); !list.eof(); list.next())
            types.append({int(list.field(0).asInteger()), list.field(1).asString()});
    }
    m_addInfo->setSubjectTypes(types);
    m_addInfo->Bind();
    // Repeated after Bind to keep the type locked in the bound frame.
    m_addInfo->SetSubjTypeEditable(false);
}

// The base class opens the record first, because the company is found through its link field. The
// company's price type must be known before ProductChanged asks for the default price.
void TfrmProductsInEdit::Open(int Mode)
{
    TfrmSectionEditItemTemplate::Open(Mode);
    const char* captions[] = {"Add new product", "Edit product", "Copy product"};
    if (Mode >= 0 && Mode <= 2)
        setWindowTitle(TranslateText(QString::fromLatin1(captions[Mode])));
    m_companyId = GetSubjectCompanyId();
    m_companyPriceTypeId = GetCompanyPriceTypeId(m_companyId);
    // Only an inserted line takes a default price. Editing and copying just refill the price type
    // list, so the price already on the line is kept.
    if (Mode == emInsert)
        ProductChanged();
    else
        FillPriceTypes();
}

// Gives -1 both when the record has no such link field and when the field is null.
qint64 TfrmProductsInEdit::GetSubjectId() const
{
    const Field* link = const_cast<TfrmProductsInEdit*>(this)->GetDataSet().findField(m_params.LinkField);
    return link && !link->isNull() ? link->asInteger() : -1;
}

// Returns -1 for a line with a free name, so callers test for a value above zero.
qint64 TfrmProductsInEdit::GetProductId() const
{
    const Field* product = const_cast<TfrmProductsInEdit*>(this)->GetDataSet().findField(QStringLiteral("Product_id"));
    return product && !product->isNull() ? product->asInteger() : -1;
}

qint64 TfrmProductsInEdit::GetSubjectCompanyId() const
{
    Connection* db = connection();
    return db ? ProductLineData::SubjectCompanyId(*db, m_params.SubjectTable, GetSubjectId()) : -1;
}

// Looked up for the current date, so the result can differ from the one that held when an older
// line was entered.
qint64 TfrmProductsInEdit::GetCompanyPriceTypeId(qint64 CompanyId) const
{
    Connection* db = connection();
    return db ? ProductLineData::CompanyPriceTypeId(*db, CompanyId, QDate::currentDate()) : -1;
}

qint64 TfrmProductsInEdit::GetProductPriceId(qint64 ProductId, qint64 PriceTypeId) const
{
    Connection* db = connection();
    return db ? ProductLineData::ProductPriceId(*db, ProductId, PriceTypeId) : -1;
}

// Ids below 1 clear the field to null instead of being stored, so GetProductId then answers -1.
// Outside an edit state nothing changes and no price is looked up.
void TfrmProductsInEdit::SetProduct(qint64 ProductId)
{
    if (!editing())
        return;
    Field& product = GetDataSet().fieldByName(QStringLiteral("Product_id"));
    if (ProductId >= 1)
        product.setValue(ProductId);
    else
        product.clear();
    ProductChanged();
}

// The order matters: ApplyDefaultPrice selects an entry in the list that FillPriceTypes has just
// rebuilt.
void TfrmProductsInEdit::ProductChanged()
{
    FillPriceTypes();
    ApplyDefaultPrice();
}

// Each item shows a price type's name but carries the id of the product's price row, which is what
// ApplyPriceById expects. Mind this when reading edtPriceType_id.
void TfrmProductsInEdit::FillPriceTypes()
{
    edtPriceType_id->clear();
    Connection* db = connection();
    if (!db)
        return;
    for (const auto& [id, name] : ProductLineData::ProductPriceTypes(*db, GetProductId()))
        edtPriceType_id->addItem(name, id);
    // Qt selects the first item added to an empty combo box. Resetting the index keeps the list
    // from showing a type whose price was never applied.
    edtPriceType_id->setCurrentIndex(-1);
}

// Say the company's price type is 3. If the product has price row 41 for it, 41 is selected in the
// list and its price applied. If it has none, the user is told and the product card's price is
// used. A company without a price type goes straight to the card, with no message.
void TfrmProductsInEdit::ApplyDefaultPrice()
{
    const qint64 productId = GetProductId();
    // a free name has no price to take; asking about it on every typed
    // letter of the name would only repeat a message
    if (productId <= 0)
        return;
    if (m_companyPriceTypeId > 0) {
        const qint64 priceId = GetProductPriceId(productId, m_companyPriceTypeId);
        if (priceId > 0) {
            SetPickEditValue(edtPriceType_id, int(priceId));
            ApplyPriceById(GetPickEditValue(edtPriceType_id));
            return;
        }
        ShowMessageDlg(TranslateText(QStringLiteral("Company have default price type, but product have not this "
                                                    "price type. Product price information will be set.")),
                       mtInformation, MsgButtons::OK, 0);
    }
    ApplyProductCardPrice();
}

void TfrmProductsInEdit::ApplyProductCardPrice()
{
    ApplyPriceFrom(QStringLiteral("cm_Product"), GetProductId());
}

void TfrmProductsInEdit::ApplyPriceById(qint64 PriceId)
{
    ApplyPriceFrom(QStringLiteral("cm_ProductPrice"), PriceId);
}

// Does nothing for an id of 0 or less, without a connection, or when the line is not being edited.
// A currency or price that the source lacks leaves the line's present value alone.
void TfrmProductsInEdit::ApplyPriceFrom(const QString& TableName, qint64 Id)
{
    Connection* db = connection();
    if (Id <= 0 || !db || !editing())
        return;
    const ProductLineData::TPriceSource source = ProductLineData::ReadPrice(*db, TableName, Id);
    if (source.CurrencyId) {
        GetDataSet().fieldByName(QStringLiteral("Currency_id")).setValue(*source.CurrencyId);
        // The currency goes first because its change runs UpdateCurrencyRate. The new rate is then
        // in the record by the time the price's change reaches the form script.
        fireChange(edtCurrency_id);
    }
    if (source.Price) {
        SetFieldMoney(GetDataSet().fieldByName(QStringLiteral("PriceInCurrency")), *source.Price);
        fireChange(edtPriceInCurrency);
    }
}

// Skipped once the user has typed a rate. With no currency on the line the old rate stays.
void TfrmProductsInEdit::UpdateCurrencyRate()
{
    Connection* db = connection();
    if (m_rateTyped || !db || !editing())
        return;
    const Field& currency = GetDataSet().fieldByName(QStringLiteral("Currency_id"));
    if (currency.isNull())
        return;
    const std::optional<Money> rate = TdmSales::GetCurrencyRate(*db, currency.asInteger(), QDate::currentDate());
    if (!rate) {
        // The name is read only for the message, which tells the user which currency has no rate.
        QVariant name;
        SelectTopValue(*db, QStringLiteral("Name"), QStringLiteral("cm_Currency"), QStringLiteral("id = :id"),
                       QString(), name, {{QStringLiteral("id"), currency.asInteger()}});
        ShowMessageDlg(TranslateText(QStringLiteral("msgThereIsNoRateForCurrency"), name.toString()), mtWarning,
                       MsgButtons::OK, 0);
    }
    // A missing rate, zero or a negative one is stored as 1, so the line does not end up with a
    // rate that cancels its amounts. For example 2.5 is kept, while 0 becomes 1 without a message.
    SetFieldMoney(GetDataSet().fieldByName(QStringLiteral("CurrencyRate")),
                  rate && *rate > Money() ? *rate : Money::fromInt(1));
}

// Choosing an entry in the list has no handler set here; the price is applied on the button's
// click. With nothing selected the line is unchanged.
void TfrmProductsInEdit::SetPriceType()
{
    const int priceId = GetPickEditValue(edtPriceType_id);
    if (priceId > 0)
        ApplyPriceById(priceId);
}

// SetProduct also runs ProductChanged, so a picked product brings its price with it. A result of
// -1 leaves the line as it was.
void TfrmProductsInEdit::PickProduct()
{
    if (!editing())
        return;
    const qint64 id = SelectProduct(TranslateText(QStringLiteral("Select product")), false);
    if (id != -1)
        SetProduct(id);
}

void TfrmProductsInEdit::PickCurrency()
{
    pickInto(kDictCurrencies, QStringLiteral("Currency_id"), edtCurrency_id);
}

void TfrmProductsInEdit::PickTax()
{
    pickInto(kDictTaxes, QStringLiteral("Tax_id"), edtTax_id);
}

// The id is compared before and after the dictionary closes, with null counted as 0. Going from 3
// to 5 fires the editor's change; picking 3 again or cancelling does not, so the rate is not
// looked up needlessly. The field reference is read again for the second value.
void TfrmProductsInEdit::pickInto(int Dictionary, const QString& FieldName, QWidget* Editor)
{
    if (!editing())
        return;
    ClientDataSet& row = GetDataSet();
    const Field& id = row.fieldByName(FieldName);
    const qint64 before = id.isNull() ? 0 : id.asInteger();
    ShowDictionary(Dictionary, &row, FieldName, QString(), true, false, false, before);
    if ((id.isNull() ? 0 : id.asInteger()) != before)
        fireChange(Editor);
}

// Either a catalogue product or a name will do, so neither can simply be listed as required. A
// name of blanks only counts as empty. When both are missing, the product editor is the one
// reported.
bool TfrmProductsInEdit::CheckRequiredFields()
{
    if (!TfrmSectionEditItemTemplate::CheckRequiredFields())
        return false;
    if (GetProductId() > 0 || !edtProductName->text().trimmed().isEmpty())
        return true;
    ReportEmptyField(edtProduct_id);
    return false;
}

// The product row's caption is given without its colon, "Product:" becoming "Product"; other
// editors are left to the base class.
QString TfrmProductsInEdit::GetControlCaption(const QWidget* Control) const
{
    if (Control == edtProduct_id)
        return TranslateText(QStringLiteral("Product:")).remove(u':').trimmed();
    return TfrmSectionEditItemTemplate::GetControlCaption(Control);
}

} // namespace vcrm

#include "moc_TfrmProductsInEdit.cpp"
