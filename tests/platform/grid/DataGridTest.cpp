/*
 * Drives a data grid over eight company records with simulated clicks, keys and direct calls, and
 * checks the outcome against the dataset, the item model and the header view. Tests on the
 * DataGrids fixture use the inherited grid and ds, and address columns by index, where 1 is Name,
 * 2 is City and 3 is Amount. Edits go in through ds and must show up in the grid, while layouts
 * travel through a Registry file into freshly made grids. Expected id lists depend on the fixed
 * records, so changing those records means reworking the lists. The last test uses no grid and
 * compares bare header views.
 */
#include "ShownCompanyGrid.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"
#include "platform/grid/GridHeaderView.h"
#include "platform/store/Registry.h"
#include "support/TempDir.h"

#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <functional>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Adds mouse geometry to the inherited grid. Positions are computed from the live header at the
// time of the call, so they still hold after columns were moved, resized or hidden.
class DataGrids : public ShownCompanyGrid
{
protected:
    // The point is in the coordinates of the header's viewport, with horizontal scrolling already
    // counted in. A section at x 80 that is 80 wide, in a header 24 high, gives (120, 12).
    QPoint headerCenter(int column) const
    {
        QHeaderView* h = grid->view()->header();
        return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    }
    // The click goes to the viewport because that is the widget of a scroll area that receives the
    // mouse. Aiming at the centre keeps clear of the section edges, where a press starts a resize
    // instead of a sort.
    void clickHeader(int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(grid->view()->header()->viewport(), Qt::LeftButton, modifiers, headerCenter(column));
    }
    // hitTest takes points in the grid's own coordinates, so points found in the header, the rows
    // or the footer pass through here first. The widget must be a descendant of the grid, as mapTo
    // requires.
    QPoint toGrid(QWidget* w, const QPoint& p) const { return w->mapTo(grid.get(), p); }
};

} // namespace

TEST_F(DataGrids, HeaderClicksSortShiftAddsAColumnCtrlRemovesIt)
{
    clickHeader(2); // City ascending
    EXPECT_EQ(grid->sortOrder(2), GridSortOrder::Ascending);
    // By city the rows are: no city (4, 7), Oslo (1, 3, 6), Paris (8), Rome (2, 5). Rows of the
    // same city stay in dataset order.
    EXPECT_EQ(shownIds(), (std::vector<qint64>{4, 7, 1, 3, 6, 8, 2, 5}));
    // The first Shift click adds Amount ascending behind City, and the second one turns it to
    // descending.
    clickHeader(3, Qt::ShiftModifier); // then Amount
    clickHeader(3, Qt::ShiftModifier); // Amount descending
    EXPECT_EQ(grid->sortOrder(3), GridSortOrder::Descending);
    // sortIndex is the column's place among the sorting columns, counted from 0.
    EXPECT_EQ(grid->column(2).sortIndex, 0);
    EXPECT_EQ(grid->column(3).sortIndex, 1);
    // Amount reorders rows only within a city: Oslo's 1, 3, 6 become 6, 1, 3 and Rome's 2, 5
    // become 5, 2, while the cities keep their places.
    EXPECT_EQ(shownIds(), (std::vector<qint64>{4, 7, 6, 1, 3, 8, 5, 2}));
    clickHeader(2, Qt::ControlModifier); // City no longer sorts
    EXPECT_EQ(grid->sortOrder(2), GridSortOrder::None);
    // Taking City out closes the gap, so Amount moves from sort index 1 to 0.
    EXPECT_EQ(grid->column(3).sortIndex, 0);
    clickHeader(1); // a plain click sorts by Name alone
    EXPECT_EQ(grid->sortOrder(3), GridSortOrder::None);
    EXPECT_EQ(shownIds(), (std::vector<qint64>{3, 2, 6, 1, 5, 7, 4, 8}));
}

TEST_F(DataGrids, SortingKeepsTheGroupingColumnsOrder)
{
    // Grouping alone gives City an ascending sort; no sort call is made for it.
    grid->groupByColumn(2);
    grid->sortByColumn(1, GridSortOrder::Descending);
    EXPECT_EQ(grid->sortOrder(2), GridSortOrder::Ascending) << "a grouping column keeps its sort";
    grid->sortByColumn(3, GridSortOrder::Ascending);
    // A new sort replaces the earlier sort by Name but leaves the grouping column's sort in place.
    EXPECT_EQ(grid->sortOrder(1), GridSortOrder::None);
    EXPECT_FALSE(grid->canGroupBy(2)) << "already grouped";
    // An index past the last column gets a plain false.
    EXPECT_FALSE(grid->canGroupBy(99));
}

