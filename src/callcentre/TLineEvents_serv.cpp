/*
 * Ties a CORBA servant to a shared ILineEvents: activation yields the reference, and a call event
 * then goes from dispatch to the implementation.
 */
#include "callcentre/TLineEvents_serv.h"

#include "callcentre/ILineEvents.h"
#include "callcentre/ServantActivation.h"

namespace vcrm {

TLineEvents_serv::TLineEvents_serv(std::shared_ptr<ILineEvents> impl)
    : m_impl(std::move(impl))
{
}

CallCenter::LineEvents_ptr TLineEvents_serv::activate()
{
    CORBA::Object_var object = m_activation.activate(this);
    // _narrow returns a reference of its own, which the caller must release; the _var frees only
    // the untyped one.
    return CallCenter::LineEvents::_narrow(object);
}

void TLineEvents_serv::deactivate()
{
    m_activation.deactivate();
}

void TLineEvents_serv::DoCallEvent(CallCenter::CallEventType event, CORBA::Long callId)
{
    if (m_impl)
        m_impl->DoCallEvent(event, callId);
}

CORBA::Boolean TLineEvents_serv::_dispatch(omniCallHandle& handle)
{
    if (POA_CallCenter::LineEvents::_dispatch(handle))
        return true;
    return refuseUnknownOperation(handle);
}

} // namespace vcrm
