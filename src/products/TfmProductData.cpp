/*
 * Extends the section's list with what is particular to products: more columns of the main table,
 * the names behind their ids, and the card used for editing. The work is done in overrides that
 * call the base first and then add to what it has built, so that order must stay. BuildEngine
 * shapes the select, Initialize adjusts the grid, and EditFormPrepared fills in a new record.
 */
#include "products/TfmProductData.h"

#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "products/TdmProducts.h"
#include "products/TfrmProductEdit.h"

namespace vcrm {

namespace {

// The go-to kind of the maker columns: the Companies section.
constexpr int kGoToCompany = 1;

} // namespace

TfmProductData::TfmProductData(QWidget* Owner, const QString& RegistryKey, int SectionId)
    : TfmSectionData(Owner, RegistryKey, SectionId)
{
    setObjectName(QStringLiteral("fmProductData"));
    // A factory and not a ready form: a card is made when one is asked for, and the caller owns it
    // through the returned pointer.
    EditFormClass = [](QWidget* owner) -> std::unique_ptr<TfrmSectionEditItemTemplate> {
        return std::make_unique<TfrmProductEdit>(owner);
    };
}

void TfmProductData::Initialize()
{
    TfmSectionData::Initialize();
    // The lookup is left unset when the products module does not exist.
    if (dmProducts)
        SetLookupDataSet(&dmProducts->cdProductLookup());
    // room for the caption of the package box until the user sizes it (a stored layout wins)
    if (const int column = GetGrid().columnOfField(QStringLiteral("IsPackage")); column >= 0)
        GetGrid().setColumnWidth(column, 70);
}

void TfmProductData::BuildEngine(int TypeId)
{
    TfmSectionData::BuildEngine(TypeId);
    // The columns below are hung on the main table's item, so without one, or without a section,
    // the base's statement is left as it is.
    if (SectionId() <= 0 || !MainFromItem())
        return;
    const auto caption = [](const char* alias) { return TranslateText(QString::fromLatin1(alias)); };
    // The id columns take the second set: they are selected, but are neither grid columns nor
    // filters. What the user sees in their place are the names joined further down.
    const quint8 grid = ffAlwaysSelected | ffGridColumn | ffDefaultSelected | ffFilter; // 15
    const quint8 hidden = ffAlwaysSelected | ffDefaultSelected;                          // 5
    const struct
    {
        const char* column;
        quint8 type;
        quint8 flags;
        int group;
        bool visible;
        bool always;
        int dictionary;
        int goTo;
    } columns[] = {
        {"Code", dtString, grid, 24, true, false, -1, -1},
        {"ProductType_id", dtSystemDictionary, hidden, -1, false, true, 58, -1},
        {"IsPackage", dtBoolean, grid, 26, true, false, -1, -1},
        {"Manufacturer_id", dtSystemDictionary, hidden, -1, false, false, 1, kGoToCompany},
        {"Supplier_id", dtSystemDictionary, hidden, -1, false, false, 1, kGoToCompany},
        {"DefaultUnit_id", dtSystemDictionary, hidden, -1, false, true, 34, -1},
        {"StoreUnits", dtFloat, grid, 27, true, false, -1, -1},
        {"Currency_id", dtInteger, hidden, -1, false, false, -1, -1},
        {"Price", dtFloat, grid, 28, true, false, -1, -1},
    };
    TSQLFields& fields = MainFromItem()->Fields;
    for (const auto& c : columns) {
        const QString alias = QString::fromLatin1(c.column);
        fields.AddField(QStringLiteral("cm_Product.") + alias, alias, caption(c.column), c.type, c.flags, c.group,
                        c.visible, c.always, c.dictionary, c.goTo);
    }
    // the names of the joined rows, each with its join
    const struct
    {
        const char* table;
        const char* alias;
        const char* on;
        const char* name;
        quint8 type;
        int group;
    } joins[] = {
        {"cm_ProductType", "", "cm_ProductType.id = cm_Product.ProductType_id", "ProductTypeName", dtString, 23},
        {"cm_Company", "Manufacturer", "Manufacturer.id = cm_Product.Manufacturer_id", "ManufacturerName", dtString, -1},
        {"cm_Company", "Supplier", "Supplier.id = cm_Product.Supplier_id", "SupplierName", dtString, -1},
        {"cm_Unit", "", "cm_Unit.id = cm_Product.DefaultUnit_id", "UnitName", dtString, -1},
        {"cm_Currency", "", "cm_Currency.id = cm_Product.Currency_id", "CurrencyName", dtString, -1},
    };
    for (const auto& j : joins) {
        const QString alias = QString::fromLatin1(j.alias);
        // Outer joins keep a product in the list when it has no maker, unit or currency. The
        // company table is joined twice, so each use needs an alias of its own.
        TSQLJoinItem* join = Engine()->Joins().AddJoin(QString::fromLatin1(j.table), alias, jkLeftOuter,
                                                       QString::fromLatin1(j.on), false);
        // The name is read through the alias where there is one, otherwise through the table: the
        // alias Manufacturer gives Manufacturer.Name, shown as ManufacturerName.
        const QString owner = alias.isEmpty() ? QString::fromLatin1(j.table) : alias;
        join->Fields.AddField(owner + QStringLiteral(".Name"), QString::fromLatin1(j.name), caption(j.name), j.type,
                              ffGridColumn, j.group, true, false);
    }
}

void TfmProductData::EditFormPrepared(TfrmSectionEditItemTemplate& Form)
{
    TfmSectionData::EditFormPrepared(Form);
    // Names and values are matched by position. They are set for an insert only, so an existing
    // record opens with its stored values.
    if (Form.Mode() == TfrmSectionEditItemTemplate::emInsert)
        Form.SetDefaultValues({QStringLiteral("IsPackage"), QStringLiteral("StoreUnits"), QStringLiteral("Price")},
                              {0, 0, 0});
}

} // namespace vcrm

#include "moc_TfmProductData.cpp"
