#pragma once

#include "core/sql/TSQLBoundText.h"

namespace vcrm {

// The tasks of a record of another section, each listed once and only as far
// as the user may read them (every one for an administrator), with every
// value bound: those a contact takes part in or is responsible for, those of
// a project, those of a campaign.
TSQLBoundText ContactTasksStatement(qint64 ContactId, qint64 UserId, bool IsAdmin);
TSQLBoundText SaleTasksStatement(qint64 SaleId, qint64 UserId, bool IsAdmin);
TSQLBoundText EventTasksStatement(qint64 EventId, qint64 UserId, bool IsAdmin);
// A company's tasks: those of its people (taking part or responsible) and
// those made for the company.
TSQLBoundText CompanyTasksStatement(qint64 CompanyId, qint64 UserId, bool IsAdmin);

// The tasks pages of the Companies, Contacts, Projects and Marketing sections: a double
// click or "Go to task..." opens the Tasks section at the task.
void RegisterRecordTasksPages();

} // namespace vcrm
