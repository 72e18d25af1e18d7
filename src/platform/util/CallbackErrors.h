#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace vcrm {

// Errors that escape a callback run from the event loop (a timer tick, a
// tray click, an event handler) must never unwind into Qt. They go to one
// sink: the application installs the one that shows its error report
// window; until then, and in tools without windows, they are logged.
using CallbackErrorSink = std::function<void(std::exception_ptr error)>;

// Replaces the sink; an empty one restores logging.
void setCallbackErrorSink(CallbackErrorSink sink);

// Delivers an event or runs a callback: an exception that escapes goes to
// the sink (a silent Abort is dropped) and the delivery counts as not handled.
bool deliverGuarded(const std::function<bool()>& deliver);

// The message an Error or standard exception carries; empty for anything else.
QString exceptionMessage(std::exception_ptr error);

} // namespace vcrm
