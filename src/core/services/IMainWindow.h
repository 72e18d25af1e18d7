#pragma once

class QAction;
class QIcon;
class QString;
class QWidget;

namespace vcrm {

class TWebPageControl;

struct TSectionRequest;
struct TSystemSettings;

// What the lower layers and the subsystems may ask of the main window without
// knowing it: the shell installs its window here when it creates it.
class IMainWindow
{
public:
    virtual ~IMainWindow() = default;

    virtual QWidget* Window() = 0;
    // The system-wide settings read from cm_SysInfo at login.
    virtual const TSystemSettings& SystemSettings() const = 0;
    // Opens the section of a section button ("bCompany", ...) and shows the
    // requested record; false when the section is not part of the program.
    virtual bool OpenSection(const QString& button, const TSectionRequest& request) = 0;
    virtual bool OpenContacts(int contactId, int detailPage) = 0;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetStatusProgress(int max, int position) = 0;
    // A menu command or bar button by its name ("ccOperatorReady", ...);
    // nullptr when the window has none.
    virtual QAction* FindCommand(const QString& name) const;
    // The button name of the section shown now ("bContact", ...); empty
    // before the first.
    virtual QString CurrentSectionButton() const;
    // The frame of a section, made (not shown) when it was never opened;
    // nullptr when the program has no such section.
    virtual QWidget* CreateSection(const QString& button);
    // The general settings dialog opened on a page; true when confirmed.
    virtual bool ShowOptions(int pageIndex);
    // The page control of the right-hand extra panel, on which the call
    // tabs and the dial panel get their tab sheets; nullptr without one.
    virtual TWebPageControl* ExtraPageControl() const;
    // Shows a subsystem's own frame (one that has no section button, such as
    // the report preview) in place of the section shown now and records
    // historyCode in the history; the frame moves into the client area.
    // False when the window cannot show frames.
    virtual bool ShowFrame(QWidget* frame, int historyCode);
    // Appends a checkable button to the section bar, in the group of the
    // section buttons (pressing it releases the others); the caller handles
    // its clicks. nullptr when the window has no section bar.
    virtual QAction* AddSectionButton(const QString& name, const QString& caption, const QIcon& icon);
};

// Nullptr before the main window exists and after it is gone.
IMainWindow* MainWindow();
void SetMainWindow(IMainWindow* window); // not owned

} // namespace vcrm
