#pragma once

#include "platform/util/Colors.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

namespace vcrm {

class TGanttTdxFcObject;
class TGanttTdxFlowChart;

// One dated stage as the Gantt pages draw it (a project's or a campaign's):
// planned from Begin to End, actual dates when set (invalid otherwise).
struct TStageBarRow
{
    qint64 Id = 0; // the stage row: the bar's tag
    QString Name;
    QDate Begin;
    QDate End;
    QDate ActualBegin;
    QDate ActualEnd;
};

// The stages of one owner, one chart row each, in their order; a non-empty
// prefix is written before each row's name ("Project: Stage").
struct TStageBarOwner
{
    qint64 Id = 0; // the project or campaign: the bars' parent tag
    QString CaptionPrefix;
    QList<TStageBarRow> Rows;
};

// The bar colours of a stage under way and of a finished one.
inline constexpr WinColor kStageInProgressColor = 0xFF8080;
inline constexpr WinColor kStageCompleteColor = 0x820000;

// Fills the chart with the owners' stages in one update: a planned bar per
// stage (finished: both actual dates; under way: only the actual begin;
// otherwise the chart's work colour), with ShowFact an actual bar under each
// stage that has an actual end (from its actual or else planned begin; a
// reversed range draws one day at its begin). The range spans every planned
// and actual day, or now to now when there is none. Returns the planned bars
// in row order.
std::vector<TGanttTdxFcObject*> FillStageGantt(TGanttTdxFlowChart& Chart, const QList<TStageBarOwner>& Owners,
                                               bool ShowFact);

} // namespace vcrm
