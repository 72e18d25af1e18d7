/*
 * Tests the routines that edit, copy and delete grid rows through a modal dialog, and the grid
 * helpers around them. The fixture attaches one data set to both a grid and a country dialog, over
 * a real database. Edit and copy tests queue their steps first and then call the routine, whose
 * modal loop runs them; what follows the call checks the return value, the stored rows, the data
 * set state and the recorded message boxes. The GridRoutinesTest cases at the end need no database
 * and work on widgets and in-memory tables.
 */
#include "EditDialogFixture.h"
#include "platform/grid/GridTestData.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebStyleLabel.h"
#include "controls/TWebTabSheet.h"
#include "forms/EditFormRoutines.h"
#include "forms/GridRoutines.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModelBase.h"
#include "platform/grid/GridTypes.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListModel.h"
#include "platform/util/Colors.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTreeView>

namespace vcrm::test {
namespace {

// A list of countries in a grid with Add/Edit/Copy/Delete over a real
// database: Norway, Chile, Peru (Peru has a city, so it cannot be deleted).
class EditFormDriverTest : public EditDialogFixture
{
protected:
    void SetUp() override
    {
        EditDialogFixture::SetUp();
        countries = std::make_unique<CountryDataSet>(db());
        countries->add(QStringLiteral("Norway"), QStringLiteral("fjords"));
        countries->add(QStringLiteral("Chile"));
        countries->add(QStringLiteral("Peru"));
        // Read while the data set still stands on the row just added. The city inserted next
        // refers to this id, which is what makes deleting Peru fail.
        peruId = countries->field("id").asInteger();
        db().execute(QStringLiteral("insert into cm_City (Name, Country_id) values ('Lima', %1)").arg(peruId));
        grid = std::make_unique<DataGrid>();
        // Only these two fields become columns; id stays out, so tests that ask for it depend on
        // the data set field and not on a visible column.
        for (const char* name : {"Name", "Description"}) {
            GridColumn column;
            column.fieldName = QString::fromLatin1(name);
            grid->addColumn(column);
        }
        grid->setDataSet(&countries->data());
        dialog = std::make_unique<CountryEditDialog>(&countries->data());
        // Adding rows moved the data set to Peru. Tests rely on starting at Norway and reach Chile
        // with a single next().
        countries->data().first();
    }

    void TearDown() override
    {
        // Dialog and grid both point at the data set owned by countries, so they go first; the
        // base class is torn down last because countries works on its database.
        dialog.reset();
        grid.reset();
        countries.reset();
        EditDialogFixture::TearDown();
    }

