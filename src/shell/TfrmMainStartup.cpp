// The main window's show step: the program's start-up.
#include "shell/TfrmMain.h"

#include "controls/ControlTypes.h"
#include "core/ExceptionReporter.h"
#include "core/registry/MainWindowMoments.h"
#include "core/registry/StartupStepRegistry.h"
#include "core/PageControlLayout.h"
#include "shell/ProgramBody.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/SystemDictionaries.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "shell/StarterData.h"
#include "shell/TfrmLogin.h"
#include "core/TfrmProgress.h"
#include "core/WriterSession.h"
#include "shell/navigation/MainWindowBusHandlers.h"
#include "shell/options/TfrmOptions.h"
#include "core/sql/TSQLEngine.h"
#include "core/TdmAddInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/TranslateText.h"
#include "core/MessageDlg.h"
#include "framework/FormatText.h"
#include "platform/util/Error.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

#include <functional>
#include <utility>

namespace vcrm {

namespace {

constexpr int kProgressMaximum = 28;

// One progress step of opening the shared data: its text (a message key) and
// what the core does in it; the subsystems attach their own work to the step
// through the start-up step registry (a step nobody serves only shows its text).
struct OpenStep
{
    const char* text;
    std::function<void()> action;
};

void openList(const char* name)
{
    dmMain->Chain(QString::fromLatin1(name)).cd->open();
}

std::vector<OpenStep> sharedDataSteps()
{
    return {
        {"msgSaleStageGroupOpens", nullptr},
        {"msgAssociationRoleOpens", [] { openList("AssRole"); }},
        {"msgContactTypeOpens",
         [] {
             openList("ContactType");
             dmAddInfo->LoyaltyType().cd->open();
             // the long contact and company lists load while start-up goes on
             dmMain->LoadLookupsInBackground();
         }},
        {"msgPhoneTypeOpens", [] { openList("PhoneType"); }},
        {"msgDepartmentOpens", [] { openList("Department"); }},
        {"msgCountryOpens", [] { openList("Country"); }},
        {"msgCityOpens", [] { openList("City"); }},
        {"msgRegionOpens", [] { openList("Region"); }},
        {"msgPositionOpens", [] { openList("Position"); }},
        {"msgIndustryOpens", [] { openList("Industry"); }},
        {"msgSourceOpens", [] { openList("Source"); }},
        {"msgContactDateTypeOpens", [] { openList("ContactDateType"); }},
        {"msgCompanyTypeOpens", [] { openList("CompanyType"); }},
        {"msgBankOpens", [] { openList("Bank"); }},
        {"msgActivityTypeOpens", [] { openList("ActivityType"); }},
        {"msgAccountOpens", nullptr},
        {"msgTaskTypeOpens", nullptr},
        {"msgContactOpens", nullptr}, // begun in the background above
        {"msgTaxOpens", nullptr},
        {"msgProjectTypeOpens", nullptr},
    };
}

// Brings a database made by an older program up to date (one transaction);
// false when that failed or the database is newer than the program, which the
// user was told.
bool bringDataUpToDate()
{
    try {
        StarterData::upgrade(dmConnection->ADOConnection(), Dictionary::instance().language());
        return true;
    } catch (const Error& e) {
        ShowMessageDlg(FormatPercentS(TranslateText(QStringLiteral("msgDataUpgradeFailed")), {e.message()}), mtError,
                       MsgButtons::OK, 0, mbOK);
        return false;
    }
}

} // namespace

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_startupBegun)
        return;
    m_startupBegun = true;
    // start-up runs from the message loop once the window is on the screen,
    // not inside the show itself (it shows modal windows)
    QTimer::singleShot(0, this, &TfrmMain::FormShow);
}

void TfrmMain::FormShow()
{
    setExceptionReportOwner(this);
    bool finished = false;
    try {
        finished = runStartup();
    } catch (const Abort&) {
        endStartupEarly(1); // whoever aborted has told the user why
        return;
    } catch (...) {
        // the error is shown and the program ends cleanly instead of half started
        ShowUncaughtError(std::current_exception());
        endStartupEarly(1);
        return;
    }
    if (finished)
        Q_EMIT startupEnded(true);
}

