#include "callcentre/CallCenterErrors.h"

#include "callcentre/CallCenterCommonRoutines.h"
#include "callcentre/CorbaText.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <omniORB4/CORBA.h>

namespace vcrm {

namespace {

// A request the server took in and did not answer within the time-out: the
// server is there (it accepted the connection) but silent.
bool timedOut(const CORBA::Exception& error)
{
    if (CORBA::TIMEOUT::_downcast(&error))
        return true;
    const auto* transient = CORBA::TRANSIENT::_downcast(&error);
    return transient && transient->minor() == omni::TRANSIENT_CallTimedout;
}

} // namespace

QString CallCenterErrorText(const CORBA::Exception& error)
{
    CallCenterLog(QStringLiteral("Call centre error: %1").arg(describeCorbaException(error)));
    if (timedOut(error))
        return TranslateText(QStringLiteral("The Call Centre server did not answer in time."));
    // an address that names no reachable server (a bad host, a port nobody
    // serves or one taken by something else) is one thing to the user: the
    // server is not there
    if (CORBA::SystemException::_downcast(&error))
        return TranslateText(QStringLiteral("Call Centre server not started."));
    return TranslateText(QStringLiteral("Call Centre server error")) + QStringLiteral(": ")
           + describeCorbaException(error);
}

QString CallCenterErrorText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->message();
    CallCenterLog(QStringLiteral("Call centre error: %1").arg(QString::fromLocal8Bit(error.what())));
    return TranslateText(QStringLiteral("Call Centre server not started."));
}

} // namespace vcrm
