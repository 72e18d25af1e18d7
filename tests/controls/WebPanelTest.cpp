/*
 * Checks how TWebPanel folds to its caption bar and unfolds again, and how its open state and
 * height pass from one panel to the next through the registry. The storage tests configure a
 * panel, let loaded() read the stored values, destroy the panel so that it writes its state, and
 * then look at what the registry holds. A value written with the fixture's store() while a panel
 * is alive plays the part of a second program instance. GoogleTest builds a new fixture for each
 * test, so no stored state leaks from one test to another.
 */
#include "controls/TWebFlatPanel.h"
#include "controls/TWebPanel.h"
#include "core/TStorage.h"
#include "platform/store/Registry.h"
#include "support/MouseDrag.h"

#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vcrm {
namespace {

class WebPanel : public ::testing::Test
{
protected:
    // Each test gets a registry file of its own.
    // The panels keep their state through the store the application installs.
    void SetUp() override
    {
        Registry::setDefaultFileName(m_dir.filePath(QStringLiteral("registry.ini")));
        TStorage::installWebPanelStateStore();
    }
    void TearDown() override
    {
        // Both settings outlive the fixture, so they are reset here. Panels local to a test body
        // are destroyed before TearDown, so their last write still finds the store installed.
        setWebPanelStateStore(nullptr);
        Registry::setDefaultFileName(QString());
    }

    QString key = QStringLiteral("\\Software\\Vantorell\\Q&R\\Contacts\\Filters");

    // Gives nullopt when the key or the value is missing, so a test can tell "never stored" from a
    // stored 0. Passing false to openKey keeps the lookup from creating the key, which the
    // keyExists check in a later test relies on.
    std::optional<int> stored(const QString& name) const
    {
        Registry registry;
        if (!registry.openKey(key, false) || !registry.valueExists(name))
            return std::nullopt;
        return registry.readInteger(name);
    }

    // Passes true to openKey because a test may write before any panel has created the key.
    void store(const QString& name, int value) const
    {
        Registry registry;
        registry.openKey(key, true);
        registry.writeInteger(name, value);
    }

