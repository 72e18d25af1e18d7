/*
 * Drives one QSystemTrayIcon through a small message layer. The setters store what the icon should
 * look like and end in ModifyIcon(), which copies it into m_data and hands a command to
 * sendToTray(), where the tray object is created, updated, shown or hidden. In the other
 * direction, the tray's signals and the balloon timer become TrayMessage numbers, which
 * dispatchGuarded() passes to HandleIconMessage() to run the owner's handlers. Changes made while
 * no icon is shown stay in the members and take effect with the next ShowIcon(). Balloon texts
 * also depend on whether the desktop reads them as markup, which is asked over D-Bus when the tray
 * object is made.
 */
#include "controls/TCoolTrayIcon.h"

#include "controls/TSimpleTimer.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/CallbackErrors.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QMenu>
#include <QStyleHints>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcTray, "vcrm.controls.tray")

constexpr int kMaxHint = 255;

// What is asked of the notification area.
constexpr int kNimAdd = 0;
constexpr int kNimModify = 1;
constexpr int kNimDelete = 2;
constexpr unsigned kEnterExitPollInterval = 20;
// A balloon that names no time still goes away; the shell's shortest time.
constexpr unsigned kDefaultBalloonTimeout = 10000;

// Cuts to at most `count` characters, never between the halves of a
// surrogate pair.
QString cutText(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    // The count is in UTF-16 units: one letter followed by an emoji has size 3, and cut to 2 it
    // would end on the emoji's first half, so end drops to 1 and the letter alone is returned.
    int end = count;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Each missing capability of the desktop is reported once per run.
void logOnce(bool& reported, const char* what)
{
    if (reported)
        return;
    reported = true;
    qCWarning(lcTray) << what;
}

// These flags are shared by all icons of the process, so a second icon does not repeat a report.
bool s_noTrayReported = false;
bool s_noMessagesReported = false;
bool s_noMoveReported = false;

QSystemTrayIcon::MessageIcon messageIcon(int infoFlags)
{
    // The flags are matched as whole values, not tested bit by bit; any other value gives a
    // balloon without an icon.
    switch (infoFlags) {
    case TCoolTrayIcon::bitInfo: return QSystemTrayIcon::Information;
    case TCoolTrayIcon::bitWarning: return QSystemTrayIcon::Warning;
    case TCoolTrayIcon::bitError: return QSystemTrayIcon::Critical;
    default: return QSystemTrayIcon::NoIcon;
    }
}

} // namespace

TrayBalloonTexts trayBalloonTexts(const QString& title, const QString& body, bool notificationsReadMarkup)
{
    if (notificationsReadMarkup)
        return {title, body.toHtmlEscaped()}; // a notification's summary is plain text
    // The built-in balloon's title takes what looks like markup as markup:
    // such a title goes as markup that shows the text itself.
    if (Qt::mightBeRichText(title))
        return {QStringLiteral("<span>") + title.toHtmlEscaped() + QStringLiteral("</span>"), body};
    return {title, body};
}

TCoolTrayIcon::TCoolTrayIcon(QObject* parent)
    : QObject(parent)
    , m_balloonTimer(std::make_unique<QTimer>())
{
    m_cycleTimer = std::make_unique<TSimpleTimer>(this, [this](QObject*) { CycleStep(); });
    m_clickTimer = std::make_unique<TSimpleTimer>(this, [this](QObject*) { ClickTimeout(); });
    m_enterExitTimer = std::make_unique<TSimpleTimer>(this, [this](QObject*) { EnterExitPoll(); });
    m_balloonTimer->setSingleShot(true);
    // Qt has no signal for a balloon that went away by itself, so this timer decides when one has
    // timed out.
    connect(m_balloonTimer.get(), &QTimer::timeout, this, [this] { finishBalloon(TrayMessage::BalloonTimeout); });
}

TCoolTrayIcon::~TCoolTrayIcon()
{
    // Handlers belong to the owner, which may already be half gone.
    m_onBalloonHintHide = nullptr;
    // A balloon still on show queues its hide event here, but queued calls to this object are
    // dropped with it.
    HideIcon();
    m_cycleTimer.reset();
    m_clickTimer.reset();
    m_enterExitTimer.reset();
}

