/*
 * Edits one product record together with the additional fields that depend on its type. The
 * constructor builds bound controls for the product's own columns and places a type frame below
 * them; SectionChanged tells that frame which tables and fields to use, and FormShow fills its
 * type list and binds it. The buttons beside the lookups open dictionaries through pick, which
 * names the field of the current row that the choice is for. Section handling, opening and closing
 * build on the base template.
 */
#include "products/TfrmProductEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/Sections.h"
#include "core/TdmMain.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/i18n/TranslateText.h"
#include "products/TdmProducts.h"
#include "sales/TdmSales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vcrm {

namespace {

constexpr int kProductsSection = 5;
// These are the codes by which ShowDictionary and the type frame choose a dictionary. Manufacturer
// and supplier share the company code, so only the field name tells their picks apart.
constexpr int kDictCompanies = 1;
constexpr int kDictUnits = 34;
constexpr int kDictCurrencies = 35;
constexpr int kDictProductTypes = 58;

} // namespace

TfrmProductEdit::TfrmProductEdit(QWidget* parent)
    : TfrmSectionEditItemTemplate(parent)
{
    setObjectName(QStringLiteral("frmProductEdit"));
    resize(680, 420);
    DialogRows rows(this);
    edCode = rows.Line("edCode", "Code:", QStringLiteral("Code"));
    edName = rows.Line("edName", "eProductName:", QStringLiteral("Name"), 250);
    chIsPackage = new QCheckBox(TranslateText(QStringLiteral("Is package")), pnlControls());
    chIsPackage->setObjectName(QStringLiteral("chIsPackage"));
    new CheckBoxBinding(chIsPackage, dsMainEdit(), QStringLiteral("IsPackage"));
    rows.Row(nullptr, chIsPackage);
    // Both company combos read the same lookup dataset, so a change to its filter or its open
    // state reaches both. The lookups here are null when their data module does not exist.
    edManufacturer = rows.Lookup("edManufacturer", "Manufacturer:", QStringLiteral("Manufacturer_id"),
                                 dmMain ? &dmMain->cdCompanyLookup() : nullptr, &btnManufacturer, "btnManufacturer");
    edSupplier = rows.Lookup("edSupplier", "Supplier:", QStringLiteral("Supplier_id"),
                             dmMain ? &dmMain->cdCompanyLookup() : nullptr, &btnSupplier, "btnSupplier");
    edDefaultUnit = rows.Lookup("edDefaultUnit", "Unit:", QStringLiteral("DefaultUnit_id"),
                                dmSales ? &dmSales->cdUnit() : nullptr, &btnDefaultUnit, "btnDefaultUnit");
    edStoreUnits = rows.Number("edStoreUnits", "Store units:", QStringLiteral("StoreUnits"), 2);
    edCurrency = rows.Lookup("edCurrency", "Currency:", QStringLiteral("Currency_id"),
                             dmSales ? &dmSales->cdCurrency() : nullptr, &btnCurrency, "btnCurrency");
    edPrice = rows.Number("edPrice", "Price:", QStringLiteral("Price"), 2);

    // the product type and its additional fields below the product's own
    m_addInfo = new TfmAddInfoInner(pnlControls());
    m_addInfo->setObjectName(QStringLiteral("TypeFrame"));
    m_addInfo->setMinimumHeight(110);
    rows.AddInfo(m_addInfo);
    // The base template is told about the frame as well, so the frame must exist before this call.
    setTypeFrame(m_addInfo);

    connect(btnManufacturer, &QAbstractButton::clicked, this, [this] { PickCompany(QStringLiteral("Manufacturer_id")); });
    connect(btnSupplier, &QAbstractButton::clicked, this, [this] { PickCompany(QStringLiteral("Supplier_id")); });
    connect(btnDefaultUnit, &QAbstractButton::clicked, this, [this] { PickUnit(); });
    connect(btnCurrency, &QAbstractButton::clicked, this, [this] { PickCurrency(); });
}

TfrmProductEdit::~TfrmProductEdit() = default;

// Adds the name and the type combo to the required controls after the base has set the section.
// The combo belongs to the frame and is found by object name; if it is not found, it is skipped.
// The contains test keeps a second call from listing a control twice.
void TfrmProductEdit::SetSection(int SectionId, TSQLEngine* Engine)
{
    TfrmSectionEditItemTemplate::SetSection(SectionId, Engine);
    for (QWidget* control : {static_cast<QWidget*>(edName),
                             static_cast<QWidget*>(m_addInfo->findChild<QComboBox*>(QStringLiteral("edtSubjectType")))})
        if (control && !RequiredControls().contains(control))
            RequiredControls().append(control);
}

