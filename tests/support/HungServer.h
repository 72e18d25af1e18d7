#pragma once

#include <QLineEdit>

#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <sys/types.h>

class QDialog;

namespace vcrm::test {

// The postmaster of the test run's own server (tools/pg-test-server.sh keeps
// its folder); 0 off the server.
pid_t testServerPostmasterPid();

// The wait window for a server that does not answer, while it is shown.
QDialog* visibleServerWaitWindow();

// While a HungServer runs, the number of the call in which the program's
// answer monitor is letting events through for a statement still waiting
// for the server (each call its own number); 0 outside such a call. Work
// handled while it is not 0 was handled during the wait, not after it.
int serverWaitRound();

// Windows that answer again and again while a statement waits, in as many
// separate rounds of the wait at least; a frozen window answers in none, one
// that lets events through once only in one.
constexpr int kAnsweringRounds = 2;

// The window the user works in: it keeps what he typed, and tells in how
// many separate rounds of a statement's wait it painted after being asked to.
class TypedWindow : public QLineEdit
{
public:
    void repaintAsked();
    int paints() const { return m_paints; }
    int paintRoundsWhileWaiting() const { return int(m_paintRounds.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_asked = false;
    int m_paints = 0;
    std::set<int> m_paintRounds;
};

// A second thread that stops the test server's postmaster and the given
// backends, posts a call to the interface thread every 50 ms (the rounds of
// a statement's wait in which they are handled tell that the windows kept
// answering while it waited), and at given moments runs steps on the
// interface thread or resumes the server. Every wait of the interface thread
// that it watches lets posted work through, timers aside: the steps come as
// posted calls, in order; the server is resumed only once every step before
// has begun. Only the processes it stopped are resumed.
class HungServer
{
public:
    explicit HungServer(pid_t backend, TypedWindow* painted = nullptr);
    ~HungServer();
    HungServer(const HungServer&) = delete;
    HungServer& operator=(const HungServer&) = delete;

    void stopServer();
    void resume();
    // A step milliseconds after start(): run on the interface thread, or the
    // server resumed (a null step).
    void at(int ms, std::function<void()> step) { m_steps.push_back({ms, std::move(step)}); }
    // A null step resumes the server only once `ready`, asked on the
    // interface thread as the calls come, holds (or half a minute late, for
    // the test to fail rather than hang).
    void resumeWhen(std::function<bool()> ready) { m_resumeWhen = std::move(ready); }
    // Steps from `fromMs` to `untilMs`, every 100 ms, that click Cancel in the
    // wait window whenever it shows once the windows have answered meanwhile,
    // counting the clicks in `cancelled`; `seen` looks at each wait window
    // before its Cancel is clicked.
    void cancelEveryWait(int fromMs, int untilMs, int& cancelled, std::function<void(QDialog*)> seen = {});

    void start();
    void stop();
    // In how many separate rounds of a statement's wait the interface thread
    // handled the calls posted to it.
    int roundsAnswered() const { return int(m_rounds.size()); }

private:
    void startGuard();

    std::vector<pid_t> m_pids;
    pid_t m_guardPid = 0; // resumes the server should this process end first
    int m_guardPipe = -1;
    TypedWindow* m_painted;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_done{false};
    std::atomic<size_t> m_begun{0}; // the steps the interface thread has begun
    std::atomic<bool> m_resumeReady{false};
    std::function<bool()> m_resumeWhen;
    std::set<int> m_rounds; // interface thread only
    std::vector<std::pair<int, std::function<void()>>> m_steps;
    std::thread m_thread;
    bool m_watching = false; // the answer monitor is watched
};

} // namespace vcrm::test
