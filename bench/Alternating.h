#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <malloc.h>

namespace vcrm::bench {

// Times ours and a baseline in the same process, alternating which runs
// first in each round, and prints both medians and their ratio: on a shared,
// noisy machine both sides then see the same conditions, so the ratio holds
// where absolute times do not. `prepare` (untimed) runs before every timed
// call, told which side comes next.
struct Comparison
{
    double oursMs = 0;
    double baselineMs = 0;
    double ratio() const { return baselineMs > 0 ? oursMs / baselineMs : 0; }
};

// Freed memory stays with the process for both sides: by default glibc
// hands large blocks back to the system when they are freed, and the side
// whose rows are freed every round (a raw loop's vectors) then pays page
// faults on every round that a side keeping its memory does not. Called by
// compareAlternating; a benchmark with separately timed runs calls it first.
inline void sameAllocatorForBoth()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 1 << 30); // large blocks from the heap, not mmap
        mallopt(M_TRIM_THRESHOLD, 1 << 30); // the heap's top is not given back
        return true;
    }();
    (void)done;
}

// A goal's line in the one form every benchmark prints: `NAME: VALUE (goal <= LIMIT)`.
inline void printGoal(const char* name, double value, double limit)
{
    std::printf("%s: %.2f (goal <= %g)\n", name, value, limit);
}

// A goal's name made from a description: "start-up to the main window" gives
// START_UP_TO_THE_MAIN_WINDOW followed by `suffix`.
inline std::string goalName(const char* what, const char* suffix)
{
    std::string name;
    for (const char* p = what; *p; ++p) {
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (std::isalnum(ch))
            name += char(std::toupper(ch));
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name + suffix;
}

inline double timeOnce(const std::function<void(bool ours)>& prepare, bool isOurs, const std::function<void()>& run)
{
    if (prepare)
        prepare(isOurs);
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline Comparison compareAlternating(const char* what, int rounds, const std::function<void()>& ours,
                                     const std::function<void()>& baseline, const char* baselineName, double goal,
                                     const std::function<void(bool ours)>& prepare = {})
{
    sameAllocatorForBoth();
    std::vector<double> a, b;
    timeOnce(prepare, true, ours); // warm both up once
    timeOnce(prepare, false, baseline);
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            a.push_back(timeOnce(prepare, true, ours));
            b.push_back(timeOnce(prepare, false, baseline));
        } else {
            b.push_back(timeOnce(prepare, false, baseline));
            a.push_back(timeOnce(prepare, true, ours));
        }
    }
    Comparison c{median(a), median(b)};
    char goalText[32] = "no goal set";
    if (goal > 0)
        std::snprintf(goalText, sizeof goalText, "goal <= %.1f", goal);
    std::printf("%s: ours %.2f ms, %s %.2f ms; ratio %.2f (%s; median of %d alternating rounds)\n", what, c.oursMs,
                baselineName, c.baselineMs, c.ratio(), goalText, rounds);
    if (goal > 0)
        printGoal(goalName(what, "_RATIO").c_str(), c.ratio(), goal);
    std::fflush(stdout);
    return c;
}

} // namespace vcrm::bench
