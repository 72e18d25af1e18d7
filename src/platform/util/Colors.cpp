#include "platform/util/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace vcrm {

namespace {

QColor systemColor(WinColor value)
{
    const QPalette palette = QGuiApplication::palette();
    switch (value) {
    case WinColors::BtnFace: return palette.color(QPalette::Button);
    case WinColors::BtnText: return palette.color(QPalette::ButtonText);
    case WinColors::Window: return palette.color(QPalette::Base);
    case WinColors::WindowText: return palette.color(QPalette::WindowText);
    case WinColors::Highlight: return palette.color(QPalette::Highlight);
    case WinColors::HighlightText: return palette.color(QPalette::HighlightedText);
    case WinColors::GrayText: return palette.color(QPalette::Disabled, QPalette::Text);
    case WinColors::BtnShadow: return palette.color(QPalette::Dark);
    case WinColors::BtnHighlight: return palette.color(QPalette::Light);
    case WinColors::InfoBk: return palette.color(QPalette::ToolTipBase);
    default: return QColor(Qt::black);
    }
}

} // namespace

QColor colorFromWin(WinColor value)
{
    if (value < 0)
        return systemColor(value);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

WinColor colorToWin(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return WinColor(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

} // namespace vcrm
