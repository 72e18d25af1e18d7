#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vcrm {

// The party of an association row seen from one record's card. An
// association links a From side and a To side, each a contact or a company
// by AssType: 1 contact to contact, 2 contact to company, 3 company to
// contact, 4 company to company; the From side is the card it was made on.
struct TAssociationParty
{
    bool From = false;    // the From side, else the To side
    bool Contact = false; // a contact, else a company

    QString Prefix() const; // "ContactFrom", "CompanyTo" ...
    QString IdColumn() const { return Prefix() + QStringLiteral("_id"); }
    QString NameColumn() const { return Prefix() + QStringLiteral("Name"); }
    QString RoleIdColumn() const { return From ? QStringLiteral("FromRole_id") : QStringLiteral("ToRole_id"); }
    QString RoleColumn() const { return From ? QStringLiteral("FromRole") : QStringLiteral("ToRole"); }
    int IconIndex() const { return Contact ? 0 : 1; } // the grid's picture: 0 contact, 1 company
};

// The other party of a row on the card of the record Subject (a contact
// when ContactPage). ContactToId and CompanyToId are the row's To columns
// (0 when empty). None for an unknown AssType.
std::optional<TAssociationParty> AssociationOtherParty(int AssType, bool ContactPage, qint64 Subject,
                                                       qint64 ContactToId, qint64 CompanyToId);
// The card's own side of the row: the side opposite the other party, of the
// card's kind.
TAssociationParty AssociationOwnSide(const TAssociationParty& Other, bool ContactPage);

} // namespace vcrm
