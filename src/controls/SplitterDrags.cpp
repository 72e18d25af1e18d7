#include "controls/SplitterDrags.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

namespace vcrm {

namespace {

const char kSizedByUser[] = "vcrmSizedByUser";
const char kWatcherName[] = "vcrmSplitterDrags";

// Takes the sizes of the splitter's widgets when a handle is pressed, and
// marks those a move of the handle changed while it is down.
class DragWatcher : public QObject
{
public:
    explicit DragWatcher(QSplitter* splitter)
        : QObject(splitter)
        , m_splitter(splitter)
    {
        setObjectName(QString::fromLatin1(kWatcherName));
        splitter->installEventFilter(this);
        for (int i = 0; i < splitter->count(); ++i)
            splitter->handle(i)->installEventFilter(this);
        connect(splitter, &QSplitter::splitterMoved, this, [this] { markChanged(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_splitter) {
            // a handle comes with every widget added later; it is told to
            // the splitter before it is built as a handle, so it is known
            // as one only by the events it gets
            if (event->type() == QEvent::ChildAdded)
                static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            return false;
        }
        if (!qobject_cast<QSplitterHandle*>(watched))
            return false;
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_before = m_splitter->sizes();
            m_pressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
            markChanged();
            m_pressed = false;
        }
        return false;
    }

private:
    void markChanged()
    {
        if (!m_pressed)
            return;
        const QList<int> now = m_splitter->sizes();
        for (int i = 0; i < now.size() && i < m_before.size(); ++i)
            if (now.at(i) != m_before.at(i))
                if (QWidget* widget = m_splitter->widget(i))
                    widget->setProperty(kSizedByUser, true);
    }

    QSplitter* m_splitter;
    QList<int> m_before;
    bool m_pressed = false;
};

} // namespace

void WatchSplitterDrags(QSplitter* splitter)
{
    if (splitter && !splitter->findChild<DragWatcher*>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly))
        new DragWatcher(splitter);
}

void WatchSplitterDragsOf(QWidget* widget)
{
    if (widget)
        WatchSplitterDrags(qobject_cast<QSplitter*>(widget->parentWidget()));
}

bool SizedByUser(const QWidget& widget)
{
    return widget.property(kSizedByUser).toBool();
}

} // namespace vcrm
