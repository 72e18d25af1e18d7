/*
 * Holds a report as pages of display items, and paints, saves and reloads them. Items name fonts
 * and images by index into lists shared by the whole report, which fontIndex and addImage fill.
 * paintPage replays one page's items in order, so later items cover earlier ones. save and load
 * must agree field by field on one binary stream, where the version number tells load which later
 * item fields are present. The file variants add opening, error texts and, for writing, a final
 * commit.
 */
#include "platform/report/PreparedReport.h"

#include "platform/store/FileIo.h"
#include "platform/util/Error.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QFile>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

namespace vcrm {

namespace {

// Written and compared with sizeof, so the closing zero byte belongs to the signature: 21 bytes in
// all.
constexpr char kMagic[] = "VCRM-PREPARED-REPORT";
// Millimetres to report units: an A4 sheet 210 mm wide becomes about 793.7 units.
constexpr double kMmToUnits = 96.0 / 25.4;
// Limits for reading a file: a damaged count must not allocate gigabytes.
constexpr quint32 kMaxStoredPages = 1000000;
constexpr quint32 kMaxItemsPerPage = 1000000;
// Must stay below 32767, because DisplayItem::font is a qint16 index.
constexpr quint32 kMaxFonts = 32000;
constexpr quint32 kMaxImages = 100000;

void drawTextItem(QPainter& p, const DisplayItem& it)
{
    int flags = int(it.align);
    if (it.wordWrap)
        flags |= Qt::TextWordWrap;
    const Qt::Alignment h = Qt::Alignment(it.align) & Qt::AlignHorizontal_Mask;
    const Qt::Alignment v = Qt::Alignment(it.align) & Qt::AlignVertical_Mask;
    // Drawing at a point ignores line breaks and alignment, hence the conditions. The point is the
    // baseline, so the ascent is added to the top; the 2 units on the left match the inset of the
    // other two paths.
    if (!it.clipped && !it.wordWrap && h == Qt::AlignLeft && v == Qt::AlignTop && !it.text.contains(u'\n')) {
        // the common case, drawn without a text layout
        p.drawText(QPointF(it.rect.left() + 2, it.rect.top() + p.fontMetrics().ascent()), it.text);
        return;
    }
    if (!it.clipped) {
        p.drawText(it.rect.adjusted(2, 0, -2, 0), flags, it.text);
        return;
    }
    // a text larger than its frame is cut at the frame, never drawn over
    // its neighbours or off the paper
    p.save();
    // Intersecting keeps a clip the caller has already set on the painter, where replacing it
    // could draw outside that area.
    p.setClipRect(it.rect, Qt::IntersectClip);
    p.drawText(it.rect.adjusted(2, 0, -2, 0), flags, it.text);
    p.restore();
}

} // namespace

PreparedReport::PreparedReport()
    : pageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter)
{
}

// A linear search by QFont equality, so equal fonts share one entry. Indexes stay valid because
// entries are only appended here.
qint16 PreparedReport::fontIndex(const QFont& font)
{
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == font)
            return qint16(i);
    if (fonts.size() >= kMaxFonts)
        throw Error(QStringLiteral("The report uses too many fonts"));
    fonts.push_back(font);
    return qint16(fonts.size() - 1);
}

// Images are not compared with those already held: adding the same one twice stores two entries.
// To share an image, reuse the returned index.
qint32 PreparedReport::addImage(const QImage& image)
{
    images.push_back(image);
    return qint32(images.size() - 1);
}

QSizeF PreparedReport::pageSize() const
{
    const QRectF mm = pageLayout.paintRect(QPageLayout::Millimeter);
    return {mm.width() * kMmToUnits, mm.height() * kMmToUnits};
}

QSizeF PreparedReport::paperSize() const
{
    const QRectF mm = pageLayout.fullRect(QPageLayout::Millimeter);
    return {mm.width() * kMmToUnits, mm.height() * kMmToUnits};
}

