#pragma once

#include "core/sql/TSQLBoundText.h"

namespace vcrm {

// The statement of a contact's projects (he is responsible or takes part),
// each listed once. Who is not an administrator sees only the projects he
// may read, or with ShowAll every one, its CanRead column telling whether he
// may read it (1) or not (0); an administrator reads them all.
TSQLBoundText ContactSalesStatement(qint64 ContactId, qint64 UserId, bool IsAdmin, bool ShowAll);
// The same for a company's projects.
TSQLBoundText CompanySalesStatement(qint64 CompanyId, qint64 UserId, bool IsAdmin, bool ShowAll);

} // namespace vcrm
