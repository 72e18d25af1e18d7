#pragma once

#include "support/HeldInterface.h"
#include "support/HungServer.h"

#include <functional>

class QDialog;

namespace vcrm::test {

// What happened while a command ran on a server that went silent.
struct WatchedWaits
{
    int cancelled = 0; // wait windows shown and cancelled
    bool held = false; // the windows stopped answering: a wait without the wait window
};

// Runs `command`, clicking Cancel in every wait window that shows once the
// windows have answered meanwhile; `seen` looks at each wait window before
// its Cancel is clicked. Should the interface thread stop handling its
// events for a long while (a wait that lets nothing through), `release` runs
// (the silent server answers again), for the test to fail rather than hang,
// and `held` says so.
inline WatchedWaits WatchServerWaits(const std::function<void()>& command, std::function<void()> release,
                                     const std::function<void(QDialog*)>& seen = {})
{
    WatchedWaits watched;
    HungServer probe(0); // no server stopped: only its steps, posted while a wait lets them through
    probe.cancelEveryWait(500, 90000, watched.cancelled, seen);
    HeldInterface hold(std::move(release));
    probe.start();
    command();
    probe.stop();
    hold.stop();
    watched.held = hold.held();
    return watched;
}

} // namespace vcrm::test
