// What the day planner paints, read back from rendered pixels.
#include "TimeViewTestSupport.h"

#include "controls/TImageList.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using test::dayOf;
using test::hm;

// Renders a TRBTimeView into an image and compares single pixels with the expected colours. The
// places to look at come from the view's own geometry, mostly GetItemRect and TimeToY, so the
// tests follow the layout instead of fixed coordinates. Options, items and scroll position are set
// first, since an image shows only the state at the moment of rendering. Where the owner draws,
// the OnDrawItem callback records which items and rectangles it was handed.
const double kMonday = dayOf(2024, 3, 4);

// Only the viewport is grabbed, so image coordinates equal those of GetItemRect and TimeToY as
// long as one logical pixel is one image pixel.
QImage render(TRBTimeView& view)
{
    return view.viewport()->grab().toImage();
}

// Brings a WinColor into the form QImage::pixel returns, with full opacity, so that the two can be
// compared directly.
QRgb rgbOf(WinColor color)
{
    return colorFromWin(color).rgb();
}

TEST(TimeViewPaint, DayBackgroundsAndItems)
{
    TRBTimeView view;
    view.setColor(0xD9E5E9);
    view.setWorkingHoursColor(0xF3F7F8);
    view.setTimeSelectionColor(0xE6BFB3);
    view.setItemSelectionColor(0xC05B3F);
    test::showPlainView(view, kMonday, 2, QSize(460, 1000));
    view.GetDay(0).SetWorkDay(true);
    view.SetTimeSelection(kMonday + 1 + hm(2, 0), kMonday + 1 + hm(3, 0));
    // The captions are empty so that no text covers the centre of an item, where its colour is
    // read.
    TRBTimeViewItem* plain = view.Items().AddItem(QString(), false, kMonday + hm(12, 0), kMonday + hm(13, 0));
    plain->setColor(0x00FF00);
    TRBTimeViewItem* selected = view.Items().AddItem(QString(), false, kMonday + hm(15, 0), kMonday + hm(16, 0));
    selected->setColor(0x0000FF);
    view.SetSelectedItem(selected);

    const QImage image = render(view);
    const TRBTimeviewDay& monday = view.GetDay(0);
    const TRBTimeviewDay& tuesday = view.GetDay(1);
    // Near the right edge of the day, away from the gap on its left. The 5 pixels added to the
    // heights below keep the samples off the hour lines.
    const int x0 = monday.Left() + monday.Width() - 4;
    EXPECT_EQ(image.pixel(x0, view.TimeToY(1, hm(10, 0)) + 5), rgbOf(0xF3F7F8)) << "working hours";
    EXPECT_EQ(image.pixel(x0, view.TimeToY(1, hm(4, 0)) + 5), rgbOf(0xD9E5E9)) << "outside working hours";
    EXPECT_EQ(image.pixel(tuesday.Left() + 20, view.TimeToY(1, hm(2, 30)) + 5), rgbOf(0xE6BFB3)) << "time selection";
    EXPECT_EQ(image.pixel(view.GetItemRect(monday, *plain).center()), rgbOf(0x00FF00));
    const QRect s = view.GetItemRect(monday, *selected);
    EXPECT_EQ(image.pixel(s.center()), rgbOf(0x0000FF));
    EXPECT_EQ(image.pixel(s.center().x(), s.top() - 2), rgbOf(0xC05B3F)) << "selection bar above";
    EXPECT_EQ(image.pixel(s.right(), s.center().y()), qRgb(0, 0, 0)) << "outline";
    // The item's span is marked in the day's gap.
    EXPECT_EQ(image.pixel(monday.Left() + 2, s.center().y()), rgbOf(view.daysGapCoverColor()));
    // The sample 30 pixels higher falls into the free time between 13:00 and 15:00, where the gap
    // must show its plain colour.
    EXPECT_EQ(image.pixel(monday.Left() + 2, s.top() - 30), rgbOf(view.daysGapColor()));
}

TEST(TimeViewPaint, OwnerDrawsItemsInTheirRectangles)
{
    TRBTimeView view;
    test::showPlainView(view, kMonday);
    TRBTimeViewItem* item = view.Items().AddItem(QStringLiteral("x"), false, kMonday + hm(9, 0), kMonday + hm(10, 0));
    view.setCustomDrawOptions(cdoItems);
    QList<QRect> drawn;
    view.events().OnDrawItem = [&](TRBTimeView&, QPainter& p, TRBTimeViewItem& i, const QRect& r) {
        EXPECT_EQ(&i, item);
        drawn.append(r);
        p.fillRect(r, Qt::magenta);
    };
    const QImage image = render(view);
    // One painting calls the handler once for the item, with the same rectangle that GetItemRect
    // reports.
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_EQ(drawn.first(), view.GetItemRect(view.GetDay(0), *item));
    // Magenta at the centre shows that the painter uses the viewport's coordinates and that
    // nothing is painted over the owner's drawing.
    EXPECT_EQ(image.pixel(drawn.first().center()), QColor(Qt::magenta).rgb());
}

