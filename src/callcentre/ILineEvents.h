#pragma once

#include "CallCenter.hh"

namespace vcrm {

// What the client does when its line reports a call event (LineEvents).
// Called on the ORB's threads, never on the main thread.
class ILineEvents
{
public:
    virtual ~ILineEvents() = default;
    virtual void DoCallEvent(CallCenter::CallEventType event, CORBA::Long callId) = 0;
};

} // namespace vcrm
