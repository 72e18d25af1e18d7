#include "platform/print/ReportPicture.h"

#include <QPainter>

#include <QHash>

#include <algorithm>

namespace vcrm {

namespace {

// An 8-bit copy whose palette holds the most frequent colours, the background
// first, so a chart's few flat colours (and its transparent colour) stay exact.
QImage toIndexed8(const QImage& image, QRgb background)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x] | 0xFF000000u];
    }
    QList<std::pair<int, QRgb>> byCount;
    byCount.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.append({it.value(), it.key()});
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QRgb> table{background | 0xFF000000u};
    for (const auto& [count, rgb] : byCount) {
        if (table.size() == 256)
            break;
        if (rgb != table.first())
            table.append(rgb);
    }
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}

} // namespace

ReportPicture ReportPicture::record(Kind kind, const QSize& size, const std::function<void(QPainter&)>& paint,
                                    std::optional<WinColor> background, int bitsPerPixel)
{
    ReportPicture picture;
    picture.m_kind = kind;
    picture.m_size = size;
    if (kind == Kind::Metafile) {
        picture.m_metafile.setBoundingRect(QRect(QPoint(0, 0), size));
        QPainter painter(&picture.m_metafile);
        paint(painter);
        painter.end(); // completes the recording
        picture.m_metafile.setBoundingRect(QRect(QPoint(0, 0), size));
        return picture;
    }
    const QColor fill = background ? colorFromWin(*background) : QColor(Qt::white);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(fill);
    {
        QPainter painter(&image);
        paint(painter);
    }
    picture.m_bitmap = bitsPerPixel == 8 ? toIndexed8(image, fill.rgb()) : image;
    return picture;
}

void ReportPicture::setTransparentColor(WinColor color)
{
    if (m_kind != Kind::Bitmap || m_bitmap.isNull())
        return;
    m_transparentColor = color;
    const QRgb key = colorFromWin(color).rgb();
    if (m_bitmap.format() == QImage::Format_Indexed8) {
        // An indexed picture keeps its depth: the key's palette entries turn transparent.
        QList<QRgb> table = m_bitmap.colorTable();
        for (QRgb& entry : table) {
            if (qRgb(qRed(entry), qGreen(entry), qBlue(entry)) == key)
                entry = qRgba(0, 0, 0, 0);
        }
        m_bitmap.setColorTable(table);
        return;
    }
    for (int y = 0; y < m_bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_bitmap.scanLine(y));
        for (int x = 0; x < m_bitmap.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
        }
    }
}

void ReportPicture::draw(QPainter& painter, const QPoint& at) const
{
    if (m_kind == Kind::Bitmap) {
        painter.drawImage(at, m_bitmap);
        return;
    }
    // A picture plays itself at the resolution of the device it is drawn on
    // (a printer's 1200 dots to the inch, not the 96 it was recorded at),
    // while the painter is already scaled to report pixels: undone here, it
    // keeps the size it was recorded at.
    const QPaintDevice* device = painter.device();
    if (!device || (device->logicalDpiX() == m_metafile.logicalDpiX()
                    && device->logicalDpiY() == m_metafile.logicalDpiY())) {
        painter.drawPicture(at, m_metafile);
        return;
    }
    painter.save();
    painter.translate(at);
    painter.scale(double(m_metafile.logicalDpiX()) / device->logicalDpiX(),
                  double(m_metafile.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(QPoint(0, 0), m_metafile);
    painter.restore();
}

} // namespace vcrm
