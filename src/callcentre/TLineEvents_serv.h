#pragma once

#include "callcentre/ServantActivation.h"

#include "CallCenter.hh"

#include <memory>

namespace vcrm {

class ILineEvents;

// The servant skeleton of LineEvents: passes "DoCallEvent" to the client's
// implementation and answers any other operation with BAD_OPERATION (minor 0,
// COMPLETED_NO). Lifetime as TBaseEvents_serv.
class TLineEvents_serv final : public POA_CallCenter::LineEvents
{
public:
    explicit TLineEvents_serv(std::shared_ptr<ILineEvents> impl);

    CallCenter::LineEvents_ptr activate();
    void deactivate();

    void DoCallEvent(CallCenter::CallEventType event, CORBA::Long callId) override;
    CORBA::Boolean _dispatch(omniCallHandle& handle) override;

private:
    ServantActivation m_activation;
    std::shared_ptr<ILineEvents> m_impl;
};

} // namespace vcrm
