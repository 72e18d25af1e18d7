#pragma once

#include "platform/print/ReportLink.h"

namespace vcrm {

// Prints a data grid as it shows (all groups expanded): the report title, the
// column headers, group rows, data rows, group footers and the summary
// footer, one report cell per row so pages end between rows. The page header
// and footer texts come from the caller (ReportLink's page texts).
class DataGridReportLink : public ReportLink
{
    Q_OBJECT
public:
    explicit DataGridReportLink(QObject* parent = nullptr);

    // A text printed once above the table (the Parts' "report title").
    QString reportTitle() const { return m_reportTitle; }
    void setReportTitle(const QString& title);

    void assign(const ReportLink& source) override;

protected:
    void constructReport(ReportCell& root) override;

private:
    QString m_reportTitle;
};

} // namespace vcrm
