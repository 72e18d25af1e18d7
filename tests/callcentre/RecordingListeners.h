#pragma once

#include "callcentre/IBaseEvents.h"
#include "callcentre/ILineEvents.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace vcrm::test {

// Listener implementations that record what the server reported, for tests
// to wait on (callbacks arrive on the ORB's threads).
class RecordingBaseEvents final : public IBaseEvents
{
public:
    void DoError(const QString& text) override;
    void DoChange() override;
    QStringList errors() const;
    bool waitForErrors(int count, int timeoutMs) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    QStringList m_errors;
    int m_changes = 0;
};

class RecordingLineEvents final : public ILineEvents
{
public:
    using Event = std::pair<CallCenter::CallEventType, CORBA::Long>;

    void DoCallEvent(CallCenter::CallEventType event, CORBA::Long callId) override;
    std::vector<Event> events() const;
    // Waits until at least count events arrived.
    bool waitForEvents(std::size_t count, int timeoutMs) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
};

} // namespace vcrm::test