TEST(TimeViewPaint, OwnerDrawsOnlyTheItemsInSight)
{
    TRBTimeView view;
    test::showPlainView(view, kMonday, 1, QSize(460, 300));
    view.setCustomDrawOptions(cdoItems);
    // The view is 300 pixels high at 40 pixels an hour and starts at 10:00. The item ending at
    // 10:05 reaches only about 3 pixels into sight and must still be drawn, while 22:00 is 480
    // pixels below the top.
    const struct { int data; double from; double to; bool drawn; } items[] = {
        {1, hm(1, 0), hm(2, 0), false},  // above the visible hours
        {2, hm(9, 0), hm(10, 5), true},  // its end shows
        {3, hm(10, 30), hm(11, 0), true},
        {4, hm(22, 0), hm(23, 0), false}, // below them
    };
    for (const auto& i : items)
        view.Items().Add(QString(), false, kMonday + i.from, kMonday + i.to, i.data);
    view.ScrollToTime(hm(10, 0));
    QList<int> drawn;
    view.events().OnDrawItem = [&](TRBTimeView&, QPainter&, TRBTimeViewItem& i, const QRect&) { drawn.append(i.data()); };
    // The image is not needed; rendering is what makes the callbacks run.
    render(view);
    for (const auto& i : items) {
        SCOPED_TRACE(i.data);
        EXPECT_EQ(drawn.contains(i.data), i.drawn);
    }
    // Printing the whole height draws all of them.
    drawn.clear();
    // High enough for the whole time area, so all four items are in sight once the position is
    // back at 0.
    view.resize(460, view.viewGeometry().timeAreaTop() + view.timeAreaHeight() + 4);
    view.setVScrollPosition(0);
    QImage page(view.size(), QImage::Format_RGB32);
    view.render(&page);
    // The size also rules out an item being drawn twice in one pass.
    EXPECT_EQ(drawn.size(), 4);
}

TEST(TimeViewPaint, ReminderAndPrivateImagesBesideTheText)
{
    TRBTimeView view;
    test::showPlainView(view, kMonday);
    TImageList images(8, 8);
    QPixmap red(8, 8);
    red.fill(Qt::red);
    QPixmap green(8, 8);
    green.fill(Qt::green);
    // The order of adding gives red index 0 and green index 1, as used below.
    images.add(red);
    images.add(green);
    view.setImages(&images);
    view.setReminderImageIndex(0);
    view.setPrivateImageIndex(1);
    TRBTimeViewItem* item = view.Items().AddItem(QString(), false, kMonday + hm(9, 0), kMonday + hm(10, 0));
    item->SetReminder(true);
    item->setPrivate(true);
    const QRect r = view.GetItemRect(view.GetDay(0), *item);
    // Three pixels inside an image that starts one pixel right of the item's own gap strip.
    const int x = r.left() + view.daysGapWidth() + 1 + 3;
    const QImage image = render(view);
    EXPECT_EQ(image.pixel(x, r.top() + 2 + 3), QColor(Qt::red).rgb());
    // The second image follows the first after its 8 pixels and one of space. It starts 11 pixels
    // below the item's top and is read at 14.
    EXPECT_EQ(image.pixel(x, r.top() + 2 + 8 + 1 + 3), QColor(Qt::green).rgb());

    item->SetReminder(false);
    const QImage without = render(view);
    EXPECT_EQ(without.pixel(x, r.top() + 2 + 3), QColor(Qt::green).rgb()); // the private image moves up
}

TEST(TimeViewPaint, MarksTellOfItemsOutsideTheVisibleHours)
{
    TRBTimeView view;
    test::showPlainView(view, kMonday, 1, QSize(460, 300));
    view.Items().AddItem(QString(), false, kMonday + hm(1, 0), kMonday + hm(2, 0));
    view.Items().AddItem(QString(), false, kMonday + hm(22, 0), kMonday + hm(23, 0));
    view.ScrollToTime(hm(10, 0));
    const QImage image = render(view);
    const QPixmap above = view.itemsAboveMark();
    const QPixmap below = view.itemsBelowMark();
    ASSERT_EQ(above.size(), QSize(20, 8));
    // The marks end at the ruler's right edge, so this is their leftmost column. The upper one is
    // read in its top row just under the captions, the lower one in the last row of the viewport.
    const int x = view.rulerWidth() - above.width();
    EXPECT_EQ(image.pixel(x, view.captionHeight()), QColor(Qt::yellow).rgb());
    EXPECT_EQ(image.pixel(x, view.viewport()->height() - 1), QColor(Qt::yellow).rgb());

    view.setOptions(view.options() & ~TRBTVOptions(tvoItemsAboveMark | tvoItemsBelowMark));
    const QImage plain = render(view);
    EXPECT_NE(plain.pixel(x, view.captionHeight()), QColor(Qt::yellow).rgb());
}

