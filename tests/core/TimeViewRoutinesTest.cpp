// Filling, drawing and scaling the day schedule from a task dataset.
#include "core/TimeViewRoutines.h"

#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TRBTimeviewDay.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/util/DateTimeUtil.h"
#include "platform/util/Error.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace vcrm {
namespace {

double days(const QDateTime& value)
{
    return dateTimeToDays(value);
}

// The year is fixed at 2020, so callers give only month, day and time.
QDateTime at(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2020, month, day), QTime(hour, minute));
}

// Takes the fraction of the day and turns it into minutes: 0.3125 times 1440 gives 450, which is
// 07:30. Rounding is needed because most times of day have no exact binary fraction, and
// truncation could come out one minute short.
int minutesOfDay(double dateTime)
{
    return int(std::llround((dateTime - std::floor(dateTime)) * 1440.0));
}

// A task query's columns, in memory.
struct Tasks
{
    Tasks()
    {
        table.createDataSet({{"id", FieldType::Integer},
                             {"Name", FieldType::String},
                             {"StartDateTime", FieldType::DateTime},
                             {"EndDateTime", FieldType::DateTime},
                             {"isFinish", FieldType::Integer},
                             {"Color", FieldType::Integer},
                             {"StartCounter", FieldType::DateTime}});
    }

    // End, finished, colour and counter are variants so that a row can leave them without a value,
    // as an empty QVariant. Each call appends and posts one row, so the dataset's order is the
    // order of the calls.
    void add(int id, const QString& name, const QDateTime& start, const QVariant& end, const QVariant& finished,
             const QVariant& color = {}, const QVariant& counter = {})
    {
        table.append();
        table.fieldByName("id").setValue(id);
        table.fieldByName("Name").setValue(name);
        table.fieldByName("StartDateTime").setValue(start);
        table.fieldByName("EndDateTime").setValue(end);
        table.fieldByName("isFinish").setValue(finished);
        table.fieldByName("Color").setValue(color);
        table.fieldByName("StartCounter").setValue(counter);
        table.post();
    }

    MemTable table;
};

const QDateTime kMonday = at(3, 2, 0, 0); // 2 March 2020, long past

TEST(FillTimeView, OneItemPerTaskRow)
{
    Tasks tasks;
    tasks.add(1, "Overdue", at(3, 2, 10, 0), at(3, 2, 11, 0), 0, 0x0000FF);
    tasks.add(2, "Done", at(3, 3, 7, 30), at(3, 3, 8, 0), 1);
    // The far-off end keeps this task unexpired whenever the test runs, and its finished flag is
    // left empty rather than 0. The last argument fills StartCounter, which the reminder check
    // below relies on.
    tasks.add(3, "Future", at(3, 4, 12, 0), QDateTime(QDate(2099, 1, 1), QTime(0, 0)), QVariant(), QVariant(),
              at(3, 4, 12, 5));
    tasks.add(4, "No end", at(3, 5, 15, 0), QVariant(), 0);
    // Row 2 is neither the first row nor the last one appended, so finding the cursor there after
    // the fill shows that the position was restored.
    tasks.table.locate("id", 2);

    TRBTimeView view;
    view.setMinItemLength(15);
    view.resize(500, 300);
    // The end of the range is exclusive: Monday to the next Monday gives seven days, not eight.
    FillTimeView(view, tasks.table, days(kMonday), days(kMonday.addDays(7)));

    EXPECT_EQ(view.daysCount(), 7);
    EXPECT_DOUBLE_EQ(view.date(), days(kMonday));
    // A fatal check, because the four GetItem calls below need all four items to exist.
    ASSERT_EQ(view.Items().GetCount(), 4);
    const TRBTimeViewItem* overdue = view.Items().GetItem(0);
    const TRBTimeViewItem* done = view.Items().GetItem(1);
    const TRBTimeViewItem* future = view.Items().GetItem(2);
    const TRBTimeViewItem* noEnd = view.Items().GetItem(3);
    EXPECT_EQ(overdue->caption(), QStringLiteral("Overdue"));
    // The item's data holds the task's id, which ties an item back to its row.
    EXPECT_EQ(overdue->data(), 1);
    EXPECT_FALSE(overdue->allDay());
    EXPECT_DOUBLE_EQ(overdue->startTime(), days(at(3, 2, 10, 0)));
    EXPECT_DOUBLE_EQ(overdue->endTime(), days(at(3, 2, 11, 0)));
    // Only an unfinished task whose end has passed is tinted.
    EXPECT_EQ(overdue->color(), 0xDFDFFF);
    EXPECT_EQ(done->color(), WinColors::Window);
    EXPECT_EQ(future->color(), WinColors::Window);
    EXPECT_EQ(noEnd->color(), WinColors::Window);
    // The task's colour is the text colour, black without one.
    EXPECT_EQ(overdue->textColor(), 0x0000FF);
    EXPECT_EQ(done->textColor(), WinColors::Black);
    // Every item is private; the reminder mark shows a running work timer.
    EXPECT_TRUE(overdue->isPrivate() && done->isPrivate() && future->isPrivate() && noEnd->isPrivate());
    EXPECT_FALSE(overdue->reminder());
    // This is the only one of the four tasks that was given a StartCounter.
    EXPECT_TRUE(future->reminder());
    // A task without an end stays visible with the minimum length.
    EXPECT_EQ(minutesOfDay(noEnd->endTime()), 15 * 60 + 15);
    // Days are counted from zero at the start of the range, so day 3 is Thursday 5 March. The cast
    // is there only to match the pointer type the day's list holds.
    EXPECT_TRUE(view.GetDay(3).items().contains(const_cast<TRBTimeViewItem*>(noEnd)));

    // The dataset stays on its row, whose item is selected.
    EXPECT_EQ(tasks.table.fieldByName("id").asInteger(), 2);
    EXPECT_FALSE(tasks.table.controlsDisabled());
    EXPECT_EQ(view.selectedItem(), done);
    EXPECT_FALSE(view.Items().updating());

    // The view is scrolled to the earliest start (07:30 is before the work day).
    EXPECT_EQ(view.vScrollPosition(), view.viewGeometry().positionOfTime(7.5 / 24.0));
    EXPECT_EQ(view.color(), 0xCDD9DD);
    EXPECT_EQ(view.workingHoursColor(), 0xD9E5E9);
}

