// Mouse, keyboard, drag and drop and in-place editing of the day planner,
// driven offscreen through real events.
#include "TimeViewTestSupport.h"

#include "controls/TRBTVEditor.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using test::dayOf;
using test::hm;
using test::minutesOf;
using test::move;
using test::press;
using test::release;
using test::yOf;

const double kMonday = dayOf(2024, 3, 4);

// The Tasks section's settings, on a plain one-day view.
struct TasksView
{
    // Everything is set before the view is shown, so each test starts from a view that is already
    // laid out with these values. Tests that need another behaviour switch it on afterwards.
    TasksView()
    {
        // Clears one flag and keeps the view's other options as they are; a test may add further
        // flags on top, as the snapping test does.
        view.setOptions(view.options() & ~TRBTVOptions(tvoAutoTimeScaleAdjust));
        // The select and drag resolutions differ on purpose of telling them apart: a selection
        // pressed at 10:07 starts at 10:00 in a 15-minute slot, while an edge dragged to 12:21
        // stops at 12:20, which a 15-minute step could not give.
        view.setSelectResolution(15);
        view.setItemDragResolution(5);
        view.setMinItemLength(15);
        // The value is in minutes, whatever the name suggests: with work ending at 12:00, the
        // start of work can be dragged no later than 11:45.
        view.setMinWorkingHours(15);
        // With both switches off, a click opens no editor and a key creates no item, so the drag
        // and selection tests are not disturbed by either. The editing and typing tests turn on
        // the one they need.
        view.setClickToEdit(false);
        view.setCreateOnType(false);
        test::showPlainView(view, kMonday);
    }

    // Takes minutes after midnight, so add(600, 660) runs from 10:00 to 11:00. The view's list
    // holds the item; the returned pointer must not be used once the item is deleted or the list
    // is cleared.
    TRBTimeViewItem* add(int fromMinutes, int toMinutes, const QString& caption = QStringLiteral("task"))
    {
        return view.Items().AddItem(caption, false, kMonday + fromMinutes / 1440.0, kMonday + toMinutes / 1440.0);
    }

    int x() const { return view.GetDay(0).Left() + view.GetDay(0).Width() / 2; }
    // Computed afresh at each call from the item's present times. A rectangle fetched before a
    // drag no longer fits the item afterwards and has to be asked for again.
    QRect rectOf(const TRBTimeViewItem* item) const { return view.GetItemRect(view.GetDay(0), *item); }

    TRBTimeView view;
};

// A press selects the slot it falls in, and moving extends the selection from that slot. The
// pressed slot stays selected in both directions, so the end that is held still changes when the
// mouse crosses the press point.
TEST(TimeViewInput, TimeSelectionSnapsToTheSelectResolution)
{
    TasksView t;
    QList<std::pair<int, int>> changes;
    // A cleared selection arrives as negative times. They are recorded as -1 before kMonday is
    // subtracted, since the difference would otherwise be a large negative count of minutes.
    t.view.events().OnSelectionChanged = [&](TRBTimeView&, double s, double e) {
        changes.append({s < 0 ? -1 : minutesOf(s - kMonday), e < 0 ? -1 : minutesOf(e - kMonday)});
    };
    // 10:07 lies in the slot from 10:00 to 10:15, and the press alone selects all of it.
    press(t.view, QPoint(t.x(), yOf(t.view, 10 * 60 + 7)));
    EXPECT_EQ(minutesOf(t.view.selectionStart() - kMonday), 10 * 60);
    EXPECT_EQ(minutesOf(t.view.selectionEnd() - kMonday), 10 * 60 + 15);

    // Moving up takes the start of the slot under the mouse, 9:30 for 9:40, and holds the end of
    // the pressed slot at 10:15.
    move(t.view, QPoint(t.x(), yOf(t.view, 9 * 60 + 40)));
    EXPECT_EQ(minutesOf(t.view.selectionStart() - kMonday), 9 * 60 + 30);
    EXPECT_EQ(minutesOf(t.view.selectionEnd() - kMonday), 10 * 60 + 15);

    // Below the press point the start goes back to the pressed slot's 10:00, and the end becomes
    // that of the slot under the mouse: 11:02 lies in 11:00 to 11:15.
    move(t.view, QPoint(t.x(), yOf(t.view, 11 * 60 + 2)));
    EXPECT_EQ(minutesOf(t.view.selectionStart() - kMonday), 10 * 60);
    EXPECT_EQ(minutesOf(t.view.selectionEnd() - kMonday), 11 * 60 + 15);
    release(t.view, QPoint(t.x(), yOf(t.view, 11 * 60 + 2)));
    EXPECT_EQ(changes.first(), std::make_pair(10 * 60, 10 * 60 + 15));
    // One change for the press and one for each of the two moves; the release reports nothing new.
    EXPECT_EQ(changes.size(), 3);

    // Pressing on an item clears the time selection.
    TRBTimeViewItem* item = t.add(14 * 60, 15 * 60);
    press(t.view, t.rectOf(item).center());
    release(t.view, t.rectOf(item).center());
    EXPECT_EQ(t.view.selectionStart(), -1);
    EXPECT_EQ(t.view.selectedItem(), item);
    EXPECT_EQ(changes.last(), std::make_pair(-1, -1));
}

