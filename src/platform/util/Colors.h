#pragma once

#include <QColor>

namespace vcrm {

// Colours are stored the Windows way: an integer $00BBGGRR (blue in the high
// byte). Negative values are the platform's system colours; we map the few the
// controls use to the palette and everything else to black.
using WinColor = qint32;

namespace WinColors {
inline constexpr WinColor Black = 0x000000;
inline constexpr WinColor White = 0xFFFFFF;
inline constexpr WinColor Red = 0x0000FF;
inline constexpr WinColor Green = 0x008000;
inline constexpr WinColor Blue = 0xFF0000;
inline constexpr WinColor Navy = 0x800000;
inline constexpr WinColor Gray = 0x808080;
inline constexpr WinColor Silver = 0xC0C0C0;
inline constexpr WinColor Maroon = 0x000080;
inline constexpr WinColor Yellow = 0x00FFFF;
inline constexpr WinColor Lime = 0x00FF00;
inline constexpr WinColor Aqua = 0xFFFF00;
inline constexpr WinColor Fuchsia = 0xFF00FF;
inline constexpr WinColor SkyBlue = 0xF0CAA6;
// System colours (the high bit set plus the system colour index).
inline constexpr WinColor BtnFace = qint32(0x8000000F);
inline constexpr WinColor BtnText = qint32(0x80000012);
inline constexpr WinColor Window = qint32(0x80000005);
inline constexpr WinColor WindowText = qint32(0x80000008);
inline constexpr WinColor Highlight = qint32(0x8000000D);
inline constexpr WinColor HighlightText = qint32(0x8000000E);
inline constexpr WinColor GrayText = qint32(0x80000011);
inline constexpr WinColor BtnShadow = qint32(0x80000010);
inline constexpr WinColor BtnHighlight = qint32(0x80000014);
inline constexpr WinColor InfoBk = qint32(0x80000018);
} // namespace WinColors

QColor colorFromWin(WinColor value);
// A QColor back to $00BBGGRR (alpha dropped).
WinColor colorToWin(const QColor& color);

} // namespace vcrm
