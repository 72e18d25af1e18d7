/*
 * Dialog for one line of a package: the contained product, its quantity, prices, currency and
 * amounts, and the additional fields of the line's type. The constructor opens the shared lookup
 * lists and builds the rows, SectionChanged then tells the additional-field frame which tables and
 * type field to work with, and FormShow loads the type names and binds the frame. Both pickers
 * write into the record only while it is being edited. No amount is calculated here.
 */
#include "products/TfrmProductIntegrationEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/Sections.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "products/TdmProducts.h"
#include "products/TfrmSelectProducts.h"
#include "sales/TdmSales.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace vcrm {

namespace {

// Both numbers are dictionary codes: the first opens the currency dictionary in PickCurrency, the
// second is only handed to the additional-field frame, whose type stays locked.
constexpr int kDictCurrencies = 35;
constexpr int kDictProductTypes = 58;

} // namespace

TfrmProductIntegrationEdit::TfrmProductIntegrationEdit(QWidget* parent)
    : TfrmSectionEditItemTemplate(parent)
{
    setObjectName(QStringLiteral("frmProductIntegrationEdit"));
    // The lists belong to the sales data module, so one that is already open is left as it stands.
    // Without the module the lookup rows are still built, but with a null list.
    if (dmSales)
        for (ClientDataSet* list : {&dmSales->cdProductLookup(), &dmSales->cdCurrency()})
            if (!list->isActive())
                list->open();
    DialogRows rows(this);
    edEnteringProduct = rows.Lookup("edEnteringProduct", "Product:", QStringLiteral("EnteringProduct_id"),
                                    dmSales ? &dmSales->cdProductLookup() : nullptr, &btnEnteringProduct,
                                    "btnEnteringProduct");
    edQuantity = rows.Line("edQuantity", "Quantity:", QStringLiteral("Quantity"));
    edPrice = rows.Line("edPrice", "Price:", QStringLiteral("Price"));
    edCurrency = rows.Lookup("edCurrency", "Currency:", QStringLiteral("Currency_id"),
                             dmSales ? &dmSales->cdCurrency() : nullptr, &btnCurrency, "btnCurrency");
    edCurrencyRate = rows.Line("edCurrencyRate", "Currency rate:", QStringLiteral("CurrencyRate"));
    edPriceInCurrency = rows.Line("edPriceInCurrency", "Price in currency:", QStringLiteral("PriceInCurrency"));
    edAmount = rows.Line("edAmount", "Amount:", QStringLiteral("Amount"));
    edAmountInCurrency = rows.Line("edAmountInCurrency", "Amount in currency:", QStringLiteral("AmountInCurrency"));
    for (QLineEdit* number : {edQuantity, edPrice, edCurrencyRate, edPriceInCurrency, edAmount, edAmountInCurrency})
        number->setAlignment(Qt::AlignRight);

    // the line takes the package's type: its fields, not a choice
    m_addInfo = new TfmAddInfoInner(pnlControls());
    m_addInfo->setObjectName(QStringLiteral("TypeFrame"));
    m_addInfo->setMinimumHeight(110);
    rows.AddInfo(m_addInfo);
    setTypeFrame(m_addInfo);

    connect(btnEnteringProduct, &QAbstractButton::clicked, this, [this] { PickEnteringProduct(); });
    connect(btnCurrency, &QAbstractButton::clicked, this, [this] { PickCurrency(); });
    SetFocusControl(edEnteringProduct);
    resize(692, 430);
}

TfrmProductIntegrationEdit::~TfrmProductIntegrationEdit() = default;

// The contained product is made required here, after the base class has set up the section. The
// contains check keeps a repeated call from adding the editor to the list twice.
void TfrmProductIntegrationEdit::SetSection(int SectionId, TSQLEngine* Engine)
{
    TfrmSectionEditItemTemplate::SetSection(SectionId, Engine);
    if (!RequiredControls().contains(edEnteringProduct))
        RequiredControls().append(edEnteringProduct);
}

