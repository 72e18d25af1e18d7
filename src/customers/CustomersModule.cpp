#include "customers/CustomersModule.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/services/IMainWindow.h"
#include "customers/ContactCard.h"
#include "customers/TdictDuplicate.h"
#include "customers/TdmChecker.h"
#include "customers/TdmDuplicate.h"
#include "customers/TfmCompany.h"
#include "customers/TfmContact.h"
#include "customers/TfmContactDates.h"
#include "customers/TfrmContactEdit.h"
#include "customers/TfrmDuplicate.h"
#include "forms/TfmRightsFrame.h"
#include "framework/addinfo/TfrmRich.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include <QApplication>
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
    opener.closing = [](QWidget* frame) {
        auto* companies = static_cast<TfmCompany*>(frame);
        companies->SaveDescription();
        companies->SaveLayout();
    };
    RegisterSectionOpener(opener);
}

// The section's routines offered to every script; each does nothing while
// the section does not exist.
void registerScriptRoutines()
{
    RegisterScriptLibrary([](ScriptEngine& scripter, QObject*) {
        const struct
        {
            const char* name;
            void (TfmCompany::*method)();
        } routines[] = {{"CreateCompanyTask", &TfmCompany::CreateCompanyTask},
                        {"CreateCompanyContact", &TfmCompany::CreateCompanyContact},
                        {"CreateCompanySale", &TfmCompany::CreateCompanySale}};
        for (const auto& r : routines) {
            const auto method = r.method;
            scripter.registry().addFunction(QString::fromLatin1(r.name), 0, 0, [method](const QVariantList&) {
                if (TfmCompany* companies = TfmCompany::Instance())
                    (companies->*method)();
                return QVariant();
            });
        }
    });
}

// The companies picker's Add runs the section's: the section is opened first
// when the user agrees.
qint64 addFromPicker()
{
    TfmCompany* companies = TfmCompany::Instance();
    if (!companies || !dmMain->cdCompany().isActive()) {
        if (ShowMessageDlg(TranslateText(QStringLiteral("msgCompanyPageIsNotActive")), mtConfirmation,
                           MsgButtons::YesNo, 0, mbYes)
            != msgDlgModalResult(mbYes))
            return 0;
        if (IMainWindow* window = MainWindow())
            window->OpenSection(QStringLiteral("bCompany"), TSectionRequest());
        companies = TfmCompany::Instance();
        if (!companies || !dmMain->cdCompany().isActive()) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgCantActivateCompanyPage")), mtWarning, MsgButtons::OK,
                           0);
            return 0;
        }
    }
    return companies->NewCompany();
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

void registerContactsSection()
{
    SetContactCardFactory([](QWidget* Owner) -> TfrmEditTemplate* { return new TfrmContactEdit(Owner); });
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
    RegisterDataModule({QStringLiteral("TdmChecker"), StartupOrder::Checker,
                        [] { dmChecker = new TdmChecker(nullptr, &dmConnection->ADOConnection()); },
                        [] { delete std::exchange(dmChecker, nullptr); }});
    registerCompaniesSection();
    registerScriptRoutines();
    TdictSectionPicker::SetCompanyAdd(addFromPicker);
    registerDuplicateSearch();
    installRightsPicker();
    registerContactsSection();
    RegisterContactDatesPage();
    // the main window's new-company command: the card of the section's Add
    RegisterMainCommand(QStringLiteral("Create Company"), [] { NewCompany(); });
}

void NewCompany()
{
    IMainWindow* window = MainWindow();
    if (!window || !window->OpenSection(QStringLiteral("bCompany"), TSectionRequest{}))
        return;
    TfmCompany* frame = TfmCompany::Instance();
    if (frame && frame->btnNew()->isEnabled())
        frame->AddRecord();
}

} // namespace vcrm
