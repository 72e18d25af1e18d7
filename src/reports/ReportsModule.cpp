/*
 * Plugs the reports section into the program: its data module, the report runner, the section's
 * frame, its script commands and the way back to the preview. RegisterReportsModule mostly hands
 * over callbacks that run later, so they look up dmReport, the main window or the open section at
 * the time of the call. The runner passes its work on to the free report routines, which share the
 * variables in dmReport->ReportParams with it.
 */
#include "reports/ReportsModule.h"

#include "core/SectionOpeners.h"
#include "core/TdmConnection.h"
#include "core/registry/ScriptLibraryRegistry.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/StartupOrder.h"
#include "core/services/IMainWindow.h"
#include "core/services/IReportRunner.h"
#include "reports/ReportDefinitionFile.h"
#include "reports/ReportFilterSet.h"
#include "reports/ReportFilterTypes.h"
#include "reports/ServiceReportRoutines.h"
#include "reports/TdictReportFilter.h"
#include "reports/TdmReport.h"
#include "reports/TfmReport.h"
#include "reports/TfrmReportEdit.h"
#include "platform/script/ScriptEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "reports/TfrmReportFilter.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <utility>

namespace vcrm {

namespace {

// Adapter between IReportRunner and the free report routines, with no state of its own. A caller
// uses ClearParams, then SetParam for its variables, then Run, since Run does not clear what an
// earlier caller left.
class ReportRunnerService final : public IReportRunner
{
public:
    bool Ready() const override { return dmReport != nullptr; }
    void ClearParams() override { module().ReportParams.clear(); }
    void SetParam(const QString& name, const QVariant& value) override
    {
        // Called only for its check: without the data module the caller gets the translated error
        // here, before SetReportParam raises its own.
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
        // Makes the same choice as RunReport, so that both agree on a report: an installed hook
        // decides alone, otherwise the default check does.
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

void registerSection()
{
    TSectionOpener opener;
    opener.button = QStringLiteral("bReport");
    opener.create = [](QWidget* parent) {
        auto* frame = new TfmReport(parent);
        frame->EditForm = new TfrmReportEdit(frame);
        frame->AddCaption = TranslateText(QStringLiteral("msgAddReport"));
        frame->EditCaption = TranslateText(QStringLiteral("msgEditReport"));
        frame->CopyCaption = TranslateText(QStringLiteral("msgCopyReport"));
        frame->DeleteConfirmText = TranslateText(QStringLiteral("msgDelReport"));
        frame->CreateActionsFrame(8);
        frame->Initialize(QStringLiteral("fmReport\\grdReports"));
        frame->Start();
        // the filter kinds' lists come from the data modules, all made by now
        FillFilterTypes();
        return frame;
    };
    // The cast relies on create above returning a TfmReport; the two must stay in step.
    opener.closing = [](QWidget* frame) { static_cast<TfmReport*>(frame)->SaveLayout(); };
    RegisterSectionOpener(opener);
}

// The section's administrator commands, as the actions panel's scripts call them.
void registerScriptRoutines()
{
    RegisterScriptLibrary([](ScriptEngine& scripter, QObject*) {
        // The stored function keeps only the method pointer and asks for the section at each call,
        // so a command run while there is no section does nothing and returns an empty value.
        const auto command = [&scripter](const char* name, void (TfmReport::*run)()) {
            scripter.registry().addFunction(QString::fromLatin1(name), 0, 0, [run](const QVariantList&) {
                if (TfmReport* section = TfmReport::Instance())
                    (section->*run)();
                return QVariant();
            });
        };
        command("DesignReport", &TfmReport::DesignReport);
        command("CustomizeReportFilters", &TfmReport::CustomizeReportFilters);
        command("SaveReportToFile", &TfmReport::SaveReportToFile);
        command("LoadReportFromFile", &TfmReport::LoadReportFromFile);
    });
}

} // namespace

void RegisterReportsModule()
{
    // The flag is set before the work is done, so a second call returns at once and nothing is
    // registered twice.
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    // The first function dereferences dmConnection unchecked, so the connection module has to
    // exist before this one is created. The main window may be absent; the preview then gets no
    // parent.
    RegisterDataModule({QStringLiteral("TdmReport"), StartupOrder::Report,
                        [] {
                            QWidget* previewParent = MainWindow() ? MainWindow()->Window() : nullptr;
                            dmReport = new TdmReport(dmConnection->ADOConnection(), previewParent);
                        },
                        [] {
                            // The filter dialog goes first, while the module still exists. The
                            // exchange then clears dmReport before the destructor runs, so code
                            // reached from there that tests the pointer finds null.
                            ReleaseReportFilterDialog();
                            delete std::exchange(dmReport, nullptr);
                        }});
    RegisterReportFilterDictionary();
    // Static because only its address is handed over; the object has to outlive every use of the
    // runner.
    static ReportRunnerService runner;
    InstallReportRunner(&runner);
    registerSection();
    registerScriptRoutines();
    // an imported report's filter set passes the same checks as a stored one
    ReportDefinitionFile::SetFilterSetCheck([](const QByteArray& FilterSet) { CheckFilterSet(FilterSet); });
    RegisterHistoryReopener(SectionCode::ReportPreview, [] { ReopenReportPreview(); });
}

} // namespace vcrm
