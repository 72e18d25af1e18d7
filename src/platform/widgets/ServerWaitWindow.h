#pragma once

#include "platform/db/PgText.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

namespace vcrm {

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
class ServerWaitWindow : public pg::AnswerMonitor
{
public:
    explicit ServerWaitWindow(int delayMs = 2000);
    ~ServerWaitWindow() override;

    bool waiting(qint64 silentMs, qint64 unansweredMs, const QString& database) override;
    void waitEnded() override;

    // The window while it is shown, else null.
    QDialog* window() const { return m_window; }

    // The program's window, installed as the answer monitor when the first
    // database connection of a program with windows is made.
    static void installForProgram();

private:
    int m_delayMs;
    bool m_cancel = false;
    QPointer<QDialog> m_window;
    QPointer<QLabel> m_text;
};

} // namespace vcrm
