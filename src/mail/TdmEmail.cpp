/*
 * Owns the queries and client data sets of the mail module: folders, messages, accounts,
 * templates, rules and the links from messages to contacts, companies and sales. The constructor
 * sets the SQL and pairs data sets with queries, then wire attaches the handlers that bind the
 * user before opening, tag the stored fields after it, and check and write rows through dmModify.
 * What belongs to a saved row, such as its rights, parts or details, is written by a callback in
 * the same transaction. Account passwords stay out of the tables: they live in a password store,
 * or in memory for the session if that store is unavailable.
 */
#include "mail/TdmEmail.h"

#include "core/DataChain.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmModify.h"
#include "core/sql/TSQLRightsCondition.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "mail/MailPasswordStore.h"
#include "platform/data/AutoEdit.h"
#include "platform/data/Field.h"
#include "platform/data/FieldType.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

namespace vcrm {

TdmEmail* dmEmail = nullptr;

namespace {

const QString kMessageRights = QStringLiteral("cm_admMessageRight");

// The condition "the user may read message m": a read grant to him or to one
// of his contact groups. It holds for administrators too, and names the user
// as the parameter :user that the statements bind when they open.
QString readRightCondition(const QString& messageId)
{
    return RightsCondition(messageId, kMessageRights, GetCurrentUserID(), false, TRightsColumn::CanRead,
                           QStringLiteral("user"))
        .Text;
}

// Marks every field except those named as written by the record writer.
void markAllWrittenExcept(DataSet& d, std::initializer_list<const char*> skipped)
{
    for (int i = 0; i < d.fieldCount(); ++i) {
        Field& f = d.field(i);
        // The key is skipped whatever the caller lists. Names compare without case, so the lists
        // need not match the spelling in which an engine reports its columns.
        bool skip = f.fieldName().compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
        for (const char* s : skipped)
            skip = skip || f.fieldName().compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
        f.setTag(skip ? 0 : kWrittenFieldTag);
    }
}

// Tags just the named fields and leaves the others as they are, so a column added to the query
// later is not written until the caller's list names it.
void markWritten(DataSet& d, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        d.fieldByName(QLatin1String(n)).setTag(kWrittenFieldTag);
}

void bindUser(SqlQuery& q, const char* name)
{
    q.paramByName(QLatin1String(name)).setAsInteger(GetCurrentUserID());
}

qint64 idOf(DataSet& d)
{
    return d.fieldByName(QStringLiteral("id")).asInteger();
}

// Callers put no return after this call. They count on abortOperation to leave the handler, so
// that the save or delete that follows is not reached.
void warnAndAbort(const QString& key)
{
    ShowMessageDlg(TranslateText(key), mtWarning, MsgButtons::OK, 0, mbOK);
    abortOperation();
}

} // namespace

// Decides which folders cdMailGroupBeforeDelete refuses to delete. The place of a folder in the
// tree is set apart from this, by the case expression in the SQL of qrMailGroup: a code missing
// there gets 7 and sorts by name among the ordinary folders.
bool IsSystemMailGroup(int sysCode)
{
    switch (sysCode) {
    case MailGroupRoot:
    case MailGroupInbox:
    case MailGroupOutbox:
    case MailGroupSent:
    case MailGroupDrafts:
    case MailGroupDeleted:
        return true;
    default:
        return false;
    }
}

TdmEmail::TdmEmail(Connection& connection, PasswordStore* passwords, QObject* parent)
    : QObject(parent), qrMailGroup(&connection), qrMailList(&connection), qrSingleMessage(&connection),
      qrRecipients(&connection), qrContentParts(&connection), qrContentAttach(&connection),
      qrDeliveryAttach(&connection), qrDeliveryList(&connection), qrAccount(&connection),
      qrCheckDefaults(&connection), qrCurrentSent(&connection), qrSysFolderID(&connection),
      qrContactInMessage(&connection), qrCompanyInMessage(&connection), qrSaleInMessage(&connection),
      qrMailTemplate(&connection), qrMailTemplateGroup(&connection), qrTemplateContentParts(&connection),
      qrMailRules(&connection), qrMailRuleDetails(&connection), InsertFile(&connection),
      DeleteExternAttach(&connection), ResetMessageParts(&connection), ResetRecipients(&connection),
      ResetRules(&connection), ResetRuleDetail(&connection), LinkSubjByEmail(&connection), cmdUpdateDefaultAccount(&connection),
      RefreshExternAttach(&connection), RefreshIssued(&connection), DragAndDrop(&connection),
      m_connection(connection), m_passwords(passwords),
      m_sessionPasswords(std::make_unique<MemoryPasswordStore>())
{
    setObjectName(QStringLiteral("dmEmail"));
    // A store passed in stays the caller's and has to outlive this object, which keeps a plain
    // pointer to it. Only the store made here is owned.
    if (!m_passwords) {
        m_ownPasswords = std::make_unique<KeychainPasswordStore>(QStringLiteral("Vantorell CRM"));
        m_passwords = m_ownPasswords.get();
    }
    NewMailAlarmFileName = applicationFilePath(QStringLiteral("Reminder.wav"));
    BuildMacroTable();
    getMail.setObjectName(QStringLiteral("getMail"));
    tmrReaded.setObjectName(QStringLiteral("tmrReaded"));
    // The interval is in milliseconds, so five seconds. Neither timer is started here.
    tmrReaded.setInterval(5000);
    connect(&getMail, &QTimer::timeout, this, [this] { getMailTimer(); });
    connect(&tmrReaded, &QTimer::timeout, this, [this] { tmrReadedTimer(); });
    // The default picker, which ignores the list of ids it is given. Any result below 1 becomes
    // -1, so callers have a single value for "nothing chosen".
    pickContact = [](const QList<qint64>&) -> qint64 {
        const int chosen = ShowDictionary(14, nullptr, QString(), QString(), true, false, false, 0);
        return chosen >= 1 ? chosen : -1;
    };
    // The dialect supplies the SQL that differs between engines: joining strings and taking just
    // the first row.
    const SqlDialect& sql = connection.dialect();

    // The group tree: system groups first in their fixed order, then the
    // others by name; private groups only for their owner. UnRead counts the
    // unread messages the user owns and may read.
    qrMailGroup.setSql(
        QStringLiteral("select g.*, case g.SysCode when 25 then 1 when 90 then 2 when 35 then 3 when 44 then 4 "
                       "when 26 then 5 when 37 then 6 else 7 end as OrderField, "
                       "(select count(*) from cm_MailMessage m where m.group_id = g.id and m.mark in (0, 3, 5) "
                       "and m.owner_id = :user and ")
        + readRightCondition(QStringLiteral("m.id"))
        + QStringLiteral(") as UnRead from cm_MailGroup g where g.SysCode is not null "
                         "and (g.IsPrivate = 0 or (g.IsPrivate = 1 and g.Owner_id = :user)) "
                         "order by OrderField, g.Name"));

    // A message whose account was deleted stays in its list: the account is
    // joined optionally.
    tmpMailList =
        QStringLiteral("select cm_MailMessage.id, cm_MailMessage.group_id, cm_MailMessage.account_id, "
                       "cm_MailMessage.messagetype, cm_MailMessage.messagestatus, cm_MailMessage.charset, "
                       "cm_MailMessage.contenttype, cm_MailMessage.sendername, cm_MailMessage.senderaddress, "
                       "cm_MailMessage.messagesize, cm_MailMessage.messagesubject, cm_MailMessage.messagedate, "
                       "cm_MailMessage.createdate, cm_MailMessage.priority, cm_MailMessage.mark, "
                       "cm_MailMessage.files, substr(cm_MailMessage.Recipients, 1, 250) as Recipients, ")
        + sql.concat({QStringLiteral("cm_MailMessage.sendername"), QStringLiteral("'  '"),
                      QStringLiteral("cm_MailMessage.senderaddress")})
        + QStringLiteral(" as FullStyle, a.address as Account from cm_MailMessage "
                         "left join cm_MailAccount a on a.id = cm_MailMessage.account_id "
                         "where cm_MailMessage.group_id = :group and cm_MailMessage.owner_id = :user and ")
        + readRightCondition(QStringLiteral("cm_MailMessage.id"));
    // Gives the list complete SQL before OpenMailList is first called. The parameters :group and
    // :user still have to be bound before it opens.
    qrMailList.setSql(MailListSql(QString()));

    qrSingleMessage.setSql(QStringLiteral("select * from cm_MailMessage where cm_MailMessage.id = :id"));
    qrRecipients.setSql(QStringLiteral(
        "select * from cm_MailMessageRecipient where mailmessage_id = :id order by id"));
    // The isinner flag divides one table in two: 1 for the parts the message itself is made of, 0
    // for attached files. ResetMessageParts and DeleteExternAttach below each clear one side and
    // leave the other.
    qrContentParts.setSql(QStringLiteral(
        "select * from cm_MailMessagePart where (cm_MailMessagePart.isinner = 1) and message_id = :messageid "
        "order by id"));
    // Two queries share this text so that each can be open for a different message at the same
    // time.
    const QString attachments = QStringLiteral(
        "select id, message_id, filename, filecontent from cm_MailMessagePart "
        "where (cm_MailMessagePart.isinner = 0) and message_id = :messageid order by id");
    qrContentAttach.setSql(attachments);
    qrDeliveryAttach.setSql(attachments);
    // The inner joins leave out a message whose account, or whose account's contact, does not
    // exist.
    qrDeliveryList.setSql(QStringLiteral(
        "select m.* from cm_MailMessage m inner join cm_MailAccount a on a.id = m.account_id "
        "inner join cm_Contact c on c.id = a.Contact_id "
        "where (a.id = :DefAccountD) and (m.group_id = :DefFolderID) and (m.messagetype = 450) order by m.id"));
    // The optional join keeps an account without a signature template in the list; its Signature
    // is then null.
    qrAccount.setSql(QStringLiteral(
        "select a.*, t.Name as Signature from cm_MailAccount a "
        "left join cm_MailMessageTemplate t on t.id = a.Signature_id where a.Contact_id = :Contact_id order by a.id"));
    qrCheckDefaults.setSql(QStringLiteral(
        "select id from cm_MailAccount where (cm_MailAccount.isdefault = 1) and Contact_id = :Contact_id"));
    // Here :id is the id of the contact, not of the account.
    qrCurrentSent.setSql(QStringLiteral(
        "select issent from cm_MailAccount where Contact_id = :id and isdefault = 1"));
    // If several folders carry the same code, the one with the lowest id is taken each time.
    qrSysFolderID.setSql(sql.selectFirstRow(QStringLiteral("id"),
                                            QStringLiteral("from cm_MailGroup where SysCode = :scode order by id")));
    // The id in the result is that of the link row, so a save or delete through this data set
    // touches the link and not the contact.
    qrContactInMessage.setSql(QStringLiteral(
        "select c.Name as ContactName, c.isWorker as IsWorker, l.id, l.Subj_id, l.Message_id, c.Company_id, "
        "c.AccountManager_id, '1' as SingleUser from cm_ContactInMessage l "
        "inner join cm_Contact c on c.id = l.Subj_id where l.Message_id = :Message_id order by c.Name"));
    qrCompanyInMessage.setSql(QStringLiteral(
        "select l.id, l.Subj_id, l.Message_id, c.Name, c.AccountManager_id, c.WEBAddress, '1' as SingleCompany "
        "from cm_CompanyInMessage l inner join cm_Company c on c.id = l.Subj_id where l.Message_id = :MsgID "
        "order by c.Name"));
    // The sale itself must exist, but its company, state and responsible are joined optionally: a
    // sale that lacks one of them still shows, with empty names.
    qrSaleInMessage.setSql(QStringLiteral(
        "select l.id, l.Subj_id, l.Message_id, s.Name, s.Company_id, co.Name as CompanyName, s.SaleState_id, "
        "st.Name as SaleStateName, st.Color as color, s.Responsible_id, r.Name as ResponsibleName, s.Amount, "
        "s.AmountWithTax, s.Probability, s.StartDate, s.CloseByDate, s.ActualCloseDate from cm_SaleInMessage l "
        "inner join cm_Sale s on s.id = l.Subj_id left join cm_Company co on co.id = s.Company_id "
        "left join cm_SaleState st on st.id = s.SaleState_id left join cm_Contact r on r.id = s.Responsible_id "
        "where l.Message_id = :Message_id order by s.Name"));
    // Shared templates and the user's own ones. A row whose IsPrivate is null is listed for its
    // owner only, and cdMailTemplateBeforePost fills the flag at each save.
    qrMailTemplate.setSql(QStringLiteral(
        "select t.*, c.Name as OwnerName from cm_MailMessageTemplate t left join cm_Contact c on c.id = t.Owner_id "
        "where (t.IsPrivate = 0) or (t.Owner_id = :contact_id) order by t.Name"));
    qrMailTemplateGroup.setSql(QStringLiteral("select * from cm_MailMessageTemplateGroup order by id"));
    qrTemplateContentParts.setSql(QStringLiteral(
        "select * from cm_MailMessageTemplatePart where Template_id = :tid order by id"));
    // Rules come in the order they run, with the id settling equal values of execorder. The
    // optional joins keep a rule that names no folder, template or account.
    qrMailRules.setSql(QStringLiteral(
        "select r.*, g.Name as GroupName, t.Name as TemplateName, a.sendername as AccountName from cm_MailRule r "
        "left join cm_MailGroup g on g.id = r.folder_id left join cm_MailMessageTemplate t on t.id = r.template_id "
        "left join cm_MailAccount a on a.id = r.account_id where r.owner_id = :ContID "
        "order by r.execorder, r.id"));
    qrMailRuleDetails.setSql(QStringLiteral("select * from cm_MailRuleDetails where rule_id = :R_id order by id"));

    // Adds an attachment without going through a data set, so the caller has to bind FileSize
    // itself. The handlers made by partPost work it out from the content.
    InsertFile.setSql(QStringLiteral(
        "INSERT INTO cm_MailMessagePart (message_id, filename, filecontent, isinner, FileSize) "
        "VALUES (:Message_id, :FileName, :FileContent, 0, :FileSize)"));
    DeleteExternAttach.setSql(QStringLiteral(
        "DELETE FROM cm_MailMessagePart WHERE (cm_MailMessagePart.isinner = 0) AND "
        "(cm_MailMessagePart.message_id = :MsgID)"));
    ResetMessageParts.setSql(QStringLiteral(
        "DELETE FROM cm_MailMessagePart WHERE (cm_MailMessagePart.isinner = 1) AND "
        "(cm_MailMessagePart.message_id = :MessageID)"));
    ResetRecipients.setSql(QStringLiteral(
        "DELETE FROM cm_MailMessageRecipient WHERE cm_MailMessageRecipient.mailmessage_id = :MessageID"));
    ResetRules.setSql(QStringLiteral("DELETE FROM cm_MailRuleDetails WHERE rule_id = :R_ID"));
    ResetRuleDetail.setSql(QStringLiteral("DELETE FROM cm_MailRuleDetails WHERE rule_id = :R_ID AND exectype = :T"));
    // Addresses compare trimmed and without regard to case, as mail addresses do.
    LinkSubjByEmail.setSql(QStringLiteral(
        "INSERT INTO cm_ContactInMessage (Subj_id, Message_id) SELECT c.id, :msg FROM cm_Contact c "
        "WHERE (lower(trim(c.EMailAddress1)) = :email OR lower(trim(c.EMailAddress2)) = :email) "
        "AND c.id NOT IN (SELECT A.Subj_id FROM cm_ContactInMessage A WHERE A.Message_id = :msg)"));

    // qrCheckDefaults is not in this table because HasDefaultAccount reads it directly.
    const std::pair<ClientDataSet*, SqlQuery*> pairs[] = {
        {&cdMailGroup, &qrMailGroup},           {&cdMailList, &qrMailList},
        {&cdSingleMessage, &qrSingleMessage},   {&cdRecipients, &qrRecipients},
        {&cdContentParts, &qrContentParts},     {&cdContentAttach, &qrContentAttach},
        {&cdDeliveryAttach, &qrDeliveryAttach}, {&cdDeliveryList, &qrDeliveryList},
        {&cdAccount, &qrAccount},               {&cdCurrentSent, &qrCurrentSent},
        {&cdSysFolderID, &qrSysFolderID},       {&cdContactInMessage, &qrContactInMessage},
        {&cdCompanyInMessage, &qrCompanyInMessage}, {&cdSaleInMessage, &qrSaleInMessage},
        {&cdMailTemplate, &qrMailTemplate},     {&cdMailTemplateGroup, &qrMailTemplateGroup},
        {&cdTemplateContentParts, &qrTemplateContentParts}, {&cdMailRules, &qrMailRules},
        {&cdMailRuleDetails, &qrMailRuleDetails},
    };
    for (const auto& [cd, qr] : pairs)
        cd->setProvider(qr);
    const std::pair<DataSource*, ClientDataSet*> sources[] = {
        {&dsMailGroup, &cdMailGroup},       {&dsMailList, &cdMailList},
        {&dsSingleMessage, &cdSingleMessage}, {&dsRecipients, &cdRecipients},
        {&dsContentParts, &cdContentParts}, {&dsContentAttach, &cdContentAttach},
        {&dsDeliveryAttach, &cdDeliveryAttach}, {&dsDeliveryList, &cdDeliveryList},
        {&dsAccount, &cdAccount},           {&dsContactInMessage, &cdContactInMessage},
        {&dsCompanyInMessage, &cdCompanyInMessage}, {&dsSaleInMessage, &cdSaleInMessage},
        {&dsMailTemplate, &cdMailTemplate}, {&dsMailTemplateGroup, &cdMailTemplateGroup},
        {&dsTemplateContentParts, &cdTemplateContentParts}, {&dsMailRules, &cdMailRules},
        {&dsMailRuleDetails, &cdMailRuleDetails},
    };
    for (const auto& [ds, cd] : sources)
        ds->setDataSet(cd);
    // Done before anything is opened, so that the first opening already binds the user and tags
    // the fields.
    wire();
}

TdmEmail::~TdmEmail()
{
    // Destroying another instance must not clear the pointer to the one in use.
    if (dmEmail == this)
        dmEmail = nullptr;
}

// The tags are set after each opening and not once, because they sit on the fields of the opened
// result. The lambdas that capture this belong to data sets that are members, so they do not
// outlive the module.
void TdmEmail::wire()
{
    cdMailGroup.setObjectName(QStringLiteral("cdMailGroup"));
    cdMailGroup.setBeforeOpen([this](DataSet& d) { cdMailGroupBeforeOpen(d); });
    cdMailGroup.setAfterOpen([](DataSet& d) {
        // OrderField and UnRead are worked out by the query and are not stored, so they stay out
        // of this list.
        markWritten(d, {"Parent_id", "Name", "Description", "IsPrivate", "Owner_id", "SysCode", "IsRoot", "Filter",
                        "IsFiltered"});
    });
    cdMailGroup.setBeforePost([this](DataSet& d) { cdMailGroupBeforePost(d); });
    NoteWrittenTable(cdMailGroup, QStringLiteral("cm_MailGroup"));
    cdMailGroup.setBeforeDelete([this](DataSet& d) { cdMailGroupBeforeDelete(d); });

    cdMailList.setObjectName(QStringLiteral("cdMailList"));
    cdMailList.setAfterOpen([](DataSet& d) {
        // The list query cuts Recipients to 250 characters; writing that back would shorten the
        // stored text. FullStyle is built by the query and Account is joined from the accounts.
        markAllWrittenExcept(d, {"Recipients", "FullStyle", "Account"});
        // Matches the length of the substr in tmpMailList; change both together.
        d.fieldByName(QStringLiteral("Recipients")).setSize(250);
    });
    cdMailList.setBeforePost([this](DataSet& d) { cdMailListBeforePost(d); });
    NoteWrittenTable(cdMailList, QStringLiteral("cm_MailMessage"));
    cdMailList.setBeforeDelete([this](DataSet& d) { cdMailListBeforeDelete(d); });

    cdSingleMessage.setObjectName(QStringLiteral("cdSingleMessage"));
    cdSingleMessage.setAfterOpen([](DataSet& d) {
        // This query reads Recipients whole, so here the field is written, unlike in cdMailList.
        markAllWrittenExcept(d, {});
        d.fieldByName(QStringLiteral("Recipients")).setSize(2000);
    });
    cdSingleMessage.setBeforePost([this](DataSet& d) { cdSingleMessageBeforePost(d); });

    cdRecipients.setObjectName(QStringLiteral("cdRecipients"));
    cdRecipients.setAfterOpen([](DataSet& d) { markWritten(d, {"mailmessage_id", "recipttype", "emailaddress"}); });
    cdRecipients.setBeforePost([](DataSet& d) { dmModify->SaveRecord(QStringLiteral("cm_MailMessageRecipient"), d); });
    NoteWrittenTable(cdRecipients, QStringLiteral("cm_MailMessageRecipient"));

    const auto partsOpened = [](DataSet& d) {
        markAllWrittenExcept(d, {});
    };
    // Makes the save handler for one table of parts. FileSize is worked out from the content at
    // every save, so the two cannot drift apart: a null content gives 0, one of 1500 bytes gives
    // 1500. The table name is captured by value because the handler outlives this call.
    const auto partPost = [](const QString& table) {
        return [table](DataSet& d) {
            Field& content = d.fieldByName(QStringLiteral("filecontent"));
            d.fieldByName(QStringLiteral("FileSize")).setValue(content.isNull() ? 0 : content.asBytes().size());
            dmModify->SaveRecord(table, d);
        };
    };
    cdContentParts.setObjectName(QStringLiteral("cdContentParts"));
    cdContentParts.setAfterOpen(partsOpened);
    cdContentParts.setBeforePost(partPost(QStringLiteral("cm_MailMessagePart")));
    cdTemplateContentParts.setObjectName(QStringLiteral("cdTemplateContentParts"));
    cdTemplateContentParts.setAfterOpen(partsOpened);
    cdTemplateContentParts.setBeforePost(partPost(QStringLiteral("cm_MailMessageTemplatePart")));
    cdContentAttach.setObjectName(QStringLiteral("cdContentAttach"));
    cdDeliveryAttach.setObjectName(QStringLiteral("cdDeliveryAttach"));
    cdDeliveryList.setObjectName(QStringLiteral("cdDeliveryList"));
    cdCurrentSent.setObjectName(QStringLiteral("cdCurrentSent"));
    cdSysFolderID.setObjectName(QStringLiteral("cdSysFolderID"));

    cdAccount.setObjectName(QStringLiteral("cdAccount"));
    // Bound at every opening, so the list belongs to whoever is the current user at that moment.
    cdAccount.setBeforeOpen([this](DataSet&) { bindUser(qrAccount, "Contact_id"); });
    cdAccount.setAfterOpen([this](DataSet& d) {
        // Signature is joined from the template. The two saved flags are kept up by
        // SetAccountPassword in a statement of its own, and a row read earlier would overwrite
        // them with old values.
        markAllWrittenExcept(d, {"Signature", "pop3passwordsaved", "smtppasswordsaved"});
        // An optional hook, run after each opening once the fields are tagged.
        if (applyOptions)
            applyOptions();
    });
    cdAccount.setBeforePost([this](DataSet& d) { cdAccountBeforePost(d); });
    NoteWrittenTable(cdAccount, QStringLiteral("cm_MailAccount"));
    cdAccount.setBeforeDelete([this](DataSet& d) { cdAccountBeforeDelete(d); });
    cdAccount.setAfterDelete([this](DataSet& d) { cdAccountAfterDelete(d); });
    cdAccount.setAfterPost([this](DataSet& d) { cdAccountAfterPost(d); });

    // The three link tables are handled alike: two written columns and an id. The names shown
    // beside them come from other tables and are not tagged, so saving a link leaves the contact,
    // company or sale as it is. The error text is captured as a key and translated when a delete
    // runs.
    const auto links = [](ClientDataSet& cd, const char* name, const QString& table, const QString& error) {
        cd.setObjectName(QLatin1String(name));
        cd.setAfterOpen([](DataSet& d) { markWritten(d, {"Subj_id", "Message_id"}); });
        cd.setBeforePost([table](DataSet& d) { dmModify->SaveRecord(table, d); });
        NoteWrittenTable(cd, table);
        cd.setBeforeDelete([table, error](DataSet& d) { dmModify->DeleteRecord(table, d, TranslateText(error)); });
    };
    links(cdContactInMessage, "cdContactInMessage", QStringLiteral("cm_ContactInMessage"),
          QStringLiteral("msgMailCantDeleteContactInMessage"));
    links(cdCompanyInMessage, "cdCompanyInMessage", QStringLiteral("cm_CompanyInMessage"),
          QStringLiteral("msgMailCantDeleteCompanyInMessage"));
    links(cdSaleInMessage, "cdSaleInMessage", QStringLiteral("cm_SaleInMessage"),
          QStringLiteral("msgMailCantDeleteProjectInMessage"));
    // the project's dates as dates on both engines (the embedded one gives texts)
    for (const char* name : {"StartDate", "CloseByDate", "ActualCloseDate"})
        cdSaleInMessage.addField({QString::fromLatin1(name), FieldType::DateTime});

    cdMailTemplate.setObjectName(QStringLiteral("cdMailTemplate"));
    cdMailTemplate.setBeforeOpen([this](DataSet&) { bindUser(qrMailTemplate, "contact_id"); });
    cdMailTemplate.setAfterOpen([](DataSet& d) { markAllWrittenExcept(d, {"OwnerName"}); });
    cdMailTemplate.setAfterInsert([this](DataSet& d) { cdMailTemplateAfterInsert(d); });
    cdMailTemplate.setBeforePost([this](DataSet& d) { cdMailTemplateBeforePost(d); });
    NoteWrittenTable(cdMailTemplate, QStringLiteral("cm_MailMessageTemplate"));
    // The rights come first: checkTemplateRights leaves the handler when the user may not change
    // the template, and the delete is not reached.
    cdMailTemplate.setBeforeDelete([this](DataSet& d) {
        checkTemplateRights(d);
        dmModify->DeleteRecord(QStringLiteral("cm_MailMessageTemplate"), d,
                               TranslateText(QStringLiteral("msgMailCantDeleteTemplate")));
    });

    cdMailTemplateGroup.setObjectName(QStringLiteral("cdMailTemplateGroup"));
    cdMailTemplateGroup.setAfterOpen([](DataSet& d) { markAllWrittenExcept(d, {}); });
    NoteWrittenTable(cdMailTemplateGroup, QStringLiteral("cm_MailMessageTemplateGroup"));
    cdMailTemplateGroup.setBeforePost([](DataSet& d) {
        // A group saved through this data set does not become a root, whatever the row said
        // before.
        d.fieldByName(QStringLiteral("IsRoot")).setValue(0);
        dmModify->SaveRecord(QStringLiteral("cm_MailMessageTemplateGroup"), d);
    });
    cdMailTemplateGroup.setBeforeDelete([](DataSet& d) {
        dmModify->DeleteRecord(QStringLiteral("cm_MailMessageTemplateGroup"), d,
                               TranslateText(QStringLiteral("msgMailCantDeleteMailTemplateGroup")));
    });

    cdMailRules.setObjectName(QStringLiteral("cdMailRules"));
    cdMailRules.setBeforeOpen([this](DataSet&) { bindUser(qrMailRules, "ContID"); });
    cdMailRules.setAfterOpen([](DataSet& d) { markAllWrittenExcept(d, {"GroupName", "TemplateName", "AccountName"}); });
    cdMailRules.setBeforePost([this](DataSet& d) { cdMailRulesBeforePost(d); });
    NoteWrittenTable(cdMailRules, QStringLiteral("cm_MailRule"));
    cdMailRules.setBeforeDelete([](DataSet& d) {
        dmModify->DeleteRecord(QStringLiteral("cm_MailRule"), d, TranslateText(QStringLiteral("msgMailCantDeleteMailRule")));
    });
    cdMailRuleDetails.setObjectName(QStringLiteral("cdMailRuleDetails"));
    cdMailRuleDetails.setAfterOpen([](DataSet& d) { markAllWrittenExcept(d, {}); });
    cdMailRuleDetails.setBeforePost([](DataSet& d) { dmModify->SaveRecord(QStringLiteral("cm_MailRuleDetails"), d); });
    NoteWrittenTable(cdMailRuleDetails, QStringLiteral("cm_MailRuleDetails"));
}

// Puts the filter in parentheses after the fixed conditions and the sort order last, which is why
// tmpMailList has to end inside its where clause. A blank filter adds nothing, as an empty "AND
// ()" would be a syntax error. Messages with the same date are ordered by id, highest first, so
// their order stays the same from one opening to the next.
QString TdmEmail::MailListSql(const QString& filterText) const
{
    QString sql = tmpMailList;
    if (!filterText.trimmed().isEmpty())
        sql += QStringLiteral(" AND (") + filterText + u')';
    return sql + QStringLiteral(" order by cm_MailMessage.messagedate desc, cm_MailMessage.id desc");
}

// For a filter that has no parameters of its own; an empty text lists the whole folder.
void TdmEmail::OpenMailList(qint64 groupId, const QString& filterText)
{
    OpenMailList(groupId, TSQLBoundText{filterText, {}});
}

void TdmEmail::OpenMailList(qint64 groupId, const TSQLBoundText& filter,
                            const std::function<void(SqlQuery&)>& BeforeOpen)
{
    // Closed first, because the query below gets new text and new parameters; the opening at the
    // end then reads the new list.
    cdMailList.close();
    // the owner and rights restriction stays outside the filter's own
    // parentheses: an "or" in the filter cannot widen it
    qrMailList.setSql(MailListSql(filter.Text));
    // Binding has to follow setSql, since the filter's parameters exist only in the new text. The
    // filter's values go first, so the folder and the user set below hold even if a filter uses
    // the same names.
    BindSQLParams(qrMailList, filter.Params);
    qrMailList.paramByName(QStringLiteral("group")).setAsInteger(groupId);
    bindUser(qrMailList, "user");
    // Called when everything else is bound, just before the query is opened.
    if (BeforeOpen)
        BeforeOpen(qrMailList);
    cdMailList.open();
}

void TdmEmail::cdMailGroupBeforeOpen(DataSet&)
{
    // One value serves three places in the statement: the owner of the unread messages, the read
    // right on them, and the owner of private groups.
    bindUser(qrMailGroup, "user");
}

void TdmEmail::checkGroupOwner(DataSet& d)
{
    // Groups are shared in one tree: another user's public group is his to
    // rename, move or delete, not everyone's.
    if (IsCurrentUserAdmin())
        return;
    const Field& owner = d.fieldByName(QStringLiteral("Owner_id"));
    // During an edit the owner as it was read counts, not the one now in the row; otherwise
    // setting Owner_id to oneself would pass the check. Outside an edit, as in a delete, the
    // current value is the one read.
    const QVariant storedOwner = d.state() == DataSet::State::Edit ? owner.oldValue() : owner.value();
    // A group without an owner belongs to no user, so only administrators get past this point.
    if (storedOwner.isNull() || storedOwner.toLongLong() != GetCurrentUserID())
        warnAndAbort(QStringLiteral("msgMailOnlyOwnerChangesGroup"));
}

void TdmEmail::cdMailGroupBeforePost(DataSet& d)
{
    Field& parent = d.fieldByName(QStringLiteral("Parent_id"));
    if (!parent.isNull() && parent.asInteger() <= 0)
        parent.setValue(QVariant()); // "no parent" is Null, never a 0 the foreign key refuses
    if (d.state() == DataSet::State::Insert) {
        // A new group is private to its maker, administrators included, whatever the row held.
        d.fieldByName(QStringLiteral("IsPrivate")).setValue(1);
        d.fieldByName(QStringLiteral("Owner_id")).setValue(GetCurrentUserID());
    } else {
        checkGroupOwner(d);
        // who owns a group and who sees it are settled when it is made
        for (const char* name : {"IsPrivate", "Owner_id", "SysCode", "IsRoot"}) {
            Field& f = d.fieldByName(QLatin1String(name));
            // A change to one of these fields is quietly undone, not refused, and the rest of the
            // edit is still saved.
            if (f.isModified())
                f.setValue(f.oldValue());
        }
    }
    dmModify->SaveRecord(QStringLiteral("cm_mailgroup"), d);
}

// Empties a group into the Deleted folder. It starts no transaction itself: the caller holds one,
// so that both updates take effect together.
void TdmEmail::moveGroupContentToDeleted(qint64 groupId)
{
    // A negative id means there is no Deleted folder, and equal ids mean the group is that folder,
    // whose content would move into itself. Both raise an Error, which the caller turns into a
    // warning.
    const qint64 deleted = GetSystemFolderId(MailGroupDeleted);
    if (deleted < 0 || deleted == groupId)
        throw Error(TranslateText(QStringLiteral("msgMailCantDeleteMailGroup")));
    SqlQuery move(&m_connection);
    move.setSql(QStringLiteral("update cm_MailMessage set group_id = :deleted where group_id = :grp"));
    move.paramByName(QStringLiteral("deleted")).setAsInteger(deleted);
    move.paramByName(QStringLiteral("grp")).setAsInteger(groupId);
    move.execSql();
    // Only direct subgroups get a new parent; deeper ones stay where they are. If 11 lies in 10
    // and 12 in 11, deleting 10 puts 11 under Deleted and leaves 12 in 11.
    move.setSql(QStringLiteral("update cm_MailGroup set Parent_id = :deleted where Parent_id = :grp"));
    move.paramByName(QStringLiteral("deleted")).setAsInteger(deleted);
    move.paramByName(QStringLiteral("grp")).setAsInteger(groupId);
    move.execSql();
}

void TdmEmail::cdMailGroupBeforeDelete(DataSet& d)
{
    const Field& sysCode = d.fieldByName(QStringLiteral("SysCode"));
    // Comes before the owner check, which lets administrators pass: system folders are refused to
    // them as well.
    if (!sysCode.isNull() && IsSystemMailGroup(int(sysCode.asInteger())))
        warnAndAbort(QStringLiteral("msgMailCantDeleteSystemGroup"));
    checkGroupOwner(d);
    // The group's messages and subgroups go to Deleted with it, or not at all.
    Transaction transaction(m_connection);
    // On failure the handler is left before the commit, so the moves made so far are not kept.
    try {
        moveGroupContentToDeleted(idOf(d));
    } catch (const Error&) {
        warnAndAbort(QStringLiteral("msgMailCantDeleteMailGroup"));
    }
    // Comes after the moves, when no message or subgroup refers to the group by group_id or
    // Parent_id any more.
    dmModify->DeleteRecord(QStringLiteral("cm_mailgroup"), d, TranslateText(QStringLiteral("msgMailCantDeleteMailGroup")));
    transaction.commit();
}

void TdmEmail::cdMailListBeforePost(DataSet& d)
{
    dmModify->SaveRecord(QStringLiteral("cm_MailMessage"), d);
}

void TdmEmail::cdMailListBeforeDelete(DataSet& d)
{
    dmModify->DeleteRecord(QStringLiteral("cm_mailmessage"), d, TranslateText(QStringLiteral("msgMailCantDeleteMailMessage")));
}

void TdmEmail::cdSingleMessageBeforePost(DataSet& d)
{
    const bool inserting = d.state() == DataSet::State::Insert;
    if (inserting)
        d.fieldByName(QStringLiteral("owner_id")).setValue(GetCurrentUserID());
    // Tested before anything is written. The mail list asks for a read right besides ownership, so
    // a message stored without its first rights would not show even to its owner.
    if (inserting && !dmAdmin)
        throw Error(QStringLiteral("The rights module has not been created"));
    // the row and its first rights are one piece of work: written within the
    // row's own transaction rather than one more nested around it (a stored
    // message is on the receiving run's hot path)
    TdmModify::AlsoWriteCallback firstRights;
    if (inserting) {
        // The id is read inside the callback because a new row has one only when it has been
        // stored. An edited message gets no callback, and its rights stay as they are.
        firstRights = [&d] {
            // the user's own right and the user's default rights; a message
            // has no responsible
            dmAdmin->SetRightsAfterPost(true, kMessageRights, idOf(d), 0, MailRightsDataType, 0);
        };
    }
    dmModify->SaveRecord(QStringLiteral("cm_MailMessage"), d, {}, firstRights);
}

// Reads the flag from the table, not from the open row, which may be out of date. A missing row
// and a null both count as 0.
qint64 TdmEmail::storedDefaultFlag(qint64 accountId) const
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select isdefault from cm_MailAccount where id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(accountId);
    q.open();
    return q.isEmpty() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
}

