#include "customers/CustomersModule.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/NewRecordRegistry.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/services/IMainWindow.h"
#include "callcentre/CallRegistrationServices.h"
#include "controls/ControlTypes.h"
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
#include "platform/widgets/DialogInProgress.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"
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
    opener.activate = [](QWidget* frame) {
        // a list a failed reading left closed is read when the section shows;
        // should it fail again, the section shows all the same
        auto* companies = static_cast<TfmCompany*>(frame);
        if (!dmMain->cdCompany().isActive())
            runCommand(companies, [companies] { companies->RefreshCompanyList(); });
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
        const struct
        {
            const char* name;
            void (TfmContact::*method)();
        } contactRoutines[] = {{"CreateContactNote", &TfmContact::CreateContactNote},
                               {"CreateContactTask", &TfmContact::CreateContactTask}};
        for (const auto& r : contactRoutines) {
            const auto method = r.method;
            scripter.registry().addFunction(QString::fromLatin1(r.name), 0, 0, [method](const QVariantList&) {
                if (TfmContact* contacts = contactsFrame())
                    (contacts->*method)();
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
        auto* frame = new TfmContact(parent); // its card is made on first use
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

// A company or contact named by a call: the section's Add on a row that
// carries the name (and the contact's company). The section is made first,
// when the user agrees; the new id, or 0 when anything was refused.
int addFromCall(ClientDataSet& List, const char* Button, const char* Question, const char* Warning,
                const std::function<QWidget*()>& Frame, const std::function<void(ClientDataSet&)>& Preset,
                const std::function<void(QWidget*)>& Add)
{
    if (!List.isActive() || !Frame()) {
        if (Question
            && ShowMessageDlg(TranslateText(QString::fromLatin1(Question)), mtConfirmation, MsgButtons::YesNo, 0)
                   != ModalResult::mrYes)
            return 0;
        if (IMainWindow* window = MainWindow())
            window->CreateSection(QString::fromLatin1(Button));
        if (!List.isActive() || !Frame()) {
            // without a question to ask the caller's whole run depends on the section
            if (!Question)
                throw Error(TranslateText(QString::fromLatin1(Warning)));
            ShowMessageDlg(TranslateText(QString::fromLatin1(Warning)), mtWarning, MsgButtons::OK, 0);
            return 0;
        }
    }
    if (List.state() == DataSet::State::Insert)
        List.cancel(); // a row left over from elsewhere is not this call's
    const int before = List.recordCount();
    // the new row is the card's until it closes: nothing behind moves off it
    const DialogInProgress pending;
    List.insert();
    Preset(List);
    Add(Frame());
    if (List.state() == DataSet::State::Insert) {
        List.cancel();
        return 0;
    }
    // a confirmed card leaves the new record as the current row
    const qint64 id = List.fieldByName(QStringLiteral("id")).asInteger();
    return List.recordCount() > before && id > 0 ? int(id) : 0;
}

// The contact card on a new row preset with field values, for commands of
// other sections and the synchronisation's import; the section is made
// without asking when it was never opened. A confirmed card leaves the new
// contact as the current row of the main data module's contact list.
void registerNewContactHandler()
{
    RegisterNewRecordHandler(QStringLiteral("Contact"), [](const QVariantMap& Presets) {
        return addFromCall(
                   dmMain->cdContact(), "bContact", nullptr, "msgCantActivateContactPage",
                   [] { return static_cast<QWidget*>(contactsFrame().data()); },
                   [&](ClientDataSet& list) {
                       for (auto it = Presets.cbegin(); it != Presets.cend(); ++it)
                           list.fieldByName(it.key()).setValue(it.value());
                   },
                   [](QWidget* frame) { static_cast<TfmContact*>(frame)->AddRecord(); })
               > 0;
    });
}

void installCallRegistration()
{
    TCallRegistrationServices& services = CallRegistrationServices();
    services.CreateCompany = [](const QString& Name) {
        return addFromCall(
            dmMain->cdCompany(), "bCompany", "msgCompanyPageIsNotActive", "msgCantActivateCompanyPage",
            [] { return static_cast<QWidget*>(TfmCompany::Instance()); },
            [&](ClientDataSet& list) { list.fieldByName(QStringLiteral("Name")).setValue(Name); },
            [](QWidget* frame) { static_cast<TfmCompany*>(frame)->AddRecord(); });
    };
    services.CreateContact = [](const QString& Name, int CompanyID) {
        return addFromCall(
            dmMain->cdContact(), "bContact", "msgContactPageIsNotActive", "msgCantActivateContactPage",
            [] { return static_cast<QWidget*>(contactsFrame().data()); },
            [&](ClientDataSet& list) {
                list.fieldByName(QStringLiteral("Name")).setValue(Name);
                if (CompanyID > 0)
                    list.fieldByName(QStringLiteral("Company_id")).setValue(CompanyID);
            },
            [](QWidget* frame) { static_cast<TfmContact*>(frame)->AddRecord(); });
    };
}

} // namespace

bool NewContact()
{
    ClientDataSet& list = dmMain->cdContact();
    if (!PrepareSectionForNewRecord(
            QStringLiteral("bContact"), [&list] { return contactsFrame() && list.isActive(); },
            QStringLiteral("msgContactPageIsNotActive"), QStringLiteral("msgCantActivateContactPage")))
        return false;
    const int before = list.recordCount();
    {
        const DialogInProgress pending;
        contactsFrame()->AddRecord();
    }
    // a confirmed card leaves the new contact as the current row
    if (list.state() == DataSet::State::Browse && list.recordCount() > before) {
        OfferGoToCreatedRecord(list.fieldByName(QStringLiteral("id")).asInteger(), QStringLiteral("bContact"));
    }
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
    installCallRegistration();
    registerNewContactHandler();
    // the main window's new-company command: the card of the section's Add
    RegisterMainCommand(QStringLiteral("Create Company"), [] { NewCompany(); });
}

void NewCompany()
{
    if (!PrepareSectionForNewRecord(
            QStringLiteral("bCompany"), [] { return TfmCompany::Instance() && dmMain->cdCompany().isActive(); },
            QStringLiteral("msgCompanyPageIsNotActive"), QStringLiteral("msgCantActivateCompanyPage")))
        return;
    qint64 id = 0;
    {
        // the new row is the card's until it closes: nothing behind moves off it
        const DialogInProgress pending;
        id = TfmCompany::Instance()->NewCompany();
    }
    if (id > 0)
        OfferGoToCreatedRecord(id, QStringLiteral("bCompany"));
}

} // namespace vcrm
