/*
 * Registers the library's data module, its type dictionary and its section with the program's
 * registries. Little is created here: the registries receive callbacks that make the data module,
 * windows and frames when they are called. The dictionary callbacks work on the dataset of the
 * global dmLibrary, which the data module entry creates and deletes.
 */
#include "library/LibraryModule.h"

#include "core/SectionOpeners.h"
#include "core/SystemDictionaries.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "library/TdmLibrary.h"
#include "library/TfmLibrary.h"
#include "framework/TfmSectionData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"

#include <utility>

namespace vcrm {

namespace {

// Both registrations below use this number, which ties the dictionary to the list of its values.
constexpr int kDictLibraryTypes = 65;

void registerDictionary()
{
    using C = TLookupColumn;
    const QList<TLookupColumn> columns = {{QStringLiteral("id"), C::Hidden | C::Fixed},
                                          {QStringLiteral("Name"), C::SortAscending},
                                          {QStringLiteral("Description"), C::Memo}};
    TDictionaryEntry types = DictionaryEntry("TdictLibraryType", "LibraryType");
    // The columns are captured by copy, as the local list is gone when the window is made.
    // dmLibrary is looked up at call time, and the window gets a null dataset if there is no data
    // module then.
    types.CreateWindow = [columns](QWidget* owner) {
        return new TdictLookup(QStringLiteral("TdictLibraryType"), QStringLiteral("Library types"), columns,
                               dmLibrary ? &dmLibrary->cdLibraryType() : nullptr, false, owner);
    };
    types.CreateEditForm = [](QWidget* owner) -> TfrmEditTemplate* {
        TLookupEditField name;
        name.field = QStringLiteral("Name");
        name.label = QStringLiteral("Name:");
        TLookupEditField description;
        description.field = QStringLiteral("Description");
        description.label = QStringLiteral("Description:");
        description.kind = TLookupEditField::Memo;
        return new TfrmLookupEdit(QStringLiteral("frmLibraryTypeEdit"), {name, description},
                                  dmLibrary ? &dmLibrary->cdLibraryType() : nullptr, owner);
    };
    types.BeforeRequest = [](TdictTemplate& w) {
        // Must come first, because the next line dereferences dmLibrary.
        RequireDataModule(dmLibrary, "dmLibrary");
        OpenDictionaryData(w, dmLibrary->cdLibraryType());
    };
    RegisterDictionary(kDictLibraryTypes, std::move(types));
    // the list the filter panel and the additional fields offer for this number
    RegisterSystemDictionaryDataSet(kDictLibraryTypes,
                                    []() -> DataSet* { return dmLibrary ? &dmLibrary->cdLibraryType() : nullptr; });
}

void registerLibrarySection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bLibrary");
    opener.create = [](QWidget* parent) { return CreateLibraryFrame(parent); };
    // The static casts in these callbacks rely on the frame being the TfmLibrary made by the
    // create callback.
    opener.activate = [](QWidget* frame) { static_cast<TfmLibrary*>(frame)->RealignSplitters(nullptr); };
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        TfmSectionData* data = static_cast<TfmLibrary*>(frame)->Data();
        if (!data)
            return false;
        // The result comes from LocateId, asked after the move; a frame without data reports false
        // before either call.
        data->GoToRecord(request.id);
        return data->LocateId(request.id);
    };
    opener.closing = [](QWidget* frame) { static_cast<TfmLibrary*>(frame)->SaveLayout(); };
    RegisterSectionOpener(opener);
}

} // namespace

void RegisterLibraryModule()
{
    // A repeated call finds the flag set and returns, so nothing is registered twice.
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    // On deletion the global is set to null before the destructor runs, so the callbacks that test
    // dmLibrary do not see a half-destroyed module.
    RegisterDataModule({QStringLiteral("TdmLibrary"), StartupOrder::Library, [] { dmLibrary = new TdmLibrary(); },
                        [] { delete std::exchange(dmLibrary, nullptr); }});
    registerDictionary();
    registerLibrarySection();
}

} // namespace vcrm
