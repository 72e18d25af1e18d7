#pragma once

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <algorithm>

namespace vcrm::test {

// Right-clicks a widget as the user does; the popup menu that came up, or nullptr.
inline QMenu* rightClickMenu(QWidget* on, const QPoint& at)
{
    QTest::mouseClick(on, Qt::RightButton, {}, at);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Closes a popup menu and lets what was built for it go.
inline void closePopupMenu(QMenu* menu)
{
    menu->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pastes `text` into a line box with the mouse alone: the clipboard holds
// it, a right click brings up the box's own menu and its Paste is clicked.
// The offscreen platform makes no menu request of a right click: the one a
// desktop sends follows it. False when the menu or its Paste did not come.
inline bool pasteWithTheMouse(QLineEdit* box, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    const QPoint at = box->rect().center();
    QMenu* menu = rightClickMenu(box, at);
    if (!menu) {
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
        QApplication::sendEvent(box, &request);
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    if (!menu)
        return false;
    const QList<QAction*> actions = menu->actions();
    // found by the key it names, in whatever language its words are
    const QString key = u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    const auto paste = std::find_if(actions.cbegin(), actions.cend(), [&key](const QAction* a) {
        return a->objectName() == QLatin1String("edit-paste") || a->text().endsWith(key);
    });
    if (paste == actions.cend() || !(*paste)->isEnabled()) {
        closePopupMenu(menu);
        return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*paste).center());
    return QTest::qWaitFor([menu = QPointer<QMenu>(menu)] { return !menu || !menu->isVisible(); });
}

} // namespace vcrm::test
