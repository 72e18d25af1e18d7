/*
 * Converts between integer colours and QColor, and picks text colours that stand out from their
 * background. Negative integers are looked up in the application palette, the others are split
 * into bytes. ReadableTextColor relies on textReadableOn, which compares contrastRatio with a
 * fixed limit.
 */
#include "platform/util/Colors.h"
#include "platform/util/ColorContrast.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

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
    // The disabled group is named here because the current group would give ordinary text colour.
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
    // Red is the low byte: 0xF0CAA6 gives red 0xA6, green 0xCA and blue 0xF0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

WinColor colorToWin(const QColor& color)
{
    // The result is never negative, so a system colour sent through colorFromWin comes back as a
    // fixed colour that no longer follows the palette.
    const QColor rgb = color.toRgb();
    return WinColor(rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16));
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](int value) {
            const double v = value / 255.0;
            // Undoes the sRGB encoding, since luminance is a weighted sum of linear light.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    // Argument order does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool textReadableOn(const QColor& text, const QColor& background)
{
    // White on white gives 1 and fails, while 0xC0C0C0 on white gives about 1.8 and passes.
    constexpr double kLeastTextContrast = 1.5;
    return contrastRatio(text, background) >= kLeastTextContrast;
}

QColor ReadableTextColor(const QColor& Wanted, const QColor& Background)
{
    if (textReadableOn(Wanted, Background))
        return Wanted;
    // A tie goes to black. On 0x808080 black reaches about 5.3 and white about 3.9, so black is
    // taken.
    return contrastRatio(Qt::black, Background) >= contrastRatio(Qt::white, Background) ? QColor(Qt::black)
                                                                                         : QColor(Qt::white);
}

} // namespace vcrm
