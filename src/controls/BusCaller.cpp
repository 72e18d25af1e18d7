#include "controls/BusCaller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>

#include <unistd.h>

namespace vcrm {

bool BusCallerIsThisUser(const QDBusContext& Context, const QString& Refusal)
{
    QDBusConnectionInterface* bus = Context.connection().interface();
    const uint uid = bus ? bus->serviceUid(Context.message().service()).value() : uint(-1);
    if (bus && uid == uint(::getuid()))
        return true;
    Context.sendErrorReply(QDBusError::AccessDenied, Refusal);
    return false;
}

} // namespace vcrm