bool TfrmMain::runStartup()
{
    if (!m_localizationProblem.isEmpty())
        ShowMessageDlg(std::exchange(m_localizationProblem, QString()), mtWarning, MsgButtons::OK, 0, mbOK);
    if (frmProgress) {
        frmProgress->progressBar()->setValue(0);
        frmProgress->progressBar()->setMaximum(kProgressMaximum);
    }
    ProgressStep(TranslateText(QStringLiteral("Connect to Database...")));
    translateSharedCaptions();
    switch (dmConnection->Connect()) {
    case TdmConnection::ConnectResult::Connected:
        break;
    case TdmConnection::ConnectResult::AlreadyConnected:
        if (frmProgress)
            frmProgress->close();
        return false;
    case TdmConnection::ConnectResult::Failed:
        endStartupEarly(1);
        return false;
    }

    ProgressStep(TranslateText(QStringLiteral("Login...")));
    {
        // The progress window stays on top of every window: shown, it would
        // cover the login's buttons and the messages the login shows.
        const bool progressShown = frmProgress && frmProgress->isVisible();
        if (progressShown)
            frmProgress->hide();
        TfrmLogin login(this);
        if (login.ShowModal() != ModalResult::mrOk) {
            endStartupEarly(0);
            return false;
        }
        if (progressShown)
            frmProgress->show();
    }
    if (!bringDataUpToDate()) {
        endStartupEarly(1);
        return false;
    }
    m_storage = std::make_unique<TStorage>(TStorage::defaultRoot());
    Storage = m_storage.get();
    frmChangeLogOptions->OpenLists();

    openSharedData();

    ProgressStep(TranslateText(QStringLiteral("msgOptionsDataOpens")));
    frmOptions->LoadSettings();
    LoadSystemSettings();
    RunStartupStep(QStringLiteral("msgOptionsDataOpens")); // what the subsystems do with the settings
    installSessionSources();
    dmModify->WriteChangeLog(QString(), 0, 0,
                             QStringLiteral("UserName: ") + GetSystemUserName() + QStringLiteral("\r\nComputerName: ")
                                 + GetSystemComputerName());
    runStep(QStringLiteral("msgEmailSettingsOpens"));
    ProgressStep(TranslateText(QStringLiteral("msgCustomDictOpens")));
    dmAddInfo->CustomDictionary().cd->open();
    ProgressStep(TranslateText(QStringLiteral("msgAddInfoOpens")));
    ClientDataSet& addInfoTypes = *dmAddInfo->AddInfoType().cd;
    addInfoTypes.close();
    dmAddInfo->AddInfoType().qr->setSql(AddInfoTypeListSQL());
    addInfoTypes.open();
    runStep(QStringLiteral("msgPluginOpens"));
    runStep(QStringLiteral("msgFramePluginOpens"));
    restoreBarLayout();
    // a restored layout shows the bars as they were left: the call-centre bar
    // follows the connection again
    updateCommandStates();
    runStep(QStringLiteral("msgHomePageOpens"));
    finishStartup();
    return true;
}

void TfrmMain::translateSharedCaptions()
{
    // the grid and tree-list menu captions join here with their menus
    InitReportFooterTitle();
    TranslateAddInfoTypeNames();
    InitSections();
    TranslatePeriodNames();
    TranslateIntervalUnitNames();
}

void TfrmMain::openSharedData()
{
    for (const OpenStep& step : sharedDataSteps()) {
        ProgressStep(TranslateText(QString::fromLatin1(step.text)));
        if (step.action)
            step.action();
        RunStartupStep(QString::fromLatin1(step.text));
    }
}

void TfrmMain::runStep(const QString& key)
{
    ProgressStep(TranslateText(key));
    RunStartupStep(key);
}

void TfrmMain::installSessionSources()
{
    SetWriterSessionSource([this] {
        TWriterSession session;
        session.CurrentUserID = CurrentUserID;
        session.CurrentUserIsAdmin = CurrentUserIsAdmin;
        session.UserCanDeleteRecords = m_settings.UserCanDeleteRecords;
        session.ChangeLogEnabled = m_settings.ChangeLogEnabled;
        session.ChangeLogOtherTables = m_settings.ChangeLogOtherTables;
        return session;
    });
    setPageLayoutSettingSources([] { return frmOptions && frmOptions->dxActivateAddInfo->isChecked(); },
                                [this] { return m_settings.UserCanCustomizeTabsInHistory || CurrentUserIsAdmin; });
}

void TfrmMain::finishStartup()
{
    if (frmProgress)
        frmProgress->close();
    m_startupFinished = true;
    FillSystemDictionaries();
    // requests of other programs arrive on the session bus, queued like the
    // messages of the program's own windows
    AttachSessionBus(this, {[this] { return m_startupFinished; }, [] { PostNotesChanged(); },
                            [](int contact, int page) { PostOpenContact(contact, page); },
                            [](int company) { PostOpenCompany(company); }});
    AttachRegisteredBusObjects(this);
    showMaximized();
    // the reminders, the tray icon and what else the subsystems start now
    RunMainWindowMoment(TMainWindowMoment::StartupFinished);
}

void TfrmMain::endStartupEarly(int exitCode)
{
    m_startupExitCode = exitCode;
    if (frmProgress)
        frmProgress->close();
    Q_EMIT startupEnded(false);
    // closing the last window ends the message loop
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

} // namespace vcrm