TEST_F(DataGrids, FocusedRowFollowsTheCursorAndBack)
{
    grid->sortByColumn(1, GridSortOrder::Ascending);
    ASSERT_TRUE(ds->locate("id", 6));
    EXPECT_EQ(grid->focusedKeyValue().toLongLong(), 6);
    // By Name the ids run 3, 2, 6, 1, 5, 7, 4, 8, so id 6 is at row 2 and the Down key must take
    // the dataset to id 1.
    EXPECT_EQ(grid->view()->currentIndex().row(), 2);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(ds->fieldByName("id").asInteger(), 1); // "beta" follows "alpha"
    // The result tells whether the key was found. Key 42 belongs to no record, so the second call
    // returns false.
    EXPECT_TRUE(grid->locateKey(8));
    EXPECT_EQ(grid->focusedKeyValue().toLongLong(), 8);
    EXPECT_FALSE(grid->locateKey(42));

    // grouped: the cursor's group opens to show its row
    grid->groupByColumn(2);
    ASSERT_TRUE(ds->locate("id", 5));
    // Read after locate, which moved the current index to the row of id 5. That row is a child of
    // the Rome group, so its parent is the group that must be open.
    const QModelIndex current = grid->view()->currentIndex();
    // A source row is the position in the dataset, unlike the view's row number, which counts
    // within the group.
    EXPECT_EQ(grid->focusedSourceRow(), ds->currentIndex());
    EXPECT_TRUE(grid->view()->isExpanded(current.parent()));
}

