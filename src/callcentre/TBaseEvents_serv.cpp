/*
 * Forwards the server's callbacks to the client's implementation, on the thread that delivers the
 * request; activate() must come first, as it yields the reference the server calls.
 */
#include "callcentre/TBaseEvents_serv.h"

#include "callcentre/CorbaText.h"
#include "callcentre/IBaseEvents.h"
#include "callcentre/ServantActivation.h"

namespace vcrm {

TBaseEvents_serv::TBaseEvents_serv(std::shared_ptr<IBaseEvents> impl)
    : m_impl(std::move(impl))
{
}

CallCenter::BaseEvents_ptr TBaseEvents_serv::activate()
{
    // The _var releases this intermediate reference, while _narrow returns a separate one for the
    // caller.
    CORBA::Object_var object = m_activation.activate(this);
    return CallCenter::BaseEvents::_narrow(object);
}

void TBaseEvents_serv::deactivate()
{
    m_activation.deactivate();
}

void TBaseEvents_serv::DoError(const char* text)
{
    if (m_impl)
        m_impl->DoError(fromCorbaString(text));
}

void TBaseEvents_serv::DoChange()
{
    if (m_impl)
        m_impl->DoChange();
}

CORBA::Boolean TBaseEvents_serv::_dispatch(omniCallHandle& handle)
{
    // The generated dispatcher returns false for an operation it does not know.
    if (POA_CallCenter::BaseEvents::_dispatch(handle))
        return true;
    return refuseUnknownOperation(handle);
}

} // namespace vcrm
