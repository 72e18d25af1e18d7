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
    bool worked = false; // the piece's work has returned
    bool done = false;   // its answer is in
    bool result = false;

    // Waits until `until` holds (checked under the lock); false once the
    // storing side is going away.
    template<typename Until>
    bool waitFor(const Abandoned& abandoned, Until until)
    {
        std::unique_lock lock(mutex);
        while (!until()) {
            // the storing side may never answer (its window is closing):
            // it is asked again after a short wait
            if (abandoned && abandoned())
                return false;
            ready.wait_for(lock, std::chrono::milliseconds(100));
        }
        return true;
    }
    // The answer, or false once the storing side is going away.
    bool wait(const Abandoned& abandoned)
    {
        return waitFor(abandoned, [this] { return done; }) && result;
    }
    bool isDone()
    {
        std::lock_guard lock(mutex);
        return done;
    }
    bool hasWorked()
    {
        std::lock_guard lock(mutex);
        return worked;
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
    handOverThen([work = std::move(work)](const Reply& reply) { reply(work()); }, std::move(then));
}

void OneAheadHandOver::handOverThen(std::function<void(Reply reply)> work, std::function<void(bool done)> then)
{
    auto answer = std::make_shared<Answer>();
    m_queue([answer, work = std::move(work)] {
        work([answer](bool result) {
            std::lock_guard lock(answer->mutex);
            if (answer->done)
                return; // answered once
            answer->result = result;
            answer->done = true;
            answer->ready.notify_all();
        });
        std::lock_guard lock(answer->mutex);
        answer->worked = true;
        answer->ready.notify_all();
    });
    m_out.push_back({std::move(answer), std::move(then)});
    // One piece ahead of the one being stored, never more. A piece whose
    // work is done may still await its answer (its commit's outcome, learned
    // while the next piece is stored): the next piece is made ready meanwhile,
    // and the follow-ups run in order once their answers are in.
    for (;;) {
        while (m_out.size() > 1 && m_out.front().answer->isDone())
            settleOldest();
        if (m_out.size() <= 1 || (m_out.size() == 2 && m_out.front().answer->hasWorked()))
            return;
        Answer& oldest = *m_out.front().answer;
        const bool twoOut = m_out.size() == 2;
        if (!oldest.waitFor(m_abandoned, [&] { return oldest.done || (twoOut && oldest.worked); }))
            settleOldest(); // abandoned: not done
    }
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