    // Runs Edit (or Copy) while the steps act on the shown dialog; a dialog
    // the steps left open is cancelled, as the user would.
    bool edit(const std::function<void()>& steps, bool readOnly = false)
    {
        // Queued before the call because EditWithEditForm returns only after the dialog has
        // closed. The queued timer waits until the dialog is the active modal widget.
        scheduleSteps(steps);
        return EditWithEditForm(dialog.get(), QStringLiteral("Country"), grid.get(), [this] { ++notified; },
                                readOnly);
    }
    bool copy(const std::function<void()>& steps, bool deleteOnCancel = true)
    {
        scheduleSteps(steps);
        return CopyWithEditForm(dialog.get(), QStringLiteral("Country"), grid.get(), [this] { ++notified; }, false,
                                deleteOnCancel);
    }
    // Cancel is clicked here, so the routine under test sees an ordinary refusal. Nothing resets
    // stayedOpen between two runs in one test; it tells whether either run was left open.
    void scheduleSteps(const std::function<void()>& steps)
    {
        actOnModal(*dialog, steps, [this] {
            stayedOpen = true;
            dialog->btnCancel()->click();
        });
    }
    void typeName(const QString& name)
    {
        // Selecting everything first makes the typed text replace the old name. An empty name
        // needs the Delete key, since keyClicks with an empty string sends nothing and the old
        // text would stay.
        dialog->edtName->selectAll();
        if (name.isEmpty())
            QTest::keyClick(dialog->edtName, Qt::Key_Delete);
        else
            QTest::keyClicks(dialog->edtName, name);
    }
    void selectRows(std::initializer_list<int> rows)
    {
        // Rows are added to the selection without clearing it, so a row selected earlier still
        // counts. Multi-select has to be on before several rows can be held.
        grid->setMultiSelect(true);
        for (int row : rows)
            grid->view()->selectionModel()->select(grid->gridModel()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads the table and not the data set, so it shows what was really stored. Ordering by id
    // gives the order of insertion.
    QStringList names() { return column(QStringLiteral("select Name from cm_Country order by id")); }

    std::unique_ptr<CountryDataSet> countries;
    std::unique_ptr<DataGrid> grid;
    std::unique_ptr<CountryEditDialog> dialog;
    qint64 peruId = 0;
    // Counts calls of the callback passed to the edit and copy routines.
    int notified = 0;
    bool stayedOpen = false;
};

TEST_F(EditFormDriverTest, EditWritesOnOkAndLeavesTheRowOnCancel)
{
    EXPECT_TRUE(edit([&] {
        typeName(QStringLiteral("Norge"));
        dialog->btnOK()->click();
    }));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Country"));
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(names(), QStringList({QStringLiteral("Norge"), QStringLiteral("Chile"), QStringLiteral("Peru")}));
    EXPECT_EQ(countries->data().state(), DataSet::State::Browse);
    // A confirmed edit notifies once; the count is taken before the second edit can add to it.
    EXPECT_EQ(notified, 1);

    EXPECT_FALSE(edit([&] {
        typeName(QStringLiteral("Nowhere"));
        dialog->btnCancel()->click();
    }));
    // The data set and the table are checked separately: the typed text must be gone from the
    // current row and must never have been written.
    EXPECT_EQ(countries->field("Name").asString(), QStringLiteral("Norge"));
    EXPECT_EQ(countries->data().state(), DataSet::State::Browse);
    EXPECT_EQ(names().first(), QStringLiteral("Norge"));
    // Cancelling a changed record asks nothing, and a successful OK reports nothing.
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(EditFormDriverTest, RefusedWriteKeepsTheDialogOpenWithTheInputAndOkAgainWritesOnce)
{
    // cm_Country.Name is NOT NULL: the database refuses the empty name.
    const bool confirmed = copy([&] {
        typeName(QString());
        dialog->btnOK()->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(boxes.texts().size(), 1);
        // The row is still being inserted after the refusal, so the next OK retries the same row
        // and does not start another.
        EXPECT_EQ(countries->data().state(), DataSet::State::Insert);
        typeName(QStringLiteral("Iceland"));
        dialog->btnOK()->click();
        dialog->btnOK()->click(); // a second press of a closed dialog does nothing
    });
    EXPECT_TRUE(confirmed);
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name = 'Iceland'")), 1);
    // Three countries from SetUp plus one copy: neither the refused attempt nor the extra press
    // left a row behind.
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 4);
    EXPECT_EQ(countries->field("Name").asString(), QStringLiteral("Iceland"));
    EXPECT_GT(countries->field("id").asInteger(), peruId);
}

TEST_F(EditFormDriverTest, DialogWithARequiredFieldEmptyNeverCloses)
{
    // The field itself is marked required here, and the message names it. The steps end with the
    // dialog still shown, so the fixture cancels it and edit() returns false.
    countries->field("Name").setRequired(true);
    EXPECT_FALSE(edit([&] {
        typeName(QString());
        dialog->btnOK()->click();
        EXPECT_TRUE(dialog->isVisible());
    }));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains(QStringLiteral("Name")));
    EXPECT_EQ(names().first(), QStringLiteral("Norway"));
}

TEST_F(EditFormDriverTest, UnchangedCopyAsksAndNoShowsTheDialogAgain)
{
    // Answers are used in order: No to the first question, Yes to the second.
    boxes.answerWith({mbNo, mbYes});
    int asked = 0;
    const bool confirmed = copy([&] {
        dialog->btnOK()->click(); // identical: No
        // Captured inside the modal loop, because the second OK asks again and raises the count.
        asked = int(boxes.texts().size());
        EXPECT_TRUE(dialog->isVisible());
        dialog->btnOK()->click(); // identical: Yes saves the duplicate
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name = 'Norway'")), 2);
    // Description carries Tag bit 1: not copied, and not compared either
    EXPECT_TRUE(countries->field("Description").isNull());
}

TEST_F(EditFormDriverTest, CancelledCopyLeavesTheGridOnTheCopiedRow)
{
    // Starting from the second row makes the check meaningful: landing on the first row after the
    // cancel would not pass for a return to the copied one.
    countries->data().next(); // Chile
    const qint64 chile = countries->field("id").asInteger();
    EXPECT_FALSE(copy([&] {
        typeName(QStringLiteral("Chile 2"));
        dialog->btnCancel()->click();
    }));
    EXPECT_EQ(countries->data().state(), DataSet::State::Browse);
    EXPECT_EQ(countries->field("id").asInteger(), chile);
    // The copy has to vanish from the loaded list as well as from the table.
    EXPECT_EQ(countries->data().recordCount(), 3);
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 3);
    EXPECT_EQ(notified, 2); // after the copy was made, and at the end
}

TEST_F(EditFormDriverTest, NoDialogOrANestedOneWarnsAndCleansUp)
{
    // With a null dialog both routines return false and show one message box each, and the copy
    // leaves no extra row behind.
    EXPECT_FALSE(EditWithEditForm(nullptr, QString(), grid.get(), [this] { ++notified; }, false));
    EXPECT_FALSE(CopyWithEditForm(nullptr, QString(), grid.get(), [this] { ++notified; }, false, true));
    EXPECT_EQ(countries->data().state(), DataSet::State::Browse);
    EXPECT_EQ(countries->data().recordCount(), 3);
    ASSERT_EQ(boxes.texts().size(), 2);
    // Callbacks still arrive without a dialog, three over the two calls, so a caller can refresh
    // its state even then.
    EXPECT_EQ(notified, 3);

    // Starts as true, so false can only come from the inner call. That call runs while the outer
    // dialog is modal; the outer one is then left open and cancelled by the fixture.
    bool nested = true;
    edit([&] { nested = EditWithEditForm(dialog.get(), QString(), grid.get(), {}, false); });
    EXPECT_FALSE(nested);
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("nested")));
}

TEST_F(EditFormDriverTest, DeleteOfSeveralRowsReportsWhatWentAndWhatWasRefused)
{
    selectRows({0, 1, 2});
    boxes.answerWith({mbYes});
    TGridDeleteReport report;
    EXPECT_TRUE(DeleteGridRecords(grid.get(), QStringLiteral("Delete the countries?"), &report));
    // Of 3 selected rows Norway and Chile go, while Peru is held by its city. One refusal does not
    // stop the others, and the report keeps the key of the refused row.
    EXPECT_EQ(report.Selected, 3);
    EXPECT_EQ(report.Deleted, 2);
    EXPECT_EQ(report.RefusedKeys, QVariantList({QVariant(peruId)}));
    EXPECT_EQ(names(), QStringList({QStringLiteral("Peru")}));
    EXPECT_EQ(countries->data().recordCount(), 1);
    // the question, the writer's refusal, and the summary
    ASSERT_EQ(boxes.texts().size(), 3);
    // The summary has to mention both numbers, 2 deleted and 3 selected.
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("2")));
    EXPECT_TRUE(boxes.texts().last().contains(QStringLiteral("3")));
}

