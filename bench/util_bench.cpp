#include "platform/util/DateTimeUtil.h"

#include <benchmark/benchmark.h>

// Date conversions sit on the path of every grid cell that shows a date.
static void BM_StoredToDateTime(benchmark::State& state)
{
    const QString text = QStringLiteral("2024-02-29 23:59:58");
    for (auto _ : state)
        benchmark::DoNotOptimize(vcrm::storedToDateTime(text));
}
BENCHMARK(BM_StoredToDateTime);

BENCHMARK_MAIN();
