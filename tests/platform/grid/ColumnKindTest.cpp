/*
 * Checks how a data grid shows, sorts, groups, exports and edits columns of different kinds. An
 * in-memory table of four rows and a fixed list of eleven columns feed the tests, and the fixture
 * connects both to a grid. Most tests read the grid's model directly; those that toggle check
 * boxes show the window and send real mouse and key events, then look at what reached the table.
 * Local enums name column positions, so they depend on the order of that list.
 */
#include "GridTestData.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/GridExporter.h"
#include "platform/grid/GridItemDelegate.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QTest>
#include <QTreeView>

#include <functional>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Returns the bytes of a small picture in PNG format, as a blob field would store them. The buffer
// writes straight into the byte array, which therefore has to be declared before it.
QByteArray png()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A pixmap needs a running GUI application, so call this from within a test and not while static
// objects are being set up.
QIcon swatch(Qt::GlobalColor color)
{
    QPixmap p(8, 8);
    p.fill(color);
    return QIcon(p);
}

// Flags as the schema stores them (INTEGER 0/1, Null), a status code, money,
// a date kept as text, a memo, a blob and a picture.
std::unique_ptr<MemTable> makeKinds()
{
    auto t = std::make_unique<MemTable>();
    t->createDataSet({{"id", FieldType::Integer}, {"Flag", FieldType::Integer}, {"Done", FieldType::Boolean},
                      {"Status", FieldType::Integer}, {"Price", FieldType::Float}, {"Day", FieldType::String},
                      {"Note", FieldType::Memo}, {"Data", FieldType::Blob}, {"Picture", FieldType::Blob}});
    // Values stand in the order of the fields above. The third row is Null except for id and
    // Status, and the fourth has Status 9, which the value list does not contain.
    const QVariantList rows[] = {
        {1, 1, true, 2, 1234.5, "2024-03-01 00:00:00", "first\nsecond", QByteArray("ab"), png()},
        {2, 0, false, 1, 0.0, "2023-12-31 00:00:00", "", QByteArray(), QVariant()},
        {3, QVariant(), QVariant(), 3, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {4, 1, true, 9, -2.0, "2024-01-15 00:00:00", "x", QVariant(), QVariant()},
    };
    for (const QVariantList& r : rows) {
        t->append();
        for (int f = 0; f < r.size(); ++f)
            t->field(f).setValue(r[f]);
        // Each row is posted before the next is appended.
        t->post();
    }
    // Appending leaves the table on the last row; the tests start from the first.
    t->first();
    return t;
}

GridColumn col(const char* field, ColumnKind kind = ColumnKind::Auto)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.kind = kind;
    return c;
}

// The order matters: the tests address these columns by number, from id at 0 to Picture at 10.
// Flag and Status each appear twice, with and without text, so column numbers and field numbers
// differ after the first two.
std::vector<GridColumn> kindColumns()
{
    GridColumn flag = col("Flag", ColumnKind::Check);
    GridColumn flagText = col("Flag", ColumnKind::Check);
    flagText.checkShowsText = true;
    GridColumn status = col("Status", ColumnKind::ValueList);
    // 3 has no image and 9 is missing on purpose, so both cases can be tested.
    status.valueList = {{1, "Open", swatch(Qt::green)}, {2, "Closed", swatch(Qt::gray)}, {3, "Abandoned", QIcon()}};
    GridColumn statusImage = status;
    statusImage.valueListShowsCaption = false;
    GridColumn price = col("Price", ColumnKind::Currency);
    GridColumn day = col("Day", ColumnKind::Date);
    day.displayFormat = "dd.mm.yyyy";
    return {col("id"), flag, flagText, col("Done"), status, statusImage, price, day,
            col("Note", ColumnKind::Memo), col("Data", ColumnKind::Blob), col("Picture", ColumnKind::Image)};
}

class ColumnKinds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Number texts are compared literally, so they must not depend on the machine's regional
        // settings. TearDown puts the system locale back for other tests.
        QLocale::setDefault(QLocale::c());
        ds = makeKinds();
        grid = std::make_unique<DataGrid>();
        grid->setColumns(kindColumns());
        grid->setDataSet(ds.get());
        grid->resize(900, 300);
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    QModelIndex cell(int row, int column) const { return grid->model()->index(row, column); }
    // Collects the id column from top to bottom, which gives the order of rows on screen after
    // sorting.
    std::vector<qint64> shownIds() const
    {
        std::vector<qint64> ids;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            ids.push_back(cell(r, 0).data(GridRole::Value).toLongLong());
        return ids;
    }

    // Declared before the grid, so the grid is destroyed first and does not outlive its table.
    std::unique_ptr<MemTable> ds;
    std::unique_ptr<DataGrid> grid;
};

} // namespace

