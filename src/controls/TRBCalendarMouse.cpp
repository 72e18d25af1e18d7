// The calendar's mouse: paging arrows, the month list and selecting days.
#include "controls/TRBCalendar.h"

#include "controls/TRBCPopupListBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdlib>

namespace vcrm {

namespace {

// Both delays are in milliseconds: a press on an arrow pages at once, again after 500, and then
// every 200 while the button stays down.
constexpr int kArrowFirstDelay = 500;
constexpr int kArrowRepeatDelay = 200;

// The arrow pointing up and to the right that shows over the week margin.
QCursor rightArrowCursor()
{
    // Built on the first call and shared afterwards, so no pixmap is drawn on each mouse move. The
    // hot spot (15, 0) is the tip of the polygon.
    static const QCursor cursor = [] {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QPoint points[] = {{15, 0}, {15, 16}, {11, 12}, {8, 19}, {6, 18}, {9, 11}, {4, 11}};
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawPolygon(points, int(std::size(points)));
        painter.end();
        return QCursor(pixmap, 15, 0);
    }();
    return cursor;
}

} // namespace

// Fills the result in stages, and callers rely on how far it got: monthIndex stays -1 outside the
// months, row stays -1 over the caption and titles, and cell stays null where no day column lies
// under the point.
TRBCalendar::HitInfo TRBCalendar::hitTest(const QPoint& clientPos) const
{
    HitInfo hit;
    // Negative coordinates must be refused here, because -5 / m_monthWidth truncates to 0 and
    // would count as the first month.
    if (m_monthWidth <= 0 || m_monthHeight <= 0 || clientPos.x() < 0 || clientPos.y() < 0)
        return hit;
    const int a = clientPos.x() / m_monthWidth;
    const int b = clientPos.y() / m_monthHeight;
    if (a >= m_monthsInWidth || b >= m_monthsInHeight)
        return hit;
    hit.monthIndex = b * m_monthsInWidth + a;
    hit.relative = clientPos - monthOrigin(hit.monthIndex);
    const int x = hit.relative.x();
    const int y = hit.relative.y();
    const int daysTop = m_captionHeight + m_titlesHeight + 1;
    if (y < daysTop || y >= m_monthHeight - 2)
        return hit;
    // The clamp gives pixels left over below the sixth row to that row, which keeps the index
    // inside the days array.
    hit.row = std::min(TRBMonthData::Rows - 1, (y - daysTop) / m_dayHeight);
    hit.inLeftMargin = x <= m_borderWidth;
    hit.inRightMargin = x >= m_borderWidth + TRBMonthData::Columns * m_dayWidth;
    // Division truncates toward zero: a point just inside the left margin
    // still counts as the first column.
    hit.column = (x - m_borderWidth) / m_dayWidth;
    // This points into m_months, so it must not outlive a change to that vector; callers copy the
    // date out before they select or page.
    if (!hit.inRightMargin && hit.column >= 0 && hit.column < TRBMonthData::Columns)
        hit.cell = &m_months[std::size_t(hit.monthIndex)].days[hit.row][hit.column];
    return hit;
}

// Needs a hit whose row is not -1; both callers return early on a negative row.
QDate TRBCalendar::rowFirstDate(const HitInfo& hit) const
{
    return m_months[std::size_t(hit.monthIndex)].rowFirstDate[hit.row];
}

void TRBCalendar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The arrows are tested first and in widget coordinates, so they win over a caption beneath
    // them, which would otherwise open the month list.
    if (m_prevMonthButton && prevButtonRect().contains(pos)) {
        PrevMonth();
        m_arrowHeld = -1;
        m_arrowTimer->start(kArrowFirstDelay);
        return;
    }
    if (m_nextMonthButton && nextButtonRect().contains(pos)) {
        NextMonth();
        m_arrowHeld = 1;
        m_arrowTimer->start(kArrowFirstDelay);
        return;
    }
    const QPoint clientPos = pos - clientOrigin();
    const HitInfo hit = hitTest(clientPos);
    if (m_enableCaptionPopup && hit.monthIndex >= 0 && hit.relative.y() < m_captionHeight) {
        openMonthList(hit.monthIndex, event->globalPosition().toPoint());
        return;
    }
    if (m_selectionKind != RBCalendarTypes::skNone)
        BeginSelection(clientPos, event->modifiers());
}

