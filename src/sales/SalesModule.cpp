/*
 * Plugs the sales subsystem into the application's registries: data modules, dictionaries, startup
 * steps, the Projects section, commands and script functions. RegisterSalesModule is the entry and
 * calls the helpers in turn. What they register is mostly lambdas that run later and read the
 * globals dmSales and dmCalculations, or TfmSales::Instance(), at that moment. A new project can
 * come from the main command, which works in the background, or from NewSale, which opens the
 * section first; both end in TfmSales::NewSale.
 */
#include "sales/SalesModule.h"

#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/SystemSettings.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupStepRegistry.h"
#include "core/services/IMainWindow.h"
#include "framework/dictionaries/ListDictionaries.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "platform/widgets/DialogInProgress.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/MoneyColumns.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "core/registry/StartupOrder.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "sales/TdictABCDictionaries.h"
#include "sales/TdictCurrency.h"
#include "sales/TdmCalculations.h"
#include "sales/TdmSales.h"
#include "sales/TfrmABCEdits.h"
#include "sales/TfrmCurrencyEdit.h"
#include "sales/TfmSales.h"
#include "sales/TfrmSaleEdit.h"

#include <utility>

namespace vcrm {

namespace {

// Each entry pairs a function that creates the module with one that destroys it. std::exchange
// clears the global before the delete begins, so code that tests the pointer while the destructor
// runs finds null rather than a half-destroyed object.
void registerDataModules()
{
    RegisterDataModule({QStringLiteral("TdmSales"), StartupOrder::Sales, [] { dmSales = new TdmSales(); },
                        [] { delete std::exchange(dmSales, nullptr); }});
    RegisterDataModule({QStringLiteral("TdmCalculations"), StartupOrder::Calculations,
                        [] { dmCalculations = new TdmCalculations(); },
                        [] { delete std::exchange(dmCalculations, nullptr); }});
}

// The numbers passed to RegisterDictionary identify the dictionaries and must not clash with those
// of the list dictionaries registered below. Each entry supplies a factory for its window, another
// for its edit form, and a BeforeRequest that hands the window its data.
void registerDictionaries()
{
    TDictionaryEntry currency = DictionaryEntry("TdictCurrency", "Currency");
    currency.KeysOnlyWhenCreated = true;
    currency.CreateWindow = [](QWidget* owner) { return new TdictCurrency(owner); };
    currency.CreateEditForm = [](QWidget* owner) { return new TfrmCurrencyEdit(owner); };
    // dmSales is read when the request comes, not at registration, so the entry can be registered
    // before the module is created. RequireDataModule has to stay ahead of the line that
    // dereferences the pointer.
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
    // Of the three entries here this is the one with the flag, in line with TdictABCMeasure, which
    // makes itself read-only for users who are not administrators.
    measure.AdminOnlyWriting = true;
    measure.CreateWindow = [](QWidget* owner) { return new TdictABCMeasure(owner); };
    measure.CreateEditForm = [](QWidget* owner) { return new TfrmABCMeasureEdit(owner); };
    measure.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmCalculations, "dmCalculations");
        OpenDictionaryData(w, dmCalculations->cdMeasure());
    };
    RegisterDictionary(67, std::move(measure));
}

