// A company's interest in a product group that another user deletes while
// the interest dialog waits: the group is a value the user chose, not the
// record the interest belongs to.
#include "framework/EditDialogFixture.h"

#include "core/MessageBoxRecorder.h"

#include "customers/TfmInterest.h"
#include "customers/TfrmInterestFrameEdit.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"
#include "sales/TdmSales.h"
#include "shell/ProgramBody.h"
#include "support/ViewCells.h"

#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace vcrm::test {
namespace {

class InterestGroupGone : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        login(5, true);
        InstallProgramHandlers(); // a refusal is said in the program's message box
    }
    void TearDown() override
    {
        setDataErrorHandler(nullptr);
        RightsFixture::TearDown();
    }
    MessageBoxRecorder boxes;
};

// The user clicks the group in the tree, another user deletes it, OK: he is
// told the chosen group is gone, nothing is stored, and the dialog stays
// open; he clicks another group and OK stores the interest with it.
TEST_F(InterestGroupGone, AGroupAnotherUserDeletedIsSaidAndAnotherCanBeChosen)
{
    TdmSales sales;
    dmSales = &sales;
    struct Restore
    {
        ~Restore() { dmSales = nullptr; }
    } restore;
    exec("insert into cm_ProductGroup (id, Name, IsRoot) values (900, 'Machines', 1)");
    exec("insert into cm_ProductGroup (id, Name, IsRoot) values (901, 'Tools', 1)");
    const QString chosenGone =
        TranslateText(QStringLiteral("msgChosenValueDeletedMeanwhile")).section(QStringLiteral("%1"), 0, 0);
    TfmInterest page;
    page.SetLinkTable(QStringLiteral("cm_CompanyProductInterest"));
    page.ShowRecord(true, 100);
    bool leftOpen = false;
    QStringList said;
    bool openAfterGone = false;
    QTimer::singleShot(0, &page, [&] {
        TfrmInterestFrameEdit& dialog = *page.EditForm();
        actOnModal(
            dialog,
            [&] {
                TreeList* tree = dialog.tlProductGroup();
                const auto clickGroup = [&](const char* name) {
                    const QModelIndex cell = cellShowing(*tree->view(), QLatin1String(name));
                    ASSERT_TRUE(cell.isValid()) << name;
                    QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, {},
                                      tree->view()->visualRect(cell).center());
                };
                clickGroup("Machines");
                exec("delete from cm_ProductGroup where id = 900");
                QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
                said = boxes.texts();
                openAfterGone = dialog.isVisible();
                EXPECT_EQ(count(QStringLiteral("cm_CompanyProductInterest")), 0);
                if (!openAfterGone)
                    return;
                clickGroup("Tools");
                QTest::mouseClick(dialog.btnOK(), Qt::LeftButton);
            },
            [&] {
                leftOpen = true;
                dialog.hide();
            });
    });
    page.btnNewClick();
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_TRUE(said.first().startsWith(chosenGone)) << said.first().toUtf8().constData();
    EXPECT_TRUE(openAfterGone) << "the dialog closed as if the company were gone";
    EXPECT_FALSE(leftOpen);
    QSqlQuery stored(db().database());
    ASSERT_TRUE(stored.exec(QStringLiteral("select ProductGroup_id from cm_CompanyProductInterest")));
    ASSERT_TRUE(stored.next()) << "nothing stored once another group was chosen";
    EXPECT_EQ(stored.value(0).toLongLong(), 901);
}

} // namespace
} // namespace vcrm::test
