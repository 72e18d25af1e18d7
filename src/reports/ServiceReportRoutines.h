#pragma once

#include "platform/report/PreparedReport.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace vcrm {

class ScriptRegistry;

// Whether the report engine's own texts were switched to the interface
// language (done once per run of the program).
extern bool ReportLocaleLoaded;

// Sets the report variable Name (case-insensitive) to Value, creating it.
void SetReportParam(const QString& Name, const QVariant& Value);
void SetReportLocale();

// Runs the report whose cm_Report.Code is Code: checks that the user may
// read it, offers its filter set when WithFilters (the filter dialog), sets
// the run's variables, prepares the template and shows the result in the
// report preview frame. The variables the caller set, the filters included,
// are never cleared here.
void RunReport(const QString& Code, bool WithFilters);

// The engine the program runs on, as templates read it from DBVERSION to
// choose their SQL: "SQLITE" for the embedded file, "POSTGRESQL" for the
// team's server.
QString ReportDatabaseVersion();

// Shows a prepared report in the preview frame in place of the section shown
// now (history code 5); the runner's default when no hook replaces it.
void ShowReportPreview(const QString& name, std::shared_ptr<const PreparedReport> report);
// Back or Forward reached the report preview: shows the report shown last.
void ReopenReportPreview();

// The functions report expressions call (SECTOHOUR, STRINGREPLACE,
// MONTHBYNUMBER, SUMBYSTRING, SUMBYSTRINGENG, SUMBYSTRINGUKR).
ScriptRegistry& ReportUserFunctions();

// Pieces of a run that belong to windows and modules built elsewhere.
struct ReportRunnerHooks
{
    // Whether the current user may read report `id`; by default an
    // administrator may, anyone else through a CanRead row of cm_admReportRight
    // for himself or one of his groups.
    std::function<bool(qint64 reportId)> canRead;
    // Shows the filter dialog for a stored filter set and sets the filter
    // variables; false when the user cancelled. Not set: the report filter
    // dialog (ShowReportFilterDialog).
    std::function<bool(const QByteArray& filterSet)> filterDialog;
    // Shows the prepared report in place of the current section; by default
    // ShowReportPreview.
    std::function<void(const QString& name, std::shared_ptr<const PreparedReport> report)> showPreview;
};
void SetReportRunnerHooks(ReportRunnerHooks hooks);
ReportRunnerHooks& reportRunnerHooks();

// The default read check, on the program's connection.
bool CurrentUserCanReadReport(qint64 reportId);

// Prepares report Code's template with the current variables (no checks, no
// dialogs, nothing shown); what RunReport shows. Throws Error when the code
// does not exist.
PreparedReport PrepareReportByCode(const QString& Code);
// Prepares a template with the current variables: the designer's preview.
PreparedReport PrepareReportTemplate(const QByteArray& body);
// Prepares a template in the report designer: with the variables a run of
// report `name` sets, and none a caller's selection or an earlier run left.
PreparedReport PrepareDesignerPreview(const QByteArray& body, const QString& name);

} // namespace vcrm
