#pragma once

#include <QRect>

class QWidget;

namespace vcrm {

// What the user changed of a window's place in this run: he moved it, sized
// it, maximized or restored it (with the window manager: a drag of its title
// or frame, its keys). A place left as the window was restored is not worth
// storing: written back, it would replace the place another instance of the
// program stored meanwhile.
//
// Not the user's: the program's own moves and sizes, and the window
// system's placing of a window being shown (it may put the window a frame
// away from the place asked) until the window is first drawn or activated.
//
// Watching a window starts anew: what the user changed before is forgotten.
void WatchWindowPlace(QWidget* window);
bool WindowPlaceWatched(const QWidget& window);
bool WindowMovedByUser(const QWidget& window);
bool WindowSizedByUser(const QWidget& window);
// The window's state (maximized, minimized or neither) is not the one it was
// placed in.
bool WindowStateChangedByUser(const QWidget& window);
// Where the user last left the window shown normal: its place (the frame's
// corner, as QWidget::pos) and size, as they are for a window shown normal
// now, as they were before it was maximized or minimized otherwise.
QRect WindowNormalPlace(const QWidget& window);

} // namespace vcrm
