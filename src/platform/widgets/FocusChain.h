#pragma once

class QWidget;

namespace vcrm {

// The first widget inside `container` that takes the focus by Tab, in focus
// order: shown, enabled and open to Tab. Null when there is none.
QWidget* firstFocusable(QWidget* container);

// Shows a window the user has just asked for in front, with the keys: a
// window that is not modal is not made the active one when it is shown, so
// the keys (Escape among them) went on to the window beneath it.
void showInFront(QWidget* window);

} // namespace vcrm
