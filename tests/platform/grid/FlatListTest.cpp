#include "GridTestData.h"

#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTreeView.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vcrm;
using namespace vcrm::test;

namespace {

constexpr int kRows = 1000;

// A shown data grid over kRows rows: id 1..kRows, Name "row <id>", Kind
// "k<id % 3>" (to group by).
struct FlatGrid
{
    MemTable data;
    DataGrid grid;

    FlatGrid()
    {
        data.createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}, {"Kind", FieldType::String}});
        for (int id = 1; id <= kRows; ++id) {
            data.append();
            data.fieldByName("id").setAsInteger(id);
            data.fieldByName("Name").setAsString(QStringLiteral("row %1").arg(id));
            data.fieldByName("Kind").setAsString(QStringLiteral("k%1").arg(id % 3));
            data.post();
        }
        data.first();
        std::vector<GridColumn> columns(3);
        columns[0].fieldName = "id";
        columns[1].fieldName = "Name";
        columns[2].fieldName = "Kind";
        grid.setColumns(columns);
        grid.setDataSet(&data);
        grid.resize(400, 300);
        grid.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    GridTreeView* view() const { return static_cast<GridTreeView*>(grid.view()); }
    QModelIndex at(int row, int column = 1) const { return grid.view()->model()->index(row, column); }
    QRect viewportRect() const { return view()->viewport()->rect(); }
    // The row is wholly in view and found again at its own place.
    void expectShown(int row) const
    {
        const QRect rect = view()->visualRect(at(row));
        EXPECT_TRUE(viewportRect().contains(rect)) << "row " << row << " at y " << rect.top();
        EXPECT_EQ(view()->indexAt(rect.center()), at(row));
    }
};

} // namespace

// The flat list places its rows without the tree view's layout: every row
// is found where it is shown, in both scroll modes, wherever scrolling put it.
TEST(FlatLists, RowsAreFoundWhereTheyAreShownWhereverTheListScrolls)
{
    FlatGrid f;
    ASSERT_TRUE(f.view()->isFlatLayout());
    for (const auto mode : {QAbstractItemView::ScrollPerItem, QAbstractItemView::ScrollPerPixel}) {
        SCOPED_TRACE(mode == QAbstractItemView::ScrollPerItem ? "per item" : "per pixel");
        f.view()->setVerticalScrollMode(mode);
        f.view()->scrollToTop();
        const int height = f.view()->visualRect(f.at(0)).height();
        ASSERT_GT(height, 0);
        EXPECT_EQ(f.view()->visualRect(f.at(0)).top(), 0);
        EXPECT_EQ(f.view()->visualRect(f.at(1)).top(), height);
        struct Step
        {
            int row;
            QAbstractItemView::ScrollHint hint;
        };
        const Step steps[] = {{500, QAbstractItemView::EnsureVisible},   {kRows - 1, QAbstractItemView::EnsureVisible},
                              {3, QAbstractItemView::EnsureVisible},     {700, QAbstractItemView::PositionAtTop},
                              {700, QAbstractItemView::PositionAtBottom}, {400, QAbstractItemView::PositionAtCenter}};
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << "row " << s.row << " hint " << int(s.hint));
            f.view()->scrollTo(f.at(s.row), s.hint);
            f.expectShown(s.row);
            const QRect rect = f.view()->visualRect(f.at(s.row));
            if (s.hint == QAbstractItemView::PositionAtTop) {
                EXPECT_EQ(rect.top(), 0);
            } else if (s.hint == QAbstractItemView::PositionAtBottom) {
                EXPECT_GT(rect.bottom() + height, f.viewportRect().bottom());
            }
            // neighbours sit one row height away; the header's columns split the row
            EXPECT_EQ(f.view()->visualRect(f.at(s.row - 1)).top(), rect.top() - height);
            EXPECT_EQ(f.view()->indexAt(QPoint(f.view()->visualRect(f.at(s.row, 2)).center().x(), rect.center().y())),
                      f.at(s.row, 2));
        }
        f.view()->scrollToBottom();
        f.expectShown(kRows - 1);
        const QRect last = f.view()->visualRect(f.at(kRows - 1));
        EXPECT_FALSE(f.view()->indexAt(QPoint(5, last.bottom() + 2)).isValid()) << "nothing below the last row";
    }
    // the painted list shows the rows in view: a grab paints without touching rows far away
    f.view()->scrollTo(f.at(600), QAbstractItemView::PositionAtTop);
    EXPECT_FALSE(f.view()->viewport()->grab().isNull());
}