TEST(FillTimeView, WorkWeekAndWorkDayComeFromTheOptions)
{
    Tasks tasks;
    tasks.add(1, "Late", at(3, 2, 20, 0), at(3, 2, 21, 0), 0);
    TRBTimeView view;
    view.resize(500, 300);
    TimeViewWorkOptions options;
    // The array starts at Monday: index 1 is Tuesday and index 5 is Saturday. The range below also
    // begins on a Monday, so the view's day i matches entry i.
    options.workDays = {true, false, true, true, true, true, false}; // no Tuesday, but Saturday
    options.startTime = 9.0 / 24.0;
    options.endTime = 17.0 / 24.0;
    // The scroll goes to the earlier of the work day's start and the earliest task: here 09:00
    // wins over the task at 20:00, while in the test above the task at 07:30 won.
    FillTimeView(view, tasks.table, days(kMonday), days(kMonday.addDays(7)), options);
    const bool expected[] = {true, false, true, true, true, true, false};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(view.GetDay(i).WorkDay(), expected[i]);
        EXPECT_EQ(minutesOfDay(view.GetDay(i).BeginWork()), 9 * 60);
        EXPECT_EQ(minutesOfDay(view.GetDay(i).EndWork()), 17 * 60);
    }
    // The work day starts before the only task: it decides the scroll.
    EXPECT_EQ(view.vScrollPosition(), view.viewGeometry().positionOfTime(9.0 / 24.0));

    // A work day wholly after the default one still gets both limits.
    options.startTime = 19.0 / 24.0;
    options.endTime = 23.0 / 24.0;
    // The same view is filled again, now with one day. The new start of 19:00 lies after the 17:00
    // end of the previous fill, so both limits have to move.
    FillTimeView(view, tasks.table, days(kMonday), days(kMonday.addDays(1)), options);
    EXPECT_EQ(minutesOfDay(view.GetDay(0).BeginWork()), 19 * 60);
    EXPECT_EQ(minutesOfDay(view.GetDay(0).EndWork()), 23 * 60);
}

TEST(FillTimeView, AFailedFillStillRestoresTheDatasetAndTheView)
{
    Tasks tasks;
    tasks.add(1, "Good", at(3, 2, 10, 0), at(3, 2, 11, 0), 0);
    // The start in 1800 makes the fill throw at the second row. By then the first row has its item
    // and the third has not been read, hence the count of 1 below.
    tasks.add(2, "Before the calendar", QDateTime(QDate(1800, 1, 1), QTime(10, 0)), QVariant(), 0);
    tasks.add(3, "Never reached", at(3, 2, 12, 0), at(3, 2, 13, 0), 0);
    // The cursor is put on the row the fill never gets to, so finding id 3 afterwards means the
    // position was restored on the error path too.
    tasks.table.locate("id", 3);
    TRBTimeView view;
    view.resize(500, 300);
    EXPECT_THROW(FillTimeView(view, tasks.table, days(kMonday), days(kMonday.addDays(1))), Error);
    EXPECT_FALSE(tasks.table.controlsDisabled());
    EXPECT_EQ(tasks.table.fieldByName("id").asInteger(), 3);
    EXPECT_FALSE(view.Items().updating());
    EXPECT_EQ(view.Items().GetCount(), 1);
    EXPECT_EQ(view.GetDay(0).columns(), 1); // laid out after the failure
}

TEST(FillTimeView, EmptyDatasetClearsTheView)
{
    Tasks tasks;
    TRBTimeView view;
    // Gives the fill something to remove; an empty view would pass the count check without any
    // clearing.
    view.Items().AddItem(QStringLiteral("old"), false, days(kMonday), days(kMonday) + 0.1);
    FillTimeView(view, tasks.table, days(kMonday), days(kMonday.addDays(2)));
    EXPECT_EQ(view.Items().GetCount(), 0);
    EXPECT_EQ(view.daysCount(), 2);
    EXPECT_EQ(view.selectedItem(), nullptr);
}

