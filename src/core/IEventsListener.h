#pragma once

class QObject;
class QVariant;

namespace vcrm {

// Receives the numbered events of a section part (codes in SectionEventCode.h).
// Value is a group id, an SQL condition text or invalid (unassigned); Sender is
// the affected object or null, and is only valid during the call (a temporary
// action, for one, is freed right after the dispatch).
class IEventsListener
{
public:
    virtual void HandleEvent(int Code, const QVariant& Value, QObject* Sender) = 0;

protected:
    // Listeners are never deleted through this interface: the dispatcher
    // neither owns them nor keeps them alive.
    ~IEventsListener() = default;
};

} // namespace vcrm
