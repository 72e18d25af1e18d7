#pragma once

#include "core/SystemSettings.h"
#include "core/SectionOpeners.h"
#include "core/services/IMainWindow.h"
#include "platform/store/StoredValues.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QStackedWidget;
class QProgressBar;
class QSplitter;
class QToolBar;

namespace vcrm {

class TStorage;
class TWebPageControl;
class TWebTabSheet;
class TfmExtraFile;
class TfmExtraTemplate;
class TfmFile;

// The program's main window. Its create step prepares what needs no database
// (dictionary and language, logo, log folder, cursors); its show step, run
// once when the window is first shown, is the whole start-up: connect, log
// in, open the shared data with a progress text per step, load the system
// settings and end with the section bar ready.
class TfrmMain : public QMainWindow, public IMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // False until the very end of start-up; the close confirmation depends on it.
    bool StartupFinished() const { return m_startupFinished; }
    // What the process ends with when start-up ended early: 0 for a cancelled
    // login, 1 for a failure (shown to the user).
    int StartupExitCode() const { return m_startupExitCode; }

    // The system settings of cm_SysInfo, one field per code.
    QWidget* Window() override { return this; }
    const TSystemSettings& SystemSettings() const override { return m_settings; }
    // Loads the system settings, then applies the required-field lists and
    // checks the default tax.
    void LoadSystemSettings();
    void ApplyObligatoryFieldLists();

    // Sets the progress window's text, advances its bar by one and lets the
    // window paint.
    void ProgressStep(const QString& text);
    void SetStatusText(const QString& text) override;
    QString StatusText() const override;
    void SetStatusProgress(int max, int position) override;

    QToolBar* sectionBar() const { return m_sectionBar; }
    // The new-record bar ("mnuNew") and the call-centre bar ("Call Centre").
    QToolBar* newRecordBar() const { return m_newRecordBar; }
    QToolBar* callCentreBar() const { return m_callCentreBar; }
    // A section bar button by its name ("bHome", "bCompany", ...); nullptr when none.
    QAction* sectionButton(const QString& name) const;
    QLabel* logoItem() const { return m_logo; }

    // The registry key of the bars' layout.
    static QString barLayoutKey();

    // ---- navigation (TfrmMainNavigation.cpp)
    // The section frame (or plugin panel) shown now; nullptr before the first.
    QWidget* CurrentSection() const { return m_currentSection; }
    const QList<int>& History() const { return m_history.entries(); }
    int HistoryIndex() const { return m_history.index(); }
    bool Navigating() const { return m_history.navigating(); }
    // The frame a section's opener created, or nullptr while it was never opened.
    QWidget* SectionFrame(const QString& button) const { return m_frames.value(button); }
    // The main window's client area, parent of every section frame.
    QStackedWidget* ClientArea() const { return m_clientArea; }

    // Opens the section of a button through its registered opener: records it
    // in the history as the opener says, creates its frame on first use,
    // locates the record and shows it in place of the section shown before.
    // A section without an opener says that the function is unavailable.
    // False when nothing was shown.
    bool OpenSection(const QString& button, const TSectionRequest& request = {}) override;
    bool OpenContacts(int contactId, int detailPage) override;
    QAction* FindCommand(const QString& name) const override { return Command(name); }
    QString CurrentSectionButton() const override { return m_currentSection ? m_currentButton : QString(); }
    // Makes a section's frame when it was never opened, without showing it.
    QWidget* CreateSection(const QString& button) override;
    TWebPageControl* ExtraPageControl() const override { return m_pcExtra; }
    bool ShowFrame(QWidget* frame, int historyCode) override;
    QAction* AddSectionButton(const QString& name, const QString& caption, const QIcon& icon) override;
    bool OpenCompanies(int companyId);
    bool OpenSales(int projectId);
    bool OpenMarketing(int campaignId);
    bool OpenTasks(int taskId, int contactId, const QDateTime& periodStart, const QDateTime& periodEnd);
    bool OpenProcesses(int processId);
    bool OpenEmail(int messageId);
    bool OpenSite(const QString& address);
    bool OpenProducts(int productId);
    bool OpenLibrary(int itemId);
    bool OpenDocuments(int documentId, const QDateTime& periodStart, const QDateTime& periodEnd);
    bool OpenChangeLog();
    void btnHomeClick();
    void btnReportClick();
    void btnNotesClick();
    void btnSiteClick();
    void btnTaskClick();

