/*
 * Draws the mail icons in code and maps marks, mail groups and column values to them. buildImages
 * paints a fixed list of 20 once, MailImageList keeps it for the run, and MailImage picks from it
 * with a range check. The index functions and the value lists for grid columns rely on the
 * positions in that list, so an icon that moves there must move in them too.
 */
#include "mail/MailImages.h"

#include "mail/TdmEmail.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vcrm {

namespace {

constexpr int kSize = 16;

QPixmap canvas()
{
    QPixmap pixmap(kSize, kSize);
    // A new pixmap has undefined content; without the fill, stray pixels could show around the
    // shapes.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A bold character centred in `box`.
void drawSign(QPainter& p, const QRectF& box, int pixelSize, QChar sign, const QColor& colour)
{
    QFont font = p.font();
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, QString(sign));
}

// A closed or opened envelope, with a small sign in its lower right corner.
QIcon envelope(bool open, const QColor& body, QChar sign = QChar(), const QColor& signColor = Qt::black)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(body);
    // The half coordinates put the 1 pixel pen on whole pixels: the outline runs from 1.5 to 14.5
    // across and from 4.5 to 13.5 down.
    const QRectF r(1.5, 4.5, 13, 9);
    p.drawRect(r);
    // The flap is a triangle from the top corners up to y 0.5. It is drawn before the fold lines,
    // so its fill cannot cover them.
    if (open) {
        QPainterPath flap;
        flap.moveTo(r.topLeft());
        flap.lineTo(r.center().x(), 0.5);
        flap.lineTo(r.topRight());
        p.drawPath(flap);
    }
    // Both fold lines meet at (8, 9.5), 5 below the middle of the top edge.
    p.drawLine(r.topLeft(), QPointF(r.center().x(), r.top() + 5));
    p.drawLine(r.topRight(), QPointF(r.center().x(), r.top() + 5));
    if (!sign.isNull())
        drawSign(p, QRectF(8, 7, 8, 9), 9, sign, signColor);
    return QIcon(pixmap);
}

QIcon folder(const QColor& colour, QChar sign = QChar(), const QColor& signColor = Qt::black)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(160), 1));
    p.setBrush(colour);
    QPainterPath shape;
    shape.moveTo(1.5, 3.5);
    shape.lineTo(6.5, 3.5);
    shape.lineTo(8, 5);
    shape.lineTo(14.5, 5);
    shape.lineTo(14.5, 13.5);
    shape.lineTo(1.5, 13.5);
    shape.closeSubpath();
    p.drawPath(shape);
    if (!sign.isNull())
        drawSign(p, QRectF(2, 5, 12, 9), 9, sign, signColor);
    return QIcon(pixmap);
}

// The character fills the whole canvas at 13 pixels, against 9 for the signs laid over envelopes
// and folders.
QIcon glyph(QChar sign, const QColor& colour)
{
    QPixmap pixmap = canvas();
    QPainter p(&pixmap);
    drawSign(p, QRectF(0, 0, kSize, kSize), 13, sign, colour);
    return QIcon(pixmap);
}

QList<QIcon> buildImages()
{
    const QColor paper(255, 252, 230);
    const QColor unread(255, 236, 140);
    // Starts with 20 empty icons. Positions 3 and 5 are not assigned below and stay empty.
    QList<QIcon> images(20);
    images[0] = glyph(u'!', QColor(200, 0, 0));
    images[1] = glyph(QChar(0x2193), QColor(0, 0, 190));
    images[2] = glyph(u'@', QColor(70, 70, 70));
    images[4] = folder(QColor(240, 205, 100));
    images[6] = folder(QColor(250, 225, 150));
    images[7] = envelope(true, paper);
    images[8] = envelope(false, unread);
    images[9] = envelope(false, QColor(200, 220, 245));
    images[10] = folder(QColor(200, 200, 200), u'x', QColor(150, 0, 0));
    images[11] = folder(QColor(170, 210, 250), QChar(0x2193), QColor(0, 0, 150));
    images[12] = folder(QColor(250, 210, 170), QChar(0x2191), QColor(150, 60, 0));
    images[13] = folder(QColor(230, 230, 200), u'~', QColor(60, 60, 60));
    images[14] = folder(QColor(190, 235, 190), QChar(0x2713), QColor(0, 110, 0));
    images[15] = envelope(true, paper, u'.', QColor(60, 60, 60));
    // Marks 3 to 6 come in pairs: a closed envelope in the unread colour, then an open one, first
    // with a left arrow (16, 17), then with a right arrow (18, 19).
    images[16] = envelope(false, unread, QChar(0x2190), QColor(0, 0, 160));
    images[17] = envelope(true, paper, QChar(0x2190), QColor(0, 0, 160));
    images[18] = envelope(false, unread, QChar(0x2192), QColor(0, 120, 0));
    images[19] = envelope(true, paper, QChar(0x2192), QColor(0, 120, 0));
    return images;
}

} // namespace

QList<QIcon> MailImageList()
{
    // Built on the first call, not at program load, because a QPixmap needs the GUI application to
    // exist. Later calls return copies that share the same data.
    static const QList<QIcon> images = buildImages();
    return images;
}

QIcon MailImage(int Index)
{
    const QList<QIcon> images = MailImageList();
    // An index outside the list, such as the -1 of MailMarkImageIndex, gives an empty icon.
    return Index >= 0 && Index < images.size() ? images.at(Index) : QIcon();
}

int MailMarkImageIndex(int Mark)
{
    if (Mark == 0)
        return 8;
    if (Mark == 1)
        return 7;
    // Marks 2 to 6 follow in order from 15: mark 2 gives 13 + 2 = 15 and mark 6 gives 19.
    if (Mark >= 2 && Mark <= 6)
        return 13 + Mark;
    return -1;
}

int MailGroupImageIndex(bool TopLevel, int SysCode, bool Selected)
{
    // The top level is decided first, so SysCode has no effect there. Selected counts only for
    // groups without a system kind of their own.
    if (TopLevel)
        return 9;
    switch (SysCode) {
    case MailGroupDeleted: return 10;
    case MailGroupInbox: return 11;
    case MailGroupOutbox: return 12;
    case MailGroupDrafts: return 13;
    case MailGroupSent: return 14;
    default: return Selected ? 6 : 4;
    }
}

namespace {

ValueListItem item(int Value, int Picture)
{
    return {Value, QString(), MailImage(Picture)};
}

} // namespace

std::vector<ValueListItem> MailMarkPictures(int LastMark)
{
    // The two loops below cover each mark from 2 to 6 once when LastMark is at least 1. With
    // LastMark 4, marks 2 to 4 get pictures 15 to 17, and 5 and 6 get empty icons.
    std::vector<ValueListItem> pictures = {item(0, 8), item(1, 7)};
    for (int mark = 2; mark <= LastMark && mark <= 6; ++mark)
        pictures.push_back(item(mark, MailMarkImageIndex(mark)));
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
    // Value 3 is listed with an empty icon, so that normal priority has an entry too.
    return {item(1, 0), item(5, 1), {3, QString(), QIcon()}};
}

} // namespace vcrm
