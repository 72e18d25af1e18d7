#pragma once

#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

namespace vcrm {

class TCoolTrayIcon;

// The main window's task tray icon ("VL CRM Task timer"): its picture tells
// whether a work timer of one of the user's tasks of today runs (image 2) or
// none (image 1); any mouse button on it opens the menu of those tasks that
// are not finished, where a click starts or stops a task's timer. Shown while
// the general option asks for it and the desktop has a system tray.
class TTaskTray : public QObject
{
    Q_OBJECT
public:
    // Made as a child of the main window; dmTask shows its pictures on it.
    explicit TTaskTray(QWidget* MainWindow);
    ~TTaskTray() override;

    // The one tray while the main window has it.
    static TTaskTray* Instance();

    TCoolTrayIcon* TaskTray() const { return m_tray; }
    QMenu* pmTask() const { return m_menu; }

    // Shows or hides the icon as the option says; the picture follows.
    void ApplyOption(bool Show);
    // Fills the menu with today's unfinished tasks of the user and pops it
    // up at the cursor (tests fill it with Popup false); a balloon says so
    // when there is nothing to start or stop.
    void ShowTrayTaskMenu(bool Popup = true);
    // A menu item: starts the timer of task Id when it does not run, else
    // stops it; a balloon when the task cannot be found.
    void miTaskPopupClick(qint64 Id, bool Running);

private:
    TCoolTrayIcon* m_tray = nullptr; // child
    QMenu* m_menu = nullptr;         // owned, deleted with this
};

} // namespace vcrm
