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
#include <QTimer>

#include <functional>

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

// The menu a widget brings up for a right click at `at`, as a desktop asks
// for it; nullptr when none came up. The offscreen platform makes no menu
// request of a right click: the one a desktop sends follows it.
inline QMenu* contextMenu(QWidget* on, const QPoint& at)
{
    if (QMenu* menu = rightClickMenu(on, at))
        return menu;
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
    QApplication::sendEvent(on, &request);
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The line box's own menu brought up by a right click at `at`.
inline QMenu* lineBoxMenu(QLineEdit* box, const QPoint& at)
{
    return contextMenu(box, at);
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

// Right-clicks a widget as the user does and hands the popup menu that comes
// up to Use once it is shown, for Use to choose an item of it or close it;
// whether the widget shows the menu and waits in it or goes on, the same.
// Only the menu that the click itself shows is taken; with `askAsDesktop`,
// the one the desktop's menu request after the click brings up too (the
// offscreen platform sends none: it is sent as a desktop sends it).
// False when no menu came up.
inline bool usePopupMenu(QWidget* on, const QPoint& at, const std::function<void(QMenu*)>& use,
                         bool askAsDesktop = false)
{
    bool used = false;
    QTimer shown;
    shown.setInterval(10);
    QObject::connect(&shown, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || used)
            return;
        shown.stop();
        used = true;
        use(menu);
    });
    shown.start();
    QTest::mouseClick(on, Qt::RightButton, {}, at);
    if (askAsDesktop && !used && !QApplication::activePopupWidget()) {
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, on->mapToGlobal(at));
        QApplication::sendEvent(on, &request);
    }
    // a menu is shown by the click itself: none up now, none comes
    if (!used && !QApplication::activePopupWidget())
        return false;
    const bool came = QTest::qWaitFor([&] { return used; }, 10000);
    shown.stop();
    return came;
}

// The item of a menu whose text, without its accelerator mark, is Text; nullptr if none.
inline QAction* menuItem(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && QString(action->text()).remove(u'&') == text)
            return action;
    return nullptr;
}

// Chooses an item of a menu shown with a click on it.
inline void clickMenuItem(QMenu* menu, QAction* item)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

} // namespace vcrm::test
