// Moving items by drag and drop, within a view and from one view to another.
// The view that started the drag keeps the mouse and hands enter, move, leave
// and drop to the view under the cursor, as the platform's drag manager did.
#include "controls/TRBTimeView.h"

#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeviewDay.h"
#include "platform/util/DateTimeUtil.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace vcrm {

TRBTimeView* TRBTimeView::viewAt(const QPoint& globalPos)
{
    QWidget* widget = QApplication::widgetAt(globalPos);
    // widgetAt returns the innermost widget, usually the viewport or an editor inside it, so the
    // search climbs the parents until it meets a view.
    while (widget) {
        if (auto* view = qobject_cast<TRBTimeView*>(widget))
            return view;
        widget = widget->parentWidget();
    }
    return nullptr;
}

void TRBTimeView::beginItemDrag()
{
    if (!m_selectedItem)
        return;
    m_itemDragging = true;
    m_dragHappened = true;
    m_editPending = false;
    m_clickTimer.stop();
    // The start time and all-day state must be saved before dragDeliver runs, since its DragOver
    // call already moves the item. DragLeave restores from them.
    m_dragSourceItem = m_selectedItem;
    m_dragStartTime = m_selectedItem->startTime();
    m_dragBeganAllDay = m_selectedItem->allDay();
    m_takeGrabOffset = true;
    // With no target yet, the first delivery sends DragEnter even to this view, which is what sets
    // m_dragItem.
    m_dragTarget = nullptr;
    dragDeliver(viewport()->mapToGlobal(m_lastMousePos), false);
}

void TRBTimeView::dragDeliver(const QPoint& globalPos, bool drop)
{
    TRBTimeView* target = viewAt(globalPos);
    // Leave goes to the old view before enter reaches the new one, so an item taken out is
    // restored or deleted before the next copy is made.
    if (target != m_dragTarget) {
        if (m_dragTarget)
            m_dragTarget->DragLeave(m_dragTarget->viewport()->mapFromGlobal(globalPos));
        m_dragTarget = target;
        if (target && m_dragSourceItem)
            target->DragEnter(*m_dragSourceItem, *this, target->viewport()->mapFromGlobal(globalPos));
    }
    if (m_dragTarget) {
        if (drop)
            m_dragTarget->DragDrop();
        else
            m_dragTarget->DragOver(m_dragTarget->viewport()->mapFromGlobal(globalPos));
    }
    if (drop)
        endSourceDrag();
}

void TRBTimeView::endSourceDrag()
{
    m_itemDragging = false;
    m_dragSourceItem = nullptr;
    m_dragTarget = nullptr;
}

void TRBTimeView::DragEnter(TRBTimeViewItem& item, TRBTimeView& source, const QPoint& pos)
{
    TRBTimeviewDay* day = trackDay(pos.x());
    if (&source == this) {
        m_dragItem = &item;
        m_dragCopy = false;
        if (m_takeGrabOffset) {
            // The item keeps the point the user pressed under the pointer. The
            // drag only begins once the mouse has moved the start-drag distance,
            // so the grab is measured at the press, not where the drag began.
            TRBTimeviewDay* grabDay = m_pressDay ? m_pressDay : day;
            // The pressed day matters for items spanning midnight. One starting at 45000.375 and
            // pressed at noon on day 45001 gets 45000.375 - 0.5 - 45001 = -1.125; DragItem adds
            // that back to noon on 45001, and the item stays put.
            const double date = m_dragOptions.testFlag(doItemToOtherDay) && grabDay
                                    ? grabDay->Date()
                                    : dayCountDate(item.startTime());
            m_grabOffset = item.startTime() - YToTime(m_pressPoint.y(), m_itemDragResolution, true) - date;
            m_takeGrabOffset = false;
        }
        item.setDragging(true);
        viewport()->update();
        return;
    }
    // Another view's item: this view moves a copy of it.
    m_itemDragging = true;
    m_editPending = false;
    m_clickTimer.stop();
    if (!day && m_geometry.dayCount() > 0)
        day = &m_geometry.day(0);
    if (!day)
        return;
    // Keeps the time of day and changes the date: 45000.375 dropped into day 45010 starts at
    // 45010.375. The length is carried over unchanged.
    const double start = day->Date() + (item.startTime() - dayCountDate(item.startTime()));
    TRBTimeViewItem* copy =
        m_items->AddItem(item.caption(), item.allDay(), start, start + (item.endTime() - item.startTime()));
    m_dragItem = copy;
    m_dragCopy = true;
    SetSelectedItem(copy);
    copy->setDragging(true);
    // The press happened in another view, so there is no grab to keep here and the copy's start
    // follows the pointer.
    m_grabOffset = 0;
}

