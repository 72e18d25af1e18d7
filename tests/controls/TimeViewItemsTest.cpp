// Items, their list and stream, days and periods of the day planner.
#include "TimeViewTestSupport.h"

#include "platform/util/Error.h"

#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using test::dayOf;
using test::hm;
using test::minutesOf;

// Checks the data side of the day planner through a fresh TRBTimeView in each test. Times are
// doubles whose whole part is the day and whose fraction is the time of day, so kMonday + hm(9, 0)
// is Monday at nine. Setting a period creates the days, items added to the list are registered
// with the days they touch, and overlapping ones are laid out in columns later. The list can also
// be stored as little-endian bytes, which StreamBuilder imitates field by field to make older and
// damaged input. Callbacks count or collect what the view announces.
const double kMonday = dayOf(2024, 3, 4);

TEST(TimeViewItems, AddRefusesNegativeTimes)
{
    TRBTimeView view;
    // The third argument is the start and the fourth the end, and each is refused on its own when
    // negative. The count of 0 below shows that a refused call leaves nothing in the list.
    EXPECT_THROW(view.Items().Add(QStringLiteral("x"), false, -1, kMonday, 0), Error);
    EXPECT_THROW(view.Items().Add(QStringLiteral("x"), false, kMonday, -0.5, 0), Error);
    EXPECT_EQ(view.Items().GetCount(), 0);
    EXPECT_THROW(view.Items().GetItem(0), Error);
}

TEST(TimeViewItems, AnItemWithoutALengthKeepsTheMinimumLengthAndStaysVisible)
{
    // An end not after the start (a task without an end passes 0) used to make
    // an item that touched no day and vanished.
    struct Case { const char* name; double end; };
    // The start is 10:00 each time. Ends of 10:00, 9:00 and 0.0 must all become 10:15 under a
    // minimum length of 15 minutes.
    const Case cases[] = {{"equal", kMonday + hm(10, 0)}, {"before", kMonday + hm(9, 0)}, {"null_end", 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRBTimeView view;
        view.setMinItemLength(15);
        view.SetPeriod(1, kMonday);
        // The minimum length is set beforehand because the 15 minutes expected below come from it
        // and not from the end passed here.
        TRBTimeViewItem* item = view.Items().Add(QStringLiteral("x"), false, kMonday + hm(10, 0), c.end, 7);
        EXPECT_EQ(minutesOf(item->endTime() - item->startTime()), 15);
        // A corrected length is not enough by itself: the item must also be found in the list of
        // its day.
        EXPECT_TRUE(view.GetDay(0).items().contains(item));
        EXPECT_EQ(item->data(), 7);
    }
}

TEST(TimeViewItems, TimeSettersKeepStartBeforeEnd)
{
    TRBTimeView view;
    view.SetPeriod(2, kMonday);
    TRBTimeViewItem* item = view.Items().AddItem(QStringLiteral("x"), false, kMonday + hm(9, 0), kMonday + hm(10, 0));
    // A start equal to the end counts as out of order, so the setter leaves 9:00 in place instead
    // of making an empty item.
    item->setStartTime(kMonday + hm(10, 0));
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 9 * 60);
    // 8:00 lies before the start at 9:00, so the end stays at 10:00. A refused setter does not
    // throw, unlike Add with a negative time.
    item->setEndTime(kMonday + hm(8, 0));
    EXPECT_EQ(minutesOf(item->endTime() - kMonday), 10 * 60);
    // The pair is checked against itself and refused as a whole. 12:00 alone would already be past
    // the stored end of 10:00, so taking either value singly could break the order.
    item->SetTimes(kMonday + hm(12, 0), kMonday + hm(11, 0));
    EXPECT_EQ(minutesOf(item->startTime() - kMonday), 9 * 60);

    // Moving keeps the length and re-registers the item with its new day.
    item->MoveTo(kMonday + 1 + hm(14, 0));
    // The hour from 9:00 to 10:00 becomes 14:00 to 15:00 on Tuesday. This also proves that the
    // refused SetTimes left the old end alone, since the length is taken from it.
    EXPECT_EQ(minutesOf(item->endTime() - kMonday - 1), 15 * 60);
    EXPECT_FALSE(view.GetDay(0).items().contains(item));
    EXPECT_TRUE(view.GetDay(1).items().contains(item));
}

