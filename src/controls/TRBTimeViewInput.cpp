// Mouse, keyboard and timers of the day planner: hot zones, time and all-day
// selections, edge drags, working-hours drags, auto-scroll, click-to-edit and
// create-on-type.
#include "controls/TRBTimeView.h"

#include "controls/TRBTVEditor.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeviewDay.h"
#include "platform/util/DateTimeUtil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace vcrm {

namespace {

// Twenty steps a second, each one ruler mark high.
constexpr int kAutoScrollMs = 50;
constexpr int kClickToEditMs = 500;
// Comparisons of minute counts held in day fractions.
constexpr double kEpsilon = 1e-9;

} // namespace

TRBTimeviewDay* TRBTimeView::trackDay(int x)
{
    // Outside the columns the last day is kept, so a drag that leaves them sideways goes on
    // working with the day it left.
    if (TRBTimeviewDay* day = m_geometry.dayAtX(x))
        m_mouseDay = day;
    return m_mouseDay;
}

// Runs only while no operation is active. During one, the zone and item found at the press
// therefore stay as they are, wherever the pointer goes.
void TRBTimeView::refreshHotZone(const QPoint& pos)
{
    m_mouseDay = m_geometry.dayAtX(pos.x());
    const TRBTVHit hit = m_geometry.HitTest(m_mouseDay, pos, m_dragOptions);
    m_hotZone = hit.zone;
    m_hotItem = hit.item;
    switch (m_hotZone) {
    case TRBTVHitZone::ItemStart:
    case TRBTVHitZone::ItemEnd:
        // HitTest returns an item together with these two zones, so m_hotItem is set here.
        viewport()->setCursor(m_hotItem->allDay() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        break;
    case TRBTVHitZone::BeginWork:
    case TRBTVHitZone::EndWork: viewport()->setCursor(Qt::SizeVerCursor); break;
    case TRBTVHitZone::None: break; // over the captions the cursor stays
    default: viewport()->setCursor(Qt::ArrowCursor); break;
    }
}

// --- mouse -----------------------------------------------------------------------------

void TRBTimeView::mousePressEvent(QMouseEvent* event)
{
    ensureLayout();
    setFocus();
    m_clickTimer.stop();
    // Any button ends a running edit and cancels a waiting one; only after that are buttons other
    // than the left one ignored.
    EndEdit(true);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    m_lastMousePos = pos;
    if (m_operation == Operation::None)
        refreshHotZone(pos);
    pressOperation(pos);
}

// Turns the zone under the press into an operation, which runTracking then feeds with mouse
// positions and finishOperation closes. Zones that start nothing leave the operation at None.
void TRBTimeView::pressOperation(const QPoint& pos)
{
    TRBTimeviewDay* day = m_mouseDay;
    switch (m_hotZone) {
    case TRBTVHitZone::BeginWork:
    case TRBTVHitZone::EndWork: {
        if (!day)
            return;
        const bool begin = m_hotZone == TRBTVHitZone::BeginWork;
        m_operation = begin ? Operation::BeginWork : Operation::EndWork;
        // The day is fixed at the press, so the drag changes these hours even when the pointer
        // wanders into another column.
        m_operationDay = day;
        const auto& event = begin ? m_events.OnDragBeginWork : m_events.OnDragEndWork;
        if (event)
            event(*this, *day, TRBTVDragMode::dmBegin);
        return;
    }
    case TRBTVHitZone::ItemStart:
    case TRBTVHitZone::ItemEnd: {
        // Item, time and all-day selection exclude each other, so taking one clears the others; -1
        // stands for no selection.
        SetTimeSelection(-1, -1);
        SetAllDaySelection(-1, -1);
        SetSelectedItem(m_hotItem);
        const bool start = m_hotZone == TRBTVHitZone::ItemStart;
        m_operation = start ? Operation::ItemStart : Operation::ItemEnd;
        m_operationDay = day;
        const auto& event = start ? m_events.OnDragItemStart : m_events.OnDragItemEnd;
        if (event)
            event(*this, *m_hotItem, TRBTVDragMode::dmBegin);
        return;
    }
    case TRBTVHitZone::ItemBody:
        if (!m_options.testFlag(tvoItemsSelection))
            return;
        SetTimeSelection(-1, -1);
        SetAllDaySelection(-1, -1);
        SetSelectedItem(m_hotItem);
        // A press on the body is still undecided: enough movement makes it a drag, the click timer
        // can turn it into an edit, and the release reports a click.
        m_operation = Operation::ItemPressed;
        m_pressDay = day;
        m_pressPoint = pos;
        m_dragHappened = false;
        m_editPending = false;
        if (m_events.OnDragItem)
            m_events.OnDragItem(*this, *m_hotItem, TRBTVDragMode::dmBegin);
        // the item may have gone in the handler
        if (m_operation == Operation::ItemPressed)
            m_clickTimer.start(kClickToEditMs, this);
        return;
    case TRBTVHitZone::TopSpace:
        if (!day)
            return;
        SetSelectedItem(nullptr);
        SetTimeSelection(-1, -1);
        // The anchor stays put while the selection is dragged to either side of it.
        m_allDayAnchor = day->Date();
        SetAllDaySelection(m_allDayAnchor, m_allDayAnchor);
        m_operation = Operation::AllDaySelecting;
        return;
    case TRBTVHitZone::TimeArea: {
        if (!m_options.testFlag(tvoTimeSelection) || !day)
            return;
        SetSelectedItem(nullptr);
        SetAllDaySelection(-1, -1);
        // The press is truncated to its step: with a resolution of 30 minutes, a press at 10:10
        // selects 10:00 to 10:30.
        const double t = YToTime(pos.y(), m_selectResolution, false) + day->Date();
        m_selAnchor = t;
        SetTimeSelection(t, t + m_selectResolution * kTimeViewMinute);
        m_operation = Operation::TimeSelecting;
        return;
    }
    case TRBTVHitZone::None: return;
    }
}

void TRBTimeView::mouseMoveEvent(QMouseEvent* event)
{
    ensureLayout();
    const QPoint pos = event->position().toPoint();
    m_lastMousePos = pos;
    // A running item drag takes all movement, before hot zones or edge tracking are considered.
    if (m_itemDragging && m_dragSourceItem) {
        dragDeliver(event->globalPosition().toPoint(), false);
        return;
    }
    if (m_operation == Operation::None) {
        refreshHotZone(pos);
        return;
    }
    trackDay(pos.x());
    if (m_operation == Operation::ItemPressed) {
        const QPoint moved = pos - m_pressPoint;
        // The threshold keeps a slightly shaky click from becoming a drag.
        if (moved.manhattanLength() >= QApplication::startDragDistance() && m_dragOptions.testFlag(doItem)
            && !m_itemDragging)
            beginItemDrag();
        return;
    }
    runTracking(pos);
}

void TRBTimeView::mouseReleaseEvent(QMouseEvent* event)
{
    ensureLayout();
    if (event->button() != Qt::LeftButton)
        return;
    // The drop is delivered while the drag state still stands; finishOperation then closes the
    // press that began it.
    if (m_itemDragging && m_dragSourceItem)
        dragDeliver(event->globalPosition().toPoint(), true);
    finishOperation();
}

void TRBTimeView::finishOperation()
{
    const Operation operation = m_operation;
    // Reset before any handler runs, so a handler finds the view idle and a nested call cannot
    // finish the same operation twice.
    m_operation = Operation::None;
    switch (operation) {
    case Operation::None: return;
    case Operation::BeginWork:
    case Operation::EndWork: {
        HideDragHint();
        stopAutoScroll();
        const auto& event = operation == Operation::BeginWork ? m_events.OnDragBeginWork : m_events.OnDragEndWork;
        if (event && m_operationDay)
            event(*this, *m_operationDay, TRBTVDragMode::dmEnd);
        return;
    }
    case Operation::ItemStart:
    case Operation::ItemEnd: {
        HideDragHint();
        stopAutoScroll();
        const auto& event = operation == Operation::ItemStart ? m_events.OnDragItemStart : m_events.OnDragItemEnd;
        // The item is tested again because handlers ran during the drag and it may be gone by now.
        if (event && m_hotItem)
            event(*this, *m_hotItem, TRBTVDragMode::dmEnd);
        return;
    }
    case Operation::TimeSelecting:
    case Operation::AllDaySelecting:
        HideDragHint();
        stopAutoScroll();
        return;
    case Operation::ItemPressed:
        // After a drag the click is reported only if m_itemClickOnDrag asks for it.
        if (m_events.OnItemClick && m_selectedItem && (m_itemClickOnDrag || !m_dragHappened))
            m_events.OnItemClick(*this, *m_selectedItem);
        // Set when the button was held beyond the click delay. The selected item is read after
        // OnItemClick, so a change made by that handler counts.
        if (m_editPending && !m_dragHappened) {
            m_editPending = false;
            EditItem(m_selectedItem, m_pressDay);
        }
        return;
    }
}

// Qt sends this event in place of the second press, so the opening steps of mousePressEvent are
// repeated here. No operation starts, and the release that follows has nothing to finish.
void TRBTimeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    ensureLayout();
    // A double click never edits: the second press stops the click timer.
    setFocus();
    m_clickTimer.stop();
    EndEdit(true);
    if (event->button() != Qt::LeftButton)
        return;
    if (m_operation == Operation::None)
        refreshHotZone(event->position().toPoint());
    if (m_hotZone == TRBTVHitZone::ItemBody && m_hotItem) {
        if (m_events.OnItemDblClick)
            m_events.OnItemDblClick(*this, *m_hotItem);
    } else if (m_events.OnDblClick) {
        m_events.OnDblClick(*this);
    }
}