TEST_F(ColumnKinds, EachKindShowsItsValues)
{
    enum Column { Id, Flag, FlagText, Done, Status, StatusImage, Price, Day, Note, Data, Picture };
    struct Case
    {
        const char* name;
        int column;
        int row;
        QVariant display;  // Null: no text
        QVariant check;    // Null: no check box
        bool decorated;
    };
    // Rows count from 0. Price 1234.5 is shown with a thousands separator and two decimals, and
    // the text "2024-03-01 00:00:00" goes through the column's format "dd.mm.yyyy" to become
    // "01.03.2024".
    const Case cases[] = {
        {"INTEGER 1 is checked", Flag, 0, QVariant(), Qt::Checked, false},
        {"INTEGER 0 is unchecked", Flag, 1, QVariant(), Qt::Unchecked, false},
        {"Null is unchecked", Flag, 2, QVariant(), Qt::Unchecked, false},
        {"Yes text", FlagText, 0, "Yes", Qt::Checked, false},
        {"No text, Null too", FlagText, 2, "No", Qt::Unchecked, false},
        {"Boolean field is a check box by itself", Done, 0, QVariant(), Qt::Checked, false},
        {"value list caption and image", Status, 0, "Closed", QVariant(), true},
        {"value list entry with no image", Status, 2, "Abandoned", QVariant(), false},
        {"value not in the list shows itself", Status, 3, "9", QVariant(), false},
        {"value list image only", StatusImage, 0, "", QVariant(), true},
        {"currency", Price, 0, "1,234.50", QVariant(), false},
        {"currency Null", Price, 2, "", QVariant(), false},
        {"date kept as text", Day, 0, "01.03.2024", QVariant(), false},
        {"memo", Note, 0, "first\nsecond", QVariant(), false},
        {"picture", Picture, 0, "", QVariant(), true},
        {"no picture", Picture, 1, "", QVariant(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QModelIndex i = cell(c.row, c.column);
        const QVariant display = i.data(Qt::DisplayRole);
        // Null and "" are different expectations: with Null the model must return no value at all,
        // with "" it returns a text that is empty.
        if (c.display.isNull())
            EXPECT_FALSE(display.isValid()) << display.toString().toStdString();
        else
            EXPECT_EQ(display.toString(), c.display.toString());
        // For columns without a check box both sides are invalid variants, which compare equal.
        EXPECT_EQ(i.data(Qt::CheckStateRole), c.check);
        EXPECT_EQ(i.data(Qt::DecorationRole).isValid(), c.decorated);
    }
    // The column list sets no alignment, so these two follow from the kind of column.
    EXPECT_EQ(grid->columnAlignment(Flag), ColumnAlignment::Center);
    EXPECT_EQ(grid->columnAlignment(Price), ColumnAlignment::Right);
}

// A grid measures a column's values by the texts its cells show, read for
// the column at once: every kind, a Null among them, gives the cell's text,
// and the reading stops where the measure says it has seen enough.
TEST_F(ColumnKinds, AColumnsTextsReadAtOnceAreItsCellsTexts)
{
    const GridModelBase& model = *grid->model();
    // Listed from last to first, so the test also shows that texts come in the order of the rows
    // asked for and not in table order.
    std::vector<int> rows;
    for (int r = ds->recordCount() - 1; r >= 0; --r)
        rows.push_back(r);
    for (int c = 0; c < model.gridColumnCount(); ++c) {
        SCOPED_TRACE(c);
        QStringList read;
        // Returning true asks for the next text.
        model.forEachCellText(c, rows, [&](const QString& text) {
            read << text;
            return true;
        });
        QStringList shown;
        for (int r : rows)
            shown << model.cellText(r, c);
        EXPECT_EQ(read, shown);
        int taken = 0;
        // The first call gives 1 < 2 and goes on, the second 2 < 2 and stops, so two of the four
        // rows are read.
        model.forEachCellText(c, rows, [&](const QString&) { return ++taken < 2; });
        EXPECT_EQ(taken, 2) << "stopped when told";
    }
}

TEST_F(ColumnKinds, ValueListsSortGroupAndExportByCaption)
{
    enum { Status = 4 };
    // The captions in order are "9" (id 4), "Abandoned" (id 3), "Closed" (id 1) and "Open" (id 2).
    // Sorting by the stored codes would give 2, 1, 3, 4.
    grid->sortByColumn(Status, GridSortOrder::Ascending);
    // Null first, then Abandoned (3), Closed (2), Open (1), 9 shown as "9"
    EXPECT_EQ(shownIds(), (std::vector<qint64>{4, 3, 1, 2}));
    grid->groupByColumn(Status);
    DataGridModel* m = grid->model();
    // Four different captions make four groups. "9" comes first as group 0, so Abandoned and
    // Closed are groups 1 and 2.
    ASSERT_EQ(m->groups().topCount(), 4);
    EXPECT_TRUE(m->groupText(1).contains("Abandoned"));
    EXPECT_TRUE(m->groupText(2).contains("Closed"));
    // The directory and the exported file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString file = dir.filePath("kinds.html");
    grid->exportToHtml(file);
    QFile html(file);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    // The table stores 2 and 1 here, so finding these words shows that the export writes the
    // displayed texts.
    EXPECT_TRUE(text.contains("Closed"));
    EXPECT_TRUE(text.contains("Yes"));
}

TEST_F(ColumnKinds, AClickTogglesAnEditableCheckCellWithTheColumnsValues)
{
    enum { Flag = 1, Done = 3 };
    grid->setEditable(true);
    grid->show();
    // Cell rectangles are only reliable once the window is laid out and on screen, and the clicks
    // are aimed at their centres.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    const auto click = [&](int row, int column) {
        const QRect r = grid->view()->visualRect(grid->view()->model()->index(row, column));
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, r.center());
        // A toggle can leave the row in edit state; posting it makes the new value the stored one
        // that is compared below.
        if (ds->isEditing())
            ds->post();
    };
    struct Case
    {
        const char* name;
        int row, column;
        QVariant stored;
    };
    // All cases share one table, so each uses a cell no earlier case has changed. Expected values
    // carry the field's own type: a whole number for Flag, a bool for Done.
    const Case cases[] = {
        {"1 becomes 0", 0, Flag, qlonglong(0)},
        {"0 becomes 1", 1, Flag, qlonglong(1)},
        {"Null becomes 1", 2, Flag, qlonglong(1)},
        {"Boolean field", 0, Done, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(c.row, c.column);
        // The column number is translated to a field number first: column 3, Done, is field 2 of
        // the table.
        EXPECT_EQ(ds->storedValue(c.row, grid->model()->fieldIndex(c.column)), c.stored);
    }
    // a column that is read-only does not toggle
    grid->setColumns([] {
        auto columns = kindColumns();
        columns[1].readOnly = true;
        return columns;
    }());
    // The grid as a whole is still editable, so only the column's own flag stops this click. The
    // first case left the cell at 0, and it must stay so.
    click(0, Flag);
    EXPECT_EQ(ds->storedValue(0, 1), qlonglong(0));
}

TEST_F(ColumnKinds, FlagsFixWidthsAndRefuseGrouping)
{
    enum { Id = 0, Flag = 1, Status = 4, Note = 8, Picture = 10 };
    auto columns = kindColumns();
    // A width that best fit would hardly choose, so keeping 33 shows that the column was skipped.
    columns[Id].fixedWidth = true;
    columns[Id].width = 33;
    columns[Flag].groupable = false;
    grid->setColumns(columns);
    grid->bestFitAll();
    EXPECT_EQ(grid->columnWidth(Id), 33);
    EXPECT_EQ(grid->view()->header()->sectionResizeMode(Id), QHeaderView::Fixed);
    EXPECT_EQ(grid->view()->header()->sectionResizeMode(Status), QHeaderView::Interactive);
    EXPECT_FALSE(grid->canGroupBy(Flag));
    // Neither Note nor Picture was marked as not groupable; memo and image columns are refused
    // because of their kind.
    EXPECT_FALSE(grid->canGroupBy(Note));
    EXPECT_FALSE(grid->canGroupBy(Picture));
    EXPECT_TRUE(grid->canGroupBy(Status));
    std::vector<int> asked;
    // The callback returns true to let a column be grouped and false to refuse it. Here it refuses
    // Status, which could be grouped a moment ago.
    grid->setGroupingVeto([&](int column) {
        asked.push_back(column);
        return column != Status;
    });
    grid->groupByColumn(Status);
    EXPECT_TRUE(grid->groupedColumns().empty());
    // The callback was consulted exactly once, and for the column in question.
    EXPECT_EQ(asked, std::vector<int>{Status});
}

// Tick cells driven as a user does, in the kinds of grid there are: a
// read-only list writes nothing (the standard delegate would toggle any
// writable value), an editable grid writes once, and a grid whose ticks have
// their own handler calls it once and writes nothing itself.
TEST_F(ColumnKinds, TickCellsWriteOnlyWhereTheGridIsEdited)
{
    enum { Flag = 1 };
    enum class Grid { ReadOnly, Editable, OwnHandler, EditableWithHandler };
    enum class Input { Click, Space, DoubleClick };
    struct Case
    {
        const char* name;
        Grid grid;
        Input input;
        // Counting changes catches what the final value alone would not: two toggles bring the
        // cell back to where it started.
        int writes;  // changes of the Flag value
        int handled; // calls of the grid's own handler
    };
    const Case cases[] = {
        {"read-only list, click", Grid::ReadOnly, Input::Click, 0, 0},
        {"read-only list, Space", Grid::ReadOnly, Input::Space, 0, 0},
        {"read-only list, double click", Grid::ReadOnly, Input::DoubleClick, 0, 0},
        {"editable grid, click", Grid::Editable, Input::Click, 1, 0},
        {"editable grid, Space", Grid::Editable, Input::Space, 1, 0},
        {"editable grid, double click", Grid::Editable, Input::DoubleClick, 1, 0},
        {"own handler, click", Grid::OwnHandler, Input::Click, 0, 1},
        {"own handler, Space", Grid::OwnHandler, Input::Space, 0, 1},
        {"own handler, double click", Grid::OwnHandler, Input::DoubleClick, 0, 1},
        {"editable with own handler, click", Grid::EditableWithHandler, Input::Click, 0, 1},
    };
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    QTreeView* view = grid->view();
    // The loop replaces the table, which destroys the old one, so the grid has to let go of it
    // first. Each pass ends with the same step for the next one.
    grid->setDataSet(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case, so that Flag in row 1 starts at 0 again.
        ds = makeKinds();
        grid->setDataSet(ds.get());
        grid->setEditable(c.grid == Grid::Editable || c.grid == Grid::EditableWithHandler);
        int handled = 0;
        int handledRow = -1;
        const bool ownHandler = c.grid == Grid::OwnHandler || c.grid == Grid::EditableWithHandler;
        // Set in every pass, because the grid is shared: an empty handler removes the one left by
        // the case before, whose captured variables no longer exist.
        GridItemDelegate::of(*grid)->setCheckClickHandler(
            ownHandler ? GridItemDelegate::CheckClickHandler([&](int column, int row) {
                EXPECT_EQ(column, Flag);
                ++handled;
                handledRow = row;
            })
                       : GridItemDelegate::CheckClickHandler());
        int writes = 0;
        // Field 1 is Flag. The connection belongs to this pass's table and ends when that table is
        // destroyed.
        QObject::connect(ds.get(), &DataSet::fieldChanged, [&](int, int field) { writes += field == 1; });
        const QModelIndex target = view->model()->index(1, Flag);
        const QPoint at = view->visualRect(target).center();
        switch (c.input) {
        case Input::Click:
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            break;
        case Input::Space: // on the tick cell made current by the keyboard
            view->setFocus();
            // Makes the cell current without a click, so Space is the only input that can toggle
            // it.
            view->setCurrentIndex(target);
            QTest::keyClick(view, Qt::Key_Space);
            break;
        case Input::DoubleClick: // what the mouse sends: a click, then a double click and its release
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
            break;
        }
        EXPECT_EQ(writes, c.writes);
        EXPECT_EQ(handled, c.handled);
        if (c.handled > 0) {
            EXPECT_EQ(handledRow, 1);
        }
        if (c.writes == 0) {
            EXPECT_FALSE(ds->isEditing()) << "nothing is being edited";
        } else {
            // Also fails if a double click toggled twice, since that would return the value to 0.
            EXPECT_EQ(ds->fieldByName("Flag").asInteger(), 1) << "row 1 held 0";
        }
        // Drops an edit that is still open before the table is taken from the grid.
        if (ds->isEditing())
            ds->cancel();
        grid->setDataSet(nullptr);
    }
}