TEST(TimeViewInput, SelectionOverSeveralDaysFollowsTheDayUnderTheMouse)
{
    TRBTimeView view;
    test::showPlainView(view, kMonday, 3);
    // With 30-minute slots the mouse at 12:00 selects up to 12:30, which is where the extra 30
    // minutes in both expected ends come from.
    view.setSelectResolution(30);
    const int x0 = view.GetDay(0).Left() + 10;
    const int x2 = view.GetDay(2).Left() + 10;
    press(view, QPoint(x0, yOf(view, 600)));
    move(view, QPoint(x2, yOf(view, 720)));
    EXPECT_DOUBLE_EQ(view.selectionStart(), kMonday + hm(10, 0));
    // The end is counted from the first day's midnight: two whole days of 1440 minutes plus 750
    // for 12:30.
    EXPECT_EQ(minutesOf(view.selectionEnd() - kMonday), 2 * 1440 + 12 * 60 + 30);
    release(view, QPoint(x2, yOf(view, 720)));

    // Without this option the same mouse path selects by time of day alone: the pointer is over
    // the third column, yet the end is 12:30 on the day that was pressed.
    view.setOptions(view.options() & ~TRBTVOptions(tvoMutipleDaySelection));
    press(view, QPoint(x0, yOf(view, 600)));
    move(view, QPoint(x2, yOf(view, 720)));
    EXPECT_EQ(minutesOf(view.selectionEnd() - kMonday), 12 * 60 + 30);
    release(view, QPoint(x2, yOf(view, 720)));
}

TEST(TimeViewInput, EdgeDragsKeepTheMinimumLength)
{
    TasksView t;
    TRBTimeViewItem* item = t.add(10 * 60, 11 * 60);
    QList<TRBTVDragMode> modes;
    t.view.events().OnDragItemEnd = [&](TRBTimeView&, TRBTimeViewItem&, TRBTVDragMode mode) { modes.append(mode); };
    const QRect r = t.rectOf(item);
    // Adds the height by hand because QRect::bottom() is one pixel less than top + height.
    const QPoint bottom(r.center().x(), r.top() + r.height());
    press(t.view, bottom);
    EXPECT_EQ(t.view.selectedItem(), item);
    // An end at 10:05 would leave five minutes, so it stops at 10:15, the start plus the minimum
    // length of 15.
    move(t.view, QPoint(bottom.x(), yOf(t.view, 10 * 60 + 5)));
    EXPECT_EQ(minutesOf(item->endTime() - kMonday), 10 * 60 + 15);
    // The five-minute drag resolution turns 12:21 into 12:20.
    move(t.view, QPoint(bottom.x(), yOf(t.view, 12 * 60 + 21)));
    EXPECT_EQ(minutesOf(item->endTime() - kMonday), 12 * 60 + 20);
    release(t.view, QPoint(bottom.x(), yOf(t.view, 12 * 60 + 21)));
    // One begin, one move for each of the two mouse moves and one end, in that order, even though
    // the first move was held back by the minimum length.
    EXPECT_EQ(modes, QList<TRBTVDragMode>({TRBTVDragMode::dmBegin, TRBTVDragMode::dmMove, TRBTVDragMode::dmMove,
                                          TRBTVDragMode::dmEnd}));

    // The top edge: dragged below the end it stops the minimum length before it.
    const QRect r2 = t.rectOf(item);
    press(t.view, QPoint(r2.center().x(), r2.top()));
    // The end is now 12:20, so a start dragged to 13:00 is held at 12:05, 15 minutes before it.
    move(t.view, QPoint(r2.center().x(), yOf(t.view, 13 * 60)));
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 12 * 60 + 5);
    release(t.view, QPoint(r2.center().x(), yOf(t.view, 13 * 60)));
}

TEST(TimeViewInput, EdgeDragsSnapToItemsAndWorkingHours)
{
    TasksView t;
    // Adds the two snapping flags to the options that TasksView has set, which leaves its fixed
    // scale in place.
    t.view.setOptions(t.view.options() | tvoSnapItemToItem | tvoSnapItemToWorkingHours);
    t.view.setItemsSnap(15);
    t.view.GetDay(0).SetWorkDay(true);
    t.view.GetDay(0).SetBeginWork(hm(9, 0));
    // This item's end at 8:00 is the first snap target; the start of work at 9:00 is the second.
    t.add(7 * 60, 8 * 60);
    TRBTimeViewItem* item = t.add(10 * 60 + 30, 11 * 60);
    const QRect r = t.rectOf(item);
    press(t.view, QPoint(r.center().x(), r.top()));
    // 8:10 is already a multiple of the five-minute resolution, so rounding would leave it alone.
    // A start of 8:00 can come from nothing but the neighbour's end.
    move(t.view, QPoint(r.center().x(), yOf(t.view, 8 * 60 + 10))); // within 15 of the other's end
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 8 * 60);
    move(t.view, QPoint(r.center().x(), yOf(t.view, 9 * 60 + 10))); // within 15 of the working day
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 9 * 60);
    // 40 minutes from the start of work and 100 from the neighbour, both beyond the snap distance
    // of 15, so the start stays where the mouse put it.
    move(t.view, QPoint(r.center().x(), yOf(t.view, 9 * 60 + 40))); // free
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 9 * 60 + 40);
    release(t.view, QPoint(r.center().x(), yOf(t.view, 9 * 60 + 40)));
}

