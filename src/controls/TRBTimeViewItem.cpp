/*
 * Changes an item's fields and passes each notified change to the view, reached through the owning
 * list's host. Setters for look end in one notice, those for times and the all-day state in
 * another. A free-standing item takes the same paths but notifies nobody. Each time setter refuses
 * a start that is not before the end.
 */
#include "controls/TRBTimeViewItem.h"

#include "controls/TRBTimeViewHost.h"
#include "controls/TRBTimeViewItems.h"

namespace vcrm {

void TRBTimeViewItem::lookChanged()
{
    if (m_owner)
        m_owner->host().itemLookChanged(*this);
}

void TRBTimeViewItem::timesChanged()
{
    if (m_owner)
        m_owner->host().itemTimesChanged(*this);
}

void TRBTimeViewItem::setCaption(const QString& caption)
{
    m_caption = caption;
    lookChanged();
}

void TRBTimeViewItem::setColor(WinColor color)
{
    m_color = color;
    lookChanged();
}

void TRBTimeViewItem::SetReminder(bool reminder)
{
    m_reminder = reminder;
    lookChanged();
}

void TRBTimeViewItem::setPrivate(bool isPrivate)
{
    m_private = isPrivate;
    lookChanged();
}

void TRBTimeViewItem::setStartTime(double time)
{
    if (time == m_startTime || time >= m_endTime)
        return;
    m_startTime = time;
    timesChanged();
}

void TRBTimeViewItem::setEndTime(double time)
{
    if (time == m_endTime || time <= m_startTime)
        return;
    m_endTime = time;
    timesChanged();
}

void TRBTimeViewItem::SetTimes(double start, double end)
{
    // Both ends are checked as a pair, so 8:00-10:00 can become 12:00-14:00 in one step;
    // setStartTime alone would refuse 12:00 because it lies past the old end.
    if (start >= end || (start == m_startTime && end == m_endTime))
        return;
    m_startTime = start;
    m_endTime = end;
    timesChanged();
}

void TRBTimeViewItem::MoveTo(double time)
{
    // An item from 0.25 to 0.5 moved to 1.0 ends at 1.25.
    SetTimes(time, time + (m_endTime - m_startTime));
}

void TRBTimeViewItem::setAllDay(bool allDay)
{
    if (allDay == m_allDay)
        return;
    m_allDay = allDay;
    timesChanged();
}

int TRBTimeViewItem::column(int dayIndex) const
{
    // The range check comes before the cast, since a negative index would turn into a huge size_t.
    return dayIndex >= 0 && dayIndex < kMaxDays ? m_columns[size_t(dayIndex)] : 0;
}

void TRBTimeViewItem::setColumn(int dayIndex, int column)
{
    if (dayIndex >= 0 && dayIndex < kMaxDays)
        m_columns[size_t(dayIndex)] = column;
}

bool TRBTimeViewItem::Selected() const
{
    return m_owner && m_owner->host().isItemSelected(*this);
}

void TRBTimeViewItem::Assign(const TRBTimeViewItem& source)
{
    if (&source == this)
        return;
    // Fields are written directly so that the view hears of the copy once, after the last of them.
    // The owner is not copied: the item stays in its own list.
    m_color = source.m_color;
    m_caption = source.m_caption;
    m_startTime = source.m_startTime;
    m_endTime = source.m_endTime;
    m_textColor = source.m_textColor;
    m_data = source.m_data;
    m_columns = source.m_columns;
    m_allDay = source.m_allDay;
    m_allDayColor = source.m_allDayColor;
    m_reminder = source.m_reminder;
    m_private = source.m_private;
    m_hint = source.m_hint;
    m_flag = source.m_flag;
    timesChanged();
}

} // namespace vcrm
