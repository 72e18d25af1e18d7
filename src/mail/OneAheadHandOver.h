#pragma once

#include <functional>
#include <memory>

namespace vcrm {

// Hands work from one thread (the one that downloads messages) to another
// (the one that stores them) so that the first goes on to its next download
// while the second stores: one piece ahead, never more, so what waits in
// memory stays bounded, and the answers come back in the order the pieces
// were handed over. What follows a piece on the handing side (deleting the
// message on the server) runs there only once that piece's answer is in.
// Every member is called on the handing thread.
class OneAheadHandOver
{
public:
    // Runs a function on the storing thread, later.
    using Queue = std::function<void(std::function<void()>)>;
    // The storing side is going away: no answer is waited for any longer,
    // and a piece whose answer was not in counts as not done.
    using Abandoned = std::function<bool()>;

    OneAheadHandOver(Queue queue, Abandoned abandoned);
    // Waits for the last answer as finish() does.
    ~OneAheadHandOver();
    OneAheadHandOver(const OneAheadHandOver&) = delete;
    OneAheadHandOver& operator=(const OneAheadHandOver&) = delete;

    // Waits for the answer of the piece handed over before, queues `work` to
    // the storing thread, and then runs the earlier piece's `then` with its
    // answer (so the storing thread is busy while it runs).
    void handOver(std::function<bool()> work, std::function<void(bool done)> then);
    // Waits for the answer of the last piece and runs its `then`.
    void finish();

    // Runs `work` on the storing thread and waits for its answer; false when
    // the storing side went away meanwhile.
    static bool ask(const Queue& queue, const Abandoned& abandoned, std::function<bool()> work);

private:
    struct Answer;
    // The piece handed over last, once its answer is in: its `then` (empty
    // when there is none) and its answer (false when abandoned).
    struct Settled
    {
        std::function<void(bool)> then;
        bool done = false;
    };
    Settled settle();

    Queue m_queue;
    Abandoned m_abandoned;
    std::shared_ptr<Answer> m_pending; // shared with the queued work, which may outlive a wait given up
    std::function<void(bool)> m_then;
};

} // namespace vcrm
