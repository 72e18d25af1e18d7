/*
 * Drives the tray icon without a real tray: the tests pass tray message codes straight to
 * HandleIconMessage and then compare the written event log or the icon data the control has
 * prepared. Events that come at once are checked right after the call. Delayed ones (a click held
 * back for a double click, icon cycling, pointer exit) come from timers, so those tests run the
 * event loop with QTest::qWaitFor or qWait. The plain timer class is tested the same way, and
 * errors thrown inside timer callbacks are caught through the callback-error sink. The last test
 * checks how balloon texts are prepared for two kinds of display.
 */
#include "controls/TCoolTrayIcon.h"
#include "controls/TSimpleTimer.h"
#include "platform/util/CallbackErrors.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QStyleHints>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// Each call builds a new pixmap and so an icon with its own cacheKey, while copies of one icon
// share the key. The tests rely on this to tell by key which icon is shown, without comparing
// pixels.
QIcon colouredIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QList<QIcon> threeIcons()
{
    return {colouredIcon(Qt::red), colouredIcon(Qt::green), colouredIcon(Qt::blue)};
}

// Collects what reaches the callback-error sink while it lives (the program
// installs the error report window there).
class CapturedErrors
{
public:
    // The sink is global to the program and holds `this`. The destructor puts an empty sink there,
    // not the previous one, so two of these must not be alive at once: the first to go would
    // silence the other.
    CapturedErrors()
    {
        setCallbackErrorSink([this](std::exception_ptr error) { messages << exceptionMessage(error); });
    }
    ~CapturedErrors() { setCallbackErrorSink({}); }
    // A copy would clear the sink in its destructor while the original still expects messages, and
    // the sink would go on writing to the original only.
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    QStringList messages;
};

// A tray icon whose events write a line each into `log`.
struct LoggedTrayIcon
{
    TCoolTrayIcon tray;
    QStringList log;

    // Assigning OnDblClick changes the timing of OnClick, so the flag picks the mode under test:
    // with false a click is logged during the release message, with true only after the double
    // click time has passed.
    explicit LoggedTrayIcon(bool withDblClick)
    {
        tray.setOnClick([this](QObject*) { log << "Click"; });
        if (withDblClick)
            tray.setOnDblClick([this](QObject*) { log << "DblClick"; });
        // The button is logged by its Qt value, so the expected lists read Down1 for left, Down2
        // for right and Down4 for middle.
        tray.setOnMouseDown([this](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            log << QStringLiteral("Down%1").arg(int(b));
        });
        tray.setOnMouseUp([this](QObject*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            log << QStringLiteral("Up%1").arg(int(b));
        });
        tray.setOnBalloonHintClick([this](QObject*) { log << "BalloonClick"; });
        tray.setOnBalloonHintHide([this](QObject*) { log << "BalloonHide"; });
        tray.setOnBalloonHintTimeout([this](QObject*) { log << "BalloonTimeout"; });
    }
    // Delivers the messages one after another without running the event loop. What is in the log
    // on return was fired directly by the messages; what comes later was fired by a timer.
    void send(std::initializer_list<int> messages)
    {
        for (int m : messages)
            tray.HandleIconMessage(m);
    }
};

// Read from the platform's style hints, so the waits below follow the setting the machine runs
// with instead of a fixed number.
int doubleClickTime()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

} // namespace

// The hint and the tip have separate limits. A hint of 200 characters is kept whole but gives a
// tip of 127; one of 300 is itself cut to 255. Switching ShowHint off empties only the tip, so the
// hint can come back later.
TEST(TrayIcon, TipIsCutAndHiddenWithoutShowHint)
{
    TCoolTrayIcon tray;
    const QString hint(200, QLatin1Char('h'));
    tray.setHint(hint);
    EXPECT_EQ(tray.iconData().tip, hint.left(127));

    tray.setShowHint(false);
    EXPECT_TRUE(tray.iconData().tip.isEmpty());
    EXPECT_EQ(tray.hint(), hint) << "the hint itself is kept";

    tray.setShowHint(true);
    tray.setHint(QString(300, QLatin1Char('x')));
    EXPECT_EQ(tray.hint().size(), 255) << "the hint is a short string";
    tray.setHint(QString());
    EXPECT_TRUE(tray.iconData().tip.isEmpty());
}

