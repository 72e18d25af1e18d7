#pragma once

#include "platform/data/FieldType.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace vcrm {

class Connection;
class DataSet;
class Field;
class Param;
class Params;
class SqlQuery;

// The change-log actions (ids of cm_ChangeLogAction, also the actions of the
// automation event OnUpdateRecord).
inline constexpr int ChangeLogActionLogin = 0;
inline constexpr int ChangeLogActionInsert = 1;
inline constexpr int ChangeLogActionUpdate = 2;
inline constexpr int ChangeLogActionDelete = 3;

// Tag bit of a field the writer saves; at most this many per dataset.
inline constexpr int kWrittenFieldTag = 2;
inline constexpr int kMaxWrittenFields = 100;
// Tag bit of a written column the dataset never reads as it is stored (a
// password read as Null): written when changed, never compared with the row.
inline constexpr int kWriteOnlyFieldTag = 4;

// The silent abort of a save whose row another user deleted after it was
// read: the user has been told, and the dataset no longer holds the row. A
// window that shows the record closes.
class RecordDeletedMeanwhile : public Abort
{
};

// A save refused because a record the row refers to is no longer stored:
// another user deleted it after the row was begun (the record the row
// belongs to, or a value chosen for it). Nothing was written, and the
// message names what is gone; a dialog tells which of the two it was.
class ReferenceDeletedMeanwhile : public Refusal
{
public:
    ReferenceDeletedMeanwhile(QString column, QString table, qint64 id, QString caption);
    // The same refusal naming the record as the user chose it (Listed, as a
    // list showed it): when several records of one kind were written at
    // once, the kind alone does not tell him which is gone. Unchanged when
    // Listed is empty.
    ReferenceDeletedMeanwhile NamedAs(const QString& Listed) const;
    QString Column;  // the row's column that refers to it
    QString Table;   // where it was stored
    qint64 Id = 0;   // its id there
    QString Caption; // what the program calls it (the column's or the table's name)

private:
    ReferenceDeletedMeanwhile(QString message, QString column, QString table, qint64 id, QString caption);
};

// What a row's save found when the row no longer held what was read.
struct RowConflict
{
    bool deleted = false;
    QList<QVariant> current; // the changed columns' values now, as stored
    QStringList fields;      // the columns someone else changed
    QVariant modifierId;     // who changed the row last and when, where known
    QVariant modifiedAt;
};

// Rows saved with a record (its additional values) that someone else
// changed after they were read. Thrown by what runs in the record's
// transaction: the record's save rolls back, asks the user the question it
// asks about the record's own row and, when he keeps his version, runs
// `KeepMine` (the next write goes over what is stored now) and saves again.
// Outside a record's save it is an Error that says so.
class RowsChangedMeanwhile : public Error
{
public:
    RowsChangedMeanwhile(RowConflict conflict, std::function<void()> keepMine);
    RowConflict Conflict;
    std::function<void()> KeepMine;
};

// What a window edits beside a record's row and saves with it (a card's
// additional values): while the scope lives, every save of `data` by the
// writer runs `write` in the record's transaction after the row, so both are
// saved whole or not at all; when the user answers a question about a newer
// version by reloading the record, `takeStored` drops what he typed there.
class WrittenWithRecord
{
public:
    WrittenWithRecord(DataSet& data, std::function<void()> write, std::function<void()> takeStored = {});
    ~WrittenWithRecord();
    WrittenWithRecord(const WrittenWithRecord&) = delete;
    WrittenWithRecord& operator=(const WrittenWithRecord&) = delete;
    // Whether a save of the record ran it (a dataset the writer does not
    // save never does).
    bool ran() const { return m_ran; }

private:
    friend class TdmModify;
    DataSet& m_data;
    std::function<void()> m_write;
    std::function<void()> m_takeStored;
    WrittenWithRecord* m_outer = nullptr;
    bool m_ran = false;
};

// Values a window fills in from another value of the row (a salutation from
// the name) while the user has not typed them himself. While the scope lives,
// a save of `data` writes such a value only where the row still holds what
// was read: when someone else stored another value meanwhile, his stays and
// the dataset's row shows it, and the user is not asked about it, as he never
// chose the one computed. `follows` tells whether a field's value is, right
// now, one the window computed.
class FollowedWithRecord
{
public:
    FollowedWithRecord(DataSet& data, std::function<bool(const Field&)> follows);
    ~FollowedWithRecord();
    FollowedWithRecord(const FollowedWithRecord&) = delete;
    FollowedWithRecord& operator=(const FollowedWithRecord&) = delete;

private:
    friend class TdmModify;
    DataSet& m_data;
    std::function<bool(const Field&)> m_follows;
    FollowedWithRecord* m_outer = nullptr;
};

