#include "GridTestData.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "support/TempDatabase.h"

#include <QHeaderView>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

using namespace vcrm;
using namespace vcrm::test;

namespace {

void clickHeader(DataGrid& grid, int column)
{
    QHeaderView* header = grid.view()->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

// Counts the paint events a widget gets.
class Paints : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

// Simple mode reads rows in pages as the grid scrolls; without a key field
// a header click for sorting switches to all rows first and then sorts.
TEST(SimpleMode, PagesFollowTheScrollAndAHeaderClickWithoutAKeyLoadsAllRows)
{
    TempDatabase db;
    Connection& connection = db.connection();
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
    grid.setKeyField(QString()); // pages by position: the server cannot page a sorted list
    grid.setDataSet(&q);
    QSignalSpy modes(&grid, &DataGrid::simpleModeChanged);
    grid.setSimpleMode(true, 50);
    q.open();
    Paints paints;
    grid.view()->viewport()->installEventFilter(&paints);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 10000)) << "the rows were painted";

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
    clickHeader(grid, 1);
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

// With a key field simple mode sorts on the server: a header click reads the
// count and the first page again in the column's order, and pages after it
// follow that order (Nulls first going up, last going down, ties in key
// order), whichever way the list is walked. The grid sits on a client
// dataset over the query, as a section's does.
TEST(SimpleMode, AHeaderClickSortsOnTheServerPageByPage)
{
    TempDatabase db;
    Connection& connection = db.connection();
    connection.execute("CREATE TABLE item (id INTEGER PRIMARY KEY, Name TEXT, Amount INTEGER)");
    constexpr int kRows = 1000;
    struct Row
    {
        qlonglong id;
        QString name; // empty: Null
    };
    std::vector<Row> rows;
    QStringList values;
    for (int x = 1; x <= kRows; ++x) {
        // every name four times, every 50th row without one
        const QString name = x % 50 == 0 ? QString() : QStringLiteral("n%1").arg(100 + (x * 37) % 240);
        rows.push_back({x, name});
        values << QStringLiteral("(%1, %2, %3)")
                      .arg(x)
                      .arg(name.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(name))
                      .arg(x % 7);
    }
    connection.execute("INSERT INTO item (id, Name, Amount) VALUES " + values.join(", "));
    SqlQuery q(&connection);
    q.setSql("select id, Name, Amount from item");
    ClientDataSet data;
    data.setProvider(&q);
    DataGrid grid;
    std::vector<GridColumn> columns(3);
    columns[0].fieldName = "id";
    columns[1].fieldName = "Name";
    columns[2].fieldName = "Amount";
    grid.setColumns(columns);
    grid.setKeyField("id");
    grid.setDataSet(&data);
    grid.setSimpleMode(true, 50);
    data.open();
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const auto expectOrder = [&](bool descending) {
        std::vector<Row> expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [descending](const Row& a, const Row& b) {
            if (a.name.isEmpty() != b.name.isEmpty())
                return descending ? b.name.isEmpty() : a.name.isEmpty();
            if (a.name != b.name)
                return descending ? a.name > b.name : a.name < b.name;
            return a.id < b.id;
        });
        const int name = data.fieldByName("Name").index();
        // forwards from the top, then backwards from the end
        for (int r = 0; r < kRows; ++r)
            ASSERT_EQ(data.storedValue(r, 0).toLongLong(), expected[size_t(r)].id) << "row " << r;
        EXPECT_LE(data.cachedPageCount(), 8);
        data.close();
        data.open();
        for (int r = kRows - 1; r >= 0; --r) {
            ASSERT_EQ(data.storedValue(r, 0).toLongLong(), expected[size_t(r)].id) << "row " << r;
            ASSERT_EQ(data.storedValue(r, name).toString(), expected[size_t(r)].name) << "row " << r;
        }
    };

    clickHeader(grid, 1);
    EXPECT_TRUE(grid.isSimpleMode());
    EXPECT_FALSE(q.isActive()) << "the client dataset reads the pages itself";
    EXPECT_EQ(data.recordCount(), kRows);
    EXPECT_EQ(data.pageReads(), 1) << "the count and one page, not every row";
    EXPECT_EQ(grid.sortOrder(1), GridSortOrder::Ascending);
    EXPECT_TRUE(grid.model()->index(0, 1).data().toString().isEmpty()) << "Nulls first";
    EXPECT_EQ(grid.model()->index(0, 0).data().toLongLong(), 50);
    EXPECT_EQ(data.recNo(), 1);
    grid.grab();
    EXPECT_EQ(data.pageReads(), 1) << "the first paint needs only the first page";
    expectOrder(false);

    clickHeader(grid, 1);
    EXPECT_EQ(grid.sortOrder(1), GridSortOrder::Descending);
    EXPECT_EQ(data.pageReads(), 1);
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "n339");
    expectOrder(true);

    // back to advanced mode: every row, sorted by the grid itself
    grid.setSimpleMode(false);
    EXPECT_EQ(data.cachedPageCount(), 0);
    EXPECT_EQ(data.recordCount(), kRows);
}

// Expanding every group of a large grouped grid goes in steps under a
// progress dialog; Cancel keeps the groups opened so far and stops.
TEST(SimpleMode, ExpandAllOfALargeGridShowsProgressAndCanBeCancelled)
{
    constexpr int kRows = 3 * DataGrid::kExpandStepRows;
    MemTable table;
    table.createDataSet({{"id", FieldType::Integer}, {"City", FieldType::String}});
    table.disableControls();
    for (int i = 0; i < kRows; ++i) {
        table.append();
        table.field(0).setAsInteger(i + 1);
        table.field(1).setAsString(QStringLiteral("City %1").arg(i % 600, 3, 10, QLatin1Char('0')));
        table.post();
    }
    table.enableControls();
    DataGrid grid;
    std::vector<GridColumn> columns(2);
    columns[0].fieldName = "id";
    columns[1].fieldName = "City";
    grid.setColumns(columns);
    grid.setDataSet(&table);
    grid.groupByColumn(1);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const DataGridModel& model = *grid.model();
    ASSERT_EQ(model.groups().topCount(), 600);
    const auto expandedGroups = [&] {
        int open = 0;
        for (int node = 0; node < model.groups().nodeCount(); ++node)
            open += grid.view()->isExpanded(model.indexOfGroupNode(node)) ? 1 : 0;
        return open;
    };

    int shown = 0;
    QTimer::singleShot(0, &grid, [&] {
        if (auto* progress = grid.findChild<QProgressDialog*>("expandProgress")) {
            shown = progress->maximum();
            progress->cancel();
        }
    });
    EXPECT_FALSE(grid.expandAll());
    EXPECT_EQ(shown, kRows) << "the dialog counts the rows";
    const int afterCancel = expandedGroups();
    EXPECT_GT(afterCancel, 0);
    EXPECT_LT(afterCancel, 600);
    EXPECT_TRUE(grid.view()->isExpanded(model.indexOfGroupNode(0))) << "the first groups stay open";
    EXPECT_FALSE(grid.view()->isExpanded(model.indexOfGroupNode(400)));

    EXPECT_TRUE(grid.expandAll());
    EXPECT_EQ(expandedGroups(), 600);
    EXPECT_TRUE(grid.view()->indexBelow(model.indexOfGroupNode(599)).isValid()) << "the last group's rows are laid out";
    EXPECT_EQ(grid.findChild<QProgressDialog*>("expandProgress"), nullptr);
}