void TdmEmail::cdAccountBeforePost(DataSet& d)
{
    // Whatever the row says, an account is saved as the current user's.
    d.fieldByName(QStringLiteral("Contact_id")).setValue(GetCurrentUserID());
    Field& isDefault = d.fieldByName(QStringLiteral("isdefault"));
    const bool inserting = d.state() == DataSet::State::Insert;
    // Only a default the user set now takes it from the other accounts. A
    // row read before another account became the default still says 1: the
    // stored flag is written back instead of the stale one.
    const bool madeDefault = isDefault.asInteger() == 1 && (inserting || isDefault.isModified());
    // Example: account 7 was read as the default, then account 9 took over. Renaming 7 leaves its
    // flag unmodified at 1, the table says 0, and 0 is what gets written.
    if (!madeDefault && !inserting)
        isDefault.setValue(storedDefaultFlag(idOf(d)));
    // the other accounts' flags go with the row, in its own transaction (none
    // stays open while the writer asks about a row changed meanwhile)
    dmModify->SaveRecord(QStringLiteral("cm_MailAccount"), d, {}, [this, &d, &isDefault, madeDefault] {
        // LastPostedAccountId hands this id to the accounts dictionary, which needs it to store
        // the passwords of a new account.
        m_lastPostedAccountId = idOf(d);
        // Called even when the user did not ask for the default: it then gives the flag to this
        // account if the user has no default at all.
        SetDefaultAccount(idOf(d), madeDefault);
        if (!madeDefault)
            isDefault.setValue(storedDefaultFlag(idOf(d))); // the user's only account became the default
    });
}

