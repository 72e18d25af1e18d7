#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/KeptStatements.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/StatementBatch.h"
#include "platform/store/StoredValues.h"

#include "core/services/EmailSendOptions.h"
#include "core/services/TMacroValues.h"
#include "core/sql/TSQLBoundText.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vcrm {

class Connection;
class PasswordStore;
struct TMessageAttachment;

// Mail group kinds (cm_MailGroup.SysCode).
inline constexpr int MailGroupRoot = 25;
inline constexpr int MailGroupInbox = 90;
inline constexpr int MailGroupOutbox = 35;
inline constexpr int MailGroupSent = 44;
inline constexpr int MailGroupDrafts = 26;
inline constexpr int MailGroupDeleted = 37;
inline constexpr int MailGroupUser = 330;

// Message kinds (cm_MailMessage.messagetype) and states (messagestatus).
inline constexpr int MessageComposed = 450;
inline constexpr int MessageReceived = 462;
inline constexpr int MessageSent = 875;
inline constexpr int MessageStatusHtml = 390;
inline constexpr int MessageStatusText = 127;

// The section data type of mail messages in the default rights.
inline constexpr int MailRightsDataType = 8;

// Which server password of an account.
enum class MailPasswordKind { Pop3, Smtp };

// One entry of the macro table: what the template editor's macro menu shows
// and inserts.
struct TMacros
{
    QString Description;
    QString Macro;
    QString InsertText;
};

// The user's default account as the sending routines need it.
struct TDefaultAccount
{
    qint64 Id = 0;
    QString SenderName;
    QString Address;
    qint64 SignatureId = 0;
    bool IsSent = false;
};

// A contact found for a recipient address.
struct TRecipientContact
{
    QString Name; // the salutation (Dear) when there is one
    QVariant Sex;
};

// Whether a mail group kind is one of the shared system groups that can never
// be deleted.
bool IsSystemMailGroup(int sysCode);

// The mail data module: every mail dataset, the module's commands and the
// write rules that store what the screens change. One instance (dmEmail)
// lives for the whole run; nothing is opened at creation.
class TdmEmail : public QObject
{
    Q_OBJECT
public:
    // The datasets run on `connection` (the writer's). Account passwords go to
    // `passwords` (not owned); without one the user's keyring is used.
    explicit TdmEmail(Connection& connection, PasswordStore* passwords = nullptr, QObject* parent = nullptr);
    ~TdmEmail() override;

    Connection& connection() const { return m_connection; }

    // --- datasets: query qrX feeds client dataset cdX, shown through dsX
    SqlQuery qrMailGroup;
    ClientDataSet cdMailGroup;
    DataSource dsMailGroup;
    SqlQuery qrMailList;
    ClientDataSet cdMailList;
    DataSource dsMailList;
    SqlQuery qrSingleMessage;
    ClientDataSet cdSingleMessage;
    DataSource dsSingleMessage;
    SqlQuery qrRecipients;
    ClientDataSet cdRecipients;
    DataSource dsRecipients;
    SqlQuery qrContentParts;
    ClientDataSet cdContentParts;
    DataSource dsContentParts;
    SqlQuery qrContentAttach;
    ClientDataSet cdContentAttach;
    DataSource dsContentAttach;
    SqlQuery qrDeliveryAttach;
    ClientDataSet cdDeliveryAttach;
    DataSource dsDeliveryAttach;
    SqlQuery qrDeliveryList;
    ClientDataSet cdDeliveryList;
    DataSource dsDeliveryList;
    SqlQuery qrAccount;
    ClientDataSet cdAccount;
    DataSource dsAccount;
    SqlQuery qrCheckDefaults;
    SqlQuery qrCurrentSent;
    ClientDataSet cdCurrentSent;
    SqlQuery qrSysFolderID;
    ClientDataSet cdSysFolderID;
    SqlQuery qrContactInMessage;
    ClientDataSet cdContactInMessage;
    DataSource dsContactInMessage;
    SqlQuery qrCompanyInMessage;
    ClientDataSet cdCompanyInMessage;
    DataSource dsCompanyInMessage;
    SqlQuery qrSaleInMessage;
    ClientDataSet cdSaleInMessage;
    DataSource dsSaleInMessage;
    SqlQuery qrMailTemplate;
    ClientDataSet cdMailTemplate;
    DataSource dsMailTemplate;
    SqlQuery qrMailTemplateGroup;
    ClientDataSet cdMailTemplateGroup;
    DataSource dsMailTemplateGroup;
    SqlQuery qrTemplateContentParts;
    ClientDataSet cdTemplateContentParts;
    DataSource dsTemplateContentParts;
    SqlQuery qrMailRules;
    ClientDataSet cdMailRules;
    DataSource dsMailRules;
    SqlQuery qrMailRuleDetails;
    ClientDataSet cdMailRuleDetails;
    DataSource dsMailRuleDetails;

