#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace vcrm {

// The phone lists of contacts and companies, kept beside the phone columns of
// their cards. The call-centre subsystem installs it; without it the cards
// keep only their phone columns.
class IPhoneList
{
public:
    enum Kind { Contact = 0, Company = 1 };

    virtual ~IPhoneList() = default;

    // Writes a card's phones into the subject's phone list in order (empty
    // ones skipped): the row found by OldPhones[i] (the number phone i had
    // when the card was opened), else by the number itself, is updated,
    // otherwise a row is added. A phone cleared in the card keeps its row.
    virtual bool SavePhones(int Kind, qint64 SubjectID, const QStringList& Phones, const QList<QVariant>& PhoneTypes,
                            const QStringList& OldPhones) = 0;
};

IPhoneList* PhoneList();
void InstallPhoneList(IPhoneList* list); // not owned; nullptr removes it

} // namespace vcrm
