#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace vcrm {

class DataSet;

// The phones of a card's row that this edit changed, as the phone list takes
// them: each with its type and the number it had when the row was read.
struct TCardPhones
{
    QStringList Phones;
    QList<QVariant> PhoneTypes;
    QStringList OldPhones;
};

// The phone columns Phone1..PhoneN (with PhoneType1_id..) of the row being
// saved whose number or type differs from what the row held when it was read
// (every phone of a new row). A phone the user left alone is not among them:
// mirroring it would write back the number as this window read it, over a
// change another user made meanwhile.
TCardPhones ChangedCardPhones(const DataSet& Card, int Count);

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
    // Writes the phones the row being saved changed (ChangedCardPhones of
    // its Count phone columns) into the phone list of the subject it is.
    void SaveChangedPhones(int Kind, const DataSet& Card, int Count);
};

IPhoneList* PhoneList();
void InstallPhoneList(IPhoneList* list); // not owned; nullptr removes it

} // namespace vcrm
