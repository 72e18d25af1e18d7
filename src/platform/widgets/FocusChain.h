#pragma once

class QWidget;

namespace vcrm {

// The first widget inside `container` that takes the focus by Tab, in focus
// order: shown, enabled and open to Tab. Null when there is none.
QWidget* firstFocusable(QWidget* container);

} // namespace vcrm
