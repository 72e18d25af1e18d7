#pragma once

#include <functional>

class QString;
class QWidget;

namespace vcrm {

// Runs a user command from a slot: a silent abort ends it quietly, any other
// error is shown in an error box. No exception leaves the slot.
void runCommand(QWidget* parent, const std::function<void()>& command);

// Shows an error box for an error raised outside a command's own code (a
// slot of the data layer): during a user action it is shown only when the
// action has not shown the same text yet; outside one, always.
void ShowActionError(const QString& text);

} // namespace vcrm