// The two units of the last character sit at positions 126 and 127. A plain cut at 127 units would
// keep the first and drop the second, leaving a lone surrogate, so the whole character goes and
// 126 units remain.
TEST(TrayIcon, TipNeverEndsInHalfACharacter)
{
    TCoolTrayIcon tray;
    // 126 letters, then a character outside the basic plane (two UTF-16 units).
    tray.setHint(QString(126, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("bbb"));
    EXPECT_EQ(tray.iconData().tip, QString(126, QLatin1Char('a')));
}

// The limits are 63 characters for the title and 255 for the text, so 100 and 300 are both cut.
// The timeout argument is scaled by a thousand: 10 is stored as 10000.
TEST(TrayIcon, BalloonTextsAreCutAndTheFlagsRestored)
{
    TCoolTrayIcon tray;
    tray.ShowBalloonHint(QString(100, QLatin1Char('t')), QString(300, QLatin1Char('x')),
                         TCoolTrayIcon::bitWarning, 10);
    const TrayIconData& data = tray.iconData();
    EXPECT_EQ(data.infoTitle.size(), 63);
    EXPECT_EQ(data.info.size(), 255);
    EXPECT_EQ(data.timeout, 10000u);
    EXPECT_EQ(data.infoFlags, int(TCoolTrayIcon::bitWarning));
    EXPECT_EQ(data.flags, TrayIconData::DefaultFlags) << "later updates must not show the balloon again";
}

TEST(TrayIcon, WithoutATrayTheCallsFailAndTheStateStays)
{
    // The offscreen desktop has no tray: adding fails, IconVisible stays set.
    TCoolTrayIcon tray;
    tray.setIcon(colouredIcon(Qt::red));
    EXPECT_FALSE(tray.ShowIcon());
    // iconVisible records what was asked for, not whether the tray took it. ShowIcon returns false
    // and still leaves it set; HideIcon below also returns false and still clears it.
    EXPECT_TRUE(tray.iconVisible());
    EXPECT_FALSE(tray.ShowBalloonHint(QStringLiteral("Mail"), QStringLiteral("From <a@b>"), TCoolTrayIcon::bitInfo, 5));
    EXPECT_FALSE(tray.ModifyIcon());
    EXPECT_FALSE(tray.HideIcon());
    EXPECT_FALSE(tray.iconVisible());
}

// The index is clamped to the list: with three icons 10 becomes 2 and -1 becomes 0. With no list
// there is nothing to index, so whatever is set reads back as 0 and the icon set directly stays.
TEST(TrayIcon, IconIndexStaysInsideTheList)
{
    struct Case
    {
        const char* name;
        bool withList;
        int set;
        int expected;
    };
    const Case cases[] = {
        {"beyond the end", true, 10, 2},
        {"last", true, 2, 2},
        {"first", true, 0, 0},
        {"negative", true, -1, 0},
        {"no list", false, 10, 0},
        {"no list, negative", false, -5, 0},
    };
    // Built once and shared by the cases, because a second call to threeIcons would give icons
    // with other cache keys and the comparisons below would fail.
    const QList<QIcon> icons = threeIcons();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCoolTrayIcon tray;
        const QIcon own = colouredIcon(Qt::yellow);
        tray.setIcon(own);
        if (c.withList)
            tray.setIconList(icons);
        tray.setIconIndex(c.set);
        EXPECT_EQ(tray.iconIndex(), c.expected);
        // Setting an index into a list replaces the icon that was set directly. Both the property
        // and the data prepared for the tray must show the change.
        const QIcon expectedIcon = c.withList ? icons.at(c.expected) : own;
        EXPECT_EQ(tray.icon().cacheKey(), expectedIcon.cacheKey());
        EXPECT_EQ(tray.iconData().icon.cacheKey(), expectedIcon.cacheKey());
    }
}

