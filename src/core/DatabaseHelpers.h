#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>
#include <functional>

namespace vcrm {

class Connection;

// Small statements on a connection (the program passes dmConnection's).
// Table and column names come from code and are quoted as identifiers;
// values are always bound.

// The identity of the last insert on the connection, -1 when there is none.
qint64 GetLastIdentity(Connection& connection);

// What a box says when a delete failed: `ErrorText`, its "%1" (when it has
// one) filled with why, as the database told it (a record still in use above
// all), or with nothing when it did not. A text without "%1" says why itself.
QString DeleteFailureText(const QString& ErrorText, const std::exception& error);

// Deletes one row by id. A failure is not passed on: its message replaces
// Logs/ErrorLog.txt and an error box shows ErrorText; the caller goes on.
void DeleteById(Connection& connection, const QString& TableName, qint64 Id, const QString& ErrorText);
// Deletes a row and, first, all its descendants (rows whose ParentField holds
// its id), each through DeleteById; a failing step reports itself the same
// way and the walk goes on. A row met twice (a cycle) is not walked again.
void DeleteTreeById(Connection& connection, const QString& TableName, qint64 Id, const QString& ParentField,
                    const QString& ErrorText);

// The first row's value of FieldName (an expression written in code) from
// TableName under the condition Where (code, with its values as :name
// parameters in Params), ordered by OrderBy when given. True and the value
// (Null made unassigned) when there is a row; false and unassigned otherwise.
bool SelectTopValue(Connection& connection, const QString& FieldName, const QString& TableName, const QString& Where,
                    const QString& OrderBy, QVariant& Value, const QVariantMap& Params = {});

// Group membership of a record of a section, by the section's GroupKind.
bool IsInGroup(Connection& connection, qint64 Id, qint64 GroupId, int SectionCode);
// The record's group (the first link row's with a link table); -1 when none.
qint64 GetRecordGroup(Connection& connection, qint64 Id, int SectionCode);
// Puts the record into the group unless it is in it already; with a group
// column the record leaves its previous group. Sections without groups: nothing.
void PutInGroup(Connection& connection, qint64 Id, qint64 GroupId, int SectionCode);

// Whether every row of Ids is still in TableName. A window shows rows as it
// read them: what the user drops onto a row, or drags, another user may have
// deleted since. When one is gone nothing is to be written: the user is told
// GoneText and ReadAgain shows the rows as they are stored now.
bool RowsStillStored(Connection& connection, const QString& TableName, const QList<qint64>& Ids,
                     const QString& GoneText, const std::function<void()>& ReadAgain);

// A statement of the program's own that writes rows the user chose in a list
// only where they still hold what he was shown ("where id = :id and
// PositionIndex = :Shown") wrote none of them: another user deleted or
// changed them since the list was read. Called once the statement's
// transaction is rolled back: the user is told which of the two it was
// (nothing was done), and ReadAgain shows the rows as they are stored now.
void TellRowsChangedMeanwhile(Connection& connection, const QString& TableName, const QList<qint64>& Ids,
                              const std::function<void()>& ReadAgain);

} // namespace vcrm
