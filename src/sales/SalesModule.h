#pragma once

#include <QtGlobal>

namespace vcrm {

// The sales subsystem: its data modules (TdmSales, TdmCalculations), the
// currency (35), ABC calculation (66) and ABC measure (67) dictionaries, the
// sales dictionaries, the Projects section with its "Create Opportunity"
// command, and the projects page of a contact.
void RegisterSalesModule();

// Opens the Projects section and the card on a new project, with the
// company CompanyId preset when above 0; true when it was confirmed.
bool NewSale(qint64 CompanyId);

// The projects page of the Contacts section.
void RegisterContactSalesPage();

} // namespace vcrm
