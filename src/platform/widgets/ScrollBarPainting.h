#pragma once

namespace vcrm {

// Scroll bars are painted in bands shorter than what the raster engine hands
// to worker threads. A fill or a line of about a hundred spans or more (a
// span per scan line of a fill, per pixel of a line along the bar) is split
// among the interface's worker threads and the interface thread waits for
// them; for a scroll bar's few hundred pixels of gradient and edge the
// hand-over costs several times the painting (a wake-up per worker and a wait
// for the last, each a trip through the hypervisor on a virtual machine), and
// the grids' scroll bars, upright and across, are painted with every list
// shown or scrolled. The bands together give the very pixels of one paint.
// The program body installs it once, right after the application object, over
// the style it would have had.
void installScrollBarPainting();

} // namespace vcrm
