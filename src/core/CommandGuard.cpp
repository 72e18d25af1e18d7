#include "core/CommandGuard.h"

#include "core/ExceptionReporter.h"
#include "core/MessageDlg.h"
#include "platform/util/Error.h"

namespace vcrm {

void runCommand(QWidget*, const std::function<void()>& command)
{
    try {
        command();
    } catch (const Abort&) {
        // the silent abort: the command's own code has said all there is
    } catch (...) {
        ShowMessageDlg(describeException(std::current_exception()), mtError, MsgButtons::OK, 0, mbOK);
    }
}

} // namespace vcrm
