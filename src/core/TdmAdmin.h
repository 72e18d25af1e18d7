#pragma once

#include "platform/data/KeptStatements.h"

#include <QObject>

#include <optional>
#include <QString>
#include <QVariant>

namespace vcrm {

class Connection;
class SqlQuery;

// Rights levels: the largest CanRead plus twice the largest CanWrite over the
// rows considered.
inline constexpr int kRightNone = 0;
inline constexpr int kRightRead = 1;
inline constexpr int kRightWrite = 2;
inline constexpr int kRightReadWrite = 3;

// The default-rights table: rows that records a user creates receive.
inline constexpr char kDefaultRightsTable[] = "cm_admDefaultRight";

// The access rights of the main sections' records: reading and writing the
// rows of the rights tables and giving new records their initial rights.
// Table names are accepted only when they are a rights table of the section
// table (or the default-rights or additional-field rights table), so no name
// from elsewhere reaches a statement; every value is bound.
class TdmAdmin : public QObject
{
    Q_OBJECT
public:
    explicit TdmAdmin(QObject* parent = nullptr);
    ~TdmAdmin() override;

    // Public groups and the current user's private ones (neither the root nor
    // dynamic groups), then every worker: ID, Name, isUser ("0"/"1"),
    // ImageIndex (0 public group, 1 private group, 2 user).
    SqlQuery& qrAdmUserAndGroup() { return *m_qrAdmUserAndGroup; }
    // The workers: Company_id, isAdmin, EMailAddress1, EMailAddress2, ID, Name.
    // The password column is never read into a list.
    SqlQuery& qrAdmUser() { return *m_qrAdmUser; }

    // Registers the two lists as following dmMain's contact and company lists
    // in the dataset change times; the program body calls it once both
    // modules exist.
    void RegisterLookups();
    // Reopens each list when its source changed since (or when never opened).
    void RefreshUserLists();
    // Reads both lists again as they are stored now, whatever changed: other
    // users add and remove workers and groups, and a list the user is about
    // to choose from offers theirs too. A list being edited is left as it is.
    void RereadUserLists();

    // Level of ContactId on the record: his own rows and his groups' rows.
    // An administrator asking about himself gets kRightReadWrite unasked.
    int GetRights(const QString& TableName, qint64 SubjId, qint64 ContactId) const;
    // Inside a transaction that asks GetRights and then changes the
    // record's rights: holds the rows that answer (the record's rights
    // rows, the contact's memberships) until it ends, so that a right
    // another user takes meanwhile either waits for it or is what it reads.
    // (A file database lets one writer in at a time: nothing to hold there.)
    void HoldRights(const QString& TableName, qint64 SubjId, qint64 ContactId) const;
    // Only the contact's own rows; no groups, no administrator shortcut.
    int GetDirectRights(const QString& TableName, qint64 SubjId, qint64 ContactId) const;
    // Adds one row. Nothing when both GroupId and ContactId are Null, or when
    // ContactId is 0. DataType and SubjType are written only when not 0.
    void InsertRight(const QString& TableName, qint64 SubjId, const QVariant& GroupId, const QVariant& ContactId,
                     bool CanRead, bool CanWrite, int DataType = 0, int SubjType = 0) const;
    // Sets the rows of the group (when GroupId is above 0) or else of the
    // contact on the record; a DataType other than 0 narrows to the default
    // rights of that section and record type. Returns the rows changed.
    qint64 UpdateRight(const QString& TableName, qint64 SubjId, const QVariant& GroupId, const QVariant& ContactId,
                       bool CanRead, bool CanWrite, int DataType = 0, int SubjType = 0) const;
    // Gives the contact at least reading (CanRead) or writing (CanWrite) on
    // the record: a row of his own where he has no right at all, his reading
    // raised to writing where he may only read (his own row changed, or one
    // added where he reads through a group). Runs in the caller's
    // transaction, the record's own where the right comes with a record.
    void GrantAtLeast(const QString& TableName, qint64 SubjId, qint64 ContactId, bool CanRead, bool CanWrite) const;
    // Whether the same grant exists: the group's when ContactId is Null, else
    // the contact's; DataType and SubjType narrow only when not 0.
    bool FindRight(const QString& TableName, qint64 SubjId, const QVariant& GroupId, const QVariant& ContactId,
                   bool CanRead, bool CanWrite, int DataType = 0, int SubjType = 0) const;
    // Gives the record every default right of the current user for the
    // section (DataType) and record type (SubjType), each when not 0.
    void CopyDefaultRights(const QString& TableName, qint64 SubjId, int DataType, int SubjType) const;
    // The rights a main record receives after it was saved: see the .cpp.
    // Runs in the record's transaction (the writer's AlsoWrite), so that the
    // record and its rights are saved whole or not at all.
    void SetRightsAfterPost(bool IsNew, const QString& TableName, qint64 SubjId, qint64 ResponsibleId,
                            int DataType, int SubjType) const;
    // Asks now, before the record's transaction begins, the question about
    // the responsible's rights that SetRightsAfterPost of this record would
    // ask (system setting 3), so that nothing stays locked while the user
    // decides; the next SetRightsAfterPost of the same record takes the
    // answer. Nothing for a new record or when no question is due.
    void AskRightsBeforeSave(bool IsNew, const QString& TableName, qint64 SubjId, qint64 ResponsibleId);

    // The system setting SetRightsToResponsible (2 when not set).
    int SetRightsToResponsibleMode() const;

private:
    Connection& connection() const;
    // A new record's rights (the user's, the responsible's, the user's
    // default rights) in one statement.
    void InsertNewRecordRights(const QString& TableName, qint64 SubjId, qint64 ResponsibleId, int DataType,
                               int SubjType) const;

    // Whether the responsible's question is due, and the question itself.
    bool responsibleQuestionDue(const QString& TableName, qint64 SubjId, qint64 ResponsibleId) const;
    static int askResponsibleRights();

    SqlQuery* m_qrAdmUserAndGroup; // child
    SqlQuery* m_qrAdmUser;         // child
    // The answer AskRightsBeforeSave got, for the record it was asked about;
    // taken (and cleared) by SetRightsAfterPost, a const routine: mutable.
    struct TAskedRights
    {
        QString table;
        qint64 subjId = 0;
        qint64 responsibleId = 0;
        int answer = 0;
    };
    mutable std::optional<TAskedRights> m_asked;
    // InsertNewRecordRights' statements, kept by their text: a cache.
    mutable KeptStatements m_newRecordRights;
};

// The canonical spelling of a rights table that the section table names (or
// the default-rights or additional-field rights table); throws Error for any
// other name. Sections must be initialised.
QString CheckedRightsTable(const QString& TableName);

// The program's one instance, set by the program body (and by test fixtures).
extern TdmAdmin* dmAdmin;

} // namespace vcrm
