/*
 * Keeps one flag for a box: a change made with the focus sets it, and leaving the box, hiding it
 * or calling end() clears it and emits ended().
 */
#include "platform/data/bindings/TypingWatch.h"

#include <QFocusEvent>
#include <QWidget>

namespace vcrm {

TypingWatch::TypingWatch(QWidget* box)
    : QObject(box)
    , m_box(box)
{
    box->installEventFilter(this);
}

void TypingWatch::userChanged()
{
    // Without the focus no FocusOut would follow to end the typing.
    if (m_box->hasFocus())
        m_typing = true;
}

void TypingWatch::end()
{
    if (!m_typing)
        return;
    // Cleared before the signal, so a slot asking isTyping() gets false and a nested end() does
    // nothing.
    m_typing = false;
    Q_EMIT ended();
}

TypingWatch* TypingWatch::of(const QWidget* box)
{
    return box ? box->findChild<TypingWatch*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TypingWatch::isTyped(const QWidget* box)
{
    const TypingWatch* watch = of(box);
    return watch && watch->isTyping();
}

bool TypingWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            end();
    } else if (watched == m_box && event->type() == QEvent::Hide) {
        end(); // a dialog closed while typed into, kept for the next record
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vcrm

#include "moc_TypingWatch.cpp"
