#include "callcentre/ServantActivation.h"

#include <omniORB4/callHandle.h>

namespace vcrm {

CORBA::Object_ptr activateServant(PortableServer::Servant servant)
{
    PortableServer::POA_var poa = servant->_default_POA();
    PortableServer::ObjectId_var id = poa->activate_object(servant);
    return poa->id_to_reference(id);
}

void deactivateServant(PortableServer::Servant servant)
{
    try {
        PortableServer::POA_var poa = servant->_default_POA();
        PortableServer::ObjectId_var id = poa->servant_to_id(servant);
        poa->deactivate_object(id);
    } catch (const CORBA::Exception&) {
        // not active, or the ORB is already gone: nothing left to stop
    }
}

bool refuseUnknownOperation(omniCallHandle& handle)
{
    const char* operation = handle.operation_name();
    if (operation && operation[0] == '_')
        return false;
    throw CORBA::BAD_OPERATION(0, CORBA::COMPLETED_NO);
}

} // namespace vcrm
