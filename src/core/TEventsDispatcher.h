#pragma once

#include <QList>

class QObject;
class QVariant;

namespace vcrm {

class IEventsListener;

// The listener list through which a section part announces what happened to
// it. The part owns its dispatcher; listeners are not owned and must remove
// themselves before they go away.
class TEventsDispatcher
{
public:
    TEventsDispatcher() = default;
    virtual ~TEventsDispatcher() = default;
    TEventsDispatcher(const TEventsDispatcher&) = delete;
    TEventsDispatcher& operator=(const TEventsDispatcher&) = delete;

    // Adding a listener that is already there moves it to the end, so no
    // listener is ever called twice for one event.
    virtual void AddListener(IEventsListener* Listener);
    // Absent listeners are ignored.
    virtual void RemoveListener(IEventsListener* Listener);
    // Calls every listener in the order they were added. An exception from a
    // listener ends the dispatch (later listeners are not called) and reaches
    // the sender.
    virtual void DispatchEvent(int Code, const QVariant& Value, QObject* Sender);

    int Count() const { return int(m_listeners.size()); }

private:
    QList<IEventsListener*> m_listeners; // not owned
};

} // namespace vcrm