// An empty list must not be indexed. Index 3 falls back to 0 and the directly set icon stays;
// replacing a list of three by an empty one while index 2 is selected also brings the index back
// to 0.
TEST(TrayIcon, AnEmptyIconListIsNoList)
{
    TCoolTrayIcon tray;
    const QIcon own = colouredIcon(Qt::yellow);
    tray.setIcon(own);
    tray.setIconList({});
    tray.setIconIndex(3);
    EXPECT_EQ(tray.iconIndex(), 0);
    EXPECT_EQ(tray.icon().cacheKey(), own.cacheKey());

    tray.setIconList(threeIcons());
    tray.setIconIndex(2);
    tray.setIconList({});
    EXPECT_EQ(tray.iconIndex(), 0);
}

// When the handler runs, the current icon is already on show and the argument names the one to
// follow. With three icons the first call sees icon 0 and gets 1, the third sees icon 2 and gets
// 0, and the fourth sees icon 0 again.
TEST(TrayIcon, CycleShowsEachIconAndReportsTheNextIndex)
{
    TCoolTrayIcon tray;
    const QList<QIcon> icons = threeIcons();
    tray.setIconList(icons);
    QList<int> next;
    QList<qint64> shown;
    tray.setOnCycle([&](QObject*, int nextIndex) {
        next << nextIndex;
        shown << tray.icon().cacheKey();
    });
    tray.setCycleInterval(10);
    tray.setCycleIcons(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return next.size() >= 4; }, 5000));
    tray.setCycleIcons(false);
    ASSERT_GE(next.size(), 4);
    // More than four ticks may have run before the wait ended, so only the first four entries are
    // compared.
    EXPECT_EQ(next.mid(0, 4), (QList<int>{1, 2, 0, 1}));
    EXPECT_EQ(shown.mid(0, 4),
              (QList<qint64>{icons[0].cacheKey(), icons[1].cacheKey(), icons[2].cacheKey(), icons[0].cacheKey()}));
}

TEST(TrayIcon, CycleWithoutIconsDoesNothing)
{
    TCoolTrayIcon tray;
    int cycles = 0;
    tray.setOnCycle([&](QObject*, int) { ++cycles; });
    tray.setCycleInterval(10);
    tray.setCycleIcons(true);
    // Room for several 10 ms intervals; with no icon list none of them may call the handler.
    QTest::qWait(60);
    EXPECT_EQ(cycles, 0);
}