    void AddToHistory(int sectionCode);
    void GoBack();
    void GoForward();
    void ReopenHistoryEntry();
    void HideCurrentSection();

    // ---- the extra panel on the right (TfrmMainExtraPanel.cpp): tabs of
    // frames that live beside the sections, such as the changed files
    QSplitter* splExtra() const { return m_splExtra; }
    QWidget* pnlExtra() const { return m_pnlExtra; }
    TWebPageControl* pcExtra() const { return m_pcExtra; }
    // The changed-files frame; nullptr until it is first needed.
    TfmExtraFile* ExtraFiles() const;
    // Shows or hides the panel with its splitter.
    void ShowExtraPanel(bool visible);
    // Creates the changed-files tab on first use, then shows or hides it.
    void ShowExtraFiles(bool visible);
    // Hides a frame's tab, then frees the frame and its tab later.
    void CloseExtraFrame(TfmExtraTemplate* frame);
    // False refuses a change of the panel's page: while a dial frame is
    // open only its own page may be shown.
    bool pcExtraChanging(TWebTabSheet* newPage) const;
    // A right click on a tab of the extra panel: the pop-up menu of that
    // tab's frame, when it has one; true when one was shown.
    bool pcExtraButtonPopup(const QPoint& globalPos);
    // A new width of the panel is taken when it is smaller than the
    // panel's width, or smaller than half the window's.
    bool splExtraCanResize(int newWidth) const;

    // ---- commands (TfrmMainCommands.cpp)
    // A menu or bar command by its name ("General settings", "mnuExit", ...).
    QAction* Command(const QString& name) const;
    // Shows the general settings dialog on a page; true when it ended with OK.
    bool ShowOptions(int pageIndex) override;
    // The program's help in the desktop's browser.
    void ShowHelp();
    // Tells the user, in an information box, that a command's subsystem is not
    // part of this program yet.
    static void ShowFunctionUnavailable(const QString& commandCaption);
    // The call-centre commands are enabled, and their bar shown, only while
    // the call-centre connection is usable.
    void UpdateCallCentreMenu();

    // ---- messages between windows (queued calls; TfrmMainCommands.cpp)
    // The notes changed outside: the Notes section reloads them.
    Q_INVOKABLE void NotesChangedMessage();
    // Another window asks to show a contact (with a detail page) or a company.
    Q_INVOKABLE void OpenContactMessage(int contactId, int detailPage);
    Q_INVOKABLE void OpenCompanyMessage(int companyId);
    // Posts those requests: they run from the message loop, after the caller's
    // own handler returned.
    static void PostOpenContact(int contactId, int detailPage);
    static void PostOpenCompany(int companyId);
    static void PostNotesChanged();