void TRBCalendar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_popup->isVisible()) {
        m_popup->track(event->globalPosition().toPoint());
        return;
    }
    const QPoint clientPos = event->position().toPoint() - clientOrigin();
    updateCursor(clientPos);
    // The button alone does not start a selection: dragTo does nothing unless BeginSelection set
    // m_dragging, so a press on an arrow that slides onto the days selects nothing.
    if (event->buttons() & Qt::LeftButton)
        dragTo(clientPos, event->modifiers());
}

void TRBCalendar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_popup->isVisible()) {
        const std::optional<QDate> chosen = m_popup->finish(event->globalPosition().toPoint());
        // The chosen month goes to the place whose caption was pressed: with index 2 and May
        // chosen, March becomes the first month.
        if (chosen)
            ShowMonth(m_popupMonthIndex, *chosen);
        m_popupMonthIndex = -1;
    } else {
        EndSelection();
    }
    // Comes after EndSelection, so OnSelectionChange precedes OnClick. Releases after paging or
    // using the month list count as clicks too, provided they end inside the widget.
    if (rect().contains(event->position().toPoint()) && m_onClick)
        m_onClick(this);
}

void TRBCalendar::hideEvent(QHideEvent* event)
{
    // Going away takes the mouse from the control: a press in progress ends
    // as a release away from everything would end it.
    QWidget::hideEvent(event);
    if (m_popup->isVisible()) {
        // The returned choice is dropped, so hiding the calendar does not change its months
        // through the list.
        m_popup->finish(QPoint(-100000, -100000));
        m_popupMonthIndex = -1;
    }
    EndSelection();
}

void TRBCalendar::openMonthList(int monthIndex, const QPoint& globalPos)
{
    m_popupMonthIndex = monthIndex;
    m_popup->open(m_firstDate.addMonths(monthIndex), font(), globalPos);
}

void TRBCalendar::arrowTick()
{
    // Restarted before paging, so that if paging leads to the press being ended, the stop in
    // EndSelection is not undone.
    m_arrowTimer->start(kArrowRepeatDelay);
    if (m_arrowHeld < 0)
        PrevMonth();
    else if (m_arrowHeld > 0)
        NextMonth();
}

void TRBCalendar::updateCursor(const QPoint& clientPos)
{
    bool overWeekMargin = false;
    if (m_sideWeekSelect && m_monthWidth > 0 && m_monthHeight > 0 && clientPos.x() >= 0 && clientPos.y() >= 0) {
        const int a = clientPos.x() / m_monthWidth;
        const int b = clientPos.y() / m_monthHeight;
        if (a < m_monthsInWidth && b < m_monthsInHeight) {
            const QPoint relative = clientPos - monthOrigin(b * m_monthsInWidth + a);
            overWeekMargin = relative.x() <= m_borderWidth && relative.y() >= m_captionHeight + m_titlesHeight;
        }
    }
    setCursor(overWeekMargin ? rightArrowCursor() : m_baseCursor);
}

