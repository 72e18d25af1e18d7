#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vcrm::test {

// Watches, from a thread of its own, that the interface thread keeps
// handling the calls posted to it while it lives. Should it handle none for
// `heldFor` (a wait that lets nothing through: no wait window, no Cancel),
// `release` runs on the watching thread (the silent peer answers again, for
// the test to fail rather than hang) and held() says so.
class HeldInterface
{
public:
    explicit HeldInterface(std::function<void()> release,
                           std::chrono::milliseconds heldFor = std::chrono::seconds(20));
    ~HeldInterface();
    HeldInterface(const HeldInterface&) = delete;
    HeldInterface& operator=(const HeldInterface&) = delete;

    // Ends the watch; the calls still queued run now.
    void stop();
    bool held() const { return m_held; }

private:
    std::function<void()> m_release;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_held = false; // written by the watching thread, read after it ends
    std::atomic<int> m_handled{0}; // the posted calls the interface thread handled
    std::thread m_thread;
};

} // namespace vcrm::test