// --- tracking ------------------------------------------------------------------------

int TRBTimeView::clampTrackY(int y) const
{
    // The inner max keeps the upper limit from falling below the lower one in a very low viewport,
    // where std::clamp would be undefined.
    return std::clamp(y, captionHeight(), std::max(captionHeight(), viewport()->height() - 1));
}

// Called for mouse moves and for auto-scroll ticks alike, so a tracking method must cope with the
// same position coming repeatedly.
void TRBTimeView::runTracking(const QPoint& pos)
{
    switch (m_operation) {
    case Operation::TimeSelecting: TrackTimeSelection(pos); break;
    case Operation::AllDaySelecting: TrackAllDaySelection(pos); break;
    case Operation::ItemStart: DragItemStart(pos); break;
    case Operation::ItemEnd: DragItemEnd(pos); break;
    case Operation::BeginWork: DragBeginWork(pos); break;
    case Operation::EndWork: DragEndWork(pos); break;
    default: break;
    }
}

void TRBTimeView::askHint(TRBTVHintsOption option, const QPoint& pos, const HintQuestion& ask)
{
    if (!m_hintsOptions.testFlag(option))
        return;
    QString hint;
    // The width used if the handler leaves it alone.
    int width = 100;
    ask(hint, width);
    ShowDragHint(pos, hint, width);
}