// The line that marks the start of work is found by hovering, then dragged first too far down and
// then up, to show the limit and the rounding.
TEST(TimeViewInput, WorkingHoursDragKeepsTheMinimumWorkingTime)
{
    TasksView t;
    TRBTimeviewDay& day = t.view.GetDay(0);
    day.SetWorkDay(true);
    QList<TRBTVDragMode> modes;
    t.view.events().OnDragBeginWork = [&](TRBTimeView&, TRBTimeviewDay&, TRBTVDragMode mode) { modes.append(mode); };
    day.SetEndWork(hm(12, 0));
    const int lineY = t.view.TimeToY(1, day.BeginWork());
    // A move with no button down is enough to set the hot zone, and the line need not be hit
    // exactly: one pixel below it still counts.
    move(t.view, QPoint(t.x(), lineY + 1));
    EXPECT_EQ(t.view.hotZone(), TRBTVHitZone::BeginWork);
    press(t.view, QPoint(t.x(), lineY + 1));
    // 13:00 lies past the end of work at 12:00, so the start stops 15 minutes before it, at 11:45.
    move(t.view, QPoint(t.x(), yOf(t.view, 13 * 60)));
    EXPECT_EQ(minutesOf(day.BeginWork()), 11 * 60 + 45);
    move(t.view, QPoint(t.x(), yOf(t.view, 7 * 60 + 2)));
    EXPECT_EQ(minutesOf(day.BeginWork()), 7 * 60);
    release(t.view, QPoint(t.x(), yOf(t.view, 7 * 60 + 2)));
    // Checks just the first and last report; how many moves are reported in between is left open.
    EXPECT_EQ(modes.first(), TRBTVDragMode::dmBegin);
    EXPECT_EQ(modes.last(), TRBTVDragMode::dmEnd);
}

TEST(TimeViewInput, EdgeDragNearTheBottomScrollsUntilReleased)
{
    TasksView t;
    t.view.setHintsOptions(hoItemEndDrag);
    // The handler supplies the text through the reference. Taking the floor off the end leaves the
    // time of day, so minutesOf gives minutes after midnight.
    t.view.events().OnItemEndDragHint = [](TRBTimeView&, TRBTimeViewItem&, double, double end, QString& hint, int&) {
        hint = QStringLiteral("<b>ends</b> %1").arg(minutesOf(end - std::floor(end)));
    };
    TRBTimeViewItem* item = t.add(10 * 60, 11 * 60);
    const QRect r = t.rectOf(item);
    press(t.view, QPoint(r.center().x(), r.top() + r.height()));
    // Read after the press, so the steps counted below are those of the drag alone.
    const int before = t.view.vScrollPosition();
    // Two pixels above the lower edge is close enough to start the scrolling. The mouse then stays
    // still, so any further scrolling comes from the timer.
    move(t.view, QPoint(r.center().x(), t.view.viewport()->height() - 2));
    // One mark at once, then one every 50 ms.
    EXPECT_EQ(t.view.vScrollPosition(), before + 20);
    EXPECT_TRUE(t.view.autoScrolling());
    EXPECT_TRUE(t.view.hintVisible());
    EXPECT_TRUE(t.view.hintText().startsWith(QStringLiteral("<b>ends</b>"))); // shown as plain text
    // Waiting runs the event loop, without which the timer could not fire. 60 pixels are the first
    // mark plus at least two timed ones.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.view.vScrollPosition() >= before + 60; }, 2000));
    // Read again because the wait may end later than the step it waited for; the exact number of
    // steps is not fixed, but the distance must be a whole number of 20-pixel marks.
    const int scrolled = t.view.vScrollPosition();
    EXPECT_EQ((scrolled - before) % 20, 0);
    release(t.view, QPoint(r.center().x(), t.view.viewport()->height() - 2));
    EXPECT_FALSE(t.view.autoScrolling());
    EXPECT_FALSE(t.view.hintVisible());
    // Longer than two timer periods of 50 ms, so a timer still running after the release would
    // show as a changed position.
    QTest::qWait(120);
    EXPECT_EQ(t.view.vScrollPosition(), scrolled);
    // The end kept following the cursor as the day scrolled under it.
    EXPECT_GT(item->endTime(), kMonday + hm(11, 0));
}

TEST(TimeViewInput, ClickEditsAfterHalfASecondAndDoubleClickNever)
{
    TasksView t;
    t.view.setClickToEdit(true);
    TRBTimeViewItem* item = t.add(10 * 60, 11 * 60, QStringLiteral("Call back"));
    int clicks = 0;
    int doubleClicks = 0;
    t.view.events().OnItemClick = [&](TRBTimeView&, TRBTimeViewItem&) { ++clicks; };
    // Adds one only if the event names this very item, so a report for another item would leave
    // the count short.
    t.view.events().OnItemDblClick = [&](TRBTimeView&, TRBTimeViewItem& i) { doubleClicks += &i == item; };
    const QPoint at = t.rectOf(item).center();
    press(t.view, at);
    release(t.view, at);
    // The release reports the click at once, while the editing waits for the timer, which is still
    // running here.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(t.view.editing());
    EXPECT_TRUE(t.view.clickTimerActive());
    // Asserted rather than expected, because the lines below use editor(), and that is null when
    // no editor is open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.view.editing(); }, 2000));
    EXPECT_EQ(t.view.editedItem(), item);
    EXPECT_EQ(t.view.editor()->text(), QStringLiteral("Call back"));
    // The editor covers the item.
    EXPECT_EQ(t.view.editor()->geometry(), t.rectOf(item));

    // Pressing on the view ends the editing and keeps the text.
    t.view.editor()->setText(QStringLiteral("Called"));
    // A press on the empty time at 2:00 is enough to accept the text, with no key pressed in the
    // editor.
    press(t.view, QPoint(t.x(), yOf(t.view, 2 * 60)));
    release(t.view, QPoint(t.x(), yOf(t.view, 2 * 60)));
    EXPECT_FALSE(t.view.editing());
    EXPECT_EQ(item->caption(), QStringLiteral("Called"));

    // A double click stops the timer: no edit, the double-click event instead.
    press(t.view, at);
    release(t.view, at);
    // Qt delivers a double click as press, release, double click, release: this event stands in
    // the place of the second press.
    test::sendMouse(t.view, QEvent::MouseButtonDblClick, at);
    release(t.view, at);
    // Must outlast the half second of the click timer, or an edit that was merely late would pass
    // as none.
    QTest::qWait(650);
    EXPECT_FALSE(t.view.editing());
    EXPECT_EQ(doubleClicks, 1);
}