void TdmEmail::cdAccountBeforeDelete(DataSet& d)
{
    // Noted now, because after the delete the cursor stands on another row or on none.
    m_deletedAccountId = idOf(d);
    dmModify->DeleteRecord(QStringLiteral("cm_MailAccount"), d, TranslateText(QStringLiteral("msgMailCantDeleteAccount")));
}

void TdmEmail::cdAccountAfterDelete(DataSet& d)
{
    // The passwords go only after the row is gone, so an account whose delete was refused keeps
    // them.
    if (m_deletedAccountId > 0)
        ForgetAccountPasswords(m_deletedAccountId);
    m_deletedAccountId = 0;
    // When the default account was deleted, the last one in the list takes its place. Its post
    // runs cdAccountBeforePost, which sees a changed flag of 1 and treats it like a default the
    // user set. With no accounts left there is nothing to choose and only the lists are refreshed.
    if (!HasDefaultAccount() && !d.isEmpty()) {
        d.last();
        AutoEdit change(d);
        d.fieldByName(QStringLiteral("isdefault")).setValue(1);
        change.post(); // its AfterPost shows the new default everywhere
        return;
    }
    RefreshAccountLists();
}

void TdmEmail::cdAccountAfterPost(DataSet&)
{
    // a new default took the flag from rows that still show it
    RefreshAccountLists();
}