void TRBTimeView::TrackTimeSelection(const QPoint& pos)
{
    AutoScroll(pos.y());
    const double step = m_selectResolution * kTimeViewMinute;
    // Without multiple-day selection the date stays that of the anchor, and only the time follows
    // the pointer.
    const double base = m_options.testFlag(tvoMutipleDaySelection) && m_mouseDay ? m_mouseDay->Date()
                                                                                 : dayCountDate(m_selAnchor);
    const double m = YToTime(pos.y(), m_selectResolution, false);
    const double d = base + m;
    // The step pressed first stays selected in both directions. With the anchor at 10:00 and
    // 30-minute steps, a pointer at 9:10 gives 9:00 to 10:30, and one at 11:10 gives 10:00 to
    // 11:30. At 24:00 no step is added, as the selection would run into the next day.
    if (d <= m_selAnchor + kEpsilon)
        SetTimeSelection(d, m_selAnchor + step);
    else if (m == 1.0)
        SetTimeSelection(m_selAnchor, d);
    else
        SetTimeSelection(m_selAnchor, d + step);
    askHint(hoSelection, pos, [this](QString& hint, int& width) {
        if (m_events.OnSelectionHint)
            m_events.OnSelectionHint(*this, m_selStart, m_selEnd, hint, width);
    });
}

void TRBTimeView::TrackAllDaySelection(const QPoint& pos)
{
    const double d = m_options.testFlag(tvoMutipleDaySelection) && m_mouseDay ? m_mouseDay->Date() : m_allDayAnchor;
    // Both ends name selected days, so equal values mean one day.
    SetAllDaySelection(std::min(m_allDayAnchor, d), std::max(m_allDayAnchor, d));
    askHint(hoAllDaySelection, pos, [this](QString& hint, int& width) {
        if (m_events.OnAllDaySelectionHint)
            m_events.OnAllDaySelectionHint(*this, m_allDayStart, m_allDayEnd, hint, width);
    });
}

double TRBTimeView::snapEdge(const TRBTimeViewItem& item, const TRBTimeviewDay& day, double t, bool start) const
{
    // A start snaps to other items' ends and the begin of work; an end to
    // their starts and the end of work.
    const double snap = m_itemsSnap * kTimeViewMinute + kEpsilon;
    // With a snap of 10 minutes, a start at 10:07 moves to another item's end at 10:00. A match
    // changes t at once, so later items are measured from the moved value, and the working hours,
    // tested last, have the final say.
    if (m_options.testFlag(tvoSnapItemToItem))
        for (const TRBTimeViewItem* other : day.items()) {
            const double edge = start ? other->endTime() : other->startTime();
            if (other != &item && std::abs(t - edge) <= snap)
                t = edge;
        }
    if (m_options.testFlag(tvoSnapItemToWorkingHours) && day.WorkDay()) {
        // 24:00 belongs to the day it ends
        const double work = start ? dayCountDate(t) + day.BeginWork() : dayCountDate(t - kEpsilon) + day.EndWork();
        if (std::abs(t - work) <= snap)
            t = work;
    }
    return t;
}

