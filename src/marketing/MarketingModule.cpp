/*
 * Connects the campaigns to the program's registries: data module, dictionaries, start-up step,
 * section, main command and script routine. RegisterMarketingModule mostly hands over callbacks,
 * and the real work happens when they are called. Those callbacks share the global dmMarketing,
 * which is set and cleared by the pair given to RegisterDataModule, so it must exist before the
 * section or a dictionary list is used. NewMarketingEvent goes the other way: it gets the section
 * ready, runs its card and then offers to go to the created record.
 */
#include "marketing/MarketingModule.h"

#include "core/SectionOpeners.h"
#include "core/SystemSettings.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/registry/StartupStepRegistry.h"
#include "core/services/IMainWindow.h"
#include "framework/dictionaries/ListDictionaries.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "marketing/TdmMarketing.h"
#include "marketing/TfmCompanyEvents.h"
#include "marketing/TfmMarketing.h"
#include "marketing/TfrmMarketingEdit.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/grid/MoneyColumns.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"

#include <utility>

namespace vcrm {

namespace {

void registerDataModule()
{
    // In the closing callback std::exchange sets dmMarketing to null before the delete runs, so
    // code that tests the pointer during destruction already finds no module.
    RegisterDataModule({QStringLiteral("TdmMarketing"), StartupOrder::Marketing,
                        [] { dmMarketing = new TdmMarketing(); },
                        [] { delete std::exchange(dmMarketing, nullptr); }});
}

// The campaign dictionaries over dmMarketing's lists: a grid of the list and
// a small dialog of its fields; the campaign dictionary only picks.
void registerDictionaries()
{
    using C = TLookupColumn;
    // The key column is part of every list below, but hidden from the user.
    const TLookupColumn id = DictColumn("id", C::Hidden | C::Fixed);
    // The only lookup line in the table below. Its pick code 51 is the code of the campaign types
    // dictionary there, and the two must change together; EventTypeName is also the column that
    // shows the type in the stages list.
    TLookupEditField type = DictLine("EventType_id", "eEventType:", TLookupEditField::Lookup);
    type.pickCode = 51;
    type.nameField = QStringLiteral("EventTypeName");
    // The chain name at the end of each entry's strings is what the source below receives: the
    // "EventStage" entry, for example, gets its list from dmMarketing->Chain("EventStage"). The
    // last entry has no edit lines and an empty string before its chain.
    const QList<TListDictionary> lookups = {
        {50, "TdictEventState", "Campaign statuses", "EventState", "EventState",
         {id, DictColumn("Name", C::SortAscending), DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {51, "TdictEventType", "Campaign types", "EventType", "EventType",
         {id, DictColumn("Name", C::SortAscending), DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {52, "TdictEventStage", "Campaign stages", "EventStage", "EventStage",
         {id, DictColumn("OrderNumber", C::SortAscending), DictColumn("Name"), DictColumn("EventTypeName"),
          DictColumn("AverageDuration"), DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("OrderNumber", "Order number:"), type,
          DictLine("AverageDuration", "Duration:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {53, "TdictEventRole", "Role in campaign", "EventRole", "EventRole",
         {id, DictColumn("Name", C::SortAscending), DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {55, "TdictMarketingEvent", "Campaigns", "", "EventLookup",
         {id, DictColumn("Name", C::SortAscending), DictColumn("Code"), DictColumn("DateBegin"), DictColumn("DateEnd"),
          DictColumn("EventStateName"), DictColumn("EventTypeName"), DictColumn("ResponsibleName")},
         {}},
    };
    TListDictionarySource source;
    source.ModuleName = "dmMarketing";
    // Asked anew at each call, since the dictionaries are registered independently of the data
    // module's lifetime.
    source.Exists = [] { return dmMarketing != nullptr; };
    source.List = [](const QString& chain) { return dmMarketing->Chain(chain).cd; };
    // This is the chain of the campaign dictionary, code 55, and must match its entry above.
    source.RefreshedChain = QStringLiteral("EventLookup");
    source.Refresh = [] { dmMarketing->RefreshLookups(); };
    // The lookup list is attached here and not in the table, because the table is built at
    // registration, when dmMarketing need not exist yet. Only the stages have a lookup line, so
    // only for them is the type list opened; for the other chains the loop changes nothing.
    source.PrepareFields = [](const QString& chain, QList<TLookupEditField>& fields) {
        if (chain == QLatin1String("EventStage"))
            dmMarketing->cdEventType().open();
        for (TLookupEditField& f : fields)
            if (f.kind == TLookupEditField::Lookup)
                f.list = &dmMarketing->cdEventType();
    };
    RegisterListDictionaries(lookups, source);
}

void registerStartupSteps()
{
    // once the system settings are read: the required campaign fields, and
    // the campaign lookup the task editor and the reports offer
    RegisterStartupStep(QStringLiteral("msgOptionsDataOpens"), [] {
        // Without the data module or the main window the step does nothing, and the required
        // fields and the lookups stay as they were.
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
    // The edit form and the captions are assigned before the frame is initialized and started, so
    // they are in place when it begins to work. The form is given the frame as its parent.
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
        // The cast is unchecked: it relies on the frame being the one that create returned. The
        // closing callback relies on the same.
        auto* section = static_cast<TfmMarketing*>(frame);
        return LocateSectionRecord(&dmMarketing->cdMarketingEvent(), &dmMarketing->cdMarketingEventGroup(),
                                   request.id, section->grdData());
    };
    // Needs the frame still alive: a pending description is posted first, then the last group and
    // the layout are saved.
    opener.closing = [](QWidget* frame) {
        auto* section = static_cast<TfmMarketing*>(frame);
        section->PostDescription();
        section->SaveLastGroup();
        section->SaveLayout();
    };
    RegisterSectionOpener(opener);
    // The command ignores the result; whether the user confirmed the card matters only to other
    // callers.
    RegisterMainCommand(QStringLiteral("Create Campaign"), [] { NewMarketingEvent(); });
}

void registerScriptRoutines()
{
    RegisterScriptLibrary([](ScriptEngine& scripter, QObject*) {
        // The section is looked up at each call, so a script run while no section exists does
        // nothing. The script gets an empty value in either case.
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
    // std::exchange returns the old value while setting the new one: the first call gets false and
    // goes on, a second gets true and returns. Without it everything below would be registered
    // twice.
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    registerDataModule();
    // a campaign's budgets and sales
    RegisterMoneyFields({QStringLiteral("PlanningAmount"), QStringLiteral("RealAmount"),
                         QStringLiteral("ExpSaleAmount"), QStringLiteral("RealSaleAmount")});
    registerDictionaries();
    registerStartupSteps();
    registerSection();
    registerScriptRoutines();
    RegisterCompanyEventsPage();
}

bool NewMarketingEvent()
{
    ClientDataSet& list = dmMarketing->cdMarketingEvent();
    // Ready means both that the section exists and that its campaign list is open. The code below
    // depends on both, as it uses Instance() without a further test and reads the new id from the
    // list.
    if (!PrepareSectionForNewRecord(
            QStringLiteral("bMarketing"), [&list] { return TfmMarketing::Instance() && list.isActive(); },
            QStringLiteral("msgMarketingPageIsNotActive"), QStringLiteral("msgCantActivateMarketingPage")))
        return false;
    {
        // the new row is the card's until it closes: nothing behind moves off it
        const DialogInProgress pending;
        // A card that is not confirmed leaves here, so no offer to go to a record follows.
        if (!TfmMarketing::Instance()->NewEvent())
            return false;
    }
    // Stands outside the block so that the dialog guard is already gone when the user may be taken
    // to the new record. The id comes from the list's current row, which the guard kept in place
    // while the card was open.
    OfferGoToCreatedRecord(list.fieldByName(QStringLiteral("id")).asInteger(), QStringLiteral("bMarketing"));
    return true;
}

} // namespace vcrm
