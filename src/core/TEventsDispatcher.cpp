#include "core/TEventsDispatcher.h"

#include "core/IEventsListener.h"

#include <QVariant>

namespace vcrm {

void TEventsDispatcher::AddListener(IEventsListener* Listener)
{
    if (!Listener)
        return;
    m_listeners.removeAll(Listener);
    m_listeners.append(Listener);
}

void TEventsDispatcher::RemoveListener(IEventsListener* Listener)
{
    m_listeners.removeAll(Listener);
}

void TEventsDispatcher::DispatchEvent(int Code, const QVariant& Value, QObject* Sender)
{
    // The value is copied so a listener that changes the caller's variant does
    // not change what the later listeners see.
    const QVariant value = Value;
    const qsizetype count = m_listeners.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Listeners must not unsubscribe during a dispatch; should one do it
        // anyway, stop at the end of the shrunken list instead of reading past it.
        if (i >= m_listeners.size())
            break;
        m_listeners.at(i)->HandleEvent(Code, value, Sender);
    }
}

} // namespace vcrm
