/*
 * Runs the scrolling view of days and their items: it joins the item list, the geometry that
 * places things, the scroll bar, the in-place editor and the drag hint. Items and days report
 * changes through the host methods, which update the geometry and then lay out, repaint or call an
 * event handler. Layout can be pending, so painting, GetDay(), DayOfDate(), GetItemRect() and
 * EditItem() call ensureLayout() first, and it is held back while the list is updating. Event
 * handlers may delete items or replace days, so pointers kept across them have to be checked
 * again.
 */
#include "controls/TRBTimeView.h"

#include "controls/TRBTVEditor.h"
#include "controls/TRBTimeViewHintWindow.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeViewMarks.h"
#include "controls/TRBTimeViewPainter.h"
#include "controls/TRBTimeviewDay.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QDate>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace vcrm {

int rulerMarkMinutesValue(TRBTVRulerMarkMinutes marks)
{
    switch (marks) {
    case TRBTVRulerMarkMinutes::rmm5Minutes: return 5;
    case TRBTVRulerMarkMinutes::rmm6Minutes: return 6;
    case TRBTVRulerMarkMinutes::rmm10Minutes: return 10;
    case TRBTVRulerMarkMinutes::rmm15Minutes: return 15;
    case TRBTVRulerMarkMinutes::rmm30Minutes: return 30;
    case TRBTVRulerMarkMinutes::rmm60Minutes: return 60;
    }
    // Reached only for a value outside the enumeration.
    return 30;
}

TRBTimeView::TRBTimeView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_items(std::make_unique<TRBTimeViewItems>(*this))
    , m_rulerFont(QStringLiteral("Arial"))
    , m_longCaptionFormat(QStringLiteral("dddd d mmmm yyyy"))
    , m_mediumCaptionFormat(QStringLiteral("ddd d mmm yy"))
    , m_shortCaptionFormat(QStringLiteral("dd/mm/yy"))
    , m_options(tvoTimeSelection | tvoMutipleDaySelection | tvoItemsSelection | tvoShowDaysGapCover
                | tvoAutoTimeScaleAdjust | tvoItemsBelowMark | tvoItemsAboveMark)
    , m_dragOptions(doBeginWork | doEndWork | doItemStart | doItemStartToOtherDay | doItemEnd | doItemEndToOtherDay
                    | doItem | doItemToOtherDay)
    , m_itemsAboveMark(TRBTimeViewMarks::itemsAbove())
    , m_itemsBelowMark(TRBTimeViewMarks::itemsBelow())
{
    // A font set in pixels has no point size; the ruler font then keeps its default size.
    if (font().pointSizeF() > 0)
        m_rulerFont.setPointSizeF(font().pointSizeF());
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before painting, so the painter has to cover all of the
    // area it is asked to repaint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setBorderStyle(m_borderStyle);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TRBTimeView::onScrollAction);

    m_date = std::floor(dateTimeToDays(QDateTime(QDate::currentDate(), QTime(0, 0))));
    // The geometry gets its settings before the first day is created and laid out.
    m_geometry.setMarkMinutes(rulerMarkMinutesValue(m_rulerMarkMinutes));
    m_geometry.setDaysGapCover(m_options.testFlag(tvoShowDaysGapCover));
    m_geometry.recreateDays(m_date, 1, this);
    LayoutDays();
    updateScrollBar();
}

TRBTimeView::~TRBTimeView()
{
    HideDragHint();
    m_autoScrollTimer.stop();
    m_clickTimer.stop();
    // The items go with their deletion events; nothing is laid out any more.
    m_items->BeginUpdate();
    m_items->Clear();
}

// --- period and days -----------------------------------------------------------

void TRBTimeView::SetPeriod(int count, double date)
{
    // Both values are normalised before the comparison, so asking for 40 days while 31 are shown,
    // or for another hour of the same date, changes nothing.
    count = std::clamp(count, 1, 31);
    date = std::floor(date);
    if (count == daysCount() && date == m_date)
        return;
    // The open editor is closed while the days it was placed on still exist.
    EndEdit(true);
    m_date = date;
    // The old days go; nothing may point at them any more.
    m_mouseDay = nullptr;
    m_operationDay = nullptr;
    m_pressDay = nullptr;
    // The new days start without items, so each item is registered again. The update bracket keeps
    // LayoutDays() from running while only some of them are.
    m_items->BeginUpdate();
    m_geometry.recreateDays(date, count, this);
    for (int i = 0; i < m_items->GetCount(); ++i)
        m_geometry.registerItem(*m_items->GetItem(i));
    m_items->EndUpdate();
    LayoutDays();
    // Handlers run after the layout. The day count is read again on each turn, so one that
    // shortens the period also ends the loop in time.
    for (int i = 0; i < m_geometry.dayCount(); ++i)
        if (m_events.OnNewDay)
            m_events.OnNewDay(*this, m_geometry.day(i));
}

