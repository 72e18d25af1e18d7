/*
 * Checks grid panels built on a shared template: each keeps its column layout under its own name,
 * colours group and data rows, and leaves the header's right-click menu to the grid. The fixture
 * points the registry at a file in a temporary folder and owns the company table that the panels
 * show. A panel stores its layout when it is destroyed, so a layout test has to let one panel go
 * and build another with the same name. Panels hold a plain pointer to the table and therefore
 * must not outlive the fixture's data.
 */
#include "controls/TWebPanel.h"
#include "framework/home/TfmHPGridTemplate.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridTestData.h"
#include "platform/store/Registry.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTreeView>

using namespace vcrm;
using namespace vcrm::test;

namespace {

class HomePanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a test builds its first panel, so layouts are read from and written to the
        // temporary folder alone.
        Registry::setDefaultFileName(dir.filePath("registry.ini"));
        data = makeCompanies();
    }
    void TearDown() override { Registry::setDefaultFileName(QString()); }

    TempAppDir dir;
    std::unique_ptr<MemTable> data;
};

// A panel as a descendant builds one: its columns, then the stored layout.
class DatesPanel : public TfmHPGridTemplate
{
public:
    DatesPanel(const QString& name, MemTable* data)
        : TfmHPGridTemplate(name, nullptr, companyColumns())
    {
        grdData()->setDataSet(data);
        wpMain()->setCaption(QStringLiteral("Upcoming dates"));
    }
};

} // namespace

TEST_F(HomePanels, EachPanelKeepsItsOwnColumnLayoutUnderItsName)
{
    {
        DatesPanel first(QStringLiteral("fmHPDates"), data.get());
        DatesPanel second(QStringLiteral("fmHPTasks"), data.get());
        first.grdData()->setColumnVisible(2, false);
        first.grdData()->setColumnWidth(1, 222);
        second.grdData()->setColumnWidth(1, 111);
    } // stored when the panels go
    // The same two names now read back what the first pair stored: 222 for one and 111 for the
    // other, so neither overwrote its neighbour.
    DatesPanel first(QStringLiteral("fmHPDates"), data.get());
    DatesPanel second(QStringLiteral("fmHPTasks"), data.get());
    DatesPanel fresh(QStringLiteral("fmHPNew"), data.get());
    EXPECT_FALSE(first.grdData()->isColumnVisible(2));
    EXPECT_EQ(first.grdData()->columnWidth(1), 222);
    EXPECT_TRUE(second.grdData()->isColumnVisible(2));
    EXPECT_EQ(second.grdData()->columnWidth(1), 111);
    EXPECT_EQ(fresh.grdData()->columnWidth(1), 80) << "a new name starts with the form's layout";
    EXPECT_EQ(TfmHPGridTemplate::LayoutKey("fmHPDates"), "\\Software\\Vantorell\\Q&R\\HomePageItems\\fmHPDates");
    EXPECT_FALSE(first.wpMain()->canClose());
    EXPECT_FALSE(first.wpMain()->storeToRegistry());
}

TEST_F(HomePanels, GroupRowsAreGreyByLevelAndDataRowsTakeTheCommonColours)
{
    DatesPanel p(QStringLiteral("fmHPDates"), data.get());
    struct Case { const char* name; GridRowKind kind; int level; int index; QColor expected; };
    const Case cases[] = {
        {"outer group", GridRowKind::Group, 0, 0, QColor(235, 235, 235)},
        {"inner group", GridRowKind::Group, 1, 0, QColor(225, 225, 225)},
        {"even data row", GridRowKind::Data, -1, 2, QColor(242, 242, 242)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCellStyle cell;
        cell.rowKind = c.kind;
        cell.groupLevel = c.level;
        cell.indexInParent = c.index;
        // A group row stands for no record, hence -1; the data row points at record 0.
        cell.sourceRow = c.kind == GridRowKind::Data ? 0 : -1;
        cell.background = Qt::white;
        TfmHPGridTemplate::DrawCell(*p.grdData(), cell);
        EXPECT_EQ(cell.background, c.expected);
    }
}

TEST_F(HomePanels, RightClickOnAHeaderShowsTheColumnMenuButNotWithCtrl)
{
    DatesPanel p(QStringLiteral("fmHPDates"), data.get());
    p.resize(500, 300);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    QHeaderView* h = p.grdData()->view()->header();
    const QPoint at(h->sectionViewportPosition(1) + 5, h->height() / 2);
    // The Ctrl click goes first, while no popup is open, so a menu found after the second click
    // can only come from that click.
    QTest::mouseClick(h->viewport(), Qt::RightButton, Qt::ControlModifier, at);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseClick(h->viewport(), Qt::RightButton, {}, at);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Sort Ascending")) << "no menu of the panel's own";
    menu->close();
    // Lets the closing of the menu be processed while the panel and its header still exist.
    QCoreApplication::processEvents();
}
