/*
 * Posts a counting call to the interface thread every 50 ms and restarts a clock whenever the
 * count has moved. Once the clock passes the limit, the release runs a single time; stop() ends
 * the thread before it drains the calls still queued.
 */
#include "support/HeldInterface.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vcrm::test {

HeldInterface::HeldInterface(std::function<void()> release, std::chrono::milliseconds heldFor)
    : m_release(std::move(release))
{
    m_thread = std::thread([this, heldFor] {
        int seen = -1;
        auto since = std::chrono::steady_clock::now();
        std::unique_lock lock(m_mutex);
        while (!m_done.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_finished; })) {
            QMetaObject::invokeMethod(qApp, [this] { ++m_handled; }, Qt::QueuedConnection);
            // The count starts at 0 and `seen` at -1, so the first pass takes this branch.
            if (const int handled = m_handled; handled != seen) {
                seen = handled;
                since = std::chrono::steady_clock::now();
            } else if (!m_held && std::chrono::steady_clock::now() - since > heldFor) {
                m_held = true;
                if (m_release)
                    m_release();
            }
        }
    });
}

HeldInterface::~HeldInterface()
{
    stop();
}

void HeldInterface::stop()
{
    if (!m_thread.joinable())
        return;
    {
        // Set under the mutex, or the notification could fall between the thread's check and its
        // sleep.
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
    // the calls still queued run now, while what they use lives
    QCoreApplication::sendPostedEvents();
}

} // namespace vcrm::test
