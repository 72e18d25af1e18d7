#include "platform/widgets/ServerWaitWindow.h"

#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FocusChain.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace vcrm {

PeerWaitCancelled::PeerWaitCancelled(const QString& server)
    : Error(TranslateText(QStringLiteral("msgPeerWaitCancelled"), server))
{
}

ServerWaitWindow::ServerWaitWindow(int delayMs, int lockDelayMs)
    : m_delayMs(delayMs)
    , m_lockDelayMs(lockDelayMs)
{
}

ServerWaitWindow::~ServerWaitWindow()
{
    if (pg::answerMonitor() == this)
        pg::setAnswerMonitor(nullptr);
    if (SqliteLockWait::monitor() == this)
        SqliteLockWait::setMonitor(nullptr);
    delete m_window;
}

namespace {
// A statement answered within this time is nothing the user notices: no
// event goes through meanwhile, so the work of others waits its turn
// instead of finding the connection busy.
constexpr qint64 kQuietMs = 500;

} // namespace

bool ServerWaitWindow::waiting(qint64 silentMs, qint64 unansweredMs, const QString& database)
{
    if (silentMs < kQuietMs && !m_window)
        return m_cancel;
    // No timers: they come again once the wait is over, whereas each one let
    // through now could start a read that waits in its turn (PgReadScope.h).
    // Posted work goes through; a statement it starts on the waiting
    // connection is read after the answer or refused. A server busy with a
    // long statement but answering a fresh session is not silent: no window.
    if (unansweredMs < m_delayMs && !m_window) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
        return m_cancel;
    }
    return showWaiting(TranslateText(QStringLiteral("msgServerNotAnsweredYet"), database));
}

bool ServerWaitWindow::lockWaiting(qint64 waitedMs, const QString& database)
{
    return waitedFor(waitedMs, m_lockDelayMs, [&] { return TranslateText(QStringLiteral("msgDatabaseFileLocked"), database); });
}

bool ServerWaitWindow::fileLockWaiting(qint64 waitedMs, const QString& text)
{
    return waitedFor(waitedMs, m_lockDelayMs, [&] { return text; });
}

bool ServerWaitWindow::settling(qint64 waitedMs, const QString& database)
{
    return waitedFor(waitedMs, m_delayMs, [&] { return TranslateText(QStringLiteral("msgCommitOutcomeAwaited"), database); });
}

bool ServerWaitWindow::peerWaiting(qint64 waitedMs, const QString& text)
{
    return waitedFor(waitedMs, m_delayMs, [&] { return text; });
}

namespace {
QString peerText(const QString& server)
{
    return TranslateText(QStringLiteral("msgPeerNotAnsweredYet"), server);
}
} // namespace

bool ServerWaitWindow::waitedFor(qint64 waitedMs, int delayMs, const std::function<QString()>& text)
{
    if (waitedMs < kQuietMs && !m_window)
        return m_cancel;
    if (waitedMs < delayMs && !m_window) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
        return m_cancel;
    }
    return showWaiting(text());
}

ServerWaitWindow::PeerWait::PeerWait()
    : m_window(pg::watchesThisThread() ? dynamic_cast<ServerWaitWindow*>(pg::answerMonitor()) : nullptr)
{
    m_waited.start();
}

ServerWaitWindow::PeerWait::~PeerWait()
{
    if (m_asked)
        m_window->waitEnded();
}

bool ServerWaitWindow::PeerWait::cancelled(const QString& text)
{
    m_asked = true;
    return m_window->peerWaiting(m_waited.elapsed(), text);
}

bool ServerWaitWindow::awaitPeer(std::function<void()> work, const QString& server)
{
    PeerWait wait;
    if (!wait.watched()) {
        work();
        return true;
    }
    // shared with the worker, which may outlive a cancelled wait
    struct Outcome
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr failure;
    };
    const auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(outcome->mutex);
        outcome->failure = failure;
        outcome->done = true;
        outcome->ended.notify_all();
    }).detach();
    const QString text = peerText(server);
    for (;;) {
        {
            std::unique_lock lock(outcome->mutex);
            if (outcome->ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return outcome->done; })) {
                if (outcome->failure)
                    std::rethrow_exception(outcome->failure);
                return true;
            }
        }
        if (wait.cancelled(text))
            return false;
    }
}

bool ServerWaitWindow::awaitEvents(const std::function<bool()>& done, const QString& server)
{
    return awaitAnswer(done, peerText(server));
}

bool ServerWaitWindow::awaitAnswer(const std::function<bool()>& done, const QString& text)
{
    PeerWait wait;
    // wakes the wait below now and then, so that the window comes in time
    QTimer look;
    if (wait.watched())
        look.start(20);
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        if (wait.watched() && !done() && wait.cancelled(text))
            return false;
    }
    return true;
}

bool ServerWaitWindow::showWaiting(const QString& text)
{
    if (!m_window) {
        m_cancel = false;
        Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        // a window that stays on top of the others (start-up's progress, while
        // the program's session is being opened) would hide it
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* w) {
                return w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)
                       && w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup;
            }))
            flags |= Qt::WindowStaysOnTopHint;
        auto* window = new QDialog(nullptr, flags);
        window->setObjectName(QStringLiteral("ServerWaitWindow"));
        window->setWindowTitle(QCoreApplication::applicationName());
        window->setWindowModality(Qt::ApplicationModal);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QHBoxLayout(window);
        auto* icon = new QLabel(window);
        icon->setPixmap(window->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
        layout->addWidget(icon);
        m_text = new QLabel(window);
        m_text->setObjectName(QStringLiteral("lblServerWait"));
        layout->addWidget(m_text, 1);
        auto* cancel = new QPushButton(TranslateText(QStringLiteral("Cancel")), window);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        layout->addWidget(cancel);
        QObject::connect(cancel, &QPushButton::clicked, window, &QDialog::reject);
        QObject::connect(window, &QDialog::rejected, window, [this] { m_cancel = true; });
        m_text->setText(text);
        window->adjustSize();
        // over the window the user works in, else in the middle of the screen
        const QWidget* over = QApplication::activeWindow();
        const QRect area = over ? over->frameGeometry() : window->screen()->availableGeometry();
        window->move(area.center() - window->rect().center());
        m_window = window;
        showInFront(window);
    }
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    return m_cancel;
}

void ServerWaitWindow::waitEnded()
{
    m_cancel = false;
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
    }
}

void ServerWaitWindow::installForProgram()
{
    if (pg::answerMonitor() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // lives to the end of the run: statements may wait until the last moment
    static ServerWaitWindow* const window = new ServerWaitWindow;
    pg::setAnswerMonitor(window);
    SqliteLockWait::setMonitor(window);
}

} // namespace vcrm
