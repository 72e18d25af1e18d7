/*
 * Tests the drawing helpers shared by the controls: gradient bands, text elision, caption
 * measuring, cursor slots and active font styles. Text expectations are computed from the metrics
 * of the same font that is passed to the helper, so they hold whatever font is installed. Gradient
 * colours come in two byte orders: gradientBands is given QRgb values, while fillGradient is given
 * Windows colours with blue in the high byte.
 */
#include "controls/ControlTypes.h"
#include "controls/PaintUtils.h"

#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

// One input for gradientBands with the expected number of bands and the narrowest and widest band
// allowed. Zero bands means nothing is to be drawn, and the widths are then not looked at.
struct BandCase
{
    const char* name;
    int extent;
    QRgb start, end;
    size_t bands;
    int minWidth, maxWidth;
};

// The count is capped at 256 and at the number of pixels. With 300 pixels, 256 bands leave 44
// pixels over, so 44 bands are two pixels wide and the other 212 one pixel.
const BandCase kBandCases[] = {
    {"tall rectangle: 256 bands of one or two pixels", 300, qRgb(255, 255, 255), qRgb(0xB3, 0xBF, 0xE6), 256, 1, 2},
    {"short rectangle: one band per pixel", 10, qRgb(0, 0, 0), qRgb(200, 100, 50), 10, 1, 1},
    {"one pixel: one band, no division by zero", 1, qRgb(10, 20, 30), qRgb(200, 100, 50), 1, 1, 1},
    {"equal colours: one solid fill", 300, qRgb(1, 2, 3), qRgb(1, 2, 3), 1, 300, 300},
    {"no extent: nothing drawn", 0, qRgb(0, 0, 0), qRgb(255, 255, 255), 0, 0, 0},
    {"negative extent: nothing drawn", -5, qRgb(0, 0, 0), qRgb(255, 255, 255), 0, 0, 0},
};

TEST(GradientBands, CoverTheExtentInOrderFromStartToEndColour)
{
    for (const BandCase& c : kBandCases) {
        SCOPED_TRACE(c.name);
        const std::vector<GradientBand> bands = gradientBands(c.extent, c.start, c.end);
        ASSERT_EQ(bands.size(), c.bands);
        if (bands.empty())
            continue;
        // Bands are half-open: each must start exactly where the one before ended, so there is
        // neither a gap nor an overlap, and the last must end at the extent.
        int position = 0;
        for (const GradientBand& band : bands) {
            EXPECT_EQ(band.start, position);
            EXPECT_GE(band.end - band.start, c.minWidth);
            EXPECT_LE(band.end - band.start, c.maxWidth);
            position = band.end;
        }
        EXPECT_EQ(position, c.extent);
        // The mask drops the alpha byte, so only red, green and blue are compared.
        EXPECT_EQ(bands.front().color & 0xFFFFFF, c.start & 0xFFFFFF);
        // A single band carries the start colour alone. In the one pixel case that is (10, 20,
        // 30), and the end colour (200, 100, 50) never appears.
        if (bands.size() > 1) {
            EXPECT_EQ(bands.back().color & 0xFFFFFF, c.end & 0xFFFFFF);
        }
    }
}

TEST(GradientBands, FillPaintsWindowsColoursTopToBottom)
{
    QImage image(4, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    fillGradient(painter, QRect(0, 0, 4, 40), WinColors::White, 0xE6BFB3, Qt::Vertical);
    fillGradient(painter, QRect(0, 50, 4, 1), 0x0000FF, 0xFF0000, Qt::Vertical); // outside: clipped
    // The painter has to finish before the image's pixels are read.
    painter.end();
    // Forty rows are fewer than 256, so each row is its own band, and the first and last rows show
    // the exact end colours.
    EXPECT_EQ(QColor(image.pixel(2, 0)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(image.pixel(2, 39)), QColor(0xB3, 0xBF, 0xE6)); // $E6BFB3: blue in the high byte
}

TEST(ElideText, CutsTheLastVisibleLineWithAnEllipsis)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    // Exactly three words wide, so the ten-word text cannot fit on two lines and has to be cut.
    const int width = metrics.horizontalAdvance(QStringLiteral("alpha beta gamma"));

    EXPECT_EQ(elideText(font, QStringLiteral("short"), 500, metrics.height(), true), QStringLiteral("short"));

    const QString twoLines = elideText(font, text, width, metrics.height() * 2, true);
    const QStringList lines = twoLines.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QLatin1String("...")));
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), width);

    // A height of 1 is less than one line of text, yet one line must still come back instead of an
    // empty string.
    const QString oneLine = elideText(font, text, width, 1, false);
    EXPECT_FALSE(oneLine.contains(QLatin1Char('\n')));
    EXPECT_TRUE(oneLine.endsWith(QLatin1String("...")));
    EXPECT_LE(metrics.horizontalAdvance(oneLine), width);

    // An explicit line break that leaves a short last line still shows the cut.
    const QString broken = elideText(font, QStringLiteral("a\nb\nc"), 500, metrics.height() * 2, true);
    EXPECT_EQ(broken, QStringLiteral("a\nb..."));
}