// With the default 10 mm margins this is about (37.8, 37.8) units. paintPage shifts by it, which
// is why item coordinates start at the printable area and not at the sheet's corner.
QPointF PreparedReport::printableOrigin() const
{
    const QRectF mm = pageLayout.paintRect(QPageLayout::Millimeter);
    return {mm.left() * kMmToUnits, mm.top() * kMmToUnits};
}

void PreparedReport::paintPage(QPainter& p, int index) const
{
    if (index < 0 || index >= pageCount())
        return;
    p.save();
    p.translate(printableOrigin());
    // Point sizes are resolved at the device's resolution and then scaled by
    // the painter again; fonts are given at 96 dpi so that both agree.
    const int dpi = p.device() ? p.device()->logicalDpiY() : 96;
    // On a 1200 dpi printer the factor is 0.08, so a 10 point font is set as 0.8 points, about
    // 13.3 dots. The caller's scale of 12.5 brings that to about 166.7 dots, which is 10 points at
    // 1200 dpi.
    const double fontFactor = dpi > 0 ? 96.0 / dpi : 1.0;
    std::vector<QFont> deviceFonts(fonts);
    for (QFont& f : deviceFonts)
        f.setPointSizeF(f.pointSizeF() * fontFactor);
    // Starts at a value that is no index, so the first valid font is set. After that, runs of
    // items with the same font skip the setFont call.
    int currentFont = -2;
    for (const DisplayItem& it : pages[size_t(index)].items) {
        const QColor fill = QColor::fromRgba(it.fill);
        const bool hasFill = qAlpha(it.fill) != 0;
        switch (it.kind) {
        case DisplayItem::Text:
        case DisplayItem::RichText:
            if (hasFill)
                p.fillRect(it.rect, fill);
            // An index outside the list, such as the default -1, leaves the painter's present font
            // in use.
            if (it.font >= 0 && it.font < int(deviceFonts.size()) && it.font != currentFont) {
                p.setFont(deviceFonts[size_t(it.font)]);
                currentFont = it.font;
            }
            if (it.kind == DisplayItem::Text) {
                p.setPen(QColor::fromRgba(it.color));
                drawTextItem(p, it);
            } else {
                // The HTML is laid out from (0, 0) to the width of the item, so the painter is
                // moved to the item's corner and the clip is given in those local coordinates. The
                // default font is the painter's, which already carries the font factor.
                QTextDocument doc;
                doc.setDefaultFont(p.font());
                doc.setHtml(it.text);
                doc.setTextWidth(it.rect.width());
                p.save();
                p.translate(it.rect.topLeft());
                QAbstractTextDocumentLayout::PaintContext ctx;
                ctx.clip = QRectF(0, 0, it.rect.width(), it.rect.height());
                p.setClipRect(ctx.clip);
                doc.documentLayout()->draw(&p, ctx);
                p.restore();
            }
            break;
        case DisplayItem::Line:
            p.setPen(QPen(QColor::fromRgba(it.color), it.frameWidth));
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        case DisplayItem::Rect:
            p.setPen(it.frameWidth > 0 ? QPen(QColor::fromRgba(it.frameColor), it.frameWidth) : QPen(Qt::NoPen));
            p.setBrush(hasFill ? QBrush(fill) : QBrush(Qt::NoBrush));
            if (it.radius > 0)
                p.drawRoundedRect(it.rect, it.radius, it.radius);
            else
                p.drawRect(it.rect);
            // The brush is painter state that outlives the item; reset here, it cannot fill shapes
            // of later items.
            p.setBrush(Qt::NoBrush);
            break;
        case DisplayItem::Image:
            if (hasFill)
                p.fillRect(it.rect, fill);
            if (it.image >= 0 && it.image < int(images.size())) {
                const QImage& img = images[size_t(it.image)];
                QRectF target = it.rect;
                // For an image, checked means "keep proportions", not a tick. A 200 x 100 image in
                // a 100 x 100 frame is drawn 100 x 50 in the top left corner; unchecked, it is
                // stretched to the whole frame.
                if (it.checked && !img.isNull()) { // keep the aspect ratio
                    QSizeF s = QSizeF(img.size()).scaled(it.rect.size(), Qt::KeepAspectRatio);
                    target = QRectF(it.rect.topLeft(), s);
                }
                p.drawImage(target, img);
            }
            break;
        case DisplayItem::CheckBox: {
            // The box is a square on the shorter side, placed at the top left of the frame. The
            // tick scales with it: a side of 16 gives a pen 2 wide, and below 8 the pen stays at
            // 1.
            const double side = std::min(it.rect.width(), it.rect.height());
            const QRectF box(it.rect.topLeft(), QSizeF(side, side));
            p.setPen(QPen(QColor::fromRgba(it.frameColor), 1));
            p.setBrush(hasFill ? QBrush(fill) : QBrush(Qt::NoBrush));
            p.drawRect(box);
            p.setBrush(Qt::NoBrush);
            if (it.checked) {
                p.setPen(QPen(QColor::fromRgba(it.color), std::max(1.0, side / 8)));
                const QPointF pts[3] = {box.topLeft() + QPointF(side * 0.2, side * 0.5),
                                        box.topLeft() + QPointF(side * 0.42, side * 0.75),
                                        box.topLeft() + QPointF(side * 0.8, side * 0.22)};
                p.drawPolyline(pts, 3);
            }
            break;
        }
        }
        // Drawn after the content so that a fill or image does not cover the frame. Lines and
        // rectangles are left out because they have already used frameWidth for their own stroke.
        // The sides add up as bits: 5 draws left and right.
        if (it.frameSides && it.kind != DisplayItem::Rect && it.kind != DisplayItem::Line && it.frameWidth > 0) {
            p.setPen(QPen(QColor::fromRgba(it.frameColor), it.frameWidth));
            const QRectF r = it.rect;
            if (it.frameSides & 1)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (it.frameSides & 2)
                p.drawLine(r.topLeft(), r.topRight());
            if (it.frameSides & 4)
                p.drawLine(r.topRight(), r.bottomRight());
            if (it.frameSides & 8)
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
    }
    p.restore();
}

// Counts capacity rather than size, as reserved room takes memory too. Typed values, formats,
// warnings and allocator overhead are not counted.
qint64 PreparedReport::memoryBytes() const
{
    qint64 bytes = sizeof(*this);
    for (const PreparedPage& page : pages) {
        bytes += qint64(sizeof(PreparedPage)) + qint64(page.items.capacity() * sizeof(DisplayItem));
        for (const DisplayItem& it : page.items)
            bytes += it.text.capacity() * qint64(sizeof(QChar));
    }
    for (const QImage& img : images)
        bytes += img.sizeInBytes();
    bytes += qint64(fonts.size() * sizeof(QFont));
    return bytes;
}

// The order of the fields is the file format. Any change here needs the same change in load, a
// higher kFileVersion and a version test there, or older files will be misread.
void PreparedReport::save(QIODevice& device) const
{
    QDataStream out(&device);
    // Pins how Qt types such as QImage and QVariant are encoded, whatever Qt the program runs
    // with; load sets the same version.
    out.setVersion(QDataStream::Qt_6_4);
    out.writeRawData(kMagic, int(sizeof(kMagic)));
    out << kFileVersion << name << pageLayout.pageSize().size(QPageSize::Millimeter)
        << qint32(pageLayout.orientation()) << pageLayout.margins(QPageLayout::Millimeter);
    out << quint32(fonts.size());
    for (const QFont& f : fonts)
        out << f.toString();
    out << quint32(images.size());
    for (const QImage& img : images)
        out << img;
    out << quint32(warnings.size());
    for (const QString& w : warnings)
        out << w;
    out << quint32(pages.size());
    for (const PreparedPage& page : pages) {
        out << quint32(page.items.size());
        for (const DisplayItem& it : page.items) {
            out << quint8(it.kind) << it.frameSides << it.wordWrap << it.checked << it.align << it.font << it.image
                << it.frameWidth << it.radius << it.color << it.fill << it.frameColor << it.rect << it.text << it.value << it.clipped
                << it.format;
        }
    }
    // One test at the end is enough, because a stream keeps its first error status.
    if (out.status() != QDataStream::Ok)
        throw Error(QStringLiteral("The prepared report could not be written"));
}

PreparedReport PreparedReport::load(QIODevice& device)
{
    auto damaged = [] { return Error(QStringLiteral("The file is not a prepared report or it is damaged")); };
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_4);
    char magic[sizeof(kMagic)] = {};
    if (in.readRawData(magic, int(sizeof(kMagic))) != int(sizeof(kMagic)) || memcmp(magic, kMagic, sizeof(kMagic)) != 0)
        throw damaged();
    quint32 version = 0;
    in >> version;
    if (version > kFileVersion)
        throw Error(QStringLiteral("The prepared report was saved by a newer program (file version %1)").arg(version));
    PreparedReport r;
    QSizeF paper;
    qint32 orientation = 0;
    QMarginsF margins;
    in >> r.name >> paper >> orientation >> margins;
    // The status is tested before the sizes are used, and a sheet may be at most 5000 mm on either
    // side.
    if (in.status() != QDataStream::Ok || !paper.isValid() || paper.width() > 5000 || paper.height() > 5000)
        throw damaged();
    r.pageLayout = QPageLayout(QPageSize(paper, QPageSize::Millimeter),
                               orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                               QPageLayout::Millimeter);
    quint32 n = 0;
    in >> n;
    if (n > kMaxFonts)
        throw damaged();
    // Each loop also stops on a failed read, so a cut-off file ends it at once instead of adding
    // empty entries up to the stored count.
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        QString s;
        in >> s;
        QFont f;
        f.fromString(s);
        r.fonts.push_back(f);
    }
    in >> n;
    if (n > kMaxImages)
        throw damaged();
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        QImage img;
        in >> img;
        r.images.push_back(img);
    }
    in >> n;
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        QString w;
        in >> w;
        r.warnings << w;
    }
    in >> n;
    if (n > kMaxStoredPages)
        throw damaged();
    for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        quint32 count = 0;
        in >> count;
        if (count > kMaxItemsPerPage)
            throw damaged();
        PreparedPage page;
        for (quint32 k = 0; k < count && in.status() == QDataStream::Ok; ++k) {
            DisplayItem it;
            quint8 kind = 0;
            in >> kind >> it.frameSides >> it.wordWrap >> it.checked >> it.align >> it.font >> it.image >> it.frameWidth
                >> it.radius >> it.color >> it.fill >> it.frameColor >> it.rect >> it.text;
            // Version 1 items end after the text. Their value then stays invalid and clipped stays
            // false, the defaults of DisplayItem.
            if (version >= 2)
                in >> it.value >> it.clipped;
            if (version >= 3)
                in >> it.format;
            // RichText is the last kind, so this bound must move when a kind is added after it.
            // Checking before the cast keeps unknown numbers out of the enum.
            if (kind > DisplayItem::RichText)
                throw damaged();
            it.kind = DisplayItem::Kind(kind);
            page.items.push_back(std::move(it));
        }
        r.pages.push_back(std::move(page));
    }
    // Catches a file that ends early, since the loops above stop without throwing.
    if (in.status() != QDataStream::Ok)
        throw damaged();
    return r;
}

void PreparedReport::saveToFile(const QString& fileName) const
{
    ChosenSaveFile file(fileName);
    if (!file.open())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
    // If save throws, commit is never reached, so only a completely written report is committed.
    save(file);
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(fileName, file.errorString()));
}

PreparedReport PreparedReport::loadFromFile(const QString& fileName)
{
    refuseLiveDatabaseFile(fileName);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open the file %1: %2").arg(fileName, file.errorString()));
    return load(file);
}

} // namespace vcrm
