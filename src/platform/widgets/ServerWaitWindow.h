#pragma once

#include "platform/db/PgText.h"
#include "platform/db/SqliteLockWait.h"
#include "platform/util/Error.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>

#include <functional>

namespace vcrm {

// A wait for a network peer that the user cancelled in the wait window.
class PeerWaitCancelled : public Error
{
public:
    explicit PeerWaitCancelled(const QString& server);
};

// The small window that says the database server has not answered yet, with
// its Cancel button. Installed as the statements' answer monitor (PgText.h),
// it keeps the program's windows painted and answering while a statement
// waits: after half a second of silence painting and posted work go
// through (timers and input wait); after `delayMs` without an answer from
// the server (PgText.h) the window appears,
// application-modal, so that input reaches only it and nothing typed
// elsewhere can start a second save. What posted work may do meanwhile on the
// waiting connection is said in PgReadScope.h.
// Cancel (or Escape) stops the wait: the statement fails, the window the user
// works in keeps what he typed. The window goes when the wait ends. A server
// that is only busy (it answers a fresh session meanwhile) never shows it.
// The same window watches a wait for an SQLite file another program holds
// locked (SqliteLockWait.h); it comes sooner, since such a lock is seen at
// once for what it is.
class ServerWaitWindow : public pg::AnswerMonitor, public LockWaitMonitor
{
public:
    explicit ServerWaitWindow(int delayMs = 2000, int lockDelayMs = 700);
    ~ServerWaitWindow() override;

    bool waiting(qint64 silentMs, qint64 unansweredMs, const QString& database) override;
    // A file locked by another connection: the same window, with its own
    // words, once the wait has lasted `lockDelayMs`.
    bool lockWaiting(qint64 waitedMs, const QString& database) override;
    bool fileLockWaiting(qint64 waitedMs, const QString& text) override;
    // A server still ending a transaction whose COMMIT's answer was lost:
    // the same window, with words that say the changes may be saved or not.
    bool settling(qint64 waitedMs, const QString& database) override;
    void lockWaitEnded() override { waitEnded(); }
    void waitEnded() override;

    // The window while it is shown, else null.
    QDialog* window() const { return m_window; }

    // Runs `work` (a name lookup, a connect, a call to a network peer that
    // is not the database) on a thread of its own while the interface thread
    // waits for it as it waits for a statement: the windows are painted and
    // posted work goes through, and after `delayMs` this window says that
    // `server` has not answered yet; its Cancel abandons the work, which ends
    // by itself later (so it must own what it uses: copies, shared
    // pointers). Returns false when cancelled, else true; a failure of the
    // work is thrown here. Elsewhere than on the watched interface thread,
    // and in a program without this window, the work just runs.
    static bool awaitPeer(std::function<void()> work, const QString& server);

    // Waits until `done` holds, for an answer that reaches the interface
    // thread through its own events (a network reply): meanwhile events go
    // through, input aside, and after `delayMs` this window says that
    // `server` has not answered yet. Returns false when Cancel was clicked:
    // the caller abandons what it waited for. Elsewhere than on the watched
    // interface thread, and in a program without this window, events go
    // through until `done`.
    static bool awaitEvents(const std::function<bool()>& done, const QString& server);
    // The same for a peer that is not a server (a service of the desktop):
    // after `delayMs` the window shows `text`, which says what has not
    // answered yet and what Cancel does.
    static bool awaitAnswer(const std::function<bool()>& done, const QString& text);

    // The program's window, installed as the answer monitor and the lock
    // wait's monitor when the first database connection of a program with
    // windows is made.
    static void installForProgram();

private:
    // One wait for a peer on the interface thread: the window watching this
    // thread (none elsewhere, or in a program without it), the time waited,
    // and the window closed when the wait ends once it was consulted.
    class PeerWait
    {
    public:
        PeerWait();
        ~PeerWait();
        PeerWait(const PeerWait&) = delete;
        PeerWait& operator=(const PeerWait&) = delete;
        bool watched() const { return m_window != nullptr; }
        // Whether Cancel was clicked; from the window's delay on, it shows
        // `text`, which says what has not answered yet.
        bool cancelled(const QString& text);

    private:
        ServerWaitWindow* m_window;
        QElapsedTimer m_waited;
        bool m_asked = false;
    };

    bool peerWaiting(qint64 waitedMs, const QString& text);
    // A wait of `waitedMs`: quiet at first, then events let through, and
    // from `delayMs` on the window with `text`; whether Cancel was clicked.
    bool waitedFor(qint64 waitedMs, int delayMs, const std::function<QString()>& text);
    // Shows the window with `text` unless it is up; lets events through.
    bool showWaiting(const QString& text);

    int m_delayMs;
    int m_lockDelayMs;
    bool m_cancel = false;
    QPointer<QDialog> m_window;
    QPointer<QLabel> m_text;
};

} // namespace vcrm
