/*
 * Connects e-mail to the program. RegisterMailModule installs the services, commands, data module,
 * startup steps, options page and dictionaries, largely as callbacks that run later. They share
 * the global dmEmail, which the data module's create callback sets and its destroy callback
 * clears, so code that may run outside that span checks it first. At startup the account table
 * gets its missing columns before the account data is reopened.
 */
#include "mail/MailModule.h"

#include "core/MessageDlg.h"
#include "core/TdmConnection.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/OptionsPageRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/registry/StartupStepRegistry.h"
#include "core/services/IEmailService.h"
#include "core/services/IMailSender.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "mail/EmailDetailPages.h"
#include "mail/EmailSection.h"
#include "mail/MailAccountColumns.h"
#include "mail/MailRoutines.h"
#include "mail/MessageEditorOpening.h"
#include "mail/TMailOptionsPage.h"
#include "mail/TMapiControl.h"
#include "mail/TdictEmailRules.h"
#include "mail/TdictEmailTemplate.h"
#include "mail/TdictMailAcount.h"
#include "mail/TdmEmail.h"
#include "mail/TfmLinkedMessage.h"
#include "mail/TfrmEmailRulesEdit.h"
#include "mail/TfrmEmailTemplateEdit.h"
#include "mail/TfrmMailAcountEdit.h"
#include "mail/TfrmMailTemplateGroupEdit.h"
#include "mail/TfrmMailReceiver.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include <utility>

namespace vcrm {

namespace {

// Passes a message to the MAPI control. Each call creates its own control, which is freed when
// HandOff returns or throws, so nothing carries over from one message to the next.
class MapiMailSender final : public IMailSender
{
public:
    void HandOff(const QStringList& recipients, const QString& subject, const QString& body) override
    {
        const std::unique_ptr<TMapiControl> mail = CreateMapiControl();
        mail->Recipients = recipients;
        mail->Subject = subject;
        mail->Body = body;
        mail->Send();
    }
};

// The entry points of the other sections and of scripts.
class MailModuleService final : public IEmailService
{
public:
    qint64 SendEmail(const EmailSendOptions& options) override { return module().SendEmail(options); }
    qint64 SendEmailByTemplate(const EmailSendOptions& options) override
    {
        return module().SendEmailByTemplate(options);
    }
    bool CheckDefaultAccount() override { return module().CheckDefaultAccount(); }

private:
    // The check comes before the dereference because dmEmail is null until the data module is
    // created and again after it is destroyed. Looking it up on each call lets the service be
    // installed before the module exists.
    static TdmEmail& module()
    {
        RequireDataModule(dmEmail, "dmEmail");
        return *dmEmail;
    }
};

// The page now in use, shared by the create, load and save callbacks. The sheet owns the page;
// QPointer turns null when the page is destroyed, so load and save cannot reach a deleted widget.
QPointer<TMailOptionsPage>& optionsPage()
{
    static QPointer<TMailOptionsPage> page;
    return page;
}

void registerOptionsPage()
{
    TOptionsPageEntry page;
    page.caption = QStringLiteral("E-mail");
    page.position = 2; // after General and Phones, as it always stood
    page.create = [](QWidget* sheet) {
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        optionsPage() = new TMailOptionsPage(sheet);
        layout->addWidget(optionsPage());
    };
    page.load = [](Registry&) {
        // Either may be absent: the page if its sheet was not built or is gone, dmEmail if the
        // data module does not exist. Nothing is loaded then, and save below follows the same
        // rule.
        if (optionsPage() && dmEmail)
            optionsPage()->Load(*dmEmail);
    };
    page.save = [](Registry&) {
        if (optionsPage() && dmEmail)
            optionsPage()->Save(*dmEmail);
    };
    RegisterOptionsPage(std::move(page));
}

// Registers the accounts (28), templates (54) and rules (56). The numbers are the keys by which a
// dictionary is asked for: the command that creates a message by template opens 54, so a change
// here must be made there too.
void registerDictionary()
{
    TDictionaryEntry accounts = DictionaryEntry("TdictMailAcount", "Account");
    accounts.CreateWindow = [](QWidget* owner) { return new TdictMailAcount(owner); };
    accounts.CreateEditForm = [](QWidget* owner) { return new TfrmMailAcountEdit(owner); };
    // Runs with the data module required first, because cdAccount belongs to it and the entry
    // itself is registered before that module exists.
    accounts.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmEmail, "dmEmail");
        OpenDictionaryData(w, dmEmail->cdAccount);
    };
    RegisterDictionary(28, std::move(accounts));