void TCoolTrayIcon::setIconList(const QList<QIcon>& icons)
{
    m_iconList = icons;
    setIconIndex(0);
}

void TCoolTrayIcon::setCycleIcons(bool value)
{
    m_cycleIcons = value;
    if (value) {
        // Cycling starts again from the first icon. The first timer step shows that icon once
        // more, since CycleStep() shows the current index before moving on.
        setIconIndex(0);
        m_cycleTimer->Start(m_cycleInterval);
    } else {
        m_cycleTimer->Stop();
    }
}

void TCoolTrayIcon::setCycleInterval(uint value)
{
    m_cycleInterval = value;
    // Goes through setCycleIcons() so that a running timer starts afresh with the new interval;
    // this also takes the cycle back to the first icon.
    setCycleIcons(m_cycleIcons);
}

void TCoolTrayIcon::setHint(const QString& value)
{
    m_hint = cutText(value, kMaxHint);
    ModifyIcon();
}

void TCoolTrayIcon::setShowHint(bool value)
{
    m_showHint = value;
    ModifyIcon();
}

void TCoolTrayIcon::setIcon(const QIcon& value)
{
    m_icon = value;
    ModifyIcon();
}

void TCoolTrayIcon::setIconVisible(bool value)
{
    if (value)
        ShowIcon();
    else
        HideIcon();
}

void TCoolTrayIcon::setIconIndex(int value)
{
    // With three icons, 5 becomes 2 and -1 becomes 0. An empty list leaves the present icon in
    // place and resets the index.
    if (!m_iconList.isEmpty()) {
        // Outside the list in either direction is the nearest end, never an
        // index the list does not have.
        m_iconIndex = std::clamp(value, 0, int(m_iconList.size()) - 1);
        m_icon = m_iconList.at(m_iconIndex);
    } else {
        m_iconIndex = 0;
    }
    ModifyIcon();
}

void TCoolTrayIcon::setWantEnterExitEvents(bool value)
{
    m_wantEnterExitEvents = value;
    if (value) {
        m_enterExitTimer->Start(kEnterExitPollInterval);
        logOnce(s_noMoveReported,
                "This desktop does not report the pointer over the tray icon; "
                "the tray icon's move, enter and exit events will not come");
    } else {
        m_enterExitTimer->Stop();
    }
}

// Applies the properties gathered before this call, and starts the timers that belong to them. The
// startup handler runs first, and just when the parent is a widget, so the main form can be hidden
// before the icon appears.
void TCoolTrayIcon::Loaded()
{
    if (qobject_cast<QWidget*>(parent())) {
        bool showMainForm = true;
        if (m_onStartup)
            m_onStartup(this, showMainForm);
        if (!showMainForm)
            HideMainForm();
    }
    ModifyIcon();
    setIconVisible(m_iconVisible);
    setCycleIcons(m_cycleIcons);
    setWantEnterExitEvents(m_wantEnterExitEvents);
}

void TCoolTrayIcon::HideMainForm()
{
    // The parent may be a widget deep inside a form; window() finds the top-level window around
    // it.
    if (auto* owner = qobject_cast<QWidget*>(parent()))
        owner->window()->hide();
}

bool TCoolTrayIcon::PrepareIconData()
{
    m_data.icon = m_icon;
    // The tip has its own limit, MaxTip, applied to a copy, so m_hint keeps its longer text. With
    // hints switched off the tip is sent empty, which clears one already set.
    m_data.tip = (m_hint.isEmpty() || !m_showHint) ? QString() : cutText(m_hint, TrayIconData::MaxTip);
    return true;
}

bool TCoolTrayIcon::ShowIcon()
{
    // Records the wish even when the desktop has no tray and the call returns false.
    m_iconVisible = true;
    return PrepareIconData() && sendToTray(kNimAdd);
}

