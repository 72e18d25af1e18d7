#include "support/HungServer.h"

#include <QApplication>
#include <QDialog>
#include <QFile>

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

void TypedWindow::repaintAsked(const QElapsedTimer& clock)
{
    m_clock = &clock;
    if (m_askedMs < 0)
        m_askedMs = clock.elapsed();
    update();
}

void TypedWindow::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    ++m_paints;
    if (m_clock && m_askedMs >= 0)
        m_latePaintMs = std::max<qint64>(m_latePaintMs, m_clock->elapsed() - m_askedMs);
    m_askedMs = -1;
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

void HungServer::start()
{
    m_clock.start();
    m_thread = std::thread([this] {
        size_t next = 0;
        while (!m_done) {
            const qint64 now = m_clock.elapsed();
            while (next < m_steps.size() && now >= m_steps[next].first) {
                if (!m_steps[next].second)
                    resume();
                else
                    QMetaObject::invokeMethod(qApp, m_steps[next].second, Qt::QueuedConnection);
                ++next;
            }
            const qint64 posted = m_clock.elapsed();
            QMetaObject::invokeMethod(
                qApp,
                [this, posted] {
                    m_lateMs = std::max<qint64>(m_lateMs, m_clock.elapsed() - posted);
                    if (m_painted)
                        m_painted->repaintAsked(m_clock);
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
}

} // namespace vcrm::test