// Mode is used as an index into the captions, so 1 gives "Edit product in package". The range
// check keeps another value from reading past the three entries; the title is then whatever the
// base class left.
void TfrmProductIntegrationEdit::Open(int Mode)
{
    TfrmSectionEditItemTemplate::Open(Mode);
    const char* captions[] = {"Add new product in package", "Edit product in package", "Copy product in package"};
    if (Mode >= 0 && Mode <= 2)
        setWindowTitle(TranslateText(QString::fromLatin1(captions[Mode])));
}

// Only sets the frame's properties; the binding itself is done in FormShow. The type is read from
// the record's ProductType_id field, and the user cannot change it in this dialog.
void TfrmProductIntegrationEdit::SectionChanged()
{
    const TSectionInfo section = GetSectionInfo();
    m_addInfo->SectionCode = SectionId();
    m_addInfo->InfoTable = section.AddInfoTable;
    m_addInfo->SubjTypeLinkTable = QStringLiteral("cm_AddInfoProductIntegrationType");
    m_addInfo->RecordSource = dsMainEdit();
    m_addInfo->SubjTypeField = QStringLiteral("ProductType_id");
    m_addInfo->SubjTypeDictionary = kDictProductTypes;
    m_addInfo->SetSubjTypeEditable(false);
}

// The type names have to reach the frame before Bind, so that it has a text for the record's type.
// The loop walks the shared product type list and leaves its cursor at the end. Without the
// products module the frame gets an empty list.
void TfrmProductIntegrationEdit::FormShow()
{
    TfrmSectionEditItemTemplate::FormShow();
    QList<QPair<int, QString>> types;
    if (dmProducts) {
        ClientDataSet& list = dmProducts->cdProductType();
        if (!list.isActive())
            list.open();
        for (list.first(); !list.eof(); list.next())
            types.append({int(list.fieldByName(QStringLiteral("id")).asInteger()),
                          list.fieldByName(QStringLiteral("Name")).asString()});
    }
    m_addInfo->setSubjectTypes(types);
    m_addInfo->Bind();
    // Locked once more after Bind, so the type stays read-only whatever binding does to the frame.
    m_addInfo->SetSubjTypeEditable(false);
}

// Takes the row's caption without its colon, so an untranslated "Product:" becomes "Product".
// Other editors get the base class's answer.
QString TfrmProductIntegrationEdit::GetControlCaption(const QWidget* Control) const
{
    if (Control == edEnteringProduct)
        return TranslateText(QStringLiteral("Product:")).remove(u':').trimmed();
    return TfrmSectionEditItemTemplate::GetControlCaption(Control);
}

// The picker is not even shown unless the record is open and being edited, since its result could
// not be written.
void TfrmProductIntegrationEdit::PickEnteringProduct()
{
    ClientDataSet& row = GetDataSet();
    if (!row.isActive() || !row.isEditing())
        return;
    const qint64 id = SelectProduct(TranslateText(QStringLiteral("Select product")), false);
    // a product made inside the picker is in the list from now on
    if (dmSales) {
        dmSales->cdProductLookup().close();
        dmSales->cdProductLookup().open();
    }
    // The lookup list was read again first, so a product just created is already there when its id
    // enters the record. An id of -1 means nothing was picked, and the line keeps its product.
    if (id != -1)
        row.fieldByName(QStringLiteral("EnteringProduct_id")).setValue(id);
}

// The dictionary gets the record and the field name and puts the choice there itself. It is also
// given the current currency id, or 0 when the field is null.
void TfrmProductIntegrationEdit::PickCurrency()
{
    ClientDataSet& row = GetDataSet();
    if (!row.isActive() || !row.isEditing())
        return;
    const Field& id = row.fieldByName(QStringLiteral("Currency_id"));
    ShowDictionary(kDictCurrencies, &row, QStringLiteral("Currency_id"), QString(), true, false, false,
                   id.isNull() ? 0 : id.asInteger());
}

} // namespace vcrm

#include "moc_TfrmProductIntegrationEdit.cpp"
