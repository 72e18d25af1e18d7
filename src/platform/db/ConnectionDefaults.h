#pragma once

namespace vcrm {

// The time-outs (seconds) every Connection of this process starts with. The
// program sets them from its settings, so that the connections its
// background work opens from a connection string (reports, searches, reads
// in a thread) keep the user's time-outs too.
struct ConnectionTimeouts
{
    int command = 30;
    int connect = 5;
    int network = 30;
};

void setDefaultConnectionTimeouts(const ConnectionTimeouts& timeouts);
ConnectionTimeouts defaultConnectionTimeouts();

} // namespace vcrm
