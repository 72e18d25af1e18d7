#include "customers/CustomersModule.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmMain.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/services/IMainWindow.h"
#include "customers/ContactCard.h"
#include "customers/TfmCompany.h"
#include "customers/TfmContact.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"

#include <QPointer>

#include <utility>

namespace vcrm {

namespace {

QPointer<TfmContact>& contactsFrame()
{
    static QPointer<TfmContact> frame;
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

void registerContactsSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bContact");
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmContact(parent);
        frame->EditForm = CreateContactCard(frame);
        frame->AddCaption = TranslateText(QStringLiteral("Add contact"));
        frame->EditCaption = TranslateText(QStringLiteral("Edit contact"));
        frame->CopyCaption = TranslateText(QStringLiteral("Copy contact"));
        frame->DeleteConfirmText = TranslateText(QStringLiteral("Are you sure you want to delete contact"));
        frame->CreateActionsFrame(2);
        frame->Initialize(QStringLiteral("fmContact\\grdMain"));
        frame->Start();
        contactsFrame() = frame;
        return frame;
    };
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        auto* contacts = static_cast<TfmContact*>(frame);
        const bool found = LocateSectionRecord(&dmMain->cdContact(), contacts->Groups()->GetDataSet(), request.id,
                                               contacts->grdData());
        if (found && request.page >= 0)
            contacts->ShowDetailPage(request.page);
        return found;
    };
    // the group list follows the user's settings (the tree's expansion, the
    // groups the options change)
    opener.optionsChanged = [](QWidget* frame) { static_cast<TfmContact*>(frame)->Groups()->Refresh(); };
    opener.closing = [](QWidget* frame) {
        PostRichText();
        static_cast<TfmContact*>(frame)->SaveLayout();
    };
    RegisterSectionOpener(opener);
    RegisterMainCommand(QStringLiteral("Create Contact"), [] { NewContact(); });
}

} // namespace

bool NewContact()
{
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenContacts(0, -1) || !contactsFrame())
        return false;
    contactsFrame()->AddRecord();
    return true;
}

void RegisterCustomersModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    registerCompaniesSection();
    registerContactsSection();
}

} // namespace vcrm