TEST(TimeViewItems, AssignCopiesAllButTheTransientFields)
{
    TRBTimeView view;
    view.SetPeriod(1, kMonday);
    // The source differs from the target in caption, all-day state, times and data, so the
    // comparisons after Assign cannot succeed by chance.
    TRBTimeViewItem* source = view.Items().Add(QStringLiteral("Call"), true, kMonday, kMonday + 1, 42);
    source->setColor(0x123456);
    source->setTextColor(0x654321);
    source->setAllDayColor(0x111111);
    source->SetReminder(true);
    source->setPrivate(true);
    source->setHint(QStringLiteral("hint"));
    source->setFlag(3);
    // This value and the two flags set below are the ones Assign leaves out. The target must keep
    // 0 and false for them although the source has them set.
    source->setExtra(99);
    source->setCreatedOnType(true);
    source->setDragging(true);
    TRBTimeViewItem* target = view.Items().AddItem(QString(), false, kMonday + hm(8, 0), kMonday + hm(9, 0));
    target->Assign(*source);
    EXPECT_EQ(target->caption(), QStringLiteral("Call"));
    EXPECT_TRUE(target->allDay());
    EXPECT_EQ(target->data(), 42);
    EXPECT_EQ(target->color(), 0x123456);
    EXPECT_EQ(target->textColor(), 0x654321);
    EXPECT_EQ(target->allDayColor(), 0x111111);
    EXPECT_TRUE(target->reminder());
    EXPECT_TRUE(target->isPrivate());
    EXPECT_EQ(target->hint(), QStringLiteral("hint"));
    EXPECT_EQ(target->flag(), 3);
    EXPECT_EQ(target->extra(), 0);
    EXPECT_FALSE(target->createdOnType());
    EXPECT_FALSE(target->dragging());
    // The target ended at 9:00 before, so the end shows that the times are copied along with the
    // all-day state.
    EXPECT_DOUBLE_EQ(target->endTime(), kMonday + 1);
}

TEST(TimeViewItems, DeletingAnItemLetsGoOfItEverywhere)
{
    TRBTimeView view;
    view.SetPeriod(1, kMonday);
    QList<int> deleted;
    // The handler reads the data number from the item, so the item must still be intact when the
    // deletion is announced.
    view.events().OnDeletion = [&](TRBTimeView&, TRBTimeViewItem& item) { deleted.append(item.data()); };
    TRBTimeViewItem* a = view.Items().Add(QStringLiteral("a"), false, kMonday + hm(9, 0), kMonday + hm(10, 0), 1);
    view.Items().Add(QStringLiteral("b"), false, kMonday + hm(9, 0), kMonday + hm(10, 0), 2);
    // Selecting the item first gives the view a second reference to it besides the day's list.
    // Delete has to clear both.
    view.SetSelectedItem(a);
    EXPECT_TRUE(a->Selected());
    view.Items().Delete(a);
    EXPECT_EQ(view.selectedItem(), nullptr);
    EXPECT_EQ(view.GetDay(0).items().size(), 1);
    EXPECT_EQ(deleted, QList<int>({1}));
    view.Items().Clear();
    // Clear announces only what is still in the list: item 1 was reported by Delete and must not
    // appear twice.
    EXPECT_EQ(deleted, QList<int>({1, 2}));
    EXPECT_TRUE(view.GetDay(0).items().isEmpty());
}

TEST(TimeViewItems, UpdatesDeferTheLayout)
{
    TRBTimeView view;
    view.SetPeriod(1, kMonday);
    // Both items fill the same hour and so need two columns. Between BeginUpdate and EndUpdate
    // even asking the day for its columns must not start the layout, whereas outside an update the
    // same question does.
    view.Items().BeginUpdate();
    view.Items().AddItem(QStringLiteral("a"), false, kMonday + hm(9, 0), kMonday + hm(10, 0));
    view.Items().AddItem(QStringLiteral("b"), false, kMonday + hm(9, 0), kMonday + hm(10, 0));
    EXPECT_EQ(view.GetDay(0).columns(), 1); // not laid out yet
    view.Items().EndUpdate();
    EXPECT_EQ(view.GetDay(0).columns(), 2);
}

