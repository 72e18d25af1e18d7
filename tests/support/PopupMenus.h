#pragma once

#include <QApplication>
#include <QMenu>
#include <QTest>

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

} // namespace vcrm::test
