#pragma once

#include <omniORB4/CORBA.h>

class omniCallHandle;

namespace vcrm {

// Activates a servant in the root POA and gives its reference (the caller
// owns it), so that a server can call it back.
CORBA::Object_ptr activateServant(PortableServer::Servant servant);
// Stops requests to the servant; one that is not active is left alone. The
// POA lets go of its reference to the servant once running requests end.
void deactivateServant(PortableServer::Servant servant);

// For a skeleton that did not recognise the operation of a request: answers
// BAD_OPERATION with minor code 0 and COMPLETED_NO. Names starting with '_'
// (the ORB's own requests such as _is_a) are left to the ORB: returns false.
bool refuseUnknownOperation(omniCallHandle& handle);

} // namespace vcrm