void TdmEmail::cdMailTemplateAfterInsert(DataSet& d)
{
    // A new template goes into the group the cursor stands on. If the groups are not open or there
    // are none, Group_id is left as it is.
    if (cdMailTemplateGroup.isActive() && !cdMailTemplateGroup.isEmpty())
        d.fieldByName(QStringLiteral("Group_id")).setValue(cdMailTemplateGroup.fieldByName(QStringLiteral("id")).value());
    d.fieldByName(QStringLiteral("Owner_id")).setValue(GetCurrentUserID());
}

void TdmEmail::checkTemplateRights(DataSet& d)
{
    // Only administrators change shared templates, however the row is
    // written (the dictionary's buttons, a script, the automation connector).
    if (IsCurrentUserAdmin() || d.state() == DataSet::State::Insert)
        return;
    // The table is asked and not the row, because the edit being checked may already have changed
    // IsPrivate or Owner_id there.
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select IsPrivate, Owner_id from cm_MailMessageTemplate where id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(idOf(d));
    q.open();
    if (q.isEmpty())
        return; // a new row of a copy, or one deleted meanwhile
    const bool isPrivate = q.fieldByName(QStringLiteral("IsPrivate")).asInteger() != 0;
    const Field& owner = q.fieldByName(QStringLiteral("Owner_id"));
    // Both conditions must hold: the template is private and it is the user's own. One without an
    // owner is refused.
    if (!isPrivate || owner.isNull() || owner.asInteger() != GetCurrentUserID())
        warnAndAbort(QStringLiteral("msgMailOnlyPrivateTemplates"));
}

