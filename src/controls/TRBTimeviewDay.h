#pragma once

#include <QList>

namespace vcrm {

class TRBTimeViewHost;
class TRBTimeViewItem;

// One shown day column: its date, its place on screen, its working hours and
// the items that touch it, in order of start time (items starting together in
// the order they were registered), the order they are packed into columns,
// painted and hit in. Made only by
// the view's geometry; every change of period replaces all days.
class TRBTimeviewDay
{
public:
    TRBTimeviewDay(TRBTimeViewHost* host, int index, double date);
    TRBTimeviewDay(const TRBTimeviewDay&) = delete;
    TRBTimeviewDay& operator=(const TRBTimeviewDay&) = delete;

    int index() const { return m_index; }
    double Date() const { return m_date; }
    int Left() const { return m_left; }
    int Width() const { return m_width; }
    void setBounds(int left, int width) { m_left = left; m_width = width; }

    bool WorkDay() const { return m_workDay; }
    void SetWorkDay(bool workDay);
    double BeginWork() const { return m_beginWork; } // time of day
    double EndWork() const { return m_endWork; }
    // Ignored when unchanged or not before EndWork.
    void SetBeginWork(double time);
    // Ignored when unchanged or not after BeginWork.
    void SetEndWork(double time);

    const QList<TRBTimeViewItem*>& items() const { return m_items; }
    void addItem(TRBTimeViewItem* item);
    // Restores the start order (a cheap check when it holds).
    void sortItems();
    void removeItem(TRBTimeViewItem* item);
    void clearItems() { m_items.clear(); }

    int columns() const { return m_columns; }
    void setColumns(int columns) { m_columns = columns; }
    int allDayCount() const { return m_allDayCount; }
    void setAllDayCount(int count) { m_allDayCount = count; }

private:
    TRBTimeViewHost* m_host = nullptr; // not owned; none in plain-logic tests
    int m_index = 0;
    double m_date = 0;
    int m_left = 0;
    int m_width = 0;
    bool m_workDay = false;
    double m_beginWork = 8.0 / 24.0;
    double m_endWork = 17.5 / 24.0;
    QList<TRBTimeViewItem*> m_items; // not owned: the item list owns them
    int m_columns = 1;
    int m_allDayCount = 0;
};

} // namespace vcrm