// The hour labels of the ruler fit it at the program's ruler widths: both
// digits of "10" show (two separate runs of ink columns left of the minutes),
// none cut off at the ruler's left edge.
TEST(TimeViewPaint, RulerHoursFitTheProgramsRulerWidths)
{
    for (const int rulerWidth : {45, 50}) {
        for (const TRBTVRulerMarkMinutes marks : {TRBTVRulerMarkMinutes::rmm15Minutes, TRBTVRulerMarkMinutes::rmm30Minutes}) {
            SCOPED_TRACE(testing::Message() << rulerWidth << " pixels, " << rulerMarkMinutesValue(marks) << " minutes");
            TRBTimeView view;
            // The marks for hidden items are switched off because they are painted over the ruler,
            // where they could disturb the search for digits.
            view.setOptions(view.options() & ~TRBTVOptions(tvoAutoTimeScaleAdjust | tvoItemsAboveMark | tvoItemsBelowMark));
            view.setRulerWidth(rulerWidth);
            view.setRulerMarkMinutes(marks);
            // On white, anything dark is text or a line.
            view.setRulerColor(WinColors::White);
            test::showPlainView(view, kMonday, 1, QSize(300, 700));
            view.ScrollToTime(hm(8, 0));
            const QImage image = render(view);
            // Leaves out the right part of the ruler, where the minutes stand, with the width of
            // two wide letters as a generous estimate.
            const int minutesLeft = rulerWidth - QFontMetrics(view.rulerFont()).horizontalAdvance(QStringLiteral("MM")) - 4;
            const int top = view.TimeToY(1, hm(10, 0)) + 2;
            // The strip runs from 2 pixels below the 10:00 line to 2 pixels short of the second
            // mark after it, so neither line counts as ink.
            const int bottom = top + 2 * view.rulerMarkHeight() - 4;
            // A column counts as inked when one pixel in the strip is darker than 160. Paler edges
            // of smoothed letters are ignored, which keeps the digits apart.
            const auto inkIn = [&](int x) {
                for (int y = top; y < bottom; ++y)
                    if (qGray(image.pixel(x, y)) < 160)
                        return true;
                return false;
            };
            int runs = 0;
            bool previous = false;
            for (int x = 0; x < minutesLeft; ++x) {
                const bool ink = inkIn(x);
                // Counts a run where ink begins after an empty column: ink in columns 8 to 10 and
                // 14 to 19 gives 2.
                runs += ink && !previous ? 1 : 0;
                previous = ink;
            }
            EXPECT_EQ(runs, 2) << "the two digits of 10";
            EXPECT_FALSE(inkIn(0) || inkIn(1)) << "nothing cut at the left edge";
        }
    }
}

TEST(TimeViewPaint, AViewAsHighAsItsDayPrintsTheWholeDay)
{
    // Printing makes the view as high as its captions plus its scroll range:
    // then nothing scrolls and the late evening is painted too.
    TRBTimeView view;
    test::showPlainView(view, kMonday, 1, QSize(460, 300));
    TRBTimeViewItem* late = view.Items().AddItem(QString(), false, kMonday + hm(22, 0), kMonday + hm(23, 0));
    late->setColor(0x00FFFF);
    view.ScrollToTime(hm(8, 0));
    // Read before the resize, because the scroll range drops to 0 as soon as the whole day fits.
    const int fullHeight = view.captionHeight() + view.GetTopSpace() + view.vScrollRange();
    view.resize(460, fullHeight);
    QCoreApplication::processEvents();
    // The view stood at 8:00 before, so growing must also take back the old offset, or the picture
    // would start in the morning.
    EXPECT_EQ(view.scrollOffset(), 0);
    const QImage image = render(view);
    EXPECT_EQ(image.height(), fullHeight);
    EXPECT_EQ(image.pixel(view.GetItemRect(view.GetDay(0), *late).center()), rgbOf(0x00FFFF));
}

} // namespace
} // namespace vcrm