TEST(TimeViewWorkOptions, IsWorkDayReadsMondayForUnknownDays)
{
    TimeViewWorkOptions options;
    // Days run from 1 for Monday to 7 for Sunday. 0 and 8 fall outside and get Monday's answer,
    // which is true in the default options.
    const struct { int day; bool work; } cases[] = {{1, true}, {5, true}, {6, false}, {7, false}, {0, true}, {8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(options.IsWorkDay(c.day), c.work);
    }
}

TEST(SetTimeViewScale, IndexGivesTheRulerStep)
{
    const struct { int index; int minutes; } cases[] = {{0, 5}, {1, 6}, {2, 10}, {3, 15}, {4, 30}, {5, 60},
                                                        {6, 15}, {-1, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        TRBTimeView view;
        // Sets a known step before each call. The indexes 6 and -1, outside the list of 0 to 5,
        // must leave the view at 15 minutes.
        view.setRulerMarkMinutes(TRBTVRulerMarkMinutes::rmm15Minutes);
        SetTimeViewScale(view, c.index);
        EXPECT_EQ(rulerMarkMinutesValue(view.rulerMarkMinutes()), c.minutes);
    }
}

TEST(DrawTimeViewItem, FillsByPrivacyAndSelection)
{
    TRBTimeView view;
    const double monday = days(kMonday);
    TRBTimeViewItem* item = view.Items().AddItem(QStringLiteral("Call"), false, monday + 0.4, monday + 0.5);
    item->setColor(0x00FF00);
    const QRect rect(10, 10, 60, 40);
    // Each call paints the item's current state onto a fresh white image, so nothing is left over
    // from an earlier drawing.
    auto draw = [&] {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        DrawTimeViewItem(view, p, *item, rect);
        return image;
    };
    QImage image = draw();
    // QRect's right and bottom are inclusive, here 69 and 49, so this samples pixel (66, 46):
    // inside the border and in the corner away from the top left.
    EXPECT_EQ(image.pixel(rect.right() - 3, rect.bottom() - 3), colorFromWin(0x00FF00).rgb());
    EXPECT_EQ(image.pixel(rect.topLeft()), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(rect.bottomRight()), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(rect.right() + 1, rect.bottom() + 1), qRgb(255, 255, 255));

    // The private fill replaces the item's own green, which is still set.
    item->setPrivate(true);
    image = draw();
    EXPECT_EQ(image.pixel(rect.right() - 3, rect.bottom() - 3), colorFromWin(0xF2F2F2).rgb());

    // The item is still private here, so selection takes precedence over the private fill.
    view.SetSelectedItem(item);
    image = draw();
    EXPECT_EQ(image.pixel(rect.right() - 3, rect.bottom() - 3), colorFromWin(0xFFD7D7).rgb());
}

TEST(DrawTimeViewItem, StateColourOnlyWhereItCanBeRead)
{
    // A new database's "New" state is white: on the pale item box its text
    // would vanish, so the item keeps black text. Readable colours stay.
    const struct
    {
        const char* name;
        // Windows colours keep red in the lowest byte: 0x0000FF is red and 0x800000 is navy, while
        // qRgb takes red first.
        WinColor textColor;
        bool selected;
        QRgb expected;
    } cases[] = {
        {"white on the private box", 0xFFFFFF, false, qRgb(0, 0, 0)},
        {"white on the selected box", 0xFFFFFF, true, qRgb(0, 0, 0)},
        {"pale yellow on the private box", 0xE0FFFF, false, qRgb(0, 0, 0)},
        {"red", 0x0000FF, false, qRgb(255, 0, 0)},
        {"navy", 0x800000, true, qRgb(0, 0, 128)},
    };
    const double monday = days(kMonday);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRBTimeView view;
        QFont font = view.font();
        // Large glyphs have strokes wide enough to hold pixels of the pure text colour; small text
        // could be all blended edges, and the exact comparison below would find nothing.
        font.setPixelSize(40);
        view.setFont(font);
        TRBTimeViewItem* item = view.Items().AddItem(QStringLiteral("MM"), false, monday + 0.4, monday + 0.5);
        item->setPrivate(true);
        item->setTextColor(c.textColor);
        if (c.selected)
            view.SetSelectedItem(item);
        const QRect rect(0, 0, 120, 60);
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        DrawTimeViewItem(view, p, *item, rect);
        // Painting is finished before the pixels are read.
        p.end();
        // the glyphs' full-strength pixels inside the border
        bool found = false;
        // Three pixels are skipped on each side because the border is black and would count as a
        // match in the cases that expect black text. One matching pixel ends both loops.
        for (int y = 3; y < rect.height() - 3 && !found; ++y)
            for (int x = 3; x < rect.width() - 3 && !found; ++x)
                found = image.pixel(x, y) == c.expected;
        EXPECT_TRUE(found);
    }
}

} // namespace
} // namespace vcrm
