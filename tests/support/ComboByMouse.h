#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

namespace vcrm::test {

// Chooses `text` in a drop-down list as a user does with the mouse: a click
// on the box drops its list down, a click on the row chooses it. The list
// takes no click until a double click's time after it dropped down (the
// release of the click that dropped it must not choose): the row is clicked
// again, as the user would, until the list closes. False when the list did
// not drop down or has no such row.
inline bool chooseByMouse(QComboBox* box, const QString& text)
{
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }))
        return false;
    const int row = box->findText(text);
    if (row < 0) {
        box->hidePopup();
        return false;
    }
    const QModelIndex item = box->model()->index(row, box->modelColumn());
    return QTest::qWaitFor([list, item] {
        if (list->isVisible()) {
            // the row where it shows once the list is laid out (a list of
            // several columns shows one of them)
            const QPoint at(list->viewport()->width() / 2, list->visualRect(item).center().y());
            QTest::mouseMove(list->viewport(), at);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        }
        return !list->isVisible();
    });
}

} // namespace vcrm::test
