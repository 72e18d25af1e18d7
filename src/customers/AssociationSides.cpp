/*
 * Works out which end of an association row holds the other party as a given card sees it, and
 * builds the column-name prefix for either end. AssociationOwnSide relies on the two ends being
 * opposite.
 */
#include "customers/AssociationSides.h"

namespace vcrm {

QString TAssociationParty::Prefix() const
{
    return QString::fromLatin1(Contact ? "Contact" : "Company") + QString::fromLatin1(From ? "From" : "To");
}

std::optional<TAssociationParty> AssociationOtherParty(int AssType, bool ContactPage, qint64 Subject,
                                                       qint64 ContactToId, qint64 CompanyToId)
{
    switch (AssType) {
    case 1: // contact to contact: whichever side the card is not
        // With Subject 7 and ContactToId 7 the card sits on the To side, so the other party is the
        // From contact.
        return TAssociationParty{ContactToId == Subject, true};
    case 2: // contact to company
        return ContactPage ? TAssociationParty{false, false} : TAssociationParty{true, true};
    case 3: // company to contact
        return ContactPage ? TAssociationParty{true, false} : TAssociationParty{false, true};
    case 4: // company to company
        return TAssociationParty{CompanyToId == Subject, false};
    default:
        return std::nullopt;
    }
}

TAssociationParty AssociationOwnSide(const TAssociationParty& Other, bool ContactPage)
{
    return TAssociationParty{!Other.From, ContactPage};
}

} // namespace vcrm