void TfrmProductEdit::Open(int Mode)
{
    TfrmSectionEditItemTemplate::Open(Mode);
    const char* captions[] = {"Add new product", "Edit product", "Copy product"};
    // Mode indexes the captions directly: 0 adds, 1 edits and 2 copies. The range test prevents a
    // read past the array, and another mode keeps the title it had after the base's Open.
    if (Mode >= 0 && Mode <= 2)
        setWindowTitle(TranslateText(QString::fromLatin1(captions[Mode])));
}

// Sets the frame's configuration, which has to be in place before FormShow calls Bind. The
// section's own table for additional information wins, and cm_ProductInfo serves when the section
// names none.
void TfrmProductEdit::SectionChanged()
{
    m_addInfo->SectionCode = kProductsSection;
    m_addInfo->InfoTable = GetSectionInfo().AddInfoTable.isEmpty() ? QStringLiteral("cm_ProductInfo")
                                                                : GetSectionInfo().AddInfoTable;
    m_addInfo->SubjTypeLinkTable = QStringLiteral("cm_AddInfoProductType");
    m_addInfo->RecordSource = dsMainEdit();
    m_addInfo->SubjTypeField = QStringLiteral("ProductType_id");
    m_addInfo->SubjTypeDictionary = kDictProductTypes;
}

void TfrmProductEdit::FormShow()
{
    TfrmSectionEditItemTemplate::FormShow();
    // the type list read anew, then the editors of the record's type
    if (dmProducts) {
        // The list is closed before it is handed to the frame, so rows loaded earlier are not
        // reused. Bind comes last because it needs the type list and the configuration from
        // SectionChanged. Without dmProducts the frame is bound with whatever types it already
        // has.
        dmProducts->cdProductType().close();
        m_addInfo->setSubjectTypes(dmProducts->cdProductType());
    }
    m_addInfo->Bind();
}

// Gives the two required controls readable names and leaves the others to the base. The type combo
// is recognised by object name because this form keeps no pointer to it.
QString TfrmProductEdit::GetControlCaption(const QWidget* Control) const
{
    if (Control && Control->objectName() == QLatin1String("edtSubjectType"))
        return TranslateText(QStringLiteral("ProductTypeName"));
    if (Control == edName)
        return TranslateText(QStringLiteral("Name"));
    return TfrmSectionEditItemTemplate::GetControlCaption(Control);
}

// Shared by all the dictionary buttons. The field's present value is passed along, so a product
// with unit 3 passes 3 and an empty field passes 0. With no active row there is nothing to write
// to, and no dictionary opens.
void TfrmProductEdit::pick(int Code, const QString& IdField)
{
    ClientDataSet& row = GetDataSet();
    if (!row.isActive())
        return;
    const Field& id = row.fieldByName(IdField);
    ShowDictionary(Code, &row, IdField, QString(), true, false, false, id.isNull() ? 0 : id.asInteger());
}

void TfrmProductEdit::PickCompany(const QString& IdField)
{
    // Without dmMain there is no shared lookup whose filter needs lifting, so the dictionary is
    // opened directly.
    if (!dmMain) {
        pick(kDictCompanies, IdField);
        return;
    }
    // every company may make or supply a product: the lookup's filter is off
    // while the user picks, and on again afterwards whatever happens
    ClientDataSet& companies = dmMain->cdCompanyLookup();
    // The former state is remembered rather than assumed: a lookup that was unfiltered beforehand
    // stays unfiltered. The guard restores it on leaving the function, even by an exception, so
    // the combos sharing this lookup get their filter back.
    const bool filtered = companies.isFiltered();
    companies.setFiltered(false);
    const auto restore = qScopeGuard([&companies, filtered] { companies.setFiltered(filtered); });
    pick(kDictCompanies, IdField);
}

void TfrmProductEdit::PickUnit()
{
    pick(kDictUnits, QStringLiteral("DefaultUnit_id"));
}

void TfrmProductEdit::PickCurrency()
{
    pick(kDictCurrencies, QStringLiteral("Currency_id"));
}

} // namespace vcrm

#include "moc_TfrmProductEdit.cpp"
