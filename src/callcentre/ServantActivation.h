#pragma once

#include <omniORB4/CORBA.h>

#include <memory>

class omniCallHandle;

namespace vcrm {

// A servant's activation in the root POA, so that a server can call it back.
// Keeps the object id: asking the POA for the id of a servant that is no
// longer active would activate it again.
class ServantActivation
{
public:
    // Activates the servant; the caller owns the reference.
    CORBA::Object_ptr activate(PortableServer::Servant servant);
    // Stops requests to the servant; without an activation, or once the ORB
    // is gone, nothing happens. The POA lets go of its reference to the
    // servant once running requests end.
    void deactivate();

private:
    PortableServer::POA_var m_poa;
    std::unique_ptr<PortableServer::ObjectId> m_id;
};

// For a skeleton that did not recognise the operation of a request: answers
// BAD_OPERATION with minor code 0 and COMPLETED_NO. Names starting with '_'
// (the ORB's own requests such as _is_a) are left to the ORB: returns false.
bool refuseUnknownOperation(omniCallHandle& handle);

} // namespace vcrm
