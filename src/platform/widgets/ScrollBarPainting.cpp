#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QProxyStyle>

#include <algorithm>

namespace vcrm {

namespace {

// The raster engine keeps a fill of fewer than 96 scan lines on the painting thread.
constexpr int kBandScanLines = 90;

class BandedScrollBarStyle : public QProxyStyle
{
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const qreal ratio = painter->device() ? std::max<qreal>(1, painter->device()->devicePixelRatio()) : 1;
        const int band = std::max(1, int(kBandScanLines / ratio));
        const QRect area = option->rect;
        // a transformed painter's bands would not be its scan lines
        if (control != CC_ScrollBar || area.height() <= band || painter->transform().isRotating()
            || painter->transform().isScaling()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        for (int top = area.top(); top <= area.bottom(); top += band) {
            painter->save();
            painter->setClipRect(QRect(area.left(), top, area.width(), std::min(band, area.bottom() + 1 - top)),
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
