#include "marketing/MarketingModule.h"

#include "core/SectionOpeners.h"
#include "core/SystemSettings.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/registry/StartupStepRegistry.h"
#include "core/services/IMainWindow.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "marketing/TdmMarketing.h"
#include "marketing/TfmMarketing.h"
#include "marketing/TfrmMarketingEdit.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"

#include <utility>

namespace vcrm {

namespace {

void registerDataModule()
{
    RegisterDataModule({QStringLiteral("TdmMarketing"), StartupOrder::Marketing,
                        [] { dmMarketing = new TdmMarketing(); },
                        [] { delete std::exchange(dmMarketing, nullptr); }});
}

TLookupEditField editLine(const char* field, const char* label, TLookupEditField::Kind kind = TLookupEditField::Line)
{
    TLookupEditField f;
    f.field = QString::fromLatin1(field);
    f.label = QString::fromLatin1(label);
    f.kind = kind;
    return f;
}

TLookupColumn column(const char* field, unsigned flags = 0)
{
    return {QString::fromLatin1(field), flags};
}

// The campaign dictionaries over dmMarketing's lists: a grid of the list and
// a small dialog of its fields; the campaign dictionary only picks.
void registerDictionaries()
{
    using C = TLookupColumn;
    const TLookupColumn id = column("id", C::Hidden | C::Fixed);
    struct Lookup
    {
        int code;
        const char* className;
        const char* caption;
        const char* keys;
        const char* chain;
        QList<TLookupColumn> columns;
        QList<TLookupEditField> fields;
    };
    TLookupEditField type = editLine("EventType_id", "eEventType:", TLookupEditField::Lookup);
    type.pickCode = 51;
    type.nameField = QStringLiteral("EventTypeName");
    const QList<Lookup> lookups = {
        {50, "TdictEventState", "Campaign statuses", "EventState", "EventState",
         {id, column("Name", C::SortAscending), column("Description", C::Memo)},
         {editLine("Name", "Name:"), editLine("Description", "Description:", TLookupEditField::Memo)}},
        {51, "TdictEventType", "Campaign types", "EventType", "EventType",
         {id, column("Name", C::SortAscending), column("Description", C::Memo)},
         {editLine("Name", "Name:"), editLine("Description", "Description:", TLookupEditField::Memo)}},
        {52, "TdictEventStage", "Campaign stages", "EventStage", "EventStage",
         {id, column("OrderNumber", C::SortAscending), column("Name"), column("EventTypeName"),
          column("AverageDuration"), column("Description", C::Memo)},
         {editLine("Name", "Name:"), editLine("OrderNumber", "Order number:"), type,
          editLine("AverageDuration", "Duration:"), editLine("Description", "Description:", TLookupEditField::Memo)}},
        {53, "TdictEventRole", "Role in campaign", "EventRole", "EventRole",
         {id, column("Name", C::SortAscending), column("Description", C::Memo)},
         {editLine("Name", "Name:"), editLine("Description", "Description:", TLookupEditField::Memo)}},
        {55, "TdictMarketingEvent", "Campaigns", "", "EventLookup",
         {id, column("Name", C::SortAscending), column("Code"), column("DateBegin"), column("DateEnd"),
          column("EventStateName"), column("EventTypeName"), column("ResponsibleName")},
         {}},
    };
    for (const Lookup& l : lookups) {
        TDictionaryEntry entry = DictionaryEntry(l.className, l.keys);
        const QString className = QString::fromLatin1(l.className);
        const QString caption = QString::fromLatin1(l.caption);
        const QString chain = QString::fromLatin1(l.chain);
        const QList<TLookupColumn> columns = l.columns;
        entry.CreateWindow = [=](QWidget* owner) {
            return new TdictLookup(className, caption, columns, dmMarketing ? dmMarketing->Chain(chain).cd : nullptr,
                                   false, owner);
        };
        if (!l.fields.isEmpty()) {
            const QList<TLookupEditField> fields = l.fields;
            const QString form = QStringLiteral("frm") + className.mid(5) + QStringLiteral("Edit");
            entry.CreateEditForm = [=](QWidget* owner) -> TfrmEditTemplate* {
                if (dmMarketing && chain == QLatin1String("EventStage"))
                    dmMarketing->cdEventType().open();
                QList<TLookupEditField> bound = fields;
                for (TLookupEditField& f : bound)
                    if (f.kind == TLookupEditField::Lookup && dmMarketing)
                        f.list = &dmMarketing->cdEventType();
                return new TfrmLookupEdit(form, bound, dmMarketing ? dmMarketing->Chain(chain).cd : nullptr, owner);
            };
        }
        entry.BeforeRequest = [chain](TdictTemplate& w) {
            RequireDataModule(dmMarketing, "dmMarketing");
            if (chain == QLatin1String("EventLookup"))
                dmMarketing->RefreshLookups();
            OpenDictionaryData(w, *dmMarketing->Chain(chain).cd);
        };
        RegisterDictionary(l.code, std::move(entry));
    }
}

void registerStartupSteps()
{
    // once the system settings are read: the required campaign fields, and
    // the campaign lookup the task editor and the reports offer
    RegisterStartupStep(QStringLiteral("msgOptionsDataOpens"), [] {
        IMainWindow* main = MainWindow();
        if (!dmMarketing || !main)
            return;
        dmMarketing->ApplyObligatoryFields(main->SystemSettings().ObligatoryMarketingFields);
        dmMarketing->RefreshLookups();
    });
}

void registerSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bMarketing");
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmMarketing(parent);
        frame->EditForm = new TfrmMarketingEdit(frame);
        frame->AddCaption = TranslateText(QStringLiteral("msgAddMarketingEvent"));
        frame->EditCaption = TranslateText(QStringLiteral("msgEditMarketingEvent"));
        frame->CopyCaption = TranslateText(QStringLiteral("msgCopyMarketingEvent"));
        frame->DeleteConfirmText = TranslateText(QStringLiteral("msgDelMarketingEvent"));
        frame->CreateActionsFrame(7);
        frame->Initialize(QStringLiteral("fmMarketing\\grdMain"));
        frame->Start();
        return frame;
    };
    // a campaign outside the current group is looked up again in the root
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        auto* section = static_cast<TfmMarketing*>(frame);
        return LocateSectionRecord(&dmMarketing->cdMarketingEvent(), &dmMarketing->cdMarketingEventGroup(),
                                   request.id, section->grdData());
    };
    opener.closing = [](QWidget* frame) {
        auto* section = static_cast<TfmMarketing*>(frame);
        section->PostDescription();
        section->SaveLastGroup();
        section->SaveLayout();
    };
    RegisterSectionOpener(opener);
    RegisterMainCommand(QStringLiteral("Create Campaign"), [] { NewMarketingEvent(); });
}

void registerScriptRoutines()
{
    RegisterScriptLibrary([](ScriptEngine& scripter, QObject*) {
        scripter.registry().addFunction(QStringLiteral("FillMarketingEventStages"), 0, 0, [](const QVariantList&) {
            if (TfmMarketing* section = TfmMarketing::Instance())
                section->FillMarketingEventStages();
            return QVariant();
        });
    });
}

} // namespace

void RegisterMarketingModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    registerDataModule();
    registerDictionaries();
    registerStartupSteps();
    registerSection();
    registerScriptRoutines();
}

bool NewMarketingEvent()
{
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenSection(QStringLiteral("bMarketing"), TSectionRequest()) || !TfmMarketing::Instance())
        return false;
    return TfmMarketing::Instance()->NewEvent();
}

} // namespace vcrm
