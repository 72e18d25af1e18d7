#pragma once

#include "core/SystemSettings.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QProgressBar;
class QToolBar;

namespace vcrm {

class TStorage;

// The program's main window. Its create step prepares what needs no database
// (dictionary and language, logo, log folder, cursors); its show step, run
// once when the window is first shown, is the whole start-up: connect, log
// in, open the shared data with a progress text per step, load the system
// settings and end with the section bar ready.
class TfrmMain : public QMainWindow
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
    const TSystemSettings& SystemSettings() const { return m_settings; }
    // Loads the system settings, then applies the required-field lists and
    // checks the default tax.
    void LoadSystemSettings();
    void ApplyObligatoryFieldLists();

    // Sets the progress window's text, advances its bar by one and lets the
    // window paint.
    void ProgressStep(const QString& text);
    void SetStatusText(const QString& text);
    void SetStatusProgress(int max, int position);

    QToolBar* sectionBar() const { return m_sectionBar; }
    // A section bar button by its name ("bHome", "bCompany", ...); nullptr when none.
    QAction* sectionButton(const QString& name) const;
    QLabel* logoItem() const { return m_logo; }

    // The registry key of the bars' layout.
    static QString barLayoutKey();

Q_SIGNALS:
    // Start-up ended: finished (the window is ready) or not (it closes).
    void startupEnded(bool finished);
    // A start-up step began (its text as shown).
    void progressStepped(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool runStartup();          // false: start-up ended early, the window closes
    void openSharedData();
    void translateSharedCaptions();
    void finishStartup();
    void endStartupEarly(int exitCode);
    void IvBinaryDictionaryLanguageChange();
    void buildMenus();
    void buildSectionBar();
    void buildStatusBar();
    void loadLogo();
    void restoreBarLayout();
    void saveBarLayout() const;
    void installSessionSources();

    bool m_startupFinished = false;
    bool m_startupBegun = false;
    int m_startupExitCode = 0;
    TSystemSettings m_settings;
    std::unique_ptr<TStorage> m_storage;
    QToolBar* m_sectionBar = nullptr;  // child
    QActionGroup* m_sections = nullptr; // child
    QLabel* m_logo = nullptr;          // child
    QAction* m_logoItem = nullptr;     // child
    QLabel* m_status = nullptr;        // child
    QProgressBar* m_statusProgress = nullptr; // child
};

// The program's one main window, set by the program body (and by tests).
extern TfrmMain* frmMain;

// The user's and the computer's names, or "Unknown" when the system gives none.
QString GetSystemUserName();
QString GetSystemComputerName();

} // namespace vcrm
