#pragma once

#include "platform/util/Colors.h"

#include <QImage>
#include <QTest>
#include <QWidget>

namespace vcrm::test {

// Shows a window and waits until it is the active one, so focus, default
// buttons and window shortcuts behave as for a user.
inline bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

inline QImage render(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// As a plain 8-bit colour, comparable with any QColor through rgb().
inline QRgb pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000;
}

inline bool containsColor(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color.rgb() & 0xFFFFFF))
                return true;
    return false;
}

} // namespace vcrm::test