void TdmEmail::cdMailTemplateBeforePost(DataSet& d)
{
    checkTemplateRights(d);
    Field& isPrivate = d.fieldByName(QStringLiteral("IsPrivate"));
    if (!IsCurrentUserAdmin())
        isPrivate.setValue(1); // whatever a user saves is his own
    else if (isPrivate.isNull())
        isPrivate.setValue(0);
    // The template editor supplies the body through this hook. When it is not set, as in a save
    // from elsewhere, Content keeps what the row holds.
    if (editors.templateContent)
        d.fieldByName(QStringLiteral("Content")).setValue(editors.templateContent(d).toUtf8());
    // the row and its parts are stored together or not at all, in the row's
    // own transaction
    TdmModify::AlsoWriteCallback parts;
    // The parts refer to the template by its id, which a new row has only by the time the callback
    // runs.
    if (editors.storeTemplateParts)
        parts = [this, &d] { editors.storeTemplateParts(idOf(d)); };
    dmModify->SaveRecord(QStringLiteral("cm_MailMessageTemplate"), d, {}, parts);
}

void TdmEmail::cdMailRulesBeforePost(DataSet& d)
{
    if (d.state() == DataSet::State::Insert) {
        d.fieldByName(QStringLiteral("owner_id")).setValue(GetCurrentUserID());
        // a new rule runs after the user's others, on every engine (an empty
        // order would sort first on one and last on another)
        SqlQuery q(&m_connection);
        q.setSql(QStringLiteral("select max(execorder) from cm_MailRule where owner_id = :user"));
        q.paramByName(QStringLiteral("user")).setAsInteger(GetCurrentUserID());
        q.open();
        // Without any rules max gives null, which counts as 0, so the first rule gets 1. If the
        // highest order is 4, the new rule gets 5.
        const qint64 highest = q.isEmpty() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
        d.fieldByName(QStringLiteral("execorder")).setValue(highest + 1);
    }
    // the rule and its details are stored together or not at all, in the
    // rule's own transaction
    TdmModify::AlsoWriteCallback details;
    // Details are written only when they are marked as pending. If the save throws, the reset at
    // the end is not reached and the mark stays, so a second try writes them too.
    if (editors.storeRuleDetails && RuleDetailsPending)
        details = [this, &d] { editors.storeRuleDetails(idOf(d)); };
    dmModify->SaveRecord(QStringLiteral("cm_MailRule"), d, {}, details);
    // stored: a later post of this row (the order dialog, a script) must not
    // write the details again from what the editor showed then
    RuleDetailsPending = false;
}

