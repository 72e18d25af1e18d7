#pragma once

// The program as wired (started on a temporary database and logged in) with
// its call processor made again on the settings a test gives, against the
// simulator over loopback IIOP.
#include "SimulatorProcess.h"

#include "core/navigation/MainWindowFixture.h"

#include "callcentre/CallCenterGlobals.h"
#include "callcentre/Orb.h"
#include "callcentre/TCallProcessor.h"

#include "forms/TfrmEditTemplate.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTest>

#include <functional>
#include <memory>

namespace vcrm::test {

// Answers every showing of an edit dialog (the same dialog shows again for
// every call; the program's driver answers a window once) and counts them.
class EditorAnswer : public QObject
{
public:
    explicit EditorAnswer(std::function<void(TfrmEditTemplate&)> answer)
        : m_answer(std::move(answer))
    {
        qApp->installEventFilter(this);
    }
    ~EditorAnswer() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* editor = qobject_cast<TfrmEditTemplate*>(watched);
        if (!editor)
            return false;
        // one answer per showing, however many show events it gets
        if (event->type() == QEvent::Hide)
            m_showing.remove(editor);
        if (event->type() != QEvent::Show || m_showing.contains(editor))
            return false;
        m_showing.insert(editor);
        ++shown;
        QTimer::singleShot(50, editor, [this, editor] {
            if (!editor->isVisible())
                return;
            m_answer(*editor);
            // A dialog that refused the answer would hold the test for good;
            // a save on a busy machine may take a while, so it gets long to close.
            auto* watch = new QTimer(editor);
            const QDeadlineTimer limit(30000);
            QObject::connect(watch, &QTimer::timeout, editor, [editor, watch, limit] {
                if (!editor->isVisible()) {
                    watch->deleteLater();
                } else if (limit.hasExpired()) {
                    watch->deleteLater();
                    ADD_FAILURE() << "the edit dialog stayed open";
                    editor->reject();
                }
            });
            watch->start(100);
        });
        return false;
    }

private:
    std::function<void(TfrmEditTemplate&)> m_answer;
    QSet<QObject*> m_showing;
};

// The wait window for a server that has not answered, while it is shown.
inline QDialog* shownWaitWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ServerWaitWindow") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Posted work, handled round after round of a wait on the interface thread,
// until the wait window shows (and, for a call to the call-centre server, the
// windows have answered meanwhile); then its Cancel is clicked as the user
// clicks it. It counts the rounds in which the windows answered, and those
// of them that came while a call to the call-centre server waited.
class CancelWhenTheWaitWindowShows
{
public:
    explicit CancelWhenTheWaitWindowShows(QString server)
        : m_server(std::move(server))
    {
        post();
    }
    ~CancelWhenTheWaitWindowShows() { *m_over = true; }
    // The Cancel clicks of all of them so far.
    static int clicks() { return clicksCount(); }
    int rounds = 0;
    int waitingRounds = 0;
    bool cancelled = false;

private:
    void post()
    {
        QMetaObject::invokeMethod(qApp, [this, over = m_over] {
            if (!*over)
                step();
        }, Qt::QueuedConnection);
    }
    void step()
    {
        ++rounds;
        if (CallCenterServerAwaited())
            ++waitingRounds;
        // Cancel once the windows have answered in two rounds of the wait at
        // least: on a busy machine the window may be up before the first
        QDialog* wait = shownWaitWindow();
        if (!wait || (CallCenterServerAwaited() && waitingRounds < 2)) {
            post();
            return;
        }
        EXPECT_TRUE(wait->findChild<QLabel*>(QStringLiteral("lblServerWait"))->text().contains(m_server));
        QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        cancelled = true;
        ++clicksCount();
    }

    static int& clicksCount()
    {
        static int clicks = 0;
        return clicks;
    }

    QString m_server;
    std::shared_ptr<bool> m_over = std::make_shared<bool>(false);
};

// Posted work, handled round after round while it lives, that watches the
// wait windows once a wait the user cancelled (a Cancel clicked by
// CancelWhenTheWaitWindowShows after it was made) has ended. `watched` is
// called in every round with the wait window shown then, if any.
class RoundsAfterACancel
{
public:
    RoundsAfterACancel(const RoundsAfterACancel&) = delete;
    RoundsAfterACancel& operator=(const RoundsAfterACancel&) = delete;

protected:
    explicit RoundsAfterACancel(int clicksBefore)
        : m_clicksBefore(clicksBefore)
    {
        post();
    }
    ~RoundsAfterACancel() { *m_over = true; }
    virtual void watched(QDialog* wait) = 0;

    bool m_watching = false;

private:
    void post()
    {
        QMetaObject::invokeMethod(qApp, [this, over = m_over] {
            if (!*over)
                step();
        }, Qt::QueuedConnection);
    }
    void step()
    {
        QDialog* wait = shownWaitWindow();
        if (!wait && CancelWhenTheWaitWindowShows::clicks() > m_clicksBefore)
            m_watching = true; // the wait cancelled has ended
        watched(wait);
        post();
    }

