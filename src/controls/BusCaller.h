#pragma once

class QDBusContext;
class QString;

namespace vcrm {

// For an object on the session bus: false, with an access-denied error sent
// to the caller, when the call in Context comes from another user than the
// one running this process (or the bus cannot say who called). Only for calls
// that came over the bus (QDBusContext::calledFromDBus).
bool BusCallerIsThisUser(const QDBusContext& Context, const QString& Refusal);

} // namespace vcrm
