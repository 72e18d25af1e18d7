// The own controls at volume: the Gantt chart's repaint of a 1,000-pixel-wide
// view over 1, 10 and 100 years (goal: the 100-year repaint within 1.5x of the
// 1-year one), its fill of 10,000 captioned bars (goal: under 1 s), and the
// day planner's layout of 10,000 items (goal: under 100 ms).
#include "controls/TCSetka.h"
#include "controls/TGanttTdxFlowChart.h"
#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeviewDay.h"
#include "platform/util/DateTimeUtil.h"

#include "RecordingReporter.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace vcrm;

namespace {

double dayOf(int year, int month, int day)
{
    return dateTimeToDays(QDateTime(QDate(year, month, day), QTime(0, 0)));
}

// A chart as the Projects section sets it up, 1,000 pixels of grid wide, over
// `years` years from 2003, with one bar at each end and the view scrolled to
// the middle of the range.
std::unique_ptr<TGanttTdxFlowChart> chartOver(int years)
{
    auto chart = std::make_unique<TGanttTdxFlowChart>();
    chart->setBorderStyle(FlowChart::BorderStyle::None);
    chart->resize(1200, 400);
    chart->setLeftBorderSize(200);
    chart->setScaleHeight(40);
    chart->setLineHeight(16);
    chart->setScaleType(TcsScaleType::stDay);
    chart->setDateMask1(QStringLiteral("mmmm.yyyy"));
    chart->setDateMask2(QStringLiteral("dd"));
    chart->setDateFrom(dayOf(2003, 1, 1));
    chart->setDateTo(dayOf(2003 + years, 1, 1));
    chart->RowCaptions() = {QStringLiteral("First stage"), QStringLiteral("Last stage")};
    chart->AddBar(0, 30, dayOf(2003, 1, 10), dayOf(2003, 3, 1), false);
    chart->AddBar(1, 0, dayOf(2003 + years - 1, 6, 1), dayOf(2003 + years, 1, 1), false);
    chart->show();
    QCoreApplication::processEvents();
    chart->SetLeftEdge(chart->grid().DateToX(dayOf(2003 + years / 2, 6, 15)));
    return chart;
}

void BM_GanttRepaint(benchmark::State& state)
{
    const auto chart = chartOver(int(state.range(0)));
    QImage image(chart->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        chart->viewport()->render(&painter); // the whole view: grid, then bars
    }
}
BENCHMARK(BM_GanttRepaint)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The sections' fill: a caption and a bar per stage inside one update, then
// the rebuild; stages a day apart over 27 years.
void BM_GanttFill10000CaptionedBars(benchmark::State& state)
{
    for (auto _ : state) {
        TGanttTdxFlowChart chart;
        chart.setLeftBorderSize(200);
        chart.setLineHeight(16);
        chart.setLinesCount(10000);
        chart.BeginUpdate();
        for (int row = 0; row < 10000; ++row) {
            chart.RowCaptions().append(QStringLiteral("Project %1: stage %2 of the delivery").arg(row / 7).arg(row));
            chart.AddBar(row, row % 100, dayOf(2003, 1, 1) + row, dayOf(2003, 1, 5) + row, false);
        }
        chart.EndUpdate();
        chart.Rebuild();
        benchmark::DoNotOptimize(chart.objects().size());
    }
}
BENCHMARK(BM_GanttFill10000CaptionedBars)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 items over a working week of 5 days, one to three hours long, most
// overlapping many others; the layout a resize or a drag step reruns.
void BM_TimeViewLayout10000Items(benchmark::State& state)
{
    TRBTimeView view;
    view.resize(1000, 700);
    view.SetPeriod(5, dayOf(2024, 3, 4));
    view.Items().BeginUpdate();
    for (int i = 0; i < 10000; ++i) {
        const double start = dayOf(2024, 3, 4) + (i % 5) + ((i * 37) % 600 + 420) / 1440.0;
        view.Items().AddItem(QStringLiteral("Call %1").arg(i), i % 50 == 0, start, start + (60 + (i * 13) % 120) / 1440.0);
    }
    view.Items().EndUpdate();
    for (auto _ : state) {
        view.LayoutDays();
        benchmark::DoNotOptimize(view.GetDay(0).columns());
    }
}
BENCHMARK(BM_TimeViewLayout10000Items)->Unit(benchmark::kMillisecond);

// The same items added one by one, without an update, then shown.
void BM_TimeViewAdd10000ItemsOneByOne(benchmark::State& state)
{
    for (auto _ : state) {
        TRBTimeView view;
        view.resize(1000, 700);
        view.SetPeriod(5, dayOf(2024, 3, 4));
        for (int i = 0; i < 10000; ++i) {
            const double start = dayOf(2024, 3, 4) + (i % 5) + ((i * 37) % 600 + 420) / 1440.0;
            view.Items().AddItem(QStringLiteral("Call %1").arg(i), false, start, start + (60 + (i * 13) % 120) / 1440.0);
        }
        benchmark::DoNotOptimize(view.GetDay(0).columns());
    }
}
BENCHMARK(BM_TimeViewAdd10000ItemsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    benchmark::Initialize(&argc, argv);
    vcrm::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&reporter](const char* name) { return reporter.perIteration(name, benchmark::kMillisecond); };
    const double year1 = ms("BM_GanttRepaint/1");
    const double year10 = ms("BM_GanttRepaint/10");
    const double year100 = ms("BM_GanttRepaint/100");
    if (year1 > 0 && year10 > 0 && year100 > 0)
        std::printf("Gantt repaint of a 1,000-pixel grid: 1 year %.2f ms, 10 years %.2f ms, 100 years %.2f ms; "
                    "100 years / 1 year %.2f (goal <= 1.5)\n",
                    year1, year10, year100, year100 / year1);
    if (year1 > 0 && year100 > 0)
        std::printf("GANTT_REPAINT_100_YEARS_RATIO: %.2f (goal <= 1.5)\n", year100 / year1);
    if (const double fill = ms("BM_GanttFill10000CaptionedBars/iterations:3"); fill > 0)
        std::printf("Gantt fill of 10,000 captioned bars: %.0f ms (goal < 1000 ms)\nGANTT_FILL_10000_MS: %.0f (goal <= 1000)\n",
                    fill, fill);
    if (const double layout = ms("BM_TimeViewLayout10000Items"); layout > 0)
        std::printf("Day planner layout of 10,000 items: %.1f ms (goal < 100 ms)\nDAY_PLANNER_LAYOUT_10000_MS: %.1f (goal <= 100)\n",
                    layout, layout);
    if (const double adds = ms("BM_TimeViewAdd10000ItemsOneByOne/iterations:3"); adds > 0)
        std::printf("Day planner: 10,000 items added one by one, then laid out: %.0f ms\n", adds);
    benchmark::Shutdown();
    return 0;
}
