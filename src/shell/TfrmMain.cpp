#include "shell/TfrmMain.h"

#include "controls/DrawnIcons.h"
#include "controls/PaintUtils.h"
#include "core/BarLayout.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/PageControlLayout.h"
#include "core/SectionOpeners.h"
#include "core/WriterSession.h"
#include "shell/changelog/TfmChangeLogData.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "core/TfrmProgress.h"
#include "core/TdmAddInfo.h"
#include "framework/addinfo/TfmFile.h"
#include "framework/templates/TfmExtraFile.h"
#include "platform/script/ScriptEngine.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGridReportLink.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/DictionaryTranslator.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/i18n/Localization.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/store/Registry.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

#include <QActionGroup>
#include <QBitmap>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <pwd.h>
#include <unistd.h>

namespace vcrm {

TfrmMain* frmMain = nullptr;

namespace {

// the start-up progress is painted at most once a screen frame (ms)
constexpr qint64 kProgressPaintInterval = 16;

} // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    SetMainWindow(this);
    setWindowTitle(QStringLiteral("Vantorell CRM"));
    setMinimumWidth(790);
    resize(1024, 700);
    // The window comes up maximised at once, not at its design size until
    // the end of start-up; where no window manager maximises it, it takes
    // the screen's free area itself.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    // the grid's print link registers itself from its own file: name it so it is linked in
    (void)DataGridReportLink::staticMetaObject;
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    if (MainWindow() == this)
        SetMainWindow(nullptr);
    if (Storage == m_storage.get())
        Storage = nullptr;
    removeExtraPanelHooks();
    SetMainCommandsChangedListener({});
    // the sources read this window's settings
    SetWriterSessionSource({});
    setPageLayoutSettingSources({}, {});
}

void TfrmMain::FormCreate()
{
    m_startupFinished = false;
    // a dictionary that is missing or has bad lines is logged; texts then show untranslated
    Dictionary& dictionary = Dictionary::instance();
    dictionary.load(Dictionary::defaultFileName());
    // a language the settings do not name is said at the start of start-up, once the window is up
    m_localizationProblem = applyLocalization(IniFile(applicationFilePath(QStringLiteral("Settings.ini"))), dictionary);
    m_languageApplied = dictionary.language();
    InstallDictionaryTranslator();
    connect(&dictionary, &Dictionary::languageChanged, this, &TfrmMain::IvBinaryDictionaryLanguageChange);
    IvBinaryDictionaryLanguageChange();

    buildSectionBar();
    buildCommands();
    buildPageKeys();
    buildCommandBars();
    buildStatusBar();
    m_clientArea = new QStackedWidget(this);
    m_clientArea->setObjectName(QStringLiteral("pnlSections"));
    // an empty page while no section is shown
    m_clientArea->addWidget(new QWidget(m_clientArea));
    buildExtraPanel();
    installExtraPanelHooks();
    loadLogo();
    logsDir(); // creates Logs/ beside the executable
    // the dialog being edited is kept by the edit-dialog template itself (TfrmEditTemplate::CurrentEditForm)

    // the program's cursor slots; the platform's pointing hand stands in for the drawn hands
    for (const int slot : {CursorSlot::WebHandPoint, CursorSlot::HandPoint, CursorSlot::ReportHandPoint,
                           CursorSlot::MailHandPoint})
        registerCursor(slot, QCursor(Qt::PointingHandCursor));
}

void TfrmMain::IvBinaryDictionaryLanguageChange()
{
    // dates and numbers follow the interface's language
    applyInterfaceLocale(Dictionary::instance().language());
    applySystemMessagesLanguage(Dictionary::instance().language());
    BuildVersionCaption();
}

