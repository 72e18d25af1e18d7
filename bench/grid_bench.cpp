// The grid's performance figures over 100,000 rows: sorting by one text
// column, and grouping by one column with a Sum footer, each against
// std::stable_sort of the same values in the same run (goal: within 3x), and
// the first paint of a grid over an open dataset (goal: under 100 ms, no work
// per row at open).
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"

#include "RecordingReporter.h"

#include <QApplication>
#include <QPixmap>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vcrm;

namespace {

constexpr int kRows = 100000;

MemTable& table()
{
    static MemTable* t = [] {
        auto* m = new MemTable;
        m->createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}, {"City", FieldType::String},
                          {"Amount", FieldType::Float}});
        m->disableControls();
        for (int i = 0; i < kRows; ++i) {
            m->append();
            m->field(0).setAsInteger(i + 1);
            // scrambled, mixed case, so the sort has real work
            m->field(1).setAsString(QStringLiteral("%1ompany %2 Ltd").arg(i % 3 ? 'C' : 'c').arg((i * 7919) % kRows));
            if (i % 10)
                m->field(2).setAsString(QStringLiteral("City %1").arg((i * 31) % 500));
            m->field(3).setAsFloat((i % 1000) * 0.5);
            m->post();
        }
        m->enableControls();
        return m;
    }();
    return *t;
}

std::vector<QString> columnValues(int field)
{
    std::vector<QString> values;
    values.reserve(kRows);
    for (int r = 0; r < kRows; ++r)
        values.push_back(table().storedValue(r, field).toString());
    return values;
}

std::vector<GridColumn> columns()
{
    std::vector<GridColumn> result;
    for (const char* name : {"id", "Name", "City", "Amount"}) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(name);
        result.push_back(c);
    }
    return result;
}

void stableSortBaseline(benchmark::State& state, int field)
{
    const std::vector<QString> values = columnValues(field);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QString> copy = values;
        state.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_StableSortNames(benchmark::State& state)
{
    stableSortBaseline(state, 1);
}
BENCHMARK(BM_StableSortNames)->Unit(benchmark::kMillisecond);

void BM_StableSortCities(benchmark::State& state)
{
    stableSortBaseline(state, 2);
}
BENCHMARK(BM_StableSortCities)->Unit(benchmark::kMillisecond);

void BM_GridSortByName(benchmark::State& state)
{
    DataGridModel model;
    model.setDataSet(&table());
    auto cols = columns();
    cols[1].sortOrder = GridSortOrder::Ascending;
    cols[1].sortIndex = 0;
    model.setColumns(cols);
    for (auto _ : state) {
        model.applySorting(); // keys read, rows sorted, view laid out
        benchmark::DoNotOptimize(model.sourceRow(model.index(0, 0)));
    }
}
BENCHMARK(BM_GridSortByName)->Unit(benchmark::kMillisecond);

void BM_GridGroupByCityWithSum(benchmark::State& state)
{
    DataGridModel model;
    model.setDataSet(&table());
    auto cols = columns();
    cols[2].groupIndex = 0;
    cols[2].sortOrder = GridSortOrder::Ascending;
    cols[3].footerSummary = SummaryKind::Sum;
    model.setColumns(cols);
    for (auto _ : state) {
        model.applySorting(); // sort, group index and a fresh Sum
        benchmark::DoNotOptimize(model.footerValue(3));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_GridGroupByCityWithSum)->Unit(benchmark::kMillisecond);

void BM_GridFirstPaint(benchmark::State& state)
{
    table();
    for (auto _ : state) {
        DataGrid grid;
        grid.setColumns(columns());
        grid.setDataSet(&table());
        grid.resize(800, 600);
        const QPixmap shot = grid.grab(); // lays the view out and paints it
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_GridFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    table(); // built before timing
    benchmark::Initialize(&argc, argv);
    vcrm::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&reporter](const char* name) { return reporter.perIteration(name, benchmark::kMillisecond); };
    const auto ratio = [&ms](const char* name, const char* baseline, const char* what) {
        const double a = ms(name), b = ms(baseline);
        if (a > 0 && b > 0)
            std::printf("%s: %.1f ms, std::stable_sort %.1f ms; ratio %.2f (goal <= 3.0)\n", what, a, b, a / b);
    };
    ratio("BM_GridSortByName", "BM_StableSortNames", "Sort by one text column over 100,000 rows");
    ratio("BM_GridGroupByCityWithSum", "BM_StableSortCities", "Group by one column with a Sum footer");
    if (const double paint = ms("BM_GridFirstPaint"); paint > 0)
        std::printf("First paint of a grid over an open 100,000-row dataset: %.1f ms (goal < 100 ms)\n", paint);
    benchmark::Shutdown();
    return 0;
}