void TRBTimeView::DragItemStart(const QPoint& pos)
{
    dragItemEdge(pos, true);
}

void TRBTimeView::DragItemEnd(const QPoint& pos)
{
    dragItemEdge(pos, false);
}

// Serves both edges. Each move writes the new time into the item itself, so the hint and the event
// that follow report values already in force.
void TRBTimeView::dragItemEdge(const QPoint& pos, bool start)
{
    TRBTimeViewItem* item = m_hotItem;
    // A press always leaves a day in m_operationDay for this case, which covers a pointer that has
    // no column of its own.
    TRBTimeviewDay* day = m_mouseDay ? m_mouseDay : m_operationDay;
    if (!item || !day)
        return;
    // Beyond the viewport the edge follows its border, while auto-scroll brings further hours into
    // reach.
    const int y = clampTrackY(pos.y());
    AutoScroll(y);
    const double minLength = m_minItemLength * kTimeViewMinute;
    double t = 0;
    if (y < m_geometry.timeAreaTop()) {
        // In the top space the date follows the other edge's option.
        stopAutoScroll();
        item->setAllDay(true);
        const TRBTVDragOption option = start ? doItemEndToOtherDay : doItemStartToOtherDay;
        t = m_dragOptions.testFlag(option) ? day->Date() : dayCountDate(item->startTime());
    } else {
        // Crossing the border of the top space switches the item between all-day and timed during
        // the drag, in both directions.
        item->setAllDay(false);
        const TRBTVDragOption option = start ? doItemStartToOtherDay : doItemEndToOtherDay;
        // Without the option for other days, either edge is placed on the date of the item's
        // start, whatever column the pointer is in.
        const double date = m_dragOptions.testFlag(option) ? day->Date() : dayCountDate(item->startTime());
        t = snapEdge(*item, *day, YToTime(y, m_itemDragResolution, true) + date, start);
    }
    if (start) {
        // The dragged edge gives way and the other stays: with a minimum of 30 minutes and an end
        // at 11:00, a start dragged to 10:50 becomes 10:30. The tolerance lets an item of exactly
        // the minimum length pass.
        if (item->endTime() - t < minLength - kEpsilon)
            t = item->endTime() - minLength;
        item->setStartTime(t);
    } else {
        if (t - item->startTime() < minLength - kEpsilon)
            t = item->startTime() + minLength;
        item->setEndTime(t);
    }
    hintForItem(start ? hoItemStartDrag : hoItemEndDrag,
                start ? m_events.OnItemStartDragHint : m_events.OnItemEndDragHint, *item, pos);
    const auto& event = start ? m_events.OnDragItemStart : m_events.OnDragItemEnd;
    if (event)
        event(*this, *item, TRBTVDragMode::dmMove);
}

void TRBTimeView::DragBeginWork(const QPoint& pos)
{
    dragWorkLimit(pos, true);
}

void TRBTimeView::DragEndWork(const QPoint& pos)
{
    dragWorkLimit(pos, false);
}

void TRBTimeView::dragWorkLimit(const QPoint& pos, bool begin)
{
    TRBTimeviewDay* day = m_operationDay;
    if (!day)
        return;
    const int y = clampTrackY(pos.y());
    AutoScroll(y);
    const double t = YToTime(y, m_itemDragResolution, true);
    const double minWork = m_minWorkingHours * kTimeViewMinute;
    // The limits keep the minimum working time apart: with 60 minutes and an end at 18:00, a begin
    // dragged to 17:50 stops at 17:00.
    if (begin)
        day->SetBeginWork(std::min(t, day->EndWork() - minWork));
    else
        day->SetEndWork(std::max(t, day->BeginWork() + minWork));
    const auto& hintEvent = begin ? m_events.OnBeginWorkDragHint : m_events.OnEndWorkDragHint;
    askHint(begin ? hoBeginWorkDrag : hoEndWorkDrag, pos, [&](QString& hint, int& width) {
        if (hintEvent)
            hintEvent(*this, day->BeginWork(), day->EndWork(), *day, hint, width);
    });
    const auto& event = begin ? m_events.OnDragBeginWork : m_events.OnDragEndWork;
    if (event)
        event(*this, *day, TRBTVDragMode::dmMove);
}