TRBTimeviewDay& TRBTimeView::GetDay(int index) const
{
    if (index < 0 || index >= m_geometry.dayCount())
        throw Error(TranslateText(QStringLiteral("Index out of range")));
    // A pending layout is carried out first, so the caller gets a day with current positions.
    ensureLayout();
    return m_geometry.day(index);
}

TRBTimeviewDay* TRBTimeView::DayOfDate(double date) const
{
    if (date < 0)
        throw Error(TranslateText(QStringLiteral("Invalid date")));
    ensureLayout();
    return m_geometry.dayOfDate(date);
}

// --- layout and scrolling ------------------------------------------------------------

QRect TRBTimeView::clientRect() const
{
    return QRect(0, 0, viewport()->width(), viewport()->height());
}

QRect TRBTimeView::GetItemRect(const TRBTimeviewDay& day, const TRBTimeViewItem& item) const
{
    ensureLayout();
    return m_geometry.GetItemRect(day, item);
}

// Does nothing during an update of the list and leaves the pending flag as it is. When the
// geometry's layout returns true, the scroll bar is brought up to date and the layout runs once
// more; that second result is ignored, so the two cannot chase each other.
void TRBTimeView::LayoutDays()
{
    if (m_items->updating())
        return;
    m_layoutPending = false;
    m_geometry.setClientSize(viewport()->width(), viewport()->height());
    if (m_geometry.LayoutDays()) {
        updateScrollBar();
        m_geometry.LayoutDays();
    }
    viewport()->update();
}

void TRBTimeView::relayout()
{
    LayoutDays();
    updateScrollBar();
}

void TRBTimeView::updateScrollBar()
{
    m_geometry.setClientSize(viewport()->width(), viewport()->height());
    m_geometry.clampScroll(m_smoothScroll);
    QScrollBar* bar = verticalScrollBar();
    // With its signals blocked the bar does not call scrollContentsBy(), which would set the
    // position again from a half-updated range.
    const QSignalBlocker block(bar);
    bar->setRange(0, m_geometry.maxScrollPosition());
    bar->setPageStep(std::max(1, m_geometry.scrollPage()));
    bar->setSingleStep(std::max(1, rulerMarkHeight()));
    bar->setValue(m_geometry.scrollPosition());
    viewport()->update();
}

// The geometry has the last word on the position: the bar is set to what the geometry holds
// afterwards, not to the value asked for.
void TRBTimeView::setVScrollPosition(int position)
{
    if (m_geometry.setScrollPosition(position, m_smoothScroll))
        viewport()->update();
    QScrollBar* bar = verticalScrollBar();
    const QSignalBlocker block(bar);
    bar->setValue(m_geometry.scrollPosition());
}

void TRBTimeView::ScrollToTime(double time)
{
    // Times outside the day go to its nearest end.
    setVScrollPosition(m_geometry.positionOfTime(std::clamp(time, 0.0, 1.0)));
}

void TRBTimeView::ScrollItemIntoView(TRBTimeViewItem* item, TRBTimeviewDay* day)
{
    // All-day items do not lie in the scrolled time area, so there is nothing to scroll for them.
    if (!item || item->allDay() || !day)
        return;
    const QRect r = GetItemRect(*day, *item);
    const int top = m_geometry.timeAreaTop();
    const int clientHeight = viewport()->height();
    const int bottom = r.top() + r.height();
    // With the time area starting at 60 and a height of 400, an item from 380 to 430 scrolls by
    // 30, and one starting at 20 scrolls by -40. An item taller than the viewport is aligned by
    // its top, so its beginning is what shows.
    if (r.top() < top)
        setVScrollPosition(vScrollPosition() + r.top() - top);
    else if (bottom > clientHeight)
        setVScrollPosition(vScrollPosition() + (r.height() > clientHeight ? r.top() - top : bottom - clientHeight));
}

