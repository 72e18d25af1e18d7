#include "customers/CustomersModule.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmMain.h"
#include "core/MessageDlg.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/services/IMainWindow.h"
#include "customers/TdictDuplicate.h"
#include "customers/TdmDuplicate.h"
#include "customers/TfmCompany.h"
#include "customers/TfrmDuplicate.h"
#include "forms/TfmRightsFrame.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QPointer>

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

void registerDuplicateSearch()
{
    RegisterDataModule({QStringLiteral("TdmDuplicate"), StartupOrder::Duplicate,
                        [] { dmDuplicate = new TdmDuplicate(); },
                        [] { delete std::exchange(dmDuplicate, nullptr); }});
    for (const bool companies : {false, true}) {
        TDictionaryEntry entry;
        entry.ClassName = companies ? QStringLiteral("TdictDuplicateCompany") : QStringLiteral("TdictDuplicate");
        entry.Modeless = true;
        entry.CreateWindow = [companies](QWidget* owner) -> TdictTemplate* {
            return new TdictDuplicate(companies, owner);
        };
        RegisterDictionary(companies ? 45 : 44, std::move(entry));
    }
    // both engines have what the search needs: administrators get it on each
    RegisterMainCommand(QStringLiteral("mnuDublicate"), [] {
        if (!CurrentUserIsAdmin) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgOnlyAdminCanSearchForDoubles")), mtWarning,
                           MsgButtons::OK, 0);
            return;
        }
        // made once, kept with the main window
        static QPointer<TfrmDuplicate> dialog;
        if (!dialog)
            dialog = new TfrmDuplicate(MainWindow() ? MainWindow()->Window() : QApplication::activeWindow());
        dialog->ShowModal();
    });
}

// Who receives rights is picked in the contacts-and-groups list (dictionary
// 26): the row chosen there is the current row of the list handed in.
void installRightsPicker()
{
    SetRightsPicker([](DataSet& UsersAndGroups, TRightsGrantee& Picked) {
        if (ShowDictionary(26, nullptr, QString(), QString(), true, false, false, 0) < 0)
            return false;
        if (!UsersAndGroups.isActive() || UsersAndGroups.isEmpty())
            return false;
        Picked.Id = UsersAndGroups.fieldByName(QStringLiteral("ID")).asInteger();
        Picked.IsUser = UsersAndGroups.fieldByName(QStringLiteral("isUser")).asString() == u"1";
        return true;
    });
}

} // namespace

void RegisterCustomersModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    registerCompaniesSection();
    registerDuplicateSearch();
    installRightsPicker();
}

} // namespace vcrm
