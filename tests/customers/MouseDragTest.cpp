// Records dragged with the mouse in the Companies and Contacts sections as
// their registration makes them: a company and a contact onto a group of the
// tree, and a group onto another group of the same tree. The drags are real: a press on the view, moves past the drag distance
// and a release over the target, through Qt's own drag loop on an X display
// of the test's own (the offscreen platform ends every drag at once), on both
// engines.
#include "core/RightsFixture.h"

#include "callcentre/TdmCallCenter.h"
#include "controls/WebPanelStateStore.h"
#include "core/SectionOpeners.h"
#include "core/TStorage.h"
#include "core/TdmMain.h"
#include "customers/CustomersModule.h"
#include "customers/TfmCompany.h"
#include "customers/TfmContact.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"
#include "platform/store/Registry.h"

#include "support/MouseDrag.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

// the drags need a real window system: see TestMain
bool vcrmTestNeedsDisplay = true;

namespace vcrm::test {
namespace {

// Gives the viewport point at the middle of the top-level row that shows the given source record,
// or a null QPoint when no row does. The view's row number is not taken for the record number:
// each view row is mapped back and compared.
QPoint rowCentre(CustomGrid& grid, int sourceRow)
{
    QTreeView* view = grid.view();
    // a hidden column (the key) has no place on the screen: the first shown one
    int shown = 0;
    // The column count is tested first, so the view is not asked about a column past the last one.
    while (shown < view->model()->columnCount() && view->isColumnHidden(shown))
        ++shown;
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        const QModelIndex i = view->model()->index(r, shown);
        if (grid.gridModel()->sourceRow(i) == sourceRow)
            return shownCentre(view, i);
    }
    // The callers test for this null point before they drag, so a missing row ends the test there.
    return {};
}

// Linear search by key; the result is a record number of the tree's dataset, not a position in the
// view, and -1 when the key is absent.
int rowOf(TreeList& tree, qint64 key)
{
    DataSet* ds = tree.dataSet();
    for (int r = 0; r < ds->recordCount(); ++r)
        if (tree.keyValueAt(r).toLongLong() == key)
            return r;
    return -1;
}

QPoint treeRowCentre(TreeList& tree, qint64 key)
{
    // A tree view has no rectangle for a row under a collapsed parent, so the branches are opened
    // before the place is asked for.
    tree.fullExpand();
    const int row = rowOf(tree, key);
    // The record number goes through indexOfSourceRow to become a view index; -1 is turned into a
    // null point and is not looked up.
    return row < 0 ? QPoint() : shownCentre(tree.view(), tree.model()->indexOfSourceRow(row));
}

class MouseDrag : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        // The registry is kept in a file of the test's own directory; TearDown sets the default
        // name back to an empty one.
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
        // Has to come before open(), which finds a section by the button name it was registered
        // under.
        RegisterCustomersModule();
        login(5, true);
        host = std::make_unique<QWidget>();
        // A layout constructed with a widget installs itself there and is owned by it, so no
        // pointer is kept; open() reaches it through host->layout().
        new QVBoxLayout(host.get());
        host->resize(1200, 800);
        phones = std::make_unique<TdmCallCenter>(nullptr, &db());
        // dmCallCenter is a plain global pointer; phones keeps the ownership.
        dmCallCenter = phones.get();
    }
    void TearDown() override
    {
        // The host goes first: a frame left in it by a failed ASSERT is its child and is destroyed
        // here, while dmCallCenter still points to a live object.
        host.reset();
        dmCallCenter = nullptr;
        phones.reset();
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
        RightsFixture::TearDown();
    }
    // Frame must be the type the opener of that button creates, since the cast is not checked. The
    // caller has to take the frame out of the layout and delete it before opening another.
    template <class Frame>
    Frame& open(const char* button)
    {
        const TSectionOpener* opener = FindSectionOpener(QString::fromLatin1(button));
        EXPECT_NE(opener, nullptr);
        auto* frame = static_cast<Frame*>(opener->create(host.get()));
        host->layout()->addWidget(frame);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // a frame put into a window already shown is shown and given its
        // place by the event loop, later
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return frame->isVisible() && frame->geometry() == host->layout()->contentsRect(); }, 10000));
        return *frame;
    }
    qint64 count(const QString& sql) { return scalar(sql).toLongLong(); }

    std::unique_ptr<QWidget> host;
    std::unique_ptr<TdmCallCenter> phones;
};

// Names the cause when the platform is wrong; the drag tests alone would only run out their
// waiting time.
TEST_F(MouseDrag, TheWindowSystemIsReal)
{
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "Xvfb is needed: without it no drag reaches a drop";
}

