#pragma once

#include "platform/util/Colors.h"

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace vcrm {

class ReportCell;

// Names the printer's document (a report's, a chart's): the print dialog's
// "print to file" proposes that name, not "print.pdf". Folder separators in
// the name are replaced; an empty name changes nothing.
void NamePrintedDocument(QPrinter& printer, const QString& name);

// A report link turns one control (its component) into report cells, which the
// print layer pages and prints. Derived links build the cells in
// constructReport(); the base keeps the binding, caption, page settings,
// colour and transparency, and does the preview, paging and printing.
// Report units are pixels at 96 dots per inch; a report prints at real size,
// cut into pages (PageTiler) when it is larger than one.
class ReportLink : public QObject
{
    Q_OBJECT
public:
    explicit ReportLink(QObject* parent = nullptr);
    ~ReportLink() override;

    QWidget* component() const { return m_component; }
    void setComponent(QWidget* component);
    // A system text, shown translated as the preview's title.
    QString reportCaption() const { return m_reportCaption; }
    void setReportCaption(const QString& caption) { m_reportCaption = caption; }
    QString previewTitle() const; // the caption through the dictionary
    QPageLayout pageLayout() const { return m_pageLayout; } // A4 portrait, 10 mm margins
    void setPageLayout(const QPageLayout& layout) { m_pageLayout = layout; }
    WinColor color() const { return m_color; } // the root cell's background
    void setColor(WinColor color);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    // Texts printed at the top and the bottom of every page (none when empty).
    QString pageHeaderText() const { return m_pageHeaderText; }
    void setPageHeaderText(const QString& text) { m_pageHeaderText = text; }
    QString pageFooterText() const { return m_pageFooterText; }
    void setPageFooterText(const QString& text) { m_pageFooterText = text; }

    // Copies the settings of another link (derived links add theirs).
    virtual void assign(const ReportLink& source);
    // Back to the defaults of a new link.
    virtual void restoreDefaults();
    // Takes what it can from the bound component (the base takes nothing).
    virtual void restoreFromOriginal();

    // Builds the report from the component; without one the report is empty.
    void rebuildReport();
    bool rebuildRequired() const { return m_rebuildRequired; }
    // The built report, or nullptr when nothing was built.
    const ReportCell* root() const { return m_root.get(); }
    WinColor reportBorderColor() const { return m_reportBorderColor; }

    // The report's pieces, one per page of the device, in report units.
    QList<QRect> pageTiles(const QPagedPaintDevice& device) const;
    // The factor a report that fits one page is shrunk by on this device (1: none).
    double pageFit(const QPagedPaintDevice& device) const;
    // Prints the report onto a printer or PDF writer, one tile per page;
    // builds it first when a change asked for that (a link set up and then
    // printed shows its component's rows, not an empty page).
    void printTo(QPagedPaintDevice& device);
    // Builds the report and shows it in the print preview.
    void preview(QWidget* parent = nullptr);

Q_SIGNALS:
    void rebuildNeeded();
    void buildProgress(int percent);

protected:
    // A report that is one picture (a chart) is shrunk to fit one page
    // rather than cut into pieces of pages.
    virtual bool fitsOnePage() const { return false; }
    // Fills the new root cell; the base builds nothing.
    virtual void constructReport(ReportCell& root);
    void setReportBorderColor(WinColor color) { m_reportBorderColor = color; }
    // Report y positions where a page may end (between table rows), set by
    // constructReport; without any, pages are cut at their full height.
    void setPageBreaks(QList<int> breaks) { m_pageBreaks = std::move(breaks); }
    // A setting that changes the report's content was changed.
    void requestRebuild();
    // Report rows [top, top + height) printed again at the top of every page
    // that starts below them (a table's column header); set by constructReport.
    void setRepeatedHeading(int top, int height);
    // A report laid out to its page's width (a table that wraps its texts)
    // is built again when printed on another paper or orientation.
    virtual bool followsPageSize() const { return false; }
    // The printable size of a page in report units the report is being built
    // for: the printing device's while printing, else the link's page layout's.
    QSize reportPage() const { return m_reportPage; }

private:
    QPointer<QWidget> m_component; // not owned
    QString m_reportCaption;
    QPageLayout m_pageLayout;
    WinColor m_color = WinColors::White;
    bool m_transparent = true;
    WinColor m_reportBorderColor = WinColors::Black;
    bool m_rebuildRequired = true;
    QString m_pageHeaderText;
    QString m_pageFooterText;
    QList<int> m_pageBreaks;
    int m_headingTop = 0;
    int m_headingHeight = 0;
    QSize m_reportPage;

    void build(const QSize& page);
    QSize pageSizeOn(const QPagedPaintDevice& device) const;
    int bandsHeight() const; // the page header and footer lines
    std::unique_ptr<ReportCell> m_root;
};

} // namespace vcrm
