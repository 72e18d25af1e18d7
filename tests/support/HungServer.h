#pragma once

#include <QElapsedTimer>
#include <QLineEdit>

#include <atomic>
#include <functional>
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

// The window the user works in: it keeps what he typed, and tells how late
// it paints after being asked to.
class TypedWindow : public QLineEdit
{
public:
    void repaintAsked(const QElapsedTimer& clock);
    qint64 latePaintMs() const { return m_latePaintMs; }
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QElapsedTimer* m_clock = nullptr;
    qint64 m_askedMs = -1;
    qint64 m_latePaintMs = 0;
    int m_paints = 0;
};

// A second thread that stops the test server's postmaster and the given
// backends, asks the interface thread to answer every 50 ms (how late each
// answer comes is the window's responsiveness), and at given moments runs
// steps on the interface thread or resumes the server. Every wait of the
// interface thread that it watches lets posted work through, timers aside:
// the steps come as posted calls. Only the processes it stopped are resumed.
class HungServer
{
public:
    explicit HungServer(pid_t backend, TypedWindow* painted = nullptr);
    ~HungServer();
    HungServer(const HungServer&) = delete;
    HungServer& operator=(const HungServer&) = delete;

    void stopServer();
    void resume();
    // Steps at milliseconds after start(): on the interface thread, or the
    // server resumed (a null step).
    void at(int ms, std::function<void()> step) { m_steps.push_back({ms, std::move(step)}); }

    void start();
    void stop();
    // The longest the interface thread took to answer.
    qint64 lateMs() const { return m_lateMs; }

private:
    void startGuard();

    std::vector<pid_t> m_pids;
    pid_t m_guardPid = 0; // resumes the server should this process end first
    int m_guardPipe = -1;
    TypedWindow* m_painted;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_done{false};
    std::atomic<qint64> m_lateMs{0};
    QElapsedTimer m_clock;
    std::vector<std::pair<int, std::function<void()>>> m_steps;
    std::thread m_thread;
};

} // namespace vcrm::test
