/*
 * Drives a grid that is really shown and checks what reaches the user: pixels grabbed from the
 * viewport, rectangles in the header and band bar, menu actions and the ids of the rows in view
 * order. The fixture tests work on the grid and data set of the shared base fixture; the last two
 * build their own pair. Hooks run while cells are painted, so a test installs the hook first and
 * then forces a paint with a grab. Edits posted to the data set reach a filtered view later,
 * through the event loop, so that test waits for them.
 */
#include "ShownCompanyGrid.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/GridBandBar.h"
#include "platform/grid/GridHeaderView.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTreeView>

#include <set>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class GridHooks : public ShownCompanyGrid
{
};

} // namespace

TEST_F(GridHooks, TheStyleHookSeesGroupLevelsAndThePaintHookDrawsCells)
{
    std::set<std::pair<int, int>> seen; // (row kind, group level)
    grid->setCellStyleHook([&](GridCellStyle& style) {
        // The hook runs for many cells of one kind, so a set keeps just the distinct pairs.
        seen.insert({int(style.rowKind), style.groupLevel});
        if (style.rowKind == GridRowKind::Group)
            style.background = style.groupLevel == 0 ? QColor(200, 200, 200) : QColor(230, 230, 230);
    });
    // The first column grouped becomes level 0 and the second nests inside it as level 1; swapping
    // the two calls would swap the levels the style hook sees.
    grid->groupByColumn(2); // City
    grid->groupByColumn(1); // Name
    // Nested groups and data rows must be on screen to be painted, or the hook would have nothing
    // to report for them.
    grid->expandAll();
    // The picture is thrown away; grabbing is what makes the grid paint at once, and so call the
    // hook, before the checks below.
    grid->grab();
    EXPECT_TRUE(seen.count({int(GridRowKind::Group), 0}));
    EXPECT_TRUE(seen.count({int(GridRowKind::Group), 1}));
    // Data rows report -1 as their group level, even when they lie inside two groups.
    EXPECT_TRUE(seen.count({int(GridRowKind::Data), -1}));

    // a hook that paints the Amount cells itself and leaves the rest to the default
    grid->clearGrouping();
    int hooked = 0, defaults = 0;
    // The default drawing arrives as a callable. A cell whose hook returns without calling it
    // keeps only what the hook painted, as the red Amount cells do.
    grid->setCellPaintHook([&](QPainter& painter, const QRect& rect, const GridCellStyle& style,
                               const std::function<void()>& paintDefault) {
        ++hooked;
        if (style.column == 3) {
            painter.fillRect(rect, Qt::red);
            return;
        }
        ++defaults;
        paintDefault();
    });
    // The viewport is grabbed rather than the grid, because visualRect() answers in viewport
    // coordinates.
    const QImage shot = grid->view()->viewport()->grab().toImage();
    EXPECT_GT(hooked, 0);
    EXPECT_GT(defaults, 0);
    const QRect amount = grid->view()->visualRect(grid->view()->model()->index(0, 3));
    // Rectangles are in logical pixels and the image in device pixels: at a ratio of 2 the point
    // (50, 10) is read at (100, 20).
    EXPECT_EQ(shot.pixelColor(amount.center() * shot.devicePixelRatio()), QColor(Qt::red));
    const QRect name = grid->view()->visualRect(grid->view()->model()->index(0, 1));
    EXPECT_NE(shot.pixelColor(name.center() * shot.devicePixelRatio()), QColor(Qt::red));
}

