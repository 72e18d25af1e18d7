#pragma once

#include <deque>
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

    // Queues `work` to the storing thread at once, so that the storing
    // thread finds it waiting as soon as it is done with the piece handed
    // over before (no wake-up of this thread between the two); then waits
    // for that earlier piece's answer and runs its `then` with it (so the
    // storing thread is busy while it runs). An earlier piece whose work is
    // done but whose answer comes later (handOverThen) is not waited for
    // here: its `then` runs with a later handOver or finish(), in order.
    void handOver(std::function<bool()> work, std::function<void(bool done)> then);
    // Gives a piece's answer from the storing thread, once: with the piece's
    // work or later (when its commit's outcome is known).
    using Reply = std::function<void(bool done)>;
    // The same, for work that answers through `reply`, at once or later
    // (while the next piece is stored); the piece waits for it as for the
    // answer of work that returns it.
    void handOverThen(std::function<void(Reply reply)> work, std::function<void(bool done)> then);
    // Waits for the answers of the pieces still out and runs their `then`.
    void finish();

    // Runs `work` on the storing thread and waits for its answer; false when
    // the storing side went away meanwhile.
    static bool ask(const Queue& queue, const Abandoned& abandoned, std::function<bool()> work);

private:
    struct Answer;
    // A piece handed over and not yet settled.
    struct Out
    {
        std::shared_ptr<Answer> answer; // shared with the queued work, which may outlive a wait given up
        std::function<void(bool)> then;
    };
    // Waits for the oldest piece's answer (false when abandoned) and runs its `then`.
    void settleOldest();

    Queue m_queue;
    Abandoned m_abandoned;
    // in the order handed over: at most the one being stored and the next,
    // and one stored whose answer is not in yet
    std::deque<Out> m_out;
};

} // namespace vcrm