// When the button is still down as the timer runs out, the editor does not open under the held
// mouse; it opens at the release, with no second wait.
TEST(TimeViewInput, HeldClickEditsOnRelease)
{
    TasksView t;
    t.view.setClickToEdit(true);
    TRBTimeViewItem* item = t.add(10 * 60, 11 * 60);
    const QPoint at = t.rectOf(item).center();
    press(t.view, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !t.view.clickTimerActive(); }, 2000));
    EXPECT_FALSE(t.view.editing());
    release(t.view, at);
    EXPECT_TRUE(t.view.editing());
}

TEST(TimeViewInput, ScrollBarStepsAreMarksAndEndTheEditing)
{
    TasksView t;
    TRBTimeViewItem* item = t.add(1 * 60, 2 * 60, QStringLiteral("early"));
    ASSERT_TRUE(t.view.EditItem(item, &t.view.GetDay(0)));
    t.view.editor()->setText(QStringLiteral("kept"));
    QScrollBar* bar = t.view.verticalScrollBar();
    // A single step is one mark of 20 pixels. Scrolling would leave the editor away from its item,
    // and the editing ends with the typed text accepted, not dropped.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(t.view.vScrollPosition(), 20);
    EXPECT_FALSE(t.view.editing());
    EXPECT_EQ(item->caption(), QStringLiteral("kept"));
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step added 60 pixels, three marks, to the 20 already scrolled.
    EXPECT_EQ(t.view.vScrollPosition(), 80);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(t.view.vScrollPosition(), t.view.viewGeometry().maxScrollPosition());

    // Editing an item scrolled out of sight brings it back first.
    ASSERT_TRUE(t.view.EditItem(item, &t.view.GetDay(0)));
    // The item starts at 1:00, which is 60 x 960 / 1440 = 40 pixels into the day. Its top line is
    // drawn one pixel higher, so an offset of 39 puts it right at the caption height.
    EXPECT_EQ(t.view.vScrollPosition(), 39); // its top line just below the captions
    EXPECT_EQ(t.view.editor()->geometry().top(), t.view.captionHeight());
}

TEST(TimeViewInput, EditingCanBeRefusedAndTheTextChangedOnAccept)
{
    TasksView t;
    TRBTimeViewItem* item = t.add(10 * 60, 11 * 60, QStringLiteral("old"));
    bool allow = false;
    // Captures the flag by reference, so changing it later changes the answer without installing
    // another handler.
    t.view.events().OnEditingItem = [&](TRBTimeView&, TRBTimeViewItem&, bool& canEdit) { canEdit = allow; };
    t.view.events().OnEditedItem = [](TRBTimeView&, TRBTimeViewItem&, QString& text) { text = text.toUpper(); };
    EXPECT_FALSE(t.view.EditItem(item, &t.view.GetDay(0)));
    // After a refusal no editor has been made at all, not merely a hidden one.
    EXPECT_EQ(t.view.editor(), nullptr);
    allow = true;
    ASSERT_TRUE(t.view.EditItem(item, &t.view.GetDay(0)));
    t.view.editor()->setText(QStringLiteral("new"));
    QTest::keyClick(t.view.editor(), Qt::Key_Return);
    EXPECT_TRUE(t.view.editing()); // the end arrives through a queued call
    // Runs the queued call; until then the view still counts as editing, so a test that checks the
    // caption straight after the key would see the old text.
    QCoreApplication::processEvents();
    EXPECT_FALSE(t.view.editing());
    EXPECT_EQ(item->caption(), QStringLiteral("NEW"));
}

