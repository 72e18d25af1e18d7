#pragma once

#include "platform/data/FieldType.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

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

// The one writer of every table: a client dataset's BeforePost handler calls
// SaveRecord, its BeforeDelete handler DeleteRecord. The data statement, its
// change-log row and the automation event run in one transaction: when any
// of them fails nothing is written and the dataset keeps its row and state.
class TdmModify : public QObject
{
    Q_OBJECT
public:
    // Receives the statement's parameters after the field values are set
    // (audit columns); it must not save or delete records itself.
    using ParamsCallback = std::function<void(Params&)>;

    explicit TdmModify(QObject* parent = nullptr);
    ~TdmModify() override;

    // Writes the pending insert or edit of DataSet into TableName: the fields
    // tagged kWrittenFieldTag are the columns. An insert stores the new id in
    // the dataset's "id" field; an edit that changed no written field writes
    // nothing. Errors propagate (the post fails) with nothing written. Only an
    // administrator sets a contact's IsAdmin, isWorker and Passwd: anyone else
    // gets a warning and the silent abort.
    void SaveRecord(const QString& TableName, DataSet& DataSet, const ParamsCallback& ParamsCallback = {});
    // Deletes the current row of DataSet from TableName by its id. A refusal
    // (rights, or the database: a row still referenced) shows a warning and
    // raises the silent abort, so the row stays in the dataset; a database
    // refusal also replaces Logs/ErrorLog.txt with its message.
    void DeleteRecord(const QString& TableName, DataSet& DataSet, const QString& ErrorText);
    // Appends a cm_ChangeLog row when the system setting ChangeLogEnabled is
    // on and the change-log options log this table and action. An empty
    // TableName, a SubjId of 0 and an empty Description are stored as Null.
    void WriteChangeLog(const QString& TableName, int ActionId, qint64 SubjId, const QString& Description);

private:
    // Refuses, before anything is written, a text longer than its column
    // holds: the server would refuse it, SQLite would keep it, and the same
    // record must save alike on both.
    void checkTextLengths(const Connection& connection, const QString& table, const QList<Field*>& fields);
    // dmConnection's connection, also given to the three statements.
    Connection& connection();
    void insertRecord(const Connection& connection, const QString& table, DataSet& data, const QList<Field*>& fields,
                      const ParamsCallback& callback);
    // Whether the INSERT text in m_qrInsert was built for these fields.
    bool insertShapeIs(const Connection& connection, const QString& table, const QList<Field*>& fields) const;
    void updateRecord(const QString& table, DataSet& data, const QList<Field*>& fields,
                      const ParamsCallback& callback);
    void notifyUpdate(const QString& table, int action, qint64 id);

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
};

// The program's one instance, set by the program body (and by test fixtures).
extern TdmModify* dmModify;

// Empty when the field's old value equals its value; otherwise the
// translated field name, " (", the name, ") = ", the value's text and CR LF.
QString ChangedFieldText(const Field& field);
// The field's value into the parameter; a Null field gives Null.
void SetParamFromField(Param& param, const Field& field);
bool IsBlobFieldType(FieldType type);
// Replaces Logs/ErrorLog.txt beside the executable with the one line Text.
void WriteErrorLog(const QString& Text);

} // namespace vcrm
