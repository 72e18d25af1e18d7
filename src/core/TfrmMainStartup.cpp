// The main window's show step: the program's start-up.
#include "core/TfrmMain.h"

#include "controls/ControlTypes.h"
#include "core/ExceptionReporter.h"
#include "core/PageControlLayout.h"
#include "core/ProgramBody.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/SystemDictionaries.h"
#include "core/TStorage.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/TfrmLogin.h"
#include "core/TfrmProgress.h"
#include "core/WriterSession.h"
#include "core/navigation/MainWindowBusHandlers.h"
#include "core/options/TfrmOptions.h"
#include "extensions/ServiceReportRoutines.h"
#include "framework/TSQLEngine.h"
#include "framework/TdmAddInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

#include <functional>

namespace vcrm {

namespace {

constexpr int kProgressMaximum = 28;

// One progress step of opening the shared data: its text (a message key), the
// data module it needs and what it does. A step of a module that start-up
// skips (see StartupModules) shows its text and does nothing else.
struct OpenStep
{
    const char* text;
    const char* module;
    std::function<void()> action;
};

void openList(const char* name)
{
    dmMain->Chain(QString::fromLatin1(name)).cd->open();
}

std::vector<OpenStep> sharedDataSteps()
{
    return {
        {"msgSaleStageGroupOpens", "TdmSales", nullptr},
        {"msgAssociationRoleOpens", "TdmMain", [] { openList("AssRole"); }},
        {"msgContactTypeOpens", "TdmMain",
         [] {
             openList("ContactType");
             dmAddInfo->LoyaltyType().cd->open();
             // the campaign lookups (TdmMarketing) join here when marketing is part of the program
             dmMain->RefreshLookups();
         }},
        // the task states and types (TdmTask) join this step with their module
        {"msgPhoneTypeOpens", "TdmMain", [] { openList("PhoneType"); }},
        {"msgDepartmentOpens", "TdmMain", [] { openList("Department"); }},
        {"msgCountryOpens", "TdmMain", [] { openList("Country"); }},
        {"msgCityOpens", "TdmMain", [] { openList("City"); }},
        {"msgRegionOpens", "TdmMain", [] { openList("Region"); }},
        {"msgPositionOpens", "TdmMain", [] { openList("Position"); }},
        {"msgIndustryOpens", "TdmMain", [] { openList("Industry"); }},
        {"msgSourceOpens", "TdmMain", [] { openList("Source"); }},
        {"msgContactDateTypeOpens", "TdmMain", [] { openList("ContactDateType"); }},
        {"msgCompanyTypeOpens", "TdmMain", [] { openList("CompanyType"); }},
        {"msgBankOpens", "TdmMain", [] { openList("Bank"); }},
        {"msgActivityTypeOpens", "TdmMain", [] { openList("ActivityType"); }},
        {"msgAccountOpens", "TdmEmail", nullptr},
        {"msgTaskTypeOpens", "TdmTask", nullptr},
        {"msgContactOpens", "TdmMain", [] { dmMain->cdContactLookup().open(); }},
        {"msgTaxOpens", "TdmSales", nullptr},
        {"msgProjectTypeOpens", "TdmSales", nullptr},
    };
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
        ShowException(describeException(std::current_exception()));
        endStartupEarly(1);
        return;
    }
    if (finished)
        Q_EMIT startupEnded(true);
}

bool TfrmMain::runStartup()
{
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
        TfrmLogin login(this);
        if (login.ShowModal() != ModalResult::mrOk) {
            endStartupEarly(0);
            return false;
        }
    }
    m_storage = std::make_unique<TStorage>(TStorage::defaultRoot());
    Storage = m_storage.get();
    frmChangeLogOptions->OpenLists();

    openSharedData();

    ProgressStep(TranslateText(QStringLiteral("msgOptionsDataOpens")));
    frmOptions->LoadSettings();
    LoadSystemSettings();
    installSessionSources();
    dmModify->WriteChangeLog(QString(), 0, 0,
                             QStringLiteral("UserName: ") + GetSystemUserName() + QStringLiteral("\r\nComputerName: ")
                                 + GetSystemComputerName());
    // TdmEmail.OpenSettings joins this step with the e-mail module
    ProgressStep(TranslateText(QStringLiteral("msgEmailSettingsOpens")));
    ProgressStep(TranslateText(QStringLiteral("msgCustomDictOpens")));
    dmAddInfo->CustomDictionary().cd->open();
    ProgressStep(TranslateText(QStringLiteral("msgAddInfoOpens")));
    ClientDataSet& addInfoTypes = *dmAddInfo->AddInfoType().cd;
    addInfoTypes.close();
    dmAddInfo->AddInfoType().qr->setSql(AddInfoTypeListSQL());
    addInfoTypes.open();
    // the plugin list (TdmPlugin) loads here when plugins are part of the program
    ProgressStep(TranslateText(QStringLiteral("msgPluginOpens")));
    ProgressStep(TranslateText(QStringLiteral("msgFramePluginOpens")));
    restoreBarLayout();
    // the Home section (and with it the reminder timer and the tray icon of the
    // task module) opens here when it is part of the program
    ProgressStep(TranslateText(QStringLiteral("msgHomePageOpens")));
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
    }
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
    showMaximized();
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
