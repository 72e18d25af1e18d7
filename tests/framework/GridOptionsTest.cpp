/*
 * Tests a dialog that shows a grid's group panel and footer as check boxes and exports the grid to
 * a file, and then how a grid's simple mode is kept when another instance stores it meanwhile. The
 * dialog gets its grid through SetGrid and leaves choosing and opening a file to callbacks, which
 * the fixture replaces with ones that record their arguments. The last test needs no dialog: it
 * restores and stores grid layouts against a registry file in a temporary folder.
 */
#include "EditDialogFixture.h"

#include "core/TStorage.h"
#include "forms/TfrmGridOptions.h"
#include "framework/templates/SectionTemplateTools.h"
#include "platform/store/Registry.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vcrm::test {
namespace {

class GridOptionsTest : public EditDialogFixture
{
protected:
    void SetUp() override
    {
        EditDialogFixture::SetUp();
        countries = std::make_unique<CountryDataSet>(db());
        countries->add(QStringLiteral("Norway"));
        countries->add(QStringLiteral("Chile"));
        GridColumn name;
        name.fieldName = QStringLiteral("Name");
        grid.addColumn(name);
        grid.setDataSet(&countries->data());
        // Stands in for the file dialog: it notes the proposed name and returns whatever the test
        // put into chosenFile.
        options.SetFileNameAsker([this](QWidget*, const QString& proposed) {
            proposedNames << proposed;
            return chosenFile;
        });
        options.SetFileOpener([this](const QString& file) { opened << file; });
    }
    void TearDown() override
    {
        // The grid is a member and outlives the data set released in the next step, so it is
        // detached first.
        grid.setDataSet(nullptr);
        countries.reset();
        EditDialogFixture::TearDown();
    }
    void setExportRight(int value)
    {
        exec(QStringLiteral("update cm_SysInfo set IntValue = %1 where Code = 'UserCanExportGrid'").arg(value));
    }

