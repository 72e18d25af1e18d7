/*
 * Registers the products subsystem with the application: how its data module is made and
 * destroyed, its dictionaries, the Products section and the product picker. The work sits largely
 * in callbacks that run after registration, so they look at dmProducts and dmSales when called
 * instead of keeping a pointer taken too early. On teardown the picker window goes before the data
 * module it reads.
 */
#include "products/ProductsModule.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/SystemDictionaries.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/templates/TfmSectionTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "products/ProductsInPages.h"
#include "products/TdmProducts.h"
#include "products/TfmProduct.h"
#include "products/TfmProductData.h"
#include "products/TfrmSelectProducts.h"
#include "sales/TdmSales.h"

#include <utility>

namespace vcrm {

namespace {

constexpr int kDictProductTypes = 58;
constexpr int kDictProducts = 16;

void registerDictionaries()
{
    using C = TLookupColumn;
    // The column list is copied into the window callback below, which outlives this function;
    // capturing it by reference would leave it dangling.
    const QList<TLookupColumn> columns = {{QStringLiteral("id"), C::Hidden | C::Fixed},
                                          {QStringLiteral("Name"), C::SortAscending},
                                          {QStringLiteral("Description"), C::Memo}};
    TDictionaryEntry types = DictionaryEntry("TdictProductType", "ProductType");
    // A window can be built without the data module: it then gets a null data set. BeforeRequest
    // is stricter, because it dereferences the module.
    types.CreateWindow = [columns](QWidget* owner) {
        return new TdictLookup(QStringLiteral("TdictProductType"), QStringLiteral("Product types"), columns,
                               dmProducts ? &dmProducts->cdProductType() : nullptr, false, owner);
    };
    types.CreateEditForm = [](QWidget* owner) -> TfrmEditTemplate* {
        TLookupEditField name;
        name.field = QStringLiteral("Name");
        name.label = QStringLiteral("Name:");
        TLookupEditField description;
        description.field = QStringLiteral("Description");
        description.label = QStringLiteral("Description:");
        description.kind = TLookupEditField::Memo;
        return new TfrmLookupEdit(QStringLiteral("frmProductTypeEdit"), {name, description},
                                  dmProducts ? &dmProducts->cdProductType() : nullptr, owner);
    };
    types.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmProducts, "dmProducts");
        OpenDictionaryData(w, dmProducts->cdProductType());
    };
    RegisterDictionary(kDictProductTypes, std::move(types));
    // the lists the filter panel and the additional fields offer for these numbers
    RegisterSystemDictionaryDataSet(kDictProductTypes,
                                    []() -> DataSet* { return dmProducts ? &dmProducts->cdProductType() : nullptr; });
    // Asks dmSales directly: TdmProducts::cdProductLookup throws without the sales module, while
    // this callback has to answer null.
    RegisterSystemDictionaryDataSet(kDictProducts,
                                    []() -> DataSet* { return dmSales ? &dmSales->cdProductLookup() : nullptr; });
}

void registerProductsSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bProducts");
    opener.create = [](QWidget* parent) {
        return CreateProductsFrame(parent, false);
    };
    opener.activate = [](QWidget* frame) {
        if (dmSales)
            dmSales->RefreshLookups();
        // The cast holds because the create callback above makes a TfmProduct; the same goes for
        // locate and closing. A different frame class there means changing all of them.
        static_cast<TfmProduct*>(frame)->RealignSplitters(nullptr);
    };
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        TfmSectionData* data = static_cast<TfmProduct*>(frame)->Data();
        if (!data)
            return false;
        // GoToRecord gives no result here, so LocateId supplies the answer whether the record was
        // found.
        data->GoToRecord(request.id);
        return data->LocateId(request.id);
    };
    opener.closing = [](QWidget* frame) { static_cast<TfmProduct*>(frame)->SaveLayout(); };
    RegisterSectionOpener(opener);
}

} // namespace

void RegisterProductsModule()
{
    // The flag is raised before any registration starts, so a second call returns at once and
    // nothing is registered twice.
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    RegisterDataModule({QStringLiteral("TdmProducts"), StartupOrder::Products, [] { dmProducts = new TdmProducts(); },
                        [] {
                            // the picker window serves the run; it goes with the module it reads
                            TfrmSelectProducts::Release();
                            // The global becomes null before the destructor runs, so callbacks
                            // that test dmProducts never see a half-destroyed module.
                            delete std::exchange(dmProducts, nullptr);
                        }});
    registerDictionaries();
    registerProductsSection();
    RegisterProductsInPages();
    InstallProductPickerService();
}

} // namespace vcrm