void TRBTimeView::DragOver(const QPoint& pos)
{
    m_lastMousePos = pos;
    DragItem(pos);
}

void TRBTimeView::DragItem(const QPoint& pos)
{
    // The all-day, hint and drag handlers below may each delete the item, hence the repeated
    // tests.
    ItemGuard item(*this, m_dragItem);
    if (!item)
        return;
    TRBTimeviewDay* day = trackDay(pos.x());
    const int y = pos.y();
    if (!item->allDay())
        AutoScroll(y);
    double t = YToTime(y, m_itemDragResolution, true) + m_grabOffset;
    if (m_dragOptions.testFlag(doItemToOtherDay) && day) {
        t += day->Date();
    } else {
        const double length = item->endTime() - item->startTime();
        // Keeps the item within its own day: with a length of 0.25, a pointer time of 0.9 becomes
        // 0.75, ending at midnight. For items longer than a day the inner limit is negative and 0
        // wins.
        t = std::max(0.0, std::min(t, 1.0 - length));
        t += dayCountDate(item->startTime());
    }
    if (y >= m_geometry.timeAreaTop()) {
        if (item->allDay()) {
            bool canDrag = true;
            if (m_events.OnDragItemFromAllDay)
                m_events.OnDragItemFromAllDay(*this, *item.get(), canDrag);
            if (!item)
                return;
            if (canDrag)
                item->setAllDay(false);
        }
    } else if (!item->allDay()) {
        bool canDrag = true;
        if (m_events.OnDragItemToAllDay)
            m_events.OnDragItemToAllDay(*this, *item.get(), canDrag);
        if (!item)
            return;
        if (canDrag) {
            item->setAllDay(true);
            // Later moves skip AutoScroll for an all-day item, so a running timer would otherwise
            // go on scrolling.
            stopAutoScroll();
        }
    }
    item->MoveTo(t);
    hintForItem(hoItemDrag, m_events.OnItemDragHint, *item.get(), QPoint(pos.x(), pos.y() + 16));
    if (item && m_events.OnDragItem)
        m_events.OnDragItem(*this, *item.get(), TRBTVDragMode::dmMove);
}

void TRBTimeView::DragLeave(const QPoint& pos)
{
    stopAutoScroll();
    TRBTimeViewItem* item = m_dragItem;
    if (!item)
        return;
    // A pointer still inside keeps the item where it was moved; outside, the move is undone.
    const bool inside = clientRect().contains(pos);
    if (!m_dragCopy) {
        item->setDragging(false);
        HideDragHint();
        if (inside) {
            LayoutDays();
        } else {
            // Released outside, the item is as it was before the drag.
            item->setAllDay(m_dragBeganAllDay);
            item->MoveTo(m_dragStartTime);
            LayoutDays();
        }
        return;
    }
    HideDragHint();
    m_itemDragging = false;
    // Forgotten before Delete below, so the deletion callbacks find no drag state naming the copy.
    m_dragItem = nullptr;
    m_dragCopy = false;
    if (inside) {
        item->setDragging(false);
        LayoutDays();
    } else {
        m_items->Delete(item);
    }
}

void TRBTimeView::DragDrop()
{
    HideDragHint();
    stopAutoScroll();
    TRBTimeViewItem* item = m_dragItem;
    // The drag state is reset before the dmEnd handler runs, so the handler sees a finished drag.
    // The item is not touched after that call, since the handler may have deleted it.
    m_itemDragging = false;
    m_dragItem = nullptr;
    m_dragCopy = false;
    m_takeGrabOffset = true;
    if (item) {
        item->setDragging(false);
        if (m_events.OnDragItem)
            m_events.OnDragItem(*this, *item, TRBTVDragMode::dmEnd);
    }
    LayoutDays();
}

} // namespace vcrm