TEST(TrayIcon, ImmediateEventOrder)
{
    struct Case
    {
        const char* name;
        bool enabled;
        // The array behind this list lives as long as the table only because the cases are built
        // by aggregate initialization. With a constructor that takes the list, the member would be
        // left pointing at a destroyed array.
        std::initializer_list<int> messages;
        QStringList expected;
    };
    using namespace TrayMessage;
    // A click needs a press before the release: a lone release logs Up1 and no Click. Disabling
    // the icon holds back the mouse events but not the balloon ones.
    const Case cases[] = {
        {"left click fires Click before MouseUp", true, {LButtonDown, LButtonUp}, {"Down1", "Click", "Up1"}},
        {"release without press", true, {LButtonUp}, {"Up1"}},
        {"right button", true, {RButtonDown, RButtonUp}, {"Down2", "Up2"}},
        {"middle button", true, {MButtonDown, MButtonUp}, {"Down4", "Up4"}},
        {"disabled: no mouse events", false, {LButtonDown, LButtonUp, RButtonDown, MButtonUp}, {}},
        {"disabled: balloon events still come", false,
         {BalloonUserClick, BalloonHide, BalloonTimeout}, {"BalloonClick", "BalloonHide", "BalloonTimeout"}},
        {"unknown message", true, {0x0206, 0x0400}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No double click handler here, so Click is fired inside the release message and the log
        // can be compared at once.
        LoggedTrayIcon t(false);
        t.tray.setEnabled(c.enabled);
        t.send(c.messages);
        EXPECT_EQ(t.log, c.expected);
    }
}

// With a double click possible, the release cannot yet be told from the first half of one. Down
// and Up are logged at once, and Click follows from a timer when no second press has come.
TEST(TrayIcon, WithDblClickAssignedTheClickWaitsForTheDoubleClickTime)
{
    LoggedTrayIcon t(true);
    QElapsedTimer clock;
    clock.start();
    t.send({TrayMessage::LButtonDown, TrayMessage::LButtonUp});
    EXPECT_EQ(t.log, (QStringList{"Down1", "Up1"}));
    // The extra 5000 ms is only an upper limit for a slow machine; the wait ends as soon as the
    // third entry is there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.log.size() == 3; }, doubleClickTime() + 5000));
    // Shows that the click really was held back; 20 ms are allowed for a timer that fires slightly
    // early.
    EXPECT_GE(clock.elapsed(), doubleClickTime() - 20);
    EXPECT_EQ(t.log, (QStringList{"Down1", "Up1", "Click"}));
}

// The double click message cancels the click still waiting from the first release. The second
// release logs Up1 but starts no new click, which gives Down1, Up1, DblClick, Up1.
TEST(TrayIcon, ADoubleClickFiresDblClickAndNoClick)
{
    LoggedTrayIcon t(true);
    t.send({TrayMessage::LButtonDown, TrayMessage::LButtonUp, TrayMessage::LButtonDblClk, TrayMessage::LButtonUp});
    // Waits past the double click time, so that a click that had wrongly stayed pending would show
    // up in the log.
    QTest::qWait(doubleClickTime() + 100);
    EXPECT_EQ(t.log, (QStringList{"Down1", "Up1", "DblClick", "Up1"}));

    // The next single click is reported again.
    t.log.clear();
    t.send({TrayMessage::LButtonDown, TrayMessage::LButtonUp});
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.log.contains("Click"); }, doubleClickTime() + 5000));
}

// The default item is triggered only when the menu pops up automatically and the left button is
// not the one that opens it; otherwise the double click leaves the menu's items alone.
TEST(TrayIcon, DoubleClickClicksTheMenusDefaultItem)
{
    struct Case
    {
        const char* name;
        bool leftPopup;
        bool autoPopup;
        bool expectTriggered;
    };
    const Case cases[] = {
        {"default item clicked", false, true, true},
        {"left popup: none", true, true, false},
        {"menu not auto popup: none", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoggedTrayIcon t(true);
        QMenu menu;
        menu.addAction(QStringLiteral("first"));
        QAction* second = menu.addAction(QStringLiteral("second"));
        menu.setDefaultAction(second);
        // QMenu declares no such property, so this creates a dynamic one, and the tray icon has to
        // look it up by name.
        menu.setProperty("AutoPopup", c.autoPopup);
        int triggered = 0;
        QObject::connect(second, &QAction::triggered, [&] { ++triggered; });
        t.tray.setPopupMenu(&menu);
        t.tray.setLeftPopup(c.leftPopup);
        t.send({TrayMessage::LButtonDblClk});
        EXPECT_EQ(triggered, c.expectTriggered ? 1 : 0);
    }
}

// The press message does not return while the menu is open. The log order shows it: the mouse down
// event first, then the menu, and Returned only after the menu has closed.
TEST(TrayIcon, RightPressPopsTheMenuUpAndReturnsAfterItCloses)
{
    LoggedTrayIcon t(false);
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QStringLiteral("Open"));
    t.tray.setPopupMenu(menu.get());
    bool wasOpen = false;
    // Has to be scheduled before the press is sent. It runs in the event loop of the open menu and
    // closes it; without it the send below would wait for a user.
    QTimer::singleShot(50, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            wasOpen = popup == menu.get();
            t.log << "MenuShown";
            popup->close();
        }
    });
    t.send({TrayMessage::RButtonDown});
    t.log << "Returned";
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(t.log, (QStringList{"Down2", "MenuShown", "Returned"}));
    // The menu is told which component opened it, through a dynamic property that holds the tray
    // icon.
    EXPECT_EQ(menu->property("PopupComponent").value<QObject*>(), &t.tray);

    // A menu that is gone is no menu.
    menu.reset();
    EXPECT_EQ(t.tray.popupMenu(), nullptr);
    // Must return without opening anything; no timer is set here that could close a menu.
    t.send({TrayMessage::RButtonDown});
}