void TRBTimeView::onScrollAction(int action)
{
    setFocus();
    EndEdit(true);
    const int mark = rulerMarkHeight();
    // Read after EndEdit(), whose handler may have scrolled the view.
    const int position = vScrollPosition();
    QScrollBar* bar = verticalScrollBar();
    // Qt sends this signal before the slider's new position becomes its value, so setting the
    // position here replaces the standard step. A page is three ruler marks, whatever page step
    // the bar has.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: bar->setSliderPosition(position + mark); break;
    case QAbstractSlider::SliderSingleStepSub: bar->setSliderPosition(position - mark); break;
    case QAbstractSlider::SliderPageStepAdd: bar->setSliderPosition(position + 3 * mark); break;
    case QAbstractSlider::SliderPageStepSub: bar->setSliderPosition(position - 3 * mark); break;
    case QAbstractSlider::SliderToMinimum: bar->setSliderPosition(0); break;
    case QAbstractSlider::SliderToMaximum: bar->setSliderPosition(bar->maximum()); break;
    default: break; // thumb moves take the slider's own position
    }
}

void TRBTimeView::scrollContentsBy(int, int)
{
    // The view paints from its own offset; nothing is blitted.
    setVScrollPosition(verticalScrollBar()->value());
}

void TRBTimeView::paintEvent(QPaintEvent* event)
{
    // The layout has to be up to date before the painter is created, as everything is drawn from
    // the geometry.
    ensureLayout();
    m_geometry.setClientSize(viewport()->width(), viewport()->height());
    QPainter painter(viewport());
    TRBTimeViewPainter(*this, painter, event->rect()).Paint();
}

void TRBTimeView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// --- selections --------------------------------------------------------------------

void TRBTimeView::SetSelectedItem(TRBTimeViewItem* item)
{
    if (item == m_selectedItem)
        return;
    m_selectedItem = item;
    viewport()->update();
}

void TRBTimeView::SetTimeSelection(double start, double end)
{
    // Handlers are called only for a real change, so one that sets the same range again does not
    // loop. The new range is stored first and can be read back from the view.
    if (start == m_selStart && end == m_selEnd)
        return;
    m_selStart = start;
    m_selEnd = end;
    viewport()->update();
    if (m_events.OnSelectionChanged)
        m_events.OnSelectionChanged(*this, start, end);
}

void TRBTimeView::SetAllDaySelection(double start, double end)
{
    if (start == m_allDayStart && end == m_allDayEnd)
        return;
    m_allDayStart = start;
    m_allDayEnd = end;
    viewport()->update();
    if (m_events.OnAllDaySelectionChanged)
        m_events.OnAllDaySelectionChanged(*this, start, end);
}

// --- editing -----------------------------------------------------------------------

TRBTimeView::ItemGuard::ItemGuard(TRBTimeView& view, TRBTimeViewItem* item)
    : m_view(view)
    , m_item(item)
{
    // itemDeleting() goes through this list and clears the item of every guard that holds it. A
    // guard declared before a handler call therefore tests false after it if the item is gone. The
    // view must outlive its guards.
    m_view.m_itemGuards.push_back(this);
}

TRBTimeView::ItemGuard::~ItemGuard()
{
    std::erase(m_view.m_itemGuards, this);
}