bool TCoolTrayIcon::HideIcon()
{
    m_iconVisible = false;
    return PrepareIconData() && sendToTray(kNimDelete);
}

bool TCoolTrayIcon::ModifyIcon()
{
    return PrepareIconData() && sendToTray(kNimModify);
}

bool TCoolTrayIcon::HideBalloonHint()
{
    // The info flag with an empty text is the request to end a balloon: sendToTray() finishes the
    // one on show and puts up no other.
    m_data.flags |= TrayIconData::NifInfo;
    m_data.info.clear();
    return ModifyIcon();
}

bool TCoolTrayIcon::ShowBalloonHint(const QString& title, const QString& text, TBalloonHintIcon iconKind,
                                    int timeoutSeconds)
{
    // An earlier balloon is ended first, so its hide event is queued before the new one can queue
    // any event of its own.
    HideBalloonHint();
    m_data.flags |= TrayIconData::NifInfo;
    m_data.info = cutText(text, TrayIconData::MaxInfo);
    m_data.infoTitle = cutText(title, TrayIconData::MaxInfoTitle);
    // Seconds become milliseconds after the clamp: 300 gives 255000, and -5 gives 0, for which
    // showTrayMessage() runs its timer with the default time.
    m_data.timeout = unsigned(std::clamp(timeoutSeconds, 0, 255)) * 1000;
    m_data.infoFlags = iconKind;
    const bool result = ModifyIcon();
    // m_data.info still holds the text, so without this reset the next change of icon or hint
    // would send the same balloon again.
    m_data.flags = TrayIconData::DefaultFlags;
    return result;
}

bool TCoolTrayIcon::sendToTray(int command)
{
    switch (command) {
    case kNimAdd:
        // Asked at every add, so a tray that appears later is found by the next ShowIcon().
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            logOnce(s_noTrayReported, "This desktop has no system tray; the tray icon is not shown");
            return false;
        }
        // The tray object is made once and kept when the icon is hidden, so its connections are
        // not made twice.
        if (!m_tray) {
            m_tray = std::make_unique<QSystemTrayIcon>();
            // Queued, so that a handler which opens a menu does not run its event loop inside the
            // tray's own signal.
            connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                    [this](QSystemTrayIcon::ActivationReason reason) { onTrayActivated(int(reason)); },
                    Qt::QueuedConnection);
            connect(m_tray.get(), &QSystemTrayIcon::messageClicked, this,
                    [this] { onTrayMessageClicked(); });
            // what the tray can do is settled when it is made; asked per
            // balloon, each would wait on the desktop's bus again
            m_messagesSupported = QSystemTrayIcon::supportsMessages();
            askNotificationsReadMarkup();
        }
        // The icon is set before show(), because Qt warns about a tray icon shown without one.
        applyToTray();
        m_tray->show();
        return true;
    case kNimModify:
        if (!m_tray || !m_tray->isVisible())
            return false;
        applyToTray();
        if (m_data.flags & TrayIconData::NifInfo) {
            // The old balloon must be finished before the new one is shown: finishBalloon() clears
            // m_balloonShown and stops the timer, both of which showTrayMessage() sets for the new
            // balloon.
            if (m_balloonShown)
                finishBalloon(TrayMessage::BalloonHide);
            if (!m_data.info.isEmpty())
                return showTrayMessage();
        }
        return true;
    case kNimDelete:
        if (!m_tray || !m_tray->isVisible())
            return false;
        if (m_balloonShown)
            finishBalloon(TrayMessage::BalloonHide);
        m_tray->hide();
        return true;
    default:
        return false;
    }
}

void TCoolTrayIcon::applyToTray()
{
    // The caller must have made sure that m_tray exists.
    m_tray->setIcon(m_data.icon);
    m_tray->setToolTip(m_data.tip);
}