// The one writer of every table: a client dataset's BeforePost handler calls
// SaveRecord, its BeforeDelete handler DeleteRecord. The data statement, its
// change-log row and the automation event run in one transaction: when any
// of them fails nothing is written and the dataset keeps its row and state.
//
// An edit writes only the columns the user changed, and only over the values
// they held when the row was read: a row changed meanwhile (another user,
// another window, a synchronisation, a reminder) is never silently
// overwritten. The user is told who changed it and when, and chooses to keep
// his version (written over the new values), to reload the record (his
// changes go), or to go back to editing. A row deleted meanwhile is said so,
// and nothing is written again.
//
// After a save or an answer, the dataset holds what is stored: keeping his
// version brings the other columns of the newer row into the dataset's row,
// reloading reads the rows again, and a deleted row leaves the dataset.
class TdmModify : public QObject
{
    Q_OBJECT
public:
    // Receives the statement's parameters after the field values are set
    // (audit columns); it must not save or delete records itself.
    using ParamsCallback = std::function<void(Params&)>;
    // What belongs to the record and is written with it (its rights): runs in
    // the record's transaction after its row is written, the new id already in
    // the dataset; when it fails, the row is not written either.
    using AlsoWriteCallback = std::function<void()>;

    explicit TdmModify(QObject* parent = nullptr);
    ~TdmModify() override;

    // Writes the pending insert or edit of DataSet into TableName: the fields
    // tagged kWrittenFieldTag are the columns. An insert stores the new id in
    // the dataset's "id" field; an edit that changed no written field writes
    // nothing. Errors propagate (the post fails) with nothing written. Only an
    // administrator sets a contact's IsAdmin, isWorker and Passwd: anyone else
    // gets a warning and the silent abort. AlsoWrite runs also when the edit
    // wrote nothing, in a transaction of its own.
    void SaveRecord(const QString& TableName, DataSet& DataSet, const ParamsCallback& ParamsCallback = {},
                    const AlsoWriteCallback& AlsoWrite = {});
    // Deletes the current row of DataSet from TableName by its id. A refusal
    // (rights, or the database: a row still referenced) shows a warning and
    // raises the silent abort, so the row stays in the dataset; a database
    // refusal also replaces Logs/ErrorLog.txt with its message.
    void DeleteRecord(const QString& TableName, DataSet& DataSet, const QString& ErrorText);
    // Appends a cm_ChangeLog row when the system setting ChangeLogEnabled is
    // on and the change-log options log this table and action. An empty
    // TableName, a SubjId of 0 and an empty Description are stored as Null.
    void WriteChangeLog(const QString& TableName, int ActionId, qint64 SubjId, const QString& Description);
    // Tells the program's lists that rows of TableName were changed outside
    // the writer (a statement of its own): recordsChanged with id 0.
    void TableChanged(const QString& TableName);
    // Tells the program's lists that the record Id of TableName is found
    // gone (another user deleted it): recordGone.
    void RecordGone(const QString& TableName, qint64 Id);
    // The column of a row and the id it refers to.
    using Reference = std::pair<QString, QVariant>;
    // Runs `write`, which writes rows of TableName with statements of its
    // own (links a command adds), whose references are Values. When the
    // database refuses them for a reference to a record that is gone, throws
    // ReferenceDeletedMeanwhile naming it, as SaveRecord does; any other
    // failure passes as it is.
    void WriteReferring(const QString& TableName, const QList<Reference>& Values, const std::function<void()>& write);
    // Writes the changed written fields of DataSet's row (being edited) read
    // from TableName over the values they held when read, as SaveRecord
    // does, inside the transaction open now, and asks nothing: false with
    // `conflict` filled when the row no longer holds them. For rows saved
    // with a record, whose save asks (RowsChangedMeanwhile).
    bool WriteRowChanges(const QString& TableName, DataSet& DataSet, RowConflict& conflict);
    // The question SaveRecord asks about a row of TableName someone else
    // changed after it was read, for a value a window writes by a statement
    // of its own; `conflict` names who and when where known. The answer's
    // modal result: Yes writes over it, No takes the stored version, Cancel
    // goes back to editing.
    int AskRowChangedMeanwhile(const QString& TableName, const RowConflict& conflict);
    // Refuses, as SaveRecord does before it writes, a Text longer than the
    // Column of TableName holds (counted as the column counts), for a value
    // a window or a routine writes by a statement of its own; Caption names
    // the value as the user knows it.
    void CheckTextLength(const QString& TableName, const QString& Column, const QString& Text, const QString& Caption);

Q_SIGNALS:
    // Rows of `table` were written and committed (id 0: some rows); lists of
    // the table that are not on screen read it again when next shown.
    void recordsChanged(const QString& table, int action, qint64 id);
    // The record `id` of `table` was found gone: another user deleted it
    // after a window here began a row that refers to it. A list that shows
    // it reads its rows again.
    void recordGone(const QString& table, qint64 id);

private:
    friend class WrittenWithRecord;
    friend class FollowedWithRecord;

