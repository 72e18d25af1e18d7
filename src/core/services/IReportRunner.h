#pragma once

#include <QtGlobal>

class QString;
class QVariant;

namespace vcrm {

// Running a stored report from a section's panels and menus. The reports
// subsystem installs it; without it the report commands say the function is
// not available.
class IReportRunner
{
public:
    virtual ~IReportRunner() = default;

    // False while the report data module is not created.
    virtual bool Ready() const = 0;
    // The variables handed to the next run.
    virtual void ClearParams() = 0;
    virtual void SetParam(const QString& name, const QVariant& value) = 0;
    // Runs the report whose cm_Report.Code is Code, offering its filter set first when WithFilters.
    virtual void Run(const QString& code, bool withFilters) = 0;
    // Whether the current user may read the report.
    virtual bool CanRead(qint64 reportId) = 0;
};

IReportRunner* ReportRunner();
void InstallReportRunner(IReportRunner* runner); // not owned; nullptr removes it

} // namespace vcrm