void TCoolTrayIcon::askNotificationsReadMarkup()
{
    // Desktop notifications sent over D-Bus (where a StatusNotifier host
    // keeps the tray) read their body as markup; texts here carry senders'
    // and callers' names, which must show as they are.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a session bus no notification can go over D-Bus, so the question is settled at
        // once.
        m_readsMarkup = false;
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({QStringLiteral("org.kde.StatusNotifierWatcher")});
    // The call does not block, so showing the icon does not wait for the bus. A balloon asked for
    // before the reply waits in notificationsReadMarkup().
    m_markupAnswer = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(m_markupAnswer, &QDBusPendingCallWatcher::finished, this, [this] { takeNotificationsAnswer(); });
}

void TCoolTrayIcon::takeNotificationsAnswer()
{
    // The reply can be taken by the finished signal or by notificationsReadMarkup(); whichever
    // comes second finds nothing left to do.
    if (!m_markupAnswer)
        return;
    const QDBusMessage reply = m_markupAnswer->reply();
    // An error reply or one without arguments counts as no, and texts then follow the rules of the
    // built-in balloon.
    m_readsMarkup = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                    && reply.arguments().constFirst().toBool();
    // Deleted later because this may be running inside the watcher's own signal.
    m_markupAnswer->deleteLater();
    m_markupAnswer = nullptr;
}

std::optional<bool> TCoolTrayIcon::notificationsReadMarkup()
{
    // Waits just while the answer is open; once m_readsMarkup is set, later balloons get it at
    // once. An empty result means that no answer came.
    if (!m_readsMarkup && m_markupAnswer) {
        const QPointer<TCoolTrayIcon> self(this);
        const bool answered = ServerWaitWindow::awaitAnswer(
            [&] { return !self || !m_markupAnswer || m_markupAnswer->isFinished(); },
            TranslateText(QStringLiteral("msgTrayNotificationsNotAnsweredYet")));
        if (!self || !answered)
            return std::nullopt;
        takeNotificationsAnswer();
    }
    return m_readsMarkup;
}

bool TCoolTrayIcon::showTrayMessage()
{
    if (!m_messagesSupported) {
        logOnce(s_noMessagesReported, "This desktop shows no tray balloon messages; balloon notes are not shown");
        return false;
    }
    // the balloon as asked now, whatever is asked while the answer is awaited
    const TrayIconData data = m_data;
    const QPointer<TCoolTrayIcon> self(this);
    const std::optional<bool> readsMarkup = notificationsReadMarkup();
    if (!self)
        return false;
    if (!readsMarkup) {
        qCWarning(lcTray) << "The desktop's session bus did not say how balloon notes show; this one is not shown";
        return false;
    }
    // the icon may have gone while the answer was awaited
    if (!m_tray || !m_tray->isVisible())
        return false;
    const TrayBalloonTexts shown = trayBalloonTexts(data.infoTitle, data.info, *readsMarkup);
    m_tray->showMessage(shown.title, shown.body, messageIcon(data.infoFlags), int(data.timeout));
    m_balloonShown = true;
    // A request of 5 seconds runs for 5000 ms; one of 0 runs for kDefaultBalloonTimeout, since a
    // zero timer would end the balloon at once.
    m_balloonTimer->start(int(data.timeout > 0 ? data.timeout : kDefaultBalloonTimeout));
    return true;
}

void TCoolTrayIcon::finishBalloon(int message)
{
    // Clearing the flag gives each balloon a single end event, be it hide, timeout or click: the
    // other paths test the flag or depend on the timer stopped here.
    m_balloonShown = false;
    m_balloonTimer->stop();
    // The shell posts these; a handler never runs inside the call that ended the balloon.
    QMetaObject::invokeMethod(
        this, [this, message] { dispatchGuarded({message}); }, Qt::QueuedConnection);
}

void TCoolTrayIcon::onTrayMessageClicked()
{
    // A click on a balloon whose time has already run out here is not reported again.
    if (!m_balloonShown)
        return;
    finishBalloon(TrayMessage::BalloonUserClick);
}

