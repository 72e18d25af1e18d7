/*
 * Paints the mail list icons on demand and builds the value lists that grid columns use to show
 * them. MailPicture lets only known numbers through to paint, which draws on a transparent 16 by
 * 16 canvas, combining the envelope and arrow helpers for the marks. The value lists go through
 * item, so they take their icons from the same numbers.
 */
#include "mail/MailPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vcrm {

namespace {

constexpr int kSize = 16;

// An envelope: closed with a yellow face while unread, open and white once read.
void drawEnvelope(QPainter& p, bool unread)
{
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    p.setBrush(unread ? QColor(0xFF, 0xE0, 0x80) : QColor(Qt::white));
    const QRectF body(1.5, 4.5, 13, 9);
    p.drawRect(body);
    // The closed envelope has two fold lines meeting at (8, 9.5). The open one has a flap rising
    // to y 0.5 instead, and two short lines from the lower corners.
    if (unread) {
        p.drawLine(QPointF(1.5, 4.5), QPointF(8, 9.5));
        p.drawLine(QPointF(14.5, 4.5), QPointF(8, 9.5));
    } else {
        QPainterPath flap;
        flap.moveTo(1.5, 4.5);
        flap.lineTo(8, 0.5);
        flap.lineTo(14.5, 4.5);
        p.drawPath(flap);
        p.drawLine(QPointF(1.5, 13.5), QPointF(6.5, 9));
        p.drawLine(QPointF(14.5, 13.5), QPointF(9.5, 9));
    }
}

// A small arrow in the lower corner: to the left for a reply, to the right for a forward.
void drawArrow(QPainter& p, bool forward)
{
    p.setPen(QPen(QColor(0x10, 0x60, 0xC0), 2, Qt::SolidLine, Qt::RoundCap));
    // The height of the shaft. The head strokes start 2.5 above and below it, at 9.5 and 14.5, and
    // meet at the tip: x 14 for a forward, x 2 for a reply.
    const qreal y = 12;
    if (forward) {
        p.drawLine(QPointF(8, y), QPointF(14, y));
        p.drawLine(QPointF(11.5, y - 2.5), QPointF(14, y));
        p.drawLine(QPointF(11.5, y + 2.5), QPointF(14, y));
    } else {
        p.drawLine(QPointF(2, y), QPointF(8, y));
        p.drawLine(QPointF(4.5, y - 2.5), QPointF(2, y));
        p.drawLine(QPointF(4.5, y + 2.5), QPointF(2, y));
    }
}

// A number without a case leaves the canvas transparent, which is still a full pixmap and not an
// empty icon. MailPicture therefore filters the numbers before calling this.
QPixmap paint(int Index)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Index) {
    case 0: // high priority: a red exclamation mark
        p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 2), QPointF(8, 10));
        // A single point drawn with the round pen of width 3 makes the dot of the exclamation
        // mark.
        p.drawPoint(QPointF(8, 14));
        break;
    case 1: // low priority: a blue arrow down
        p.setPen(QPen(QColor(0x10, 0x40, 0xC0), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 2), QPointF(8, 14));
        p.drawLine(QPointF(4, 10), QPointF(8, 14));
        p.drawLine(QPointF(12, 10), QPointF(8, 14));
        break;
    case 2: { // an attachment: a paper clip
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
        p.setBrush(Qt::NoBrush);
        QPainterPath clip;
        clip.moveTo(10, 4);
        clip.lineTo(10, 12);
        // Qt counts angles from three o'clock, and a negative sweep goes clockwise. This arc runs
        // from (10, 12) through the bottom to (5, 12); the one below runs from (5, 3) over the top
        // to (12, 3).
        clip.arcTo(QRectF(5, 9.5, 5, 5), 0, -180);
        clip.lineTo(5, 3);
        clip.arcTo(QRectF(5, 0.5, 7, 5), 180, -180);
        clip.lineTo(12, 11);
        p.drawPath(clip);
        break;
    }
    case 7:
        drawEnvelope(p, false);
        break;
    case 8:
        drawEnvelope(p, true);
        break;
    case 15: // a read composed message: an open envelope with a pencil stroke
        drawEnvelope(p, false);
        // Set after drawEnvelope, which sets its own pen and would replace this one.
        p.setPen(QPen(QColor(0x20, 0x80, 0x20), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 12), QPointF(14, 7));
        break;
    case 16:
    case 17:
        // The even number of each pair is the unread form: 16 draws a closed envelope and 17 an
        // open one, both with the reply arrow. 18 and 19 do the same with the forward arrow.
        drawEnvelope(p, Index == 16);
        drawArrow(p, false);
        break;
    case 18:
    case 19:
        drawEnvelope(p, Index == 18);
        drawArrow(p, true);
        break;
    default:
        break;
    }
    return pixmap;
}

ValueListItem item(int Value, int Picture)
{
    return {Value, QString(), MailPicture(Picture)};
}

} // namespace

QIcon MailPicture(int Index)
{
    // Must match the cases in paint: a number added only there gives an empty icon, and one added
    // only here gives a blank picture. The icon is painted anew on each call.
    const bool known = (Index >= 0 && Index <= 2) || Index == 7 || Index == 8 || (Index >= 15 && Index <= 19);
    return known ? QIcon(paint(Index)) : QIcon();
}

std::vector<ValueListItem> MailMarkPictures(int LastMark)
{
    // Marks 0 and 1 are crossed with their pictures: 0, unread, shows 8 and 1, read, shows 7. From
    // mark 2 on the picture is 13 + mark, so mark 3 shows 16.
    std::vector<ValueListItem> pictures = {item(0, 8), item(1, 7)};
    for (int mark = 2; mark <= LastMark && mark <= 6; ++mark)
        pictures.push_back(item(mark, 13 + mark));
    // a mark without a picture shows nothing rather than its number
    for (int mark = LastMark + 1; mark <= 6; ++mark)
        pictures.push_back({mark, QString(), QIcon()});
    return pictures;
}

std::vector<ValueListItem> MailFilesPictures()
{
    return {item(1, 2), {0, QString(), QIcon()}};
}

std::vector<ValueListItem> MailPriorityPictures()
{
    // Value 3 has an entry with an empty icon, as 0 has in the attachment list above.
    return {item(1, 0), item(5, 1), {3, QString(), QIcon()}};
}

} // namespace vcrm
