#include "core/CommandGuard.h"

#include "core/ExceptionReporter.h"
#include "core/MessageDlg.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"

#include <QScopeGuard>
#include <QStringList>
#include <QThread>

namespace vcrm {

namespace {

// The errors shown during the user's action under way: a command run inside
// another (a refresh that tells the details of the row it left, each reading
// from a server that stopped answering) says what the outer one says only
// once. A user action is one click or key: a modal dialog runs its own event
// loop inside the command that opened it, and each click in it is an action
// of its own, so a command started in a deeper event loop than the list's
// owner keeps a list of its own.
struct ShownErrors
{
    QStringList texts;
    int loopLevel = 0; // the event loop the owning command started in
    // An error box of this action is up. Its event loop takes no user action
    // but OK: what runs in it (the work the failing command left queued, a
    // list that rereads when its columns change) belongs to this action.
    bool boxUp = false;
};

thread_local ShownErrors* t_shownErrors = nullptr;

// The errors of the user's action under way in this event loop, if any.
ShownErrors* actionUnderWay()
{
    ShownErrors* const shown = t_shownErrors;
    if (shown && (shown->boxUp || shown->loopLevel >= QThread::currentThread()->loopLevel()))
        return shown;
    return nullptr;
}

// Shows the error box unless the action under way has shown the same text.
void showErrorOnce(const QString& text)
{
    ShownErrors* const action = actionUnderWay();
    if (!action) {
        ShowMessageDlg(text, mtError, MsgButtons::OK, 0, mbOK);
        return;
    }
    if (action->texts.contains(text))
        return;
    action->texts.append(text);
    const bool wasUp = action->boxUp;
    action->boxUp = true;
    const auto closed = qScopeGuard([action, wasUp] { action->boxUp = wasUp; });
    ShowMessageDlg(text, mtError, MsgButtons::OK, 0, mbOK);
}

} // namespace

void ShowActionError(const QString& text)
{
    showErrorOnce(text);
}

// An error is shown once per user action: a command run while another runs,
// in the same event loop or in the loop of an error box it shows, shows no
// error box that one showed.
void runCommand(QWidget*, const std::function<void()>& command)
{
    ShownErrors shown;
    shown.loopLevel = QThread::currentThread()->loopLevel();
    ShownErrors* const outer = t_shownErrors;
    const bool owner = !actionUnderWay();
    if (owner)
        t_shownErrors = &shown;
    const auto ended = qScopeGuard([owner, outer] {
        if (owner)
            t_shownErrors = outer;
    });
    try {
        command();
    } catch (const Abort&) {
        // the silent abort: the command's own code has said all there is
    } catch (const Refusal& refusal) {
        ShowMessageDlg(refusal.message(), mtWarning, MsgButtons::OK, 0, mbOK);
    } catch (...) {
        showErrorOnce(describeException(std::current_exception()));
    }
}

} // namespace vcrm
