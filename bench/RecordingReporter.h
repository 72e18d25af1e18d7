#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vcrm::bench {

// The console report that also keeps each benchmark's real time per
// iteration, so a benchmark's main can print the ratios of its goals.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.iterations > 0)
                m_seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The real time per iteration in `unit`, or a negative value when the
    // benchmark did not run.
    double perIteration(const std::string& name, benchmark::TimeUnit unit) const
    {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? -1.0 : it->second * benchmark::GetTimeUnitMultiplier(unit);
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace vcrm::bench
