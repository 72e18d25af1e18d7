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

namespace {

quint64 dayBit(int index)
{
    // a day beyond the bits counts as listing every item
    return index >= 0 && index < 64 ? quint64(1) << index : ~quint64(0);
}

} // namespace

void TRBTimeviewDay::addItem(TRBTimeViewItem* item)
{
    item->m_listedIn |= dayBit(m_index);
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

void TRBTimeviewDay::removeItem(TRBTimeViewItem* item)
{
    // An item is listed once at most. It is looked for among the items that
    // start when it does first (the list is in start order), then, when its
    // times changed since it was listed, everywhere.
    const quint64 bit = dayBit(m_index);
    if (!(item->m_listedIn & bit))
        return;
    if (bit != ~quint64(0))
        item->m_listedIn &= ~bit;
    const double start = item->startTime();
    const auto from = std::lower_bound(m_items.begin(), m_items.end(), start,
                                       [](const TRBTimeViewItem* other, double t) { return other->startTime() < t; });
    auto at = std::find(from, m_items.end(), item);
    if (at == m_items.end())
        at = std::find(m_items.begin(), from, item);
    if (at != m_items.end())
        m_items.erase(at);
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
