#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDBusPendingCallWatcher;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace vcrm {

class TSimpleTimer;

// What the icon hands to the notification area on every add or update: the
// icon, the tip and, while a balloon is being shown, the balloon's texts.
// Texts are cut to what the notification area takes.
struct TrayIconData
{
    static constexpr unsigned NifMessage = 0x1;
    static constexpr unsigned NifIcon = 0x2;
    static constexpr unsigned NifTip = 0x4;
    static constexpr unsigned NifInfo = 0x10;
    static constexpr unsigned DefaultFlags = NifMessage | NifIcon | NifTip;
    static constexpr int MaxTip = 127;
    static constexpr int MaxInfo = 255;
    static constexpr int MaxInfoTitle = 63;

    unsigned flags = DefaultFlags;
    QIcon icon;        // null: no icon
    QString tip;       // at most MaxTip characters
    QString info;      // balloon text, at most MaxInfo characters
    QString infoTitle; // balloon title, at most MaxInfoTitle characters
    unsigned timeout = 0; // balloon time in milliseconds
    int infoFlags = 0;    // a TBalloonHintIcon
};

// The balloon's title and text as handed to the desktop, so that both show
// as written: desktop notifications read the text as markup, the built-in
// balloon guesses its title's format. Senders' and callers' names travel here.
struct TrayBalloonTexts
{
    QString title;
    QString body;
};
TrayBalloonTexts trayBalloonTexts(const QString& title, const QString& body, bool notificationsReadMarkup);

// The notification area's messages about the icon, numbered as the shell
// numbers them. HandleIconMessage dispatches them; on this desktop they are
// synthesised from what the system tray reports.
namespace TrayMessage {
inline constexpr int MouseMove = 0x0200;
inline constexpr int LButtonDown = 0x0201;
inline constexpr int LButtonUp = 0x0202;
inline constexpr int LButtonDblClk = 0x0203;
inline constexpr int RButtonDown = 0x0204;
inline constexpr int RButtonUp = 0x0205;
inline constexpr int MButtonDown = 0x0207;
inline constexpr int MButtonUp = 0x0208;
inline constexpr int BalloonHide = 0x0403;
inline constexpr int BalloonTimeout = 0x0404;
inline constexpr int BalloonUserClick = 0x0405;
} // namespace TrayMessage

// One icon in the notification area with its tip, balloon notes and menu;
// the tray's clicks become the component's events. Event handlers are single
// handlers, as a form assigns them; exceptions they throw while the tray or a
// timer calls them are shown in the application's error report window.
//
// Where this desktop has no tray, or shows no balloons, or reports no pointer
// movement over the icon, the calls return false (or the events never come)
// and the log says so once.
class TCoolTrayIcon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool DesignPreview READ designPreview WRITE setDesignPreview)
    Q_PROPERTY(QList<QIcon> IconList READ iconList WRITE setIconList)
    Q_PROPERTY(bool CycleIcons READ cycleIcons WRITE setCycleIcons)
    Q_PROPERTY(uint CycleInterval READ cycleInterval WRITE setCycleInterval)
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(QIcon Icon READ icon WRITE setIcon)
    Q_PROPERTY(bool IconVisible READ iconVisible WRITE setIconVisible)
    Q_PROPERTY(int IconIndex READ iconIndex WRITE setIconIndex)
    Q_PROPERTY(QMenu* PopupMenu READ popupMenu WRITE setPopupMenu)
    Q_PROPERTY(bool LeftPopup READ leftPopup WRITE setLeftPopup)
    Q_PROPERTY(bool WantEnterExitEvents READ wantEnterExitEvents WRITE setWantEnterExitEvents)
    Q_PROPERTY(bool MinimizeToTray READ minimizeToTray WRITE setMinimizeToTray)

