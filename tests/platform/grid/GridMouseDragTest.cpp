// Rows and tree nodes dragged with the mouse through Qt's own drag loop: a
// press on a view, moves past the drag distance and a release over the
// target. The offscreen platform ends every drag at once, so this program
// runs on an X display of its own (see TestMain).
#include "GridTestData.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"

#include "support/MouseDrag.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QTimer>
#include <QTreeView>

bool vcrmTestNeedsDisplay = true;

using namespace vcrm;
using namespace vcrm::test;

namespace {

class GridMouseDrag : public ::testing::Test
{
protected:
    void SetUp() override
    {
        treeData = makeCompanyTree(); // 1 root; 2 and 3 under 1; 4 under 2; 5..8 roots
        listData = makeCompanies();
        auto* layout = new QHBoxLayout(&host);
        grid = new DataGrid(&host);
        grid->setColumns(companyColumns());
        grid->setDataSet(listData.get());
        grid->view()->setDragEnabled(true);
        tree = new TreeList(&host);
        tree->setColumns(companyColumns());
        tree->setDataSet(treeData.get());
        tree->setDragEnabled(true);
        tree->setAutoMoveNodes(true);
        tree->setDropFilter([this](const TreeDropInfo& info) { return info.fromSelf || info.source == grid; });
        layout->addWidget(grid);
        layout->addWidget(tree);
        host.resize(1000, 400);
        host.move(0, 0);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        tree->fullExpand();
    }
    QPoint nodeAt(qint64 key) const
    {
        const QModelIndex index = tree->model()->indexOfSourceRow(tree->model()->rowOfKey(key));
        return tree->view()->visualRect(index).center();
    }
    QPoint rowAt(qint64 key) const
    {
        QTreeView* view = grid->view();
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex index = view->model()->index(r, 1);
            if (grid->keyValueAt(grid->gridModel()->sourceRow(index)).toLongLong() == key)
                return view->visualRect(index).center();
        }
        return {};
    }

    std::unique_ptr<MemTable> treeData;
    std::unique_ptr<MemTable> listData;
    QWidget host;
    DataGrid* grid = nullptr;
    TreeList* tree = nullptr;
};

} // namespace

TEST_F(GridMouseDrag, RunsOnARealWindowSystem)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "Xvfb is needed for a real drag";
}

// The drag enters the tree over the node it starts from, where it may not
// drop: the tree must still follow it to the node it is released over.
TEST_F(GridMouseDrag, ANodeDraggedOntoAnotherMovesUnderIt)
{
    ASSERT_TRUE(treeData->locate("id", 3));
    dragWithMouse(tree->view()->viewport(), nodeAt(3), tree->view()->viewport(), nodeAt(5));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return treeData->locate("id", 3) && treeData->fieldByName("parent_id").asInteger() == 5; }, 10000));
}

TEST_F(GridMouseDrag, RowsOfAListDroppedOnANodeReachTheTree)
{
    QVariantList dropped;
    QVariant target;
    QObject::connect(tree, &TreeList::dropped, [&](const TreeDropInfo& info) {
        dropped = info.draggedKeys;
        target = info.targetKey;
    });
    const QPoint from = rowAt(6);
    ASSERT_FALSE(from.isNull());
    dragWithMouse(grid->view()->viewport(), from, tree->view()->viewport(), nodeAt(2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dropped.isEmpty(); }, 10000));
    EXPECT_EQ(dropped, QVariantList{6});
    EXPECT_EQ(target.toLongLong(), 2);
}