// Opens the editor over an item and returns true, or returns false if the item disappears, a
// handler refuses, or the item is already being edited again. `day` may be null.
bool TRBTimeView::EditItem(TRBTimeViewItem* item, TRBTimeviewDay* day)
{
    ItemGuard guard(*this, item);
    ensureLayout();
    EndEdit(true); // its OnEditedItem may delete items
    // EndEdit() has cleared m_editedItem, so a match here means that its handler has opened a new
    // editor on this same item.
    if (!guard || guard.get() == m_editedItem)
        return false;
    bool canEdit = true;
    if (m_events.OnEditingItem)
        m_events.OnEditingItem(*this, *item, canEdit);
    if (!canEdit || !guard)
        return false;
    // A handler that replaced the days left `day` pointing at freed memory.
    if (!m_geometry.holdsDay(day))
        day = nullptr;
    if (!day) {
        // Without a usable day the item's first displayed day is taken. If there is none, the
        // rectangle stays empty.
        const int first = m_geometry.firstDayOf(*item);
        day = first >= 0 ? &m_geometry.day(first) : nullptr;
    }
    ScrollItemIntoView(item, day);
    QRect r = day ? GetItemRect(*day, *item) : QRect();
    if (!item->allDay()) {
        // Only the visible part is covered. With the time area starting at 60, an item from 40 to
        // 120 gets an editor from 60 to 120, which does not hide the header.
        const int top = std::max(r.top(), m_geometry.timeAreaTop());
        const int bottom = std::min(r.top() + r.height(), viewport()->height());
        r = QRect(r.left(), top, r.width(), bottom - top);
    }
    if (m_customEditing && m_events.OnGetEditRect) {
        m_events.OnGetEditRect(*this, day, *item, r);
        if (!guard)
            return false;
    }
    // The viewport is the parent because the rectangle is in its coordinates.
    m_editor = new TRBTVEditor(*this, viewport());
    m_editor->setColor(item->allDay() ? m_allDayItemSelectionColor : item->color());
    m_editor->setFont(font());
    m_editor->setCentered(item->allDay());
    m_editor->setGeometry(r);
    m_editor->setText(item->caption());
    m_editor->show();
    m_editor->setFocus();
    m_editedItem = item;
    m_editing = true;
    return true;
}

// Closes the editor, if there is one, and then settles the item: accepting stores the text,
// cancelling deletes an item that was created by typing and leaves others as they were. Text,
// focus and pointers are dealt with before a handler runs, so a nested call finds no editor and
// returns at once.
void TRBTimeView::EndEdit(bool accept)
{
    m_editing = false;
    if (!m_editor)
        return;
    QString text = m_editor->text();
    // Asked before hiding, because a hidden widget loses the focus.
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    // Deletion waits for the event loop, since the call may come from inside one of the editor's
    // own events.
    m_editor->deleteLater();
    m_editor = nullptr;
    if (hadFocus)
        setFocus();
    ItemGuard item(*this, m_editedItem);
    m_editedItem = nullptr;
    if (!item)
        return;
    if (accept) {
        if (m_events.OnEditedItem)
            m_events.OnEditedItem(*this, *item.get(), text);
        // The handler may have refreshed the list and freed the item.
        if (!item)
            return;
        item->setCaption(text);
        // From now on it is an ordinary item, and cancelling a later edit does not delete it.
        item->setCreatedOnType(false);
    } else if (item->createdOnType()) {
        m_items->Delete(item.get());
    }
}

// --- host of items and days ------------------------------------------------------------

void TRBTimeView::itemLookChanged(TRBTimeViewItem& item)
{
    // The editor of an all-day item keeps the selection colour EditItem() gave it.
    if (&item == m_editedItem && m_editor && !item.allDay())
        m_editor->setColor(item.color());
    if (!m_items->updating())
        viewport()->update();
}

void TRBTimeView::itemTimesChanged(TRBTimeViewItem& item)
{
    // New times may put the item on other days, so it is registered again before the layout.
    m_geometry.registerItem(item);
    LayoutDays();
}

void TRBTimeView::itemAdded(TRBTimeViewItem& item)
{
    m_geometry.registerNewItem(item);
    // Items added one after another are laid out once, when the view next
    // needs its layout (painting, geometry, input) or the event loop runs.
    if (m_items->updating() || m_layoutPending)
        return;
    // The flag lets a hundred added items share one queued call. If painting or a getter does the
    // layout earlier, LayoutDays() clears the flag and the queued call does nothing.
    m_layoutPending = true;
    QMetaObject::invokeMethod(this, [this] { ensureLayout(); }, Qt::QueuedConnection);
}

void TRBTimeView::ensureLayout() const
{
    if (!m_layoutPending || m_items->updating())
        return;
    // Callable from const getters, for which the late layout is not a visible change; hence the
    // cast.
    auto* self = const_cast<TRBTimeView*>(this);
    self->LayoutDays();
}