TEST(ElideText, KeepsTheLongestStartThatFitsWithTheEllipsis)
{
    const QFont font;
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("Call customer number 4711 about the offer");
    const int dots = metrics.horizontalAdvance(QStringLiteral("..."));
    // The widths cover the edges: one pixel too narrow for the dots alone, exactly the dots,
    // barely more, and one pixel short of the whole text, which must therefore still be cut.
    for (const int width : {dots - 1, dots, dots + 3, 40, 77, 120, metrics.horizontalAdvance(text) - 1}) {
        SCOPED_TRACE(width);
        const QString cut = elideText(font, text, width, metrics.height(), false);
        ASSERT_TRUE(cut.endsWith(QLatin1String("...")));
        const QString start = cut.chopped(3);
        ASSERT_TRUE(text.startsWith(start));
        // When not even one character fits, the dots are returned by themselves, and for a width
        // of dots - 1 they are wider than allowed. The limit therefore applies only if some text
        // was kept.
        if (!start.isEmpty()) {
            EXPECT_LE(metrics.horizontalAdvance(cut), width);
        }
        // one character more would not have fitted
        EXPECT_GT(metrics.horizontalAdvance(text.left(start.size() + 1) + QStringLiteral("...")), width);
    }
}

TEST(Captions, EmptyOrLoneAccessMarkIsMeasuredAsABlank)
{
    // With accel set, "&" marks the access key and is not drawn, so a lone one would measure as
    // nothing; a blank stands in for it to keep a normal text size.
    struct Case { const char* name; QString caption; bool accel; QString measured; };
    const Case cases[] = {
        {"empty", QString(), false, QStringLiteral(" ")},
        {"lone & shown as access key", QStringLiteral("&"), true, QStringLiteral(" ")},
        {"lone & drawn literally", QStringLiteral("&"), false, QStringLiteral("&")},
        {"ordinary", QStringLiteral("&Yes"), true, QStringLiteral("&Yes")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(captionForMeasuring(c.caption, c.accel), c.measured);
    }
    // Qt buttons read a single "&" as an access key mark, so a literal one has to be doubled to be
    // shown.
    EXPECT_EQ(buttonText(QStringLiteral("A&B"), false), QStringLiteral("A&&B"));
    EXPECT_EQ(buttonText(QStringLiteral("A&B"), true), QStringLiteral("A&B"));
}

TEST(CursorSlots, RegisteredSlotsWinOverTheFallbacks)
{
    EXPECT_EQ(cursorFromSlot(CursorSlot::Default).shape(), Qt::ArrowCursor);
    EXPECT_EQ(cursorFromSlot(CursorSlot::MailHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(cursorFromSlot(CursorSlot::SizeWE).shape(), Qt::SizeHorCursor);
    // Slot 42 is registered here, unlike the slots above, which this test looks up without
    // registering anything.
    registerCursor(42, QCursor(Qt::CrossCursor));
    EXPECT_EQ(cursorFromSlot(42).shape(), Qt::CrossCursor);
}

TEST(ActiveStyle, TakesOnlyTheChosenMembers)
{
    WebFont normal{QFont(QStringLiteral("Sans"), 9), WinColors::WindowText};
    WebFont active{QFont(QStringLiteral("Serif"), 14, QFont::Bold), 0xB0602A};
    // With the colour flag alone, the size, family and bold of the active font must be ignored, so
    // the whole font still equals the normal one.
    const WebFont colourOnly = applyActiveStyle(normal, active, ControlTypes::asFontColor);
    EXPECT_EQ(colourOnly.color, 0xB0602A);
    EXPECT_EQ(colourOnly.font, normal.font);
    const WebFont all = applyActiveStyle(normal, active, ControlTypes::asFontColor | ControlTypes::asFontSize |
                                                            ControlTypes::asFontName | ControlTypes::asFontStyle);
    EXPECT_EQ(all.font.pointSize(), 14);
    // QFont::family returns the requested name, so this holds even where no such font is
    // installed.
    EXPECT_EQ(all.font.family(), active.font.family());
    EXPECT_TRUE(all.font.bold());
}

} // namespace
} // namespace vcrm