    int m_clicksBefore;
    std::shared_ptr<bool> m_over = std::make_shared<bool>(false);
};

// What follows a wait the user cancelled: the call given up goes on until
// its time-out, and the ORB may go down only once it has ended. It counts
// the rounds in which a wait window showed with the ORB of the process still
// up (with `afterACancel`, only a window that came after a Cancel clicked by
// CancelWhenTheWaitWindowShows and the end of that wait): the windows
// answered while the program waited for that call.
class WaitForTheCallGivenUp : public RoundsAfterACancel
{
public:
    explicit WaitForTheCallGivenUp(bool afterACancel)
        : RoundsAfterACancel(afterACancel ? CancelWhenTheWaitWindowShows::clicks() : -1)
    {
    }
    int roundsWithTheOrbUp = 0;

private:
    void watched(QDialog* wait) override
    {
        if (wait && m_watching && !Orb::instance().isNil())
            ++roundsWithTheOrbUp;
    }
};

// The wait windows that come after a Cancel clicked by
// CancelWhenTheWaitWindowShows, once the wait cancelled has ended: the user
// stopped waiting, and nothing he did not ask for since may make him wait
// again.
class WaitWindowsAfterTheCancel : public RoundsAfterACancel
{
public:
    WaitWindowsAfterTheCancel()
        : RoundsAfterACancel(CancelWhenTheWaitWindowShows::clicks())
    {
    }
    int windows = 0;

private:
    void watched(QDialog* wait) override
    {
        if (wait && m_watching) {
            ++windows;
            m_watching = false; // this one is counted once
        }
    }
};

// The windows other than message boxes and the wait window that show while
// it lives, by class name.
class ShownWindows : public QObject
{
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow()
            && widget->objectName() != QLatin1String("ServerWaitWindow")
            && !widget->inherits("vcrm::TMessageFormEx") && widget->windowType() != Qt::ToolTip
            && widget->windowType() != Qt::Popup)
            names << QString::fromLatin1(widget->metaObject()->className());
        return false;
    }
};

class CallProcessorTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        FreeCallProcessor();
        SetCallProcessorStartOptions(m_programOptions);
        MainWindowFixture::TearDown();
    }

    // the program's own, which a test's connection replaces
    const CallCenterStartOptions m_programOptions = CallProcessorStartOptions();

    // Settings.ini with the call-centre section, then the processor made
    // again as the program makes it (it reads the settings and connects).
    TCallProcessor* connect(const QByteArray& callCentre, std::optional<quint16> port, quint32 timeoutMs = 2000)
    {
        m_appDir.writeFile(QStringLiteral("Settings.ini"),
                           "[Connection]\nConnectionString=" + programConnectionString().toUtf8() + "\n"
                               + programConnectionSettings() + "[Localization]\nLanguage=" + m_language + "\n[CallCenterClient]\n" + callCentre);
        SetCallProcessorStartOptions(CallCenterStartOptions{port, timeoutMs, timeoutMs});
        FreeCallProcessor();
        TCallProcessor* processor = CallProcessorInstance();
        processor->SetCheckInterval(0);
        return processor;
    }
    TCallProcessor* connectTo(SimulatorProcess& server, const QByteArray& more = {}, quint32 timeoutMs = 2000)
    {
        // the first of two equal keys counts: the test's own come first
        return connect(more + "Enabled=1\nServerType=1\nServerName=127.0.0.1\nTapiDevice=101\n", server.port(),
                       timeoutMs);
    }
    // A simulator started again on the port a killed one had, tried until it
    // runs there (the port may take a moment to be free again); null when it
    // never did.
    static std::unique_ptr<SimulatorProcess> startOnPort(quint16 port)
    {
        std::unique_ptr<SimulatorProcess> again;
        const bool started = QTest::qWaitFor(
            [&] {
                again = std::make_unique<SimulatorProcess>();
                return again->start({QStringLiteral("--port"), QString::number(port)});
            },
            30000);
        if (!started)
            again.reset();
        return again;
    }
    int adminId() { return count(QStringLiteral("SELECT id FROM cm_Contact WHERE Name = 'Administrator'")); }
    // The journal lines in the order given appear in the server's journal in
    // that order (others between them).
    static bool inOrder(const QStringList& journal, const QStringList& wanted)
    {
        int at = 0;
        for (const QString& line : journal)
            if (at < wanted.size() && line.startsWith(wanted[at]))
                ++at;
        return at == wanted.size();
    }
    bool commandsEnabled() const
    {
        // "Incoming call" is hidden, and a hidden action counts as disabled
        for (const char* name : {"ccDial", "ccOperators", "ccOperatorReady", "ccOperatorBusy", "ccOperatorPause"})
            if (!frmMain->Command(QString::fromLatin1(name))->isEnabled())
                return false;
        return true;
    }
    QString statusText() const { return frmMain->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }
};

} // namespace vcrm::test
