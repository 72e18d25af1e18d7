#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class QIODevice;
class QPainter;

namespace vcrm {

// One thing drawn on a prepared page, in report units (pixels at 96 dpi)
// from the top left corner of the printable area.
struct DisplayItem
{
    enum Kind : quint8 { Text, Line, Rect, Image, CheckBox, RichText };
    Kind kind = Text;
    quint8 frameSides = 0; // 1 left, 2 top, 4 right, 8 bottom
    bool wordWrap = false;
    bool checked = false;
    bool clipped = false;  // a text larger than its frame: drawn cut at the frame
    quint16 align = Qt::AlignLeft | Qt::AlignTop;
    qint16 font = -1;  // index into PreparedReport::fonts
    qint32 image = -1; // index into PreparedReport::images
    float frameWidth = 1;
    float radius = 0;
    QRgb color = 0xff000000;
    QRgb fill = 0;     // alpha 0: none
    QRgb frameColor = 0xff000000;
    QRectF rect;       // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;      // text; rich text as HTML
    // A text that shows one number, date or Boolean only: that value, which
    // exports that keep types (xlsx) write instead of the display text.
    // Invalid for anything else (texts stay texts, "007" included).
    QVariant value;
    // The template object's display format of that value ("dd.mm.yyyy",
    // "#,##0.00"), for the exports that format typed cells; empty without one.
    QString format;
};

struct PreparedPage
{
    std::vector<DisplayItem> items;
};

// A report after preparation: its pages as display lists, ready to be painted
// onto any device (preview, printer, PDF) and exported. Saved and opened in a
// versioned binary file of our own (save/load).
class PreparedReport
{
public:
    static constexpr quint32 kFileVersion = 3; // 2: the typed value of a text; 3: its format

    QString name;
    QPageLayout pageLayout;
    std::vector<QFont> fonts;
    std::vector<QImage> images;
    std::vector<PreparedPage> pages;
    QStringList warnings; // what was drawn differently than asked (clipped bands, missing images)

    PreparedReport();

    int pageCount() const { return int(pages.size()); }
    // The font's index, adding it when new.
    qint16 fontIndex(const QFont& font);
    qint32 addImage(const QImage& image);
    // The printable area in report units.
    QSizeF pageSize() const;
    // The whole sheet in report units and the printable area's offset on it.
    QSizeF paperSize() const;
    QPointF printableOrigin() const;

    // Paints page `index` with the painter's coordinates in report units with
    // the sheet's top left corner at (0, 0): the caller scales the painter
    // (device dots per inch / 96, times a zoom).
    void paintPage(QPainter& painter, int index) const;

    // Approximate bytes held by the display lists, fonts and images.
    qint64 memoryBytes() const;

    // Throws Error when the device fails. load throws for a file that is not
    // a prepared report, of a newer version, or damaged.
    void save(QIODevice& device) const;
    static PreparedReport load(QIODevice& device);
    void saveToFile(const QString& fileName) const;
    static PreparedReport loadFromFile(const QString& fileName);
};

} // namespace vcrm