    // --- commands with a fixed text
    SqlQuery InsertFile;         // :Message_id, :FileName, :FileContent, :FileSize
    SqlQuery DeleteExternAttach; // :MsgID
    SqlQuery ResetMessageParts;  // :MessageID
    SqlQuery ResetRecipients;    // :MessageID
    SqlQuery ResetRules;         // :R_ID
    SqlQuery ResetRuleDetail;    // :R_ID, :T (its exectype)
    SqlQuery LinkSubjByEmail;    // :msg, :email (contacts by either address)
    SqlQuery cmdUpdateDefaultAccount;
    // --- commands whose text their users set
    SqlQuery RefreshExternAttach;
    SqlQuery RefreshIssued;
    SqlQuery DragAndDrop;
    // The message-list statement; ":group" and ":user" are bound at open.
    QString tmpMailList;

    // Set by the rules editor before it posts a rule whose details it will
    // store; the rule-order dialog clears it.
    bool RuleDetailsPending = false;

    // Editors that take part in posts when they exist (the template and
    // rules editors of later screens). The template editor's hook receives
    // the row in edit and returns the body to store; its parts hook is handed
    // the stored id. The rules editor's hook is handed the rule's id.
    struct EditorHooks
    {
        std::function<QString(DataSet& templateRow)> templateContent;
        std::function<void(qint64 templateId)> storeTemplateParts;
        std::function<void(qint64 ruleId)> storeRuleDetails;
    };
    EditorHooks editors;
    // Runs after the account list opened (the mail options are applied there).
    std::function<void()> applyOptions;

    // --- mail options (stored per user under ...\Options\Email)
    int CheckIntervalSec = 15;       // minutes between automatic runs, despite the name
    bool AutoCheck = false;
    int MailReadedTimeSec = 5;       // seconds a message stays current before it counts as read
    bool UseNewMailAlarmFile = false;
    QString NewMailAlarmFileName;
    bool UseInternalMailClient = true;
    bool UseNewMailTrayToolTip = true;
    static QString OptionsKey();
    bool LoadOptions();
    // Writes the options changed since they were read or written last, and
    // those not stored yet.
    bool SaveOptions();
    // Loads the options and sets the timers from them.
    bool ApplyOptions();
    // The start-up step after the options: nothing to do.
    void OpenSettings() {}

    // The automatic send-and-receive run and the read delay of the E-mail
    // section's current message.
    QTimer getMail;
    QTimer tmrReaded;
    void getMailTimer();
    void tmrReadedTimer();
    // The read delay runs for one message: it is marked read only when it is
    // still the section's current message as the delay ends.
    void StartReadTimer(qint64 MessageId);
    void StopReadTimer();
    // Refreshes the E-mail section's group tree after a read mark changed
    // (installed by the section; nothing without it).
    std::function<void()> refreshGroupTree;

    // --- read marks
    void MarkMessageRead(qint64 messageId);
    void MarkMessageUnread(qint64 messageId);
    void MarkMessagesRead(const QList<qint64>& ids);
    void MarkMessagesUnread(const QList<qint64>& ids);
    void MarkGroupRead(qint64 groupId);
    void MarkGroupUnread(qint64 groupId);
    void UpdateGroupMarks(qint64 groupId, int oldMark, int newMarkComposed, int newMarkReceived);
    // The mark a message gets when it is read or unread; the same when it
    // does not change. `byTimer`: only composed replies and forwards change
    // from 3 and 5.
    static int ReadMark(int mark, int messageType, bool byTimer = false);
    static int UnreadMark(int mark);

