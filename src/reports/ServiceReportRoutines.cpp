/*
 * Runs report templates: finds them by code, checks the right to read, offers the filter dialog,
 * prepares the body with the report engine and shows the result. RunReport goes through the whole
 * chain, while the Prepare functions stop at the prepared report. Both meet in prepareBody, which
 * gives the engine its connection, sessions, variables and expression functions. Variables
 * normally live in dmReport->ReportParams, which callers and engine share and which keeps its
 * contents after a run. Installed hooks take the place of the read check, the dialog or the
 * preview.
 */
#include "reports/ServiceReportRoutines.h"

#include "core/MessageDlg.h"
#include "core/SectionOpeners.h"
#include "core/services/IMainWindow.h"
#include "reports/TReportProgressWindow.h"
#include "reports/ReportFunctions.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/sql/TSQLRightsCondition.h"
#include "reports/TdmReport.h"
#include "reports/TfrmReportFilter.h"
#include "reports/TfmReportPreview.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FocusChain.h"
#include "platform/report/ReportEngine.h"
#include "platform/script/ScriptRegistry.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QCursor>

#include <utility>
#include <vector>

namespace vcrm {

bool ReportLocaleLoaded = false;

namespace {

ReportRunnerHooks g_hooks;

// Scope guard for the wait cursor: Qt stacks override cursors, so each one set has to be restored
// once, also when preparing throws.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

TdmReport& reportModule()
{
    if (!dmReport)
        throw Error(QStringLiteral("The report data module is not created"));
    return *dmReport;
}

// Report variables are named without regard to case.
Param* findReportParam(const QString& name)
{
    // Linear search in which the first match wins. SetReportParam adds a name only when this finds
    // none, so spellings that differ only in case share one entry.
    Params& params = reportModule().ReportParams;
    for (int i = 0; i < params.count(); ++i)
        if (params.at(i).name().compare(name, Qt::CaseInsensitive) == 0)
            return &params.at(i);
    return nullptr;
}

ReportEngine::VariableLookup variableLookup()
{
    return [](const QString& name, QVariant& value) {
        // Tested here because findReportParam would throw without the module; the engine is told
        // that the name is unknown instead. The store is read when the engine asks, not when the
        // lookup is made.
        if (!dmReport)
            return false;
        const Param* p = findReportParam(name);
        // A parameter that exists but has no value counts as unknown, the same as a missing one.
        if (!p || !p->hasValue())
            return false;
        value = p->value();
        return true;
    };
}

// The variables every run of report `name` sets, whoever runs it.
std::vector<std::pair<QString, QVariant>> runVariables(const QString& name)
{
    // The user id goes in as text, the administrator flag as the number 1 or 0. RunReport writes
    // these pairs into the shared store; the designer's preview keeps them in a list of its own.
    return {{QStringLiteral("User_id"), QString::number(CurrentUserID)},
            {QStringLiteral("UserName"), CurrentUserName},
            {QStringLiteral("CurrentUserAdmin"), qlonglong(CurrentUserIsAdmin ? 1 : 0)},
            {QStringLiteral("DBVERSION"), ReportDatabaseVersion()},
            {QStringLiteral("ReportTitle"), name},
            {QStringLiteral("FooterTitle"), TranslateText(ReportFooterTitle)}};
}

// Each way of preparing a template ends here, with a fresh engine every time. Variables come from
// the shared store unless the caller passes its own lookup, as PrepareDesignerPreview does.
PreparedReport prepareBody(const QByteArray& body, const QString& name,
                           const ReportEngine::Progress& progress = {},
                           ReportEngine::VariableLookup variables = variableLookup())
{
    ReportEngine engine(reportModule().connection());
    engine.setSessionKeeper(&reportModule().reportSessions());
    engine.setVariables(std::move(variables));
    engine.setFunctions(&ReportUserFunctions());
    engine.setProgress(progress);
    PreparedReport report = engine.prepare(body);
    // The name the engine gives the report wins; the one passed in only fills a gap and may itself
    // be empty, as from PrepareReportTemplate.
    if (report.name.isEmpty())
        report.name = name;
    return report;
}

} // namespace

void SetReportParam(const QString& Name, const QVariant& Value)
{
    // An existing variable keeps the spelling it was added with: setting "filter" after "Filter"
    // changes the value of that one entry.
    if (Param* p = findReportParam(Name))
        p->setValue(Value);
    else
        reportModule().ReportParams.add(Name).setValue(Value);
}

void SetReportLocale()
{
    // The engine's own texts go through the program's dictionary; nothing is
    // loaded, the flag keeps the once-per-run contract.
    ReportLocaleLoaded = true;
}

ScriptRegistry& ReportUserFunctions()
{
    // Built on the first call and kept until the program ends, so prepareBody can pass its address
    // to the engine.
    static ScriptRegistry registry = [] {
        ScriptRegistry r;
        r.addFunction(QStringLiteral("SECTOHOUR"), 1, 1,
                      [](const QVariantList& a) { return QVariant(SecondsToHourText(a[0].toLongLong())); });
        // The wrappers index their arguments without a check and rely on the counts given at
        // registration: 3, 3 is what lets this one read a[2].
        r.addFunction(QStringLiteral("STRINGREPLACE"), 3, 3, [](const QVariantList& a) {
            return QVariant(StringReplace(a[0].toString(), a[1].toString(), a[2].toString()));
        });
        r.addFunction(QStringLiteral("MONTHBYNUMBER"), 1, 1,
                      [](const QVariantList& a) { return QVariant(MonthByNumber(a[0])); });
        r.addFunction(QStringLiteral("SUMBYSTRING"), 3, 3,
                      [](const QVariantList& a) { return SumByString(a[0], a[1], a[2]); });
        r.addFunction(QStringLiteral("SUMBYSTRINGENG"), 3, 3,
                      [](const QVariantList& a) { return SumByStringEng(a[0], a[1], a[2]); });
        r.addFunction(QStringLiteral("SUMBYSTRINGUKR"), 3, 3,
                      [](const QVariantList& a) { return SumByStringUkr(a[0], a[1], a[2]); });
        return r;
    }();
    return registry;
}

void SetReportRunnerHooks(ReportRunnerHooks hooks)
{
    // Replaces the whole set: a member left empty in hooks goes back to its default, even if one
    // was installed before.
    g_hooks = std::move(hooks);
}

ReportRunnerHooks& reportRunnerHooks()
{
    // The live set, not a copy, so a change made through the reference counts from the next run or
    // read check.
    return g_hooks;
}

bool CurrentUserCanReadReport(qint64 reportId)
{
    // The first step that applies settles the answer: an administrator needs no lookup, an
    // existing dmAdmin compares the user's rights with kRightRead, and only without it does the
    // query below decide.
    if (CurrentUserIsAdmin)
        return true;
    if (dmAdmin)
        return dmAdmin->GetRights(QStringLiteral("cm_admReportRight"), reportId, CurrentUserID) >= kRightRead;
    // The condition is text with parameters of its own, so both parts have to be used: Text
    // completes the where clause, and Params are bound once the full statement is set.
    const TSQLBoundText readable =
        RightsCondition(QStringLiteral("cm_Report.id"), QStringLiteral("cm_admReportRight"), CurrentUserID, false);
    SqlQuery q(&reportModule().connection());
    q.setSql(QStringLiteral("select count(*) as n from cm_Report where cm_Report.id = :Subj_id and ") + readable.Text);
    q.paramByName(QStringLiteral("Subj_id")).setAsInteger(reportId);
    BindSQLParams(q, readable.Params);
    q.open();
    // count(*) yields a row even when nothing matches, so the field can be read without a test for
    // an empty result; 0 means no such report or no right to it.
    return q.field(0).value().toLongLong() > 0;
}

PreparedReport PrepareReportTemplate(const QByteArray& body)
{
    return prepareBody(body, QString());
}

PreparedReport PrepareDesignerPreview(const QByteArray& body, const QString& name)
{
    // a store of its own: what the last run or a section's selection left
    // in the shared one is no part of the template being designed
    const auto variables = runVariables(name);
    // Names outside the list, such as Filter, are unknown to the template here even if the shared
    // store holds them.
    return prepareBody(body, name, {}, [variables](const QString& wanted, QVariant& value) {
        for (const auto& [variable, given] : variables)
            if (variable.compare(wanted, Qt::CaseInsensitive) == 0) {
                value = given;
                return true;
            }
        return false;
    });
}

PreparedReport PrepareReportByCode(const QString& Code)
{
    TdmReport& dm = reportModule();
    // Closed first, since RunReport uses the same query and leaves it open on its own report's
    // row.
    dm.qryTemplateByCode.close();
    dm.qryTemplateByCode.paramByName(QStringLiteral("code")).setAsString(Code);
    dm.qryTemplateByCode.open();
    // An unknown code is an exception here, while RunReport shows a message and returns; callers
    // of this function have to be ready for the Error.
    if (dm.qryTemplateByCode.isEmpty())
        throw Error(TranslateText(QStringLiteral("msgReportWithCodeNotFound")).replace(QStringLiteral("%s"), Code));
    return prepareBody(dm.qryTemplateByCode.fieldByName(QStringLiteral("Body")).value().toByteArray(),
                       dm.qryTemplateByCode.fieldByName(QStringLiteral("Name")).asString());
}

void RunReport(const QString& Code, bool WithFilters)
{
    SetReportLocale();
    TdmReport& dm = reportModule();
    SqlQuery& q = dm.qryTemplateByCode;
    q.close();
    q.paramByName(QStringLiteral("code")).setAsString(Code);
    q.open();
    if (q.isEmpty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgReportWithCodeNotFound")).replace(QStringLiteral("%s"), Code),
                       mtWarning, MsgButtons::OK, 0);
        return;
    }
    // Everything needed from the row is copied now. From here on the run no longer depends on the
    // shared query, which other runs and PrepareReportByCode reopen for their own codes.
    const qint64 id = q.fieldByName(QStringLiteral("id")).value().toLongLong();
    const QString name = q.fieldByName(QStringLiteral("Name")).asString();
    const QByteArray body = q.fieldByName(QStringLiteral("Body")).value().toByteArray();
    const QByteArray filterSet = q.fieldByName(QStringLiteral("FilterSet")).value().toByteArray();