void TCoolTrayIcon::onTrayActivated(int reason)
{
    // The tray reports whole clicks; the press and release the events expect
    // are made from them, in the order the shell sends them.
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::Trigger:
        dispatchGuarded({TrayMessage::LButtonDown, TrayMessage::LButtonUp});
        break;
    case QSystemTrayIcon::DoubleClick:
        // The button-up finds m_pressed already cleared by the first click, so it raises MouseUp()
        // without another Click().
        dispatchGuarded({TrayMessage::LButtonDblClk, TrayMessage::LButtonUp});
        break;
    case QSystemTrayIcon::Context:
        dispatchGuarded({TrayMessage::RButtonDown, TrayMessage::RButtonUp});
        break;
    case QSystemTrayIcon::MiddleClick:
        dispatchGuarded({TrayMessage::MButtonDown, TrayMessage::MButtonUp});
        break;
    default:
        break;
    }
}

void TCoolTrayIcon::dispatchGuarded(std::initializer_list<int> messages)
{
    // Called from the event loop: what a handler throws goes to the error
    // report window, never back into Qt.
    deliverGuarded([&] {
        // An exception leaves this loop, so the messages after the one whose handler threw are not
        // handled.
        for (int message : messages)
            HandleIconMessage(message);
        return true;
    });
}