// An owner that refreshes its list from a handler frees the items the view
// was working on; the view must not touch them afterwards. The refreshed list
// gets a new item, which the allocator usually places where the old one was,
// so a write through a stale pointer shows up as a changed caption.
TEST(TimeViewInput, HandlersThatRefreshTheItemsLeaveTheViewSound)
{
    // Stands for an owner that reloads its data. Every item pointer taken before the call is
    // dangling after it, including the one the view passed to the handler.
    const auto refresh = [](TRBTimeView& view) {
        view.Items().Clear();
        view.Items().AddItem(QStringLiteral("fresh"), false, kMonday + hm(14, 0), kMonday + hm(15, 0));
    };
    {
        SCOPED_TRACE("OnEditedItem refreshes");
        TasksView t;
        TRBTimeViewItem* item = t.add(10 * 60, 11 * 60, QStringLiteral("old"));
        t.view.events().OnEditedItem = [&](TRBTimeView& view, TRBTimeViewItem&, QString&) { refresh(view); };
        ASSERT_TRUE(t.view.EditItem(item, &t.view.GetDay(0)));
        t.view.editor()->setText(QStringLiteral("typed"));
        // The handler frees the edited item in the middle of this call. The typed text then has no
        // item to go to and must not land in the new one; `item` may not be used from here on.
        t.view.EndEdit(true);
        ASSERT_EQ(t.view.Items().GetCount(), 1);
        EXPECT_EQ(t.view.Items().GetItem(0)->caption(), QStringLiteral("fresh"));
        EXPECT_EQ(t.view.editedItem(), nullptr);
    }
    {
        SCOPED_TRACE("OnEditingItem refreshes");
        TasksView t;
        TRBTimeViewItem* item = t.add(10 * 60, 11 * 60, QStringLiteral("old"));
        t.view.events().OnEditingItem = [&](TRBTimeView& view, TRBTimeViewItem&, bool&) { refresh(view); };
        // The handler leaves its flag untouched, so the editing is not refused by it; it fails
        // because the item to be edited is gone.
        EXPECT_FALSE(t.view.EditItem(item, &t.view.GetDay(0)));
        EXPECT_EQ(t.view.editor(), nullptr);
        EXPECT_EQ(t.view.editedItem(), nullptr);
    }
    {
        SCOPED_TRACE("OnCreatedOnType refreshes");
        TasksView t;
        t.view.setCreateOnType(true);
        // The item just created by typing is freed before its editor opens. The view must neither
        // edit it nor open an editor on the fresh one.
        t.view.events().OnCreatedOnType = [&](TRBTimeView& view, TRBTimeViewItem&) { refresh(view); };
        press(t.view, QPoint(t.x(), yOf(t.view, 9 * 60)));
        release(t.view, QPoint(t.x(), yOf(t.view, 9 * 60)));
        QTest::keyClicks(&t.view, QStringLiteral("x"));
        ASSERT_EQ(t.view.Items().GetCount(), 1);
        EXPECT_EQ(t.view.Items().GetItem(0)->caption(), QStringLiteral("fresh"));
        EXPECT_EQ(t.view.editor(), nullptr);
    }
}

TEST(TimeViewInput, TypingOverASelectionCreatesAnItem)
{
    // The same steps run once to Escape and once to Return, each on a new view, since the two
    // endings leave different lists behind.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "cancelled");
        TasksView t;
        t.view.setCreateOnType(true);
        int created = 0;
        // Adds the item's flag, so the count reaches 1 only if the item is already marked as
        // created by typing when the handler runs.
        t.view.events().OnCreatedOnType = [&](TRBTimeView&, TRBTimeViewItem& item) { created += item.createdOnType(); };
        press(t.view, QPoint(t.x(), yOf(t.view, 9 * 60)));
        release(t.view, QPoint(t.x(), yOf(t.view, 9 * 60)));
        // The key that creates the item is not lost: it becomes the first text of the editor, and
        // the keys sent to the editor afterwards follow it.
        QTest::keyClicks(&t.view, QStringLiteral("M"));
        ASSERT_EQ(t.view.Items().GetCount(), 1);
        TRBTimeViewItem* item = t.view.Items().GetItem(0);
        EXPECT_EQ(created, 1);
        EXPECT_EQ(minutesOf(item->startTime() - kMonday), 9 * 60);
        EXPECT_EQ(minutesOf(item->endTime() - kMonday), 9 * 60 + 15);
        // The item takes over the selected slot, 9:00 to 9:15, and the selection is cleared, so
        // further typing cannot create a second item from it.
        EXPECT_EQ(t.view.selectionStart(), -1);
        ASSERT_TRUE(t.view.editing());
        EXPECT_EQ(t.view.editor()->text(), QStringLiteral("M"));
        QTest::keyClicks(t.view.editor(), QStringLiteral("eet"));
        QTest::keyClick(t.view.editor(), accept ? Qt::Key_Return : Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(t.view.editing());
        if (accept) {
            ASSERT_EQ(t.view.Items().GetCount(), 1);
            EXPECT_EQ(item->caption(), QStringLiteral("Meet"));
            // Accepting clears the mark, and the item is from then on like one added in any other
            // way.
            EXPECT_FALSE(item->createdOnType());
        } else {
            // Escape removes the new item instead of leaving an untitled one; `item` is dangling
            // in this branch.
            EXPECT_EQ(t.view.Items().GetCount(), 0);
        }
    }
}

TEST(TimeViewInput, TypingIsRefusedOrIgnoredWithoutASelection)
{
    TasksView t;
    t.view.setCreateOnType(true);
    // With nothing selected there is no time for a new item, so the key is ignored.
    QTest::keyClicks(&t.view, QStringLiteral("x"));
    EXPECT_EQ(t.view.Items().GetCount(), 0);
    t.view.SetTimeSelection(kMonday + hm(9, 0), kMonday + hm(10, 0));
    // Escape and Return are not text and create nothing even over a selection.
    QTest::keyClick(&t.view, Qt::Key_Escape);
    QTest::keyClick(&t.view, Qt::Key_Return);
    EXPECT_EQ(t.view.Items().GetCount(), 0);
    t.view.events().OnCreateOnType = [](TRBTimeView&, double, double, bool, bool& allow) { allow = false; };
    QTest::keyClicks(&t.view, QStringLiteral("x"));
    EXPECT_EQ(t.view.Items().GetCount(), 0);
    // A start of -1 means no selection, so this shows that the refusal left the selection in place
    // for another try.
    EXPECT_GE(t.view.selectionStart(), 0);
}

