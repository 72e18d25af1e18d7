#pragma once

#include <functional>

class QAction;
class QObject;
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
    // The status strip's text now; empty when the window has none.
    virtual QString StatusText() const;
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

// Ends a status line once what it reports is no longer true: cleared when
// the strip still shows it, left alone when another line was put over it.
void EndStatusText(const QString& text);

// A reading that failed and said so in the status strip tries again once the
// user's next refresh of a list has read the database: its line then ends, or
// stays true. Kept until then, once per owner; dropped with its owner.
void RetryAfterRefresh(QObject* owner, std::function<void()> retry);
// Called by the refresh commands once their list was read again.
void RefreshSucceeded();

// Nullptr before the main window exists and after it is gone.
IMainWindow* MainWindow();
void SetMainWindow(IMainWindow* window); // not owned

} // namespace vcrm
