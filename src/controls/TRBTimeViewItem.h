#pragma once

#include "platform/util/Colors.h"

#include <QString>

#include <array>

namespace vcrm {

class TRBTimeViewItems;

// One entry of the day planner: a timed span or an all-day bar. Times are
// day counts (whole days plus the fraction of the day). An item made by its
// list belongs to the list's view: its changes repaint or lay the view out.
// A free-standing item (no list) is plain data, as the geometry tests use it.
class TRBTimeViewItem
{
public:
    static constexpr int kMaxDays = 35; // a column index per shown day

    TRBTimeViewItem() = default;
    TRBTimeViewItem(const TRBTimeViewItem&) = delete;
    TRBTimeViewItem& operator=(const TRBTimeViewItem&) = delete;

    TRBTimeViewItems* owner() const { return m_owner; }
    bool owned() const { return m_owner != nullptr; }

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    WinColor color() const { return m_color; }
    void setColor(WinColor color);
    WinColor textColor() const { return m_textColor; }
    void setTextColor(WinColor color) { m_textColor = color; }
    int data() const { return m_data; }
    void setData(int data) { m_data = data; }

    double startTime() const { return m_startTime; }
    // Ignored when unchanged or not before EndTime.
    void setStartTime(double time);
    double endTime() const { return m_endTime; }
    // Ignored when unchanged or not after StartTime.
    void setEndTime(double time);
    // Both at once, only when start < end and something changes.
    void SetTimes(double start, double end);
    // Moves the item to start at `time`, keeping its length.
    void MoveTo(double time);

    bool allDay() const { return m_allDay; }
    void setAllDay(bool allDay);
    WinColor allDayColor() const { return m_allDayColor; }
    void setAllDayColor(WinColor color) { m_allDayColor = color; }
    int allDayRow() const { return m_allDayRow; } // -1: not assigned
    void setAllDayRow(int row) { m_allDayRow = row; }
    bool reminder() const { return m_reminder; }
    void SetReminder(bool reminder);
    bool isPrivate() const { return m_private; }
    void setPrivate(bool isPrivate);
    bool createdOnType() const { return m_createdOnType; }
    void setCreatedOnType(bool created) { m_createdOnType = created; }
    QString hint() const { return m_hint; }
    void setHint(const QString& hint) { m_hint = hint; }
    bool dragging() const { return m_dragging; }
    void setDragging(bool dragging) { m_dragging = dragging; }
    // Stored and copied, never interpreted.
    quint8 flag() const { return m_flag; }
    void setFlag(quint8 flag) { m_flag = flag; }
    qint32 extra() const { return m_extra; }
    void setExtra(qint32 extra) { m_extra = extra; }

    // The item's column in the day with this index (set by the layout).
    int column(int dayIndex) const;
    void setColumn(int dayIndex, int column);

    // The view's selected item.
    bool Selected() const;
    // Copies every field but Dragging, AllDayRow, CreatedOnType and the extra
    // integer.
    void Assign(const TRBTimeViewItem& source);

private:
    friend class TRBTimeViewItems; // fills a new item before it joins the view
    friend class TRBTimeviewDay;   // keeps m_listedIn

    void lookChanged();
    void timesChanged();

    TRBTimeViewItems* m_owner = nullptr; // not owned: the list owns the item
    WinColor m_color = WinColors::Window;
    QString m_caption;
    double m_startTime = 8.0 / 24.0;
    double m_endTime = 10.0 / 24.0;
    WinColor m_textColor = -1;
    int m_data = 0;
    bool m_dragging = false;
    std::array<int, kMaxDays> m_columns{};
    int m_allDayRow = -1;
    bool m_allDay = false;
    WinColor m_allDayColor = WinColors::BtnFace;
    bool m_reminder = false;
    bool m_private = false;
    bool m_createdOnType = false;
    QString m_hint;
    quint8 m_flag = 0;
    qint32 m_extra = 0;
    // One bit per day column (by index) that may list the item: set when a
    // day lists it, cleared when that day lets it go. Taking an item out of
    // the days then skips the days that never listed it.
    quint64 m_listedIn = 0;
};

} // namespace vcrm
