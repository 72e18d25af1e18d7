#pragma once

#include <exception>
#include <functional>

namespace vcrm {

// Where an exception goes that escapes a callback run by the event loop (a
// timer routine, a tray icon event) instead of by a user command. The program
// body installs the handler that shows it to the user; until then, and after
// setApplicationErrorHandler({}), the default writes it to the log.
using ApplicationErrorHandler = std::function<void(std::exception_ptr)>;

void setApplicationErrorHandler(ApplicationErrorHandler handler);

// Hands the exception to the handler; a silent abort (Abort) is dropped, as
// everywhere else. Never throws: a handler that throws is logged instead.
void handleApplicationException(std::exception_ptr error) noexcept;

// Runs `callback`; anything it throws goes to handleApplicationException.
void runGuarded(const std::function<void()>& callback) noexcept;

} // namespace vcrm
