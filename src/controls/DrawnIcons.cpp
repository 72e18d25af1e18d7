/*
 * Paints the program's small pictures with QPainter and hands them out as icons. A request enters
 * at drawnIcon, which looks in a map kept for the life of the process; on a miss drawIcon paints
 * the picture once per size, with drawGlyph first and drawPlus over it when a plus is wanted. The
 * glyph code works in grid units only, because drawIcon sets the painter's scale before calling
 * it. Pixmaps belong to the GUI thread and the map is shared without a lock, so requests have to
 * come from that thread.
 */
#include "controls/DrawnIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>
#include <utility>

namespace vcrm {

namespace {

// Every glyph is drawn on a 32 x 32 grid and scaled to the wanted size.
void drawGlyph(QPainter& p, DrawnIcon kind)
{
    const QColor ink(0x33, 0x4d, 0x73);
    // The width is in grid units and shrinks with the glyph: 1.6 here is 0.8 of a pixel in the
    // 16-pixel picture.
    const QPen outline(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // This pen holds for all the cases. The ones that change it do so after their outlined parts,
    // as nothing sets it back.
    p.setPen(outline);
    // There is no default, so a compiler can warn about a new enumerator that has no case. Such a
    // kind would give an empty transparent picture.
    switch (kind) {
    case DrawnIcon::Company: // an office block with windows
        p.setBrush(QColor(0xb8, 0xcc, 0xe4));
        p.drawRect(QRectF(7, 5, 18, 23));
        p.setBrush(ink);
        // The windows stand at x 10, 15 and 20 and at y 8, 12.5, 17 and 21.5. The door is painted
        // afterwards because it covers the foot of the lowest middle window.
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawRect(QRectF(10 + col * 5, 8 + row * 4.5, 2, 2));
        p.setBrush(QColor(0x8a, 0x5a, 0x2b));
        p.drawRect(QRectF(14, 23, 4, 5));
        break;
    case DrawnIcon::Contact: // head and shoulders
        p.setBrush(QColor(0xf2, 0xc9, 0x9b));
        p.drawEllipse(QRectF(10, 4, 12, 12));
        p.setBrush(QColor(0x4a, 0x7a, 0xbf));
        // Angles count in sixteenths of a degree, counter-clockwise from three o'clock, so this is
        // the upper half of the ellipse. Its flat side lies at y 28, half of 22 below 17, which
        // keeps it inside the grid.
        p.drawChord(QRectF(5, 17, 22, 22), 0, 180 * 16);
        break;
    case DrawnIcon::Project: // a briefcase
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(12, 6, 8, 6), 1.5, 1.5);
        p.setBrush(QColor(0xa0, 0x6a, 0x32));
        // The body starts at y 10 and hides the lower end of the handle, which reaches down to 12;
        // the handle must be drawn first.
        p.drawRoundedRect(QRectF(4, 10, 24, 17), 2, 2);
        p.drawLine(QPointF(4, 17), QPointF(28, 17));
        break;
    case DrawnIcon::Marketing: { // a loudspeaker
        p.setBrush(QColor(0xe0, 0x7b, 0x39));
        QPainterPath horn;
        horn.moveTo(5, 13);
        horn.lineTo(11, 13);
        horn.lineTo(22, 6);
        horn.lineTo(22, 26);
        horn.lineTo(11, 19);
        horn.lineTo(5, 19);
        horn.closeSubpath();
        p.drawPath(horn);
        p.setBrush(Qt::NoBrush);
        // The arc runs from 60 degrees below three o'clock to 60 above it, so it bulges to the
        // right, away from the horn.
        p.drawArc(QRectF(20, 10, 8, 12), -60 * 16, 120 * 16);
        p.drawLine(QPointF(9, 19), QPointF(11, 27));
        break;
    }
    case DrawnIcon::Task: // a clipboard with a tick
        p.setBrush(QColor(0xf5, 0xf0, 0xdc));
        p.drawRoundedRect(QRectF(7, 5, 18, 23), 2, 2);
        p.setBrush(ink);
        p.drawRect(QRectF(12, 3, 8, 4));
        p.setPen(QPen(QColor(0x2e, 0x9b, 0x45), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(11, 17), QPointF(15, 21), QPointF(22, 12)}));
        break;
    case DrawnIcon::Document: { // a sheet with a folded corner and lines
        p.setBrush(Qt::white);
        QPainterPath sheet;
        sheet.moveTo(8, 4);
        sheet.lineTo(20, 4);
        sheet.lineTo(25, 9);
        sheet.lineTo(25, 28);
        sheet.lineTo(8, 28);
        sheet.closeSubpath();
        p.drawPath(sheet);
        // The open line needs no third side: the slanted edge of the sheet from (20, 4) to (25, 9)
        // completes the flap.
        p.drawPolyline(QPolygonF({QPointF(20, 4), QPointF(20, 9), QPointF(25, 9)}));
        // Gives lines at y 13, 17 and 21; the next step, 25, is past the limit.
        for (int y = 13; y <= 24; y += 4)
            p.drawLine(QPointF(11, y), QPointF(22, y));
        break;
    }
    case DrawnIcon::Product: { // a box
        p.setBrush(QColor(0xd9, 0xa8, 0x5f));
        // The three faces share the corner (16, 16) and their edges, so a point moved in one must
        // be moved in the others. The shades darken from top to left to right to suggest depth.
        p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(16, 6), QPointF(28, 11), QPointF(16, 16)}));
        p.setBrush(QColor(0xc2, 0x8b, 0x3f));
        p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(16, 16), QPointF(16, 28), QPointF(4, 23)}));
        p.setBrush(QColor(0xa8, 0x74, 0x2f));
        p.drawPolygon(QPolygonF({QPointF(28, 11), QPointF(16, 16), QPointF(16, 28), QPointF(28, 23)}));
        break;
    }
    case DrawnIcon::Process: // three steps joined by arrows
        p.setBrush(QColor(0x7f, 0xb0, 0xd9));
        p.drawRoundedRect(QRectF(3, 5, 10, 7), 2, 2);
        p.drawRoundedRect(QRectF(19, 13, 10, 7), 2, 2);
        p.drawRoundedRect(QRectF(3, 22, 10, 7), 2, 2);
        p.setBrush(Qt::NoBrush);
        // The connectors start and end at the middle of a box's side: 8.5 is halfway between 5 and
        // 12, and 24 halfway between 19 and 29.
        p.drawPolyline(QPolygonF({QPointF(13, 8.5), QPointF(24, 8.5), QPointF(24, 13)}));
        p.drawPolyline(QPolygonF({QPointF(24, 20), QPointF(24, 25.5), QPointF(13, 25.5)}));
        break;
    case DrawnIcon::Report: // a bar chart
        p.drawLine(QPointF(4, 28), QPointF(28, 28));
        p.drawLine(QPointF(4, 28), QPointF(4, 4));
        p.setBrush(QColor(0x4a, 0x90, 0xd9));
        // For each bar the top and the height add up to 28, the y of the axis (17 + 11, 9 + 19, 13
        // + 15). Change both together or the bar leaves the axis.
        p.drawRect(QRectF(8, 17, 5, 11));
        p.setBrush(QColor(0xe0, 0x7b, 0x39));
        p.drawRect(QRectF(15, 9, 5, 19));
        p.setBrush(QColor(0x2e, 0x9b, 0x45));
        p.drawRect(QRectF(22, 13, 5, 15));
        break;
    case DrawnIcon::Library: // books on a shelf
        p.setBrush(QColor(0xb0, 0x3a, 0x2e));
        p.drawRect(QRectF(5, 7, 6, 20));
        p.setBrush(QColor(0x2e, 0x6b, 0xb0));
        p.drawRect(QRectF(12, 4, 6, 23));
        p.setBrush(QColor(0x2e, 0x9b, 0x45));
        // The last book leans 12 degrees about its own top left corner. Without the restore the
        // shelf, and a plus drawn later, would be moved and turned as well.
        p.save();
        p.translate(21, 8);
        p.rotate(12);
        p.drawRect(QRectF(0, 0, 6, 19));
        p.restore();
        p.drawLine(QPointF(3, 28), QPointF(29, 28));
        break;
    case DrawnIcon::Email: // an envelope
        p.setBrush(QColor(0xf5, 0xf0, 0xdc));
        p.drawRect(QRectF(4, 8, 24, 17));
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(16, 18), QPointF(28, 8)}));
        break;
    case DrawnIcon::Site: // a globe
        p.setBrush(QColor(0x9f, 0xcf, 0xf0));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(10, 4, 12, 24));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        // The two arcs are the bottom of an ellipse centred at y 3 and the top of one centred at y
        // 29, so they curve towards the middle line and come as near as y 10 and y 22.
        p.drawArc(QRectF(6, -4, 20, 14), 200 * 16, 140 * 16);
        p.drawArc(QRectF(6, 22, 20, 14), 20 * 16, 140 * 16);
        break;
    case DrawnIcon::Printer: // a printer with a sheet coming out
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(QColor(0x8c, 0x96, 0xa3));
        p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);
        p.setBrush(Qt::white);
        // Painted after the body so that the sheet lies in front of it.
        p.drawRect(QRectF(9, 19, 14, 9));
        p.drawLine(QPointF(12, 23), QPointF(20, 23));
        p.setBrush(QColor(0x2e, 0x9b, 0x45));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(23, 14.5, 2.5, 2.5));
        break;
    case DrawnIcon::Phone: { // a handset
        p.setBrush(QColor(0x33, 0x4d, 0x73));
        QPainterPath handset;
        handset.moveTo(6, 9);
        handset.cubicTo(6, 6, 9, 4, 11, 5);
        handset.lineTo(13, 10);
        handset.lineTo(11, 13);
        handset.cubicTo(12, 17, 15, 20, 19, 21);
        handset.lineTo(22, 19);
        handset.lineTo(27, 21);
        handset.cubicTo(28, 23, 26, 26, 23, 26);
        // The last curve ends at the starting point (6, 9), which closes the outline without
        // closeSubpath.
        handset.cubicTo(14, 26, 6, 18, 6, 9);
        p.drawPath(handset);
        break;
    }
    case DrawnIcon::Operators: // two people
        p.setBrush(QColor(0xf2, 0xc9, 0x9b));
        p.drawEllipse(QRectF(4, 6, 9, 9));
        p.drawEllipse(QRectF(18, 6, 9, 9));
        p.setBrush(QColor(0x4a, 0x7a, 0xbf));
        p.drawChord(QRectF(1, 17, 15, 18), 0, 180 * 16);
        p.drawChord(QRectF(15, 17, 15, 18), 0, 180 * 16);
        break;
    case DrawnIcon::Ready:
    case DrawnIcon::Busy:
    case DrawnIcon::Pause: { // a round lamp: green, red or amber
        const QColor lamp = kind == DrawnIcon::Ready  ? QColor(0x2e, 0xb0, 0x4f)
                            : kind == DrawnIcon::Busy ? QColor(0xd0, 0x35, 0x2b)
                                                      : QColor(0xe8, 0xa8, 0x20);
        p.setBrush(lamp);
        p.drawEllipse(QRectF(6, 6, 20, 20));
        // Only this lamp carries a sign, two white bars. The pen changes after the circle has been
        // outlined in ink.
        if (kind == DrawnIcon::Pause) {
            p.setPen(QPen(Qt::white, 3));
            p.drawLine(QPointF(13, 11), QPointF(13, 21));
            p.drawLine(QPointF(19, 11), QPointF(19, 21));
        }
        break;
    }
    }
}