TEST(TimeViewInput, AllDaySelectionInTheTopSpaceTypesAnAllDayItem)
{
    TRBTimeView view;
    test::showPlainView(view, kMonday, 3);
    view.setShowTopSpace(true);
    const int y = view.captionHeight() + 10;
    // Dragged backwards, from the third day to the first, so the start and end have to be put in
    // order.
    press(view, QPoint(view.GetDay(2).Left() + 10, y));
    move(view, QPoint(view.GetDay(0).Left() + 10, y));
    release(view, QPoint(view.GetDay(0).Left() + 10, y));
    EXPECT_DOUBLE_EQ(view.allDaySelectionStart(), kMonday);
    // The selection's end is the last selected day itself, while the item's end below is the
    // midnight after that day: kMonday + 2 against kMonday + 3 for the same three days.
    EXPECT_DOUBLE_EQ(view.allDaySelectionEnd(), kMonday + 2);
    QTest::keyClicks(&view, QStringLiteral("H"));
    ASSERT_EQ(view.Items().GetCount(), 1);
    const TRBTimeViewItem* item = view.Items().GetItem(0);
    EXPECT_TRUE(item->allDay());
    EXPECT_DOUBLE_EQ(item->startTime(), kMonday);
    EXPECT_DOUBLE_EQ(item->endTime(), kMonday + 3);
    EXPECT_EQ(view.allDaySelectionStart(), -1);
}

// Two views side by side in one window, for drags between them.
struct TwoViews
{
    TwoViews()
    {
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(left = new TRBTimeView);
        layout->addWidget(right = new TRBTimeView);
        for (TRBTimeView* v : {left, right}) {
            v->setBorderStyle(TRBTVBorderStyle::bsNone);
            v->setShowTopSpace(false);
            v->setItemDragResolution(5);
            v->setClickToEdit(false);
        }
        left->SetPeriod(1, kMonday);
        // The periods are a week apart and share no date, so an item's date alone tells which view
        // it was dropped in.
        right->SetPeriod(2, kMonday + 7);
        window.resize(900, 600);
        window.move(0, 0);
        window.show();
        // The layout has to place both views before their points can be mapped to each other.
        QCoreApplication::processEvents();
    }

    TRBTimeViewItem* addLeft(const QString& caption, int fromMinutes, int toMinutes)
    {
        return left->Items().AddItem(caption, false, kMonday + fromMinutes / 1440.0, kMonday + toMinutes / 1440.0);
    }

    // Presses on the item and moves just past the drag threshold, where the
    // drag starts; returns the press point.
    QPoint pickUp(const TRBTimeViewItem* item)
    {
        const QPoint at = left->GetItemRect(left->GetDay(0), *item).center();
        press(*left, at);
        // 12 pixels exceed Qt's default start-drag distance of 10.
        move(*left, at + QPoint(0, 12));
        return at;
    }

    // The right view's client point, in the left view's client coordinates.
    QPoint inRight(const QPoint& p) const
    {
        // The result usually lies outside the left viewport. That is intended: during a drag the
        // view that was pressed goes on receiving the mouse events, so they are sent to it with
        // such points.
        return left->viewport()->mapFromGlobal(right->viewport()->mapToGlobal(p));
    }

    QWidget window;
    TRBTimeView* left = nullptr;  // owned by the window
    TRBTimeView* right = nullptr; // owned by the window
};

TEST(TimeViewDragDrop, MovingAnItemKeepsItsLengthAndReportsTheDrop)
{
    TwoViews v;
    TRBTimeViewItem* item = v.addLeft(QStringLiteral("a"), 10 * 60, 11 * 60);
    QList<TRBTVDragMode> modes;
    v.left->events().OnDragItem = [&](TRBTimeView&, TRBTimeViewItem&, TRBTVDragMode m) { modes.append(m); };
    // Passing the threshold starts the drag, and the item already keeps the
    // pressed point under the pointer.
    const QPoint at = v.pickUp(item);
    EXPECT_TRUE(item->dragging());
    // Read with the five-minute resolution of the drag, so the offset of the press is rounded in
    // the same way as the expected times.
    const int grab = minutesOf(v.left->YToTime(at.y(), 5, true));
    EXPECT_EQ(minutesOf(item->startTime() - kMonday),
              10 * 60 + minutesOf(v.left->YToTime(at.y() + 12, 5, true)) - grab);
    // Dropped on 13:00, it starts as far before as the press was into it.
    const QPoint drop(at.x(), yOf(*v.left, 13 * 60));
    move(*v.left, drop);
    release(*v.left, drop);
    EXPECT_FALSE(item->dragging());
    // If the press is read as 10:25, it is 25 minutes into the item, and a drop at 13:00 gives a
    // start of 12:35.
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 13 * 60 - (grab - 10 * 60));
    EXPECT_EQ(minutesOf(item->endTime() - item->startTime()), 60);
    EXPECT_EQ(modes.first(), TRBTVDragMode::dmBegin);
    EXPECT_EQ(modes.last(), TRBTVDragMode::dmEnd);
}