public:
    enum TBalloonHintIcon { bitNone, bitInfo, bitWarning, bitError };
    Q_ENUM(TBalloonHintIcon)

    using TNotifyEvent = std::function<void(QObject* sender)>;
    using TMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button,
                                           Qt::KeyboardModifiers shift, int x, int y)>;
    using TMouseMoveEvent = std::function<void(QObject* sender, Qt::KeyboardModifiers shift, int x, int y)>;
    using TCycleEvent = std::function<void(QObject* sender, int nextIndex)>;
    using TStartupEvent = std::function<void(QObject* sender, bool& showMainForm)>;

    // The parent is the owner (normally the main window).
    explicit TCoolTrayIcon(QObject* parent = nullptr);
    ~TCoolTrayIcon() override;

    // Properties. Kept with the form; there is no form designer to preview in.
    bool designPreview() const { return m_designPreview; }
    void setDesignPreview(bool value) { m_designPreview = value; }
    const QList<QIcon>& iconList() const { return m_iconList; }
    // An empty list is no list.
    void setIconList(const QList<QIcon>& icons);
    bool cycleIcons() const { return m_cycleIcons; }
    void setCycleIcons(bool value);
    uint cycleInterval() const { return m_cycleInterval; }
    void setCycleInterval(uint value);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool value) { m_enabled = value; }
    const QString& hint() const { return m_hint; }
    void setHint(const QString& value); // kept to 255 characters
    bool showHint() const { return m_showHint; }
    void setShowHint(bool value);
    const QIcon& icon() const { return m_icon; }
    void setIcon(const QIcon& value);
    bool iconVisible() const { return m_iconVisible; }
    void setIconVisible(bool value);
    int iconIndex() const { return m_iconIndex; }
    // With a list, the index is kept inside it and the icon follows; without
    // one it reads back 0.
    void setIconIndex(int value);
    QMenu* popupMenu() const { return m_popupMenu; }
    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    bool leftPopup() const { return m_leftPopup; }
    void setLeftPopup(bool value) { m_leftPopup = value; }
    bool wantEnterExitEvents() const { return m_wantEnterExitEvents; }
    void setWantEnterExitEvents(bool value);
    bool minimizeToTray() const { return m_minimizeToTray; }
    void setMinimizeToTray(bool value) { m_minimizeToTray = value; }

    // Events.
    void setOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }
    void setOnDblClick(TNotifyEvent handler) { m_onDblClick = std::move(handler); }
    void setOnMouseDown(TMouseEvent handler) { m_onMouseDown = std::move(handler); }
    void setOnMouseUp(TMouseEvent handler) { m_onMouseUp = std::move(handler); }
    void setOnMouseMove(TMouseMoveEvent handler) { m_onMouseMove = std::move(handler); }
    void setOnMouseEnter(TNotifyEvent handler) { m_onMouseEnter = std::move(handler); }
    void setOnMouseExit(TNotifyEvent handler) { m_onMouseExit = std::move(handler); }
    void setOnCycle(TCycleEvent handler) { m_onCycle = std::move(handler); }
    void setOnBalloonHintClick(TNotifyEvent handler) { m_onBalloonHintClick = std::move(handler); }
    void setOnBalloonHintHide(TNotifyEvent handler) { m_onBalloonHintHide = std::move(handler); }
    void setOnBalloonHintTimeout(TNotifyEvent handler) { m_onBalloonHintTimeout = std::move(handler); }
    void setOnStartup(TStartupEvent handler) { m_onStartup = std::move(handler); }

    // Loading completes: asks OnStartup whether the main window shows, then
    // applies the icon, its visibility, cycling and enter/exit polling.
    void Loaded();

    // Add the icon to, or remove it from, the notification area (IconVisible
    // follows the call, whatever the result); update it there.
    virtual bool ShowIcon();
    virtual bool HideIcon();
    virtual bool ModifyIcon();
    virtual bool LoadDefaultIcon() { return true; }

    // A balloon note over the icon; title and text are shown as plain text.
    // `timeoutSeconds` is 0 to 255.
    bool ShowBalloonHint(const QString& title, const QString& text, TBalloonHintIcon iconKind,
                         int timeoutSeconds);
    // Shows PopupMenu at the cursor and returns after the menu has closed.
    void PopupAtCursor();

    // Dispatches one of the TrayMessage values as the notification area
    // reports it. Exceptions of the event handlers pass on to the caller.
    void HandleIconMessage(int message);

    // The record last prepared for the notification area.
    const TrayIconData& iconData() const { return m_data; }

    // A menu that must not pop up from the icon carries the dynamic property
    // "AutoPopup" = false; a menu without it pops up.
    static bool menuAutoPopup(const QMenu* menu);

