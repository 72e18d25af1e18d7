/*
 * Finds a widget by walking Qt's focus chain, and brings windows forward.
 */
#include "platform/widgets/FocusChain.h"

#include <QWidget>

namespace vcrm {

QWidget* firstFocusable(QWidget* container)
{
    // The chain is a ring through the whole window, so the walk ends on returning to the
    // container.
    for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain()) {
        if (container->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(container) && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

void showInFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace vcrm
