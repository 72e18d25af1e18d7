#include "documents/DocumentsModule.h"

#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "documents/TdictDocumentDictionaries.h"
#include "documents/TdmDocuments.h"
#include "documents/TfrmDocumentEdits.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"

#include <utility>

namespace vcrm {

namespace {

void registerDictionaries()
{
    TDictionaryEntry type = DictionaryEntry("TdictDocumentType", "DocumentType");
    type.CreateWindow = [](QWidget* owner) { return new TdictDocumentType(owner); };
    type.CreateEditForm = [](QWidget* owner) { return new TfrmDocumentTypeEdit(owner); };
    type.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmDocuments, "dmDocuments");
        OpenDictionaryData(w, dmDocuments->cdDocumentType());
    };
    RegisterDictionary(60, std::move(type));

    TDictionaryEntry signature = DictionaryEntry("TdictDocumentSignatureType", "DocumentSignatureType");
    signature.CreateWindow = [](QWidget* owner) { return new TdictDocumentSignatureType(owner); };
    signature.CreateEditForm = [](QWidget* owner) { return new TfrmDocumentSignatureTypeEdit(owner); };
    signature.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmDocuments, "dmDocuments");
        OpenDictionaryData(w, dmDocuments->cdDocumentSignatureType());
    };
    RegisterDictionary(61, std::move(signature));
}

} // namespace

void RegisterDocumentsModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    RegisterDataModule({QStringLiteral("TdmDocuments"), StartupOrder::Documents,
                        [] { dmDocuments = new TdmDocuments(); },
                        [] { delete std::exchange(dmDocuments, nullptr); }});
    registerDictionaries();
}

} // namespace vcrm