    // ---- closing (TfrmMainClosing.cpp)
    bool FormCloseQuery();
    bool CheckMailEditorsClosed();
    bool CheckDialWindowsClosed();
    // Closes every other window of the program while the database is still
    // open; a window holding unsaved work asks about it as it closes (Yes
    // saves, No discards, Cancel keeps it open). False when one stayed open,
    // or a description being typed could not be stored: the program stays.
    bool CloseOtherWindows();

Q_SIGNALS:
    // A section became the shown one (tests and the status bar follow it).
    void sectionShown(QWidget* frame);
    // Start-up ended: finished (the window is ready) or not (it closes).
    void startupEnded(bool finished);
    // A start-up step began (its text as shown).
    void progressStepped(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Back (-1) or Forward (1): the history's index moves only when the
    // entry's section is shown again.
    void stepThroughHistory(int step);
    void FormCreate();
    void FormShow();
    bool runStartup();          // false: start-up ended early, the window closes
    void openSharedData();
    // Shows a progress step and runs the work the subsystems attached to it.
    void runStep(const QString& key);
    void translateSharedCaptions();
    void finishStartup();
    void endStartupEarly(int exitCode);
    void IvBinaryDictionaryLanguageChange();
    void buildMenus();
    void buildSectionBar();
    void buildCommandBars();
    // A command a subsystem serves is enabled only while its handler is
    // registered; then the call-centre commands follow the connection.
    void updateCommandStates();
    void buildStatusBar();
    void loadLogo();
    void restoreBarLayout();
    void saveBarLayout() const;
    void installSessionSources();
    void buildCommands();
    void updateNavigationButtons();
    // PageUp / PageDown (with Ctrl: first / last) turn the pages of the shown
    // section while it is one that has pages; otherwise the keys stay with
    // the focused control.
    void buildPageKeys();
    void updatePageKeys();
    void sectionButtonTriggered(QAction* button);
    void buildExtraPanel();
    void installExtraPanelHooks();
    void removeExtraPanelHooks();
    void extraSplitterMoved();
    // The changed-files question of the closing (Yes stores them all).
    void saveChangedFilesBeforeClosing();
    void checkSectionButton(const QString& button);
    void FormClose();
    QMenu* addMenu(const QString& name, const QString& caption);
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, std::function<void()> handler,
                        const QString& shortcut = QString());

    bool m_startupFinished = false;
    QString m_localizationProblem; // the settings' language that names none, for the user
    int m_languageApplied = 0;     // the language start-up took from the settings, or a close wrote
    bool m_startupBegun = false;
    QElapsedTimer m_progressShown; // since the progress window was last painted
    int m_startupExitCode = 0;
    TSystemSettings m_settings;
    std::unique_ptr<TStorage> m_storage;
    // the bar layout as restored or saved: saved again only when changed here
    mutable StoredValues m_barLayout;
    QToolBar* m_sectionBar = nullptr;  // child
    QToolBar* m_newRecordBar = nullptr;  // child
    QToolBar* m_callCentreBar = nullptr; // child
    QActionGroup* m_sections = nullptr; // child
    QLabel* m_logo = nullptr;          // child
    QAction* m_logoItem = nullptr;     // child
    int m_addedSectionButtons = 0;     // buttons the subsystems appended
    QLabel* m_status = nullptr;        // child
    QProgressBar* m_statusProgress = nullptr; // child
    QStackedWidget* m_clientArea = nullptr;   // child
    QSplitter* m_splExtra = nullptr;          // child: the client area and the extra panel
    QWidget* m_pnlExtra = nullptr;            // child of the splitter
    TWebPageControl* m_pcExtra = nullptr;     // child of the extra panel
    QPointer<TfmExtraFile> m_extraFiles;      // on a tab of the extra panel
    QPointer<TfmFile> m_extraFileStore;       // stores changed files back; made on the first save
    int m_extraWidth = 260;                   // the panel's accepted width
    QWidget* m_currentSection = nullptr;      // one of m_frames, or none
    QString m_currentButton;
    int m_currentCode = SectionCode::None; // the history code of the section shown
    QHash<QString, QWidget*> m_frames;        // children of the client area
    TSectionHistory m_history;
    QHash<QString, QAction*> m_commands;      // children
    QList<QAction*> m_pageKeys;               // children: prior, next, first, last page
    bool m_siteOpened = false;
    bool m_closeConfirmed = false;
    bool m_settingsCleared = false;
};

// The program's one main window, set by the program body (and by tests).
extern TfrmMain* frmMain;

// The user's and the computer's names, or "Unknown" when the system gives none.
QString GetSystemUserName();
QString GetSystemComputerName();

} // namespace vcrm
