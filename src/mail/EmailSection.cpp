/*
 * Plugs the mail section into the program's registries: filter columns, the section opener and the
 * script functions. RegisterEmailSection only hands over callbacks; frames are created and
 * transfers started later, when those callbacks run. The script functions fall into two groups:
 * transfers, which need just a configured account, and routines that act on the existing TfmEmail
 * frame.
 */
#include "mail/EmailSection.h"

#include "core/SectionOpeners.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/sql/TSQLEngine.h"
#include "core/sql/TSQLFields.h"
#include "core/sql/TSQLFrom.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/groups/TSectionFilters.h"
#include "mail/MailRoutines.h"
#include "mail/TdmEmail.h"
#include "mail/TfmEmail.h"
#include "platform/i18n/TranslateText.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"

namespace vcrm {

namespace {

constexpr int kEmailSection = 9;

// The message's own columns, by which the filter panel narrows the list.
void addMessageColumns(TSQLEngine&, TSQLFromItem& Messages)
{
    // Each field name serves twice: "sendername" is read as cm_MailMessage.sendername and gets the
    // alias sendername. The captions are keys passed to TranslateText, so respelling one changes
    // which text is looked up. With ffFilter as the only flag, these entries are offered for
    // filtering without being marked as grid columns.
    const struct
    {
        const char* field;
        const char* caption;
        quint8 type;
    } columns[] = {{"sendername", "Sendername", dtString},       {"senderaddress", "SenderAddress", dtString},
                   {"messagesubject", "Messagesubject", dtString}, {"Recipients", "Recipients", dtString},
                   {"messagedate", "MessagDate", dtDateTime},     {"createdate", "CreateDate", dtDateTime},
                   {"priority", "Priority", dtInteger},           {"mark", "Status", dtInteger},
                   {"files", "Attach", dtInteger}};
    for (const auto& c : columns)
        Messages.Fields.AddField(QStringLiteral("cm_MailMessage.") + QString::fromLatin1(c.field),
                                 QString::fromLatin1(c.field), TranslateText(QString::fromLatin1(c.caption)), c.type,
                                 ffFilter, -1, true, false);
}

// True only when the data module exists, its account data set is open and it holds at least one
// row; the tests run in that order so that each one makes the next possible.
bool hasAccounts()
{
    return dmEmail && dmEmail->cdAccount.isActive() && !dmEmail->cdAccount.isEmpty();
}

void registerOpener()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("E-mail");
    opener.create = [](QWidget* parent) {
        // The data module is demanded before the frame is constructed. Keep the order of the calls
        // that follow: actions frame, Initialize with the key of the grid, then Start.
        RequireDataModule(dmEmail, "dmEmail");
        auto* frame = new TfmEmail(parent);
        frame->CreateActionsFrame(kEmailSection);
        frame->Initialize(QStringLiteral("fmEmail\\grdData"));
        frame->Start();
        return frame;
    };
    opener.locate = [](QWidget* frame, const TSectionRequest& request) {
        // The cast is unchecked and relies on the frame being the TfmEmail that the create
        // callback returned; the closing callback relies on the same.
        return static_cast<TfmEmail*>(frame)->LocateMessage(request.id);
    };
    opener.closing = [](QWidget* frame) {
        auto* email = static_cast<TfmEmail*>(frame);
        email->StoreGridState();
        email->SaveLayout();
    };
    RegisterSectionOpener(opener);
}

void registerScriptRoutines()
{
    RegisterScriptLibrary([](ScriptEngine& scripter, QObject*) {
        // a transfer starts also when the section was never opened
        const struct
        {
            const char* name;
            bool receive;
            bool send;
        } transfers[] = {{"SendReceiveMail", true, true}, {"SendMail", false, true}, {"ReceiveMail", true, false}};
        for (const auto& t : transfers) {
            // The flags are copied because the function outlives this loop and its local table; a
            // captured reference to t would dangle by the time a script calls it.
            const bool receive = t.receive;
            const bool send = t.send;
            scripter.registry().addFunction(QString::fromLatin1(t.name), 0, 0, [receive, send](const QVariantList&) {
                // Without accounts the call does nothing. The script gets an empty value either
                // way, so it cannot tell whether a transfer was started.
                if (hasAccounts())
                    StartSendReceive(false, receive, send);
                return QVariant();
            });
        }
        // the others only while the section exists
        const struct
        {
            const char* name;
            // A pointer to a member function lets one lambda serve all the routines; a new one
            // needs only a row here, provided it takes no arguments and returns void.
            void (TfmEmail::*method)();
        } routines[] = {{"CreateMessageFromTemplate", &TfmEmail::CreateMessageFromTemplate},
                        {"PrintMessage", &TfmEmail::PrintMessage},
                        {"AddSenderToContacts", &TfmEmail::AddSenderToContacts},
                        {"CustomizeMailAccounts", &TfmEmail::CustomizeMailAccounts},
                        {"CustomizeMailRules", &TfmEmail::CustomizeMailRules},
                        {"CustomizeMailTemplates", &TfmEmail::CustomizeMailTemplates}};
        for (const auto& r : routines) {
            const auto method = r.method;
            scripter.registry().addFunction(QString::fromLatin1(r.name), 0, 0, [method](const QVariantList&) {
                // The frame is asked for at each call, not at registration, so a routine does
                // nothing while there is no frame and works on one opened later.
                if (TfmEmail* email = TfmEmail::Instance())
                    (email->*method)();
                return QVariant();
            });
        }
    });
}

} // namespace

void RegisterEmailSection()
{
    RegisterSectionFilterColumns(kEmailSection, addMessageColumns);
    registerOpener();
    registerScriptRoutines();
}

} // namespace vcrm
