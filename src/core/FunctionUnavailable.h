#pragma once

class QString;

namespace vcrm {

// Tells the user that a command or routine named Name is not part of the
// program ("msgFunctionNotAvailable%s").
void ShowFunctionUnavailable(const QString& Name);

} // namespace vcrm