// The sales dictionaries over dmSales' lists: a grid of the list and a small
// dialog of its fields.
void registerSalesLookups()
{
    using C = TLookupColumn;
    // Shared by the lists below, each of which starts with this hidden key column.
    const TLookupColumn id = DictColumn("id", C::Hidden | C::Fixed);
    // Columns and dialog lines are given separately, so a field can appear in the grid without
    // being offered for editing: GroupName of a stage, IsStart and IsFinish of a state and
    // IsDefault of a tax have a column but no line. The Projects entry at the end has no lines at
    // all.
    const QList<TListDictionary> lookups = {
        {12, "TdictSaleStage", "Project stages", "SaleStage", "SaleStage",
         {id, DictColumn("OrderNumber", C::SortAscending), DictColumn("Name"), DictColumn("GroupName"),
          DictColumn("AverageDuration"), DictColumn("FromBegin"), DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("OrderNumber", "Order number:"), DictLine("AverageDuration", "Duration:"),
          DictLine("FromBegin", "From begin:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {13, "TdictSaleState", "Project states", "SaleState", "SaleState",
         {id, DictColumn("Name"), DictColumn("IsStart", C::Check), DictColumn("IsFinish", C::Check),
          DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {15, "TdictSaleRole", "Project roles", "SaleRole", "SaleRole",
         {id, DictColumn("Name"), DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {34, "TdictUnit", "Units", "Unit", "Unit", {id, DictColumn("Code"), DictColumn("Name")},
         {DictLine("Code", "Code:"), DictLine("Name", "Name:")}},
        {36, "TdictPriceType", "Price types", "PriceType", "PriceType", {id, DictColumn("Code"), DictColumn("Name")},
         {DictLine("Code", "Code:"), DictLine("Name", "Name:")}},
        {37, "TdictTax", "Taxes", "Tax", "Tax",
         {id, DictColumn("Name"), DictColumn("PercentAmount"), DictColumn("FixedAmount"),
          DictColumn("IsDefault", C::Check)},
         {DictLine("Name", "Name:"), DictLine("PercentAmount", "Percent:"), DictLine("FixedAmount", "Fixed amount:")}},
        {38, "TdictSaleType", "Project types", "SaleType", "SaleType",
         {id, DictColumn("Name"), DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {64, "TdictSaleStageGroup", "Stage groups", "SaleStageGroup", "SaleStageGroup",
         {id, DictColumn("Name"), DictColumn("Description", C::Memo)},
         {DictLine("Name", "Name:"), DictLine("Description", "Description:", TLookupEditField::Memo)}},
        {24, "TdictSale", "Projects", "", "SaleLookup",
         {id, DictColumn("Name", C::SortAscending), DictColumn("CompanyName"), DictColumn("ResponsibleName")}, {}},
    };
    // One source serves the whole table above. List and Refresh dereference dmSales without a
    // test, so Exists has to be asked before either is used.
    TListDictionarySource source;
    source.ModuleName = "dmSales";
    source.Exists = [] { return dmSales != nullptr; };
    source.List = [](const QString& chain) { return dmSales->Chain(chain).cd; };
    // Names the same chain as the Projects entry, whose rows are projects rather than a small
    // fixed list; Refresh reloads through RefreshLookups.
    source.RefreshedChain = QStringLiteral("SaleLookup");
    source.Refresh = [] { dmSales->RefreshLookups(); };
    RegisterListDictionaries(lookups, source);
}

// The first three steps open one list each, and the last applies settings to dmSales. They pass
// over their work when dmSales does not exist, so startup goes on without it.
void registerStartupSteps()
{
    // Builds a step for one chain. The inner lambda keeps just the pointer to the name, which
    // holds because the callers pass string literals, and these live as long as the program; a
    // temporary buffer would be gone by the time the step runs.
    const auto openList = [](const char* chain) {
        return [chain] {
            if (dmSales)
                dmSales->Chain(QString::fromLatin1(chain)).cd->open();
        };
    };
    RegisterStartupStep(QStringLiteral("msgSaleStageGroupOpens"), openList("SaleStageGroup"));
    RegisterStartupStep(QStringLiteral("msgTaxOpens"), openList("Tax"));
    RegisterStartupStep(QStringLiteral("msgProjectTypeOpens"), openList("SaleType"));
    // once the system settings are read: the required project fields and the
    // default tax that prices with tax need
    RegisterStartupStep(QStringLiteral("msgOptionsDataOpens"), [] {
        // Both are needed: the main window holds the settings and dmSales receives them. With
        // either missing the step does nothing, and the default tax is not checked.
        IMainWindow* main = MainWindow();
        if (!dmSales || !main)
            return;
        const TSystemSettings& settings = main->SystemSettings();
        dmSales->ApplyObligatoryFields(settings.ObligatoryOpportunityFields);
        // An empty result means there is nothing to report. Otherwise the result goes through
        // TranslateText before it is shown, and startup continues after the message.
        const QString warning = dmSales->CheckDefaultTax(settings.ProductPriceIncludeTax);
        if (!warning.isEmpty())
            ShowMessageDlg(TranslateText(warning), mtWarning, MsgButtons::OK, 0);
    });
}

// Registers the section under the button name bSales, which the command below and NewSale use as
// well, so the name has to stay the same in all of them. The command and the new-record handler
// are registered here too because both depend on this section.
void registerProjectsSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bSales");
    // The edit form, captions and delete question are assigned before Initialize and Start, so
    // they are in place by the time the frame begins to work.
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmSales(parent);
        frame->EditForm = new TfrmSaleEdit(frame);
        frame->AddCaption = TranslateText(QStringLiteral("msgAddProject"));
        frame->EditCaption = TranslateText(QStringLiteral("msgEditProject"));
        frame->CopyCaption = TranslateText(QStringLiteral("msgCopyProject"));
        frame->DeleteConfirmText = TranslateText(QStringLiteral("msgDelProject"));
        frame->CreateActionsFrame(3);
        frame->Initialize(QStringLiteral("fmSales\\grdSales_main"));
        frame->Start();
        return frame;
    };
    // The cast has no check at run time. It relies on the frame being the TfmSales that the create
    // function above returned, as does the one in closing.
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        auto* sales = static_cast<TfmSales*>(frame);
        return LocateSectionRecord(&dmSales->cdSale(), nullptr, request.id, sales->grdData());
    };
    // A description still being edited is posted before the layout is saved, so that leaving the
    // section does not drop the text.
    opener.closing = [](QWidget* frame) {
        auto* sales = static_cast<TfmSales*>(frame);
        sales->PostDescription();
        sales->SaveLayout();
    };
    RegisterSectionOpener(opener);
    // the main window's command adds in the background: the section is built
    // (when the user agrees) but not shown
    RegisterMainCommand(QStringLiteral("Create Opportunity"), [] {
        ClientDataSet& list = dmSales->cdSale();
        // False means the section could not be made ready, and the command ends before
        // TfmSales::Instance() is dereferenced below.
        if (!PrepareSectionForNewRecord(
                QStringLiteral("bSales"),
                [&list] {
                    // A section can exist while its list is still closed; the list is then loaded
                    // here. The answer is true just when there is both a section and an open list,
                    // since adding a row needs the two.
                    if (TfmSales* sales = TfmSales::Instance(); sales && !list.isActive())
                        sales->RefreshSales(true);
                    return TfmSales::Instance() && list.isActive();
                },
                QStringLiteral("msgSalePageIsNotActive"), QStringLiteral("msgCantActivateSalePage")))
            return;
        // Declared outside the block so that the result outlives the DialogInProgress object,
        // which is destroyed before the user is asked about going to the new record.
        bool added = false;
        {
            // the new row is the card's until it closes: nothing behind moves off it
            const DialogInProgress pending;
            // 0 means that no company is preset on the new project.
            added = TfmSales::Instance()->NewSale(0);
        }
        // The id is taken from the current row of the list, so this depends on the list still
        // standing on the row just added.
        if (added)
            OfferGoToCreatedRecord(list.fieldByName(QStringLiteral("id")).asInteger(), QStringLiteral("bSales"));
    });
    // Without a Company_id among the presets the value is an invalid QVariant, which converts to
    // 0, and the card opens with no company filled in. Unlike the command above, this goes through
    // the free function NewSale and so shows the section.
    RegisterNewRecordHandler(QStringLiteral("Sale"), [](const QVariantMap& presets) {
        return NewSale(presets.value(QStringLiteral("Company_id")).toLongLong());
    });
}

// The section's commands for scripts, each forwarded while the section exists.
void registerScriptRoutines()
{
    // The table pairs a script name with a TfmSales method that takes and returns nothing. To
    // offer another such method to scripts, add a row; the loop does the rest.
    RegisterScriptLibrary([](ScriptEngine& scripter, QObject*) {
        const struct
        {
            const char* name;
            void (TfmSales::*method)();
        } routines[] = {{"SendSaleNotification", &TfmSales::SendSaleNotification},
                        {"CreateSaleDocument", &TfmSales::CreateSaleDocument},
                        {"CreateSaleTask", &TfmSales::CreateSaleTask},
                        {"CreateSaleNote", &TfmSales::CreateSaleNote},
                        {"FillSaleStages", &TfmSales::FillSaleStages},
                        {"SetAgreementNumber", &TfmSales::SetAgreementNumber},
                        {"CalcSaleSumByProductPlan", &TfmSales::CalcSaleSumByProductPlan},
                        {"CalcSaleSumByProductsInOrder", &TfmSales::CalcSaleSumByProductsInOrder}};
        for (const auto& r : routines) {
            // Copied out of the table because the table is local to this lambda, while the
            // registered function is called after it has returned.
            const auto method = r.method;
            scripter.registry().addFunction(QString::fromLatin1(r.name), 0, 0, [method](const QVariantList&) {
                // The section is looked up on each call, as it may be opened or closed between
                // calls. Without it the call does nothing and returns the same empty value, so a
                // script cannot tell the difference.
                if (TfmSales* sales = TfmSales::Instance())
                    (sales->*method)();
                return QVariant();
            });
        }
    });
}

} // namespace

// The tests run from left to right, so OpenSection is not called without a window, and the
// instance is looked up after the section has been opened. False covers both a section that could
// not be opened and a card that was not confirmed.
bool NewSale(qint64 CompanyId)
{
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenSection(QStringLiteral("bSales"), TSectionRequest()) || !TfmSales::Instance())
        return false;
    return TfmSales::Instance()->NewSale(CompanyId);
}

void RegisterSalesModule()
{
    // std::exchange sets the flag and returns its old value: the first call gets false and goes
    // on, a second gets true and leaves. Without this a repeated call would register everything
    // twice.
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    // Creates nothing yet by itself: the entries hold the functions that build and delete the
    // modules.
    registerDataModules();
    // the sums of projects, their product lines and invoices, prices and the
    // taxes' fixed amounts, wherever a grid shows them
    RegisterMoneyFields({QStringLiteral("Amount"), QStringLiteral("AmountInCurrency"),
                         QStringLiteral("AmountWithTax"), QStringLiteral("TaxAmount"),
                         QStringLiteral("DiscountAmount"), QStringLiteral("PrSumm"), QStringLiteral("Price"),
                         QStringLiteral("PriceInCurrency"), QStringLiteral("PriceWithTax"),
                         QStringLiteral("FixedAmount")});
    registerDictionaries();
    registerSalesLookups();
    registerStartupSteps();
    registerProjectsSection();
    registerScriptRoutines();
    RegisterContactSalesPage();
}

} // namespace vcrm