// Must run after the glyph, since the disc covers its lower right part. It sets its own pen and
// brush and so does not depend on what the glyph left behind; the white rim sets the disc off from
// the glyph.
void drawPlus(QPainter& p)
{
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(0x2e, 0x9b, 0x45));
    p.drawEllipse(QRectF(18, 18, 13, 13));
    // Flat caps end the strokes exactly at 20.5 and 28.5, four units either side of the disc's
    // centre at 24.5.
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(24.5, 20.5), QPointF(24.5, 28.5));
    p.drawLine(QPointF(20.5, 24.5), QPointF(28.5, 24.5));
}

QIcon drawIcon(DrawnIcon kind, bool plus)
{
    QIcon icon;
    // Each size is painted afresh rather than scaled from one pixmap, which keeps the edges crisp.
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined contents, so it must be cleared before anything is painted.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The divisor is a floating-point number on purpose: 16 / 32.0 is 0.5, while whole numbers
        // would give 0 and no picture.
        p.scale(size / 32.0, size / 32.0);
        drawGlyph(p, kind);
        if (plus)
            drawPlus(p);
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon drawnIcon(DrawnIcon kind, bool plus)
{
    // drawn once: every opening of a section asks for its pictures again
    static std::map<std::pair<DrawnIcon, bool>, QIcon> drawn;
    // The flag is part of the key, so a picture with the plus and the same one without it are
    // separate entries.
    auto it = drawn.find({kind, plus});
    if (it == drawn.end())
        it = drawn.emplace(std::pair(kind, plus), drawIcon(kind, plus)).first;
    // Returns a copy, which is cheap because QIcon shares its data.
    return it->second;
}

} // namespace vcrm