void TRBTimeView::itemDeleting(TRBTimeViewItem& item)
{
    // The guards are cleared first, because the steps below call handlers and can start other work
    // on items.
    for (ItemGuard* guard : m_itemGuards)
        if (guard->m_item == &item)
            guard->m_item = nullptr;
    if (&item == m_editedItem) {
        if (item.createdOnType()) {
            // Its editor is dropped without writing a caption to it.
            m_editedItem = nullptr;
            EndEdit(false);
        } else {
            // The item is still intact, so the typed caption is stored and OnEditedItem is called
            // before OnDeletion.
            EndEdit(true);
        }
    }
    if (&item == m_selectedItem)
        SetSelectedItem(nullptr);
    // Nothing of the interaction may keep pointing at it.
    if (&item == m_hotItem) {
        // These operations act on the item under the cursor and end with it; others go on.
        m_hotItem = nullptr;
        m_hotZone = TRBTVHitZone::None;
        if (m_operation == Operation::ItemStart || m_operation == Operation::ItemEnd
            || m_operation == Operation::ItemPressed)
            m_operation = Operation::None;
    }
    if (&item == m_dragItem)
        m_dragItem = nullptr;
    if (&item == m_dragSourceItem) {
        // The carried item is gone: the drag ends, another view drops its copy.
        if (m_dragTarget && m_dragTarget != this)
            m_dragTarget->DragLeave(QPoint(-1, -1));
        // Runs after the target view has been told to drop its copy, while m_dragTarget is still
        // known.
        endSourceDrag();
    }
    // By now the view's own pointers to the item are cleared, so the handler cannot reach it
    // through the selection. The geometry lets go of it last.
    DoDeletion(item);
    m_geometry.unregisterItem(item);
}

void TRBTimeView::DoDeletion(TRBTimeViewItem& item)
{
    if (m_events.OnDeletion)
        m_events.OnDeletion(*this, item);
}

void TRBTimeView::itemsChanged()
{
    LayoutDays();
}

void TRBTimeView::dayChanged(TRBTimeviewDay&)
{
    viewport()->update();
}

void TRBTimeView::dayBeginWorkChanged(TRBTimeviewDay& day)
{
    // Working hours change only what is painted, so no layout is needed.
    viewport()->update();
    if (m_events.OnChangeBeginWork)
        m_events.OnChangeBeginWork(*this, day);
}

void TRBTimeView::dayEndWorkChanged(TRBTimeviewDay& day)
{
    viewport()->update();
    if (m_events.OnChangeEndWork)
        m_events.OnChangeEndWork(*this, day);
}

// --- hints ---------------------------------------------------------------------------

void TRBTimeView::ShowDragHint(const QPoint& pos, const QString& text, int width)
{
    // An empty box following the cursor tells nothing.
    if (text.isEmpty()) {
        HideDragHint();
        return;
    }
    // One window serves the whole drag and is only moved and refilled; HideDragHint() destroys it.
    if (!m_hint)
        m_hint = std::make_unique<TRBTimeViewHintWindow>();
    m_hint->setFont(font());
    QRect r = m_hint->CalcHintRect(width, text);
    const QPoint global = viewport()->mapToGlobal(pos);
    // The box is centred 8 pixels right of the cursor and 16 below it: 100 wide at (500, 300), it
    // starts at (458, 316). The height added afterwards extends it downwards.
    r.moveTo(global.x() + 8 - r.width() / 2, global.y() + 16);
    r.setHeight(r.height() + 4);
    m_hint->ActivateHint(r, text);
}

void TRBTimeView::HideDragHint()
{
    m_hint.reset();
}

bool TRBTimeView::hintVisible() const
{
    return m_hint && m_hint->isVisible();
}

QString TRBTimeView::hintText() const
{
    return m_hint ? m_hint->text() : QString();
}

void TRBTimeView::hintForItem(TRBTVHintsOption option, const TRBTimeViewEvents::ItemHintEvent& event,
                              TRBTimeViewItem& item, const QPoint& pos)
{
    // The handler writes text and width through the references. Without one they stay as askHint()
    // passed them.
    askHint(option, pos, [&](QString& hint, int& width) {
        if (event)
            event(*this, item, item.startTime(), item.endTime(), hint, width);
    });
}

// --- items stream ---------------------------------------------------------------------

QByteArray TRBTimeView::itemsData() const
{
    return m_items->WriteData();
}

void TRBTimeView::setItemsData(const QByteArray& data)
{
    m_items->ReadData(data);
}

} // namespace vcrm
#include "moc_TRBTimeView.cpp"
