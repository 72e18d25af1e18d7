#pragma once

#include <functional>

class QObject;
class QString;
class QWidget;

namespace vcrm {

// What runs for one dialog while it is not yet, or not only, a modal window:
// the list command that makes its row and opens it, its show step with the
// form script, its save. While a DialogInProgress lives, the windows that
// were on the screen when it began take no input (mouse, keys, wheel, their
// shortcuts, their close button), as behind a modal window: an event loop
// that runs meanwhile (the Stop window of a long script, the wait and
// progress windows) would otherwise let a click on the list move the dialog
// to another record or start a second command on it. Windows shown meanwhile
// (the dialog itself, the Stop window, message boxes) take input as usual.
// Scopes nest; they live on the stack of the main thread.
class DialogInProgress
{
public:
    // Dialog: the window the scope is for; it stays free even when it was
    // already on the screen.
    explicit DialogInProgress(QWidget* Dialog = nullptr);
    ~DialogInProgress();
    DialogInProgress(const DialogInProgress&) = delete;
    DialogInProgress& operator=(const DialogInProgress&) = delete;

    // Whether a scope is alive.
    static bool Active();
};

// Whether the user is in the middle of a dialog: a DialogInProgress is alive
// or a modal window is up. A request from outside (another program, a
// plugin) that would show or move a section must not act meanwhile: the
// record the dialog holds would move under it.
bool WindowIsBusy();
// The error text a request refused for that reason carries.
QString WindowBusyText();
// Runs Work at once when the window is not busy, else as soon as it is no
// longer, in the order asked; never once Context is gone.
void RunWhenWindowFree(QObject* Context, std::function<void()> Work);

} // namespace vcrm