TEST_F(DataGrids, SelectionMapsToKeysAndGroupRowsStandForTheirRows)
{
    grid->setMultiSelect(true);
    QItemSelectionModel* sel = grid->view()->selectionModel();
    const QAbstractItemModel* m = grid->view()->model();
    // Starts from an empty selection, so a row selected earlier can't add to the count.
    sel->clearSelection();
    // The grid is unsorted here, so row r holds id r + 1 and rows 4, 1, 6 are ids 5, 2, 7. The
    // keys are expected as 2, 5, 7, in row order and not in the order of selecting.
    for (int r : {4, 1, 6})
        sel->select(m->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(grid->selectedCount(), 3);
    EXPECT_EQ(grid->selectedKeyValues(), (QVariantList{2, 5, 7}));

    grid->groupByColumn(2);
    sel->clearSelection();
    // At the top level row 0 is now the group without a city, 1 Oslo, 2 Paris and 3 Rome. The
    // model pointer outlives the regrouping, but indexes have to be taken after it.
    const QModelIndex oslo = m->index(1, 0);
    sel->select(oslo, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(m->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows); // Rome
    // Oslo stands for 1, 3, 6 and Rome for 2, 5. The group rows add no keys of their own.
    EXPECT_EQ(grid->selectedKeyValues(), (QVariantList{1, 3, 6, 2, 5}));

    // The count is of records, not of the two selected group rows. Ids 4, 7 and 8 remain.
    EXPECT_EQ(grid->deleteSelectedRecords(), 5);
    EXPECT_EQ(ds->recordCount(), 3);
    EXPECT_FALSE(ds->locate("id", 6));
}

TEST_F(DataGrids, FooterSummariesAndColumnOperations)
{
    grid->setFooterVisible(true);
    grid->setFooterSummary(3, SummaryKind::Sum);
    grid->setFooterSummary(1, SummaryKind::Count);
    EXPECT_EQ(grid->footerText(3), "118.25");
    EXPECT_EQ(grid->footerText(1), "8");
    // Which summaries apply depends on the column: Amount can be averaged, Name can't be summed,
    // and column 5 has a minimum.
    EXPECT_TRUE(grid->summaryApplies(3, SummaryKind::Average));
    EXPECT_FALSE(grid->summaryApplies(1, SummaryKind::Sum));
    EXPECT_TRUE(grid->summaryApplies(5, SummaryKind::Min));

    ASSERT_TRUE(ds->locate("id", 8));
    ds->edit();
    // Amount of id 8 counted 0.25 in the sum until now, so the footer goes from 118.25 to 118.25 -
    // 0.25 + 1.25 = 119.25.
    ds->fieldByName("Amount").setAsFloat(1.25);
    ds->post();
    EXPECT_EQ(grid->footerText(3), "119.25") << "summaries follow edits";

    grid->setColumnVisible(0, false);
    EXPECT_TRUE(grid->view()->header()->isSectionHidden(0));
    EXPECT_EQ(grid->visibleColumnCount(), 5);
    grid->moveColumn(5, 0);
    EXPECT_EQ(grid->visibleColumnsInOrder().front(), 5);
    // Position 0 in the header counts hidden sections too, so column 5 must stand before the
    // hidden column 0 and not merely be the first one visible.
    EXPECT_EQ(grid->view()->header()->logicalIndex(0), 5);
    // Far too narrow on purpose, so that bestFit has to widen the column.
    grid->setColumnWidth(1, 10);
    grid->bestFit(1);
    EXPECT_GT(grid->columnWidth(1), 30);
    grid->setColumnAlignment(1, ColumnAlignment::Right);
    // The mask picks out the horizontal flag, as the value may carry a vertical alignment as well.
    EXPECT_EQ(grid->view()->model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    grid->setAutoWidth(true);
    int total = 0;
    // The visible widths must add up exactly, so pixels left over from rounding have to go to some
    // column.
    for (int c : grid->visibleColumnsInOrder())
        total += grid->view()->header()->sectionSize(c);
    EXPECT_EQ(total, grid->view()->viewport()->width());

    grid->showColumnChooser();
    EXPECT_TRUE(grid->isColumnChooserVisible());
    grid->hideColumnChooser();
    EXPECT_FALSE(grid->isColumnChooserVisible());
}

TEST_F(DataGrids, HitTestFindsHeaderFooterCellsGroupsAndTheirFooters)
{
    grid->setFooterVisible(true);
    grid->setFooterSummary(3, SummaryKind::Sum);
    grid->setGroupPanelVisible(true);
    grid->groupByColumn(2);
    grid->setGroupFootersVisible(true);
    grid->setGroupSummaryItems({{"Amount", "", SummaryKind::Sum}});
    grid->expandAll();
    // Lets pending layout work finish before positions are read from the header and the rows.
    QCoreApplication::processEvents();
    QTreeView* view = grid->view();
    const QAbstractItemModel* m = view->model();

    QHeaderView* header = view->header();
    GridHitInfo hit = grid->hitTest(toGrid(header->viewport(), headerCenter(3)));
    EXPECT_EQ(hit.area, GridHitInfo::Area::Header);
    EXPECT_EQ(hit.column, 3);
    // The section's last pixel: at x 200 with width 80 this is 279, while 280 would already belong
    // to the next section.
    const int edge = header->sectionViewportPosition(3) + header->sectionSize(3) - 1;
    hit = grid->hitTest(toGrid(header->viewport(), QPoint(edge, 5)));
    EXPECT_EQ(hit.area, GridHitInfo::Area::HeaderEdge);
    EXPECT_EQ(hit.column, 3);

    const QModelIndex oslo = m->index(1, 0);
    const QModelIndex row = m->index(0, 3, oslo);
    QRect r = view->visualRect(row);
    hit = grid->hitTest(toGrid(view->viewport(), r.center()));
    EXPECT_EQ(hit.area, GridHitInfo::Area::DataCell);
    EXPECT_EQ(hit.column, 3);
    EXPECT_EQ(grid->keyValueAt(hit.sourceRow).toLongLong(), 1);

    hit = grid->hitTest(toGrid(view->viewport(), view->visualRect(oslo).center()));
    EXPECT_EQ(hit.area, GridHitInfo::Area::GroupRow);
    EXPECT_EQ(hit.index, oslo);

    // Oslo's three data rows are children 0 to 2, so child 3 is its footer row. The hit names the
    // group itself as its index, and summary item 0 is the single item set above.
    const QModelIndex groupFooter = m->index(3, 3, oslo);
    r = view->visualRect(groupFooter);
    hit = grid->hitTest(toGrid(view->viewport(), r.center()));
    EXPECT_EQ(hit.area, GridHitInfo::Area::GroupFooterCell);
    EXPECT_EQ(hit.column, 3);
    EXPECT_EQ(hit.summaryItem, 0);
    EXPECT_EQ(hit.index, oslo);

    QWidget* footer = nullptr;
    for (QWidget* w : grid->findChildren<QWidget*>()) {
        // Comparing with a QByteArray compares the text and not two pointers. The name includes
        // the namespace, so renaming the class leaves footer null and the assertion below ends the
        // test.
        if (w->metaObject()->className() == QByteArray("vcrm::GridFooterBar"))
            footer = w;
    }
    ASSERT_NE(footer, nullptr);
    // The footer and the row viewport may start at different x positions, so the point goes
    // through global coordinates. The 5 pixels put it inside the Amount column.
    const int footerX =
        footer->mapFromGlobal(view->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(3) + 5, 0))).x();
    const QPoint footerCell(footerX, footer->height() / 2);
    hit = grid->hitTest(toGrid(footer, footerCell));
    EXPECT_EQ(hit.area, GridHitInfo::Area::Footer);
    EXPECT_EQ(hit.column, 3);

    // Already in grid coordinates: the top left corner, which the group panel occupies.
    hit = grid->hitTest(QPoint(10, 5));
    EXPECT_EQ(hit.area, GridHitInfo::Area::GroupPanel);

    QSignalSpy popups(grid.get(), &CustomGrid::popupRequested);
    QTest::mouseClick(header->viewport(), Qt::RightButton, {}, headerCenter(2));
    QTest::mouseClick(header->viewport(), Qt::RightButton, Qt::ShiftModifier, headerCenter(2));
    ASSERT_EQ(popups.count(), 1) << "only without Shift, Ctrl and Alt";
    // The first index picks the emission and the second its argument.
    const auto popup = popups.at(0).at(0).value<GridHitInfo>();
    EXPECT_EQ(popup.area, GridHitInfo::Area::Header);
    EXPECT_EQ(popup.column, 2);
}

TEST_F(DataGrids, ExpandedGroupsSurviveANewLayout)
{
    grid->groupByColumn(2);
    const QAbstractItemModel* m = grid->view()->model();
    grid->collapseAll();
    grid->view()->expand(m->index(3, 0)); // Rome
    ds->append();
    ds->fieldByName("id").setAsInteger(11);
    ds->fieldByName("City").setAsString("Berlin");
    ds->post();
    QCoreApplication::processEvents(); // the posted row is sorted in after the edit
    // Berlin sorts in after the group without a city, which moves Oslo from 1 to 2, Paris from 2
    // to 3 and Rome from 3 to 4. Expansion kept by row number would leave Paris open instead of
    // Rome.
    ASSERT_EQ(m->index(1, 0).data().toString(), "City: Berlin (1)");
    EXPECT_TRUE(grid->view()->isExpanded(m->index(4, 0))) << "Rome stays open";
    EXPECT_FALSE(grid->view()->isExpanded(m->index(2, 0)));
}

TEST_F(DataGrids, LayoutRoundTripAndStaleLayoutsAreIgnoredColumnByColumn)
{
    TempAppDir dir;
    Registry registry(dir.filePath("registry.ini"));
    const QString key = QStringLiteral("\\Software\\Vantorell\\Q&R\\fmTest\\grdData");
    grid->setColumnWidth(1, 150);
    grid->setColumnVisible(4, false);
    grid->moveColumn(3, 0);
    grid->sortByColumn(1, GridSortOrder::Descending);
    grid->groupByColumn(2);
    grid->setFooterVisible(true);
    grid->setFooterSummary(3, SummaryKind::Average);
    grid->setColumnAlignment(5, ColumnAlignment::Center);
    grid->setGroupPanelVisible(false);
    grid->setGroupFootersVisible(true);
    grid->setGroupSummaryItems({{"Amount", "", SummaryKind::Max}});
    grid->storeLayout(registry, key);

    // A fresh grid has had none of the calls above, so whatever matches beyond the defaults came
    // from the registry.
    DataGrid other;
    other.setColumns(companyColumns());
    other.setDataSet(ds.get());
    other.restoreLayout(registry, key);
    for (int c = 0; c < grid->columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(other.columnWidth(c), grid->columnWidth(c));
        EXPECT_EQ(other.isColumnVisible(c), grid->isColumnVisible(c));
        EXPECT_EQ(other.sortOrder(c), grid->sortOrder(c));
        EXPECT_EQ(other.column(c).groupIndex, grid->column(c).groupIndex);
        EXPECT_EQ(other.footerSummary(c), grid->footerSummary(c));
        EXPECT_EQ(other.columnAlignment(c), grid->columnAlignment(c));
    }
    EXPECT_EQ(other.visibleColumnsInOrder(), grid->visibleColumnsInOrder());
    EXPECT_TRUE(other.isFooterVisible());
    EXPECT_FALSE(other.isGroupPanelVisible());
    EXPECT_TRUE(other.groupFootersVisible());
    ASSERT_EQ(other.groupSummaryItems().size(), 1u);
    EXPECT_EQ(other.groupSummaryItems()[0].kind, SummaryKind::Max);

    // a layout written for other columns, with a value of the wrong type
    ASSERT_TRUE(registry.openKey(key + "\\Columns\\Vanished", true));
    // These values belong to a field that no grid here has, and they claim group level 0.
    // Restoring must pass over them.
    registry.writeInteger("Width", 333);
    registry.writeInteger("GroupIndex", 0);
    ASSERT_TRUE(registry.openKey(key + "\\Columns\\Name", false));
    // Text where a number is expected, then a number that is no summary kind. Each must fall back
    // by itself, while the column's stored sort is still applied.
    registry.writeString("Width", "wide");
    registry.writeInteger("Summary", 42);
    registry.closeKey();
    DataGrid third;
    std::vector<GridColumn> fewer = companyColumns();
    // Name stays at index 1 and Amount moves from 3 to 2, so stored settings have to find their
    // column by field name.
    fewer.erase(fewer.begin() + 2); // no City column any more
    third.setColumns(fewer);
    third.setDataSet(ds.get());
    third.restoreLayout(registry, key);
    EXPECT_EQ(third.columnWidth(1), 80) << "a width of the wrong type keeps the default";
    EXPECT_EQ(third.footerSummary(1), SummaryKind::None);
    EXPECT_TRUE(third.groupedColumns().empty()) << "the grouping column is gone";
    EXPECT_EQ(third.sortOrder(1), GridSortOrder::Descending);
    // Without grouping the eight records are top-level rows; a leftover group level would put
    // group rows there instead.
    EXPECT_EQ(third.model()->rowCount(), 8);
}

// Ungrouping while groups are expanded (the normal case): the view reads the
// old groups when the reset begins, so the model must still describe them
// then, and the rows come out right afterwards.
TEST_F(DataGrids, UngroupingWhileGroupsAreExpandedKeepsTheModelConsistent)
{
    DataGridModel* m = grid->model();
    int checkedResets = 0;
    // Sender and context object live in the same thread, so the check runs inside the signal, at
    // the very moment the view would read the old groups.
    QObject::connect(m, &QAbstractItemModel::modelAboutToBeReset, grid.get(), [&] {
        ++checkedResets;
        EXPECT_EQ(int(m->groupedColumns().size()), m->groups().levelCount())
            << "the columns changed before the reset began";
        // A node's path has one entry for each level from the outermost down to its own: one for a
        // City node at level 0, two for a Name node at level 1.
        for (int node = 0; node < m->groups().nodeCount(); ++node)
            EXPECT_EQ(m->groupPath(node).size(), m->groups().node(node).level + 1);
    });
    const auto groupTwoLevels = [&] {
        grid->groupByColumn(2); // City
        grid->groupByColumn(1); // then Name
        grid->expandAll();
        ASSERT_EQ(m->groups().levelCount(), 2);
    };
    TempAppDir dir;
    Registry registry(dir.filePath("registry.ini"));
    const QString key = QStringLiteral("\\Software\\Vantorell\\Q&R\\fmTest\\grdUngroup");
    grid->groupByColumn(2);
    // Saved for the last case, which restores this single level over two open ones.
    grid->storeLayout(registry, key); // one level only

    const struct
    {
        const char* name;
        std::function<void()> ungroup;
        int levelsLeft;
    } cases[] = {
        {"inner level", [&] { grid->ungroupColumn(1); }, 1},
        {"outer level", [&] { grid->ungroupColumn(2); }, 1},
        {"all levels", [&] { grid->clearGrouping(); }, 0},
        {"a layout with fewer levels", [&] { grid->restoreLayout(registry, key); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left levels behind, so grouping is cleared before both levels are built
        // again.
        grid->clearGrouping();
        groupTwoLevels();
        // Building the groups resets the model as well. Counting from here makes the check below
        // speak for the ungrouping alone.
        checkedResets = 0;
        c.ungroup();
        EXPECT_GT(checkedResets, 0);
        EXPECT_EQ(m->groups().levelCount(), c.levelsLeft);
        int dataRows = 0;
        // A std::function, so that the lambda can call itself. It descends into rows of other
        // kinds and counts data rows at whatever depth they are, so a lost or doubled record
        // changes the total of 8.
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex i = m->index(r, 0, parent);
                if (m->rowKind(i) == GridRowKind::Data)
                    ++dataRows;
                else
                    walk(i);
            }
        };
        walk(QModelIndex());
        EXPECT_EQ(dataRows, 8);
    }
}

// A column the user never sized opens wide enough for its values when the
// rows are read; once the user drags its edge his width stands, also in the
// layout stored and read back. A layout the program stored (no width chosen)
// still lets the column grow to its values.
TEST_F(DataGrids, AColumnGrowsToItsValuesUntilTheUserDragsItsEdge)
{
    const QString longName = QStringLiteral("Поставка оборудования для склада");
    ASSERT_TRUE(ds->locate("id", 3));
    ds->edit();
    ds->fieldByName("Name").setValue(longName);
    ds->post();
    const auto reread = [&] {
        // Detaching the dataset and attaching it again makes the grid read its rows anew.
        grid->setDataSet(nullptr);
        grid->setDataSet(ds.get());
    };
    const int needed = grid->view()->fontMetrics().horizontalAdvance(longName) + 6;
    reread();
    ASSERT_GE(grid->columnWidth(1), needed) << "the name shown whole";

    // a value saved into a row, as an edit dialog saves it, widens its column too
    const QString longCity = QStringLiteral("Соединённое Королевство");
    const int cityNeeded = grid->view()->fontMetrics().horizontalAdvance(longCity) + 6;
    // Makes sure the column is still too narrow; otherwise the wait below would succeed without
    // any growth.
    ASSERT_LT(grid->columnWidth(2), cityNeeded);
    ASSERT_TRUE(ds->locate("id", 5));
    ds->edit();
    ds->fieldByName("City").setValue(longCity);
    ds->post();
    // The column need not have grown by the time post returns, so the event loop runs until it
    // has, for at most five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->columnWidth(2) >= cityNeeded; }, 5000)) << grid->columnWidth(2);

    // the user drags the name column's right edge to the left
    QHeaderView* header = grid->view()->header();
    // The last pixel of the Name section, where the header takes a drag as a resize.
    const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge - 60, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge - 60, y));
    // Read back and not computed as 60 pixels less, since only the comparison with later widths
    // matters.
    const int chosen = grid->columnWidth(1);
    ASSERT_LT(chosen, needed) << "the drag narrowed the column";
    reread();
    EXPECT_EQ(grid->columnWidth(1), chosen) << "the user's width stands";

    TempAppDir dir;
    Registry registry(dir.filePath("registry.ini"));
    const QString key = QStringLiteral("\\Software\\Vantorell\\Q&R\\fmTest\\grdData");
    grid->storeLayout(registry, key);
    DataGrid next;
    next.setColumns(companyColumns());
    // The layout comes before the dataset, so the first reading of the rows meets a width the user
    // chose and must not overrule it.
    next.restoreLayout(registry, key);
    next.setDataSet(ds.get());
    EXPECT_EQ(next.columnWidth(1), chosen) << "the user's width read back";

    // the program's own width, stored by an earlier program without the flag
    ASSERT_TRUE(registry.openKey(key + "\\Columns\\Name", false));
    // The narrow Width value stays in the file and only the flag goes, so reaching the needed
    // width proves that the column grew.
    registry.deleteValue("WidthChosen");
    registry.closeKey();
    DataGrid earlier;
    earlier.setColumns(companyColumns());
    earlier.restoreLayout(registry, key);
    earlier.setDataSet(ds.get());
    EXPECT_GE(earlier.columnWidth(1), needed);
}

