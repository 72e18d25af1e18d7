#include "support/MouseDrag.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

namespace vcrm::test {

bool dragWithMouse(QWidget* from, QPoint fromPos, QWidget* to, QPoint toPos)
{
    QWidget* window = from->window();
    // a drag ended before waits for its deletion: it is not the one to come
    const QList<QDrag*> earlier = window->findChildren<QDrag*>();
    QCursor::setPos(from->mapToGlobal(fromPos));
    QTest::mousePress(from, Qt::LeftButton, {}, fromPos);
    const int step = QApplication::startDragDistance() + 4;
    // Sent once the drag loop runs, and not before: what the press set off
    // (a list read for the row pressed) may turn the event loop first.
    bool dropped = false;
    QTimer inDrag;
    inDrag.setInterval(10);
    QObject::connect(&inDrag, &QTimer::timeout, to, [&] {
        const QList<QDrag*> drags = window->findChildren<QDrag*>();
        if (std::all_of(drags.cbegin(), drags.cend(), [&earlier](QDrag* d) { return earlier.contains(d); }))
            return;
        inDrag.stop();
        dropped = true;
        QTest::mouseMove(to, toPos + QPoint(0, 6));
        QTest::mouseMove(to, toPos + QPoint(0, 3));
        QTest::mouseMove(to, toPos);
        QTest::mouseRelease(to, Qt::LeftButton, {}, toPos);
    });
    inDrag.start();
    QTest::mouseMove(from, fromPos + QPoint(step, 0));     // the view decides a drag is coming
    QTest::mouseMove(from, fromPos + QPoint(2 * step, 0)); // the drag starts: back when it ends
    inDrag.stop();
    if (!dropped) // no drag came: the button goes up where it went down
        QTest::mouseRelease(from, Qt::LeftButton, {}, fromPos + QPoint(2 * step, 0));
    return dropped;
}

QPoint shownCentre(QTreeView* view, const QModelIndex& index)
{
    QPoint centre;
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!index.isValid() || !view->viewport()->isVisible())
                return false;
            view->scrollTo(index);
            // the part of the cell on the screen, the whole row's height of it
            const QRect cell = view->visualRect(index);
            const QRect rect = cell & view->viewport()->rect();
            if (rect.isEmpty() || rect.height() != cell.height())
                return false;
            centre = rect.center();
            return true;
        },
        10000);
    return shown ? centre : QPoint();
}

bool dragSplitterHandle(QSplitter* splitter, int index, int pixels)
{
    QSplitterHandle* handle = splitter->handle(index);
    const QList<int> before = splitter->sizes();
    const QPoint from = handle->rect().center();
    const QPoint step = splitter->orientation() == Qt::Horizontal ? QPoint(pixels / 2, 0) : QPoint(0, pixels / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from + step);
    QTest::mouseMove(handle, from + 2 * step);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + 2 * step);
    return splitter->sizes() != before;
}

} // namespace vcrm::test