// Returns -1 when no folder has the code, which moveGroupContentToDeleted tests for. The data set
// is closed before and after, so each call reads the table afresh.
qint64 TdmEmail::GetSystemFolderId(int sysCode)
{
    cdSysFolderID.close();
    qrSysFolderID.paramByName(QStringLiteral("scode")).setAsInteger(sysCode);
    cdSysFolderID.open();
    const qint64 id = cdSysFolderID.isEmpty() ? -1 : cdSysFolderID.fieldByName(QStringLiteral("id")).asInteger();
    cdSysFolderID.close();
    return id;
}

// Returns -1 both for an unknown message and for one that has no folder.
qint64 TdmEmail::GetMessageGroupId(qint64 messageId) const
{
    SqlQuery q(&m_connection);
    q.setSql(QStringLiteral("select group_id from cm_MailMessage where id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(messageId);
    q.open();
    return q.isEmpty() || q.field(0).isNull() ? -1 : q.field(0).asInteger();
}

// The query is kept between calls but closed after each one, so the answer comes from the table
// and not from an earlier result.
bool TdmEmail::HasDefaultAccount()
{
    qrCheckDefaults.close();
    bindUser(qrCheckDefaults, "Contact_id");
    qrCheckDefaults.open();
    const bool has = !qrCheckDefaults.isEmpty();
    qrCheckDefaults.close();
    return has;
}

// With makeDefault the flag moves to this account. Without it the account gets the flag only if
// the user has no default yet, as with his first account; otherwise nothing changes.
void TdmEmail::SetDefaultAccount(qint64 accountId, bool makeDefault)
{
    if (makeDefault) {
        // Clears the flag on all of the user's accounts, this one included, before the second
        // update sets it on one, so he has at most one default. With accounts 1, 2 and 3 and 2
        // chosen, all go to 0 and then 2 goes to 1.
        cmdUpdateDefaultAccount.setSql(QStringLiteral("update cm_MailAccount set isdefault = 0 where contact_id = :cont_id "));
        bindUser(cmdUpdateDefaultAccount, "cont_id");
        cmdUpdateDefaultAccount.execSql();
    } else if (HasDefaultAccount()) {
        return;
    }
    // only an account of the current user can become his default
    cmdUpdateDefaultAccount.setSql(
        QStringLiteral("update cm_MailAccount set isdefault = 1 where id = :acnt_id and contact_id = :cont_id"));
    cmdUpdateDefaultAccount.paramByName(QStringLiteral("acnt_id")).setAsInteger(accountId);
    bindUser(cmdUpdateDefaultAccount, "cont_id");
    cmdUpdateDefaultAccount.execSql();
    if (!cdAccount.isEditing()) // a post refreshes the lists once it is stored
        RefreshAccountLists();
}

// A database error is shown to the user and answered as not registered.
bool TdmEmail::IsMessageRegistered(const QString& serverMessageId) const
{
    try {
        SqlQuery q(&m_connection);
        q.setSql(QStringLiteral("select count(*) as Cnt from cm_ReceivedMail where ServerMessage_id = :sid"));
        q.paramByName(QStringLiteral("sid")).setAsString(serverMessageId);
        q.open();
        return q.fieldByName(QStringLiteral("Cnt")).asInteger() > 0;
    } catch (const std::exception& e) {
        ShowMessageDlg(QStringLiteral("%1:%2%3").arg(TranslateText(QStringLiteral("Error searching e-mail message")),
                                                     QStringLiteral("\r\n"), QString::fromUtf8(e.what())),
                       mtError, MsgButtons::OK, 0, mbOK);
        return false;
    }
}

// The statement stays in m_keptStatements and may be run again for the same text, so bind its
// parameters before each run.
SqlQuery& TdmEmail::KeptStatement(const QString& sql)
{
    return m_keptStatements.statement(m_connection, sql);
}

// Returns how many rows went in: 1 for a new id, 0 for one already registered, which is not an
// error. An empty id is not stored, or all messages without an id would count as one and the same.
// Database errors go on to the caller.
ChangedRows TdmEmail::AddToReceivedRegister(const QString& serverMessageId)
{
    if (serverMessageId.isEmpty())
        return 0;
    // one statement: storing a message is on the receiving run's hot path.
    // The unique index finds a duplicate as the row goes in: no lookup of
    // its own, whose plan a server may have made while the register was
    // small and keep as a scan of the whole register for the session, and
    // no read of its own table that the engine would copy aside first
    SqlQuery& q = KeptStatement(QStringLiteral("insert into cm_ReceivedMail (ServerMessage_id) values (:sid) "
                                               "on conflict (ServerMessage_id) do nothing"));
    q.paramByName(QStringLiteral("sid")).setAsString(serverMessageId);
    return q.execSql();
}

// For callers that want errors shown and not thrown. The result is true for an id registered
// earlier and for an empty one too, as neither raises an error.
bool TdmEmail::RegisterReceivedMessage(const QString& serverMessageId)
{
    try {
        AddToReceivedRegister(serverMessageId);
        return true;
    } catch (const std::exception& e) {
        ShowMessageDlg(QStringLiteral("%1:%2%3").arg(TranslateText(QStringLiteral("Error registering e-mail message")),
                                                     QStringLiteral("\r\n"), QString::fromUtf8(e.what())),
                       mtError, MsgButtons::OK, 0, mbOK);
        return false;
    }
}

// Saved passwords are found again by this text, so a change of format would leave those already
// stored out of reach. The POP3 password of account 12 is kept under mail-account/12/pop3.
QString TdmEmail::PasswordKey(qint64 accountId, MailPasswordKind kind)
{
    return QStringLiteral("mail-account/%1/%2")
        .arg(accountId)
        .arg(kind == MailPasswordKind::Pop3 ? QStringLiteral("pop3") : QStringLiteral("smtp"));
}

// Stores one password, or removes it when the text is empty, and brings the account's saved flag
// in line. Returns false when the password was accepted but is not kept beyond the session, which
// lets the caller tell the user.
bool TdmEmail::SetAccountPassword(qint64 accountId, MailPasswordKind kind, const QString& password)
{
    SqlQuery own(&m_connection);
    own.setSql(QStringLiteral("select count(*) from cm_MailAccount where id = :id and Contact_id = :user"));
    own.paramByName(QStringLiteral("id")).setAsInteger(accountId);
    bindUser(own, "user");
    own.open();
    // An account of another user gets the same error as an id that does not exist.
    if (own.field(0).asInteger() != 1)
        throw Error(TranslateText(QStringLiteral("msgMailAccountNotFound"), accountId));

    const QString key = PasswordKey(accountId, kind);
    bool saved = false;
    if (password.isEmpty()) {
        m_passwords->remove(key);
        m_sessionPasswords->remove(key);
    } else {
        // The session copy goes only once the write has succeeded. AccountPassword looks there
        // first, so an old copy would hide the new password. Only an unavailable store leads to
        // keeping the password in memory; other errors leave the method before the flag is
        // changed.
        try {
            m_passwords->write(key, password);
            saved = m_passwords->isPersistent();
            m_sessionPasswords->remove(key);
        } catch (const PasswordStoreUnavailable&) {
            m_sessionPasswords->write(key, password);
        }
    }
    SqlQuery update(&m_connection);
    // A column name cannot be a parameter, so it is picked from two fixed ones. The flag becomes 0
    // both for a removed password and for one kept just in memory.
    update.setSql(QStringLiteral("update cm_MailAccount set ")
                  + (kind == MailPasswordKind::Pop3 ? QStringLiteral("pop3passwordsaved") : QStringLiteral("smtppasswordsaved"))
                  + QStringLiteral(" = :saved where id = :id"));
    update.paramByName(QStringLiteral("saved")).setAsInteger(saved ? 1 : 0);
    update.paramByName(QStringLiteral("id")).setAsInteger(accountId);
    update.execSql();
    return saved || password.isEmpty();
}

std::optional<QString> TdmEmail::AccountPassword(qint64 accountId, MailPasswordKind kind)
{
    const QString key = PasswordKey(accountId, kind);
    // A password given for this session takes precedence over a saved one.
    if (auto session = m_sessionPasswords->read(key))
        return session;
    return m_passwords->read(key);
}

// Leaves the saved password and the saved flag alone; until it is forgotten, AccountPassword
// returns this one instead.
void TdmEmail::RememberSessionPassword(qint64 accountId, MailPasswordKind kind, const QString& password)
{
    m_sessionPasswords->write(PasswordKey(accountId, kind), password);
}

// Afterwards AccountPassword goes back to the saved password, if there is one.
void TdmEmail::ForgetSessionPassword(qint64 accountId, MailPasswordKind kind)
{
    m_sessionPasswords->remove(PasswordKey(accountId, kind));
}

// Works from the id alone, as the row is already gone when cdAccountAfterDelete calls it. Both
// kinds are removed from both stores, since either store may hold them.
void TdmEmail::ForgetAccountPasswords(qint64 accountId)
{
    for (MailPasswordKind kind : {MailPasswordKind::Pop3, MailPasswordKind::Smtp}) {
        const QString key = PasswordKey(accountId, kind);
        m_sessionPasswords->remove(key);
        m_passwords->remove(key);
    }
}

} // namespace vcrm

#include "moc_TdmEmail.cpp"
