#include "platform/widgets/WindowPlace.h"

#include <QEvent>
#include <QList>
#include <QWidget>

namespace vcrm {

namespace {

const char kWatcherName[] = "vcrmWindowPlace";

constexpr Qt::WindowStates kNotNormal = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

class PlaceWatcher : public QObject
{
public:
    explicit PlaceWatcher(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QString::fromLatin1(kWatcherName));
        window->installEventFilter(this);
        restart();
    }

    void restart()
    {
        m_moved = m_sized = false;
        m_changes.clear();
        m_placed = false;
        m_placedState = m_window->windowState() & kNotNormal;
        m_normal = QRect(m_window->pos(), m_window->size());
    }

    bool moved() const { return m_moved; }
    bool sized() const { return m_sized; }
    bool stateChanged() const { return m_placed && (m_window->windowState() & kNotNormal) != m_placedState; }
    QRect normalPlace() const
    {
        if (!(m_window->windowState() & kNotNormal))
            return QRect(m_window->pos(), m_window->size());
        return m_normal;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // shown again: the window system places it again
            m_placed = false;
            break;
        case QEvent::Paint:
        case QEvent::WindowActivate:
            // drawn or given the keys, the window stands where the window system put it
            if (!m_placed && m_window->isVisible()) {
                m_placed = true;
                m_placedState = m_window->windowState() & kNotNormal;
                if (!(m_placedState & kNotNormal))
                    m_normal = QRect(m_window->pos(), m_window->size());
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // the program's own moves come as events it sends itself; the
            // window system's (the user's drag) come from outside
            if (m_placed && event->spontaneous() && !(m_window->windowState() & kNotNormal)) {
                const QRect now(m_window->pos(), m_window->size());
                if (m_changes.size() == kChangesKept)
                    m_changes.removeFirst();
                m_changes.append({m_normal, now, m_moved, m_sized});
                if (event->type() == QEvent::Move)
                    m_moved = m_moved || now.topLeft() != m_normal.topLeft();
                else
                    m_sized = m_sized || now.size() != m_normal.size();
                m_normal = now;
            }
            break;
        case QEvent::WindowStateChange:
            // a window system may tell the new place of a window maximized
            // before its new state: that place is no normal one
            if (m_window->windowState() & kNotNormal) {
                const QRect now(m_window->pos(), m_window->size());
                while (!m_changes.isEmpty()
                       && (m_changes.last().after.topLeft() == now.topLeft()
                           || m_changes.last().after.size() == now.size())) {
                    const Change undone = m_changes.takeLast();
                    m_normal = undone.before;
                    m_moved = undone.movedBefore;
                    m_sized = undone.sizedBefore;
                }
            }
            m_changes.clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A move or size taken as the user's, undone should the window turn out
    // maximized by it.
    struct Change
    {
        QRect before, after;
        bool movedBefore, sizedBefore;
    };
    static constexpr qsizetype kChangesKept = 8;

    QWidget* m_window;
    QList<Change> m_changes; // since the last change of state
    bool m_placed = false;
    bool m_moved = false;
    bool m_sized = false;
    Qt::WindowStates m_placedState;
    QRect m_normal; // the place and size last seen shown normal
};

PlaceWatcher* watcherOf(const QWidget& window)
{
    return window.findChild<PlaceWatcher*>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly);
}

} // namespace

void WatchWindowPlace(QWidget* window)
{
    if (!window)
        return;
    if (PlaceWatcher* watcher = watcherOf(*window))
        watcher->restart();
    else
        new PlaceWatcher(window);
}

bool WindowPlaceWatched(const QWidget& window)
{
    return watcherOf(window) != nullptr;
}

bool WindowMovedByUser(const QWidget& window)
{
    const PlaceWatcher* watcher = watcherOf(window);
    return watcher && watcher->moved();
}

bool WindowSizedByUser(const QWidget& window)
{
    const PlaceWatcher* watcher = watcherOf(window);
    return watcher && watcher->sized();
}

bool WindowStateChangedByUser(const QWidget& window)
{
    const PlaceWatcher* watcher = watcherOf(window);
    return watcher && watcher->stateChanged();
}

QRect WindowNormalPlace(const QWidget& window)
{
    const PlaceWatcher* watcher = watcherOf(window);
    return watcher ? watcher->normalPlace() : QRect(window.pos(), window.size());
}

} // namespace vcrm