// Items added one by one, outside any update, are laid out together: once
// the event loop runs, or at once when the view is asked for its layout.
TEST(TimeViewItems, AddsOneByOneShareOneLayout)
{
    for (const bool askTheView : {false, true}) {
        SCOPED_TRACE(askTheView ? "asked" : "event loop");
        TRBTimeView view;
        view.SetPeriod(1, kMonday);
        TRBTimeViewItem* a = view.Items().AddItem(QStringLiteral("a"), false, kMonday + hm(9, 0), kMonday + hm(10, 0));
        TRBTimeViewItem* b = view.Items().AddItem(QStringLiteral("b"), false, kMonday + hm(9, 0), kMonday + hm(10, 0));
        // Reading the column from the item itself does not trigger the pending layout, so b still
        // shows its initial 0 although it overlaps a.
        EXPECT_EQ(b->column(0), 0) << "no layout per add";
        // Asking for the day's columns must finish the layout without the event loop. The other
        // branch asks nothing and lets the queued layout run. Both must end with a in column 0 and
        // b in column 1.
        if (askTheView)
            EXPECT_EQ(view.GetDay(0).columns(), 2);
        else
            QCoreApplication::processEvents();
        EXPECT_EQ(a->column(0), 0);
        EXPECT_EQ(b->column(0), 1);
    }
}

// --- the "Data" stream ---------------------------------------------------------------

TEST(TimeViewItems, StreamRoundTripKeepsEveryStoredField)
{
    TRBTimeView source;
    source.SetPeriod(3, kMonday);
    // The caption is not ASCII, so the round trip also covers the text encoding.
    TRBTimeViewItem* a = source.Items().Add(QStringLiteral("Встреча"), false, kMonday + hm(9, 0),
                                            kMonday + hm(10, 30), 5);
    a->setColor(0x00FF00);
    a->setTextColor(0x0000FF);
    a->SetReminder(true);
    a->setHint(QStringLiteral("note"));
    a->setFlag(7);
    a->setExtra(-3);
    TRBTimeViewItem* b = source.Items().Add(QString(), true, kMonday + 1, kMonday + 3, 6);
    b->setAllDayColor(0x222222);
    b->setPrivate(true);

    const QByteArray data = source.itemsData();
    // The stream opens with two 32-bit integers: the marker 110 at offset 0 and the number of
    // items at offset 4.
    EXPECT_EQ(qFromLittleEndian<qint32>(data.constData()), 110);
    EXPECT_EQ(qFromLittleEndian<qint32>(data.constData() + 4), 2);

    TRBTimeView copy;
    copy.SetPeriod(3, kMonday);
    // Loading replaces the list and does not append to it: with this item kept, the count below
    // would be 3.
    copy.Items().AddItem(QStringLiteral("old"), false, kMonday, kMonday + hm(1, 0));
    copy.setItemsData(data);
    ASSERT_EQ(copy.Items().GetCount(), 2);
    const TRBTimeViewItem* ca = copy.Items().GetItem(0);
    EXPECT_EQ(ca->caption(), QStringLiteral("Встреча"));
    EXPECT_DOUBLE_EQ(ca->startTime(), a->startTime());
    EXPECT_DOUBLE_EQ(ca->endTime(), a->endTime());
    EXPECT_EQ(ca->color(), 0x00FF00);
    EXPECT_EQ(ca->textColor(), 0x0000FF);
    EXPECT_TRUE(ca->reminder());
    EXPECT_EQ(ca->data(), 5);
    EXPECT_EQ(ca->hint(), QStringLiteral("note"));
    EXPECT_EQ(ca->flag(), 7);
    EXPECT_EQ(ca->extra(), -3);
    const TRBTimeViewItem* cb = copy.Items().GetItem(1);
    EXPECT_TRUE(cb->allDay());
    EXPECT_TRUE(cb->isPrivate());
    EXPECT_EQ(cb->allDayColor(), 0x222222);
    EXPECT_FALSE(copy.Items().DataDiffers(&source.Items()));
    // Writing the loaded list again gives the same bytes, which also covers fields not compared
    // one by one above.
    EXPECT_EQ(copy.itemsData(), data);

    // What a form stores: a list differs from its ancestor by count or a shown field.
    EXPECT_TRUE(copy.Items().DataDiffers(nullptr));
    copy.Items().GetItem(1)->setHint(QStringLiteral("not compared"));
    EXPECT_FALSE(copy.Items().DataDiffers(&source.Items()));
    // Item b was stored without a reminder, so this single change makes the lists differ while
    // their counts stay equal.
    copy.Items().GetItem(1)->SetReminder(true);
    EXPECT_TRUE(copy.Items().DataDiffers(&source.Items()));
}

