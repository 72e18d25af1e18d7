#pragma once

#include "core/sql/TSQLBoundText.h"

namespace vcrm {

// The tasks a contact takes part in or is responsible for, as far as the user
// may read them (every one for an administrator), with every value bound.
TSQLBoundText ContactTasksStatement(qint64 ContactId, qint64 UserId, bool IsAdmin);

// The contact's tasks page of the Contacts section; a double click opens the
// Tasks section at the task.
void RegisterContactTasksPage();

} // namespace vcrm
