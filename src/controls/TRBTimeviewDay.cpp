#include "controls/TRBTimeviewDay.h"

#include "controls/TRBTimeViewHost.h"

namespace vcrm {

TRBTimeviewDay::TRBTimeviewDay(TRBTimeViewHost* host, int index, double date)
    : m_host(host)
    , m_index(index)
    , m_date(date)
{
}

void TRBTimeviewDay::SetWorkDay(bool workDay)
{
    if (workDay == m_workDay)
        return;
    m_workDay = workDay;
    if (m_host)
        m_host->dayChanged(*this);
}

void TRBTimeviewDay::SetBeginWork(double time)
{
    if (time == m_beginWork || time >= m_endWork)
        return;
    m_beginWork = time;
    if (m_host)
        m_host->dayBeginWorkChanged(*this);
}

void TRBTimeviewDay::SetEndWork(double time)
{
    if (time == m_endWork || time <= m_beginWork)
        return;
    m_endWork = time;
    if (m_host)
        m_host->dayEndWorkChanged(*this);
}

} // namespace vcrm
