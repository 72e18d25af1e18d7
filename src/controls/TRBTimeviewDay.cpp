#include "controls/TRBTimeviewDay.h"

#include "controls/TRBTimeViewHost.h"
#include "controls/TRBTimeViewItem.h"

#include <algorithm>

namespace vcrm {

TRBTimeviewDay::TRBTimeviewDay(TRBTimeViewHost* host, int index, double date)
    : m_host(host)
    , m_index(index)
    , m_date(date)
{
}

void TRBTimeviewDay::addItem(TRBTimeViewItem* item)
{
    // Items mostly arrive in time order: the place is then at the end.
    const double start = item->startTime();
    if (m_items.isEmpty() || m_items.back()->startTime() <= start) {
        m_items.append(item);
        return;
    }
    const auto at = std::upper_bound(m_items.begin(), m_items.end(), start,
                                     [](double t, const TRBTimeViewItem* other) { return t < other->startTime(); });
    m_items.insert(at, item);
}

void TRBTimeviewDay::sortItems()
{
    const auto earlier = [](const TRBTimeViewItem* a, const TRBTimeViewItem* b) {
        return a->startTime() < b->startTime();
    };
    if (!std::is_sorted(m_items.begin(), m_items.end(), earlier))
        std::stable_sort(m_items.begin(), m_items.end(), earlier);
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
