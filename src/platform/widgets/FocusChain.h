#pragma once

class QWidget;

namespace vcrm {

// The first widget inside `container` that takes the focus by Tab, in focus
// order: shown, enabled and open to Tab. Null when there is none.
QWidget* firstFocusable(QWidget* container);

// Shows a window in front, with the keys: a window that is not modal is not
// made the active one when it is only shown, and the keys (Escape among them)
// would go on to the window beneath it.
void showInFront(QWidget* window);

} // namespace vcrm
