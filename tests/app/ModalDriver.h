#pragma once

#include "controls/TWebStyleButton.h"
#include "core/TMessageFormEx.h"
#include "core/TfrmBugReport.h"
#include "core/TfrmProgress.h"
#include "shell/TfrmLogin.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace vcrm::test {

// A window a test is done with, closed as its Cancel or close button would.
inline void dismissWindow(QWidget* window)
{
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

// A message box answered as a user who says Yes to every question does;
// other boxes are left to the driver.
inline bool answerYes(TMessageFormEx& box)
{
    if (TWebStyleButton* yes = box.button(mbYes)) {
        yes->click();
        return true;
    }
    return false;
}

// The login as the tests' user answers it: `password` typed, then OK.
inline std::function<void(TfrmLogin&)> typePassword(const QString& password)
{
    return [password](TfrmLogin& login) {
        login.edtPassword()->setText(password);
        login.btnOK()->click();
    };
}

// Answers whatever modal window start-up shows: the login dialog through the
// test's handler, message boxes and the error report by closing them (and
// keeping their texts).
class ModalDriver
{
public:
    explicit ModalDriver(std::function<void(TfrmLogin&)> onLogin)
        : m_onLogin(std::move(onLogin))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    QStringList messages;
    // Windows shown beneath the progress window while it was up (it stays on
    // top of every other window): the login, or a message or report not put above it.
    QStringList underProgress;
    int logins = 0;
    // How many of the messages came in the error report window.
    int reports = 0;
    // Any other modal window (a dictionary opened from a menu); it must close it.
    std::function<void(QWidget*)> onOther;
    // A message box, after its text was kept: true when the handler answered
    // it (clicked a button); false leaves it to the default button.
    std::function<bool(TMessageFormEx&)> onMessage;
    // How long a window may stay up before it is closed as left open.
    qint64 giveUpMs = 20000;
    // A window is answered once; set, one closed and shown again (a dialog
    // kept for the next record, opened again by a second button) is answered
    // again.
    bool answerShownAgain = false;

private:
    void answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // a window the handler left open would hold start-up in its modal
        // loop for good: up that long, it is closed, and the test fails
        if (modal != m_current) {
            m_current = modal;
            m_clock.start();
        }
        if (modal && m_clock.hasExpired(giveUpMs)) {
            messages << QStringLiteral("(left open: %1)").arg(modal->metaObject()->className());
            modal->close();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        // a window is answered once, also when it is active again after a box it showed
        if (!modal || std::any_of(m_handled.cbegin(), m_handled.cend(), [modal](const QPointer<QWidget>& w) { return w == modal; }))
            return;
        m_handled.append(modal);
        if (answerShownAgain)
            modal->installEventFilter(&m_hides);
        if (frmProgress && frmProgress->isVisible() && !(modal->windowFlags() & Qt::WindowStaysOnTopHint))
            underProgress << QString::fromLatin1(modal->metaObject()->className());
        if (auto* box = qobject_cast<TMessageFormEx*>(modal)) {
            messages << box->message();
            if (onMessage && onMessage(*box))
                return;
            if (TWebStyleButton* b = box->defaultButton())
                b->click();
            else
                box->reject();
        } else if (auto* report = qobject_cast<TfrmBugReport*>(modal)) {
            ++reports;
            messages << report->errorText();
            report->reject();
        } else if (auto* login = qobject_cast<TfrmLogin*>(modal)) {
            ++logins;
            // after the dialog's own show step, which runs right after it is drawn
            QTimer::singleShot(0, login, [this, login] { m_onLogin(*login); });
        } else if (onOther) {
            QTimer::singleShot(0, modal, [this, modal] { onOther(modal); });
        }
    }

    // Forgets a window answered once it is hidden, also when it is shown
    // again before the next look.
    class HideWatch : public QObject
    {
    public:
        explicit HideWatch(ModalDriver& driver)
            : m_driver(driver)
        {
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Hide) {
                watched->removeEventFilter(this);
                m_driver.m_handled.removeIf([watched](const QPointer<QWidget>& w) { return !w || w == watched; });
            }
            return false;
        }

    private:
        ModalDriver& m_driver;
    };

    std::function<void(TfrmLogin&)> m_onLogin;
    QElapsedTimer m_clock; // since the current modal window came up
    QPointer<QWidget> m_current;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_handled;
    HideWatch m_hides{*this};
};

} // namespace vcrm::test
