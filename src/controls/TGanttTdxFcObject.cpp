/*
 * Builds a chart shape whose fact end starts as the moment of construction, and passes fact-bar
 * creation on to the chart, which owns the parts.
 */
#include "controls/TGanttTdxFcObject.h"

#include "controls/TGanttTdxCustomFlowChart.h"
#include "platform/util/DateTimeUtil.h"

namespace vcrm {

TGanttTdxFcObject::TGanttTdxFcObject(TGanttTdxCustomFlowChart* chart)
    : FlowChartObject(chart)
    , m_gantt(chart)
    , m_factDateTo(dateTimeToDays(QDateTime::currentDateTime()))
{
}

TGanttTdxFcObject* TGanttTdxFcObject::AddFactBar(double start, double end)
{
    return m_gantt->addFactBar(*this, start, end);
}

} // namespace vcrm
