#pragma once

class QSplitter;
class QWidget;

namespace vcrm {

// Whether the user sized a widget in this run by dragging a handle of the
// splitter it stands in. A size the layout alone gives a widget differs by
// a few pixels from run to run (the rounding of a splitter's stretch);
// stored, it would write over the size another instance of the program
// stored. Only a size the user set is worth storing.
//
// Watching a splitter marks each of its widgets whose size a drag of one of
// its handles changed. Watching it again does nothing.
void WatchSplitterDrags(QSplitter* splitter);
// The widget's own splitter is watched when it stands in one.
void WatchSplitterDragsOf(QWidget* widget);
bool SizedByUser(const QWidget& widget);

} // namespace vcrm
