#include "mail/OneAheadHandOver.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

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

void OneAheadHandOver::settleOldest()
{
    Out oldest = std::move(m_out.front());
    m_out.pop_front();
    const bool done = oldest.answer->wait(m_abandoned);
    if (oldest.then)
        oldest.then(done);
}

void OneAheadHandOver::handOver(std::function<bool()> work, std::function<void(bool done)> then)
{
    auto answer = std::make_shared<Answer>();
    m_queue([answer, work = std::move(work)] {
        const bool result = work();
        std::lock_guard lock(answer->mutex);
        answer->result = result;
        answer->done = true;
        answer->ready.notify_all();
    });
    m_out.push_back({std::move(answer), std::move(then)});
    // one piece ahead of the one being stored, never more
    while (m_out.size() > 1)
        settleOldest();
}

void OneAheadHandOver::finish()
{
    while (!m_out.empty())
        settleOldest();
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