// The drag begins only once the mouse has moved the start-drag distance, yet
// the item keeps the point pressed under the pointer: the dropped start is
// the time under the drop point less the offset of the press into the item,
// whatever the scale, also when the drop is on another day.
TEST(TimeViewDragDrop, AMovedItemKeepsThePressedPointUnderThePointer)
{
    // The expected start is drop - (grab - from). In the first case the press at 10:40 is 40
    // minutes into the item, so a drop at 14:00 gives 13:20; upwards, 9:00 less 45 minutes gives
    // 8:15.
    const struct
    {
        const char* name;
        TRBTVRulerMarkMinutes scale;
        int from, to;     // the item, minutes after midnight
        int grab, drop;   // the press and the drop
        int dropDay;      // the day column of the drop
        int start;        // the start expected on that day
    } cases[] = {
        {"1 hour", TRBTVRulerMarkMinutes::rmm60Minutes, 10 * 60, 12 * 60, 10 * 60 + 40, 14 * 60, 0, 13 * 60 + 20},
        {"1 hour, upwards", TRBTVRulerMarkMinutes::rmm60Minutes, 15 * 60, 16 * 60, 15 * 60 + 45, 9 * 60, 0,
         8 * 60 + 15},
        {"30 minutes", TRBTVRulerMarkMinutes::rmm30Minutes, 10 * 60, 11 * 60, 10 * 60 + 30, 13 * 60, 0, 12 * 60 + 30},
        {"15 minutes", TRBTVRulerMarkMinutes::rmm15Minutes, 10 * 60, 11 * 60, 10 * 60 + 45, 11 * 60 + 30, 0,
         10 * 60 + 45},
        {"1 hour, next day", TRBTVRulerMarkMinutes::rmm60Minutes, 10 * 60, 12 * 60, 11 * 60, 15 * 60, 1,
         14 * 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRBTimeView view;
        view.setOptions(view.options() & ~TRBTVOptions(tvoAutoTimeScaleAdjust));
        view.setItemDragResolution(5);
        view.setClickToEdit(false);
        view.setRulerMarkMinutes(c.scale);
        test::showPlainView(view, kMonday, 2, QSize(600, 700));
        // Scrolls to half an hour before the earlier of the item's start and the drop, so that the
        // press and the drop are both in sight at the finer scales too.
        view.ScrollToTime(std::min(c.from, c.drop) / 1440.0 - 0.5 / 24);
        QCoreApplication::processEvents();
        TRBTimeViewItem* item =
            view.Items().AddItem(QStringLiteral("a"), false, kMonday + c.from / 1440.0, kMonday + c.to / 1440.0);
        const QRect rect = view.GetItemRect(view.GetDay(0), *item);
        const QPoint grab(rect.center().x(), yOf(view, c.grab));
        const TRBTimeviewDay& target = view.GetDay(c.dropDay);
        const QPoint drop(target.Left() + target.Width() / 2, yOf(view, c.drop));
        ASSERT_TRUE(rect.contains(grab));
        // Checks the test's own points first. At one-hour marks of 20 pixels a pixel is 3 minutes,
        // so 10:40 falls between two pixels; rounding to the nearest five minutes must give it
        // back, or the expected start would be off.
        ASSERT_EQ(minutesOf(view.YToTime(grab.y(), 5, true)), c.grab);
        ASSERT_EQ(minutesOf(view.YToTime(drop.y(), 5, true)), c.drop);
        QWidget* surface = view.viewport();
        // The drop point has to be on the visible viewport with no other widget over it.
        ASSERT_EQ(QApplication::widgetAt(surface->mapToGlobal(drop)), surface);

        QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, grab);
        // past the start-drag distance, then on in steps as a hand would
        const int dy = c.drop > c.grab ? 1 : -1;
        // Starts the drag in the direction of the drop, using the platform's own distance rather
        // than a fixed one.
        QTest::mouseMove(surface, grab + QPoint(0, dy * (QApplication::startDragDistance() + 2)));
        ASSERT_TRUE(item->dragging());
        QTest::mouseMove(surface, (grab + drop) / 2);
        QTest::mouseMove(surface, drop);
        QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, drop);
        EXPECT_FALSE(item->dragging());
        // The small addition keeps a start that rounding has put a hair below midnight from being
        // floored to the day before.
        EXPECT_DOUBLE_EQ(std::floor(item->startTime() + 1e-9), target.Date());
        EXPECT_EQ(minutesOf(item->startTime() - target.Date()), c.start);
        EXPECT_EQ(minutesOf(item->endTime() - item->startTime()), c.to - c.from);
    }
}

TEST(TimeViewDragDrop, ReleasedOutsideAnyViewTheItemReturns)
{
    TwoViews v;
    TRBTimeViewItem* item = v.addLeft(QStringLiteral("a"), 10 * 60, 11 * 60);
    const QPoint at = v.pickUp(item);
    move(*v.left, at + QPoint(0, 40));
    // Proves that the item had really moved, so its old times at the end are a return and not a
    // drag that failed to start.
    EXPECT_NE(minutesOf(item->startTime() - kMonday), 10 * 60);
    const QPoint outside = v.left->viewport()->mapFromGlobal(v.window.mapToGlobal(QPoint(-200, -200)));
    move(*v.left, outside);
    release(*v.left, outside);
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 10 * 60);
    EXPECT_EQ(minutesOf(item->endTime() - kMonday), 11 * 60);
    EXPECT_FALSE(item->dragging());
    EXPECT_EQ(v.right->Items().GetCount(), 0);
}

