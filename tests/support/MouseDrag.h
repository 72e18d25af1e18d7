#pragma once

#include <QPoint>

class QWidget;

namespace vcrm::test {

// A drag as the mouse does it: the button pressed on `from` at `fromPos` and
// held, moved past the drag distance (Qt starts its drag loop there) and,
// from inside that loop, which reads the mouse events itself, moved over
// `to` and released at `toPos`. Needs a real window system (the offscreen
// platform ends every drag at once): see vcrmTestNeedsDisplay in TestMain.
void dragWithMouse(QWidget* from, QPoint fromPos, QWidget* to, QPoint toPos);

} // namespace vcrm::test