    // Refuses, before anything is written, a text longer than its column
    // holds: the server would refuse it, SQLite would keep it, and the same
    // record must save alike on both.
    void checkTextLengths(const Connection& connection, const QString& table, const QList<Field*>& fields);
    // The sizes of the sized text columns of a table, by lower-case name,
    // read once per connection and again when one of `columns` is new.
    const QHash<QString, int>& columnSizes(const Connection& connection, const QString& table,
                                           const QStringList& columns);
    // dmConnection's connection, also given to the three statements.
    Connection& connection();
    void insertRecord(const Connection& connection, const QString& table, DataSet& data, const QList<Field*>& fields,
                      const ParamsCallback& callback);
    // Whether the INSERT text in m_qrInsert was built for these fields.
    bool insertShapeIs(const Connection& connection, const QString& table, const QList<Field*>& fields) const;
    // Writes the changed `fields` where the row still holds `expected` (their
    // values as read); false with `conflict` filled when it does not.
    bool updateRecord(const QString& table, DataSet& data, const QList<Field*>& fields, const QList<QVariant>& expected,
                      const ParamsCallback& callback, RowConflict& conflict);
    // Reads the row to tell a real change from a value the engine only spells
    // differently; true when nothing differs (the row is then written as is).
    bool readConflict(const QString& table, qint64 id, const QList<Field*>& fields, const QList<QVariant>& expected,
                      RowConflict& conflict);
    // After the database refused a row for a reference: the record one of
    // its columns (`values`) refers to that is not stored (any more);
    // nothing when every one is there.
    // The lists hear of it once the window is free.
    std::optional<ReferenceDeletedMeanwhile> missingReference(Connection& connection, const QString& table,
                                                              const QList<Reference>& values);
    // The question about a row changed meanwhile; the answer's modal result.
    int askAboutConflict(const QString& table, const RowConflict& conflict);
    void notifyUpdate(const QString& table, int action, qint64 id);
    // Puts the stored values of the row's other columns (written meanwhile by
    // someone else) into the dataset's row; `mine` keep the values being saved.
    void showStoredRow(const QString& table, DataSet& data, const QList<Field*>& mine);
    // After a conflict: the changed fields whose value the window computed
    // (FollowedWithRecord) and that someone else changed meanwhile take the
    // stored value and leave `changed`, `expected` and `conflict`; true when
    // nothing else conflicts, so the save goes on without a question.
    bool keepStoredFollowers(DataSet& data, QList<Field*>& changed, QList<QVariant>& expected, RowConflict& conflict);

    SqlQuery* m_qrInsert;    // child
    SqlQuery* m_cmdExec;     // child
    SqlQuery* m_qrChangeLog; // child
    // What the INSERT text in m_qrInsert was built for, and its description.
    const Connection* m_insertConnection = nullptr;
    QString m_insertTable;
    QStringList m_insertNames;
    QString m_insertSql;
    QString m_insertColumns;
    // The character limits of the tables' text columns (lower-case names; a
    // column without a limit is left out), read from the schema once.
    const Connection* m_sizesConnection = nullptr;
    QHash<QString, QHash<QString, int>> m_columnSizes;
    QHash<QString, QStringList> m_columnsSeen; // every column of each table read
    // The references of the tables' columns (lower-case column: the table
    // and column it refers to), read from the schema once per connection.
    const Connection* m_keysConnection = nullptr;
    QHash<QString, QHash<QString, std::pair<QString, QString>>> m_foreignKeys;
    WrittenWithRecord* m_withRecord = nullptr; // the innermost scope, not owned
    FollowedWithRecord* m_followed = nullptr;  // the innermost scope, not owned
};

// The program's one instance, set by the program body (and by test fixtures).
extern TdmModify* dmModify;

// TdmModify::WriteReferring through the program's writer; without one
// (a tool that writes no lists) `write` runs as it is.
void WriteReferring(const QString& TableName, const QList<TdmModify::Reference>& Values,
                    const std::function<void()>& write);
// Empty when the field's old value equals its value; otherwise the
// translated field name, " (", the name, ") = ", the value's text and CR LF.
QString ChangedFieldText(const Field& field);
// The field's value into the parameter; a Null field gives Null.
void SetParamFromField(Param& param, const Field& field);
bool IsBlobFieldType(FieldType type);
// Replaces Logs/ErrorLog.txt beside the executable with the one line Text.
void WriteErrorLog(const QString& Text);

} // namespace vcrm