TEST(TimeViewDragDrop, DraggingIntoAnotherViewCreatesACopyOnTheDayUnderTheMouse)
{
    TwoViews v;
    TRBTimeViewItem* item = v.addLeft(QStringLiteral("visit"), 10 * 60, 11 * 60 + 30);
    TRBTimeViewItem* copy = nullptr;
    v.right->events().OnDragItem = [&](TRBTimeView&, TRBTimeViewItem& i, TRBTVDragMode m) {
        // Keeps the item of the right view's final report; if the drop is not reported there, the
        // pointer stays null and the assertion below stops the test.
        if (m == TRBTVDragMode::dmEnd)
            copy = &i;
    };
    v.pickUp(item);
    const TRBTimeviewDay& secondDay = v.right->GetDay(1);
    const QPoint target(secondDay.Left() + 20, yOf(*v.right, 14 * 60));
    move(*v.left, v.inRight(target));
    // The copy exists as soon as the pointer enters the other view, before the button is released.
    ASSERT_EQ(v.right->Items().GetCount(), 1);
    EXPECT_EQ(v.right->selectedItem(), v.right->Items().GetItem(0));
    release(*v.left, v.inRight(target));

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->caption(), QStringLiteral("visit"));
    EXPECT_FALSE(copy->dragging());
    EXPECT_DOUBLE_EQ(std::floor(copy->startTime()), secondDay.Date());
    // Here the copy starts at the time under the pointer, with no allowance for where the original
    // was pressed, unlike a move within one view.
    EXPECT_EQ(minutesOf(copy->startTime() - secondDay.Date()), 14 * 60);
    EXPECT_EQ(minutesOf(copy->endTime() - copy->startTime()), 90);
    // The original left its view and came back to where it was.
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 10 * 60);
    EXPECT_EQ(v.left->Items().GetCount(), 1);
}

TEST(TimeViewDragDrop, ACopyDraggedOnOutOfTheOtherViewIsDropped)
{
    TwoViews v;
    TRBTimeViewItem* item = v.addLeft(QStringLiteral("a"), 10 * 60, 11 * 60);
    const QPoint at = v.pickUp(item);
    move(*v.left, v.inRight(QPoint(v.right->GetDay(0).Left() + 20, yOf(*v.right, 9 * 60))));
    EXPECT_EQ(v.right->Items().GetCount(), 1);
    // The copy lasts only while the pointer is over the other view; going back removes it and
    // carries on with the original.
    move(*v.left, at); // back into the own view
    EXPECT_EQ(v.right->Items().GetCount(), 0);
    release(*v.left, at);
    EXPECT_EQ(v.left->Items().GetCount(), 1);
}

TEST(TimeViewDragDrop, DeletingTheCarriedItemEndsTheDrag)
{
    TwoViews v;
    TRBTimeViewItem* item = v.addLeft(QStringLiteral("a"), 10 * 60, 11 * 60);
    const QPoint at = v.pickUp(item);
    move(*v.left, v.inRight(QPoint(v.right->GetDay(0).Left() + 20, yOf(*v.right, 9 * 60))));
    ASSERT_EQ(v.right->Items().GetCount(), 1);
    // Deletes the original while its copy is being carried in the other view. The copy has to go
    // with it, and `item` is dangling from here on.
    v.left->Items().Delete(item);
    EXPECT_EQ(v.right->Items().GetCount(), 0);
    // The mouse goes on after the drag has lost its item; neither the move nor the release may
    // bring an item back into either list.
    move(*v.left, at);
    release(*v.left, at);
    EXPECT_EQ(v.left->Items().GetCount(), 0);
    EXPECT_EQ(v.right->Items().GetCount(), 0);
}

TEST(TimeViewDragDrop, MovingIntoTheTopSpaceMakesAnAllDayItemUnlessRefused)
{
    TasksView t;
    t.view.setShowTopSpace(true);
    // Takes away moving to other days alone, to show that becoming an all-day item does not depend
    // on it.
    t.view.setDragOptions(t.view.dragOptions() & ~TRBTVDragOptions(doItemToOtherDay));
    TRBTimeViewItem* item = t.add(1 * 60, 2 * 60);
    bool allow = false;
    t.view.events().OnDragItemToAllDay = [&](TRBTimeView&, TRBTimeViewItem&, bool& can) { can = allow; };
    const QPoint at = t.rectOf(item).center();
    press(t.view, at);
    // Gets the drag going inside the time area, well past the start distance, before the pointer
    // enters the top space.
    move(t.view, at + QPoint(0, 30));
    move(t.view, QPoint(at.x(), t.view.captionHeight() + 5));
    EXPECT_FALSE(item->allDay());
    allow = true;
    // One pixel further, still in the same drag: the handler is asked again on this move, so an
    // earlier refusal does not last for the whole drag.
    move(t.view, QPoint(at.x(), t.view.captionHeight() + 6));
    EXPECT_TRUE(item->allDay());
    release(t.view, QPoint(at.x(), t.view.captionHeight() + 6));
    EXPECT_TRUE(item->allDay());
    // Just the day is compared, because the time of day the item keeps as an all-day item is not
    // part of this check.
    EXPECT_DOUBLE_EQ(std::floor(item->startTime()), kMonday);
}

} // namespace
} // namespace vcrm
