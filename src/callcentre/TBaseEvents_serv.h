#pragma once

#include "callcentre/ServantActivation.h"

#include "CallCenter.hh"

#include <memory>

namespace vcrm {

class IBaseEvents;

// The servant skeleton of BaseEvents: passes "DoError" and "DoChange" to the
// client's implementation and answers any other operation with BAD_OPERATION
// (minor 0, COMPLETED_NO). Reference-counted by the POA: create it with new,
// hand it to a PortableServer::Servant_var, activate it, deactivate it when
// done.
class TBaseEvents_serv final : public POA_CallCenter::BaseEvents
{
public:
    explicit TBaseEvents_serv(std::shared_ptr<IBaseEvents> impl);

    // Activates the servant in the root POA: the reference to hand to the
    // server (the caller owns it).
    CallCenter::BaseEvents_ptr activate();
    void deactivate();

    void DoError(const char* text) override;
    void DoChange() override;
    CORBA::Boolean _dispatch(omniCallHandle& handle) override;

private:
    ServantActivation m_activation;
    // Shared so that a request still running keeps it alive after the
    // client has dropped its own reference.
    std::shared_ptr<IBaseEvents> m_impl;
};

} // namespace vcrm