    // --- default account
    std::optional<TDefaultAccount> GetDefaultAccount();
    // True when the user has a default account; else warns.
    bool CheckDefaultAccount();
    // Signals every open account list to show the stored default flags.
    void RefreshAccountLists();
    // The id of the account row posted last (the editor's passwords follow it).
    qint64 LastPostedAccountId() const { return m_lastPostedAccountId; }

    // --- macros
    QVector<TMacros> Macros;
    void BuildMacroTable();
    void AddMacro(const QString& description, const QString& macro, const QString& insertText = QString());
    // Expands the macros of Text from Values (nothing without values). In an
    // HTML text the values are escaped. False, after a warning, when a macro
    // is left without a value or the recipient's contact was not chosen.
    bool ExpandMacros(QString& text, TMacroValues* values, bool html = false);
    bool ResolveRecipientName(QString& text, TMacroValues& values, bool html = false);
    void ExpandSexMacros(QString& text, const TMacroValues& values);
    static bool ExpandConditionalMacro(QString& text, const TMacroValues& values, const QString& name);
    bool CheckMacrosResolved(const QString& text);
    static void SetMacroDefault(TMacroValues& values, const QString& name, const QVariant& value);
    static void SetDefaultMacroValues(TMacroValues& values, const QStringList& names, const QVariantList& valueList);
    // The contacts whose first or second address is Address (trimmed,
    // without regard to case).
    QList<qint64> FindContactsByAddress(const QString& address);
    std::optional<TRecipientContact> FindContactById(qint64 id);
    // Picks one of several contacts of an address: the contacts dictionary by
    // default; returns the chosen id, or -1 when cancelled.
    std::function<qint64(const QList<qint64>& candidates)> pickContact;

    // --- creating and sending
    // Unique addresses of a ";"-separated list in the order of first
    // appearance (compared without regard to case).
    static QStringList SplitRecipients(const QString& recipients);
    // `pictures`: files of the inline pictures the body names by the temp-path
    // macro, stored as the message's inner parts.
    qint64 CreateMessage(const QString& recipients, const QString& subject, const QString& body,
                         const QStringList& attachments, bool showEditor, bool modal,
                         const QStringList& pictures = {});
    qint64 SendEmail(const EmailSendOptions& options);
    qint64 SendEmailByTemplate(const EmailSendOptions& options);
    // Hands the message to the desktop's mail program; always false (the
    // program does not report what the user does with it).
    bool SendByExternalClient(const QString& recipients, const QString& subject, const QString& body,
                              const QStringList& attachments, bool showDialog);
    static QList<TMessageAttachment> MakeAttachmentList(const QStringList& files);

    // --- templates and parts
    // Subject (only when empty) and content of a template; false without one.
    bool GetTemplateText(qint64 templateId, QString& subject, QString& content);
    bool GetTemplateSubject(qint64 templateId, QString& subject);
    // Writes the template's parts into the sub-folder `folderName` of the
    // private mail folder (a window's own, see WindowPartFolder); the paths of
    // its attachments, and of its inline pictures into `pictures`.
    QStringList ExtractTemplateParts(qint64 templateId, const QString& folderName, QStringList* pictures = nullptr);
    qint64 GetPartFileSize(qint64 partId, bool templatePart);
    // The folder the template parts are written to: below the temporary
    // folder of the settings, the user's own (0700).
    static QString PrivateMailFolder();

    // Opens the message list of one group; `filterText`, when not empty, is
    // the section filter's condition (built by the program's filter frame).
    void OpenMailList(qint64 groupId, const QString& filterText = QString());
    // The same with the filter's bound values. BeforeOpen, when given, is
    // called with the list's query, its statement and values set, just before
    // it opens.
    void OpenMailList(qint64 groupId, const TSQLBoundText& filter,
                      const std::function<void(SqlQuery&)>& BeforeOpen = {});
    // The statement OpenMailList runs.
    QString MailListSql(const QString& filterText) const;

