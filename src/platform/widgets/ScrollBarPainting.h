#pragma once

namespace vcrm {

// Scroll bars are painted in bands of fewer scan lines than the raster
// engine hands to worker threads. A fill taller than about a hundred scan
// lines is split among the interface's worker threads and the interface
// thread waits for them; for a scroll bar's few hundred lines of gradient the
// hand-over costs several times the fill (a wake-up per worker and a wait for
// the last, each a trip through the hypervisor on a virtual machine), and the
// grids' scroll bars are painted with every list shown or scrolled. The bands
// together give the very pixels of one paint. The program body installs it
// once, right after the application object, over the style it would have had.
void installScrollBarPainting();

} // namespace vcrm
