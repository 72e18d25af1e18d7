/*
 * Drives a real tree widget over an in-memory table whose records name their parent by key, and
 * checks that the two stay in step. Moving the table's cursor moves the focused node and the other
 * way round, and moving a node posts a new parent to the table. The tree's methods take source
 * rows, not places in the view, so the tests turn an id into a row first.
 */
#include "GridTestData.h"

#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"
#include "platform/store/Registry.h"
#include "platform/util/Error.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QTest>
#include <QTreeView>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// 1 root; 2 and 3 under 1; 4 under 2; 5..8 roots.
class TreeLists : public ::testing::Test
{
protected:
    // The window has to be on screen before a test runs, because the preview test measures row
    // rectangles. The tree gets a plain pointer to the table, which is declared before it and so
    // is destroyed after it.
    void SetUp() override
    {
        ds = makeCompanyTree();
        tree.setColumns(companyColumns());
        tree.setDataSet(ds.get());
        tree.resize(400, 300);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    int rowOf(int id) const { return tree.model()->rowOfKey(id); }

    std::unique_ptr<MemTable> ds;
    TreeList tree;
};

} // namespace

TEST_F(TreeLists, FocusedNodeFollowsTheDataSetAndBack)
{
    ASSERT_TRUE(ds->locate("id", 4));
    EXPECT_EQ(tree.focusedKeyValue().toLongLong(), 4);
    EXPECT_TRUE(tree.isExpanded(rowOf(2))) << "the path to the cursor's node opens";
    EXPECT_TRUE(tree.isExpanded(rowOf(1)));
    const QModelIndex three = tree.model()->indexOfSourceRow(rowOf(3));
    tree.view()->setCurrentIndex(three);
    EXPECT_EQ(ds->fieldByName("id").asInteger(), 3);
}

TEST_F(TreeLists, ExpandStateSurvivesARefreshAndDepthExpansion)
{
    tree.fullCollapse();
    // Depth 1 opens the roots and stops there, so 1 is open and its child 2 is still closed.
    tree.expandToDepth(1);
    EXPECT_TRUE(tree.isExpanded(rowOf(1)));
    EXPECT_FALSE(tree.isExpanded(rowOf(2)));
    tree.setExpanded(rowOf(2), true);
    const QVariantList kept = tree.expandedKeys();
    ds->disableControls(); // the views learn of it as one reset, as after a refresh
    ds->enableControls();
    EXPECT_TRUE(tree.isExpanded(rowOf(1)));
    EXPECT_TRUE(tree.isExpanded(rowOf(2)));
    EXPECT_EQ(tree.expandedKeys().size(), kept.size());
}

TEST_F(TreeLists, NodeMovesRefuseTheirOwnSubtreeAndPostTheNewParent)
{
    EXPECT_FALSE(tree.moveNode(rowOf(1), rowOf(4))) << "into its own subtree";
    EXPECT_FALSE(tree.moveNode(rowOf(2), rowOf(2)));
    EXPECT_TRUE(tree.moveNode(rowOf(4), rowOf(8)));
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
    EXPECT_EQ(ds->fieldByName("id").asInteger(), 4);
    EXPECT_EQ(ds->fieldByName("parent_id").asInteger(), 8);
    // Any update the model has queued since the post runs here, before its parents are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(tree.model()->parentRow(rowOf(4)), rowOf(8));
    // -1 as the target makes the node a root, stored as a null parent rather than 0.
    EXPECT_TRUE(tree.moveNode(rowOf(4), -1));
    EXPECT_TRUE(ds->fieldByName("parent_id").isNull());

    // a refused post leaves the node where it was
    ds->setBeforePost([](DataSet&) { throw Abort(); });
    // Abort passes through moveNode to the caller, yet the table is back in Browse afterwards and
    // 3 still has parent 1.
    EXPECT_THROW(tree.moveNode(rowOf(3), rowOf(5)), Abort);
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
    ASSERT_TRUE(ds->locate("id", 3));
    EXPECT_EQ(ds->fieldByName("parent_id").asInteger(), 1);
}

