/*
 * Paints text, frames and gradients by the platform's rules and keeps the table of numbered
 * cursors. Text measuring and text painting both go through qtTextFlags, so a rectangle from
 * calcTextRect follows the same reading of the format bits as drawText. For text with an ellipsis,
 * drawText first has elideText break and cut the lines and then paints the finished lines without
 * wrapping. Gradients are split the same way: gradientBands only calculates, fillGradient paints.
 * The cursor table is shared by the whole process, and a registered cursor takes effect for
 * lookups made after it.
 */
#include "controls/PaintUtils.h"

#include "platform/util/MathUtil.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace vcrm {

namespace {

constexpr int kUnbounded = 1 << 20; // "as wide as it likes" for measuring
const QString kEllipsis = QStringLiteral("...");

// The longest start of s that fits `width` with the ellipsis after it (none
// of it when nothing fits). The width grows with every character, so the
// length is found by halving rather than by measuring each shorter start.
QString cutWithEllipsis(const QFontMetrics& metrics, const QString& s, int width)
{
    const auto fits = [&](qsizetype length) { return metrics.horizontalAdvance(s.left(length) + kEllipsis) <= width; };
    // Tried first because a caller also cuts when more text follows: a start that fits whole still
    // gets the ellipsis.
    if (fits(s.size()))
        return s + kEllipsis;
    // Length 0 is never measured, so a width too small even for the ellipsis still gives "...".
    // With 10 characters of which 6 fit, the tries are 5 (fits), 7 (does not) and 6 (fits), and
    // the search stops at 6.
    qsizetype shortest = 0;      // fits, or is the empty start
    qsizetype longest = s.size(); // does not fit
    while (longest - shortest > 1) {
        const qsizetype middle = shortest + (longest - shortest) / 2;
        (fits(middle) ? shortest : longest) = middle;
    }
    return s.left(shortest) + kEllipsis;
}

} // namespace

int qtTextFlags(unsigned format)
{
    int flags = 0;
    // Right wins when both alignment bits are set, and Bottom wins over VCenter below.
    if (format & TextFormat::Right)
        flags |= Qt::AlignRight;
    else if (format & TextFormat::Center)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    if ((format & TextFormat::SingleLine) && (format & TextFormat::Bottom))
        flags |= Qt::AlignBottom;
    else if ((format & TextFormat::SingleLine) && (format & TextFormat::VCenter))
        flags |= Qt::AlignVCenter;
    else
        flags |= Qt::AlignTop;
    // SingleLine switches word wrapping off even when WordBreak is set; calcTextRect and drawText
    // test for wrapping by the same rule.
    if (format & TextFormat::SingleLine)
        flags |= Qt::TextSingleLine;
    else if (format & TextFormat::WordBreak)
        flags |= Qt::TextWordWrap;
    if (format & TextFormat::ExpandTabs)
        flags |= Qt::TextExpandTabs;
    // The sense is reversed: '&' marks an access key unless the format forbids it.
    if (!(format & TextFormat::NoPrefix))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

QRect calcTextRect(const QFontMetrics& metrics, const QRect& r, const QString& text, unsigned format)
{
    const bool wraps = (format & TextFormat::WordBreak) && !(format & TextFormat::SingleLine);
    // The height is never limited, so the result can be taller than r. A width of zero or less
    // counts as one pixel when wrapping.
    const QRect bounds(r.left(), r.top(), wraps ? std::max(r.width(), 1) : kUnbounded, kUnbounded);
    // Alignment does not change the size, only where Qt would put it.
    const int flags = qtTextFlags(format & ~(TextFormat::Center | TextFormat::Right));
    const QRect needed = metrics.boundingRect(bounds, flags, text);
    // Only the size is taken from Qt's answer; its position depends on the huge bounds and means
    // nothing to the caller.
    return QRect(r.topLeft(), QSize(needed.width(), needed.height()));
}

QString elideText(const QFont& font, const QString& text, int width, int height, bool wordWrap)
{
    const QFontMetrics metrics(font);
    QString source = text;
    source.remove(QLatin1Char('\r'));
    // QTextLayout breaks lines at this separator, not at '\n'. One character replaces one
    // character, so positions in the layout are also positions in `source`.
    source.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // At least one line is kept even in a box lower than the font. A height of 40 with lines of 15
    // gives 2; a line that fits only in part is not counted.
    const int maxLines = std::max(1, height / std::max(1, metrics.height()));

    QTextLayout layout(source, font);
    QTextOption option;
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    QStringList lines;
    bool cut = false;
    int lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's text length is read, since it decides where the
        // line ends.
        line.setLineWidth(wordWrap ? std::max(width, 1) : kUnbounded);
        // One line more than the box holds is created on purpose: that it exists shows that text
        // is left over.
        if (lines.size() == maxLines) {
            cut = true;
            break;
        }
        lastStart = line.textStart();
        QString part = source.mid(line.textStart(), line.textLength());
        // Drops the separator that ended the line, which would otherwise add a second break when
        // the lines are joined, and blanks that would count towards the width.
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        // Without wrapping every line is cut on its own, whether or not lines are left out below
        // it.
        if (!wordWrap && metrics.horizontalAdvance(part) > width)
            part = cutWithEllipsis(metrics, part, width);
        lines << part;
    }
    layout.endLayout();
    if (cut && !lines.isEmpty()) {
        // The last visible line carries on with the rest of the text, cut.
        QString rest = source.mid(lastStart);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QString firstPart = lines.back();
        // When the rest fits the width, the line ended at a forced break, so the line itself gets
        // the ellipsis. With room for one line, "ab\ncd" becomes "ab..." if "ab cd" would fit,
        // while a longer rest runs on across the break and is cut at the edge. A line already cut
        // above is never cut twice, as its rest is too wide as well.
        lines.back() = cutWithEllipsis(metrics, metrics.horizontalAdvance(rest) > width ? rest : firstPart, width);
    }
    return lines.join(QLatin1Char('\n'));
}