    TDictionaryEntry templates = DictionaryEntry("TdictEmailTemplate", "Template");
    templates.CreateWindow = [](QWidget* owner) { return new TdictEmailTemplate(owner); };
    templates.CreateEditForm = [](QWidget* owner) { return new TfrmEmailTemplateEdit(owner); };
    templates.Created = [](TdictTemplate& window) {
        RequireDataModule(dmEmail, "dmEmail");
        // The cast holds because CreateWindow of this same entry makes a TdictEmailTemplate;
        // change both together.
        auto& tree = static_cast<TdictEmailTemplate&>(window);
        // The tree is passed as owner of the group form. The form and the captions are set before
        // OpenTree is called.
        tree.GroupEditForm = new TfrmMailTemplateGroupEdit(&tree);
        tree.AddGroupCaption = TranslateText(QStringLiteral("msgAddGroup"));
        tree.EditGroupCaption = TranslateText(QStringLiteral("msgEditGroup"));
        tree.DeleteGroupText = TranslateText(QStringLiteral("msgDelGroup"));
        tree.OpenTree();
    };
    templates.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmEmail, "dmEmail");
        // The template groups are a second data set beside the templates. It is opened only if
        // inactive, so an open one keeps its state.
        if (!dmEmail->cdMailTemplateGroup.isActive())
            dmEmail->cdMailTemplateGroup.open();
        OpenDictionaryData(w, dmEmail->cdMailTemplate);
    };
    RegisterDictionary(54, std::move(templates));

    TDictionaryEntry rules = DictionaryEntry("TdictEmailRules", "Rule");
    rules.KeysOnlyWhenCreated = true;
    rules.CreateWindow = [](QWidget* owner) { return new TdictEmailRules(owner); };
    rules.CreateEditForm = [](QWidget* owner) { return new TfrmEmailRulesEdit(owner); };
    rules.BeforeRequest = [](TdictTemplate& w) {
        RequireDataModule(dmEmail, "dmEmail");
        OpenDictionaryData(w, dmEmail->cdMailRules);
    };
    RegisterDictionary(56, std::move(rules));
}

} // namespace

void RegisterMailModule()
{
    static bool registered = false;
    // exchange returns the old value while setting the flag, so the first call goes on and later
    // ones return without registering anything twice.
    if (std::exchange(registered, true))
        return;
    // Static because only the address is handed over: the sender, like the service below, must
    // outlive this function.
    static MapiMailSender sender;
    InstallMailSender(&sender);
    static MailModuleService service;
    InstallEmailService(&service);
    InstallMailReceiverWindow();
    InstallMessageEditor();
    // a new message on the default account's signature, in the composer
    RegisterMainCommand(QStringLiteral("Create E-Mail"), [] {
        RequireDataModule(dmEmail, "dmEmail");
        // Without a usable default account the command ends here and no composer opens.
        if (!dmEmail->CheckDefaultAccount())
            return;
        EmailSendOptions options;
        options.ShowEditor = true;
        options.Modal = false;
        dmEmail->SendEmailByTemplate(options);
    });

    // a new message from a template the user picks, in the composer
    RegisterMainCommand(QStringLiteral("Create E-Mail by template"), [] {
        RequireDataModule(dmEmail, "dmEmail");
        // Templates need the program's own composer. With an external mail client the user gets a
        // warning and the dictionary is not opened.
        if (!dmEmail->UseInternalMailClient) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgCantSendMailByTemplayeInExternalClient")), mtWarning,
                           MsgButtons::OK, 0, mbOK);
            return;
        }
        // Shows the templates dictionary for a choice. Only a result above 0 is taken as a
        // template id; the composer then starts with message id 0 and that template.
        const int chosen = ShowDictionary(54, nullptr, QString(), QString(), true, false, false, 0);
        if (chosen > 0)
            ShowMessageEditor(0, chosen, false, false, 0);
    });

    // The create callback uses dmConnection, which must exist by then. The destroy callback sets
    // dmEmail to null before the delete runs, so the null checks elsewhere hold from that moment,
    // and a repeated call deletes nothing.
    RegisterDataModule({QStringLiteral("TdmEmail"), StartupOrder::Email,
                        [] {
                            dmEmail = new TdmEmail(dmConnection->ADOConnection());
                            dmEmail->applyOptions = [] { dmEmail->ApplyOptions(); };
                        },
                        [] { delete std::exchange(dmEmail, nullptr); }});
    RegisterStartupStep(QStringLiteral("msgAccountOpens"), [] {
        if (!dmEmail)
            return;
        try {
            EnsureMailAccountColumns(dmEmail->connection());
        } catch (const Error&) {
            // a user who may not change the tables works on; the next
            // start by one who may adds the columns
        }
        // Closed and opened again after the column step, so that the data is read from the table
        // with any columns just added.
        dmEmail->cdAccount.close();
        dmEmail->cdAccount.open(); // opened for the logged-in user; applies the options
    });
    RegisterStartupStep(QStringLiteral("msgEmailSettingsOpens"), [] {
        if (dmEmail)
            dmEmail->OpenSettings();
    });
    registerOptionsPage();
    registerDictionary();
    RegisterEmailSection();
    RegisterLinkedMessagePages();
    RegisterEmailDetailPages();
}

} // namespace vcrm