    // The panel comes back before loaded() is called, so a test can still connect signals or seed
    // values. The height of 200 is what a panel keeps when no usable height is stored.
    std::unique_ptr<TWebPanel> storedPanel(TAlign align = ControlTypes::alNone)
    {
        auto panel = std::make_unique<TWebPanel>();
        panel->setAlign(align);
        panel->setStoreToRegistry(true);
        panel->setRegistryPath(key);
        panel->resize(150, 200);
        return panel;
    }

private:
    // Deleted with its contents when the fixture goes, after TearDown has pointed Registry
    // elsewhere.
    QTemporaryDir m_dir;
};

TEST_F(WebPanel, FoldsToItsCaptionBarAndUnfoldsToItsLastHeight)
{
    TWebPanel panel;
    QSignalSpy changes(&panel, &TWebPanel::changeOpenState);
    panel.resize(150, 120);
    panel.loaded();
    EXPECT_EQ(panel.openHeight(), 120);
    EXPECT_EQ(panel.chevronPicture(), QStringLiteral("WSCLOSE"));

    panel.toggle();
    EXPECT_FALSE(panel.opened());
    EXPECT_EQ(panel.height(), 20); // 18 + 2 x border 1
    EXPECT_EQ(panel.chevronPicture(), QStringLiteral("WSOPEN"));

    panel.resize(150, 90); // a folded panel snaps back
    EXPECT_EQ(panel.height(), 20);
    EXPECT_EQ(panel.openHeight(), 120);

    panel.toggle();
    EXPECT_EQ(panel.height(), 120);
    panel.resize(150, 140); // an open panel remembers the new height
    EXPECT_EQ(panel.openHeight(), 140);
    // One signal for each toggle; the resizes in between emit none.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(WebPanel, ClickingTheCaptionBarToggles)
{
    TWebPanel panel;
    panel.resize(150, 100);
    panel.show();
    QTest::mouseClick(panel.captionBar(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(panel.opened());
    QTest::mouseClick(panel.captionBar(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(panel.opened());
}

// The panel is folded first, so setCanClose(false) has to reopen it. After that both
// setOpened(false) and toggle() are refused.
TEST_F(WebPanel, PanelThatCannotCloseStaysOpenWithoutChevron)
{
    TWebPanel panel;
    panel.resize(150, 100);
    panel.setOpened(false);
    panel.setCanClose(false);
    EXPECT_TRUE(panel.opened());
    EXPECT_FALSE(panel.isChevronShown());
    EXPECT_EQ(panel.captionCursor(), 0);
    panel.setOpened(false);
    EXPECT_TRUE(panel.opened());
    panel.toggle();
    EXPECT_TRUE(panel.opened());
}

TEST_F(WebPanel, OpenStateAndHeightSurviveThroughTheRegistry)
{
    int dragged = 0;
    {
        // the user drags the handle above the panel in its splitter
        QSplitter splitter(Qt::Vertical);
        splitter.resize(150, 400);
        splitter.addWidget(new QWidget);
        // The splitter takes ownership through addWidget, so the unique_ptr has to let go. The
        // panel is then destroyed, and its state written, together with the splitter at the end of
        // the block.
        TWebPanel* panel = storedPanel().release();
        panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        splitter.addWidget(panel);
        panel->loaded();
        splitter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
        ASSERT_TRUE(test::dragSplitterHandle(&splitter, 1, -30));
        // Read before folding, because the folded height is 20. The value is measured, not
        // computed as start plus 30, since the splitter decides the final sizes.
        dragged = panel->height();
        panel->setOpened(false);
    }
    EXPECT_EQ(stored(QStringLiteral("Opened")), 0);
    EXPECT_EQ(stored(QStringLiteral("OpenHeight")), dragged);

    auto panel = storedPanel();
    // Starts as false so that the check below also fails if the created signal is never emitted.
    bool openedWhenCreated = false;
    QObject::connect(panel.get(), &TWebPanel::created, [&] { openedWhenCreated = panel->opened(); });
    panel->loaded();
    EXPECT_TRUE(openedWhenCreated); // OnCreate runs before the registry is read
    EXPECT_FALSE(panel->opened());
    EXPECT_EQ(panel->height(), 20);
    panel->toggle();
    EXPECT_EQ(panel->height(), dragged);
}

// The height the layout alone gave an open panel differs by a few pixels
// from run to run: it is not stored over the one another instance stored.
TEST_F(WebPanel, AHeightTheLayoutGaveIsNotStored)
{
    // The panel loads 120, is resized to 123 without a splitter drag and is then folded. The fold
    // is stored, but OpenHeight stays 120.
    store(QStringLiteral("OpenHeight"), 120);
    {
        auto panel = storedPanel();
        panel->loaded();
        panel->resize(150, 123);
        panel->setOpened(false);
    }
    EXPECT_EQ(stored(QStringLiteral("Opened")), 0);
    EXPECT_EQ(stored(QStringLiteral("OpenHeight")), 120);
}

// Another instance of the program folds the panel while this one has it open
// as it came (no state stored yet): left so, this one keeps the fold; opened
// or folded here, its own state is stored.
TEST_F(WebPanel, AnOpenStateLeftAsItCameKeepsTheOneStoredMeanwhile)
{
    {
        // Nothing is stored yet, so the panel comes up open. It is never toggled, so its
        // destruction must leave the 0 written meanwhile.
        auto panel = storedPanel();
        panel->loaded();
        store(QStringLiteral("Opened"), 0);
    }
    EXPECT_EQ(stored(QStringLiteral("Opened")), 0);

    {
        auto panel = storedPanel();
        panel->loaded();
        ASSERT_FALSE(panel->opened());
        // The panel came folded. Two clicks open it and fold it again, which ends in the state it
        // came with, so the 1 from the other instance must survive.
        store(QStringLiteral("Opened"), 1);
        panel->show();
        QTest::mouseClick(panel->captionBar(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(panel->captionBar(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    EXPECT_EQ(stored(QStringLiteral("Opened")), 1) << "folded again as it came";

    {
        auto panel = storedPanel();
        panel->loaded();
        // This panel loaded the 1 left by the block above, so the blocks depend on their order.
        // Three clicks end folded, which differs from how it came, so its 0 replaces the 1 written
        // last.
        store(QStringLiteral("Opened"), 0);
        panel->show();
        ASSERT_TRUE(panel->opened());
        QTest::mouseClick(panel->captionBar(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(panel->captionBar(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(panel->captionBar(), Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_FALSE(panel->opened());
        store(QStringLiteral("Opened"), 1);
    }
    EXPECT_EQ(stored(QStringLiteral("Opened")), 0) << "folded here";
}

// A stored 5 is below the folded height and becomes 20. With alClient the stored 77 is ignored and
// openHeight stays at the 200 from storedPanel, while the stored fold still applies.
TEST_F(WebPanel, StoredHeightIsRaisedToTheFoldedHeightAndIgnoredWhenClientAligned)
{
    store(QStringLiteral("OpenHeight"), 5);
    store(QStringLiteral("Opened"), 1);
    {
        auto panel = storedPanel();
        panel->loaded();
        EXPECT_EQ(panel->openHeight(), 20);
        EXPECT_EQ(panel->height(), 20);
    }
    store(QStringLiteral("OpenHeight"), 77);
    store(QStringLiteral("Opened"), 0);
    auto panel = storedPanel(ControlTypes::alClient);
    panel->loaded();
    EXPECT_FALSE(panel->opened());
    EXPECT_EQ(panel->openHeight(), 200);
}

// OpenHeight holds text, so the panel falls back to its own height of 200. The bad value must not
// stop Opened from being read from the same key.
TEST_F(WebPanel, StoredValueOfAnotherTypeCountsAsMissing)
{
    {
        Registry registry;
        registry.openKey(key, true);
        registry.writeString(QStringLiteral("OpenHeight"), QStringLiteral("tall"));
        registry.writeInteger(QStringLiteral("Opened"), 0);
    }
    auto panel = storedPanel();
    EXPECT_NO_THROW(panel->loaded());
    EXPECT_FALSE(panel->opened());
    panel->toggle();
    EXPECT_EQ(panel->openHeight(), 200);
}

// The path is set but storing is not switched on. Folding gives the panel a change it could write,
// and the last check shows that not even an empty key is created.
TEST_F(WebPanel, PanelWithoutStoreToRegistryNeverTouchesIt)
{
    {
        TWebPanel panel;
        panel.setRegistryPath(key);
        panel.loaded();
        panel.setOpened(false);
    }
    EXPECT_FALSE(stored(QStringLiteral("Opened")));
    EXPECT_FALSE(stored(QStringLiteral("OpenHeight")));
    EXPECT_FALSE(Registry().keyExists(key));
}

TEST_F(WebPanel, CaptionPropertiesReachTheCaptionBar)
{
    TWebPanel panel;
    panel.setCaptionColor(0x123456);
    panel.setCaptionAligment(ControlTypes::taCenter);
    EXPECT_EQ(panel.captionBar()->color(), 0x123456);
    EXPECT_EQ(panel.captionBar()->alignment(), ControlTypes::taCenter);
    EXPECT_EQ(panel.captionBar()->objectName(), QStringLiteral("Caption"));
    // setProperty finds the property by its name at run time and returns true only for a declared
    // property that accepts the value. Renaming CaptionAligment would therefore still compile and
    // fail here.
    EXPECT_TRUE(panel.setProperty("CaptionAligment", QStringLiteral("taRightJustify")));
    EXPECT_EQ(panel.captionAligment(), ControlTypes::taRightJustify);
}

} // namespace
} // namespace vcrm
