#include "core/CommandGuard.h"

#include "core/ExceptionReporter.h"
#include "core/MessageDlg.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"

#include <QScopeGuard>
#include <QStringList>

namespace vcrm {

namespace {

// The errors shown during the user's action under way: a command run inside
// another (a refresh that tells the details of the row it left, each reading
// from a server that stopped answering) says what the outer one says only
// once. Set by the outermost command.
thread_local QStringList* t_shownErrors = nullptr;

} // namespace

// An error is shown once per user action: a command run while another runs
// shows no error box that one showed.
void runCommand(QWidget*, const std::function<void()>& command)
{
    QStringList shown;
    const bool outermost = !t_shownErrors;
    if (outermost)
        t_shownErrors = &shown;
    const auto ended = qScopeGuard([outermost] {
        if (outermost)
            t_shownErrors = nullptr;
    });
    try {
        command();
    } catch (const Abort&) {
        // the silent abort: the command's own code has said all there is
    } catch (const Refusal& refusal) {
        ShowMessageDlg(refusal.message(), mtWarning, MsgButtons::OK, 0, mbOK);
    } catch (...) {
        const QString text = describeException(std::current_exception());
        if (!t_shownErrors->contains(text)) {
            t_shownErrors->append(text);
            ShowMessageDlg(text, mtError, MsgButtons::OK, 0, mbOK);
        }
    }
}

} // namespace vcrm
