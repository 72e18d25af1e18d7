/*
 * Hooks the documents subsystem into the application's registries and adds new documents on
 * request. Registration runs once and mainly hands over callbacks, so the windows and the data
 * module come into being later, when a registry calls back. Those callbacks share the global
 * dmDocuments, which is null before the module's create callback and after its destroy callback,
 * so they test or require it first. The section opener remembers the frame it made, and
 * NewDocument opens the section and then works through that remembered frame.
 */
#include "documents/DocumentsModule.h"

#include "core/DatabaseHelpers.h"
#include "core/SectionOpeners.h"
#include "core/SystemDictionaries.h"
#include "core/TdmConnection.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/services/IMainWindow.h"
#include "documents/TdictDocumentDictionaries.h"
#include "documents/TdmDocuments.h"
#include "documents/TfmDocument.h"
#include "documents/TfmDocumentData.h"
#include "documents/TfmDocumentIn.h"
#include "documents/TfrmDocumentEdits.h"
#include "documents/TfrmSelectDocuments.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ListDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "sales/TdmSales.h"

#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace vcrm {

namespace {

// Keys both the states dictionary window and the data set offered for the same number, so the two
// registrations must stay in step.
constexpr int kDictDocumentStates = 62;

void registerDictionaries()
{
    TDictionaryEntry type = DictionaryEntry("TdictDocumentType", "DocumentType");
    type.CreateWindow = [](QWidget* owner) { return new TdictDocumentType(owner); };
    type.CreateEditForm = [](QWidget* owner) { return new TfrmDocumentTypeEdit(owner); };
    // The check stands before the data set is touched because the next statement dereferences
    // dmDocuments.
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

    // the states, grouped by their document type
    TDictionaryEntry state = DictionaryEntry("TdictDocumentState", "DocumentState");
    state.CreateWindow = [](QWidget* owner) {
        using C = TLookupColumn;
        // The states use the general lookup window, so their columns are listed here instead of in
        // a class of their own. DocumentTypeName, the grouping column, is not stored with a state:
        // it comes from the join in the DocumentState query and must keep that alias.
        return new TdictLookup(QStringLiteral("TdictDocumentState"), QStringLiteral("Documents states"),
                               {DictColumn("id", C::Hidden | C::Fixed), DictColumn("Name", C::SortAscending),
                                DictColumn("Description", C::Memo), DictColumn("Color", C::ColorCell),
                                DictColumn("IsStart", C::Check), DictColumn("IsFinish", C::Check),
                                DictColumn("DocumentTypeName", C::GroupAscending)},
                               dmDocuments ? &dmDocuments->cdDocumentState() : nullptr, true, owner);
    };
    state.CreateEditForm = [](QWidget* owner) { return new TfrmDocumentStateEdit(owner); };
    state.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmDocuments, "dmDocuments");
        OpenDictionaryData(w, dmDocuments->cdDocumentState());
    };
    RegisterDictionary(kDictDocumentStates, std::move(state));

    // the lists the filter panel and the additional fields offer for these numbers
    RegisterSystemDictionaryDataSet(59, []() -> DataSet* { return dmDocuments ? &dmDocuments->cdDocumentLookup() : nullptr; });
    // The getter looks at dmDocuments at the moment of the call, so it gives null once the module
    // is gone instead of an address kept from registration.
    RegisterSystemDictionaryDataSet(60, []() -> DataSet* { return dmDocuments ? &dmDocuments->cdDocumentType() : nullptr; });
    RegisterSystemDictionaryDataSet(61, []() -> DataSet* {
        return dmDocuments ? &dmDocuments->cdDocumentSignatureType() : nullptr;
    });
    RegisterSystemDictionaryDataSet(kDictDocumentStates, []() -> DataSet* {
        return dmDocuments ? &dmDocuments->cdDocumentState() : nullptr;
    });
}

// The QPointer turns null by itself when the frame is destroyed, so NewDocument can test it. It is
// returned by reference because the opener's create callback assigns to it.
QPointer<TfmDocument>& section()
{
    static QPointer<TfmDocument> frame;
    return frame;
}

void registerDocumentsSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bDocuments");
    // CreateDocumentsFrame returns a frame already initialized and activated, so there is nothing
    // left to do here but remember it.
    opener.create = [](QWidget* parent) {
        TfmDocument* frame = CreateDocumentsFrame(parent, false);
        section() = frame;
        return frame;
    };
    opener.activate = [](QWidget* frame) {
        if (dmSales)
            dmSales->RefreshLookups();
        static_cast<TfmDocument*>(frame)->RealignSplitters(nullptr);
    };
    // Applies the period bounds the request carries, then moves to the record. A request with only
    // a start of day 5, 14:30 sets the lower bound to day 5 and leaves the upper bound as it was.
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        auto* documents = static_cast<TfmDocument*>(frame);
        TfmDocumentData& data = documents->GetDocumentData();
        {
            data.BeginUpdate();
            // Ends the update before the filter controls are refreshed, and does both even if a
            // setter throws. The inner block makes this happen before LocateId below, whose result
            // tells the caller whether the record was found.
            const auto done = qScopeGuard([&data, documents] {
                data.EndUpdate();
                documents->UpdateFilterControls();
            });
            if (request.periodStart.isValid())
                data.SetPeriodFrom(request.periodStart.date());
            if (request.periodEnd.isValid())
                data.SetPeriodTo(request.periodEnd.date());
            data.GoToRecord(request.id);
        }
        return data.LocateId(request.id);
    };
    opener.closing = [](QWidget* frame) { static_cast<TfmDocument*>(frame)->SaveLayout(); };
    RegisterSectionOpener(opener);
    RegisterMainCommand(QStringLiteral("Create Document"), [] { NewDocument(0); });
    // A missing Sale_id preset is an invalid variant, which converts to 0, and NewDocument takes 0
    // as no project.
    RegisterNewRecordHandler(QStringLiteral("Document"), [](const QVariantMap& presets) {
        return NewDocument(presets.value(QStringLiteral("Sale_id")).toLongLong());
    });
}

} // namespace

bool NewDocument(qint64 SaleId)
{
    IMainWindow* window = MainWindow();
    // OpenSection creates the frame when needed, so section() is tested last, after it had its
    // chance to be filled.
    if (!window || !window->OpenSection(QStringLiteral("bDocuments"), TSectionRequest()) || !section())
        return false;
    TfmDocumentData& data = section()->GetDocumentData();
    if (!data.CanAdd())
        return false;
    // AddRecord's own outcome is not looked at; the id remembered here is compared with the
    // current one afterwards.
    const qint64 before = data.GetCurrentId();
    // Called with the edit form while AddRecord runs. SaleId is captured by value, and for 0 or
    // less the form keeps its own defaults.
    data.OnPrepareEditForm = [SaleId](TfrmSectionEditItemTemplate& form) {
        if (SaleId <= 0)
            return;
        // a document of a project is the project's company's document
        QVariant company;
        if (dmConnection
            && SelectTopValue(dmConnection->ADOConnection(), QStringLiteral("Company_id"), QStringLiteral("cm_Sale"),
                              QStringLiteral("id = :id"), QString(), company, {{QStringLiteral("id"), SaleId}})
            && company.isValid())
            form.SetDefaultValues({QStringLiteral("Sale_id"), QStringLiteral("Company_id")}, {SaleId, company});
        else
            form.SetDefaultValues({QStringLiteral("Sale_id")}, {SaleId});
    };
    // Removes the hook on every way out, exceptions included. Left in place, it would preset this
    // project in documents added later by other means.
    const auto clear = qScopeGuard([&data] { data.OnPrepareEditForm = nullptr; });
    data.AddRecord(false);
    // With 17 current before, ending on 42 means saved; staying on 17 or ending on -1 means not
    // saved.
    return data.GetCurrentId() != before && data.GetCurrentId() > 0;
}

void RegisterDocumentsModule()
{
    // The flag is raised before the work begins, so a second call returns at once and nothing is
    // registered twice.
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    // The two callbacks are a pair: the first creates the data module, the second takes it down.
    RegisterDataModule({QStringLiteral("TdmDocuments"), StartupOrder::Documents,
                        [] { dmDocuments = new TdmDocuments(); },
                        [] {
                            // the picker window serves the run; it goes with the module it reads
                            TfrmSelectDocuments::Release();
                            // The exchange clears the global before the destructor runs, so code
                            // asking for dmDocuments during the deletion sees null and not a
                            // half-destroyed object.
                            delete std::exchange(dmDocuments, nullptr);
                        }});
    registerDictionaries();
    registerDocumentsSection();
    RegisterDocumentPages();
}

} // namespace vcrm
