#pragma once

#include "framework/templates/StandardDetailPages.h"

#include <functional>

namespace vcrm {

class TWebTabSheet;

// Puts a page's frame on its sheet, filling it.
void PlaceOnSheet(TWebTabSheet& Sheet, QWidget* Page);

// The detail pages of a company's or contact's small lists, as the
// Companies and Contacts sections make them on the first show of their tab.

// Loyalty reasons, sources, plans and interests kept in Table.
DetailPageMaker LoyaltyPageMaker(const QString& Table);
DetailPageMaker SourcePageMaker(const QString& Table);
DetailPageMaker PlanPageMaker(const QString& Table);
DetailPageMaker InterestPageMaker(const QString& Table);
// Associations of a contact's or a company's card; Name gives the current
// record's name.
DetailPageMaker AssociationPageMaker(bool IsContact, std::function<QString()> Name);
// Phones of kind 0 (contacts) or 1 (companies); IsEmployee tells whether a
// contact is an employee.
DetailPageMaker PhonesPageMaker(int Kind, std::function<bool(qint64 Id)> IsEmployee = {});
// The price types of a company.
DetailPageMaker PriceTypePageMaker();

} // namespace vcrm