TEST_F(TreeLists, DropsAreCheckedBeforeTheVetoHook)
{
    TreeDropInfo node;
    node.source = &tree;
    node.fromSelf = true;
    node.draggedRow = rowOf(1);
    node.targetRow = rowOf(4);
    EXPECT_FALSE(tree.canDrop(node)) << "into its own subtree";
    node.targetRow = rowOf(5);
    EXPECT_TRUE(tree.canDrop(node)) << "without a filter a node may move";
    // For a drop -1 means no node under the pointer and is refused, unlike moveNode, where it
    // makes a root.
    node.targetRow = -1;
    EXPECT_FALSE(tree.canDrop(node)) << "over empty space";

    TreeDropInfo rows;
    rows.draggedKeys = {7, 8};
    rows.targetRow = rowOf(5);
    rows.targetKey = 5;
    EXPECT_FALSE(tree.canDrop(rows)) << "rows from elsewhere need a filter";
    // Three calls reach the hook: the rows over 5, the rows over 1 and the node over 5. The
    // earlier checks ran before it was set.
    int asked = 0;
    tree.setDropFilter([&](const TreeDropInfo& info) {
        ++asked;
        return !info.fromSelf && info.targetKey.toInt() != 1; // nothing onto the root
    });
    EXPECT_TRUE(tree.canDrop(rows));
    rows.targetRow = rowOf(1);
    rows.targetKey = 1;
    EXPECT_FALSE(tree.canDrop(rows));
    node.targetRow = rowOf(5);
    EXPECT_FALSE(tree.canDrop(node)) << "the hook vetoes node moves too";
    EXPECT_EQ(asked, 3);
}

TEST_F(TreeLists, PicturesPerNodeAndLayoutRoundTrip)
{
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    tree.setImages({QIcon(red), QIcon(blue)});
    tree.setImageIndexHook([this](int row) { return tree.keyValueAt(row).toInt() == 1 ? 1 : 0; });
    const QModelIndex one = tree.model()->indexOfSourceRow(rowOf(1));
    EXPECT_TRUE(one.data(Qt::DecorationRole).canConvert<QIcon>());
    EXPECT_FALSE(one.siblingAtColumn(2).data(Qt::DecorationRole).isValid()) << "only in the tree column";

    const int plainHeight = tree.view()->visualRect(one).height();
    tree.setPreviewField("City");
    EXPECT_EQ(one.data(GridRole::Preview).toString(), "Oslo");
    EXPECT_GT(tree.view()->visualRect(one).height(), plainHeight) << "a second line for the preview";
    tree.setPreviewField(QString());

    TempAppDir dir;
    Registry registry(dir.filePath("registry.ini"));
    tree.sortByColumn(1, GridSortOrder::Descending);
    tree.setColumnVisible(3, false);
    tree.setFooterVisible(true);
    tree.setFooterSummary(4, SummaryKind::Max);
    // Saved without a leading backslash and restored with one: both spellings have to reach the
    // same key.
    tree.storeLayout(registry, "Software\\Vantorell\\Q&R\\fmTree\\tlGroup");
    // A second tree with fresh columns, so the sort, the hidden column and the footer's kind can
    // come from the registry alone.
    TreeList other;
    other.setColumns(companyColumns());
    other.setDataSet(ds.get());
    other.restoreLayout(registry, "\\Software\\Vantorell\\Q&R\\fmTree\\tlGroup");
    EXPECT_EQ(other.sortOrder(1), GridSortOrder::Descending);
    EXPECT_FALSE(other.isColumnVisible(3));
    EXPECT_EQ(other.footerSummary(4), SummaryKind::Max);
    EXPECT_EQ(other.footerText(4), "7");
    // roots by name descending: zeta, Epsilon, Delta, beta, alpha
    EXPECT_EQ(other.keyValueAt(other.model()->sourceRow(other.model()->index(0, 0))).toInt(), 8);
}