void TRBCalendar::BeginSelection(const QPoint& clientPos, Qt::KeyboardModifiers modifiers)
{
    const HitInfo hit = hitTest(clientPos);
    if (hit.row < 0)
        return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Must precede the cell test, since a margin point can also carry a first-column cell. With
    // SideWeekSelect off, such a point falls through and selects that day.
    if ((hit.inLeftMargin && m_sideWeekSelect) || m_selectionKind == RBCalendarTypes::skWeek) {
        m_anchor = rowFirstDate(hit);
        m_current = m_anchor.addDays(6);
        if (!m_multiSelect)
            SetSelRange(m_anchor, m_current);
        else if (ctrl)
            AddSelection(m_anchor, m_current);
        else
            ReplaceSelection(m_anchor, m_current);
        m_dragging = true;
        m_weekDrag = true;
        return;
    }
    if (hit.inRightMargin || !hit.cell || !hit.cell->shown())
        return;
    const QDate day = hit.cell->date;
    // A vetoed day leaves m_dragging false, so the rest of the gesture neither extends a selection
    // nor raises OnSelectionChange.
    if (!DoCanSelect(day))
        return;
    m_dragging = true;
    m_weekDrag = false;
    m_anchor = day;
    m_current = day;
    if (!m_multiSelect) {
        SetSelRange(day, day);
    } else if (ctrl) {
        // The pressed day decides for the whole drag: starting with Ctrl on a selected day removes
        // every range dragged over, starting on an unselected one adds.
        m_adding = !IsSelected(day);
        if (m_adding)
            AddSelection(day, day);
        else
            RemoveSelection(day, day);
    } else {
        ReplaceSelection(day, day);
    }
}

void TRBCalendar::dragTo(const QPoint& clientPos, Qt::KeyboardModifiers modifiers)
{
    if (!m_dragging || m_selectionKind == RBCalendarTypes::skSingleDay
        || m_selectionKind == RBCalendarTypes::skWeek)
        return;
    const HitInfo hit = hitTest(clientPos);
    if (hit.row < 0)
        return;
    if (m_weekDrag || hit.inLeftMargin) {
        m_current = rowFirstDate(hit);
        const QDate from = std::min(m_anchor, m_current);
        // Adding 6 to the later row start takes in its whole week. In a week drag from the row of
        // the 8th, moving to the row of the 22nd gives 8 to 28, and moving up to the row of the
        // 1st gives 1 to 14.
        const QDate to = std::max(m_anchor, m_current).addDays(6);
        if (!m_multiSelect)
            SetSelRange(from, to);
        else
            ReplaceSelection(from, to);
        return;
    }
    if (hit.inRightMargin || !hit.cell || !hit.cell->shown())
        return;
    const QDate day = hit.cell->date;
    // A day outside the anchor's month is ignored, so the last range reached stays selected.
    if (!m_canSelectAnother && (day.month() != m_anchor.month() || day.year() != m_anchor.year()))
        return;
    m_current = day;
    QDate from = m_anchor;
    QDate to = day;
    // Seven days or more from the anchor, in either direction, the range becomes the whole month
    // under the mouse. From 3 March, reaching the 9th gives 3 to 9, and reaching the 10th gives 1
    // to 31.
    if (std::abs(m_anchor.daysTo(day)) >= 7 && m_selectionKind == RBCalendarTypes::skProgressive) {
        from = QDate(day.year(), day.month(), 1);
        to = QDate(day.year(), day.month(), day.daysInMonth());
    }
    if (!m_multiSelect)
        SetSelRange(from, to);
    else if (!(modifiers & Qt::ControlModifier))
        ReplaceSelection(from, to);
    else if (m_adding)
        AddSelection(from, to);
    else
        RemoveSelection(from, to);
}

void TRBCalendar::EndSelection()
{
    m_arrowTimer->stop();
    m_arrowHeld = 0;
    if (!m_dragging)
        return;
    // Cleared before the handler runs, so a handler that hides the calendar and re-enters through
    // hideEvent does not raise the event twice.
    m_dragging = false;
    m_weekDrag = false;
    if (m_onSelectionChange)
        m_onSelectionChange(this);
    // A selection that ended among the neighbour days pages towards it.
    QDate from = m_selStart;
    QDate to = m_selEnd;
    if (m_multiSelect) {
        from = std::min(m_anchor, m_current);
        to = std::max(m_anchor, m_current);
    }
    if (from.isNull() || to.isNull())
        return;
    // Pages only when the whole range lies outside the displayed months: with March shown, 27 to
    // 28 February pages back, but 27 February to 2 March stays.
    if (to < m_firstDate)
        PrevMonth();
    else if (from > m_lastDate)
        NextMonth();
}

} // namespace vcrm
