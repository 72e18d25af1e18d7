#pragma once

#include <functional>

class QWidget;

namespace vcrm {

// Runs a user command from a slot: a silent abort ends it quietly, any other
// error is shown in an error box. No exception leaves the slot.
void runCommand(QWidget* parent, const std::function<void()>& command);

} // namespace vcrm