protected:
    // The event firers; each calls its handler when one is assigned.
    virtual void Click();
    virtual void DblClick();
    virtual void Cycle(); // works out the next index first
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseEnter();
    virtual void MouseExit();

private:
    bool PrepareIconData();
    bool HideBalloonHint();
    void ClickTimeout();
    void EnterExitPoll();
    void CycleStep();
    int nextIconIndex() const;
    void HideMainForm();
    void clickDefaultMenuItem();
    bool sendToTray(int command); // add, modify or delete the icon there
    void applyToTray();
    bool showTrayMessage();
    // Whether the desktop shows the balloons as notifications, which read
    // their text as markup: asked of the session bus once the tray is made,
    // answered as an event; a balloon before the answer waits for it in the
    // wait window, whose Cancel leaves that balloon out. Empty: not known.
    void askNotificationsReadMarkup();
    void takeNotificationsAnswer();
    std::optional<bool> notificationsReadMarkup();
    void onTrayActivated(int reason);
    void dispatchGuarded(std::initializer_list<int> messages);
    void onTrayMessageClicked();
    void finishBalloon(int message);

    // Properties.
    bool m_designPreview = false;
    QList<QIcon> m_iconList;
    bool m_cycleIcons = false;
    uint m_cycleInterval = 0;
    bool m_enabled = true;
    QString m_hint;
    bool m_showHint = true;
    QIcon m_icon;
    bool m_iconVisible = false;
    int m_iconIndex = 0;
    QPointer<QMenu> m_popupMenu; // not owned; cleared when the menu goes
    bool m_leftPopup = false;
    bool m_wantEnterExitEvents = false;
    bool m_minimizeToTray = false;

    // Events.
    TNotifyEvent m_onClick;
    TNotifyEvent m_onDblClick;
    TMouseEvent m_onMouseDown;
    TMouseEvent m_onMouseUp;
    TMouseMoveEvent m_onMouseMove;
    TNotifyEvent m_onMouseEnter;
    TNotifyEvent m_onMouseExit;
    TCycleEvent m_onCycle;
    TNotifyEvent m_onBalloonHintClick;
    TNotifyEvent m_onBalloonHintHide;
    TNotifyEvent m_onBalloonHintTimeout;
    TStartupEvent m_onStartup;

    // State.
    TrayIconData m_data;
    std::unique_ptr<TSimpleTimer> m_cycleTimer;
    std::unique_ptr<TSimpleTimer> m_clickTimer;
    std::unique_ptr<TSimpleTimer> m_enterExitTimer;
    bool m_pressed = false;
    bool m_clickPending = false;
    bool m_doubleClicked = false;
    bool m_outside = true;
    QPoint m_lastMovePos;

    // The desktop's tray, made when the icon is first added.
    std::unique_ptr<QSystemTrayIcon> m_tray;
    // What the tray is able to do, as known once it was made.
    bool m_messagesSupported = false;
    std::optional<bool> m_readsMarkup;
    QDBusPendingCallWatcher* m_markupAnswer = nullptr; // child, while awaited
    // A balloon is up: its time-out, the click on it and hiding the icon end it.
    bool m_balloonShown = false;
    std::unique_ptr<QTimer> m_balloonTimer;
};

} // namespace vcrm
