#pragma once

#include <QString>
#include <QtGlobal>

namespace vcrm::script {

// Where the per-run memory limit is set: megabytes as an integer, 0 for none.
// Without the value a run may use kDefaultMemoryLimitMb.
QString memoryLimitKey();
QString memoryLimitValueName();
inline constexpr int kDefaultMemoryLimitMb = 512;

// Watches how much memory a script run makes the program use: the growth of
// the process's resident memory since the run began, against the limit read
// from the settings (once per run). Beyond it the script stops past every
// `except` with EOutOfMemory, and its error says so.
//
// The first check of a run takes the starting figure, so that runs too short
// to reach a check cost nothing; checks follow at most every few
// milliseconds at the interpreter's checkpoints, and at once after a burst
// of large allocations (noteAllocation).
//
// One watch per thread: a script that a host routine runs from inside
// another run counts toward the outer run.
class MemoryWatch
{
public:
    MemoryWatch();
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // At an interpreter checkpoint, with the milliseconds since the run began.
    static void checkpoint(qint64 elapsedMs);

private:
    bool m_owner;
};

// Counts the bytes a script is about to allocate in one piece (a string, an
// array); a burst of them triggers a check.
void noteAllocation(qint64 bytes);

} // namespace vcrm::script
