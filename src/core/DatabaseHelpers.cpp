/*
 * Runs small statements on a connection it is given: deleting rows and trees, reading single
 * values, keeping group membership, and checking that listed rows still exist. Statements are put
 * together as text, with identifiers quoted by the connection's dialect, and most reads go through
 * openWith, which binds the values. The group functions first turn a section code into a table and
 * two columns, then share one form of statement for both ways of storing groups. Failed deletes
 * are logged and shown here rather than thrown, while errors of the other statements reach the
 * caller.
 */
#include "core/DatabaseHelpers.h"

#include "core/DataHelpers.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/TdmModify.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QSet>
#include <QSqlDriver>

#include <optional>

namespace vcrm {

namespace {

QString name(const Connection& connection, const QString& identifier)
{
    return connection.dialect().quoteIdentifier(identifier);
}

// Opens a statement with its parameters bound; the caller reads its rows.
void openWith(SqlQuery& query, const QString& sql, const QVariantMap& params)
{
    // The statement is set first because its parameters are looked up by name afterwards.
    query.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.paramByName(it.key()).setValue(it.value());
    query.open();
}

void deleteTree(Connection& connection, const QString& table, qint64 id, const QString& parentField,
                const QString& errorText, QSet<qint64>& walked)
{
    // Stops endless recursion when the data holds a cycle. If 1 is the parent of 2 and 2 of 1,
    // starting at 1 visits 2, finds 1 already walked, deletes 2 and then 1.
    if (walked.contains(id))
        return;
    walked.insert(id);
    // The ids are collected first and the query goes out of scope before the recursion, so no
    // result set stays open at each level while rows are being deleted.
    QList<qint64> children;
    try {
        SqlQuery query(&connection);
        openWith(query,
                 QStringLiteral("select id from ") + name(connection, table) + QStringLiteral(" where ")
                     + name(connection, parentField) + QStringLiteral(" = :id"),
                 {{QStringLiteral("id"), id}});
        for (query.first(); !query.eof(); query.next())
            children.append(query.field(0).asInteger());
    } catch (const Error& error) {
        // The walk goes on with the children read before the failure, possibly none, and still
        // tries to delete the row itself.
        WriteErrorLog(error.message());
        ShowMessageDlg(errorText, mtError, MsgButtons::OK, 0, mbOK);
    }
    // Children go before their parent, so that a foreign key on the parent field does not hold the
    // parent back.
    for (qint64 child : children)
        deleteTree(connection, table, child, parentField, errorText, walked);
    DeleteById(connection, table, id, errorText);
}

} // namespace

qint64 GetLastIdentity(Connection& connection)
{
    SqlQuery query(&connection);
    openWith(query, QStringLiteral("select ") + connection.dialect().lastIdentity() + QStringLiteral(" as TableIdentity"), {});
    return query.isEmpty() ? -1 : query.field(0).asInteger();
}

QString DeleteFailureText(const QString& ErrorText, const std::exception& error)
{
    // Returned early because QString::arg has nothing to replace in such a text.
    if (!ErrorText.contains(QLatin1String("%1")))
        return ErrorText;
    // An error that is no DatabaseError gives an empty reason. "Not deleted. %1" then becomes "Not
    // deleted.", the trim taking the space left at the end.
    const auto* refused = dynamic_cast<const DatabaseError*>(&error);
    const QString why = !refused ? QString()
                        : refused->kind() == DatabaseError::Kind::Reference
                            ? TranslateText(QStringLiteral("msgDeletedRecordInUse"))
                            : refused->message();
    return ErrorText.arg(why).trimmed();
}

void DeleteById(Connection& connection, const QString& TableName, qint64 Id, const QString& ErrorText)
{
    try {
        SqlQuery command(&connection);
        command.setSql(QStringLiteral("delete from ") + name(connection, TableName) + QStringLiteral(" where id = :id"));
        command.paramByName(QStringLiteral("id")).setAsInteger(Id);
        command.execSql();
    } catch (const Error& error) {
        WriteErrorLog(error.message());
        ShowMessageDlg(DeleteFailureText(ErrorText, error), mtError, MsgButtons::OK, 0, mbOK);
    }
}

void DeleteTreeById(Connection& connection, const QString& TableName, qint64 Id, const QString& ParentField,
                    const QString& ErrorText)
{
    QSet<qint64> walked;
    deleteTree(connection, TableName, Id, ParentField, ErrorText, walked);
}

bool SelectTopValue(Connection& connection, const QString& FieldName, const QString& TableName, const QString& Where,
                    const QString& OrderBy, QVariant& Value, const QVariantMap& Params)
{
    // Only the table name is quoted. FieldName, Where and OrderBy enter the statement as written,
    // so they may be expressions but must never carry user input. Where must not be empty, since
    // the "where" is written regardless.
    QString sql = QStringLiteral("select ") + FieldName + QStringLiteral(" from ") + name(connection, TableName)
                  + QStringLiteral(" where ") + Where;
    if (!OrderBy.isEmpty())
        sql += QStringLiteral(" order by ") + OrderBy;
    SqlQuery query(&connection);
    // The limit comes after the ordering, so the row returned is the first in OrderBy's order;
    // without OrderBy, which matching row comes is up to the database.
    openWith(query, sql + u' ' + connection.dialect().limitClause(1), Params);
    if (query.isEmpty()) {
        Value = QVariant();
        return false;
    }
    // A row holding Null still returns true, with Value unassigned; the return value alone tells
    // it from no row at all.
    Value = NullToUnassigned(query.field(0).value());
    return true;
}

namespace {

// Where a section keeps its records' groups: the main table's group column
// (kind 1, the record's column "id") or a link table (kind 2, its item column).
struct GroupLink
{
    // These names are already quoted where needed and go straight into the statement text; quoting
    // them again would break them.
    QString table;
    QString itemColumn;
    QString groupColumn;
};

// Gives nothing for a section whose GroupKind is neither 1 nor 2, which the callers take as "no
// groups".
std::optional<GroupLink> groupLink(const Connection& connection, int sectionCode)
{
    const TSectionInfo info = FindSection(sectionCode);
    if (info.GroupKind == 1)
        return GroupLink{name(connection, info.TableName), QStringLiteral("id"), name(connection, info.GroupsLinkField)};
    if (info.GroupKind == 2)
        return GroupLink{name(connection, info.EnteringTable), name(connection, info.ItemsLinkField),
                         name(connection, info.GroupsLinkField)};
    return std::nullopt;
}

} // namespace

bool IsInGroup(Connection& connection, qint64 Id, qint64 GroupId, int SectionCode)
{
    const std::optional<GroupLink> link = groupLink(connection, SectionCode);
    if (!link)
        return false;
    SqlQuery query(&connection);
    openWith(query,
             QStringLiteral("select ") + link->itemColumn + QStringLiteral(" from ") + link->table + QStringLiteral(" where ( (")
                 + link->itemColumn + QStringLiteral(" = :id) and (") + link->groupColumn + QStringLiteral(" = :Group_id) ) ")
                 + connection.dialect().limitClause(1),
             {{QStringLiteral("id"), Id}, {QStringLiteral("Group_id"), GroupId}});
    return !query.isEmpty();
}

qint64 GetRecordGroup(Connection& connection, qint64 Id, int SectionCode)
{
    const std::optional<GroupLink> link = groupLink(connection, SectionCode);
    if (!link)
        return -1;
    SqlQuery query(&connection);
    openWith(query,
             QStringLiteral("select ") + link->groupColumn + QStringLiteral(" from ") + link->table + QStringLiteral(" where ( ")
                 + link->itemColumn + QStringLiteral(" = :id ) ") + connection.dialect().limitClause(1),
             {{QStringLiteral("id"), Id}});
    // With a group column the record's row exists even when it has no group, so a Null column must
    // give -1 just as a missing link row does.
    if (query.isEmpty() || query.field(0).isNull())
        return -1;
    return query.field(0).asInteger();
}

void PutInGroup(Connection& connection, qint64 Id, qint64 GroupId, int SectionCode)
{
    const std::optional<GroupLink> link = groupLink(connection, SectionCode);
    // The membership check keeps a link table from getting a second row for the same pair, and
    // spares a group column a needless update.
    if (!link || IsInGroup(connection, Id, GroupId, SectionCode))
        return;
    SqlQuery command(&connection);
    // Kind 1 overwrites the single group column. Kind 2 adds a link row and leaves the record's
    // other links in place, so there a record can be in several groups.
    if (FindSection(SectionCode).GroupKind == 1) // the record leaves its previous group
        command.setSql(QStringLiteral("update ") + link->table + QStringLiteral(" set ") + link->groupColumn
                       + QStringLiteral(" = :Group_id where id = :id"));
    else
        command.setSql(QStringLiteral("insert into ") + link->table + QStringLiteral(" (") + link->groupColumn
                       + QStringLiteral(", ") + link->itemColumn + QStringLiteral(") values (:Group_id, :id)"));
    command.paramByName(QStringLiteral("id")).setAsInteger(Id);
    command.paramByName(QStringLiteral("Group_id")).setAsInteger(GroupId);
    // the group (or the record) may have been deleted by another user since
    // it was shown: that is said by name; a savepoint leaves a transaction
    // the caller holds open usable for finding which
    WriteReferring(link->table, {{link->groupColumn, GroupId}, {link->itemColumn, Id}}, [&] {
        Transaction transaction(connection);
        command.execSql();
        transaction.commit();
    });
}

bool RowsStillStored(Connection& connection, const QString& TableName, const QList<qint64>& Ids,
                     const QString& GoneText, const std::function<void()>& ReadAgain)
{
    // The set drops repeated ids, which count(*) would count once. For 5, 5, 7 both sides are 2;
    // comparing with the list's own length of 3 would report a row as gone.
    const QSet<qint64> wanted(Ids.cbegin(), Ids.cend());
    // No ids means nothing can be missing, and it avoids an empty "in ()", which many databases
    // reject.
    if (wanted.isEmpty())
        return true;
    QStringList numbers;
    for (const qint64 id : wanted)
        numbers << QString::number(id); // integers only: nothing the user typed reaches the text
    SqlQuery query(&connection);
    openWith(query,
             QStringLiteral("select count(*) from ") + name(connection, TableName) + QStringLiteral(" where id in (")
                 + numbers.join(u',') + u')',
             {});
    // A count without grouping returns one row even when nothing matches, so the field is read
    // without an emptiness check.
    if (query.field(0).asInteger() == wanted.size())
        return true;
    ShowMessageDlg(GoneText, mtWarning, MsgButtons::OK, 0, mbOK);
    if (ReadAgain)
        ReadAgain();
    return false;
}

void TellRowsChangedMeanwhile(Connection& connection, const QString& TableName, const QList<qint64>& Ids,
                              const std::function<void()>& ReadAgain)
{
    // When a row is gone, RowsStillStored has already told the user and read the rows again, so
    // going on would show a second box.
    if (!RowsStillStored(connection, TableName, Ids, TranslateText(QStringLiteral("msgListedRecordDeletedMeanwhile")),
                         ReadAgain))
        return;
    // All the rows still exist here, so the statement must have missed them because their values
    // changed.
    ShowMessageDlg(TranslateText(QStringLiteral("msgListedRecordChangedMeanwhile")), mtWarning, MsgButtons::OK, 0, mbOK);
    if (ReadAgain)
        ReadAgain();
}

} // namespace vcrm
