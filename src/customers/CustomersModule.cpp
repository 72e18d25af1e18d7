#include "customers/CustomersModule.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/services/IMainWindow.h"
#include "core/registry/StartupOrder.h"
#include "customers/TdmChecker.h"
#include "customers/TfmCompany.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "controls/TWebStyleButton.h"

#include <QPointer>

#include <utility>

namespace vcrm {

namespace {

// The section's frame once the main window made it.
QPointer<TfmCompany>& companiesFrame()
{
    static QPointer<TfmCompany> frame;
    return frame;
}

void registerCompaniesSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bCompany");
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmCompany(parent);
        frame->AddCaption = TranslateText(QStringLiteral("msgAddCompany"));
        frame->EditCaption = TranslateText(QStringLiteral("msgEditCompany"));
        frame->CopyCaption = TranslateText(QStringLiteral("msgCopyCompany"));
        frame->DeleteConfirmText = TranslateText(QStringLiteral("msgDelCompany"));
        frame->CreateActionsFrame(1);
        frame->Initialize(QStringLiteral("Company\\grdData"));
        frame->Start();
        companiesFrame() = frame;
        return frame;
    };
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        auto* companies = static_cast<TfmCompany*>(frame);
        return LocateSectionRecord(&dmMain->cdCompany(), companies->Groups()->GetDataSet(), request.id,
                                   companies->grdData());
    };
    opener.closing = [](QWidget* frame) { static_cast<TfmCompany*>(frame)->SaveLayout(); };
    RegisterSectionOpener(opener);
}

} // namespace

void RegisterCustomersModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    RegisterDataModule({QStringLiteral("TdmChecker"), StartupOrder::Checker,
                        [] { dmChecker = new TdmChecker(nullptr, &dmConnection->ADOConnection()); },
                        [] { delete std::exchange(dmChecker, nullptr); }});
    registerCompaniesSection();
    // the main window's new-company command: the card of the section's Add
    RegisterMainCommand(QStringLiteral("Create Company"), [] { NewCompany(); });
}

void NewCompany()
{
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenSection(QStringLiteral("bCompany"), TSectionRequest{}))
        return;
    TfmCompany* frame = companiesFrame();
    if (frame && frame->btnNew()->isEnabled())
        frame->AddRecord();
}

} // namespace vcrm
