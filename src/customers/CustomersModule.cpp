#include "customers/CustomersModule.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmMain.h"
#include "customers/TfmCompany.h"
#include "customers/TfmContactDates.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"

#include <utility>

namespace vcrm {

namespace {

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
    registerCompaniesSection();
    RegisterContactDatesPage();
}

} // namespace vcrm
