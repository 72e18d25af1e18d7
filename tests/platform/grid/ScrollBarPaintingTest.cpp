// The program paints scroll bars in bands (installed for every test as the
// program body installs it): the user sees the bar the style paints in one go,
// whatever its length, position, state and pixel ratio. Only the smoothing of
// a line's edge may differ where a band cuts the line (the raster engine
// smooths a clipped line on another path); a bar too short for bands is the
// very same picture.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

QImage paintBar(const QStyle& style, QScrollBar& bar, QStyle::SubControl active, qreal ratio)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = active;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    if (active != QStyle::SC_None)
        option.state |= QStyle::State_Sunken | QStyle::State_MouseOver;
    QImage image((QSizeF(bar.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
    return image;
}

struct Difference
{
    int pixels = 0;  // differing
    int largest = 0; // channel step
    int unpainted = 0;
};

Difference compare(const QImage& banded, const QImage& once)
{
    Difference d;
    for (int y = 0; y < once.height(); ++y) {
        for (int x = 0; x < once.width(); ++x) {
            const QRgb a = banded.pixel(x, y);
            const QRgb b = once.pixel(x, y);
            if (a == QColor(Qt::magenta).rgba() && b != a)
                ++d.unpainted;
            if (a == b)
                continue;
            ++d.pixels;
            d.largest = std::max({d.largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return d;
}

TEST(ScrollBarPainting, BandsPaintTheBarOnePaintWouldPaint)
{
    const auto* program = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(program, nullptr) << "the program's scroll bar painting is installed";
    // the style the bands are cut from, painting in one go
    const std::unique_ptr<QStyle> whole(QStyleFactory::create(program->baseStyle()->name()));
    ASSERT_NE(whole, nullptr);
    struct Case
    {
        Qt::Orientation orientation;
        QSize size;
        int value; // of 0..1000
        QStyle::SubControl active;
        qreal ratio;
        bool banded;
    };
    const Case cases[] = {
        {Qt::Vertical, {16, 700}, 0, QStyle::SC_None, 1, true},
        {Qt::Vertical, {16, 701}, 1000, QStyle::SC_None, 1, true},
        {Qt::Vertical, {16, 333}, 517, QStyle::SC_ScrollBarSlider, 1, true},
        {Qt::Vertical, {16, 450}, 250, QStyle::SC_ScrollBarAddLine, 2, true},
        {Qt::Vertical, {16, 91}, 500, QStyle::SC_None, 1.5, true},
        {Qt::Vertical, {16, 40}, 500, QStyle::SC_None, 1, false},
        {Qt::Horizontal, {900, 16}, 700, QStyle::SC_ScrollBarSubPage, 1, true},
        {Qt::Horizontal, {244, 14}, 0, QStyle::SC_ScrollBarAddLine, 2, true},
        {Qt::Horizontal, {91, 16}, 1000, QStyle::SC_None, 1.5, true},
        {Qt::Horizontal, {60, 16}, 300, QStyle::SC_None, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " at " << c.value << ", ratio "
                                        << c.ratio);
        QScrollBar bar(c.orientation);
        bar.setRange(0, 1000);
        bar.setPageStep(40);
        bar.setValue(c.value);
        bar.resize(c.size);
        bar.ensurePolished();
        const QImage banded = paintBar(*program, bar, c.active, c.ratio);
        whole->polish(&bar);
        const QImage once = paintBar(*whole, bar, c.active, c.ratio);
        const Difference d = compare(banded, once);
        EXPECT_EQ(d.unpainted, 0) << "every band painted";
        if (!c.banded) {
            EXPECT_EQ(d.pixels, 0);
            continue;
        }
        // edges of lines only: a few pixels in a hundred, none far off
        EXPECT_LE(d.pixels * 100, once.width() * once.height() * 8) << d.pixels;
        EXPECT_LE(d.largest, 64);
    }
}

} // namespace