TEST_F(GridHooks, SelectionOrderPreviewAndStateImages)
{
    grid->setMultiSelect(true);
    QItemSelectionModel* sel = grid->view()->selectionModel();
    const QAbstractItemModel* m = grid->view()->model();
    sel->clearSelection();
    // Neither ascending nor descending, so an order taken from the view's rows could not pass for
    // the order of selecting.
    for (int r : {5, 1, 6, 3})
        sel->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid->selectionOrder(), (std::vector<int>{5, 1, 6, 3}));
    // Deselecting takes row 1 out of the order and selecting it again appends it: 5, 1, 6, 3
    // becomes 5, 6, 3 and then 5, 6, 3, 1.
    sel->select(m->index(1, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    sel->select(m->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid->selectionOrder(), (std::vector<int>{5, 6, 3, 1}));
    EXPECT_EQ(grid->selectedSourceRows(), (std::vector<int>{1, 3, 5, 6})) << "view order stays as it was";

    // a preview line under the data rows of the grid
    const QModelIndex first = m->index(0, 0);
    // Measured before the preview field is set, as the height to compare with.
    const int plain = grid->view()->visualRect(first).height();
    grid->setPreviewField("City");
    // The index is asked for anew instead of reusing the earlier one, since a plain QModelIndex is
    // not meant to be kept across changes of the model.
    EXPECT_EQ(m->index(0, 0).data(GridRole::Preview).toString(), "Oslo");
    EXPECT_GT(grid->view()->visualRect(m->index(0, 0)).height(), plain);

    // a second picture per tree node
    TreeList tree;
    tree.setColumns(companyColumns());
    tree.setDataSet(ds.get());
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    tree.setImages({QIcon(red), QIcon(blue)});
    tree.setImageIndexHook([](int) { return 0; });
    // The hook answers with a position in the image list: 1 is the blue icon, for the node with
    // key 1. The answer -1 means no state picture, and the role then yields an invalid value.
    tree.setStateImageIndexHook([&tree](int row) { return tree.keyValueAt(row).toInt() == 1 ? 1 : -1; });
    const QModelIndex one = tree.model()->indexOfSourceRow(tree.model()->rowOfKey(1));
    const QModelIndex five = tree.model()->indexOfSourceRow(tree.model()->rowOfKey(5));
    EXPECT_TRUE(one.data(GridRole::StateImage).canConvert<QIcon>());
    EXPECT_FALSE(five.data(GridRole::StateImage).isValid());
    // Node 5 has no state image but keeps its ordinary one, so the two hooks work independently.
    EXPECT_TRUE(five.data(Qt::DecorationRole).canConvert<QIcon>());
}

TEST_F(GridHooks, BandsSpanTheirColumnsAsTheyMove)
{
    auto* bar = grid->findChild<GridBandBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    auto columns = companyColumns();
    for (int c : {0, 1})
        columns[size_t(c)].band = 0;
    for (int c : {2, 3, 4})
        columns[size_t(c)].band = 1;
    // A column's band number is a position in the list given to setBands(): columns 0 and 1 go to
    // Company, 2 to 4 to Figures.
    grid->setColumns(columns);
    grid->setBands({{"Company"}, {"Figures"}});
    EXPECT_TRUE(bar->isVisible());
    QHeaderView* header = grid->view()->header();
    ASSERT_EQ(bar->bandRects(0).size(), 1u);
    EXPECT_EQ(bar->bandRects(0)[0].width(), header->sectionSize(0) + header->sectionSize(1));
    EXPECT_EQ(bar->bandRects(1)[0].width(), header->sectionSize(2) + header->sectionSize(3) + header->sectionSize(4));
    EXPECT_EQ(bar->bandAt(bar->bandRects(1)[0].center()), 1);
    grid->moveColumn(3, 0); // Amount leaves its band's run
    // A band gets one rectangle per unbroken run of its columns. The order is now 3, 0, 1, 2, 4,
    // so Figures has the runs 3 and 2, 4; hiding column 3 leaves one.
    EXPECT_EQ(bar->bandRects(1).size(), 2u);
    grid->setColumnVisible(3, false);
    EXPECT_EQ(bar->bandRects(1).size(), 1u);
    grid->setBands({{"Company", false}, {"Figures"}});
    EXPECT_TRUE(bar->bandRects(0).empty());
    grid->setBands({});
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(GridHooks, ColumnFilterDropDownsNarrowTheRows)
{
    enum { Name = 1, City = 2 };
    auto columns = companyColumns();
    columns[0].filterable = false;
    grid->setColumns(columns);
    grid->setFilterDropDowns(true);
    auto* header = static_cast<GridHeaderView*>(grid->view()->header());
    EXPECT_TRUE(header->filterButtonRect(0).isEmpty()) << "not filterable";
    EXPECT_FALSE(header->filterButtonRect(City).isEmpty());

    // The empty text stands for rows without a city, and "Oslo" and "oslo" are listed separately
    // although grouping puts them together.
    EXPECT_EQ(grid->model()->columnFilterTexts(City), (QStringList{"", "Oslo", "oslo", "Paris", "Rome"}));
    grid->setColumnFilter(City, {"Oslo"});
    EXPECT_EQ(shownIds(), (std::vector<qint64>{1, 3}));
    grid->sortByColumn(Name, GridSortOrder::Descending);
    EXPECT_EQ(shownIds(), (std::vector<qint64>{1, 3})) << "beta, then the Null name";
    grid->groupByColumn(City);
    // Groups are built from the filtered rows, so the other cities leave no empty groups behind.
    EXPECT_EQ(grid->model()->groups().topCount(), 1);

    // the drop-down: "(All)" and the texts, the filtered one ticked
    grid->clearGrouping();
    // The menu owns its actions, so it has to live as long as they are used below.
    std::unique_ptr<QMenu> menu = grid->createFilterMenu(City);
    const QList<QAction*> actions = menu->actions();
    // "(All)", "(Blanks)" and the four city texts, in the order of columnFilterTexts().
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text(), "(All)");
    EXPECT_FALSE(actions[0]->isChecked());
    EXPECT_EQ(actions[1]->text(), "(Blanks)");
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_FALSE(actions[3]->isChecked()) << "texts differing in case are apart";
    // Triggering an entry replaces the filter instead of adding to it: the Oslo rows go and only
    // the Paris row remains.
    actions[4]->trigger(); // Paris
    EXPECT_EQ(shownIds(), (std::vector<qint64>{8}));
    actions[1]->trigger(); // the rows without a city
    EXPECT_EQ(shownIds(), (std::vector<qint64>{4, 7})) << "still by Name descending";
    // a posted edit that leaves the filter takes its row away
    ASSERT_TRUE(ds->locate("id", 4));
    ds->edit();
    ds->fieldByName("City").setAsString("Lima");
    ds->post();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds() == std::vector<qint64>{7}; }, 10000))
        << shownIds().size();
    actions[0]->trigger();
    EXPECT_EQ(shownIds().size(), 8u);
    EXPECT_FALSE(grid->model()->hasColumnFilter(City));
}

