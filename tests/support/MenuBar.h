#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vcrm::test {

// Chooses a command from a menu bar with the mouse: the title of the menu
// that holds it, then its item.
inline void chooseFromMenuBar(QMenuBar* bar, QAction* action)
{
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(action, nullptr);
    const QList<QAction*> titles = bar->actions();
    const auto title = std::find_if(titles.cbegin(), titles.cend(), [action](QAction* t) {
        return t->menu() && t->menu()->actions().contains(action);
    });
    ASSERT_NE(title, titles.cend()) << action->objectName().toStdString() << " is in no menu of the menu bar";
    QMenu* menu = (*title)->menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(*title).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QCoreApplication::processEvents();
}

} // namespace vcrm::test