TEST_F(EditFormDriverTest, DeleteAsksFirstAndNotAtAllOnAnEmptyGrid)
{
    EXPECT_FALSE(DeleteGridRecords(grid.get(), QStringLiteral("Delete?"))); // default answer No
    EXPECT_EQ(count(QStringLiteral("cm_Country")), 3);
    boxes.answerWith({mbYes});
    // No rows were selected explicitly, so the current row, Norway, is the one deleted.
    EXPECT_TRUE(DeleteGridRecords(grid.get(), QStringLiteral("Delete?")));
    EXPECT_EQ(names(), QStringList({QStringLiteral("Chile"), QStringLiteral("Peru")}));

    // Earlier questions are dropped so that the check below sees only boxes from the empty grid.
    // The filter matches no country.
    boxes.clear();
    CountryDataSet none(db(), QStringLiteral("Name = 'Atlantis'"));
    grid->setDataSet(&none.data());
    EXPECT_FALSE(DeleteGridRecords(grid.get(), QStringLiteral("Delete?")));
    EXPECT_TRUE(boxes.texts().isEmpty());
    // The data set in none dies at the end of this test, but the grid lives until TearDown, so it
    // is detached first.
    grid->setDataSet(nullptr);
}

TEST_F(EditFormDriverTest, ReadOnlyEditGreysEditorsAndDisablesButtonsButKeepsPagesUsable)
{
    // An editor inside a tab sheet shows that SetControlsEditable reaches through nested
    // containers and not just direct children.
    auto* pages = new TWebPageControl(dialog->pnlControls());
    auto* sheet = new TWebTabSheet(pages);
    auto* onPage = new QLineEdit(sheet);
    auto* check = new QCheckBox(dialog->pnlControls());
    auto* label = new TWebStyleLabel(dialog->pnlControls());
    SetControlsEditable(dialog->pnlControls(), false);
    for (QLineEdit* edit : {dialog->edtName, onPage}) {
        EXPECT_TRUE(edit->isReadOnly());
        // All three colour channels are equal, so the comparison does not depend on the byte order
        // of the converted value.
        EXPECT_EQ(colorToWin(edit->palette().color(QPalette::Base)), 0xE4E4E4);
    }
    EXPECT_FALSE(dialog->btnName->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    // In Qt a disabled parent disables its children, and a disabled page control could not switch
    // pages. Containers therefore stay enabled while the controls on them are locked.
    EXPECT_TRUE(pages->isEnabled());
    EXPECT_TRUE(sheet->isEnabled());
    EXPECT_TRUE(label->isEnabled());

    SetControlsEditable(dialog->pnlControls(), true);
    EXPECT_FALSE(onPage->isReadOnly());
    EXPECT_EQ(colorToWin(onPage->palette().color(QPalette::Base)), 0xFFFFFF);
    EXPECT_TRUE(dialog->btnName->isEnabled());

    // Preset to true so that false proves the steps ran and found OK disabled. They leave the
    // dialog open, and the fixture's Cancel makes edit() return false.
    bool okEnabled = true;
    EXPECT_FALSE(edit([&] { okEnabled = dialog->btnOK()->isEnabled(); }, true));
    EXPECT_FALSE(okEnabled);
}

TEST_F(EditFormDriverTest, SelectedValuesAreTypedAndIdListsTakeIntegersOnly)
{
    // Making row 1 current is enough to select it, which gives Chile alone.
    grid->view()->setCurrentIndex(grid->gridModel()->index(1, 0));
    EXPECT_EQ(GetSelectedValues(*grid, QStringLiteral("Name"), false), QVariantList({QStringLiteral("Chile")}));
    EXPECT_EQ(GetGridSelectedCount(grid.get()), 1);

    selectRows({0, 2});
    const QVariantList ids = GetSelectedValues(*grid, QStringLiteral("id"), false);
    // Rows 0 and 2 join row 1, which was already selected, so there are three ids. They keep their
    // 64-bit integer type instead of turning into text.
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids.last().typeId(), QMetaType::LongLong);
    // Three ids joined into one list have two commas between them.
    EXPECT_EQ(IntegerInList(ids).count(u','), 2);
    // Only Norway was added with a description. Passing false skips the two empty values and gives
    // 1; passing true keeps them and gives 3.
    EXPECT_EQ(GetSelectedValues(*grid, QStringLiteral("Description"), false).size(), 1);
    EXPECT_EQ(GetSelectedValues(*grid, QStringLiteral("Description"), true).size(), 3);
    // An element that is not an integer throws, so arbitrary text cannot end up in the joined
    // list.
    EXPECT_THROW(IntegerInList({QStringLiteral("1) or (1=1")}), Error);

    EXPECT_EQ(GetNodeValue(*grid, GetGridFirstSelectedNode(grid.get()), QStringLiteral("Name")),
              QVariant(QStringLiteral("Norway")));
    // Selected nodes are counted from 0, so index 2 is the third one, Peru.
    EXPECT_EQ(GetNodeKeyValue(*grid, GetGridSelectedNode(grid.get(), 2)), QVariant(peruId));
}

