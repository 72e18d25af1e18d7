#pragma once

#include "platform/util/Colors.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

class QCursor;
class QFont;
class QFontMetrics;
class QPainter;
class QSize;

namespace vcrm {

// Painting helpers shared by the own controls: they reproduce the platform's
// GDI primitives (DrawText formats, Rectangle, gradient bands, focus
// rectangles) on QPainter, so every control paints the way the forms expect.

// The DrawText format bits the controls use (same values as the platform's).
namespace TextFormat {
inline constexpr unsigned Left = 0x0;
inline constexpr unsigned Center = 0x1;
inline constexpr unsigned Right = 0x2;
inline constexpr unsigned VCenter = 0x4; // with SingleLine only
inline constexpr unsigned Bottom = 0x8;  // with SingleLine only
inline constexpr unsigned WordBreak = 0x10;
inline constexpr unsigned SingleLine = 0x20;
inline constexpr unsigned ExpandTabs = 0x40;
inline constexpr unsigned NoPrefix = 0x800;
inline constexpr unsigned EndEllipsis = 0x8000; // last visible line cut with "..."
inline constexpr unsigned RtlReading = 0x20000;
} // namespace TextFormat

// The Qt flags for a DrawText format (alignment, wrapping, mnemonics, tabs).
int qtTextFlags(unsigned format);

// DT_CALCRECT: the rectangle the text needs, starting at r's top-left; with
// WordBreak the width is limited to r's width.
QRect calcTextRect(const QFontMetrics& metrics, const QRect& r, const QString& text, unsigned format);

// DrawText into r in the painter's current font and pen. With EndEllipsis the
// text is cut to the lines that fit r's height and the last one ends in "...".
void drawText(QPainter& painter, const QRect& r, const QString& text, unsigned format);

// The text that fits a box: wrapped at words when `wordWrap` (else one line),
// only the lines that fit `height`, the last one cut with an ellipsis when
// anything was left out. Lines are joined with '\n'.
QString elideText(const QFont& font, const QString& text, int width, int height, bool wordWrap);

// The font made smaller, step by step, until `sample` fits `width` pixels,
// but never below `smallest` (its size, points or pixels as the font uses).
// A font the sample already fits comes back unchanged.
QFont fontFittingWidth(QFont font, const QString& sample, int width, const QFont& smallest);

// What a caption is measured as: an empty caption, or a lone "&" while the
// access key is shown, still takes one line's height.
QString captionForMeasuring(const QString& caption, bool showAccelChar);

// The text for Qt's button under a caption: Qt registers an access key from
// every '&', so a caption drawn literally gets its '&' doubled.
QString buttonText(const QString& caption, bool showAccelChar);

// The platform's Rectangle: a 1-pixel frame in `pen` on the outermost pixels
// of r (r.right()/r.bottom() included), filled with `brush` unless it is invalid.
void drawRectangle(QPainter& painter, const QRect& r, const QColor& pen, const QColor& brush = QColor());

// A dotted 1-pixel focus frame on the outermost pixels of r; `phase` 1 sets
// the pixels that phase 0 leaves out (two calls give a two-colour frame).
void drawFocusRect(QPainter& painter, const QRect& r, const QColor& color, int phase = 0);

// One band of a gradient fill: [start, end) along the gradient direction.
struct GradientBand
{
    int start = 0;
    int end = 0;
    QRgb color = 0;
};

// The bands of the platform's gradient fill over `extent` pixels from colour
// s to colour e: at most 256 bands, channel values spread with MulDiv. A
// one-pixel extent takes the start colour (the spread divides by N - 1).
// Equal colours give one band over the whole extent; no extent gives none.
std::vector<GradientBand> gradientBands(int extent, QRgb s, QRgb e);

// Fills r with the gradient from `start` to `end` (Windows colour values),
// top to bottom (Qt::Vertical) or left to right (Qt::Horizontal).
void fillGradient(QPainter& painter, const QRect& r, WinColor start, WinColor end, Qt::Orientation direction);

// The dialog-unit base of a font: the average width of the 52 letters A-Z,
// a-z and their line height.
QSize averageCharSize(const QFontMetrics& metrics);

// Numbered cursor slots. 0 is the default cursor, negative numbers are the
// platform's standard cursors, positive numbers are slots the main window
// fills at start-up (4 HandPoint, 5 WebHandPoint, 6 ReportHandPoint,
// 7 MailHandPoint). An empty slot gives the pointing hand for 4 to 7, else
// the arrow.
namespace CursorSlot {
inline constexpr int Default = 0;
inline constexpr int Arrow = -2;
inline constexpr int IBeam = -4;
inline constexpr int SizeNS = -7;
inline constexpr int SizeWE = -9;
inline constexpr int HourGlass = -11;
inline constexpr int HandPointStd = -21;
inline constexpr int HandPoint = 4;
inline constexpr int WebHandPoint = 5;
inline constexpr int ReportHandPoint = 6;
inline constexpr int MailHandPoint = 7;
} // namespace CursorSlot

void registerCursor(int slot, const QCursor& cursor);
QCursor cursorFromSlot(int slot);

} // namespace vcrm
