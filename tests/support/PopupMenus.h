#pragma once

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>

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

// Right-clicks a widget as the user does and hands the popup menu that comes
// up to Use once it is shown, for Use to choose an item of it or close it;
// whether the widget shows the menu and waits in it or goes on, the same.
// Only the menu that the click itself shows is taken.
// False when no menu came up.
inline bool usePopupMenu(QWidget* on, const QPoint& at, const std::function<void(QMenu*)>& use)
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