// Builds a stream by hand.
struct StreamBuilder
{
    // Appends an integer in little-endian order whatever the machine's own order. The value
    // arrives as a copy, so converting it in place leaves the caller's variable alone.
    template <typename T> StreamBuilder& raw(T v)
    {
        v = qToLittleEndian(v);
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    StreamBuilder& i32(qint32 v) { return raw(v); }
    StreamBuilder& u8(quint8 v) { return raw(v); }
    // Copies the eight bytes of the double into an integer of the same size, so that raw can order
    // them like any other number.
    StreamBuilder& f64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, 8);
        return raw(bits);
    }
    // The prefix counts bytes, not characters, and no terminator follows. An empty string is
    // therefore four zero bytes.
    StreamBuilder& str(const QByteArray& s) { i32(qint32(s.size())); bytes.append(s); return *this; }
    // Writes one record in the order the reader expects. The 9 comes back as the item's data and
    // the final 77 as its extra value, which only version 110 has. A record of version 100 takes
    // 48 bytes plus the caption, one of version 110 takes 52 plus the caption.
    StreamBuilder& item(qint32 version, const QByteArray& caption, double start, double end)
    {
        i32(version).str(caption).f64(start).f64(end).i32(0xFF).i32(0).u8(0).i32(0).u8(0).u8(0).i32(9).u8(0).str("");
        if (version == 110)
            i32(77);
        return *this;
    }
    QByteArray bytes;
};

TEST(TimeViewItems, OlderRecordsAreReadWithoutTheLastInteger)
{
    StreamBuilder s;
    // Each record carries its own version, so a stream marked 110 may hold a record of version
    // 100. If the reader expected the last integer there too, it would swallow the version of the
    // next record and lose its place.
    s.i32(110).i32(2).item(100, "old", kMonday + hm(8, 0), kMonday + hm(9, 0)).item(110, "new", kMonday, kMonday + 1);
    TRBTimeView view;
    view.SetPeriod(1, kMonday);
    view.setItemsData(s.bytes);
    ASSERT_EQ(view.Items().GetCount(), 2);
    EXPECT_EQ(view.Items().GetItem(0)->caption(), QStringLiteral("old"));
    EXPECT_EQ(view.Items().GetItem(0)->extra(), 0);
    EXPECT_EQ(view.Items().GetItem(0)->data(), 9);
    EXPECT_EQ(view.Items().GetItem(1)->caption(), QStringLiteral("new"));
    EXPECT_EQ(view.Items().GetItem(1)->extra(), 77);
}