    // Decided before the dialog, so that a user without the right is not asked for filters first.
    const bool allowed = g_hooks.canRead ? g_hooks.canRead(id) : CurrentUserCanReadReport(id);
    if (!allowed) {
        ShowMessageDlg(TranslateText(QStringLiteral("You have no right to read the report \"%1\"")).arg(name),
                       mtWarning, MsgButtons::OK, 0);
        return;
    }

    // The filter variables stay as the caller set them (a section's reports
    // panel puts its selection into Filter); each caller clears the store
    // before a run, and the dialog's OK narrows each group by its ticked pages.
    if (WithFilters && !filterSet.isEmpty()) {
        // A report without a stored set skips the dialog even with WithFilters. A false answer
        // ends the run without a message, before the run's own variables are written.
        const auto& dialog = g_hooks.filterDialog;
        if (!(dialog ? dialog(filterSet) : ShowReportFilterDialog(filterSet)))
            return;
    }

    // Written after the dialog, so these values win over variables of the same name, such as
    // ReportTitle, that were set earlier.
    for (const auto& [variable, value] : runVariables(name))
        SetReportParam(variable, value);

    // Declared outside the block so that the report outlives it: the progress window and the wait
    // cursor are gone before the preview opens, and also if prepareBody throws.
    std::shared_ptr<const PreparedReport> report;
    {
        WaitCursor cursor;
        TReportProgressWindow progress(TranslateText(QStringLiteral("Preparing the report \"%1\"...")).arg(name));
        report = std::make_shared<const PreparedReport>(
            prepareBody(body, name, [&progress](qint64 done, qint64 total) { return progress.Step(done, total); }));
    }
    if (g_hooks.showPreview)
        g_hooks.showPreview(name, std::move(report));
    else
        ShowReportPreview(name, std::move(report));
}

QString ReportDatabaseVersion()
{
    // Each run calls this through runVariables, so it needs the data module and throws without it.
    return reportModule().connection().dialect().isServer() ? QStringLiteral("POSTGRESQL") : QStringLiteral("SQLITE");
}

void ShowReportPreview(const QString& name, std::shared_ptr<const PreparedReport> report)
{
    // Without a preview frame the report is dropped and no message appears.
    if (!fmReportPreview)
        return;
    fmReportPreview->ShowReport(name, std::move(report));
    // The frame has its report before it is shown. Focus moves into the preview when the main
    // window takes the frame; with no window, or when ShowFrame returns false, showInFront brings
    // it up instead.
    if (IMainWindow* window = MainWindow();
        window && window->ShowFrame(fmReportPreview, SectionCode::ReportPreview)) {
        fmReportPreview->frPreview->setFocus();
        return;
    }
    showInFront(fmReportPreview);
}

void ReopenReportPreview()
{
    IMainWindow* window = MainWindow();
    // Does nothing until a report has been shown. The preview still holds that report, so nothing
    // is prepared again.
    if (fmReportPreview && fmReportPreview->frPreview->report() && window)
        window->ShowFrame(fmReportPreview, SectionCode::ReportPreview);
}

} // namespace vcrm
