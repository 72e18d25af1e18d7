#pragma once

#include "platform/util/Colors.h"

#include <QImage>
#include <QPicture>
#include <QSize>

#include <functional>
#include <optional>

class QPainter;

namespace vcrm {

// A picture in a report: either recorded drawing commands (the metafile kind,
// which prints at the printer's resolution) or a bitmap. A bitmap may have a
// transparent colour whose pixels are left out when it is drawn.
class ReportPicture
{
public:
    enum class Kind { Metafile, Bitmap };

    // Records the picture by calling `paint` on a painter of the given size.
    // A bitmap is filled with `background` first when it is given; with
    // `bitsPerPixel` 8 the bitmap is kept as an 8-bit indexed image.
    static ReportPicture record(Kind kind, const QSize& size, const std::function<void(QPainter&)>& paint,
                                std::optional<WinColor> background = std::nullopt, int bitsPerPixel = 32);

    Kind kind() const { return m_kind; }
    QSize size() const { return m_size; }
    bool isNull() const { return m_size.isEmpty(); }
    const QPicture& metafile() const { return m_metafile; }
    const QImage& bitmap() const { return m_bitmap; }

    // Pixels of `color` in a bitmap become transparent; a metafile has no
    // transparent colour.
    void setTransparentColor(WinColor color);
    std::optional<WinColor> transparentColor() const { return m_transparentColor; }

    // Draws the picture with its top-left corner at `at`.
    void draw(QPainter& painter, const QPoint& at) const;

private:
    Kind m_kind = Kind::Bitmap;
    QSize m_size;
    QPicture m_metafile;
    QImage m_bitmap;
    std::optional<WinColor> m_transparentColor;
};

} // namespace vcrm
