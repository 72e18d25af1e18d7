#include "mail/OneAheadHandOver.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vcrm {

struct OneAheadHandOver::Answer
{
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    bool result = false;

    // The answer, or false once the storing side is going away.
    bool wait(const Abandoned& abandoned)
    {
        std::unique_lock lock(mutex);
        while (!done) {
            // the storing side may never answer (its window is closing):
            // it is asked again after a short wait
            if (abandoned && abandoned())
                return false;
            ready.wait_for(lock, std::chrono::milliseconds(100));
        }
        return result;
    }
};

OneAheadHandOver::OneAheadHandOver(Queue queue, Abandoned abandoned)
    : m_queue(std::move(queue)), m_abandoned(std::move(abandoned))
{
}

OneAheadHandOver::~OneAheadHandOver()
{
    finish();
}

bool OneAheadHandOver::settle(std::function<void(bool)>& then, bool& done)
{
    if (!m_pending)
        return false;
    done = m_pending->wait(m_abandoned);
    m_pending.reset();
    then = std::move(m_then);
    m_then = nullptr;
    return true;
}

void OneAheadHandOver::handOver(std::function<bool()> work, std::function<void(bool done)> then)
{
    std::function<void(bool)> before;
    bool beforeDone = false;
    const bool hadBefore = settle(before, beforeDone);
    auto answer = std::make_shared<Answer>();
    m_queue([answer, work = std::move(work)] {
        const bool result = work();
        std::lock_guard lock(answer->mutex);
        answer->result = result;
        answer->done = true;
        answer->ready.notify_all();
    });
    m_pending = std::move(answer);
    m_then = std::move(then);
    if (hadBefore && before)
        before(beforeDone);
}

void OneAheadHandOver::finish()
{
    std::function<void(bool)> then;
    bool done = false;
    if (settle(then, done) && then)
        then(done);
}

bool OneAheadHandOver::ask(const Queue& queue, const Abandoned& abandoned, std::function<bool()> work)
{
    bool answer = false;
    OneAheadHandOver one(queue, abandoned);
    one.handOver(std::move(work), [&answer](bool done) { answer = done; });
    one.finish();
    return answer;
}

} // namespace vcrm
