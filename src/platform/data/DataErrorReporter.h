#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace vcrm {

// Where the data layer sends errors it cannot throw: those raised inside a
// slot (a detail re-opened by its master, an editor writing its field, a grid
// cell edited). The program body installs a handler that shows the message
// box; the default writes a warning. Abort is silent and never reported.
void setDataErrorHandler(std::function<void(const QString& message)> handler);
// Reports the exception currently being handled (call inside a catch block).
void reportCurrentDataError() noexcept;
// Reports a message of its own (a typed value an editor refuses).
void reportDataError(const QString& message) noexcept;

} // namespace vcrm
