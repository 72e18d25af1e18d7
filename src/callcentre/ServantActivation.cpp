/*
 * Pairs a servant's activation in its POA with a later deactivation by the remembered object id,
 * and answers requests for operations a skeleton does not know.
 */
#include "callcentre/ServantActivation.h"

#include <omniORB4/callHandle.h>

namespace vcrm {

CORBA::Object_ptr ServantActivation::activate(PortableServer::Servant servant)
{
    // Ends an earlier activation first, since only one id can be kept.
    deactivate();
    m_poa = servant->_default_POA();
    PortableServer::ObjectId_var id = m_poa->activate_object(servant);
    // A copy, because the _var frees its own id on return.
    m_id = std::make_unique<PortableServer::ObjectId>(id.in());
    return m_poa->id_to_reference(id);
}

void ServantActivation::deactivate()
{
    if (!m_id)
        return;
    try {
        m_poa->deactivate_object(*m_id);
    } catch (const CORBA::Exception&) {
        // already deactivated, or the ORB is already gone
    }
    m_id.reset();
    m_poa = PortableServer::POA::_nil();
}

bool refuseUnknownOperation(omniCallHandle& handle)
{
    const char* operation = handle.operation_name();
    if (operation && operation[0] == '_')
        return false;
    throw CORBA::BAD_OPERATION(0, CORBA::COMPLETED_NO);
}

} // namespace vcrm