    std::unique_ptr<CountryDataSet> countries;
    DataGrid grid;
    TfrmGridOptions options;
    QString chosenFile;
    QStringList proposedNames;
    QStringList opened;
    QTemporaryDir folder;
};

TEST_F(GridOptionsTest, WithoutAGridNothingCanBeChanged)
{
    // These start as true, so the expected false can only come from a lambda that really ran.
    bool groupEnabled = true, summaryEnabled = true, okEnabled = true;
    driveModal(options, [&] {
        groupEnabled = options.cbGroupPanel()->isEnabled();
        summaryEnabled = options.cbSummaryPanel()->isEnabled();
        okEnabled = options.btnOK()->isEnabled();
    });
    EXPECT_FALSE(groupEnabled);
    EXPECT_FALSE(summaryEnabled);
    EXPECT_FALSE(okEnabled);
}

TEST_F(GridOptionsTest, CheckBoxesShowTheGridAndOkAppliesThem)
{
    // The two panels get opposite states, so check boxes that were mixed up would be noticed.
    grid.setGroupPanelVisible(true);
    grid.setFooterVisible(false);
    options.SetGrid(&grid);
    bool shownGroup = false, shownSummary = true;
    const ModalRun run = driveModal(options, [&] {
        shownGroup = options.cbGroupPanel()->isChecked();
        shownSummary = options.cbSummaryPanel()->isChecked();
        options.cbGroupPanel()->setChecked(false);
        options.cbSummaryPanel()->setChecked(true);
        options.btnOK()->click();
    });
    EXPECT_TRUE(shownGroup);
    EXPECT_FALSE(shownSummary);
    EXPECT_EQ(run.result, ModalResult::mrOk);
    EXPECT_FALSE(grid.isGroupPanelVisible());
    EXPECT_TRUE(grid.isFooterVisible());
    // One check box governs both the footer and the group footers.
    EXPECT_TRUE(grid.groupFootersVisible());

    // Cancel changes nothing
    driveModal(options, [&] {
        // The footer is visible after the first run, so an unchecked box that took effect in spite
        // of Cancel would show.
        options.cbSummaryPanel()->setChecked(false);
        options.btnCancel()->click();
    });
    EXPECT_TRUE(grid.isFooterVisible());
}

TEST_F(GridOptionsTest, ExportNeedsTheRightAndWritesTheChosenKind)
{
    options.SetGrid(&grid);
    options.SetExportFileName(QStringLiteral("Countries.xls"));
    // The right stays at 0 for the whole test, so the exports further down succeed only because an
    // administrator is logged in.
    setExportRight(0);
    options.btnExportClick();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(proposedNames.isEmpty()); // only the warning

    login(5, true); // administrators always may
    struct Case
    {
        const char* name;
        QString file;
        bool written;
    };
    // The file's extension decides the kind and its case does not matter: c.XLSX is written like
    // a.xlsx, while d.txt is refused.
    const Case cases[] = {
        {"excel", folder.filePath(QStringLiteral("a.xlsx")), true},
        {"web page", folder.filePath(QStringLiteral("b.html")), true},
        {"capitals", folder.filePath(QStringLiteral("c.XLSX")), true},
        {"text file", folder.filePath(QStringLiteral("d.txt")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        opened.clear();
        chosenFile = c.file;
        // With Yes as the answer a written file is passed to the opener. The refused text file
        // shows one box as well, but nothing is written or opened.
        boxes.answerWith({mbYes});
        options.btnExportClick();
        EXPECT_EQ(QFileInfo::exists(c.file), c.written);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_EQ(opened, c.written ? QStringList({c.file}) : QStringList());
    }
    // the proposed name lost its extension: the dialog adds the chosen one
    EXPECT_EQ(proposedNames.first(), QStringLiteral("Countries"));
    // Reads the page back to make sure that the grid's rows are in it and not just that a file
    // exists.
    QFile page(folder.filePath(QStringLiteral("b.html")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("Chile"));
}

} // namespace
} // namespace vcrm::test

namespace {

// A list left in the mode it came in, where none was stored, keeps the mode
// another instance stored meanwhile; one switched here stores its own.
TEST(ListModeMeanwhile, AModeLeftAsItCameKeepsTheOneStoredMeanwhile)
{
    QTemporaryDir dir;
    // Keeps the test's keys in a file of its own, away from the default registry file.
    vcrm::Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
    const QString name = QStringLiteral("ListModeMeanwhile");
    // Must be the key under which the layout functions keep this name, or the test would look at a
    // different entry.
    const QString key = vcrm::TStorage::defaultRoot() + u'\\' + name;
    // Writes through a separate Registry object, as another running instance would.
    const auto storeElsewhere = [&](bool simple) {
        vcrm::Registry other;
        ASSERT_TRUE(other.openKey(key, true));
        other.writeBool(QStringLiteral("SimpleMode"), simple);
        other.closeKey();
    };
    // False stands both for a key that cannot be opened and for a stored false.
    const auto stored = [&] {
        vcrm::Registry registry;
        return registry.openKey(key, false) && registry.readBool(QStringLiteral("SimpleMode"));
    };
    {
        vcrm::DataGrid grid;
        vcrm::RestoreGridLayout(grid, name);
        ASSERT_FALSE(grid.isSimpleMode());
        // Nothing was stored when the grid was restored, and its mode is not touched afterwards.
        // Storing the layout must therefore leave this true alone.
        storeElsewhere(true);
        vcrm::StoreGridLayout(grid, name);
        EXPECT_TRUE(stored()) << "the other instance's mode written over";
    }
    {
        vcrm::DataGrid grid;
        // Builds on the true left by the block above, so the order of the two blocks matters. Here
        // the mode is switched after restoring, and the new false must be stored.
        vcrm::RestoreGridLayout(grid, name);
        ASSERT_TRUE(grid.isSimpleMode());
        grid.setSimpleMode(false);
        vcrm::StoreGridLayout(grid, name);
        EXPECT_FALSE(stored()) << "the mode switched here not stored";
    }
    // The temporary folder goes with this test, so the default must no longer name a file in it.
    vcrm::Registry::setDefaultFileName(QString());
}

} // namespace