void TfrmMain::buildSectionBar()
{
    m_sectionBar = addToolBar(TranslateText(QStringLiteral("Sections")));
    m_sectionBar->setObjectName(QStringLiteral("mnuPart"));
    m_sectionBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_sectionBar->setIconSize(QSize(24, 24));
    m_sections = new QActionGroup(this);
    m_sections->setExclusive(true);
    const QHash<QString, QStyle::StandardPixmap> icons = {
        {QStringLiteral("bBack"), QStyle::SP_ArrowBack},
        {QStringLiteral("bHome"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("bForward"), QStyle::SP_ArrowForward},
    };
    // the style has no pictures for the sections: they are drawn
    const QHash<QString, DrawnIcon> drawn = {
        {QStringLiteral("bCompany"), DrawnIcon::Company},    {QStringLiteral("bContact"), DrawnIcon::Contact},
        {QStringLiteral("bSales"), DrawnIcon::Project},      {QStringLiteral("bMarketing"), DrawnIcon::Marketing},
        {QStringLiteral("bTask"), DrawnIcon::Task},          {QStringLiteral("bDocuments"), DrawnIcon::Document},
        {QStringLiteral("bProducts"), DrawnIcon::Product},   {QStringLiteral("bProcess"), DrawnIcon::Process},
        {QStringLiteral("bReport"), DrawnIcon::Report},      {QStringLiteral("bLibrary"), DrawnIcon::Library},
        {QStringLiteral("E-mail"), DrawnIcon::Email},        {QStringLiteral("bSite"), DrawnIcon::Site},
        {QStringLiteral("bNotes"), DrawnIcon::Document},     {QStringLiteral("bChangeLog"), DrawnIcon::Report},
    };
    for (const TSectionButtonInfo& b : SectionButtons()) {
        const QString name = QString::fromLatin1(b.name);
        auto* button = new QAction(TranslateText(QString::fromLatin1(b.caption)), this);
        // the Notes button stands on the bar but is never shown: the notes are
        // reached from the Home page (and the notes program's messages)
        if (b.onBar || name == QLatin1String("bNotes"))
            m_sectionBar->addAction(button);
        button->setObjectName(name);
        button->setCheckable(true);
        if (icons.contains(name))
            button->setIcon(style()->standardIcon(icons.value(name)));
        else if (drawn.contains(name))
            button->setIcon(drawnIcon(drawn.value(name)));
        if (*b.shortcut)
            button->setShortcut(QKeySequence(QString::fromLatin1(b.shortcut)));
        // back and forward only move in the history; they are no section of their own
        if (name == QLatin1String("bBack") || name == QLatin1String("bForward"))
            button->setCheckable(false);
        else
            m_sections->addAction(button);
        if (name == QLatin1String("bNotes"))
            button->setVisible(false);
        // a section that cannot be read (a server gone, a file locked) says so
        // in a plain box, as every other command of the window does
        connect(button, &QAction::triggered, this, [this, button] { runCommand(this, [&] { sectionButtonTriggered(button); }); });
    }
    m_logo = new QLabel(m_sectionBar);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    m_logoItem = m_sectionBar->addWidget(m_logo);
    m_logoItem->setObjectName(QStringLiteral("dxLogoContainer"));
    m_logoItem->setVisible(false);
}

void TfrmMain::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("Status bar"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    statusBar()->addWidget(m_status, 1);
    m_statusProgress = new QProgressBar(this);
    m_statusProgress->setObjectName(QStringLiteral("FlatProgressBar"));
    m_statusProgress->setMaximumWidth(200);
    m_statusProgress->hide();
    statusBar()->addPermanentWidget(m_statusProgress);
}

void TfrmMain::loadLogo()
{
    // the logo files are looked for in the current folder
    QPixmap logo;
    if (QFileInfo(QStringLiteral("Logo.jpg")).isFile()) {
        logo.load(QStringLiteral("Logo.jpg"));
    } else if (QFileInfo(QStringLiteral("Logo.bmp")).isFile() && logo.load(QStringLiteral("Logo.bmp"))) {
        // transparent as the platform draws it: the bottom-left pixel's colour is the background
        const QImage image = logo.toImage();
        logo.setMask(QBitmap::fromImage(
            image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskInColor).convertToFormat(QImage::Format_Mono)));
    }
    if (logo.isNull())
        return;
    m_logo->setPixmap(logo);
    m_logoItem->setVisible(true);
}

QAction* TfrmMain::sectionButton(const QString& name) const
{
    for (QAction* action : m_sections->actions())
        if (action->objectName() == name)
            return action;
    for (QAction* action : m_sectionBar->actions())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void TfrmMain::ProgressStep(const QString& text)
{
    if (frmProgress) {
        frmProgress->lblStatus()->setText(text);
        QProgressBar* bar = frmProgress->progressBar();
        bar->setValue(std::min(bar->value() + 1, bar->maximum()));
    }
    Q_EMIT progressStepped(text);
    // Shown at the pace of the screen: steps that follow each other closely
    // (most take under a millisecond) would otherwise each wait for a paint.
    if (!m_progressShown.isValid() || m_progressShown.hasExpired(kProgressPaintInterval)) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_progressShown.start();
    }
}

void TfrmMain::SetStatusText(const QString& text)
{
    m_status->setText(text);
    m_status->repaint();
}

QString TfrmMain::StatusText() const
{
    return m_status->text();
}

void TfrmMain::SetStatusProgress(int max, int position)
{
    if (max != 0) {
        m_statusProgress->setMaximum(max);
        m_statusProgress->setValue(position);
        m_statusProgress->show();
    } else {
        m_statusProgress->hide();
    }
    m_statusProgress->repaint();
}

QString TfrmMain::barLayoutKey()
{
    return TStorage::defaultRoot() + QStringLiteral("\\MainForm\\BarManager28-4");
}

void TfrmMain::restoreBarLayout()
{
    RestoreBarLayout(*this, barLayoutKey(), m_barLayout);
}

void TfrmMain::saveBarLayout() const
{
    SaveBarLayout(*this, barLayoutKey(), m_barLayout);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    if (!m_closeConfirmed) { // the closing was cancelled by one of its own steps
        event->ignore();
        return;
    }
    // a script running now (the close came through its Stop window's event
    // loop) would keep the program alive with no window: every one stops
    ScriptEngine::stopRunningScripts();
    if (m_startupFinished && !m_settingsCleared) {
        try {
            saveBarLayout();
        } catch (const Error& e) {
            qWarning("The bar layout was not saved: %s", qPrintable(e.message()));
        }
    }
    QMainWindow::closeEvent(event);
}

void TfrmMain::LoadSystemSettings()
{
    m_settings = ReadSystemSettings(dmAddInfo->OpenSysInfo(QStringLiteral("%")));
    ApplyObligatoryFieldLists();
    // the tax check waits for the sales windows
    UpdateCallCentreMenu();
}

void TfrmMain::ApplyObligatoryFieldLists()
{
    KeepObligatoryFields(dmMain->cdContact(), m_settings.ObligatoryContactFields);
    KeepObligatoryFields(dmMain->cdCompany(), m_settings.ObligatoryCompanyFields);
    // campaigns, projects and tasks get theirs when their modules are part of the program
}

QString GetSystemUserName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QStringLiteral("Unknown") : fromEnvironment;
}

QString GetSystemComputerName()
{
    const QString name = QHostInfo::localHostName();
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

} // namespace vcrm

#include "moc_TfrmMain.cpp"