    // --- what the write rules and the mail routines use
    // A statement of the mail routines kept with the module, made the first
    // time its text is asked for: storing a message runs the same few
    // statements for every message of a receiving run. Its parameters keep
    // the values last set; a kept statement left open is closed here.
    SqlQuery& KeptStatement(const QString& sql);
    // The id of the first group of a kind; -1 when there is none.
    qint64 GetSystemFolderId(int sysCode);
    qint64 GetMessageGroupId(qint64 messageId) const;
    bool HasDefaultAccount();
Q_SIGNALS:
    // The stored accounts changed (a post, a delete, a new default).
    void accountsChanged();

public:
    // With MakeDefault the account becomes the user's only default; without,
    // it becomes the default only when the user has none.
    void SetDefaultAccount(qint64 accountId, bool makeDefault);
    bool IsMessageRegistered(const QString& serverMessageId) const;
    // Adds the id to the received-mail register unless it is empty or there.
    bool RegisterReceivedMessage(const QString& serverMessageId);
    // The same, raising database errors instead of showing them (inside a
    // message's storing transaction). The rows it added: 0 when the id is
    // empty or was there already (entered by another run, maybe another
    // instance's on the same mailbox, that committed first). Inside a
    // StatementBatch the count is known with the next awaited answer; asking
    // for it earlier waits for the server.
    ChangedRows AddToReceivedRegister(const QString& serverMessageId);

    // --- account passwords: kept in the keyring, never in the database
    // Stores a password of one of the current user's accounts. Where there is
    // no keyring it is kept in memory for this run only, and the account row
    // keeps saying no password is saved (the user is asked when sending).
    // Returns whether it was saved beyond this run.
    bool SetAccountPassword(qint64 accountId, MailPasswordKind kind, const QString& password);
    // The password of the current run or the keyring; nullopt: ask the user.
    std::optional<QString> AccountPassword(qint64 accountId, MailPasswordKind kind);
    // Keeps a password the user typed at send/receive time for this run.
    void RememberSessionPassword(qint64 accountId, MailPasswordKind kind, const QString& password);
    // The server refused the password kept for this run: the next send or
    // receive asks for it again (one saved in the keyring stays).
    void ForgetSessionPassword(qint64 accountId, MailPasswordKind kind);
    void ForgetAccountPasswords(qint64 accountId);
    static QString PasswordKey(qint64 accountId, MailPasswordKind kind);

    // The dataset handlers (wired at creation, public for the screens' use).
    void cdMailGroupBeforeOpen(DataSet& d);
    void cdMailGroupBeforePost(DataSet& d);
    void cdMailGroupBeforeDelete(DataSet& d);
    void cdMailListBeforePost(DataSet& d);
    void cdMailListBeforeDelete(DataSet& d);
    void cdSingleMessageBeforePost(DataSet& d);
    void cdAccountBeforePost(DataSet& d);
    void cdAccountBeforeDelete(DataSet& d);
    void cdAccountAfterDelete(DataSet& d);
    void cdAccountAfterPost(DataSet& d);
    void cdMailTemplateAfterInsert(DataSet& d);
    void cdMailTemplateBeforePost(DataSet& d);
    // Refuses a non-administrator's write of a template that is not his
    // private one.
    void checkTemplateRights(DataSet& d);
    void cdMailRulesBeforePost(DataSet& d);

private:
    // The options by their stored names, as the fields hold them.
    QList<std::pair<QString, QVariant>> optionValues() const;
    StoredValues m_storedOptions; // as last read or written

    qint64 sendEmail(const EmailSendOptions& options, const QStringList& pictures);
    void wire();
    void checkGroupOwner(DataSet& d);
    bool changeListMark(qint64 messageId, bool read);
    void moveGroupContentToDeleted(qint64 groupId);
    qint64 storedDefaultFlag(qint64 accountId) const;

    Connection& m_connection;
    qint64 m_readTimerMessage = 0; // the message the read delay runs for
    std::unique_ptr<PasswordStore> m_ownPasswords;
    PasswordStore* m_passwords; // not owned
    std::unique_ptr<PasswordStore> m_sessionPasswords;
    qint64 m_deletedAccountId = 0;
    qint64 m_lastPostedAccountId = 0;
    KeptStatements m_keptStatements;
};

extern TdmEmail* dmEmail;

} // namespace vcrm
