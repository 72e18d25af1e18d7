/*
 * Builds a report from a component and prints it page by page. Setters mark the report as
 * outdated, build() has constructReport() fill a new cell tree, and printTo() rebuilds when
 * needed, asks pageTiles() for the pieces and paints one per page. Layout is done in report units,
 * and the painter is scaled to the device's resolution only while printing. The page size used for
 * tiling leaves out the header and footer lines, and printTo() must place the pieces to match.
 */
#include "platform/print/ReportLink.h"

#include "platform/i18n/TranslateText.h"
#include "platform/print/PageTiler.h"
#include "platform/print/ReportCell.h"

#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QDir>
#include <QPrinter>

namespace vcrm {

namespace {

constexpr double kReportDpi = 96.0;
constexpr int kBandHeight = 24; // report units of a page header or footer line

QPageLayout defaultPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// The page header's and footer's font in report pixels: a size in points
// would be taken at the printer's resolution and then scaled with the page
// once more.
QFont bandFont()
{
    QFont font;
    // The point size is not positive when the font was set in pixels; such a font is kept as it
    // is. Otherwise 9 points become 9 * 96 / 72 = 12 pixels.
    if (font.pointSizeF() > 0)
        font.setPixelSize(qRound(font.pointSizeF() * kReportDpi / 72.0));
    return font;
}

} // namespace

ReportLink::ReportLink(QObject* parent)
    : QObject(parent)
    , m_pageLayout(defaultPageLayout())
{
}

ReportLink::~ReportLink() = default;

void ReportLink::setComponent(QWidget* component)
{
    if (m_component == component)
        return;
    m_component = component;
    requestRebuild();
}

void ReportLink::setColor(WinColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    requestRebuild();
}

void ReportLink::setTransparent(bool transparent)
{
    if (m_transparent == transparent)
        return;
    m_transparent = transparent;
    requestRebuild();
}

void ReportLink::assign(const ReportLink& source)
{
    m_reportCaption = source.m_reportCaption;
    m_pageHeaderText = source.m_pageHeaderText;
    m_pageFooterText = source.m_pageFooterText;
    m_pageLayout = source.m_pageLayout;
    // Colour and transparency go through their setters, so a rebuild is requested only if one
    // really changes.
    setColor(source.m_color);
    setTransparent(source.m_transparent);
}

void ReportLink::restoreDefaults()
{
    m_pageLayout = defaultPageLayout();
    setColor(WinColors::White);
    setTransparent(true);
}

void ReportLink::restoreFromOriginal() {}

void ReportLink::requestRebuild()
{
    // The flag is set before the signal, so a slot that rebuilds at once leaves it cleared.
    m_rebuildRequired = true;
    Q_EMIT rebuildNeeded();
}

void ReportLink::constructReport(ReportCell&) {}

void ReportLink::rebuildReport()
{
    const QRect paint = m_pageLayout.paintRectPixels(int(kReportDpi));
    build(QSize(qMax(1, paint.width()), qMax(1, paint.height() - bandsHeight())));
}

// Clears everything a previous constructReport() may have set, so old page breaks or headings
// cannot reach the new report. The page size is stored first because constructReport() may read it
// through reportPage(). Without a component, or after the widget was deleted, the root stays null.
void ReportLink::build(const QSize& page)
{
    m_root.reset();
    m_rebuildRequired = false;
    m_reportBorderColor = WinColors::Black;
    m_pageBreaks.clear();
    m_headingTop = m_headingHeight = 0;
    m_reportPage = page;
    if (!m_component)
        return;
    auto root = std::make_unique<ReportCell>();
    constructReport(*root);
    // Handed over only when complete: root() is null while the cells are being built.
    m_root = std::move(root);
}

void ReportLink::setRepeatedHeading(int top, int height)
{
    m_headingTop = top;
    // A height of 0 means no repeated heading, and negative values are treated the same.
    m_headingHeight = qMax(0, height);
}

int ReportLink::bandsHeight() const
{
    return (m_pageHeaderText.isEmpty() ? 0 : kBandHeight) + (m_pageFooterText.isEmpty() ? 0 : kBandHeight);
}

// Converts the printable area to report units: at 600 dpi the scale is 6.25, so 4500 device pixels
// are 720 units. The bands are taken off after scaling, as they are already in units.
QSize ReportLink::pageSizeOn(const QPagedPaintDevice& device) const
{
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const double scale = device.logicalDpiX() / kReportDpi;
    return QSize(qMax(1, int(paint.width() / scale)), qMax(1, int(paint.height() / scale) - bandsHeight()));
}

QList<QRect> ReportLink::pageTiles(const QPagedPaintDevice& device) const
{
    const QSize page = pageSizeOn(device);
    const QSize report = m_root ? m_root->bounds.size() : QSize();
    // One tile covers the whole report, however large, because printTo() shrinks it by pageFit()
    // instead of cutting it.
    if (fitsOnePage() && !report.isEmpty())
        return {QRect(QPoint(0, 0), report.expandedTo(page))};
    return PageTiler::tile(report, page, m_pageBreaks, m_headingHeight);
}

double ReportLink::pageFit(const QPagedPaintDevice& device) const
{
    if (!fitsOnePage() || !m_root || m_root->bounds.isEmpty())
        return 1.0;
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const double scale = device.logicalDpiX() / kReportDpi;
    const double width = paint.width() / scale, height = paint.height() / scale - bandsHeight();
    // The tighter direction decides, and nothing is enlarged: a 1440 x 900 report on 720 x 1000
    // units gives 0.5.
    return qMin(1.0, qMin(width / m_root->bounds.width(), height / m_root->bounds.height()));
}

void ReportLink::printTo(QPagedPaintDevice& device)
{
    // Besides an outdated or missing report, a layout that depends on the page width is rebuilt
    // when this device's page differs from the one it was built for.
    if (m_rebuildRequired || !m_root || (followsPageSize() && pageSizeOn(device) != m_reportPage))
        build(pageSizeOn(device));
    const QList<QRect> tiles = pageTiles(device);
    QPainter painter(&device);
    const double scale = device.logicalDpiX() / kReportDpi;
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const int pageHeight = int(paint.height() / scale);
    const int top = m_pageHeaderText.isEmpty() ? 0 : kBandHeight;
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        // The painter has already opened the first page, so only later tiles need a new one.
        if (i > 0)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        painter.setFont(bandFont());
        const int width = int(paint.width() / scale);
        if (!m_pageHeaderText.isEmpty())
            painter.drawText(QRect(0, 0, qMax(width, 1), kBandHeight), Qt::AlignLeft | Qt::AlignVCenter, m_pageHeaderText);
        if (!m_pageFooterText.isEmpty())
            painter.drawText(QRect(0, pageHeight - kBandHeight, qMax(width, 1), kBandHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, m_pageFooterText);
        painter.restore();
        // Without a report, the single empty page still gets its header and footer.
        if (!m_root)
            continue;
        painter.save();
        painter.scale(scale, scale);
        int y = top;
        // With a heading at 0 to 20, the tile starting at 0 already contains it, while one
        // starting at 90 gets it again.
        if (m_headingHeight > 0 && tiles.at(i).top() >= m_headingTop + m_headingHeight) {
            // the heading again above a page of the rows below it, as wide as the page's piece
            const QRect heading(tiles.at(i).left(), m_headingTop, tiles.at(i).width(), m_headingHeight);
            painter.save();
            painter.translate(QPoint(0, y) - heading.topLeft());
            // The whole tree is painted, and the clip leaves only the heading. It is set after the
            // translation, so it is in report coordinates.
            painter.setClipRect(heading);
            m_root->paint(painter, QPoint(0, 0), m_reportBorderColor);
            painter.restore();
            // The rows start below the heading, in the space PageTiler kept free by shortening
            // later pages.
            y += m_headingHeight;
        }
        // Moves the tile's corner to the left edge at y. A shrunk report has its only tile at (0,
        // 0), so the scaling after this does not shift it.
        painter.translate(QPoint(0, y) - tiles.at(i).topLeft());
        const double fit = pageFit(device);
        painter.scale(fit, fit);
        painter.setClipRect(tiles.at(i));
        m_root->paint(painter, QPoint(0, 0), m_reportBorderColor);
        painter.restore();
    }
}

void NamePrintedDocument(QPrinter& printer, const QString& name)
{
    // a name a file may have: no folder separators
    QString fileName = name.simplified();
    fileName.replace(u'/', u'-').replace(u'\\', u'-');
    if (fileName.isEmpty())
        return;
    // "Sales 01/02" becomes "Sales 01-02", and for PDF output "Sales 01-02.pdf" in the home
    // folder, unless the caller has already chosen a file.
    printer.setDocName(fileName);
    // a printer that only writes files: its file dialog proposes the printer's file
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        printer.setOutputFileName(QDir::home().filePath(fileName + QStringLiteral(".pdf")));
}

QString ReportLink::previewTitle() const
{
    return TranslateText(m_reportCaption);
}

void ReportLink::preview(QWidget* parent)
{
    // Built without looking at the flag, since the component's content may have changed without a
    // rebuild request.
    rebuildReport();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_pageLayout);
    NamePrintedDocument(printer, previewTitle());
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(previewTitle());
    // The dialog asks again when the user changes the paper or orientation, so printTo() must be
    // able to run repeatedly on the same report.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { printTo(*target); });
    dialog.exec();
}

} // namespace vcrm

#include "moc_ReportLink.cpp"
