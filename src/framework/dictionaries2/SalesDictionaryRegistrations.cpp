/*
 * Describes five dictionaries to the dispatcher: an entry holds the factories for the list window
 * and the edit form, and a hook that binds the window to its list when the dictionary is
 * requested. The lists belong to the data modules, and the hooks read the module pointers when
 * they run, not at registration. Registration can therefore come before the modules are created,
 * and a module still absent at a request is reported as an Error.
 */
#include "framework/dictionaries2/SalesDictionaryRegistrations.h"

#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictTemplate.h"
#include "platform/data/DataSource.h"
#include "framework/dictionaries2/TdictABCDictionaries.h"
#include "framework/dictionaries2/TdictCurrency.h"
#include "framework/dictionaries2/TdictDocumentDictionaries.h"
#include "framework/dictionaries2/TfrmABCEdits.h"
#include "framework/dictionaries2/TfrmCurrencyEdit.h"
#include "framework/dictionaries2/TfrmDocumentEdits.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"
#include "sales/TdmCalculations.h"
#include "sales/TdmDocuments.h"
#include "sales/TdmSales.h"

namespace vcrm {

namespace {

// Turns a null module pointer into an Error carrying the module's name, so that a hook does not
// call through null. The name is passed separately because the pointer cannot tell which global it
// came from.
template <typename Module>
Module& module(Module* instance, const char* name)
{
    if (!instance)
        throw Error(QStringLiteral("The data module %1 is not loaded").arg(QLatin1String(name)));
    return *instance;
}

// Every request opens the list and shows it in the window.
void opens(TdictTemplate& window, ClientDataSet& data)
{
    window.SetMainDataSet(&data);
    // the dialog edits the window's list, bound again on every request
    if (window.EditForm)
        window.EditForm->dsMainEdit()->setDataSet(&data);
    // A list that is already open is not opened again, so a second request shows the rows it
    // already holds.
    if (!data.isActive())
        data.open();
}

TDictionaryEntry entry(const char* className, const char* keys)
{
    TDictionaryEntry e;
    e.ClassName = QString::fromLatin1(className);
    e.Keys = QString::fromLatin1(keys);
    return e;
}

} // namespace

void RegisterSalesDictionaries()
{
    TDictionaryEntry currency = entry("TdictCurrency", "Currency");
    currency.KeysOnlyWhenCreated = true;
    currency.CreateWindow = [](QWidget* owner) { return new TdictCurrency(owner); };
    currency.CreateEditForm = [](QWidget* owner) { return new TfrmCurrencyEdit(owner); };
    // The lambda captures nothing and reads the global dmSales when it is called. Capturing the
    // pointer here would keep the value it had at registration, perhaps null.
    currency.BeforeRequest = [](TdictTemplate& w) { opens(w, module(dmSales, "dmSales").cdCurrency()); };
    // The entry is moved into the dispatcher, so currency must not be used after this line; the
    // same holds for the four entries below.
    RegisterDictionary(35, std::move(currency));

    TDictionaryEntry type = entry("TdictDocumentType", "DocumentType");
    type.CreateWindow = [](QWidget* owner) { return new TdictDocumentType(owner); };
    type.CreateEditForm = [](QWidget* owner) { return new TfrmDocumentTypeEdit(owner); };
    type.BeforeRequest = [](TdictTemplate& w) {
        opens(w, module(dmDocuments, "dmDocuments").cdDocumentType());
    };
    RegisterDictionary(60, std::move(type));

    TDictionaryEntry signature = entry("TdictDocumentSignatureType", "DocumentSignatureType");
    signature.CreateWindow = [](QWidget* owner) { return new TdictDocumentSignatureType(owner); };
    signature.CreateEditForm = [](QWidget* owner) { return new TfrmDocumentSignatureTypeEdit(owner); };
    signature.BeforeRequest = [](TdictTemplate& w) {
        opens(w, module(dmDocuments, "dmDocuments").cdDocumentSignatureType());
    };
    RegisterDictionary(61, std::move(signature));

    TDictionaryEntry calculations = entry("TdictABCCalculations", "Calculations");
    calculations.CreateWindow = [](QWidget* owner) { return new TdictABCCalculations(owner); };
    calculations.CreateEditForm = [](QWidget* owner) { return new TfrmCalculationEdit(owner); };
    calculations.BeforeRequest = [](TdictTemplate& w) {
        opens(w, module(dmCalculations, "dmCalculations").cdCalculation());
    };
    RegisterDictionary(66, std::move(calculations));

    TDictionaryEntry measure = entry("TdictABCMeasure", "Measure");
    // This is the one entry of the five that sets this flag; the others keep the default of
    // TDictionaryEntry.
    measure.AdminOnlyWriting = true;
    measure.CreateWindow = [](QWidget* owner) { return new TdictABCMeasure(owner); };
    measure.CreateEditForm = [](QWidget* owner) { return new TfrmABCMeasureEdit(owner); };
    measure.BeforeRequest = [](TdictTemplate& w) {
        opens(w, module(dmCalculations, "dmCalculations").cdMeasure());
    };
    RegisterDictionary(67, std::move(measure));
}

} // namespace vcrm
