#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace vcrm {

namespace {

// The raster engine keeps a fill or line of fewer than 96 spans on the painting thread.
constexpr int kBandPixels = 90;

class BandedScrollBarStyle : public QProxyStyle
{
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const qreal ratio = painter->device() ? std::max<qreal>(1, painter->device()->devicePixelRatio()) : 1;
        const int band = std::max(1, int(kBandPixels / ratio));
        const QRect area = option->rect;
        // the bands go along the bar: a fill has a span per scan line, a line
        // along the bar a span per pixel
        const bool vertical = area.height() >= area.width();
        const int length = vertical ? area.height() : area.width();
        // a transformed painter's bands would not be its pixels
        if (control != CC_ScrollBar || length <= band || painter->transform().isRotating()
            || painter->transform().isScaling()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        for (int start = 0; start < length; start += band) {
            const int size = std::min(band, length - start);
            painter->save();
            painter->setClipRect(vertical ? QRect(area.left(), area.top() + start, area.width(), size)
                                          : QRect(area.left() + start, area.top(), size, area.height()),
                                 Qt::IntersectClip);
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            painter->restore();
        }
    }
};

} // namespace

void installScrollBarPainting()
{
    QApplication::setStyle(new BandedScrollBarStyle);
}

} // namespace vcrm
