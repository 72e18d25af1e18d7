// The extra panel's frames: closing postponed while busy, the message strip,
// and the list of changed files offered for storing back.
#include "core/CoreDataFixture.h"
#include "core/MessageBoxRecorder.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "framework/templates/TMessageStrip.h"
#include "framework/templates/TfmExtraFile.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vcrm::test {
namespace {

class PlainExtra : public TfmExtraTemplate
{
public:
    // A base class constructor cannot reach this override, so the caption is set here, where the
    // call resolves to PlainExtra.
    explicit PlainExtra(TWebTabSheet* sheet) : TfmExtraTemplate(sheet) { UpdateTab(); }
    void UpdateControls() override { ++updates; }
    void UpdateTab() override { SetTabCaption(QStringLiteral("Call")); }
    int updates = 0;
};

class ExtraFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadProgramDictionary(); // the warnings read as the user reads them
        // The host callbacks are static and capture this fixture, so TearDown has to replace them
        // with empty ones. The first reports whether the panel should show, the second which frame
        // has closed.
        TfmExtraTemplate::SetHost({[this](bool visible) { panelShown = visible; },
                                   [this](TfmExtraTemplate* frame) { closed << frame; }});
    }
    void TearDown() override
    {
        TfmExtraTemplate::SetHost({});
        // The test's saver and saved handler capture its local variables by reference and would
        // dangle once it has ended.
        TfmExtraFile::SetFileSaver({});
        TfmExtraFile::SetFilesSavedHandler({});
    }
    TWebPageControl pages;
    bool panelShown = false;
    QList<TfmExtraTemplate*> closed;
};

TEST_F(ExtraFrameTest, CloseWaitsForTheLastUnlock)
{
    PlainExtra frame(new TWebTabSheet(&pages));
    EXPECT_EQ(frame.Sheet()->caption(), QStringLiteral("Call"));
    frame.Unlock(); // without a lock: stays at 0
    EXPECT_EQ(frame.LockCount(), 0);
    frame.Lock();
    frame.Lock();
    // Two locks are held, so closing is only noted. The first Unlock brings the count to 1 and
    // nothing happens; the second brings it to 0 and the host hears of the frame exactly once.
    frame.Close();
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(frame.ClosePending());
    frame.Unlock();
    EXPECT_TRUE(closed.isEmpty());
    frame.Unlock();
    EXPECT_EQ(closed, QList<TfmExtraTemplate*>{&frame});
    EXPECT_FALSE(frame.ClosePending());
}

TEST_F(ExtraFrameTest, MessageStripAndTabVisibility)
{
    PlainExtra frame(new TWebTabSheet(&pages));
    EXPECT_TRUE(frame.pnlMessage()->isHidden());
    frame.SetMessageType(1);
    frame.SetMessageText(QStringLiteral("Line busy"));
    EXPECT_FALSE(frame.pnlMessage()->isHidden());
    EXPECT_FALSE(frame.imgMessage()->pixmap().isNull());
    frame.SetMessageType(0);
    EXPECT_TRUE(frame.pnlMessage()->isHidden());
    EXPECT_TRUE(frame.imgMessage()->pixmap().isNull());

    frame.SetTabVisible(true);
    EXPECT_TRUE(panelShown);
    // Showing the tab refreshes the controls once; neither the constructor nor the message calls
    // above had done so.
    EXPECT_EQ(frame.updates, 1);
    EXPECT_EQ(pages.activePage(), frame.Sheet());
    frame.SetTabVisible(false);
    EXPECT_FALSE(panelShown);
}

TEST_F(ExtraFrameTest, ChangedFilesAreListedOnceAndStoredOrKept)
{
    PlainExtra other(new TWebTabSheet(&pages));
    TfmExtraFile files(new TWebTabSheet(&pages));
    EXPECT_EQ(files.Sheet()->caption(), TranslateText(QStringLiteral("Changed files")));
    EXPECT_FALSE(files.btnSave()->isEnabled());
    files.SetTabVisible(true);
    files.AddFile(QStringLiteral("/tmp/a.doc"), QStringLiteral("a.doc"), 1, QStringLiteral("cm_CompanyFile"), 11);
    files.AddFile(QStringLiteral("/tmp/b.doc"), QStringLiteral("b.doc"), 2, QStringLiteral("cm_CompanyFile"), 12);
    // The same file as the first entry, so the count stays at 2.
    files.AddFile(QStringLiteral("/tmp/a.doc"), QStringLiteral("a.doc"), 1, QStringLiteral("cm_CompanyFile"), 11);
    EXPECT_EQ(files.FileCount(), 2);
    // the first entry was selected as it came; later ones wait for the user
    EXPECT_EQ(files.LbFiles()->selectedItems().size(), 1);
    EXPECT_TRUE(files.btnSave()->isEnabled());

    // b cannot be stored: it stays with a warning, a is stored
    QStringList stored;
    int reloads = 0;
    // The saver gets the values in another order than AddFile: for a.doc the fifth argument, 11,
    // arrives as id and the third, 1, as record.
    TfmExtraFile::SetFileSaver([&](const QString& path, qint64 id, const QString& table, qint64 record) {
        if (path.endsWith(QLatin1String("b.doc")))
            throw Error(QStringLiteral("locked"));
        stored << QStringLiteral("%1 %2 %3 %4").arg(path).arg(id).arg(table).arg(record);
    });
    TfmExtraFile::SetFilesSavedHandler([&] { ++reloads; });
    // Has to exist before the click, as it collects the warning that the failed file raises.
    MessageBoxRecorder boxes;
    files.btnSaveAll()->click();
    EXPECT_EQ(stored, QStringList{"/tmp/a.doc 11 cm_CompanyFile 1"});
    // The handler runs once for the click, although one of the two files failed.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(files.FileCount(), 1);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).contains(QStringLiteral("/tmp/b.doc")));
    EXPECT_TRUE(boxes.texts().at(0).contains(QStringLiteral("locked")));
    // The file that failed is still listed, so the panel stays open.
    EXPECT_TRUE(panelShown);

    // dropping the last entry hides the tab; the other tab keeps the panel...
    other.SetTabVisible(true);
    files.SetTabVisible(true);
    // Drops b.doc, the one entry left after the failed save. The panel stays because the other tab
    // is still visible; it goes when the last visible tab does.
    files.btnDontSaveAll()->click();
    EXPECT_EQ(files.FileCount(), 0);
    EXPECT_FALSE(files.Sheet()->tabVisible());
    EXPECT_TRUE(panelShown);
    EXPECT_FALSE(files.btnSave()->isEnabled());
    // ...and without it the panel goes too
    other.SetTabVisible(false);
    EXPECT_FALSE(panelShown);
}

} // namespace
} // namespace vcrm::test
