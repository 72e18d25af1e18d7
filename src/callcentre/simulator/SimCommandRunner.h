#pragma once

#include <QString>
#include <QStringList>

namespace vcrm {

class CallCenterSimulator;

// The simulator's text commands, one per line (the executable reads them from
// its standard input). Every command answers lines ending with one that
// starts "ok" or "error".
//
//   ping                              ok
//   incoming <device> <number>        ok <call id>   a call rings on the line
//   handset <device>                  ok <call id>   the handset is lifted
//   answer|connect|busy|hold|transfer|unhold|finish <call id>
//   redirect <call id> <number>
//   event <device> <CallEventType member> <call id>
//   error <object> <text...>          e.g. error Line#101 No dial tone
//   burst <device> <count>            CallState events from a thread of their own
//   stall <ms> [operation]            hold every request (of that operation) that long
//   ignore Dial                       take the next dial in and never carry it out
//   journal                           "J <line>" per request, then ok <count>
//   requests                          ok <count>     requests received since the start
//   clear                             empties the journal
//   quit
class SimCommandRunner
{
public:
    explicit SimCommandRunner(CallCenterSimulator& simulator);

    QStringList execute(const QString& line);
    bool quitRequested() const { return m_quit; }

private:
    CallCenterSimulator& m_simulator; // not owned
    bool m_quit = false;
};

} // namespace vcrm
