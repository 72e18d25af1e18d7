#include "platform/widgets/DialogInProgress.h"

#include "platform/widgets/ScriptStopWindow.h"

#include <QAction>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace vcrm {

namespace {

// How often a request waiting for the window looks whether it is free.
constexpr int kFreeCheckMs = 50;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        // a release ends only a press made before the scope began (later
        // presses never arrive), so a view or button is not left pressed
        return false;
    }
}

// Drops the user's input to the windows behind the dialogs in progress.
class InputBlocker : public QObject
{
public:
    std::vector<QList<QPointer<QWidget>>> frames; // one per live scope, innermost last

    bool blocksWidget(const QWidget* widget) const
    {
        const QWidget* window = widget->window();
        for (const auto& frame : frames)
            for (const QPointer<QWidget>& w : frame)
                if (w == window)
                    return true;
        return false;
    }
    bool blocksWindow(const QWindow* window) const
    {
        for (const auto& frame : frames)
            for (const QPointer<QWidget>& w : frame)
                if (w && w->windowHandle() == window)
                    return true;
        return false;
    }
    bool blocks(QObject* target) const
    {
        if (target->isWidgetType())
            return blocksWidget(static_cast<QWidget*>(target));
        if (target->isWindowType())
            return blocksWindow(static_cast<QWindow*>(target));
        // a shortcut goes to its action: blocked when all its widgets are
        if (auto* action = qobject_cast<QAction*>(target)) {
            bool any = false;
            for (QObject* o : action->associatedObjects()) {
                if (!o->isWidgetType())
                    continue;
                if (!blocksWidget(static_cast<QWidget*>(o)))
                    return false;
                any = true;
            }
            return any;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (isUserInput(type) || type == QEvent::Shortcut) {
            // while a popup (a drop-down list, a menu) is open, Qt hands the
            // input a window behind gets to the popup: it is not the window's
            if (!blocks(watched) || QApplication::activePopupWidget())
                return false;
            event->accept();
            return true;
        }
        if (type == QEvent::ShortcutOverride && blocks(watched)) {
            // taken by the focused widget: no shortcut of the window fires,
            // and the key that follows is dropped above
            event->accept();
            return true;
        }
        if (type == QEvent::Close && event->spontaneous() && blocks(watched)) {
            event->ignore();
            return true;
        }
        return false;
    }
};

InputBlocker& blocker()
{
    static InputBlocker* const instance = new InputBlocker;
    return *instance;
}

// The requests waiting for the window to be free, and the timer that looks.
struct WaitingWork
{
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void()> work;
};

class FreeWatch : public QObject
{
public:
    FreeWatch()
    {
        m_timer.setInterval(kFreeCheckMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { runWaiting(); });
    }
    void add(QObject* context, std::function<void()> work)
    {
        m_waiting.push_back({context, context != nullptr, std::move(work)});
        m_timer.start();
    }
    bool empty() const { return m_waiting.empty(); }

private:
    void runWaiting()
    {
        while (!m_waiting.empty() && !WindowIsBusy()) {
            WaitingWork next = std::move(m_waiting.front());
            m_waiting.erase(m_waiting.begin());
            if (!next.hasContext || next.context)
                next.work();
        }
        if (m_waiting.empty())
            m_timer.stop();
    }

    QTimer m_timer;
    std::vector<WaitingWork> m_waiting;
};

FreeWatch& freeWatch()
{
    static FreeWatch* const instance = new FreeWatch;
    return *instance;
}

} // namespace

DialogInProgress::DialogInProgress(QWidget* Dialog)
{
    InputBlocker& b = blocker();
    QList<QPointer<QWidget>> behind;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qobject_cast<ScriptStopWindow*>(w))
            continue;
        if (Dialog && (w == Dialog->window() || Dialog->isAncestorOf(w)))
            continue;
        behind.append(w);
    }
    if (b.frames.empty() && qApp)
        qApp->installEventFilter(&b);
    b.frames.push_back(std::move(behind));
}

DialogInProgress::~DialogInProgress()
{
    InputBlocker& b = blocker();
    if (!b.frames.empty())
        b.frames.pop_back();
    if (b.frames.empty() && qApp)
        qApp->removeEventFilter(&b);
}

bool DialogInProgress::Active()
{
    return !blocker().frames.empty();
}

bool WindowIsBusy()
{
    return DialogInProgress::Active() || QApplication::activeModalWidget() != nullptr;
}

QString WindowBusyText()
{
    return QStringLiteral("The program's window is busy: a dialog is open. Try again once it is closed.");
}

void RunWhenWindowFree(QObject* Context, std::function<void()> Work)
{
    if (!Work)
        return;
    // after the requests that wait already
    if (!WindowIsBusy() && freeWatch().empty()) {
        Work();
        return;
    }
    freeWatch().add(Context, std::move(Work));
}

} // namespace vcrm
