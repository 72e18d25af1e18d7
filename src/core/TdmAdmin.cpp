/*
 * Reads, adds and changes the rows that say which contact or group may read or write a record, and
 * decides which rows a saved record receives. Every routine that works on a rights table first
 * passes its name through CheckedRightsTable, then runs a short-lived or kept statement on the
 * connection dmConnection owns. A level is computed from the largest flags found, so several rows
 * for one contact add up instead of competing. Around a save the order matters:
 * AskRightsBeforeSave runs before the transaction and leaves its answer in m_asked, and
 * SetRightsAfterPost picks it up inside the transaction. The two user lists are separate from this
 * and take their connection and user only when they open.
 */
#include "core/TdmAdmin.h"

#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmAddInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlDialect.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <utility>

namespace vcrm {

TdmAdmin* dmAdmin = nullptr;

namespace {

// The third column doubles as the sort key: groups bring their IsPrivate (0 or 1) and workers a
// fixed 2, so workers come after both kinds of group. COALESCE keeps a group whose IsRoot is NULL,
// which a plain comparison with 1 would drop. The column names of the whole union come from its
// first select, so ORDER BY depends on the aliases there.
const char kAdmUserAndGroupSql[] =
    "SELECT cm_Group.id AS ID, cm_Group.Name AS Name, '0' AS isUser, cm_Group.IsPrivate AS ImageIndex\r\n"
    "FROM cm_Group\r\n"
    "WHERE (COALESCE(cm_Group.IsRoot, 0) <> 1) AND ((cm_Group.IsPrivate = 0) OR\r\n"
    "  (cm_Group.Owner_id = :Contact_id)) AND ((cm_Group.IsFiltered IS NULL) OR (cm_Group.IsFiltered = 0))\r\n"
    "UNION\r\n"
    "SELECT cm_Contact.id, cm_Contact.Name, '1', 2\r\n"
    "FROM cm_Contact\r\n"
    "WHERE cm_Contact.isWorker = 1\r\n"
    "ORDER BY ImageIndex, Name";

const char kAdmUserSql[] =
    "SELECT cm_Contact.Company_id, cm_Contact.isAdmin, cm_Contact.EMailAddress1, cm_Contact.EMailAddress2,\r\n"
    "       cm_Contact.id AS ID, cm_Contact.Name\r\n"
    "FROM cm_Contact\r\n"
    "WHERE cm_Contact.isWorker = 1\r\n"
    "ORDER BY cm_Contact.Name";

// A work statement on the shared connection, run and dropped at once.
struct WorkQuery
{
    // The text is set here, before any bind, because bind looks parameters up by name in it. The
    // query keeps a pointer to the connection, which must outlive it.
    explicit WorkQuery(Connection& connection, const QString& sql) : query(&connection) { query.setSql(sql); }
    WorkQuery& bind(const QString& name, const QVariant& value)
    {
        query.paramByName(name).setValue(value);
        return *this;
    }
    SqlQuery query;
};

// Expects the two MAX columns of GetRights or GetDirectRights. Such a select returns one row even
// when nothing matched, with NULL in both columns, so that case goes through the tests below
// rather than through isEmpty. The flags may come from different rows: one row with 1/0 and
// another with 0/1 give 1 + 2 = 3, kRightReadWrite.
int levelOf(SqlQuery& query)
{
    query.open();
    if (query.isEmpty())
        return kRightNone;
    // only a 1 grants: a row with any other value widens nothing
    const bool read = query.fieldByName(QStringLiteral("CanRead")).asInteger() >= 1;
    const bool write = query.fieldByName(QStringLiteral("CanWrite")).asInteger() >= 1;
    return (read ? kRightRead : 0) + (write ? kRightWrite : 0);
}

// Brings an absent id, whether invalid or Null, to one form, an invalid QVariant, for which
// isNull() is true as well. Zero is an id here and stays 0, so callers that must refuse it test
// for it themselves.
QVariant idOrNull(const QVariant& value)
{
    return value.isValid() && !value.isNull() ? QVariant(value.toLongLong()) : QVariant();
}

// The select of the user's default rights copied to a new record, limited to
// a section (:DataType) and a type (:Subj_Type) when they are given. The new
// id is cast so that an engine that types parameters from their use sees an
// integer in the select list too.
QString defaultRightsSelect(int DataType, int SubjType)
{
    // The column order must match the INSERT lists of CopyDefaultRights and InsertNewRecordRights.
    // In this table Subj_id holds the user the defaults belong to, not a record, hence the
    // separate :User_id. The two optional conditions add parameters, so a caller must bind them
    // under the same tests for 0.
    QString sql = QStringLiteral("SELECT CAST(:Subj_id AS INTEGER), Group_id, Contact_id, CanRead, CanWrite\r\n"
                                 "FROM cm_admDefaultRight\r\n"
                                 "WHERE (Subj_id = :User_id)");
    if (DataType != 0)
        sql += QStringLiteral(" AND (DataType = :DataType)");
    if (SubjType != 0)
        sql += QStringLiteral(" AND (Subj_Type = :Subj_Type)");
    return sql;
}

} // namespace

// Returns the program's own spelling instead of the caller's text, so only known names are put
// into SQL. "CM_ADMDEFAULTRIGHT", for example, comes back as "cm_admDefaultRight".
QString CheckedRightsTable(const QString& TableName)
{
    for (const char* extra : {kDefaultRightsTable, "cm_admAddInfoTypeRight"}) {
        if (TableName.compare(QLatin1String(extra), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(extra);
    }
    for (const TSectionInfo& section : Sections) {
        // Sections without a rights table are passed over; otherwise an empty TableName would
        // match one of them instead of ending in the error.
        if (!section.RightsTable.isEmpty() && TableName.compare(section.RightsTable, Qt::CaseInsensitive) == 0)
            return section.RightsTable;
    }
    throw Error(TranslateText(QStringLiteral("Unknown rights table")) + QStringLiteral(": ") + TableName);
}

TdmAdmin::TdmAdmin(QObject* parent)
    : QObject(parent)
    , m_qrAdmUserAndGroup(new SqlQuery(this))
    , m_qrAdmUser(new SqlQuery(this))
{
    setObjectName(QStringLiteral("dmAdmin"));
    m_qrAdmUserAndGroup->setObjectName(QStringLiteral("qrAdmUserAndGroup"));
    m_qrAdmUserAndGroup->setSql(QString::fromLatin1(kAdmUserAndGroupSql));
    m_qrAdmUser->setObjectName(QStringLiteral("qrAdmUser"));
    m_qrAdmUser->setSql(QString::fromLatin1(kAdmUserSql));
    for (SqlQuery* list : {m_qrAdmUserAndGroup, m_qrAdmUser}) {
        // Connection and user are set at each opening, not in the constructor, so this object can
        // be created before dmConnection exists and before the user is known. The hook serves both
        // lists, and opening either one sets Contact_id on the group list, the only one with that
        // parameter.
        list->setBeforeOpen([this](DataSet& d) {
            static_cast<SqlQuery&>(d).setConnection(&connection());
            m_qrAdmUserAndGroup->paramByName(QStringLiteral("Contact_id")).setAsInteger(CurrentUserID);
        });
    }
}

TdmAdmin::~TdmAdmin() = default;

Connection& TdmAdmin::connection() const
{
    // Looked up on every call and never stored, so the routines follow whatever dmConnection
    // points to at that moment.
    if (!dmConnection)
        throw Error(QStringLiteral("The rights module has no database connection"));
    return dmConnection->ADOConnection();
}

void TdmAdmin::RegisterLookups()
{
    if (!DatasetsChangeTimes || !dmMain)
        return;
    DatasetsChangeTimes->RegisterLookup(&dmMain->cdContact(), m_qrAdmUserAndGroup);
    DatasetsChangeTimes->RegisterLookup(&dmMain->cdCompany(), m_qrAdmUser);
}

void TdmAdmin::RefreshUserLists()
{
    for (SqlQuery* list : {m_qrAdmUserAndGroup, m_qrAdmUser}) {
        // Without the change times nothing can tell whether a list is out of date, so both are
        // read again each time.
        if (DatasetsChangeTimes)
            DatasetsChangeTimes->RefreshIfChanged(list);
        else {
            list->close();
            list->open();
        }
    }
}

void TdmAdmin::RereadUserLists()
{
    for (SqlQuery* list : {m_qrAdmUserAndGroup, m_qrAdmUser}) {
        // A closed list is not active, so it passes this test and gets opened below.
        if (list->isActive() && list->state() != DataSet::State::Browse)
            continue;
        list->close();
        list->open();
    }
}

int TdmAdmin::GetRights(const QString& TableName, qint64 SubjId, qint64 ContactId) const
{
    // The name is checked before the administrator shortcut, so an unknown table throws for
    // administrators too. The shortcut covers only the current user; for any other contact,
    // administrator or not, the rows decide.
    const QString t = CheckedRightsTable(TableName);
    if (ContactId == CurrentUserID && CurrentUserIsAdmin)
        return kRightReadWrite;
    WorkQuery q(connection(),
                QStringLiteral("SELECT MAX(%1.CanRead) AS CanRead, MAX(%1.CanWrite) AS CanWrite\r\n"
                               "FROM %1\r\n"
                               "WHERE (%1.Subj_id = :Subj_id)\r\n"
                               "  AND ((%1.Contact_id = :Contact_id)\r\n"
                               "    OR (%1.Group_id IN (SELECT cm_ContactInGroup.Group_id\r\n"
                               "                        FROM cm_ContactInGroup\r\n"
                               "                        WHERE cm_ContactInGroup.Contact_id = :Contact_id)))")
                    .arg(t));
    q.bind(QStringLiteral("Subj_id"), SubjId).bind(QStringLiteral("Contact_id"), ContactId);
    return levelOf(q.query);
}

void TdmAdmin::HoldRights(const QString& TableName, qint64 SubjId, qint64 ContactId) const
{
    const QString t = CheckedRightsTable(TableName);
    // The name has already been checked, so a wrong one throws on a file database as well.
    if (!connection().dialect().isServer())
        return;
    // the rows written by the change are held for writing, the memberships
    // only against their removal
    WorkQuery rights(connection(), QStringLiteral("SELECT id FROM %1 WHERE Subj_id = :Subj_id FOR UPDATE").arg(t));
    rights.bind(QStringLiteral("Subj_id"), SubjId);
    // Opening the select is what takes the locks; its rows are not looked at. The locks belong to
    // the transaction and outlast this query object, so calling this outside a transaction would
    // hold nothing for the caller.
    rights.query.open();
    WorkQuery groups(connection(), QStringLiteral("SELECT Group_id FROM cm_ContactInGroup "
                                                  "WHERE Contact_id = :Contact_id FOR SHARE"));
    groups.bind(QStringLiteral("Contact_id"), ContactId);
    groups.query.open();
}

// GrantAtLeast uses this to tell a row of the contact's own from access through a group. The
// result is kRightNone both when he has no row and when his rows grant nothing.
int TdmAdmin::GetDirectRights(const QString& TableName, qint64 SubjId, qint64 ContactId) const
{
    const QString t = CheckedRightsTable(TableName);
    WorkQuery q(connection(), QStringLiteral("SELECT MAX(%1.CanRead) AS CanRead, MAX(%1.CanWrite) AS CanWrite\r\n"
                                             "FROM %1\r\n"
                                             "WHERE (%1.Subj_id = :Subj_id) AND (%1.Contact_id = :Contact_id)")
                                  .arg(t));
    q.bind(QStringLiteral("Subj_id"), SubjId).bind(QStringLiteral("Contact_id"), ContactId);
    return levelOf(q.query);
}

void TdmAdmin::InsertRight(const QString& TableName, qint64 SubjId, const QVariant& GroupId,
                           const QVariant& ContactId, bool CanRead, bool CanWrite, int DataType, int SubjType) const
{
    const QVariant group = idOrNull(GroupId);
    const QVariant contact = idOrNull(ContactId);
    // These two exits come before the table name is checked, so a call with nobody to grant to
    // returns quietly whatever the name.
    if (group.isNull() && contact.isNull())
        return;
    // A Null contact is invalid and goes on as a group's row. A contact of 0 stops the insert even
    // when a group is given.
    if (contact.isValid() && contact.toLongLong() == 0)
        return;
    const QString t = CheckedRightsTable(TableName);
    // Columns and placeholders grow in step, and the binds below repeat the same two tests. A new
    // optional column needs a change in all three places.
    QString columns = QStringLiteral("Subj_id, Group_id, Contact_id, CanRead, CanWrite");
    QString values = QStringLiteral(":Subj_id, :Group_id, :Contact_id, :CanRead, :CanWrite");
    if (DataType != 0) {
        columns += QStringLiteral(", DataType");
        values += QStringLiteral(", :DataType");
    }
    if (SubjType != 0) {
        columns += QStringLiteral(", Subj_Type");
        values += QStringLiteral(", :Subj_Type");
    }
    WorkQuery q(connection(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, columns, values));
    q.bind(QStringLiteral("Subj_id"), SubjId)
        .bind(QStringLiteral("Group_id"), group)
        .bind(QStringLiteral("Contact_id"), contact)
        .bind(QStringLiteral("CanRead"), int(CanRead))
        .bind(QStringLiteral("CanWrite"), int(CanWrite));
    if (DataType != 0)
        q.bind(QStringLiteral("DataType"), DataType);
    if (SubjType != 0)
        q.bind(QStringLiteral("Subj_Type"), SubjType);
    // No search for an equal row is made here, so calling twice asks for two rows. A caller that
    // wants one must look first, with FindRight or through the result of UpdateRight.
    q.query.execSql();
}

qint64 TdmAdmin::UpdateRight(const QString& TableName, qint64 SubjId, const QVariant& GroupId,
                             const QVariant& ContactId, bool CanRead, bool CanWrite, int DataType, int SubjType) const
{
    const QString t = CheckedRightsTable(TableName);
    const QVariant group = idOrNull(GroupId);
    // The group wins when both ids are given; a group that is Null or 0 turns the update to the
    // contact. If the contact is Null too, the condition compares with NULL, matches no row, and
    // the result is 0.
    const bool byGroup = group.isValid() && group.toLongLong() > 0;
    QString sql = QStringLiteral("UPDATE %1 SET CanRead = :CanRead, CanWrite = :CanWrite "
                                 "WHERE Subj_id = :Subj_id AND %2")
                      .arg(t, byGroup ? QStringLiteral("Group_id = :Group_id") : QStringLiteral("Contact_id = :Contact_id"));
    // SubjType counts only together with a DataType. COALESCE lets SubjType 0 match rows whose
    // Subj_Type is NULL or 0, so 0 here means "without a type", whereas in FindRight it means
    // "whatever the type".
    if (DataType != 0)
        sql += QStringLiteral(" AND DataType = :DataType AND COALESCE(Subj_Type, 0) = :Subj_Type");
    WorkQuery q(connection(), sql);
    q.bind(QStringLiteral("CanRead"), int(CanRead))
        .bind(QStringLiteral("CanWrite"), int(CanWrite))
        .bind(QStringLiteral("Subj_id"), SubjId);
    if (byGroup)
        q.bind(QStringLiteral("Group_id"), group);
    else
        q.bind(QStringLiteral("Contact_id"), idOrNull(ContactId));
    if (DataType != 0)
        q.bind(QStringLiteral("DataType"), DataType).bind(QStringLiteral("Subj_Type"), SubjType);
    return q.query.execSql();
}

void TdmAdmin::GrantAtLeast(const QString& TableName, qint64 SubjId, qint64 ContactId, bool CanRead,
                            bool CanWrite) const
{
    const QVariant contact(ContactId);
    // The level includes groups and the administrator shortcut, so a current user who is an
    // administrator gets 3 and no row is written. Levels 2 and 3 already include writing and are
    // left alone.
    const int level = GetRights(TableName, SubjId, ContactId);
    if (level == kRightNone) {
        InsertRight(TableName, SubjId, QVariant(), contact, CanRead, CanWrite);
    } else if (level == kRightRead && CanWrite) {
        // Reading can come from a group, and then there is no granting row of his own to raise.
        // Level 1 with direct level 0 adds a 1/1 row; level 1 with direct level 1 changes his row
        // to 1/1.
        if (GetDirectRights(TableName, SubjId, ContactId) == kRightNone)
            InsertRight(TableName, SubjId, QVariant(), contact, true, true);
        else
            UpdateRight(TableName, SubjId, QVariant(), contact, true, true);
    }
}

// Both flags must be equal, not merely sufficient: a stored 1/1 row is not found when asked for
// 1/0. The contact wins here when both ids are given, the reverse of UpdateRight.
bool TdmAdmin::FindRight(const QString& TableName, qint64 SubjId, const QVariant& GroupId,
                         const QVariant& ContactId, bool CanRead, bool CanWrite, int DataType, int SubjType) const
{
    const QString t = CheckedRightsTable(TableName);
    const QVariant contact = idOrNull(ContactId);
    QString sql = QStringLiteral("SELECT id FROM %1 WHERE Subj_id = :Subj_id AND CanWrite = :CanWrite "
                                 "AND CanRead = :CanRead")
                      .arg(t);
    if (DataType != 0)
        sql += QStringLiteral(" AND DataType = :DataType");
    if (SubjType != 0)
        sql += QStringLiteral(" AND Subj_Type = :Subj_Type");
    sql += contact.isNull() ? QStringLiteral(" AND Group_id = :Group_id") : QStringLiteral(" AND Contact_id = :Contact_id");
    WorkQuery q(connection(), sql);
    q.bind(QStringLiteral("Subj_id"), SubjId)
        .bind(QStringLiteral("CanWrite"), int(CanWrite))
        .bind(QStringLiteral("CanRead"), int(CanRead));
    if (DataType != 0)
        q.bind(QStringLiteral("DataType"), DataType);
    if (SubjType != 0)
        q.bind(QStringLiteral("Subj_Type"), SubjType);
    if (contact.isNull())
        q.bind(QStringLiteral("Group_id"), idOrNull(GroupId));
    else
        q.bind(QStringLiteral("Contact_id"), contact);
    q.query.open();
    return !q.query.isEmpty();
}

void TdmAdmin::CopyDefaultRights(const QString& TableName, qint64 SubjId, int DataType, int SubjType) const
{
    const QString t = CheckedRightsTable(TableName);
    // Copies inside the database in one statement; a user without matching defaults simply adds no
    // rows. DataType and SubjType only choose the defaults and are not written to the new rows.
    WorkQuery q(connection(), QStringLiteral("INSERT INTO %1 (Subj_id, Group_id, Contact_id, CanRead, CanWrite)\r\n").arg(t)
                                  + defaultRightsSelect(DataType, SubjType));
    q.bind(QStringLiteral("Subj_id"), SubjId).bind(QStringLiteral("User_id"), CurrentUserID);
    if (DataType != 0)
        q.bind(QStringLiteral("DataType"), DataType);
    if (SubjType != 0)
        q.bind(QStringLiteral("Subj_Type"), SubjType);
    q.query.execSql();
}

void TdmAdmin::InsertNewRecordRights(const QString& TableName, qint64 SubjId, qint64 ResponsibleId, int DataType,
                                     int SubjType) const
{
    const QString t = CheckedRightsTable(TableName);
    // The rows InsertRight and CopyDefaultRights would add, in their order:
    // the user's own (none for user 0), the responsible's when another user,
    // then the user's default rights.
    SqlQuery& query = m_newRecordRights.statement(
        connection(),
        QStringLiteral("INSERT INTO %1 (Subj_id, Group_id, Contact_id, CanRead, CanWrite)\r\n"
                                     "SELECT CAST(:Subj_id AS INTEGER), CAST(NULL AS INTEGER), CAST(:User_id AS INTEGER), 1, 1\r\n"
                                     "WHERE CAST(:User_id AS INTEGER) <> 0\r\n"
                                     "UNION ALL\r\n"
                                     "SELECT CAST(:Subj_id AS INTEGER), CAST(NULL AS INTEGER), CAST(:Responsible_id AS INTEGER), 1, 1\r\n"
                                     "WHERE CAST(:Responsible_id AS INTEGER) <> 0\r\n"
                                     "  AND CAST(:Responsible_id AS INTEGER) <> CAST(:User_id AS INTEGER)\r\n"
                                     "UNION ALL\r\n")
                .arg(t)
            + defaultRightsSelect(DataType, SubjType));
    // The statement is reused, so every parameter in its text is set again on each call; one left
    // out could carry the value of an earlier record.
    query.paramByName(QStringLiteral("Subj_id")).setValue(SubjId);
    query.paramByName(QStringLiteral("User_id")).setValue(CurrentUserID);
    query.paramByName(QStringLiteral("Responsible_id")).setValue(ResponsibleId);
    if (DataType != 0)
        query.paramByName(QStringLiteral("DataType")).setValue(DataType);
    if (SubjType != 0)
        query.paramByName(QStringLiteral("Subj_Type")).setValue(SubjType);
    query.execSql();
}

int TdmAdmin::SetRightsToResponsibleMode() const
{
    if (!dmAddInfo)
        return 2;
    const TSysInfoSnapshot params = dmAddInfo->OpenSysInfo(QStringLiteral("SetRightsToResponsible"));
    // A stored text that is no number becomes 0, which SetRightsAfterPost treats as "change
    // nothing", unlike a missing setting, which gives 2.
    return dmAddInfo->GetSysInfo(params, QStringLiteral("SetRightsToResponsible"), 2).toInt();
}

// A new record gets its rows whatever the system setting says. For an existing one the setting
// decides what a responsible without enough rights receives: 1 gives reading if he has nothing, 2
// gives reading and writing, 3 lets the user choose, and any other value changes nothing. Rights
// are only added or raised here; those of an earlier responsible stay.
void TdmAdmin::SetRightsAfterPost(bool IsNew, const QString& TableName, qint64 SubjId, qint64 ResponsibleId,
                                  int DataType, int SubjType) const
{
    if (SubjId == 0)
        return;
    const QVariant none;
    if (IsNew) {
        InsertNewRecordRights(TableName, SubjId, ResponsibleId, DataType, SubjType);
        return;
    }
    if (ResponsibleId == 0)
        return;
    const int mode = SetRightsToResponsibleMode();
    // The level is read before any row is written, and the query is spared when the setting is 0
    // or below.
    const int level = mode > 0 ? GetRights(TableName, SubjId, ResponsibleId) : kRightNone;
    switch (mode) {
    case 1:
        if (level == kRightNone)
            InsertRight(TableName, SubjId, none, ResponsibleId, true, false);
        break;
    case 2:
        if (level == kRightNone) {
            InsertRight(TableName, SubjId, none, ResponsibleId, true, true);
        } else if (level == kRightRead) {
            // read through a group only: there is no own row to raise, so one is added
            if (UpdateRight(TableName, SubjId, none, ResponsibleId, true, true) == 0)
                InsertRight(TableName, SubjId, none, ResponsibleId, true, true);
        }
        break;
    case 3:
        // The stored answer is taken out before it is compared, so one meant for another record is
        // dropped here and cannot be used later.
        if (level < kRightReadWrite) {
            // asked before the transaction when the caller could; else now
            const std::optional<TAskedRights> asked = std::exchange(m_asked, std::nullopt);
            // Table names are compared exactly as the callers wrote them, case included. Both
            // calls for a save must pass the same spelling, or the user is asked a second time,
            // now inside the transaction.
            const int answer = asked && asked->table == TableName && asked->subjId == SubjId
                                       && asked->responsibleId == ResponsibleId
                                   ? asked->answer
                                   : askResponsibleRights();
            // Yes adds a row even where the contact already reads through his own; the largest
            // flags count, so 1/0 and 1/1 together give level 3. Cancel adds nothing, and the save
            // goes on.
            if (answer == msgDlgModalResult(mbYes))
                InsertRight(TableName, SubjId, none, ResponsibleId, true, true);
            else if (answer == msgDlgModalResult(mbNo))
                InsertRight(TableName, SubjId, none, ResponsibleId, true, false);
        }
        break;
    default:
        break;
    }
}

int TdmAdmin::askResponsibleRights()
{
    return ShowMessageDlg(TranslateText(QStringLiteral("msgSetResponsibleAcessRight")), mtConfirmation,
                          MsgButtons::YesNoCancel, 0, mbYes);
}

bool TdmAdmin::responsibleQuestionDue(const QString& TableName, qint64 SubjId, qint64 ResponsibleId) const
{
    // These conditions must stay the same as those leading to the question in SetRightsAfterPost;
    // if they part, it is asked too early for nothing or only inside the transaction. The id tests
    // come first and spare the setting and rights queries.
    return SubjId != 0 && ResponsibleId != 0 && SetRightsToResponsibleMode() == 3
           && GetRights(TableName, SubjId, ResponsibleId) < kRightReadWrite;
}

void TdmAdmin::AskRightsBeforeSave(bool IsNew, const QString& TableName, qint64 SubjId, qint64 ResponsibleId)
{
    // Cleared before anything else, so an answer left by a save that never reached
    // SetRightsAfterPost does not serve a later attempt.
    m_asked.reset();
    if (IsNew || !responsibleQuestionDue(TableName, SubjId, ResponsibleId))
        return;
    // Cancel is kept like any other answer, so SetRightsAfterPost does not ask again.
    m_asked = TAskedRights{TableName, SubjId, ResponsibleId, askResponsibleRights()};
}

} // namespace vcrm

#include "moc_TdmAdmin.cpp"