// A cell's text is drawn whole where it fits and cut with an ellipsis where
// it does not, pixel for pixel as the text measured by its font and then
// drawn: texts of plain letters, texts that only shaping measures (combining
// marks, other scripts), and texts a pixel either side of the cell's width.
TEST(GridCellText, TextsAreDrawnWholeOrCutAsTheirFontMeasuresThem)
{
    // Declared before the grid, so that it is destroyed after the grid that shows it.
    MemTable data;
    data.createDataSet({{"Text", FieldType::String}});
    DataGrid grid;
    const QFontMetrics metrics = grid.view()->fontMetrics();
    const QString exact = QStringLiteral("Exactly as wide as its cell");
    const QStringList texts = {QStringLiteral("Short"),
                               QStringLiteral("A long plain text, much wider than its cell can show"),
                               exact,
                               exact + QStringLiteral("!"),
                               QStringLiteral("Cafe\u0301 cre\u0300me"),
                               QStringLiteral("Cafe\u0301 cre\u0300me, a long text with combining marks in it"),
                               QStringLiteral("\u0645\u0631\u062D\u0628\u0627"),
                               QStringLiteral("AVATAR WAVE Tj fi ffl"),
                               QStringLiteral("\u0410\u0411\u0412 \u03B1\u03B2\u03B3 \u2116 12 \u20AC")};
    for (const QString& text : texts) {
        data.append();
        data.fieldByName("Text").setAsString(text);
        data.post();
    }
    data.first();
    std::vector<GridColumn> columns(1);
    columns[0].fieldName = "Text";
    columns[0].fixedWidth = true;
    // Leaves exactly the width of one text between the margins: that text just fits, and the same
    // text with "!" added must be cut.
    columns[0].width = metrics.horizontalAdvance(exact) + 6; // the cell's text margins
    grid.setColumns(columns);
    grid.setDataSet(&data);
    grid.resize(600, 400);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The reference hook paints neither selection nor current cell, so both are removed before the
    // first picture.
    grid.view()->clearSelection();
    grid.view()->setCurrentIndex(QModelIndex());

    const QImage drawn = grid.view()->viewport()->grab().toImage();
    // the same cells drawn by measuring every text first
    grid.setCellPaintHook([](QPainter& painter, const QRect& rect, const GridCellStyle& style,
                             const std::function<void()>&) {
        painter.fillRect(rect, style.background);
        const QRect text = rect.adjusted(3, 0, -3, 0);
        painter.setFont(style.font);
        painter.setPen(style.textColor);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(style.text, Qt::ElideRight, text.width()));
    });
    const QImage measured = grid.view()->viewport()->grab().toImage();
    ASSERT_EQ(drawn.size(), measured.size());
    const qreal ratio = drawn.devicePixelRatio();
    for (int row = 0; row < int(texts.size()); ++row) {
        const QRect cell = grid.view()->visualRect(grid.view()->model()->index(row, 0));
        // QImage::copy() counts in device pixels, so position and size are both scaled.
        const QRect pixels(cell.topLeft() * ratio, cell.size() * ratio);
        EXPECT_EQ(drawn.copy(pixels), measured.copy(pixels)) << texts[row].toStdString();
    }
}

