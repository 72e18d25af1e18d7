#include "support/MouseDrag.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace vcrm::test {

void dragWithMouse(QWidget* from, QPoint fromPos, QWidget* to, QPoint toPos)
{
    QCursor::setPos(from->mapToGlobal(fromPos));
    QTest::mousePress(from, Qt::LeftButton, {}, fromPos);
    const int step = QApplication::startDragDistance() + 4;
    // sent once the drag loop runs
    QTimer::singleShot(50, to, [to, toPos] {
        QTest::mouseMove(to, toPos + QPoint(0, 6));
        QTest::mouseMove(to, toPos + QPoint(0, 3));
        QTest::mouseMove(to, toPos);
        QTest::mouseRelease(to, Qt::LeftButton, {}, toPos);
    });
    QTest::mouseMove(from, fromPos + QPoint(step, 0));     // the view decides a drag is coming
    QTest::mouseMove(from, fromPos + QPoint(2 * step, 0)); // the drag starts: back when it ends
}

} // namespace vcrm::test
