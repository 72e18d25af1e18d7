#include "reports/ReportsModule.h"

#include "core/SectionOpeners.h"
#include "core/TdmConnection.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/services/IMainWindow.h"
#include "core/services/IReportRunner.h"
#include "reports/ServiceReportRoutines.h"
#include "reports/TdmReport.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <utility>

namespace vcrm {

namespace {

class ReportRunnerService final : public IReportRunner
{
public:
    bool Ready() const override { return dmReport != nullptr; }
    void ClearParams() override { module().ReportParams.clear(); }
    void SetParam(const QString& name, const QVariant& value) override
    {
        module();
        SetReportParam(name, value);
    }
    void Run(const QString& code, bool withFilters) override
    {
        module();
        RunReport(code, withFilters);
    }
    bool CanRead(qint64 reportId) override
    {
        const auto& canRead = reportRunnerHooks().canRead;
        return canRead ? canRead(reportId) : CurrentUserCanReadReport(reportId);
    }

private:
    static TdmReport& module()
    {
        if (!dmReport)
            throw Error(TranslateText(QStringLiteral("Reports are not available")));
        return *dmReport;
    }
};

} // namespace

void RegisterReportsModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    RegisterDataModule({QStringLiteral("TdmReport"), StartupOrder::Report,
                        [] {
                            QWidget* previewParent = MainWindow() ? MainWindow()->Window() : nullptr;
                            dmReport = new TdmReport(dmConnection->ADOConnection(), previewParent);
                        },
                        [] { delete std::exchange(dmReport, nullptr); }});
    static ReportRunnerService runner;
    InstallReportRunner(&runner);
    RegisterHistoryReopener(SectionCode::ReportPreview, [] { ReopenReportPreview(); });
}

} // namespace vcrm
