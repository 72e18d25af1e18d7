#include "core/CommandGuard.h"

#include "core/ExceptionReporter.h"
#include "core/MessageDlg.h"
#include "platform/util/Error.h"
#include "platform/util/Refusal.h"

namespace vcrm {

void runCommand(QWidget*, const std::function<void()>& command)
{
    try {
        command();
    } catch (const Abort&) {
        // the silent abort: the command's own code has said all there is
    } catch (const Refusal& refusal) {
        ShowMessageDlg(refusal.message(), mtWarning, MsgButtons::OK, 0, mbOK);
    } catch (...) {
        ShowMessageDlg(describeException(std::current_exception()), mtError, MsgButtons::OK, 0, mbOK);
    }
}

} // namespace vcrm