// Keys and clicks on the flat list move the focused row, keep it in view
// and select rows as the tree view did.
TEST(FlatLists, KeysAndClicksMoveTheFocusedRowAndSelectRows)
{
    FlatGrid f;
    f.grid.setMultiSelect(true);
    f.view()->setFocus();
    QSignalSpy doubleClicks(&f.grid, &CustomGrid::rowDoubleClicked);
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, f.view()->visualRect(f.at(2)).center());
    EXPECT_EQ(f.grid.focusedSourceRow(), 2);
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      f.view()->visualRect(f.at(5)).center());
    EXPECT_EQ(f.grid.selectedSourceRows(), std::vector<int>({2, 3, 4, 5}));
    const QPoint four = f.view()->visualRect(f.at(4)).center();
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, four); // a double click's first press
    QTest::mouseDClick(f.view()->viewport(), Qt::LeftButton, {}, four);
    ASSERT_EQ(doubleClicks.count(), 1);
    EXPECT_EQ(doubleClicks.at(0).at(0).toInt(), 4);

    const int perPage = f.viewportRect().height() / f.view()->visualRect(f.at(0)).height();
    struct Step
    {
        Qt::Key key;
        int row; // the focused row after the key
    };
    const Step steps[] = {{Qt::Key_Down, 5},         {Qt::Key_Up, 4},   {Qt::Key_End, kRows - 1},
                          {Qt::Key_Down, kRows - 1}, {Qt::Key_Home, 0}, {Qt::Key_Up, 0},
                          {Qt::Key_PageDown, perPage}, {Qt::Key_PageUp, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << QKeySequence(s.key).toString().toStdString());
        QTest::keyClick(f.view(), s.key);
        EXPECT_EQ(f.grid.focusedSourceRow(), s.row);
        EXPECT_EQ(f.data.recNo(), s.row + 1) << "the dataset's cursor follows";
        f.expectShown(s.row);
    }
    QTest::keyClick(f.view(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.grid.selectedCount(), kRows);
    // the cursor moved by the program brings its row into view
    f.data.setRecNo(800);
    EXPECT_EQ(f.grid.focusedSourceRow(), 799);
    f.expectShown(799);
}

// Grouping hands the rows to the tree view's layout (group rows that open);
// ungrouping makes the list flat again with every row where it is shown.
TEST(FlatLists, GroupingSwitchesToTheTreeLayoutAndBack)
{
    FlatGrid f;
    f.grid.groupByColumn(2);
    EXPECT_FALSE(f.view()->isFlatLayout());
    const QAbstractItemModel* m = f.view()->model();
    ASSERT_EQ(m->rowCount(), 3);
    const QModelIndex group = m->index(1, 0);
    EXPECT_TRUE(f.view()->visualRect(group).isValid());
    f.view()->expand(group);
    const QModelIndex inside = m->index(0, 1, group);
    EXPECT_TRUE(f.view()->visualRect(inside).isValid());
    EXPECT_EQ(f.view()->indexBelow(group.siblingAtColumn(0)), inside.siblingAtColumn(0));

    f.grid.clearGrouping();
    EXPECT_TRUE(f.view()->isFlatLayout());
    ASSERT_EQ(m->rowCount(), kRows);
    f.view()->scrollTo(f.at(900));
    f.expectShown(900);
    f.grid.groupByColumn(2);
    f.view()->scrollToBottom();
    EXPECT_TRUE(f.view()->visualRect(m->index(2, 0)).isValid()) << "the last group row is laid out";
}
