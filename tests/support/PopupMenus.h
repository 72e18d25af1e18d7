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
#include <optional>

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

// The line box's own menu brought up by a right click at `at`. The
// offscreen platform makes no menu request of a right click: the one a
// desktop sends follows it.
inline QMenu* lineBoxMenu(QLineEdit* box, const QPoint& at)
{
    if (QMenu* menu = rightClickMenu(box, at))
        return menu;
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &request);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Clicks the command of a line box's menu found by the key it names, in
// whatever language its words are; false when it is not there or disabled.
inline bool clickMenuCommand(QMenu* menu, QKeySequence::StandardKey command)
{
    const QString key = u'\t' + QKeySequence(command).toString(QKeySequence::NativeText);
    const QList<QAction*> actions = menu->actions();
    const auto found = std::find_if(actions.cbegin(), actions.cend(),
                                    [&key](const QAction* a) { return a->text().endsWith(key); });
    if (found == actions.cend() || !(*found)->isEnabled()) {
        closePopupMenu(menu);
        return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*found).center());
    return QTest::qWaitFor([menu = QPointer<QMenu>(menu)] { return !menu || !menu->isVisible(); });
}

// Pastes `text` into a line box with the mouse alone, by the box's own
// menu: in place of all it holds (Select All first), or where a click at
// `at` put the cursor. False when a command of the menu did not come.
inline bool pasteWithTheMouse(QLineEdit* box, const QString& text, std::optional<QPoint> at = std::nullopt)
{
    QGuiApplication::clipboard()->setText(text);
    const QPoint where = at.value_or(box->rect().center());
    if (at) {
        QTest::mouseClick(box, Qt::LeftButton, {}, where);
    } else if (!box->text().isEmpty() && box->selectedText() != box->text()) { // else the menu offers none
        QMenu* menu = lineBoxMenu(box, where);
        if (!menu || !clickMenuCommand(menu, QKeySequence::SelectAll))
            return false;
    }
    QMenu* menu = lineBoxMenu(box, where);
    return menu && clickMenuCommand(menu, QKeySequence::Paste);
}

} // namespace vcrm::test