void TCoolTrayIcon::HandleIconMessage(int message)
{
    switch (message) {
    case TrayMessage::BalloonHide:
        if (m_onBalloonHintHide)
            m_onBalloonHintHide(this);
        return;
    case TrayMessage::BalloonTimeout:
        if (m_onBalloonHintTimeout)
            m_onBalloonHintTimeout(this);
        return;
    case TrayMessage::BalloonUserClick:
        if (m_onBalloonHintClick)
            m_onBalloonHintClick(this);
        return;
    default:
        break;
    }
    // Balloon events were handled above, so a disabled icon still reports how its balloon ended;
    // mouse events stop here.
    if (!m_enabled)
        return;
    // Asks for the keys held right now, because clicks on the tray do not reach the application as
    // ordinary input events that would keep Qt's stored state current.
    const Qt::KeyboardModifiers shift = QGuiApplication::queryKeyboardModifiers();
    const QPoint pos = QCursor::pos();
    switch (message) {
    case TrayMessage::MouseMove:
        // Enter is raised once, before the move, and not again until EnterExitPoll() has set
        // m_outside.
        if (m_wantEnterExitEvents && m_outside) {
            MouseEnter();
            m_outside = false;
        }
        MouseMove(shift, pos.x(), pos.y());
        m_lastMovePos = pos;
        break;
    case TrayMessage::LButtonDown:
        // A double-click handler makes a single click wait. With an interval of 400 ms, the
        // button-up marks the click as pending and ClickTimeout() raises it when the 400 ms are
        // over, unless a double click came first. Without such a handler the timer stays idle and
        // the button-up raises Click() directly.
        if (m_onDblClick)
            m_clickTimer->Start(unsigned(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
        MouseDown(Qt::LeftButton, shift, pos.x(), pos.y());
        m_pressed = true;
        // The menu runs its own event loop, so the button-up of this click is handled after the
        // menu has closed.
        if (m_leftPopup)
            PopupAtCursor();
        break;
    case TrayMessage::LButtonUp:
        if (m_pressed) {
            m_clickPending = true;
            if (!m_clickTimer->active()) {
                m_pressed = false;
                m_clickPending = false;
                Click();
            }
        }
        m_pressed = false;
        MouseUp(Qt::LeftButton, shift, pos.x(), pos.y());
        break;
    case TrayMessage::LButtonDblClk:
        // Withdraws the click held back since the first press; m_doubleClicked then tells
        // ClickTimeout() to raise none.
        m_clickPending = false;
        m_doubleClicked = true;
        DblClick();
        // With m_leftPopup the first press has already opened the menu, so its default item is not
        // triggered as well.
        if (m_popupMenu && menuAutoPopup(m_popupMenu) && !m_leftPopup)
            clickDefaultMenuItem();
        break;
    case TrayMessage::RButtonDown:
        // The handler runs before the menu opens, so it can still change the menu.
        MouseDown(Qt::RightButton, shift, pos.x(), pos.y());
        PopupAtCursor();
        break;
    case TrayMessage::RButtonUp:
        MouseUp(Qt::RightButton, shift, pos.x(), pos.y());
        break;
    case TrayMessage::MButtonDown:
        MouseDown(Qt::MiddleButton, shift, pos.x(), pos.y());
        break;
    case TrayMessage::MButtonUp:
        MouseUp(Qt::MiddleButton, shift, pos.x(), pos.y());
        break;
    default:
        break;
    }
}

void TCoolTrayIcon::clickDefaultMenuItem()
{
    // A menu has at most one default action; it counts only as a top-level item.
    QAction* action = m_popupMenu->defaultAction();
    if (action && m_popupMenu->actions().contains(action))
        action->trigger();
}

void TCoolTrayIcon::ClickTimeout()
{
    // Stopped before Click(), so the handler runs with the timer idle and a new press starts a
    // full interval.
    m_clickTimer->Stop();
    if (!m_doubleClicked && m_clickPending) {
        m_clickPending = false;
        Click();
    }
    m_doubleClicked = false;
}

void TCoolTrayIcon::EnterExitPoll()
{
    if (m_outside)
        return;
    // The exit is inferred: the pointer is no longer where the last move message saw it. On the
    // tray such a message would have updated m_lastMovePos.
    if (QCursor::pos() != m_lastMovePos) {
        m_outside = true;
        MouseExit();
    }
}

int TCoolTrayIcon::nextIconIndex() const
{
    if (m_iconList.isEmpty())
        return 0;
    // With three icons, 0 leads to 1 and 2 leads back to 0.
    return m_iconIndex >= int(m_iconList.size()) - 1 ? 0 : m_iconIndex + 1;
}

void TCoolTrayIcon::CycleStep()
{
    if (m_iconList.isEmpty())
        return;
    // Uses setIcon(), not setIconIndex(), so the index stays put while the handler is told which
    // icon follows. At index 2 of three icons, icon 2 is shown, the handler gets 0, and the index
    // then becomes 0.
    setIcon(m_iconList.at(m_iconIndex));
    Cycle();
    // The index moves on without taking the next icon yet: it shows on the next step.
    m_iconIndex = nextIconIndex();
}

void TCoolTrayIcon::PopupAtCursor()
{
    QMenu* menu = m_popupMenu;
    if (!menu || !menuAutoPopup(menu))
        return;
    // Taken before the pending events run, so the menu opens where the click was even if the
    // pointer moves meanwhile.
    const QPoint pos = QCursor::pos();
    QCoreApplication::processEvents();
    // The events just processed may have taken the menu away or set another, so the member is read
    // again instead of the local pointer.
    if (!m_popupMenu)
        return;
    m_popupMenu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(this));
    m_popupMenu->exec(pos);
}

bool TCoolTrayIcon::menuAutoPopup(const QMenu* menu)
{
    const QVariant value = menu->property("AutoPopup");
    // A menu that never had the property set counts as one that pops up by itself.
    return !value.isValid() || value.toBool();
}

void TCoolTrayIcon::Click()
{
    if (m_onClick)
        m_onClick(this);
}

void TCoolTrayIcon::DblClick()
{
    if (m_onDblClick)
        m_onDblClick(this);
}

void TCoolTrayIcon::Cycle()
{
    const int next = nextIconIndex();
    if (m_onCycle)
        m_onCycle(this, next);
}

void TCoolTrayIcon::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (m_onMouseDown)
        m_onMouseDown(this, button, shift, x, y);
}

void TCoolTrayIcon::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (m_onMouseUp)
        m_onMouseUp(this, button, shift, x, y);
}

void TCoolTrayIcon::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    if (m_onMouseMove)
        m_onMouseMove(this, shift, x, y);
}

void TCoolTrayIcon::MouseEnter()
{
    if (m_onMouseEnter)
        m_onMouseEnter(this);
}

void TCoolTrayIcon::MouseExit()
{
    if (m_onMouseExit)
        m_onMouseExit(this);
}

} // namespace vcrm

#include "moc_TCoolTrayIcon.cpp"
