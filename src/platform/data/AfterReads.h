#pragma once

#include <functional>

class QObject;

namespace vcrm {

// Posts `work` to `context`'s thread, to run once no dataset of this thread
// is reading rows. A read may wait for its server while posted work goes
// through (the server's wait window); work that reads again what is being
// read (a list reread because its columns changed) would be refused
// half-way, so it runs after the read, whether that read ended well or not.
// Nothing runs when `context` is gone.
void postAfterReads(QObject* context, std::function<void()> work);

} // namespace vcrm
