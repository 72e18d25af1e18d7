#pragma once

#include <QModelIndex>
#include <QPoint>

class QSplitter;
class QTreeView;
class QWidget;

namespace vcrm::test {

// A drag as the mouse does it: the button pressed on `from` at `fromPos` and
// held, moved past the drag distance (Qt starts its drag loop there) and,
// from inside that loop, which reads the mouse events itself, moved over
// `to` and released at `toPos`; false when no drag started. Needs a real window system (the offscreen
// platform ends every drag at once): see vcrmTestNeedsDisplay in TestMain.
bool dragWithMouse(QWidget* from, QPoint fromPos, QWidget* to, QPoint toPos);

// The centre of a row once its view shows it: a drag aimed before the view is
// shown and laid out starts on the wrong row or on none. A null point when
// the view never shows it.
QPoint shownCentre(QTreeView* view, const QModelIndex& index);

// The user drags the splitter's handle `index` (1 for the one after its first
// widget) by `pixels` along the splitter, with the left button held from the
// handle's centre; true when the sizes of its widgets changed.
bool dragSplitterHandle(QSplitter* splitter, int index, int pixels);

} // namespace vcrm::test
