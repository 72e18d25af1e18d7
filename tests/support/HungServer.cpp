#include "support/HungServer.h"

#include "platform/db/PgText.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <chrono>

#include <cerrno>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vcrm::test {

pid_t testServerPostmasterPid()
{
    QFile folder(qEnvironmentVariable("VCRM_TEST_PG") + QStringLiteral("/server-dir"));
    if (!folder.open(QIODevice::ReadOnly))
        return 0;
    QFile pidFile(QString::fromUtf8(folder.readAll().trimmed()) + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(pidFile.readLine().trimmed().toLongLong());
}

QDialog* visibleServerWaitWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("ServerWaitWindow") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    }
    return nullptr;
}

namespace {

// The program's answer monitor, seen from outside: it numbers each call in
// which the monitor lets events through and passes everything on unchanged.
class WaitWatch : public pg::AnswerMonitor
{
public:
    bool waiting(qint64 silentMs, qint64 unansweredMs, const QString& database) override
    {
        const int outer = std::exchange(m_round, ++m_calls);
        const auto restore = qScopeGuard([&] { m_round = outer; });
        return m_watched->waiting(silentMs, unansweredMs, database);
    }
    bool settling(qint64 waitedMs, const QString& database) override
    {
        const int outer = std::exchange(m_round, ++m_calls);
        const auto restore = qScopeGuard([&] { m_round = outer; });
        return m_watched->settling(waitedMs, database);
    }
    void waitEnded() override { m_watched->waitEnded(); }

    pg::AnswerMonitor* m_watched = nullptr;
    int m_users = 0;
    int m_calls = 0;
    int m_round = 0;
};

WaitWatch& waitWatch()
{
    static WaitWatch watch;
    return watch;
}

} // namespace

int serverWaitRound()
{
    return waitWatch().m_users > 0 ? waitWatch().m_round : 0;
}

void TypedWindow::repaintAsked()
{
    m_asked = true;
    update();
}

void TypedWindow::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    ++m_paints;
    if (m_asked && serverWaitRound() > 0)
        m_paintRounds.insert(serverWaitRound());
    m_asked = false;
}

HungServer::HungServer(pid_t backend, TypedWindow* painted)
    : m_pids{testServerPostmasterPid(), backend}
    , m_painted(painted)
{
}

HungServer::~HungServer()
{
    stop();
    resume();
    if (m_guardPid > 0) {
        close(m_guardPipe);
        waitpid(m_guardPid, nullptr, 0);
    }
}

// A crash of the test must not leave the run's server stopped for the tests
// after it: a child process resumes it when the pipe to this process closes,
// on a crash as at the end.
void HungServer::startGuard()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        // a session of its own: a time-out that ends the test's whole process
        // group leaves it to resume the server
        setsid();
        close(fds[1]);
        char c;
        for (;;) {
            const ssize_t n = read(fds[0], &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR))
                break;
        }
        for (pid_t pid : m_pids)
            if (pid > 0)
                kill(pid, SIGCONT);
        _exit(0);
    }
    close(fds[0]);
    if (child < 0) {
        close(fds[1]);
        return;
    }
    m_guardPid = child;
    m_guardPipe = fds[1];
}

void HungServer::stopServer()
{
    if (m_guardPid <= 0)
        startGuard();
    for (pid_t pid : m_pids)
        if (pid > 0)
            kill(pid, SIGSTOP);
    m_stopped = true;
}

void HungServer::resume()
{
    if (!m_stopped.exchange(false))
        return;
    for (pid_t pid : m_pids)
        if (pid > 0)
            kill(pid, SIGCONT);
}

void HungServer::cancelEveryWait(int fromMs, int untilMs, int& cancelled, std::function<void(QDialog*)> seen)
{
    for (int ms = fromMs; ms < untilMs; ms += 100) {
        at(ms, [this, &cancelled, seen] {
            QDialog* wait = visibleServerWaitWindow();
            if (!wait || roundsAnswered() < kAnsweringRounds)
                return;
            if (seen)
                seen(wait);
            QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            ++cancelled;
        });
    }
}

void HungServer::start()
{
    WaitWatch& watch = waitWatch();
    if (pg::answerMonitor() && (watch.m_users > 0 || pg::answerMonitor() != &watch)) {
        if (watch.m_users++ == 0) {
            watch.m_watched = pg::answerMonitor();
            pg::setAnswerMonitor(&watch);
        }
        m_watching = true;
    }
    m_resumeReady = !m_resumeWhen;
    QElapsedTimer clock;
    clock.start();
    m_thread = std::thread([this, clock] {
        // a resume that never becomes ready still comes, for the test to fail rather than hang
        constexpr qint64 kResumeAnywayMs = 30000;
        size_t next = 0;
        size_t posted = 0; // the steps posted so far
        while (!m_done) {
            const qint64 now = clock.elapsed();
            while (next < m_steps.size() && now >= m_steps[next].first) {
                if (m_steps[next].second) {
                    QMetaObject::invokeMethod(
                        qApp,
                        [this, step = m_steps[next].second] {
                            ++m_begun;
                            step();
                        },
                        Qt::QueuedConnection);
                    ++posted;
                } else if ((m_begun == posted && m_resumeReady) || now >= m_steps[next].first + kResumeAnywayMs) {
                    // the steps before it have begun (one may be waiting for this very answer)
                    resume();
                } else {
                    break;
                }
                ++next;
            }
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    if (const int round = serverWaitRound())
                        m_rounds.insert(round);
                    if (m_resumeWhen && !m_resumeReady && m_resumeWhen())
                        m_resumeReady = true;
                    if (m_painted)
                        m_painted->repaintAsked();
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

void HungServer::stop()
{
    m_done = true;
    if (m_thread.joinable())
        m_thread.join();
    // the calls still queued run now, while what they use lives
    QCoreApplication::sendPostedEvents();
    if (std::exchange(m_watching, false)) {
        WaitWatch& watch = waitWatch();
        if (--watch.m_users == 0 && pg::answerMonitor() == &watch)
            pg::setAnswerMonitor(watch.m_watched);
    }
}

} // namespace vcrm::test
