#include "GridTestData.h"

#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using namespace vcrm;
using namespace vcrm::test;

// Simple mode reads rows in pages as the grid scrolls; a header click for
// sorting switches to all rows first and then sorts.
TEST(SimpleMode, PagesFollowTheScrollAndAHeaderClickLoadsAllRows)
{
    QTemporaryDir dir;
    Connection connection;
    connection.open(Connection::sqliteConnectionString(dir.filePath("simple.db")), OpenMode::CreateIfMissing);
    connection.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, Name TEXT)");
    connection.execute("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                       "INSERT INTO item SELECT x, 'item ' || (2001 - x) FROM n");
    SqlQuery q(&connection);
    q.setSql("select id, Name from item order by id");
    DataGrid grid;
    std::vector<GridColumn> columns(2);
    columns[0].fieldName = "id";
    columns[1].fieldName = "Name";
    grid.setColumns(columns);
    grid.setDataSet(&q);
    QSignalSpy modes(&grid, &DataGrid::simpleModeChanged);
    grid.setSimpleMode(true, 50);
    q.open();
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QTest::qWait(10);

    EXPECT_TRUE(grid.isSimpleMode());
    EXPECT_TRUE(q.isPartialLoad());
    EXPECT_EQ(grid.model()->rowCount(), 2000) << "the count is known at once";
    const int afterFirstPaint = q.pageReads();
    EXPECT_LE(afterFirstPaint, 2);
    grid.view()->scrollToBottom();
    grid.grab();
    EXPECT_GT(q.pageReads(), afterFirstPaint);
    EXPECT_LE(q.cachedPageCount(), 8);
    const QModelIndex last = grid.model()->index(1999, 1);
    EXPECT_EQ(last.data().toString(), "item 1");

    // a header click for sorting: all rows first, then the sort
    QHeaderView* header = grid.view()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_FALSE(grid.isSimpleMode());
    EXPECT_FALSE(q.isPartialLoad());
    EXPECT_EQ(q.cachedPageCount(), 0);
    EXPECT_EQ(grid.sortOrder(1), GridSortOrder::Ascending);
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "item 1");
    ASSERT_EQ(modes.count(), 2);
    EXPECT_TRUE(modes[0][0].toBool());
    EXPECT_FALSE(modes[1][0].toBool());

    // back to simple: sorting and grouping give way
    grid.groupByColumn(1);
    grid.setSimpleMode(true, 50);
    EXPECT_TRUE(grid.groupedColumns().empty());
    EXPECT_EQ(grid.sortOrder(1), GridSortOrder::None);
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "item 2000");
}