// A row's styling asks for a field by the name as its code spells it, in
// whatever case the engine named the column: the field is found again after
// the data set's fields change places, and none is found once it is gone.
TEST(GridFieldValues, AFieldAskedByAnotherSpellingFollowsTheFieldsAsTheyChange)
{
    MemTable data;
    DataGrid grid;
    std::vector<GridColumn> columns(1);
    columns[0].fieldName = "Name";
    grid.setColumns(columns);
    grid.setDataSet(&data);
    // Replaces the fields of the same data set while the grid stays attached, so a field position
    // remembered from one case would be wrong in the next.
    const auto fill = [&](const QList<FieldDef>& fields, const QStringList& values) {
        data.createDataSet(fields);
        data.append();
        for (int i = 0; i < int(values.size()); ++i)
            data.field(i).setAsString(values[i]);
        data.post();
    };
    // isWorker moves from position 1 to 0, changes case twice and is then missing, which must give
    // an invalid value and not an old one. Name moves through positions 0, 1, 2 and 0.
    const struct
    {
        QList<FieldDef> fields;
        QStringList values;
        QVariant worker, name;
    } cases[] = {{{{"Name", FieldType::String}, {"isWorker", FieldType::String}}, {"Ann", "1"}, "1", "Ann"},
                 {{{"isworker", FieldType::String}, {"name", FieldType::String}}, {"0", "Bob"}, "0", "Bob"},
                 {{{"ISWORKER", FieldType::String}, {"Code", FieldType::String}, {"NAME", FieldType::String}},
                  {"1", "c", "Cid"}, "1", "Cid"},
                 {{{"Name", FieldType::String}}, {"Dan"}, QVariant(), "Dan"}};
    for (const auto& c : cases) {
        fill(c.fields, c.values);
        for (int twice = 0; twice < 2; ++twice) { // found, then found again as kept
            EXPECT_EQ(grid.valueAt(0, QStringLiteral("isWorker")), c.worker) << c.values.join(u',').toStdString();
            EXPECT_EQ(grid.valueAt(0, QStringLiteral("Name")), c.name) << c.values.join(u',').toStdString();
        }
    }
}