TEST(TimeViewItems, DamagedStreamIsRefusedAndTheItemsStay)
{
    const QByteArray good = StreamBuilder().i32(110).i32(1).item(110, "a", kMonday, kMonday + 1).bytes;
    struct Case { const char* name; QByteArray bytes; };
    // The cases break the header, the lengths or the values. The good stream has 61 bytes, so
    // cutting 3 leaves one byte of the last integer, after the rest of the record was readable.
    // The huge string length starts its text at offset 16, and 16 + 0x7FFFFFF0 is 0x80000000, one
    // more than a signed 32-bit integer holds, so a bounds check must not add the two in 32 bits.
    // The negative time sits in a record that is otherwise well formed.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"wrong_marker", StreamBuilder().i32(111).i32(0).bytes},
        {"truncated", good.left(good.size() - 3)},
        {"count_beyond_the_bytes", StreamBuilder().i32(110).i32(1000000).item(110, "a", 1, 2).bytes},
        {"negative_count", StreamBuilder().i32(110).i32(-1).bytes},
        {"string_longer_than_the_rest", StreamBuilder().i32(110).i32(1).i32(110).i32(0x7FFFFFF0).bytes},
        {"negative_string_length", StreamBuilder().i32(110).i32(1).i32(110).i32(-5).bytes},
        {"negative_time", StreamBuilder().i32(110).i32(1).item(110, "a", -1, 2).bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRBTimeView view;
        view.SetPeriod(1, kMonday);
        view.Items().AddItem(QStringLiteral("kept"), false, kMonday + hm(9, 0), kMonday + hm(10, 0));
        EXPECT_THROW(view.setItemsData(c.bytes), Error);
        // The old item must survive even when the reading fails late, so the list may not be given
        // up before the whole stream has been accepted.
        ASSERT_EQ(view.Items().GetCount(), 1);
        EXPECT_EQ(view.Items().GetItem(0)->caption(), QStringLiteral("kept"));
        // An update left open by the exception would keep later layouts deferred.
        EXPECT_FALSE(view.Items().updating());
    }
}

// --- days and periods -------------------------------------------------------------------