// The header sits right above the rows, as wide as they are, whatever
// happens to the grid: resized (by its window too), its header hidden and
// shown again, its font made larger; a click just under the header is on the
// first row.
TEST_F(DataGrids, TheHeaderSitsAboveTheRowsWhateverHappensToTheGrid)
{
    QTreeView* view = grid->view();
    QHeaderView* header = view->header();
    struct Step
    {
        const char* what;
        std::function<void()> act;
    };
    QFont larger = view->font();
    larger.setPointSize(larger.pointSize() * 2);
    // The steps build on each other: the header comes back after a resize it missed while hidden,
    // and the last resize happens with the larger font. Reordering them changes what is tested.
    const Step steps[] = {
        {"as shown", [] {}},
        {"narrower and shorter", [&] { grid->resize(300, 200); }},
        {"wider", [&] { grid->resize(800, 500); }},
        {"header hidden", [&] { grid->setHeaderVisible(false); }},
        {"resized without its header", [&] { grid->resize(700, 450); }},
        {"header shown again", [&] { grid->setHeaderVisible(true); }},
        {"a larger font", [&] { view->setFont(larger); }},
        {"resized with it", [&] { grid->resize(650, 420); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Layout changes may be posted and not done at once. Delivering them here, layout requests
        // included, lets the geometry settle before it is measured.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QRect rows = view->viewport()->geometry();
        if (!grid->isHeaderVisible()) {
            EXPECT_EQ(rows.top(), view->contentsRect().top());
        } else {
            EXPECT_GT(header->height(), 0);
            // QRect::bottom() is the last row of pixels inside the rectangle, hence the 1: a
            // header over y 0 to 23 needs the rows to start at 24.
            EXPECT_EQ(header->geometry().bottom() + 1, rows.top());
            EXPECT_EQ(header->geometry().left(), rows.left());
            EXPECT_EQ(header->width(), rows.width());
            EXPECT_EQ(rows.top() - view->contentsRect().top(), header->height());
        }
        const QPoint underHeader(10, 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, underHeader);
        EXPECT_EQ(view->currentIndex().row(), 0);
        // Moves the current row off row 0, so the next step's click has to bring it back and can't
        // pass on an old value.
        QTest::keyClick(view, Qt::Key_End);
    }
}

// A grid's header measures its captions as a plain header does, whatever
// the caption, the header's font or a style sheet, and in a second header
// of the same captions too: a measure kept from an earlier header never
// stands for another caption, font or style.
TEST(GridHeaders, CaptionsMeasureAsAPlainHeaderMeasuresThem)
{
    struct Case
    {
        const char* what;
        QStringList captions;
        int pointSize; // 0: the application's
        const char* styleSheet;
    };
    const QStringList usual{QStringLiteral("Name"), QStringLiteral("Company"), QStringLiteral("E-mail")};
    // The order matters: the second case meets captions measured just before, and the last one
    // follows a style sheet whose padding must not linger.
    const Case cases[] = {
        {"usual captions", usual, 0, ""},
        {"the same captions again", usual, 0, ""},
        {"a long caption", {QStringLiteral("Name"), QStringLiteral("A caption much longer than any other one here")}, 0, ""},
        {"a larger font", usual, 20, ""},
        {"a caption in another script", {QStringLiteral("Name"), QString::fromUtf8("名前 и Имя")}, 0, ""},
        {"a style sheet's padding", usual, 0, "QHeaderView::section { padding: 12px; }"},
        {"no style sheet after one", usual, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No rows are needed, as the size hint is wanted for the captions alone.
        QStandardItemModel model(0, int(c.captions.size()));
        model.setHorizontalHeaderLabels(c.captions);
        GridHeaderView grid;
        QHeaderView plain(Qt::Horizontal);
        // Both headers get the same settings in the same order, so a difference in size can come
        // only from how they measure. The cast gives the list a single pointer type.
        for (QHeaderView* header : {static_cast<QHeaderView*>(&grid), &plain}) {
            header->setSortIndicatorShown(false);
            header->setHighlightSections(false);
            if (c.pointSize > 0) {
                QFont font = header->font();
                font.setPointSize(c.pointSize);
                header->setFont(font);
            }
            header->setStyleSheet(QString::fromLatin1(c.styleSheet));
            header->setModel(&model);
        }
        EXPECT_EQ(grid.sizeHint(), plain.sizeHint());
    }
}
