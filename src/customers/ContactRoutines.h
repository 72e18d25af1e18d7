#pragma once

#include "core/services/IPhoneList.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vcrm {

class DataSet;

// Why a set of contacts may not be deleted: "msgCantDeleteSpecialUser" when
// one of them is the special administrator (IsAdmin 2),
// "msgCantDeleteCurrentUser" when one is the user logged in; empty when all
// may go. Every contact is checked before anything is deleted.
QString ContactDeleteRefusal(const QList<qint64>& ContactIds);

// What putting contacts into a group did.
struct TMembershipResult
{
    QList<qint64> Added;
    QList<qint64> AlreadyMembers;
    QList<qint64> RefusedWorkers; // workers a non-administrator may not put into a shared group
};

// Makes the contacts members of the group, in one transaction, through the
// record writer: a member already stays as he is; into a shared group only an
// administrator puts workers (the others are still added). The root, a
// dynamic group, a group that does not exist and another user's private
// group take nobody (Error).
TMembershipResult AddContactsToGroup(qint64 GroupId, const QList<qint64>& ContactIds);

// Takes the contact out of the groups, in one transaction, through the record
// writer. A non-administrator never takes a worker out of a shared group:
// then nothing is removed and false is returned.
bool RemoveContactFromGroups(qint64 ContactId, const QList<qint64>& GroupIds);

// Adds to the contact every phone of the company that the contact does not
// have yet (compared by their digits, OptimizedPhone); the number of phones
// added. Nothing without a contact or a company.
int CopyCompanyPhones(qint64 ContactId, qint64 CompanyId);

// Mirrors the contact row's phone columns that this edit changed into its
// phone table; a changed number updates the row found by the number it had
// when read rather than adding one.
void SaveContactPhones(const DataSet& Contact);

} // namespace vcrm
