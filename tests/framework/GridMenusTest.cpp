/*
 * Opens the popup menus of a grid and of a tree list at screen points and checks which menu
 * appears, what it holds and what its items do to the control. A column header gives the header
 * menu, the footer bar or a group footer gives the summary menu, and the data area gives just the
 * caller's own menu. The grid's menus belong to a manager that is obtained anew for a popup and is
 * gone after it closes, so header and footer menus must be read while the popup is still open.
 */
#include "forms/menus/dxGridMenus.h"
#include "forms/menus/dxTreeListMenus.h"
#include "platform/grid/ShownCompanyGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTreeView>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Turns a menu into a list of texts with "-" for a separator, so a whole layout can be compared at
// once. It also fails the running test if a separator carries a text.
QStringList texts(const QMenu* menu)
{
    QStringList result;
    for (const QAction* a : menu->actions()) {
        // a separator's text would be drawn beside its line
        if (a->isSeparator()) {
            EXPECT_EQ(a->text(), QString()) << "a separator keeps no text";
        }
        result << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return result;
}

// Finds the footer bar by its class name at run time, so its type need not be declared here. The
// result is nullptr without a footer, and footerPoint uses it unchecked: show the footer first.
QWidget* footerOf(CustomGrid& grid)
{
    for (QWidget* w : grid.findChildren<QWidget*>())
        if (w->metaObject()->className() == QByteArray("vcrm::GridFooterBar"))
            return w;
    return nullptr;
}

class GridMenus : public ShownCompanyGrid
{
protected:
    void SetUp() override
    {
        ShownCompanyGrid::SetUp();
        // The tag and the disabled state give the tests something to recognise when these items
        // appear in another menu.
        caller.addAction(QStringLiteral("Add..."))->setData(7);
        caller.addAction(QStringLiteral("Delete..."))->setEnabled(false);
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT can leave its popup open; it has to go before the
        // grid it was opened for.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::processEvents();
        ShownCompanyGrid::TearDown();
    }
    // The middle of a header section in screen coordinates. The section's position is taken
    // relative to the viewport, so it also holds when the header is scrolled.
    QPoint headerPoint(int column) const
    {
        QHeaderView* h = grid->view()->header();
        return h->viewport()->mapToGlobal(
            QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    // Combines two widgets: x lies 5 pixels inside the column, as the header places it, and y is
    // the middle of the footer bar.
    QPoint footerPoint(int column) const
    {
        QWidget* footer = footerOf(*grid);
        QHeaderView* h = grid->view()->header();
        const QPoint x = grid->view()->viewport()->mapToGlobal(QPoint(h->sectionViewportPosition(column) + 5, 0));
        return QPoint(x.x(), footer->mapToGlobal(QPoint(0, footer->height() / 2)).y());
    }
    // Opens the menus at a point; the menu shown (or nullptr).
    QMenu* openAt(const QPoint& at, QMenu* callerMenu, bool* columnMenu = nullptr)
    {
        manager = GridPopupMenuManager(grid.get());
        const bool shown = ShowGridPopupMenu(manager, grid.get(), callerMenu, at);
        // The flag tells whether a column menu was shown. It is false over the data area even when
        // the caller's own menu opens there.
        if (columnMenu)
            *columnMenu = shown;
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    void close(QMenu* menu)
    {
        menu->close();
        QCoreApplication::processEvents();
        // processEvents can leave objects that wait for deleteLater, so their deletion is forced
        // here. Tests rely on it when they expect the manager to be null after a close.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QMenu caller;
    // A guarded pointer: it becomes null by itself when the manager is deleted.
    QPointer<TdxDBGridPopupMenuManager> manager;
};

} // namespace

TEST_F(GridMenus, HeaderMenuShowsTheCallersItemsOnceOnTopAndGoesWhenClosed)
{
    bool columnMenu = false;
    QMenu* menu = openAt(headerPoint(1), &caller, &columnMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(columnMenu);
    // The caller's items come first and one separator sets them off from the menu's own.
    EXPECT_EQ(texts(menu), (QStringList{"Add...", "Delete...", "-", "Sort Ascending", "Sort Descending", "-",
                                        "Group by this column", "Hide this column", "Select columns...", "-",
                                        "Alignment", "Best fit", "-", "Best fit (All columns)", "Auto width",
                                        "Group panel", "Summary footer"}));
    EXPECT_EQ(menu->actions().at(0)->data().toInt(), 7) << "the caller's tag";
    EXPECT_FALSE(menu->actions().at(1)->isEnabled()) << "the caller's state";
    EXPECT_EQ(manager->HeaderMenu()->Column(), 1);
    close(menu);
    EXPECT_TRUE(manager.isNull()) << "a manager serves one popup";
    EXPECT_EQ(caller.actions().size(), 2) << "the caller's menu is left as it was";

    menu = openAt(headerPoint(2), &caller);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu).count(QStringLiteral("Add...")), 1) << "a second popup does not repeat them";
    close(menu);
}

TEST_F(GridMenus, HeaderItemsActOnTheColumnAndShowItsState)
{
    // Column 1 is sorted first, so that opening the menu on column 2 can show an unchecked item
    // and sorting column 2 can be seen to clear column 1.
    grid->sortByColumn(1, GridSortOrder::Ascending);
    QMenu* menu = openAt(headerPoint(2), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu).first(), QStringLiteral("Sort Ascending")) << "no caller items, no separator";
    TdxDBGridHeaderPopupMenu* header = manager->HeaderMenu();
    EXPECT_FALSE(header->miSortAscending->isChecked());
    // trigger() runs an item without closing the menu, so several items can be tried on one popup.
    // The header pointer is fetched again after each close.
    header->miSortDescending->trigger();
    EXPECT_EQ(grid->sortOrder(2), GridSortOrder::Descending);
    EXPECT_EQ(grid->sortOrder(1), GridSortOrder::None) << "the first column's sort goes";
    close(menu);

    // Column 4 becomes the outer grouping with index 0, so grouping by column 1 afterwards must
    // give index 1.
    grid->groupByColumn(4);
    menu = openAt(headerPoint(1), nullptr);
    manager->HeaderMenu()->miSortAscending->trigger();
    EXPECT_EQ(grid->sortOrder(1), GridSortOrder::Ascending);
    EXPECT_NE(grid->sortOrder(4), GridSortOrder::None) << "a grouping column keeps its sort";
    manager->HeaderMenu()->miGroup->trigger();
    EXPECT_EQ(grid->column(1).groupIndex, 1) << "appended as the innermost grouping";
    close(menu);

    menu = openAt(headerPoint(3), nullptr);
    header = manager->HeaderMenu();
    header->miAlignment[2]->trigger();
    EXPECT_EQ(grid->columnAlignment(3), ColumnAlignment::Center);
    // The toggles are compared with the state read just before, so the test does not depend on the
    // grid's defaults.
    const bool panel = grid->isGroupPanelVisible();
    EXPECT_EQ(header->miGroupPanel->isChecked(), panel);
    header->miGroupPanel->trigger();
    EXPECT_EQ(grid->isGroupPanelVisible(), !panel);
    const bool footer = grid->isFooterVisible();
    header->miSummaryFooter->trigger();
    EXPECT_EQ(grid->isFooterVisible(), !footer);
    EXPECT_EQ(grid->groupFootersVisible(), !footer) << "footer and group footers together";
    const bool autoWidth = grid->autoWidth();
    header->miAutoWidth->trigger();
    EXPECT_EQ(grid->autoWidth(), !autoWidth);
    header->miHide->trigger();
    EXPECT_FALSE(grid->isColumnVisible(3));
    close(menu);
}

TEST_F(GridMenus, HideIsDisabledOnTheLastVisibleColumn)
{
    // Starts at 1 and so leaves column 0 as the last visible one.
    for (int c = 1; c < grid->columnCount(); ++c)
        grid->setColumnVisible(c, false);
    QMenu* menu = openAt(headerPoint(0), nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(manager->HeaderMenu()->miHide->isEnabled());
    EXPECT_TRUE(manager->HeaderMenu()->miChooseColumns->isEnabled());
    close(menu);
}

TEST_F(GridMenus, FooterMenuOffersTheKindsTheFieldTakes)
{
    grid->setFooterVisible(true);
    // The footer bar must have its place before footerPoint maps a position on it.
    QCoreApplication::processEvents();
    struct Case { const char* name; int column; std::vector<bool> enabled; }; // None SUM MIN MAX Count AVG
    // A text can only be counted, a date also has a smallest and a largest value, and a number
    // takes every kind. None is open to all three.
    const Case cases[] = {
        {"text", 1, {true, false, false, false, true, false}},
        {"date", 5, {true, false, true, true, true, false}},
        {"number", 3, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu* menu = openAt(footerPoint(c.column), &caller);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(texts(menu), (QStringList{"Add...", "Delete...", "-", "SUM", "MIN", "MAX", "Count", "AVG", "-", "None"}));
        // miSummary is indexed by kind, with None at 0 and SUM at 1, and not by place in the menu,
        // where None comes last.
        for (int kind = 0; kind < 6; ++kind)
            EXPECT_EQ(manager->FooterMenu()->miSummary[kind]->isEnabled(), c.enabled[size_t(kind)]) << kind;
        // No summary has been set on these columns yet, so None is the checked one.
        EXPECT_TRUE(manager->FooterMenu()->miSummary[0]->isChecked());
        close(menu);
    }
    QMenu* menu = openAt(footerPoint(3), nullptr);
    manager->FooterMenu()->miSummary[1]->trigger();
    EXPECT_EQ(grid->footerSummary(3), SummaryKind::Sum);
    EXPECT_EQ(grid->footerText(3), "118.25");
    close(menu);
}

TEST_F(GridMenus, GroupFooterMenuSetsThatGroupSummary)
{
    grid->groupByColumn(2);
    grid->setGroupFootersVisible(true);
    // The group gets a sum while the grid's own footer stays at None, so the two can be told apart
    // below.
    grid->setGroupSummaryItems({{"Amount", "", SummaryKind::Sum}});
    // Rows in a collapsed group have no rectangle on screen, and the click point is computed from
    // one.
    grid->view()->expandAll();
    QCoreApplication::processEvents();
    const QAbstractItemModel* m = grid->view()->model();
    const QModelIndex oslo = m->index(1, 0);
    // The group's footer is the last child row of the group, hence the row count minus 1.
    const QModelIndex footer = m->index(m->rowCount(oslo) - 1, 3, oslo);
    const QPoint at = grid->view()->viewport()->mapToGlobal(grid->view()->visualRect(footer).center());
    QMenu* menu = openAt(at, nullptr);
    ASSERT_NE(menu, nullptr);
    TdxDBGridFooterPopupMenu* f = manager->FooterMenu();
    // In this mode the menu reads and sets the group's summary: choosing MAX changes that one and
    // leaves the column's footer at None.
    EXPECT_TRUE(f->SummaryItemMode);
    EXPECT_TRUE(f->miSummary[1]->isChecked()) << "the group summary's kind, not the footer's";
    f->miSummary[3]->trigger();
    EXPECT_EQ(grid->groupSummaryItems()[0].kind, SummaryKind::Max);
    EXPECT_EQ(grid->footerSummary(3), SummaryKind::None);
    close(menu);
}

TEST_F(GridMenus, DataAreaShowsOnlyTheCallersOwnMenu)
{
    const QRect cell = grid->view()->visualRect(grid->view()->model()->index(0, 1));
    const QPoint at = grid->view()->viewport()->mapToGlobal(cell.center());
    // Starts as true, so the false expected below must have been written by the call.
    bool columnMenu = true;
    QMenu* menu = openAt(at, &caller, &columnMenu);
    EXPECT_FALSE(columnMenu);
    // The caller's menu itself is shown here, not a menu with copies of its items.
    EXPECT_EQ(menu, &caller);
    close(menu);
    EXPECT_TRUE(manager.isNull());

    menu = openAt(at, nullptr, &columnMenu);
    EXPECT_EQ(menu, nullptr) << "nothing without a menu of the caller";
    QMenu empty;
    EXPECT_EQ(openAt(at, &empty), nullptr) << "nor with an empty one";
}

TEST_F(GridMenus, RightClickWithCtrlShowsNothingAndIllegalRequestsThrow)
{
    AttachGridPopupMenu(grid.get(), &caller);
    QHeaderView* h = grid->view()->header();
    const QPoint local(h->sectionViewportPosition(1) + 5, h->height() / 2);
    // Real mouse clicks on the header test the attached handling, which openAt goes round.
    QTest::mouseClick(h->viewport(), Qt::RightButton, Qt::ControlModifier, local);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseClick(h->viewport(), Qt::RightButton, {}, local);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Index 3, after the caller's two items and the separator.
    EXPECT_EQ(texts(menu).at(3), QStringLiteral("Sort Ascending"));
    close(menu);

    // Requests 0 and 2 are accepted and give no instance at this point, after the popup has
    // closed; 5 is refused with an error that names the number.
    EXPECT_EQ(AccessInstance(0, grid.get()), nullptr);
    EXPECT_EQ(AccessInstance(2, grid.get()), nullptr);
    try {
        AccessInstance(5, grid.get());
        ADD_FAILURE() << "no exception";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal request 5 in AccessInstance"));
    }
}

TEST(TreeListMenus, HeaderMenuHasNoGroupingAndItsFooterItemTogglesTheFooterOnly)
{
    // Declared before the tree, so the data set is destroyed after the tree that uses it.
    std::unique_ptr<MemTable> ds = makeCompanyTree();
    TreeList tree;
    tree.setColumns(companyColumns());
    tree.setDataSet(ds.get());
    tree.resize(400, 300);
    tree.show();
    // The header's position on screen can be relied on only once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    QHeaderView* h = tree.view()->header();
    const QPoint at = h->viewport()->mapToGlobal(QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
    QPointer<TdxDBTreeListPopupMenuManager> manager = TreeListPopupMenuManager(&tree);
    ASSERT_TRUE(ShowTreeListPopupMenu(manager, &tree, nullptr, at));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QStringList items = texts(menu);
    EXPECT_FALSE(items.contains("Group by this column"));
    EXPECT_FALSE(items.contains("Group panel"));
    // The menu is used before it is closed, as in the grid tests.
    manager->HeaderMenu()->miSummaryFooter->trigger();
    EXPECT_TRUE(tree.isFooterVisible());
    menu->close();
    QCoreApplication::processEvents();
}
