#pragma once

class QString;

namespace vcrm {

// What the client does when a server object reports an error or a change
// (BaseEvents). Called on the ORB's threads, never on the main thread.
class IBaseEvents
{
public:
    virtual ~IBaseEvents() = default;
    virtual void DoError(const QString& text) = 0;
    virtual void DoChange() = 0;
};

} // namespace vcrm