TEST_F(EditFormDriverTest, RefreshKeepsTheRowAndCopyComparesTheSameFields)
{
    countries->data().next();
    const qint64 chile = countries->field("id").asInteger();
    // Inserted past the data set, which therefore learns of Aruba only through the refresh. The
    // count rises from 3 to 4 while Chile stays current.
    db().execute(QStringLiteral("insert into cm_Country (Name) values ('Aruba')"));
    RefreshGridKeepPosition(grid.get());
    EXPECT_EQ(countries->data().recordCount(), 4);
    EXPECT_EQ(countries->field("id").asInteger(), chile);

    countries->data().first(); // Norway, Description "fjords" (Tag bit 1)
    QVariantList saved;
    // Puts the data set on a new copy and fills saved with the values RecordsEqual compares
    // against, so the two are equal until a compared field changes.
    CopyRecordAsNew(countries->data(), saved);
    EXPECT_TRUE(RecordsEqual(countries->data(), saved));
    countries->field("Name").setValue(QStringLiteral("Norway  "));
    EXPECT_TRUE(RecordsEqual(countries->data(), saved)); // blanks trimmed
    countries->field("Name").setValue(QStringLiteral("Sweden"));
    EXPECT_FALSE(RecordsEqual(countries->data(), saved));
    // Drops the unposted copy, so the test ends with no insert pending.
    countries->data().cancel();
}