// The exception is thrown from the delayed click, long after HandleIconMessage has returned, so no
// caller could catch it. It must arrive in the callback-error sink with its message intact.
TEST(TrayIcon, AThrowingHandlerInATimerReachesTheErrorHandler)
{
    CapturedErrors errors;
    TCoolTrayIcon tray;
    // The empty handler is needed: its presence is what moves the click into the timer. Without it
    // the exception would be thrown while the release message is handled.
    tray.setOnDblClick([](QObject*) {});
    tray.setOnClick([](QObject*) { throw Error(QStringLiteral("click failed")); });
    tray.HandleIconMessage(TrayMessage::LButtonDown);
    tray.HandleIconMessage(TrayMessage::LButtonUp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !errors.messages.isEmpty(); }, doubleClickTime() + 5000));
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("click failed")});
}

TEST(SimpleTimer, StartStopAndOwner)
{
    QObject owner;
    QObject* seen = nullptr;
    int ticks = 0;
    // The owner is only passed on to the callback as its argument, which is how the test
    // recognises it.
    TSimpleTimer timer(&owner, [&](QObject* o) {
        seen = o;
        ++ticks;
    });
    EXPECT_FALSE(timer.active());
    EXPECT_TRUE(timer.Start(10));
    EXPECT_TRUE(timer.active());
    EXPECT_EQ(timer.interval(), 10u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
    EXPECT_EQ(seen, &owner);
    EXPECT_TRUE(timer.Stop());
    EXPECT_FALSE(timer.active());
    // The count may already be above 2, so it is remembered here and must not grow during the five
    // intervals waited below.
    const int stoppedAt = ticks;
    QTest::qWait(50);
    EXPECT_EQ(ticks, stoppedAt);
}

// The first tick throws an ordinary error, the second an Abort, and the third shows that neither
// stopped the timer. Only the first may leave a message.
TEST(SimpleTimer, AThrowingCallbackIsReportedAndTheTimerKeepsRunning)
{
    CapturedErrors errors;
    int ticks = 0;
    TSimpleTimer timer(nullptr, [&](QObject*) {
        ++ticks;
        if (ticks == 1)
            throw Error(QStringLiteral("tick failed"));
        if (ticks == 2)
            throw Abort();
    });
    timer.Start(10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000));
    EXPECT_TRUE(timer.active());
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("tick failed")}) << "a silent abort stays silent";
}

