#pragma once

#include <functional>

class QWidget;

namespace vcrm {

// Runs a user command from a slot: a silent abort ends it quietly, any other
// error is shown in an error box, once per user action (a command run while
// another runs shows no error box that one showed). No exception leaves the
// slot.
void runCommand(QWidget* parent, const std::function<void()>& command);

} // namespace vcrm
