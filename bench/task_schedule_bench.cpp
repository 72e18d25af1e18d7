// The Tasks section's schedule filled with 5,000 tasks of one week: the
// tasks' rows (the columns the schedule reads) in memory, the day planner
// of the section's size filled from them, laid out and painted once
// (goal: well under 200 ms).
#include "RecordingReporter.h"

#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItems.h"
#include "core/TimeViewRoutines.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace vcrm;

namespace {

constexpr int kTasks = 5000;
// A Monday, so adding 0 to 6 days stays within the week that both benchmarks show.
const QDate kMonday(2030, 3, 4);

// 5,000 tasks over the seven days, starting every few minutes from 7:00 and
// lasting 15 minutes to 3 hours; some finished, some overdue, some coloured.
MemTable& tasks()
{
    // Both benchmarks share this one table. It is built on the first call, which they make before
    // their timed loops, so building the rows is not measured.
    static MemTable table;
    static bool made = false;
    if (made)
        return table;
    made = true;
    table.createDataSet({{"id", FieldType::Integer},
                         {"Name", FieldType::String},
                         {"StartDateTime", FieldType::DateTime},
                         {"EndDateTime", FieldType::DateTime},
                         {"isFinish", FieldType::Integer},
                         {"Color", FieldType::Integer},
                         {"StartCounter", FieldType::DateTime}});
    for (int i = 0; i < kTasks; ++i) {
        // The remainder by 7 picks the day and the quotient one of 144 five-minute slots, 7:00 to
        // 18:55. For i = 1000 that is day 6 (Sunday) and slot 142, so 18:50. Slots repeat after
        // 1008 tasks, which makes tasks overlap.
        const QDateTime start(kMonday.addDays(i % 7), QTime(7, 0).addSecs((i / 7 % 144) * 5 * 60));
        table.append();
        table.fieldByName("id").setValue(i + 1);
        table.fieldByName("Name").setValue(QStringLiteral("Call customer number %1 about the offer").arg(i + 1));
        table.fieldByName("StartDateTime").setValue(start);
        // Lengths cycle through 15 to 180 minutes: i = 1000 gives 15 + 4 * 15 = 75, ending at
        // 20:05. The latest possible end is 21:55, so no task crosses midnight or leaves the week.
        table.fieldByName("EndDateTime").setValue(start.addSecs((15 + (i % 12) * 15) * 60));
        table.fieldByName("isFinish").setValue(i % 3 == 0 ? 1 : 0);
        table.fieldByName("Color").setValue(i % 5 == 0 ? 0x0000FF : 0);
        if (i % 50 == 0)
            table.fieldByName("StartCounter").setValue(start);
        table.post();
    }
    table.first();
    return table;
}

void BM_ScheduleFill5000Tasks(benchmark::State& state)
{
    MemTable& rows = tasks();
    TRBTimeView view;
    view.resize(1100, 640);
    view.setCustomDrawOptions(cdoItems);
    view.events().OnDrawItem = [](TRBTimeView& v, QPainter& canvas, TRBTimeViewItem& item, const QRect& rect) {
        DrawTimeViewItem(v, canvas, item, rect);
    };
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // The range runs from Monday's midnight to the next Monday's, as day numbers, and so covers
    // every generated task.
    const double from = dateTimeToDays(QDateTime(kMonday, QTime(0, 0)));
    const double to = dateTimeToDays(QDateTime(kMonday.addDays(7), QTime(0, 0)));
    for (auto _ : state) {
        // The same view is refilled on each pass, so later passes also pay for replacing the items
        // of the one before.
        FillTimeView(view, rows, from, to);
        view.ensureLayout();
        view.render(&image);
        benchmark::DoNotOptimize(view.Items().GetCount());
    }
    // Catches both tasks dropped by the filling and items piling up over the repeated fills.
    if (view.Items().GetCount() != kTasks)
        state.SkipWithError("not every task became an item");
}
// The fixed count becomes part of the benchmark's reported name, which main looks up; change both
// together.
BENCHMARK(BM_ScheduleFill5000Tasks)->Unit(benchmark::kMillisecond)->Iterations(21);

// The parts: the filling alone and with the layout (no paint).
void BM_ScheduleFillParts(benchmark::State& state)
{
    MemTable& rows = tasks();
    TRBTimeView view;
    view.resize(1100, 640);
    const double from = dateTimeToDays(QDateTime(kMonday, QTime(0, 0)));
    const double to = dateTimeToDays(QDateTime(kMonday.addDays(7), QTime(0, 0)));
    for (auto _ : state) {
        FillTimeView(view, rows, from, to);
        // Argument 0 times the filling alone, 1 adds the layout; the difference is the layout's
        // cost.
        if (state.range(0) == 1)
            view.ensureLayout();
    }
}
BENCHMARK(BM_ScheduleFillParts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    benchmark::Initialize(&argc, argv);
    vcrm::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The summary is left out when there is no positive time for this name.
    if (const double ms = reporter.perIteration("BM_ScheduleFill5000Tasks/iterations:21", benchmark::kMillisecond);
        ms > 0)
        std::printf("Schedule fill of 5,000 tasks (fill, layout, paint): %.1f ms (goal <= 200)\n"
                    "SCHEDULE_FILL_5000_MS: %.1f (goal <= 200)\n", ms, ms);
    benchmark::Shutdown();
    return 0;
}
