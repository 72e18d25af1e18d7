#pragma once

#include "platform/print/ReportLink.h"

class QPrinter;

namespace vcrm {

// Prints a data grid as it shows (all groups expanded): the report title, the
// column headers, group rows, data rows, group footers and the summary
// footer, one report cell per row so pages end between rows. Cells show what
// the screen shows (the grid's cell style: texts, colours, ticks) with every
// text whole, wrapped in its column. The table is fitted to the page width;
// a list too wide for that is cut into page-wide runs of columns, each
// starting with the identifying column. The column header is repeated at the
// top of every page. The page header and footer texts come from the caller
// (ReportLink's page texts).
class DataGridReportLink : public ReportLink
{
    Q_OBJECT
public:
    explicit DataGridReportLink(QObject* parent = nullptr);

    // A text printed above the table, on the first row of pages.
    QString reportTitle() const { return m_reportTitle; }
    void setReportTitle(const QString& title);

    void assign(const ReportLink& source) override;

    // Names the printer's document after the report title: the print
    // dialog's "print to file" and the PDF export propose that name.
    void nameDocument(QPrinter& printer) const;

protected:
    bool followsPageSize() const override { return true; }
    void constructReport(ReportCell& root) override;

private:
    QString m_reportTitle;
};

} // namespace vcrm