void drawText(QPainter& painter, const QRect& r, const QString& text, unsigned format)
{
    const Qt::LayoutDirection oldDirection = painter.layoutDirection();
    if (format & TextFormat::RtlReading)
        painter.setLayoutDirection(Qt::RightToLeft);
    if (format & TextFormat::EndEllipsis) {
        const bool wraps = (format & TextFormat::WordBreak) && !(format & TextFormat::SingleLine);
        const QString shown = elideText(painter.font(), text, r.width(), r.height(), wraps);
        // The lines are already broken, so WordBreak is removed to keep Qt from wrapping them a
        // second time.
        painter.drawText(r, qtTextFlags(format & ~(TextFormat::WordBreak | TextFormat::EndEllipsis)), shown);
    } else {
        painter.drawText(r, qtTextFlags(format), text);
    }
    // The painter belongs to the caller, so its direction is put back.
    painter.setLayoutDirection(oldDirection);
}

QFont fontFittingWidth(QFont font, const QString& sample, int width, const QFont& smallest)
{
    while (QFontMetrics(font).horizontalAdvance(sample) > width) {
        // A font set in pixels reports a point size of -1, which selects the other branch.
        // `smallest` must use the same unit, or its size reads as -1 and sets no lower limit.
        if (font.pointSizeF() > 0) {
            // Tested before shrinking, so the limit itself can be reached: from 9 with a limit of
            // 8 the sizes are 8.5 and 8. The sample may still be too wide then.
            if (font.pointSizeF() - 0.5 < smallest.pointSizeF())
                break;
            font.setPointSizeF(font.pointSizeF() - 0.5);
        } else {
            if (font.pixelSize() - 1 < smallest.pixelSize())
                break;
            font.setPixelSize(font.pixelSize() - 1);
        }
    }
    return font;
}

QString captionForMeasuring(const QString& caption, bool showAccelChar)
{
    // With access keys on, a lone "&" shows no character; with them off it is drawn as it stands
    // and measured as such.
    if (caption.isEmpty() || (showAccelChar && caption == QLatin1String("&")))
        return QStringLiteral(" ");
    return caption;
}

