/*
 * Holds the rules and the writes for contacts in groups, for deleting contacts and for their
 * phones, all without any user interface. Group changes run in one transaction on the groups
 * connection: rights are checked first, then memberships are edited through openMemberships.
 * Refusals come back in three ways: as a message key from ContactDeleteRefusal, as lists or an
 * exception from AddContactsToGroup, and as false from RemoveContactFromGroups.
 */
#include "customers/ContactRoutines.h"

#include "callcentre/TdmCallCenter.h"
#include "core/DataChain.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "framework/groups/SectionConnection.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"

#include <QSet>

namespace vcrm {

namespace {

// The ids as a list of bound parameters ":p0, :p1 ..." and their values.
QString idParams(const QList<qint64>& Ids, SqlQuery& Query, const QString& Sql)
{
    // Three ids turn #IDS# into ":Id0, :Id1, :Id2". The text is set before the values because the
    // parameters are looked up by the names in it. An empty list would give "in ()", which is not
    // valid SQL, so callers test for that first.
    QStringList names;
    for (int i = 0; i < Ids.size(); ++i)
        names << QStringLiteral(":Id%1").arg(i);
    Query.setSql(QString(Sql).replace(QStringLiteral("#IDS#"), names.join(QStringLiteral(", "))));
    for (int i = 0; i < Ids.size(); ++i)
        Query.paramByName(QStringLiteral("Id%1").arg(i)).setAsInteger(Ids.at(i));
    return Query.sql();
}

// The ids of the contacts among Ids that are workers.
QSet<qint64> workersAmong(Connection& connection, const QList<qint64>& Ids)
{
    QSet<qint64> workers;
    if (Ids.isEmpty())
        return workers;
    SqlQuery query(&connection);
    idParams(Ids, query, QStringLiteral("select id from cm_Contact where isWorker = 1 and id in (#IDS#)"));
    query.open();
    for (; !query.eof(); query.next())
        workers.insert(query.fieldByName(QStringLiteral("id")).asInteger());
    return workers;
}

// The flags of a group that decide who may put contacts into it. With exists false the other
// fields are mere defaults and say nothing.
struct GroupKind
{
    bool exists = false;
    bool isRoot = false;
    bool isFiltered = false;
    bool isPrivate = false;
    qint64 owner = 0;
};

GroupKind groupKind(Connection& connection, qint64 GroupId)
{
    SqlQuery query(&connection);
    query.setSql(QStringLiteral("select IsRoot, IsFiltered, IsPrivate, Owner_id from cm_Group where id = :Group_id"));
    query.paramByName(QStringLiteral("Group_id")).setAsInteger(GroupId);
    query.open();
    GroupKind kind;
    if (query.eof())
        return kind;
    kind.exists = true;
    kind.isRoot = query.fieldByName(QStringLiteral("IsRoot")).asInteger() == 1;
    kind.isFiltered = query.fieldByName(QStringLiteral("IsFiltered")).asInteger() == 1;
    kind.isPrivate = query.fieldByName(QStringLiteral("IsPrivate")).asInteger() == 1;
    kind.owner = query.fieldByName(QStringLiteral("Owner_id")).asInteger();
    return kind;
}

// The memberships of the contact (or of the group), written through the
// record writer so that each change is logged.
void openMemberships(ClientDataSet& Members, SqlQuery& Query, const QString& Column, qint64 Id)
{
    // Column goes into the text as it is, because a column name can't be a bound parameter; it
    // must come from the code, as it does in both callers. The id is bound.
    Query.setSql(QStringLiteral("select id, Contact_id, Group_id from cm_ContactInGroup where %1 = :Id").arg(Column));
    Query.paramByName(QStringLiteral("Id")).setAsInteger(Id);
    Members.setProvider(&Query);
    WireRecordWriter(Members, QStringLiteral("cm_ContactInGroup"),
                     {QStringLiteral("Contact_id"), QStringLiteral("Group_id")},
                     QStringLiteral("msgDeleteGroupError"));
    Members.open();
}

} // namespace

// Returns the key of the message that explains the refusal, or an empty string when neither rule
// forbids deletion. One forbidden contact refuses the whole list. If both rules apply, the special
// user's message wins.
QString ContactDeleteRefusal(const QList<qint64>& ContactIds)
{
    if (ContactIds.isEmpty())
        return QString();
    SqlQuery query(&GroupsConnection());
    idParams(ContactIds, query, QStringLiteral("select id, IsAdmin from cm_Contact where id in (#IDS#)"));
    query.open();
    bool special = false;
    for (; !query.eof(); query.next())
        special = special || query.fieldByName(QStringLiteral("IsAdmin")).asInteger() == 2;
    if (special)
        return QStringLiteral("msgCantDeleteSpecialUser");
    if (ContactIds.contains(CurrentUserID))
        return QStringLiteral("msgCantDeleteCurrentUser");
    return QString();
}

// Puts the contacts into the group and sorts them into added, already members and refused workers.
// A group that can't take them throws before any write.
TMembershipResult AddContactsToGroup(qint64 GroupId, const QList<qint64>& ContactIds)
{
    Connection& connection = GroupsConnection();
    Transaction transaction(connection);
    const GroupKind group = groupKind(connection, GroupId);
    // A private group takes contacts from its owner or an administrator. Root and filtered groups
    // take none, whoever asks.
    if (!group.exists || group.isRoot || group.isFiltered
        || (group.isPrivate && group.owner != CurrentUserID && !CurrentUserIsAdmin))
        throw Error(QStringLiteral("Contacts can't be put into group %1").arg(GroupId));
    // Workers are held back only when a non-administrator fills a shared group. In the other cases
    // the set stays empty, so the test in the loop refuses nobody and the query is saved.
    const QSet<qint64> workers =
        group.isPrivate || CurrentUserIsAdmin ? QSet<qint64>() : workersAmong(connection, ContactIds);

    SqlQuery query(&connection);
    ClientDataSet members;
    openMemberships(members, query, QStringLiteral("Group_id"), GroupId);
    TMembershipResult result;
    for (const qint64 contact : ContactIds) {
        // For the ids 4, 4, 0 the first 4 is added, the second is dropped as a repeat and 0 is
        // ignored, so Added holds just 4.
        if (contact <= 0 || result.Added.contains(contact))
            continue;
        // Membership is tested before the worker rule, so a worker who is already in the group is
        // reported as a member and not as refused.
        if (members.locate(QStringLiteral("Contact_id"), contact)) {
            result.AlreadyMembers << contact;
            continue;
        }
        if (workers.contains(contact)) {
            result.RefusedWorkers << contact;
            continue;
        }
        members.append();
        members.fieldByName(QStringLiteral("Contact_id")).setAsInteger(contact);
        members.fieldByName(QStringLiteral("Group_id")).setAsInteger(GroupId);
        members.post();
        result.Added << contact;
    }
    transaction.commit();
    return result;
}

// Returns false, with nothing removed, when a non-administrator tries to take a worker out of a
// list containing a shared group. One shared group among several private ones is enough to refuse
// them all.
bool RemoveContactFromGroups(qint64 ContactId, const QList<qint64>& GroupIds)
{
    Connection& connection = GroupsConnection();
    Transaction transaction(connection);
    // The empty list is excluded because the count below could not be written for it; with no
    // groups the method removes nothing and returns true.
    if (!CurrentUserIsAdmin && !GroupIds.isEmpty() && workersAmong(connection, {ContactId}).contains(ContactId)) {
        SqlQuery shared(&connection);
        idParams(GroupIds, shared,
                 QStringLiteral("select count(*) as N from cm_Group where IsPrivate = 0 and id in (#IDS#)"));
        shared.open();
        if (shared.fieldByName(QStringLiteral("N")).asInteger() > 0)
            return false;
    }
    SqlQuery query(&connection);
    ClientDataSet members;
    openMemberships(members, query, QStringLiteral("Contact_id"), ContactId);
    // The inner loop deletes until no row is found, so a contact entered twice in the same group
    // is removed completely. Groups he isn't in are passed over.
    for (const qint64 group : GroupIds)
        while (members.locate(QStringLiteral("Group_id"), group))
            members.deleteRecord();
    transaction.commit();
    return true;
}

// Copies in a single statement the company's phones whose OptimizedPhone the contact doesn't have
// yet, and returns the count execSql reports. A missing contact or company gives 0.
int CopyCompanyPhones(qint64 ContactId, qint64 CompanyId)
{
    if (ContactId <= 0 || CompanyId <= 0)
        return 0;
    // NOT EXISTS rather than NOT IN: one contact phone without digits (Null)
    // would make NOT IN false for every company phone
    SqlQuery query(&GroupsConnection());
    query.setSql(QStringLiteral(
        "insert into cm_ContactPhone (Phone, PhoneType_id, OptimizedPhone, Contact_id) "
        "select cp.Phone, cp.PhoneType_id, cp.OptimizedPhone, :Contact_id from cm_CompanyPhone cp "
        "where (cp.Company_id = :Company_id) and not exists (select 1 from cm_ContactPhone p "
        "where p.Contact_id = :Contact_id and p.OptimizedPhone = cp.OptimizedPhone)"));
    query.paramByName(QStringLiteral("Contact_id")).setAsInteger(ContactId);
    // :Contact_id stands in the statement twice, in the select list and in the subquery, and each
    // occurrence is bound separately; index 1 is the second.
    query.paramByName(QStringLiteral("Contact_id"), 1).setAsInteger(ContactId);
    query.paramByName(QStringLiteral("Company_id")).setAsInteger(CompanyId);
    return int(query.execSql());
}

// Passes on the phones that ChangedCardPhones finds in the card's record, with their types and old
// values. A missing data module throws, so the caller can't take the phones for saved.
void SaveContactPhones(const DataSet& Contact)
{
    if (!dmCallCenter)
        throw Error(QStringLiteral("The phone data module is missing"));
    const TCardPhones changed = ChangedCardPhones(Contact, 4);
    dmCallCenter->SavePhones(TdmCallCenter::Contact, Contact.fieldByName(QStringLiteral("id")).asInteger(),
                             changed.Phones, changed.PhoneTypes, changed.OldPhones);
}

} // namespace vcrm