// Enter comes before the first Move and is not repeated by the second. Exit has no message of its
// own: it is found while the event loop runs, once the pointer has left the place of the last
// move.
TEST(TrayIcon, EnterAndExitFollowThePointer)
{
    LoggedTrayIcon t(false);
    t.tray.setOnMouseEnter([&](QObject*) { t.log << "Enter"; });
    t.tray.setOnMouseExit([&](QObject*) { t.log << "Exit"; });
    t.tray.setOnMouseMove([&](QObject*, Qt::KeyboardModifiers, int, int) { t.log << "Move"; });
    QCursor::setPos(10, 10);
    t.send({TrayMessage::MouseMove});
    EXPECT_EQ(t.log, QStringList{"Move"}) << "no enter without WantEnterExitEvents";

    t.log.clear();
    t.tray.setWantEnterExitEvents(true);
    t.send({TrayMessage::MouseMove, TrayMessage::MouseMove});
    EXPECT_EQ(t.log, (QStringList{"Enter", "Move", "Move"}));
    QTest::qWait(60);
    EXPECT_EQ(t.log.size(), 3) << "the pointer has not moved: still inside";
    // The rest needs a pointer that can really be moved. Where setPos has no effect, Exit would
    // not come and the wait would fail for a reason outside the control.
    if (QCursor::pos() != QPoint(10, 10))
        GTEST_SKIP() << "this platform cannot move the pointer";
    QCursor::setPos(50, 50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.log.size() == 4; }, 5000));
    EXPECT_EQ(t.log.last(), QStringLiteral("Exit"));
    // After an exit the next move counts as a new entry, so Enter is logged again; mid(4) skips
    // the four earlier lines.
    t.send({TrayMessage::MouseMove});
    EXPECT_EQ(t.log.mid(4), (QStringList{"Enter", "Move"}));
}

// Loaded asks the startup handler once, offering true. The window is already visible by then, so
// an answer of false has to hide it, not merely keep it from being shown.
TEST(TrayIcon, StartupMayHideTheMainWindow)
{
    struct Case
    {
        const char* name;
        bool show;
        bool visibleAfter;
    };
    const Case cases[] = {{"shown", true, true}, {"hidden", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget mainWindow;
        mainWindow.show();
        auto* tray = new TCoolTrayIcon(&mainWindow);
        int asked = 0;
        tray->setOnStartup([&](QObject*, bool& showMainForm) {
            ++asked;
            EXPECT_TRUE(showMainForm);
            showMainForm = c.show;
        });
        tray->Loaded();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(mainWindow.isVisible(), c.visibleAfter);
    }
}

// What a label that guesses the format (plain or rich) would show.
static QString shownByAutoTextLabel(const QString& text)
{
    // Makes the same guess as a Qt label in automatic text mode: mightBeRichText decides whether
    // the string is parsed as HTML. The plain text of the result is what a reader would see, with
    // tags gone if they were taken as formatting.
    QTextDocument document;
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    return document.toPlainText();
}

TEST(TrayIcon, BalloonTitleWithTagsShowsAsTextInTheBuiltInBalloon)
{
    // The built-in balloon guesses its title's format; a sender named with
    // tags must still show as written, never as formatting.
    const char* titles[] = {"Ann", "<b>Ann</b>", "Tom <tom@example.com>", "a & b", "&lt;x&gt;",
                            "<img src=\"file:///etc/x.png\">", "  <i>x</i>  "};
    for (const char* raw : titles) {
        SCOPED_TRACE(raw);
        const QString title = QString::fromUtf8(raw);
        const TrayBalloonTexts shown = trayBalloonTexts(title, QStringLiteral("<b>body</b>"), false);
        // Outer spaces are trimmed on both sides, since HTML layout may drop them and only the
        // visible words matter. Standard strings are compared so that a failure prints readable
        // text.
        EXPECT_EQ(shownByAutoTextLabel(shown.title).trimmed().toStdString(), title.trimmed().toStdString());
        EXPECT_EQ(shown.body, QStringLiteral("<b>body</b>")); // the body label shows plain text
    }
    // Desktop notifications read the body as markup and the title as text.
    const TrayBalloonTexts notified = trayBalloonTexts(QStringLiteral("<b>Ann</b>"), QStringLiteral("a <i>&</i>"), true);
    EXPECT_EQ(notified.title, QStringLiteral("<b>Ann</b>"));
    // For a body read as markup, the angle brackets and the ampersand are escaped, so the tags
    // appear literally; the title above passes unchanged.
    EXPECT_EQ(notified.body, QStringLiteral("a &lt;i&gt;&amp;&lt;/i&gt;"));
}