QString buttonText(const QString& caption, bool showAccelChar)
{
    if (showAccelChar)
        return caption;
    QString text = caption;
    // "R&D" becomes "R&&D", which Qt shows as "R&D" without an access key.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void drawRectangle(QPainter& painter, const QRect& r, const QColor& pen, const QColor& brush)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // The fill covers all of r, so it must come before the frame that overpaints its edge.
    if (brush.isValid())
        painter.fillRect(r, brush);
    painter.save();
    painter.setPen(QPen(pen, 0));
    painter.setBrush(Qt::NoBrush);
    // QPainter outlines one pixel beyond the given width and height, hence the 1 taken off: a 10
    // by 10 rectangle at 0 is drawn as 9 by 9 and covers pixels 0 to 9. Pen width 0 keeps the line
    // at one pixel under any scale.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}

void drawFocusRect(QPainter& painter, const QRect& r, const QColor& color, int phase)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter.save();
    QPen pen(color, 0);
    pen.setDashPattern({1.0, 1.0});
    // Dash lengths and the offset count in pen widths, so an offset of 1 starts the pattern in its
    // gap. Only whether `phase` is odd or even matters.
    pen.setDashOffset(phase % 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}

std::vector<GradientBand> gradientBands(int extent, QRgb s, QRgb e)
{
    std::vector<GradientBand> bands;
    if (extent <= 0)
        return bands;
    // The alpha byte is left out of the comparison; colours that differ only there count as equal.
    if ((s & 0xFFFFFF) == (e & 0xFFFFFF)) {
        bands.push_back({0, extent, s});
        return bands;
    }
    const int n = std::min(extent, 256);
    // Dividing by n - 1 makes the last band hit the end colour exactly: from 0 to 100 over 5 bands
    // gives 0, 25, 50, 75, 100. A falling channel has a negative step.
    auto channel = [n](int from, int to, int i) {
        // One band: nothing to spread over, the start colour stands (the
        // platform's formula would divide by zero here).
        const int step = n > 1 ? mulDiv(i, to - from, n - 1) : 0;
        return (from + step) & 0xFF;
    };
    int previous = 0;
    for (int i = 0; i < n; ++i) {
        // Band edges are worked out from the whole extent, so rounding does not add up. Over 1000
        // pixels the 128th of 256 bands ends at 128 * 1000 / 256 = 500, and the last at 1000.
        const int end = mulDiv(i + 1, extent, n);
        const QRgb color = qRgb(channel(qRed(s), qRed(e), i), channel(qGreen(s), qGreen(e), i),
                                channel(qBlue(s), qBlue(e), i));
        // Each band starts where the one before ended, so the bands leave no gap and do not
        // overlap.
        if (end > previous)
            bands.push_back({previous, end, color});
        previous = std::max(previous, end);
        if (end >= extent)
            break;
    }
    return bands;
}

void fillGradient(QPainter& painter, const QRect& r, WinColor start, WinColor end, Qt::Orientation direction)
{
    const bool vertical = direction == Qt::Vertical;
    const int extent = vertical ? r.height() : r.width();
    for (const GradientBand& band : gradientBands(extent, colorFromWin(start).rgb(), colorFromWin(end).rgb())) {
        const QRect part = vertical ? QRect(r.left(), r.top() + band.start, r.width(), band.end - band.start)
                                    : QRect(r.left() + band.start, r.top(), band.end - band.start, r.height());
        // QColor built from a QRgb ignores alpha, so the bands are painted opaque.
        painter.fillRect(part, QColor(band.color));
    }
}

QSize averageCharSize(const QFontMetrics& metrics)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The letters are measured as one string, and the division drops the remainder: 340 pixels
    // give 6.
    return QSize(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

namespace {

QHash<int, QCursor>& cursorSlots()
{
    // Built on the first call, so the table exists whenever a cursor is registered or looked up.
    static QHash<int, QCursor> registered;
    return registered;
}

Qt::CursorShape standardCursor(int slot)
{
    switch (slot) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case CursorSlot::IBeam: return Qt::IBeamCursor;
    case -5: case -22: return Qt::SizeAllCursor;
    case -6: return Qt::SizeBDiagCursor;
    case CursorSlot::SizeNS: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case CursorSlot::SizeWE: return Qt::SizeHorCursor;
    case -10: return Qt::UpArrowCursor;
    case CursorSlot::HourGlass: case -17: return Qt::WaitCursor;
    case -12: case -16: return Qt::DragMoveCursor;
    case -13: case -18: return Qt::ForbiddenCursor;
    case -14: return Qt::SplitHCursor;
    case -15: return Qt::SplitVCursor;
    case -19: return Qt::BusyCursor;
    case -20: return Qt::WhatsThisCursor;
    case CursorSlot::HandPointStd: return Qt::PointingHandCursor;
    case CursorSlot::HandPoint: case CursorSlot::WebHandPoint:
    case CursorSlot::ReportHandPoint: case CursorSlot::MailHandPoint: return Qt::PointingHandCursor;
    // Slot 0, the arrow's own slot and unknown numbers all end here.
    default: return Qt::ArrowCursor;
    }
}

} // namespace

void registerCursor(int slot, const QCursor& cursor)
{
    // A second cursor for the same slot replaces the first.
    cursorSlots().insert(slot, cursor);
}

QCursor cursorFromSlot(int slot)
{
    // The table is asked first, so a registered cursor also takes precedence over a standard one
    // with the same number.
    const auto it = cursorSlots().constFind(slot);
    if (it != cursorSlots().constEnd())
        return *it;
    return QCursor(standardCursor(slot));
}

} // namespace vcrm
