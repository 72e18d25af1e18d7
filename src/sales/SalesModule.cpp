#include "sales/SalesModule.h"

#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "sales/TdictABCDictionaries.h"
#include "sales/TdictCurrency.h"
#include "sales/TdmCalculations.h"
#include "sales/TdmSales.h"
#include "sales/TfrmABCEdits.h"
#include "sales/TfrmCurrencyEdit.h"

#include <utility>

namespace vcrm {

namespace {

void registerDataModules()
{
    RegisterDataModule({QStringLiteral("TdmSales"), StartupOrder::Sales, [] { dmSales = new TdmSales(); },
                        [] { delete std::exchange(dmSales, nullptr); }});
    RegisterDataModule({QStringLiteral("TdmCalculations"), StartupOrder::Calculations,
                        [] { dmCalculations = new TdmCalculations(); },
                        [] { delete std::exchange(dmCalculations, nullptr); }});
}

void registerDictionaries()
{
    TDictionaryEntry currency = DictionaryEntry("TdictCurrency", "Currency");
    currency.KeysOnlyWhenCreated = true;
    currency.CreateWindow = [](QWidget* owner) { return new TdictCurrency(owner); };
    currency.CreateEditForm = [](QWidget* owner) { return new TfrmCurrencyEdit(owner); };
    currency.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmSales, "dmSales");
        OpenDictionaryData(w, dmSales->cdCurrency());
    };
    RegisterDictionary(35, std::move(currency));

    TDictionaryEntry calculations = DictionaryEntry("TdictABCCalculations", "Calculations");
    calculations.CreateWindow = [](QWidget* owner) { return new TdictABCCalculations(owner); };
    calculations.CreateEditForm = [](QWidget* owner) { return new TfrmCalculationEdit(owner); };
    calculations.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmCalculations, "dmCalculations");
        OpenDictionaryData(w, dmCalculations->cdCalculation());
    };
    RegisterDictionary(66, std::move(calculations));

    TDictionaryEntry measure = DictionaryEntry("TdictABCMeasure", "Measure");
    measure.AdminOnlyWriting = true;
    measure.CreateWindow = [](QWidget* owner) { return new TdictABCMeasure(owner); };
    measure.CreateEditForm = [](QWidget* owner) { return new TfrmABCMeasureEdit(owner); };
    measure.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmCalculations, "dmCalculations");
        OpenDictionaryData(w, dmCalculations->cdMeasure());
    };
    RegisterDictionary(67, std::move(measure));
}

} // namespace

void RegisterSalesModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    registerDataModules();
    registerDictionaries();
}

} // namespace vcrm
