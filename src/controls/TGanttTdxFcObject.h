#pragma once

#include "platform/flowchart/FlowChartObject.h"

namespace vcrm {

class TGanttTdxCustomFlowChart;

// A shape of the Gantt chart: a bar, or one of a bar's parts (its progress
// part, end markers and fact bar), which are objects of the same chart. The
// chart owns them all; a bar only points at its parts.
class TGanttTdxFcObject : public FlowChartObject
{
public:
    explicit TGanttTdxFcObject(TGanttTdxCustomFlowChart* chart);

    TGanttTdxCustomFlowChart* ganttChart() const { return m_gantt; }

    TGanttTdxFcObject* progressPart() const { return m_progressPart; } // nullptr when the progress is 0
    TGanttTdxFcObject* startMarker() const { return m_startMarker; }
    TGanttTdxFcObject* endMarker() const { return m_endMarker; }
    TGanttTdxFcObject* GetFactBar() const { return m_factBar; }

    int progress() const { return m_progress; }
    WinColor progressColor() const { return m_progressColor; }
    int parentTag() const { return m_parentTag; } // the caller's id of the row's owner
    void setParentTag(int tag) { m_parentTag = tag; }
    int row() const { return m_row; }
    double factDateFrom() const { return m_factDateFrom; } // kept on a fact bar
    double factDateTo() const { return m_factDateTo; }

    // Attaches the actual-dates bar under this bar (or moves the existing one)
    // and returns it; the caller then sets its tags.
    TGanttTdxFcObject* AddFactBar(double start, double end);

private:
    friend class TGanttTdxCustomFlowChart; // builds and lays out the bar's parts

    TGanttTdxCustomFlowChart* m_gantt; // not owned
    TGanttTdxFcObject* m_progressPart = nullptr; // not owned: all parts are the chart's
    TGanttTdxFcObject* m_startMarker = nullptr;
    TGanttTdxFcObject* m_endMarker = nullptr;
    TGanttTdxFcObject* m_factBar = nullptr;
    int m_progress = 0;
    WinColor m_progressColor = 0;
    int m_parentTag = 0;
    int m_row = 0;
    double m_factDateFrom = 0;
    double m_factDateTo;
};

} // namespace vcrm
