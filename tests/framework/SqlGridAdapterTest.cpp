/*
 * Runs the engine's column builder against real grids through SqlGridAdapter. Each grid gets its
 * own engine, whose fields become columns; the test then changes visibility on the grid and looks
 * for the effect in the statement. The same steps run for DataGrid and TreeList, so the two must
 * behave alike as targets.
 */
#include "framework/SqlGridAdapter.h"
#include "core/sql/TSQLEngine.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"

#include <gtest/gtest.h>

using namespace vcrm;

// The builder's columns reach a real data grid and tree list with their kind,
// caption, visibility and owner, and the grid's visibility feeds the statement.
TEST(SqlGridAdapter, BuilderColumnsBecomeGridColumnsOfTheirKind)
{
    DataGrid grid;
    TreeList tree;
    // The list needs one element type, so both addresses are cast to the common base CustomGrid.
    for (CustomGrid* target : {static_cast<CustomGrid*>(&grid), static_cast<CustomGrid*>(&tree)}) {
        SCOPED_TRACE(target->metaObject()->className());
        // a fresh builder per grid: reading the grid statement takes the grid's visibility in
        TSQLEngine engine;
        TSQLFromItem* task = engine.From().AddTable(QStringLiteral("cm_Task"), QString(), false);
        // Without ffGridColumn this field gets no column, which is why five fields give four
        // columns.
        task->Fields.AddField("cm_Task.id", "id", "Id", dtInteger, ffAlwaysSelected | ffDefaultSelected, -1, true, false);
        TSQLFieldItem* name =
            task->Fields.AddField("cm_Task.Name", "Name", "Name:", dtString, ffGridColumn | ffDefaultSelected, -1, true, false);
        TSQLFieldItem* done =
            task->Fields.AddField("cm_Task.Done", "Done", "Done", dtBoolean, ffGridColumn | ffDefaultSelected, -1, true, false);
        TSQLFieldItem* due =
            task->Fields.AddField("cm_Task.Due", "Due", "Due", dtDateTime, ffGridColumn, -1, false, false);
        TSQLFieldItem* note =
            task->Fields.AddField("cm_Task.Note", "Note", "Note", dtLargeText, ffGridColumn, -1, true, false);

        target->addColumn(GridColumn{}); // the builder starts from no columns
        SqlGridAdapter adapter(*target);
        engine.CreateGridColumns(adapter);
        // Stops here on a wrong count, as the loop below indexes columns 0 to 3.
        ASSERT_EQ(target->columnCount(), 4);
        const struct
        {
            TSQLFieldItem* owner;
            const char* field;
            const char* caption;
            ColumnKind kind;
            bool visible;
        } expected[] = {
            {name, "Name", "Name", ColumnKind::Text, true},
            {done, "Done", "Done", ColumnKind::Check, true},
            {due, "Due", "Due", ColumnKind::Date, false},
            {note, "Note", "Note", ColumnKind::Memo, true},
        };
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(c);
            const GridColumn& column = target->column(c);
            EXPECT_EQ(column.fieldName, expected[c].field);
            EXPECT_EQ(column.caption, expected[c].caption);
            EXPECT_EQ(column.kind, expected[c].kind);
            EXPECT_EQ(target->isColumnVisible(c), expected[c].visible);
            EXPECT_EQ(adapter.ColumnTag(c), expected[c].owner);
            EXPECT_TRUE(expected[c].owner->OwnsColumn(adapter, c));
        }
        // Column 1 is Done, the boolean field: its check box stands for 1 and 0.
        EXPECT_EQ(target->column(1).checkedValue, 1);
        EXPECT_EQ(target->column(1).uncheckedValue, 0);
        // Due starts disabled, so its column is hidden and stays out of the statement. Each later
        // call must reflect the visibility set on the grid just before it.
        EXPECT_FALSE(engine.GetGridSQL(adapter).contains("cm_Task.Due"));
        target->setColumnVisible(2, true);
        EXPECT_TRUE(engine.GetGridSQL(adapter).contains("cm_Task.Due"));
        target->setColumnVisible(3, false);
        EXPECT_FALSE(engine.GetGridSQL(adapter).contains("cm_Task.Note"));
        adapter.SetColumnTag(3, nullptr);
        EXPECT_EQ(adapter.ColumnTag(3), nullptr);
        // There are four columns, so 9 is out of range: the adapter answers null instead of
        // failing.
        EXPECT_EQ(adapter.ColumnTag(9), nullptr);
    }
}