TEST(TimeViewDays, PeriodIsClampedAndNewDaysAreAnnounced)
{
    TRBTimeView view;
    QList<double> announced;
    view.events().OnNewDay = [&](TRBTimeView&, TRBTimeviewDay& day) { announced.append(day.Date()); };
    struct Case { const char* name; int count; int expected; };
    const Case cases[] = {{"zero", 0, 1}, {"negative", -3, 1}, {"forty", 40, 31}, {"seven", 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the period already shown announces nothing, so each case needs a real change
        // before it.
        view.SetPeriod(2, kMonday - 10); // a different period first
        announced.clear();
        // The extra 0.75 is 18:00 on the same day. The view keeps only the whole day, and the
        // count is held between 1 and 31.
        view.SetPeriod(c.count, kMonday + 0.75);
        EXPECT_EQ(view.daysCount(), c.expected);
        EXPECT_DOUBLE_EQ(view.date(), kMonday);
        EXPECT_EQ(announced.size(), c.expected);
        EXPECT_DOUBLE_EQ(announced.value(0), kMonday);
    }
    announced.clear();
    // The last case left exactly this period, so neither call may create or announce days again.
    view.SetPeriod(7, kMonday);
    view.setDaysCount(7);
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_THROW(view.GetDay(7), Error);
    EXPECT_THROW(view.GetDay(-1), Error);
    // A negative date is an error, while a valid date outside the period merely gives a null
    // pointer. The period ends before its seventh midnight: kMonday + 6.5 is noon on the last day,
    // kMonday + 7 is already outside.
    EXPECT_THROW(view.DayOfDate(-1), Error);
    EXPECT_EQ(view.DayOfDate(kMonday + 6.5), &view.GetDay(6));
    EXPECT_EQ(view.DayOfDate(kMonday + 7), nullptr);
}

TEST(TimeViewDays, NewPeriodReRegistersTheItemsWithFreshDays)
{
    TRBTimeView view;
    view.SetPeriod(1, kMonday);
    // The item lies on Tuesday while the period shows only Monday. The list keeps it although no
    // day has it yet.
    TRBTimeViewItem* item = view.Items().AddItem(QStringLiteral("x"), false, kMonday + 1 + hm(9, 0),
                                                 kMonday + 1 + hm(10, 0));
    EXPECT_TRUE(view.GetDay(0).items().isEmpty());
    // Set before the period changes, because the handler runs while the new days are being made.
    view.events().OnNewDay = [](TRBTimeView&, TRBTimeviewDay& day) { day.SetWorkDay(true); };
    view.SetPeriod(2, kMonday);
    EXPECT_TRUE(view.GetDay(1).items().contains(item));
    EXPECT_TRUE(view.GetDay(1).WorkDay());
    // New days start with the default working hours.
    EXPECT_EQ(minutesOf(view.GetDay(0).BeginWork()), 8 * 60);
    EXPECT_EQ(minutesOf(view.GetDay(0).EndWork()), 17 * 60 + 30);
}

TEST(TimeViewDays, WorkingHoursKeepTheirOrderAndAnnounceChanges)
{
    TRBTimeView view;
    view.SetPeriod(1, kMonday);
    int begins = 0;
    int ends = 0;
    view.events().OnChangeBeginWork = [&](TRBTimeView&, TRBTimeviewDay&) { ++begins; };
    view.events().OnChangeEndWork = [&](TRBTimeView&, TRBTimeviewDay&) { ++ends; };
    TRBTimeviewDay& day = view.GetDay(0);
    // The day still has the default hours from 8:00 to 17:30, against which these three calls are
    // measured.
    day.SetBeginWork(hm(18, 0)); // after the end: ignored
    day.SetBeginWork(hm(8, 0));  // unchanged: ignored
    day.SetEndWork(hm(7, 0));    // before the begin: ignored
    EXPECT_EQ(begins + ends, 0);
    day.SetBeginWork(hm(9, 0));
    day.SetEndWork(hm(18, 0));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
}

TEST(TimeViewSettings, ScaleAndLimits)
{
    TRBTimeView view;
    int scaleChanges = 0;
    view.events().OnTimeScaleChanged = [&](TRBTimeView&) { ++scaleChanges; };
    view.setRulerMarkMinutes(TRBTVRulerMarkMinutes::rmm15Minutes);
    // A day has 96 marks of 15 minutes, which at 20 pixels each make 1920.
    EXPECT_EQ(view.timeAreaHeight(), 1920);
    // The automatic adjustment follows the marks, within each limit.
    EXPECT_EQ(view.selectResolution(), 15);
    EXPECT_EQ(view.itemDragResolution(), 15);
    EXPECT_EQ(view.minItemLength(), 15);
    EXPECT_EQ(view.minWorkingHours(), 15);
    EXPECT_EQ(scaleChanges, 1);

    // With the adjustment off, finer marks must leave the limits as they were: the minimum item
    // length stays at 15 and does not drop to 5.
    view.setOptions(view.options() & ~TRBTVOptions(tvoAutoTimeScaleAdjust));
    view.setRulerMarkMinutes(TRBTVRulerMarkMinutes::rmm5Minutes);
    EXPECT_EQ(view.minItemLength(), 15);

    // Values out of range are moved to the nearest limit and not refused: 0 becomes 1, 90 becomes
    // 60, and the two minimum lengths cannot go below 5.
    view.setSelectResolution(0);
    view.setItemDragResolution(90);
    view.setMinItemLength(2);
    view.setMinWorkingHours(1);
    view.setItemsSnap(0);
    EXPECT_EQ(view.selectResolution(), 1);
    EXPECT_EQ(view.itemDragResolution(), 60);
    EXPECT_EQ(view.minItemLength(), 5);
    EXPECT_EQ(view.minWorkingHours(), 5);
    EXPECT_EQ(view.itemsSnap(), 1);
}

TEST(TimeViewSettings, ScrollToTimeAndScrollBar)
{
    TRBTimeView view;
    test::showPlainView(view, kMonday, 1, QSize(400, 300));
    view.ScrollToTime(hm(12, 0));
    // The day is 960 pixels high here, so noon is at 480.
    EXPECT_EQ(view.vScrollPosition(), 480);
    EXPECT_EQ(view.scrollOffset(), 480);
    // Two whole days is far past midnight, so the position stops at the largest one allowed.
    view.ScrollToTime(2.0);
    EXPECT_EQ(view.vScrollPosition(), view.viewGeometry().maxScrollPosition());
    EXPECT_EQ(view.vScrollRange(), 960);

    view.setSmoothScroll(false);
    view.setVScrollPosition(35);
    // Without smooth scrolling the picture moves by whole marks of 20 pixels: 35 is rounded down
    // to 20, while the scroll bar keeps the 35 it was given.
    EXPECT_EQ(view.scrollOffset(), 20);
    EXPECT_EQ(view.vScrollPosition(), 35);

    // Tall enough for the whole day: nothing to scroll.
    view.resize(400, 22 + 960 + 10);
    // Lets the resize take effect before the range is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.vScrollRange(), 0);
    EXPECT_EQ(view.scrollOffset(), 0);
}

} // namespace
} // namespace vcrm