TEST(GridRoutinesTest, RowColours)
{
    DataGrid grid;
    grid.setHighlightColor(QColor(10, 20, 30));
    grid.setHideSelectionColor(QColor(40, 50, 60));
    struct Case
    {
        const char* name;
        GridRowKind kind;
        int index;
        bool selected, gridFocused, enabled;
        QColor expected;
    };
    // A colour used nowhere else in the test: finding it afterwards means GetGridRowColor left the
    // caller's colour alone.
    const QColor given(1, 2, 3);
    // The cases also fix the precedence. Index 0 is shaded only for data rows, not for group rows;
    // selection replaces the plain colour and depends on focus; and the last row, selected and
    // focused, still turns grey because a disabled grid outranks both.
    const Case cases[] = {
        {"even data row", GridRowKind::Data, 0, false, false, true, colorFromWin(0xF2F2F2)},
        {"odd data row", GridRowKind::Data, 1, false, false, true, given},
        {"group row", GridRowKind::Group, 0, false, false, true, given},
        {"selected, grid focused", GridRowKind::Data, 0, true, true, true, QColor(10, 20, 30)},
        {"selected, no focus", GridRowKind::Data, 1, true, false, true, QColor(40, 50, 60)},
        {"disabled grid", GridRowKind::Data, 1, true, true, false, colorFromWin(0xE4E4E4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridCellStyle cell;
        cell.rowKind = c.kind;
        cell.indexInParent = c.index;
        cell.selected = c.selected;
        cell.gridHasFocus = c.gridFocused;
        cell.gridEnabled = c.enabled;
        QColor color = given;
        GetGridRowColor(grid, cell, color);
        EXPECT_EQ(color, c.expected);
    }
}

TEST(GridRoutinesTest, PickEditsAndShortcuts)
{
    QComboBox pick;
    pick.setEditable(true);
    pick.addItem(QStringLiteral("Low"), 3);
    pick.addItem(QStringLiteral("High"), 7);
    // A combo box makes its first added item current, so the selection is cleared to test the
    // empty state, which reads as -1.
    pick.setCurrentIndex(-1);
    EXPECT_EQ(GetPickEditValue(&pick), -1);
    EXPECT_TRUE(SetPickEditValue(&pick, 7));
    EXPECT_EQ(GetPickEditValue(&pick), 7);
    // No item carries 5. The call reports failure and also clears the earlier choice of 7,
    // including the text in the editable box.
    EXPECT_FALSE(SetPickEditValue(&pick, 5));
    EXPECT_EQ(GetPickEditValue(&pick), -1);
    EXPECT_TRUE(pick.currentText().isEmpty());

    QMenu root;
    QMenu* sub = root.addMenu(QStringLiteral("Sub"));
    int fired = 0;
    QAction* a = root.addAction(QStringLiteral("A"));
    QAction* b = sub->addAction(QStringLiteral("B"));
    QAction* other = sub->addAction(QStringLiteral("C"));
    a->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    b->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    other->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    for (QAction* action : {a, b, other})
        QObject::connect(action, &QAction::triggered, [&fired] { ++fired; });
    // The search starts at the root menu and goes into submenus. A and B share Ctrl+N on two
    // levels and both fire; C has another shortcut and does not, hence 2.
    ExecuteShortCut(QKeySequence(QStringLiteral("Ctrl+N")), root.menuAction());
    EXPECT_EQ(fired, 2);
}

TEST(GridRoutinesTest, TreeExpandsWhollyWhenItFitsElseToTheDepth)
{
    // 1 root; 2 and 3 under 1; 4 under 2; 5..8 roots
    std::unique_ptr<MemTable> ds = makeCompanyTree();
    TreeList tree;
    tree.setColumns(companyColumns());
    tree.setDataSet(ds.get());
    const auto rowOf = [&tree](int id) { return tree.model()->rowOfKey(id); };
    tree.resize(400, 60); // room for two rows
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Each half starts fully collapsed, so an expanded node can only come from the ExpandTreeList
    // call that follows.
    tree.fullCollapse();
    // The eight rows do not fit into this height, so the depth limit of 1 applies: node 1 opens
    // and node 2 below it stays closed.
    ExpandTreeList(&tree, 1);
    EXPECT_TRUE(tree.isExpanded(rowOf(1)));
    EXPECT_FALSE(tree.isExpanded(rowOf(2)));

    tree.fullCollapse();
    // Now all eight rows fit, so the same depth argument no longer limits anything and node 2
    // opens too.
    tree.resize(400, 600);
    ExpandTreeList(&tree, 1);
    EXPECT_TRUE(tree.isExpanded(rowOf(2)));
}

TEST(GridRoutinesTest, ListKeysDeleteOnlyWhenAllowedSelectAllAndRefresh)
{
    std::unique_ptr<MemTable> ds = makeCompanyTree();
    QWidget owner;
    // The tree belongs to owner, which deletes it. The table is declared before owner and so
    // outlives the tree that reads it.
    auto* tree = new TreeList(&owner);
    tree->setMultiSelect(true);
    tree->setColumns(companyColumns());
    tree->setDataSet(ds.get());
    bool mayDelete = false;
    int deleted = 0;
    int refreshed = 0;
    // The permission is a callback, asked when Delete is pressed. Changing mayDelete later
    // therefore takes effect without installing the keys again.
    InstallListKeys(*tree, owner, [&] { return mayDelete; }, [&] { ++deleted; }, [&] { ++refreshed; });
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QTest::keyClick(tree->view(), Qt::Key_Delete);
    EXPECT_EQ(deleted, 0);
    mayDelete = true;
    QTest::keyClick(tree->view(), Qt::Key_Delete);
    EXPECT_EQ(deleted, 1);
    QTest::keyClick(tree->view(), Qt::Key_F5);
    EXPECT_EQ(refreshed, 1);
    QTest::keyClick(tree->view(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A can select more than one row only because multi-select was turned on above.
    EXPECT_GT(tree->selectedCount(), 1);
}

} // namespace
} // namespace vcrm::test