// --- auto-scroll and timers --------------------------------------------------------------

void TRBTimeView::AutoScroll(int y)
{
    // The scrolling zones are half a mark deep: with 20 pixel marks and a viewport 600 high, the
    // lower one starts below y = 590, and the upper one ends 10 pixels under the top space.
    const int half = rulerMarkHeight() / 2;
    int direction = 0;
    if (y > viewport()->height() - half)
        direction = 1;
    else if (y < m_geometry.timeAreaTop() + half)
        direction = -1;
    if (direction == 0) {
        stopAutoScroll();
        return;
    }
    m_autoScrollDirection = direction;
    // The first step comes at once, the rest from the timer. While it runs, further mouse moves
    // only update the direction, so shaking the mouse does not speed up the scrolling.
    if (!m_autoScrollTimer.isActive()) {
        scrollOneMark(direction);
        m_autoScrollTimer.start(kAutoScrollMs, this);
    }
}

void TRBTimeView::stopAutoScroll()
{
    m_autoScrollTimer.stop();
}

void TRBTimeView::scrollOneMark(int direction)
{
    setVScrollPosition(vScrollPosition() + direction * rulerMarkHeight());
}

void TRBTimeView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_autoScrollTimer.timerId()) {
        // After the scroll the same pointer position lies over another time, so tracking is
        // repeated with it; the selection or edge keeps moving while the mouse rests.
        scrollOneMark(m_autoScrollDirection);
        if (m_dragItem && m_itemDragging)
            DragItem(m_lastMousePos);
        else
            runTracking(m_lastMousePos);
        return;
    }
    if (event->timerId() == m_clickTimer.timerId()) {
        onClickTimer();
        return;
    }
    // Timers not started here belong to the base class.
    QAbstractScrollArea::timerEvent(event);
}

void TRBTimeView::onClickTimer()
{
    // A basic timer repeats until stopped, and this one must fire once per press. If the button
    // was released after 200 ms, the editor opens here at 500 ms; if it is still down, the edit is
    // only marked and finishOperation opens it.
    m_clickTimer.stop();
    if (m_operation == Operation::ItemPressed && m_clickToEdit)
        m_editPending = true; // the edit waits for the release
    else if (!m_itemDragging && m_clickToEdit)
        EditItem(m_selectedItem, m_pressDay);
}

// --- keyboard ---------------------------------------------------------------------------

void TRBTimeView::keyPressEvent(QKeyEvent* event)
{
    ensureLayout();
    // The view itself has no key commands; scroll keys are not the scroll bar's.
    QWidget::keyPressEvent(event);
    createOnType(event->text());
}

void TRBTimeView::createOnType(const QString& text)
{
    // Keys such as the arrows carry no text and end here.
    if (m_editing || !m_createOnType || text.isEmpty())
        return;
    // Only the first character is tested, but the whole text later goes to the editor.
    const QChar c = text.at(0);
    // Esc, line feed, carriage return and other control keys type nothing.
    if (c.category() == QChar::Other_Control)
        return;
    bool allDay = false;
    double start = 0;
    double end = 0;
    // A time selection takes precedence over an all-day one.
    if (m_selStart >= 0) {
        start = m_selStart;
        end = m_selEnd;
    } else if (m_allDayStart >= 0) {
        allDay = true;
        start = m_allDayStart;
        // The selection names its last day, while an item's end is exclusive, so one selected day
        // D becomes an item from D to D + 1.
        end = m_allDayEnd + 1;
    } else {
        return;
    }
    bool allow = true;
    // Start and end are passed by value; the handler can only refuse the creation, not move it.
    if (m_events.OnCreateOnType)
        m_events.OnCreateOnType(*this, start, end, allDay, allow);
    if (!allow)
        return;
    TRBTimeViewItem* item = m_items->AddItem(QString(), allDay, start, end);
    if (allDay)
        SetAllDaySelection(-1, -1);
    else
        SetTimeSelection(-1, -1);
    item->setCreatedOnType(true);
    // Watches the item across the handler call, which may delete it; the test below stops before
    // the pointer is used again.
    ItemGuard created(*this, item);
    if (m_events.OnCreatedOnType)
        m_events.OnCreatedOnType(*this, *item);
    if (!created)
        return;
    // The start is read after the handler, which may have moved the item to another day. Setting
    // the text puts the key that created the item into the editor, so it is not lost.
    if (EditItem(item, m_geometry.dayOfDate(item->startTime())) && m_editor)
        m_editor->setText(text);
}

} // namespace vcrm