TEST_F(MouseDrag, ACompanyDraggedOntoAGroupJoinsIt)
{
    // The root's id is read from the table, and the new group is placed directly under it.
    const qint64 root = scalar(QStringLiteral("select id from cm_CompanyGroup where IsRoot = 1")).toLongLong();
    exec(QStringLiteral("insert into cm_CompanyGroup (Name, parent_id, IsRoot, IsPrivate, IsFiltered) values "
                        "('Clients', %1, 0, 0, 0)")
             .arg(root));
    const qint64 clients = scalar(QStringLiteral("select id from cm_CompanyGroup where Name = 'Clients'")).toLongLong();
    auto& frame = open<TfmCompany>("bCompany");
    frame.Groups()->LocateRoot();
    ClientDataSet& list = dmMain->cdCompany();
    // The cursor is put on company 101 so that currentIndex() below is its record number, which
    // rowCentre then looks for in the grid.
    ASSERT_TRUE(list.locate(QStringLiteral("id"), 101));
    DataGrid& grid = *frame.grdData();
    TreeList& tree = frame.Groups()->Tree();
    const QPoint from = rowCentre(grid, list.currentIndex());
    const QPoint to = treeRowCentre(tree, clients);
    ASSERT_FALSE(from.isNull());
    ASSERT_FALSE(to.isNull());
    dragWithMouse(grid.view()->viewport(), from, tree.view()->viewport(), to);
    // The drop's result is polled with the event loop running, and the wait ends as soon as the
    // row is there; 20 seconds is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("select count(*) from cm_CompanyInGroup where Company_id = 101 and CompanyGroup_id = %1")
                  .arg(clients)) == 1; }, 20000));
    // The frame is deleted while the host still lives, so the references to its grid and tree must
    // not be used after this.
    host->layout()->removeWidget(&frame);
    delete &frame;
}

TEST_F(MouseDrag, AContactDraggedOntoAGroupJoinsIt)
{
    auto& frame = open<TfmContact>("bContact");
    frame.Groups()->LocateRoot();
    ClientDataSet& list = dmMain->cdContact();
    ASSERT_TRUE(list.locate(QStringLiteral("id"), 20));
    DataGrid& grid = *frame.grdData();
    TreeList& tree = frame.Groups()->Tree();
    const QPoint from = rowCentre(grid, list.currentIndex());
    // Group 7 is not inserted by this test; it has to be in the fixture's data, or the null point
    // stops the test below.
    const QPoint to = treeRowCentre(tree, 7);
    ASSERT_FALSE(from.isNull());
    ASSERT_FALSE(to.isNull());
    dragWithMouse(grid.view()->viewport(), from, tree.view()->viewport(), to);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("select count(*) from cm_ContactInGroup where Contact_id = 20 and Group_id = 7")) == 1; }, 20000));
    host->layout()->removeWidget(&frame);
    delete &frame;
}

// A group of a section's tree dragged onto another group moves under it.
TEST_F(MouseDrag, AGroupDraggedOntoAnotherMovesUnderIt)
{
    // The same move is tried in both sections; each case pairs the button that opens the section
    // with the table its groups are stored in.
    const struct
    {
        const char* section;
        const char* table;
    } cases[] = {{"bCompany", "cm_CompanyGroup"}, {"bContact", "cm_Group"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        const QString table = QString::fromLatin1(c.table);
        const QString root = scalar(QStringLiteral("select id from %1 where IsRoot = 1").arg(table)).toString();
        // Both groups start directly under the root, so Parent_id can equal the target's id only
        // after the move.
        for (const char* name : {"Moved", "Target"})
            exec(QStringLiteral("insert into %1 (Name, Parent_id, IsRoot, IsPrivate, IsFiltered) values "
                                "('%2', %3, 0, 0, 0)")
                     .arg(table, QString::fromLatin1(name), root));
        const auto idOf = [&](const char* name) {
            return scalar(QStringLiteral("select id from %1 where Name = '%2'").arg(table, QString::fromLatin1(name)))
                .toLongLong();
        };
        const qint64 moved = idOf("Moved");
        const qint64 target = idOf("Target");
        // The two sections have different frame types, so the steps after the branch work through
        // these common pointers.
        TfmGroupsTemplate* groups = nullptr;
        QWidget* frame = nullptr;
        if (qstrcmp(c.section, "bCompany") == 0) {
            auto& f = open<TfmCompany>(c.section);
            groups = f.Groups();
            frame = &f;
        } else {
            auto& f = open<TfmContact>(c.section);
            groups = f.Groups();
            frame = &f;
        }
        groups->LocateRoot();
        TreeList& tree = groups->Tree();
        const QPoint from = treeRowCentre(tree, moved);
        const QPoint to = treeRowCentre(tree, target);
        ASSERT_FALSE(from.isNull());
        ASSERT_FALSE(to.isNull());
        dragWithMouse(tree.view()->viewport(), from, tree.view()->viewport(), to);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return scalar(QStringLiteral("select Parent_id from %1 where id = %2").arg(table).arg(moved))
                           .toLongLong()
                       == target;
            },
            20000));
        // The frame must leave before the next pass: open() waits until the new frame fills the
        // whole layout, which it could not do beside an old one.
        host->layout()->removeWidget(frame);
        delete frame;
    }
}

} // namespace
} // namespace vcrm::test
