#include "mail/OneAheadHandOver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vcrm {
namespace {

// The storing side, played by the test's thread: it runs what the handing
// thread queued when the test says so, and keeps a log of both sides.
class StoringSide
{
public:
    OneAheadHandOver::Queue queue()
    {
        return [this](std::function<void()> fn) {
            std::lock_guard lock(m_mutex);
            m_queued.push_back(std::move(fn));
            m_changed.notify_all();
        };
    }
    void note(const std::string& line)
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(line);
        m_changed.notify_all();
    }
    // Whether `count` pieces came to wait in the queue (the handing thread
    // blocked on an earlier answer never queues them: no endless wait then).
    bool queuedAtLeast(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_queued.size() >= count; });
    }
    void awaitLogLines(size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_log.size() >= count; });
    }
    void runOldest()
    {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            fn = std::move(m_queued.front());
            m_queued.pop_front();
        }
        fn();
    }
    std::vector<std::string> log()
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queued;
    std::vector<std::string> m_log;
};

// The storing side finds the next piece waiting when it is done with one
// (no wake-up of the handing thread in between), yet no more than one piece
// waits ahead; each piece's follow-up (a delete on the mail server) runs on
// the handing thread only after that piece's answer, in order, with it.
TEST(OneAheadHandOver, TheNextPieceWaitsQueuedWhileOneIsStoredAndEachFollowUpComesAfterItsAnswer)
{
    StoringSide storing;
    std::thread handing([&] {
        OneAheadHandOver handOver(storing.queue(), [] { return false; });
        for (int k = 1; k <= 3; ++k) {
            handOver.handOver(
                [&, k] {
                    storing.note("store " + std::to_string(k));
                    return k != 2;
                },
                [&, k](bool done) { storing.note("then " + std::to_string(k) + (done ? " done" : " not done")); });
        }
        handOver.finish();
        storing.note("finished");
    });
    EXPECT_TRUE(storing.queuedAtLeast(2)) << "piece 2 waits queued while piece 1 is not stored yet";
    storing.runOldest();
    storing.awaitLogLines(2);
    EXPECT_TRUE(storing.queuedAtLeast(2)) << "piece 3 waits queued while piece 2 is not stored yet";
    storing.runOldest();
    storing.awaitLogLines(4);
    EXPECT_TRUE(storing.queuedAtLeast(1));
    storing.runOldest();
    handing.join();
    EXPECT_EQ(storing.log(), (std::vector<std::string>{"store 1", "then 1 done", "store 2", "then 2 not done", "store 3",
                                                       "then 3 done", "finished"}));
}

// A piece may answer after its work returned, as a commit whose outcome is
// learned while the next piece is stored: the handing thread goes on to the
// next piece meanwhile (still one waiting queued, no more), the follow-up
// waits for that answer and gets it, in order, and an answer given twice
// counts once.
TEST(OneAheadHandOver, APieceAnsweredAfterItsWorkIsFollowedUpOnlyOnceItsAnswerCame)
{
    StoringSide storing;
    OneAheadHandOver::Reply unanswered; // the storing side's only
    std::thread handing([&] {
        OneAheadHandOver handOver(storing.queue(), [] { return false; });
        for (int k = 1; k <= 3; ++k) {
            handOver.handOverThen(
                [&, k](const OneAheadHandOver::Reply& reply) {
                    storing.note("store " + std::to_string(k));
                    if (unanswered)
                        unanswered(k != 3); // piece 2 is told it failed
                    unanswered = reply;
                },
                [&, k](bool done) { storing.note("then " + std::to_string(k) + (done ? " done" : " not done")); });
        }
        handOver.finish();
        storing.note("finished");
    });
    EXPECT_TRUE(storing.queuedAtLeast(2));
    storing.runOldest();
    EXPECT_TRUE(storing.queuedAtLeast(2)) << "piece 3 is handed over while piece 1's answer is not in";
    storing.runOldest();
    storing.awaitLogLines(3);
    storing.runOldest();
    storing.awaitLogLines(5);
    unanswered(true);
    unanswered(false);
    handing.join();
    EXPECT_EQ(storing.log(), (std::vector<std::string>{"store 1", "store 2", "then 1 done", "store 3", "then 2 not done",
                                                       "then 3 done", "finished"}));
}

} // namespace
} // namespace vcrm
