/*
 * Records callbacks that arrive on ORB threads and lets a test thread wait for them. Recording
 * methods change their data under the mutex and then notify; waiting methods check the count under
 * the same mutex, so what arrived before the wait counts too.
 */
#include "RecordingListeners.h"

#include <chrono>

namespace vcrm::test {

void RecordingBaseEvents::DoError(const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_errors.append(text);
    }
    m_changed.notify_all();
}

void RecordingBaseEvents::DoChange()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_changes;
    }
    m_changed.notify_all();
}

QStringList RecordingBaseEvents::errors() const
{
    std::lock_guard lock(m_mutex);
    // A copy made under the lock, so the caller can read it while callbacks go on.
    return m_errors;
}

bool RecordingBaseEvents::waitForErrors(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Gives false if the count is not reached in time.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_errors.size() >= count; });
}

void RecordingLineEvents::DoCallEvent(CallCenter::CallEventType event, CORBA::Long callId)
{
    {
        std::lock_guard lock(m_mutex);
        m_events.emplace_back(event, callId);
    }
    m_changed.notify_all();
}

std::vector<RecordingLineEvents::Event> RecordingLineEvents::events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

bool RecordingLineEvents::waitForEvents(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_events.size() >= count; });
}

void RecordingLineEvents::clear()
{
    // Later waits count from zero again.
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

} // namespace vcrm::test
