/*
 * Turns lists of dated stages into chart rows, colours and a date range. It empties the chart,
 * sizes it to the total number of stages, then walks owners and stages once, adding bars and
 * captions while widening a running minimum and maximum, from which the range is set after the
 * update ends.
 */
#include "framework/StageGanttFiller.h"

#include "controls/TGanttTdxFcObject.h"
#include "controls/TGanttTdxFlowChart.h"
#include "platform/util/DateTimeUtil.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace vcrm {

namespace {

double dayStart(const QDate& day)
{
    return dateTimeToDays(QDateTime(day, QTime(0, 0)));
}

double dayEnd(const QDate& day)
{
    // The last millisecond, not the next midnight, keeps the value inside its own day, so flooring
    // it later still gives that day.
    return dateTimeToDays(QDateTime(day, QTime(23, 59, 59, 999)));
}

} // namespace

std::vector<TGanttTdxFcObject*> FillStageGantt(TGanttTdxFlowChart& Chart, const QList<TStageBarOwner>& Owners,
                                               bool ShowFact)
{
    std::vector<TGanttTdxFcObject*> bars;
    Chart.Clear();
    Chart.RowCaptions().clear();
    int lines = 0;
    for (const TStageBarOwner& owner : Owners)
        lines += int(owner.Rows.size());
    Chart.setLinesCount(lines);
    double minDate = 0;
    double maxDate = 0;
    const auto takeIn = [&](double from, double to) {
        // Zero marks a bound not set yet, so the first span is taken as it is instead of being
        // compared with day 0.
        minDate = minDate == 0 ? from : std::min(minDate, from);
        maxDate = maxDate == 0 ? to : std::max(maxDate, to);
    };
    Chart.BeginUpdate();
    int row = 0;
    for (const TStageBarOwner& owner : Owners) {
        for (const TStageBarRow& stage : owner.Rows) {
            const double begin = dayStart(stage.Begin);
            const double end = dayEnd(stage.End);
            takeIn(begin, end);
            TGanttTdxFcObject* bar = Chart.AddBar(row, 0, begin, end, false);
            bar->setTag(int(stage.Id));
            bar->setParentTag(int(owner.Id));
            Chart.RowCaptions().append(owner.CaptionPrefix.isEmpty() ? stage.Name
                                                                     : owner.CaptionPrefix + QStringLiteral(": ")
                                                                           + stage.Name);
            // An actual end without an actual begin matches neither branch: that bar keeps the
            // chart's colour, though it can still get a fact bar.
            if (stage.ActualBegin.isValid() && stage.ActualEnd.isValid())
                bar->SetBkColor(kStageCompleteColor);
            else if (stage.ActualBegin.isValid())
                bar->SetBkColor(kStageInProgressColor);
            if (stage.ActualEnd.isValid()) {
                const QDate factBegin = stage.ActualBegin.isValid() ? stage.ActualBegin : stage.Begin;
                // With an actual begin on the 10th and an actual end on the 8th, both ends become
                // the 10th.
                const QDate factEnd = factBegin > stage.ActualEnd ? factBegin : stage.ActualEnd;
                if (ShowFact) {
                    TGanttTdxFcObject* fact = bar->AddFactBar(dayStart(factBegin), dayEnd(factEnd));
                    fact->setTag(int(stage.Id));
                    fact->setParentTag(int(owner.Id));
                }
                // Counted even with ShowFact off, so the range does not depend on whether actual
                // bars are drawn.
                takeIn(dayStart(factBegin), dayEnd(factEnd));
            }
            bars.push_back(bar);
            ++row;
        }
    }
    Chart.EndUpdate();
    // the chart keeps whole days: the range runs from the start of the first
    // day to the end of the last, which is where the next day starts (the
    // grid ends at the range's end, so the last day keeps its column)
    const double now = std::floor(dateTimeToDays(QDateTime::currentDateTime()));
    // Both bounds are still 0 when there was no stage. Stages from the 3rd to the 5th give the 3rd
    // at 0:00 and, since the end of the 5th floors to the 5th, the 6th at 0:00.
    const double from = minDate + maxDate > 0 ? std::floor(minDate) : now;
    const double to = minDate + maxDate > 0 ? std::floor(maxDate) + 1 : now;
    Chart.setDateTo(std::max(to, Chart.dateFrom())); // never before the old begin while it moves
    Chart.setDateFrom(from);
    Chart.setDateTo(to);
    Chart.Rebuild();
    return bars;
}

} // namespace vcrm
