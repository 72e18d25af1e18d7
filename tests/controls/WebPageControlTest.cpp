/*
 * Tests the tabbed page control through its public calls and through simulated keys, clicks and
 * painting. A shared fixture builds a control of known size with fixed tab widths, and the tests
 * add sheets that register themselves with it and then check the active page, the tab strip's
 * layout and the signals. Page changes run through a handler that may refuse them, then the hide
 * and show signals and the change signal; several tests remove or hide pages in the middle of
 * this. Scrolling of the strip is checked by tab indexes and arrow positions. The painting tests
 * grab the control into an image and compare exact pixel colours.
 */
#include "controls/TWebPageControl.h"

#include "controls/TImageList.h"
#include "controls/TWebPageControlButtons.h"
#include "controls/TWebTabSheet.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace vcrm {
namespace {

// Both loops include the last row and column, because QRect's right and bottom name the last pixel
// inside it. An empty rectangle counts 0. Only exact matches count, so blended edge pixels of text
// are left out.
int countPixels(const QImage& image, const QRect& r, const QColor& color)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == color)
                ++n;
    return n;
}

// A control 300 wide with fixed 60-pixel tabs, so the layout does not depend
// on the fonts of the machine.
class PageControlTest : public ::testing::Test
{
protected:
    // The numbers in the tests follow from this size: five 60-pixel tabs would fill the 300 pixels
    // exactly, with no space for margins or scroll arrows.
    void SetUp() override
    {
        pc = std::make_unique<TWebPageControl>();
        pc->resize(300, 200);
        pc->setTabWidth(60);
    }

    // Each sheet adds itself to the control given to its constructor. The captions start at Page 0
    // on every call, so they match the indexes only when a test calls this once.
    void addPages(int count)
    {
        for (int i = 0; i < count; ++i)
            sheets.push_back(new TWebTabSheet(pc.get(), QStringLiteral("Page %1").arg(i)));
    }

    int activeIndex() const { return pc->activePageIndex(); }

    std::unique_ptr<TWebPageControl> pc;
    // Plain pointers that are not cleared when a sheet is deleted. After deleting sheets[i] a test
    // must not use that entry again.
    std::vector<TWebTabSheet*> sheets; // owned by pc
};

// The first sheet becomes active by itself and fires the change signal; the second is added hidden
// and fires nothing, so the count is 1. The strip takes up height only once there is a page, and
// the contents begin directly below it.
TEST_F(PageControlTest, EmptyControlHasNoStripAndTheFirstSheetBecomesActive)
{
    EXPECT_EQ(pc->buttons().tabsAreaHeight(), 0);
    EXPECT_EQ(pc->activePage(), nullptr);
    EXPECT_EQ(pc->activePageIndex(), -1);
    QSignalSpy changed(pc.get(), &TWebPageControl::changed);
    addPages(2);
    EXPECT_EQ(pc->activePage(), sheets[0]);
    EXPECT_GT(pc->buttons().tabsAreaHeight(), 0);
    EXPECT_EQ(pc->contentsRect().top(), pc->buttons().tabsAreaHeight());
    EXPECT_EQ(sheets[0]->geometry(), pc->contentsRect());
    EXPECT_FALSE(sheets[0]->isHidden());
    EXPECT_TRUE(sheets[1]->isHidden());
    EXPECT_EQ(changed.count(), 1);
}

// One change asks the handler twice, each time with the page about to be shown, before anything is
// reported as changed. A handler with side effects has to expect the second call.
TEST_F(PageControlTest, ChangingIsAskedTwiceWithTheNewPageBeforeChange)
{
    addPages(3);
    std::vector<QString> calls;
    // Set after the pages are added, so the activation of the first page is not in the list.
    pc->setOnChanging([&](TWebTabSheet* page) {
        calls.push_back(QStringLiteral("changing ") + (page ? page->caption() : QStringLiteral("none")));
        return true;
    });
    QObject::connect(pc.get(), &TWebPageControl::changed, [&] { calls.push_back(QStringLiteral("change")); });
    pc->setActivePage(sheets[2]);
    const std::vector<QString> want = {"changing Page 2", "changing Page 2", "change"};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(activeIndex(), 2);
}

// A refused change must leave everything as it was: the active page, the hidden state of the new
// page and the signal count. Only the later move to page 1 is counted.
TEST_F(PageControlTest, VetoLeavesTheActivePageAndTheStrip)
{
    addPages(3);
    pc->setOnChanging([&](TWebTabSheet* page) { return page != sheets[2]; });
    QSignalSpy changed(pc.get(), &TWebPageControl::changed);
    pc->setActivePage(sheets[2]);
    EXPECT_EQ(pc->activePage(), sheets[0]);
    EXPECT_TRUE(sheets[2]->isHidden());
    pc->selectNextPage(false); // backwards from page 0 wraps to page 2: refused too
    EXPECT_EQ(pc->activePage(), sheets[0]);
    pc->setActivePage(sheets[1]);
    EXPECT_EQ(pc->activePage(), sheets[1]);
    EXPECT_EQ(changed.count(), 1);
}

// The foreign sheet is a valid page, just not one of this control. Activating it must do nothing,
// since the control can show only pages it holds.
TEST_F(PageControlTest, PageOfAnotherControlIsIgnored)
{
    addPages(2);
    TWebPageControl other;
    auto* foreign = new TWebTabSheet(&other, QStringLiteral("Foreign"));
    pc->setActivePage(foreign);
    EXPECT_EQ(pc->activePage(), sheets[0]);
}

struct HideCase
{
    const char* name;
    int active;
    // The order matters: the pages are hidden one by one and the active page may move after each
    // step.
    std::vector<int> hide;
    int wantActive;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const HideCase& c, std::ostream* os)
{
    *os << c.name;
}

// The search goes forward first, then back. With page 1 active, hiding 2 and then 1 lands on 3.
// With page 3 active, hiding 2 and then 3 finds nothing ahead and goes back to 1. When no tab is
// left the index is -1.
const HideCase kHideCases[] = {
    {"moves_to_the_next_page_with_a_tab", 1, {1}, 2},
    {"skips_further_hidden_tabs", 1, {2, 1}, 3},
    {"last_page_moves_back_to_the_nearest", 3, {3}, 2},
    {"nearest_before_skipping_hidden", 3, {2, 3}, 1},
    {"all_hidden_leaves_none", 0, {0, 1, 2, 3}, -1},
    {"hiding_another_tab_keeps_the_active_page", 1, {3}, 1},
};

class HidingTabs : public PageControlTest, public ::testing::WithParamInterface<HideCase>
{
};

// Hiding a tab does not remove its page, but the active page must have a visible tab. tabCount
// counts only the visible ones, so it falls by one for every hidden tab.
TEST_P(HidingTabs, ActivationMovesOffAHiddenTab)
{
    const HideCase& c = GetParam();
    addPages(4);
    pc->setActivePageIndex(c.active);
    for (int index : c.hide)
        sheets[std::size_t(index)]->setTabVisible(false);
    EXPECT_EQ(activeIndex(), c.wantActive);
    EXPECT_EQ(pc->tabCount(), 4 - int(c.hide.size()));
}

// The case name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores; that is why the names in the table are joined with underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HidingTabs, ::testing::ValuesIn(kHideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageControlTest, RemovingTheActivePageActivatesTheNextWithAVisibleTabWrapping)
{
    addPages(4);
    sheets[0]->setTabVisible(false);
    pc->setActivePage(sheets[3]);
    delete sheets[3];
    // wraps past the end; page 0's tab is hidden, so page 1
    EXPECT_EQ(pc->activePage(), sheets[1]);
    EXPECT_EQ(pc->pageCount(), 3);

    // Passing null detaches the sheet without deleting it. From here the control no longer owns
    // it, so the test deletes it itself at the end.
    sheets[1]->setPageControl(nullptr); // leaves: the next with a visible tab is page 2
    EXPECT_EQ(pc->activePage(), sheets[2]);
    EXPECT_EQ(sheets[1]->pageIndex(), -1);
    delete sheets[1];
}

// Removing a page cannot be refused, since the page is gone either way. The handler's answer is
// therefore overridden, and the control moves on to the remaining page and finally to none.
TEST_F(PageControlTest, RemovingTheActivePageDespiteAVetoLeavesNoStrandedPage)
{
    addPages(2);
    pc->setOnChanging([](TWebTabSheet*) { return false; });
    delete sheets[0];
    EXPECT_EQ(pc->activePage(), sheets[1]);
    delete sheets[1];
    EXPECT_EQ(pc->activePage(), nullptr);
}

// Moving page 2 to the front gives the order 2, 0, 1, and the tabs are laid out again so that the
// first one starts at the end margin.
TEST_F(PageControlTest, PageIndexMovesAPageAndRefusesAnIndexOutOfRange)
{
    addPages(3);
    sheets[2]->setPageIndex(0);
    EXPECT_EQ(pc->page(0), sheets[2]);
    EXPECT_EQ(pc->page(1), sheets[0]);
    EXPECT_EQ(sheets[0]->tabIndex(), 1);
    EXPECT_EQ(pc->buttons().tab(0).rect.x(), pc->buttons().endMargin());
    // With three pages the valid indexes are 0 to 2, so 3 and -1 lie just outside on either side.
    // Both must throw, and the check after the loop shows that the order was not touched.
    for (int bad : {3, -1}) {
        try {
            sheets[0]->setPageIndex(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("%1 is an invalid PageIndex value.  PageIndex must be between 0 and 2")
                                       .arg(bad));
        }
    }
    EXPECT_EQ(pc->page(1), sheets[0]);
}

// Negative sizes are stored as 0. Tabs on the left force several lines, and while they are there,
// switching that off has no effect.
TEST_F(PageControlTest, PropertiesKeepTheirRules)
{
    pc->setTabHeight(-5);
    EXPECT_EQ(pc->tabHeight(), 0);
    pc->setTabWidth(-1);
    EXPECT_EQ(pc->tabWidth(), 0);
    EXPECT_EQ(pc->tabStyle(), WebTab::dxtsFlat);
    pc->setTabPosition(WebTab::dxtpLeft);
    EXPECT_TRUE(pc->multiLine());
    pc->setMultiLine(false);
    EXPECT_TRUE(pc->multiLine()) << "fixed while tabs are on the side";
    // Goes through Qt's property system by name; setProperty returns true only for a property the
    // class declares, so this also checks that Style is declared and writable.
    EXPECT_TRUE(pc->setProperty("Style", QVariant::fromValue(WebTab::dxtsButtons)));
    EXPECT_EQ(pc->tabStyle(), WebTab::dxtsButtons);
}

// A tab width of 0 lets the content decide the length. A 16-pixel image then adds 16 plus a gap of
// 4 to a tab that has an image index, and deleting the list brings the old length back.
TEST_F(PageControlTest, ImagesWidenTheTabsUntilTheListGoes)
{
    pc->setTabWidth(0);
    addPages(2);
    sheets[1]->setImageIndex(-1);
    const int plain0 = pc->buttons().tab(0).naturalLength;
    const int plain1 = pc->buttons().tab(1).naturalLength;
    auto images = std::make_unique<TImageList>(16, 16);
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    images->add(picture);
    pc->setImages(images.get());
    EXPECT_EQ(pc->buttons().tab(0).naturalLength, plain0 + 16 + 4);
    EXPECT_EQ(pc->buttons().tab(1).naturalLength, plain1) << "ImageIndex -1 has no image";
    // A set, because painting may ask for the same page more than once; only which pages were
    // asked about matters.
    std::set<int> askedFor;
    // The handler's answer replaces the page's own index, so page 1 gets an image although its
    // ImageIndex is -1.
    pc->setOnGetImageIndex([&](int pageIndex, int& imageIndex) {
        askedFor.insert(pageIndex);
        imageIndex = 0;
    });
    pc->show();
    const QImage image = pc->grab().toImage();
    // The picture has 16 x 16 = 256 red pixels; asking for more than 200 leaves room for a few
    // that are covered or blended.
    EXPECT_GT(countPixels(image, pc->tabRect(0), QColor(Qt::red)), 200);
    EXPECT_EQ(askedFor, std::set<int>({0, 1})) << "asked with the pages' indexes";
    EXPECT_GT(countPixels(image, pc->tabRect(1), QColor(Qt::red)), 200) << "the handler gave page 1 an image";
    // Deletes the list while the control still uses it. The control must drop its pointer and lay
    // the tabs out without images.
    images.reset();
    EXPECT_EQ(pc->images(), nullptr);
    EXPECT_EQ(pc->buttons().tab(0).naturalLength, plain0);
}

// Captions are measured once for the program: a tab still follows its own
// caption and its control's font, whatever other controls measured before.
TEST_F(PageControlTest, TabsFollowTheirCaptionAndTheFontOfTheirControl)
{
    pc->setTabWidth(0);
    addPages(2);
    const int plain = pc->buttons().tab(0).naturalLength;
    const int plainHeight = pc->buttons().settings().tabHeight;
    // A second control with the same caption but a font three times as large. If measurements were
    // stored by caption alone, one control would get the other's width.
    TWebPageControl larger;
    larger.setTabWidth(0);
    QFont font = larger.font();
    font.setPointSize(font.pointSize() * 3);
    larger.setFont(font);
    new TWebTabSheet(&larger, QStringLiteral("Page 0"));
    EXPECT_GT(larger.buttons().tab(0).naturalLength, plain);
    EXPECT_GT(larger.buttons().settings().tabHeight, plainHeight);
    // With equal fonts the two controls must agree again, and the first one must not have changed
    // in between.
    larger.setFont(pc->font());
    EXPECT_EQ(larger.buttons().tab(0).naturalLength, plain);
    EXPECT_EQ(larger.buttons().settings().tabHeight, plainHeight);
    EXPECT_EQ(pc->buttons().tab(0).naturalLength, plain);
    sheets[0]->setCaption(QStringLiteral("A much longer caption of page 0"));
    EXPECT_GT(pc->buttons().tab(0).naturalLength, plain);
    sheets[0]->setCaption(QStringLiteral("Page 0"));
    EXPECT_EQ(pc->buttons().tab(0).naturalLength, plain);
}

// The arrow keys stop at the ends, unlike Ctrl+Tab. With page 1 hidden, going left from 3 gives 2,
// 0 and then stays at 0; going right gives 2, 3 and stays at 3.
TEST_F(PageControlTest, LeftAndRightReachEveryPageWithATab)
{
    addPages(4);
    sheets[1]->setTabVisible(false);
    pc->setActivePage(sheets[3]);
    struct Step
    {
        Qt::Key key;
        int want;
    };
    // Left from C skips the hidden B instead of bouncing back to C
    const Step steps[] = {{Qt::Key_Left, 2}, {Qt::Key_Left, 0}, {Qt::Key_Left, 0},
                          {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 3}};
    for (const Step& s : steps) {
        QTest::keyClick(pc.get(), s.key);
        EXPECT_EQ(activeIndex(), s.want) << (s.key == Qt::Key_Left ? "Left" : "Right");
    }
}

TEST_F(PageControlTest, CtrlTabCyclesFromInsideAPageSkippingHiddenTabs)
{
    addPages(3);
    sheets[1]->setTabVisible(false);
    auto* edit = new QLineEdit(sheets[0]);
    pc->show();
    pc->activateWindow();
    // Keyboard focus is given only inside an active window, so the test stops here if the window
    // does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(pc.get()));
    edit->setFocus();
    // The key is sent to the edit field, not to the control: it has to reach the control from a
    // child on a page. Page 1 is hidden, so the step goes from 0 to 2.
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(activeIndex(), 2);
    QTest::keyClick(pc.get(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(activeIndex(), 0) << "wraps around";
    // Qt reports Shift+Tab as Key_Backtab, so the backward step has to be sent as that key.
    QTest::keyClick(pc.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(activeIndex(), 2);
}

// The old edit field is hidden along with its page and cannot keep the focus, so the control
// passes it to a field on the new page.
TEST_F(PageControlTest, FocusFollowsThePageChange)
{
    addPages(2);
    auto* first = new QLineEdit(sheets[0]);
    auto* second = new QLineEdit(sheets[1]);
    pc->show();
    pc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pc.get()));
    first->setFocus();
    pc->setActivePage(sheets[1]);
    EXPECT_TRUE(second->hasFocus());
}

// The signals depend on real visibility, so the control is shown first and the spies are attached
// afterwards; only the page change itself is counted.
TEST_F(PageControlTest, ShowAndHideFireOnThePages)
{
    addPages(2);
    pc->show();
    QSignalSpy shown(sheets[1], &TWebTabSheet::pageShown);
    QSignalSpy hidden(sheets[0], &TWebTabSheet::pageHidden);
    pc->setActivePage(sheets[1]);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(hidden.count(), 1);
}

TEST_F(PageControlTest, ClickOnATabActivatesItAndTheActiveTabLeavesTheFocusAlone)
{
    addPages(3);
    auto* edit = new QLineEdit(sheets[0]);
    pc->show();
    pc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pc.get()));
    edit->setFocus();
    QTest::mouseClick(pc.get(), Qt::LeftButton, {}, pc->tabRect(0).center());
    EXPECT_TRUE(edit->hasFocus()) << "flat style: the active tab does not take the focus";
    QTest::mouseClick(pc.get(), Qt::LeftButton, {}, pc->tabRect(2).center());
    EXPECT_EQ(activeIndex(), 2);
}

// The signal carries the global position of the click. It is raised over a tab and also in the
// empty part of the strip: two tabs end well before x = 280. The click at y = 150 hits the page
// and raises nothing.
TEST_F(PageControlTest, RightClickAnywhereInTheStripRaisesButtonPopup)
{
    addPages(2);
    pc->show();
    QSignalSpy popup(pc.get(), &TWebPageControl::buttonPopup);
    const QPoint onTab = pc->tabRect(1).center();
    const QPoint pastTabs(280, 5);
    QTest::mouseClick(pc.get(), Qt::RightButton, {}, onTab);
    QTest::mouseClick(pc.get(), Qt::RightButton, {}, pastTabs);
    QTest::mouseClick(pc.get(), Qt::RightButton, {}, QPoint(150, 150)); // on the page
    ASSERT_EQ(popup.count(), 2);
    EXPECT_EQ(popup.at(0).at(0).toPoint(), pc->mapToGlobal(onTab));
    EXPECT_EQ(popup.at(1).at(0).toPoint(), pc->mapToGlobal(pastTabs));
    EXPECT_EQ(activeIndex(), 0) << "a right click activates nothing";
}

// Without the strip the contents fill the whole control, and points that were on a tab before no
// longer count as strip, so clicks there belong to the page.
TEST_F(PageControlTest, HideButtonsLeavesNoStrip)
{
    addPages(2);
    EXPECT_TRUE(pc->isInTabStrip(QPoint(10, 5)));
    pc->setHideButtons(true);
    EXPECT_EQ(pc->buttons().tabsAreaHeight(), 0);
    EXPECT_EQ(pc->contentsRect(), pc->rect());
    for (const QPoint p : {QPoint(0, 0), QPoint(10, 5), QPoint(299, 199)})
        EXPECT_FALSE(pc->isInTabStrip(p));
}

// A handler may delete a sheet in the middle of a page change: the page asked
// about in OnChanging, the page being shown from its OnShow, or either page
// from the old page's OnHide. The control must end on a page it still holds,
// with exactly that page showing.
TEST_F(PageControlTest, ASheetDeletedFromTheChangeCallbacksLeavesASoundControl)
{
    enum class Victim { NewFromChanging, NewFromItsShow, OldFromItsHide, NewFromOldHide };
    const struct
    {
        const char* name;
        Victim victim;
    } cases[] = {
        {"new page deleted in OnChanging", Victim::NewFromChanging},
        {"new page deleted in its OnShow", Victim::NewFromItsShow},
        {"old page deleted in its OnHide", Victim::OldFromItsHide},
        {"new page deleted in the old page's OnHide", Victim::NewFromOldHide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control for each case; assigning it destroys the old one together with its sheets,
        // so the old pointers are cleared before new pages are added.
        pc = std::make_unique<TWebPageControl>();
        pc->resize(300, 200);
        sheets.clear();
        addPages(3);
        pc->show();
        // QPointer becomes null when its sheet is deleted. That lets the handlers see that the
        // deletion has already happened.
        QPointer<TWebTabSheet> oldPage = sheets[0];
        QPointer<TWebTabSheet> newPage = sheets[1];
        QObject connections; // goes before the pointers the handlers use
        auto deleteOnce = [](QPointer<TWebTabSheet>& sheet) {
            if (sheet)
                delete sheet.data();
        };
        switch (c.victim) {
        case Victim::NewFromChanging:
            // The handler may be asked a second time for the same change. By then newPage is null
            // and deleteOnce does nothing.
            pc->setOnChanging([&](TWebTabSheet* page) {
                if (page == newPage)
                    deleteOnce(newPage);
                // Agrees to a page that has just been deleted, so the control has to notice by
                // itself that it is gone.
                return true;
            });
            break;
        case Victim::NewFromItsShow:
            QObject::connect(newPage, &TWebTabSheet::pageShown, &connections, [&] { deleteOnce(newPage); });
            break;
        case Victim::OldFromItsHide:
            QObject::connect(oldPage, &TWebTabSheet::pageHidden, &connections, [&] { deleteOnce(oldPage); });
            break;
        case Victim::NewFromOldHide:
            QObject::connect(oldPage, &TWebTabSheet::pageHidden, &connections, [&] { deleteOnce(newPage); });
            break;
        }
        pc->setActivePage(sheets[1]);
        EXPECT_EQ(pc->pageCount(), 2);
        TWebTabSheet* active = pc->activePage();
        ASSERT_NE(active, nullptr);
        EXPECT_GE(pc->indexOfPage(active), 0);
        // One loop checks both rules: the active page is showing and the others are not.
        for (int i = 0; i < pc->pageCount(); ++i)
            EXPECT_EQ(pc->page(i)->isVisible(), pc->page(i) == active) << "page " << i;
        pc->selectNextPage(true); // the control still works afterwards
        EXPECT_NE(pc->activePage(), active);
        // The handler refers to variables of this loop round, while the control lives on until the
        // next round replaces it. It has to be removed before those variables go.
        pc->setOnChanging({});
    }
}

// Ten tabs need 600 pixels and the control has 300. From tab 6 on, four tabs take 240 and leave
// room for the arrows; starting at tab 5 would take the full 300.
TEST_F(PageControlTest, ActivatingTheLastOfManyPagesScrollsItIntoView)
{
    pc->show(); // the strip scrolls once the window exists
    addPages(10);
    EXPECT_TRUE(pc->buttons().scrollingNeeded());
    pc->setActivePage(sheets[9]);
    EXPECT_EQ(pc->buttons().firstVisible(), 6);
    const QRect last = pc->tabRect(9);
    ASSERT_FALSE(last.isEmpty());
    // right() is the last pixel of the tab, so adding 1 gives the edge where it ends; that edge
    // may touch the arrow but not pass under it.
    EXPECT_LE(last.right() + 1, pc->buttons().leftArrowRect().left());
}

// Given its last page before it is first shown, a control laid out wider
// than it was built shows every tab from the first; narrowed again, it
// scrolls the active tab into view, and widened, back to the first.
TEST_F(PageControlTest, TheStripFitsTheWidthTheControlIsShownAndResizedTo)
{
    addPages(10); // 600 pixels of tabs
    pc->resize(200, 200);
    pc->setActivePage(sheets[9]);
    QWidget window;
    // The layout makes the control a child of the window, which would delete it although the
    // fixture's pointer does too. Declared after the window, the guard runs before the window is
    // destroyed, even when an assertion ends the test early.
    const auto giveBack = qScopeGuard([this] { pc->setParent(nullptr); }); // the fixture owns it
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pc.get());
    window.resize(800, 200);
    window.show();
    // The layout passes the new size on through events, so the control has its final width only
    // after they have been processed.
    QCoreApplication::processEvents();
    ASSERT_EQ(pc->width(), 800);
    EXPECT_EQ(pc->buttons().firstVisible(), 0);
    EXPECT_FALSE(pc->buttons().scrollingNeeded());
    EXPECT_FALSE(pc->tabRect(0).isEmpty());

    // At 250 pixels the 600 pixels of tabs no longer fit, so the strip must scroll again and
    // choose a start that keeps tab 9 in view.
    window.resize(250, 200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pc->buttons().scrollingNeeded());
    const QRect active = pc->tabRect(9);
    ASSERT_FALSE(active.isEmpty()) << "the active tab stays in view";
    EXPECT_LE(active.right() + 1, pc->buttons().leftArrowRect().left());

    window.resize(800, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(pc->buttons().firstVisible(), 0);
    EXPECT_FALSE(pc->buttons().scrollingNeeded());
}

// One page control on a page of another: Ctrl+Tab switches the innermost
// control around the focus, and only the outer one from outside the inner.
TEST_F(PageControlTest, CtrlTabSwitchesTheInnermostControlAroundTheFocus)
{
    addPages(2);
    auto* inner = new TWebPageControl(sheets[0]);
    // Leaves the lower part of the page free; the outer edit field at y = 150 is beside the inner
    // control, not inside it.
    inner->setGeometry(0, 0, 250, 120);
    for (int i = 0; i < 3; ++i)
        new TWebTabSheet(inner, QStringLiteral("Inner %1").arg(i));
    auto* innerEdit = new QLineEdit(inner->page(0));
    auto* outerEdit = new QLineEdit(sheets[0]);
    outerEdit->move(0, 150);
    pc->show();
    pc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pc.get()));

    innerEdit->setFocus();
    QTest::keyClick(innerEdit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(inner->activePageIndex(), 1);
    EXPECT_EQ(activeIndex(), 0);
    // The first field is on a page that is now hidden, so the key goes to whichever widget has the
    // focus after the switch. That widget must still lie inside the inner control for the inner
    // page to change.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(inner->activePageIndex(), 0);
    EXPECT_EQ(activeIndex(), 0);

    // From here the focus is on the outer page but outside the inner control, so only the outer
    // index moves and the inner one stays at 0.
    outerEdit->setFocus();
    QTest::keyClick(outerEdit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(activeIndex(), 1);
    EXPECT_EQ(inner->activePageIndex(), 0);
}

// Runs the event loop until the condition holds; false only when it never
// does.
bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30000);
}

TEST_F(PageControlTest, HoldingAnArrowRepeatsPausesOffItAndStopsOnRelease)
{
    addPages(10);
    pc->show();
    const QPoint right = pc->buttons().rightArrowRect().center();
    // The cursor is placed on the arrow in addition to the press, because the repeating depends on
    // where the cursor is while the button is held.
    QCursor::setPos(pc->mapToGlobal(right));
    QTest::mousePress(pc.get(), Qt::LeftButton, {}, right);
    EXPECT_EQ(pc->buttons().firstVisible(), 1) << "one tab at once";
    EXPECT_TRUE(pc->isRepeatTimerActive());
    // every 150 ms one more tab while the cursor stays on the arrow
    EXPECT_TRUE(waitFor([&] { return pc->buttons().firstVisible() >= 3; }));
    QCursor::setPos(pc->mapToGlobal(QPoint(10, 100)));
    EXPECT_TRUE(waitFor([&] { return pc->buttons().scrollState() == TWebPageControlButtons::ssRightPaused; }));
    // Read only after the paused state has been seen, since the strip may still have moved by a
    // tab before that.
    const int paused = pc->buttons().firstVisible();
    // Longer than two repeat intervals of 150 ms, so a timer that still scrolled would change the
    // index.
    QTest::qWait(400);
    EXPECT_EQ(pc->buttons().firstVisible(), paused);
    QCursor::setPos(pc->mapToGlobal(right));
    EXPECT_TRUE(waitFor([&] { return pc->buttons().firstVisible() > paused; })) << "resumes on the arrow";
    // The button is released away from the arrow; that must end the scrolling just as a release on
    // it would.
    QTest::mouseRelease(pc.get(), Qt::LeftButton, {}, QPoint(10, 100));
    EXPECT_FALSE(pc->isRepeatTimerActive());
    EXPECT_EQ(pc->buttons().scrollState(), TWebPageControlButtons::ssNone);
}

// Twelve clicks are more than the six that can have an effect. The strip stops at tab 6, the same
// start as when the last page is activated, and one click on the left arrow goes back to 5.
TEST_F(PageControlTest, RightArrowStopsOnceTheLastTabEndsLeftOfTheArrows)
{
    addPages(10);
    pc->show();
    const QPoint right = pc->buttons().rightArrowRect().center();
    for (int i = 0; i < 12; ++i)
        QTest::mouseClick(pc.get(), Qt::LeftButton, {}, right);
    EXPECT_EQ(pc->buttons().firstVisible(), 6);
    const QPoint left = pc->buttons().leftArrowRect().center();
    QTest::mouseClick(pc.get(), Qt::LeftButton, {}, left);
    EXPECT_EQ(pc->buttons().firstVisible(), 5);
    EXPECT_EQ(activeIndex(), 0) << "scrolling activates nothing";
}

// --- painting ---------------------------------------------------------------

QColor pixel(const QImage& image, const QPoint& p)
{
    return image.pixelColor(p);
}

TEST_F(PageControlTest, FlatStripColours)
{
    addPages(3);
    pc->show();
    const QImage image = pc->grab().toImage();
    // The lines at the foot of the strip are found by counting up from the row pitch, so the
    // checks hold for whatever tab height the font gives. x = 295 lies past the three tabs, where
    // only the strip itself is drawn.
    const int pitch = pc->buttons().rowPitch();
    const QRect active = pc->tabRect(0);
    const QRect inactive = pc->tabRect(1);
    EXPECT_EQ(pixel(image, QPoint(295, 1)), colorFromWin(0xCDD9DD)) << "strip background";
    EXPECT_EQ(pixel(image, QPoint(295, pitch - 3)), colorFromWin(0x8E949E)) << "dark row line";
    EXPECT_EQ(pixel(image, QPoint(295, pitch - 2)), colorFromWin(0xD9E5E9)) << "light row band";
    // The dark line seen beside the tabs is interrupted under the active tab by the light colour
    // of the band.
    EXPECT_EQ(pixel(image, QPoint(active.center().x(), pitch - 3)), colorFromWin(0xD9E5E9))
        << "the active tab opens into the page";
    EXPECT_EQ(pixel(image, QPoint(active.center().x(), 2)), colorFromWin(0x8E949E)) << "active top edge";
    EXPECT_EQ(pixel(image, QPoint(inactive.right(), 3)), colorFromWin(0xD9E5E9)) << "separator";
}

// Blue is counted before and after, because a grabbed image is a snapshot and does not follow
// later changes. The third tab is not highlighted and must stay without blue.
TEST_F(PageControlTest, HighlightedCaptionIsBlueOnActiveAndInactiveTabs)
{
    addPages(3);
    pc->show();
    const QColor blue = colorFromWin(WinColors::Blue);
    QImage image = pc->grab().toImage();
    EXPECT_EQ(countPixels(image, pc->tabRect(0), blue), 0);
    sheets[0]->setHighlighted(true);
    sheets[1]->setHighlighted(true);
    image = pc->grab().toImage();
    EXPECT_GT(countPixels(image, pc->tabRect(0), blue), 0) << "active";
    EXPECT_GT(countPixels(image, pc->tabRect(1), blue), 0) << "inactive";
    EXPECT_EQ(countPixels(image, pc->tabRect(2), blue), 0);
}

// Counts the paint events of a widget that cover a rectangle of it.
class PaintsOver : public QObject
{
public:
    // Watches through an event filter, which Qt removes by itself when this object is destroyed,
    // so it can live for just one round of a loop.
    PaintsOver(QWidget* widget, const QRect& rect)
        : m_rect(rect)
    {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->region().intersects(m_rect))
            ++count;
        // The event is passed on, not swallowed; otherwise the widget would no longer paint itself
        // while it is being watched.
        return QObject::eventFilter(watched, event);
    }

private:
    QRect m_rect;
};

// A page disabled or enabled again while its tab shows (a detail page of a
// record that went away, or of one that came) has its tab drawn again in
// the colours of its new state, the active tab and another one alike.
TEST_F(PageControlTest, ATabIsDrawnAgainWhenItsPageIsDisabledOrEnabled)
{
    addPages(3);
    pc->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pc.get()));
    // The text colour of the palette's disabled group, taken from a sheet so that the test follows
    // the style in use.
    const QColor grey = sheets[1]->palette().color(QPalette::Disabled, QPalette::WindowText);
    for (int tab : {1, 0}) {
        PaintsOver paints(pc.get(), pc->tabRect(tab));
        // Disabled first and then enabled again, so both directions are checked and the tab is
        // back in its normal state before the next one.
        for (bool enabled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "tab " << tab << (enabled ? " enabled" : " disabled"));
            // Set to 0 directly before the change, because the grab at the end of the previous
            // round also sends paint events.
            paints.count = 0;
            sheets[tab]->setEnabled(enabled);
            // Waits for a repaint the control asked for itself. The grab below draws everything
            // anew and would hide a missing update.
            ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 10000));
            const QImage image = pc->grab().toImage();
            EXPECT_EQ(countPixels(image, pc->tabRect(tab), grey) > 0, !enabled);
        }
    }
}

// Six tabs of 60 need 360 pixels, more than one row holds. The row with the active tab is placed
// second, at y = pitch, where it meets the page, although tab 0 comes first in order.
TEST_F(PageControlTest, TwoRowsEachEndInTheBandAndTheActiveRowIsNextToThePage)
{
    pc->setMultiLine(true);
    addPages(6); // 6 x 60 in 288: two rows
    pc->setActivePage(sheets[0]);
    pc->show();
    ASSERT_EQ(pc->buttons().rowCount(), 2);
    const int pitch = pc->buttons().rowPitch();
    EXPECT_EQ(pc->tabRect(0).top(), pitch) << "the active tab's row lies next to the page";
    const QImage image = pc->grab().toImage();
    // Row k ends at pitch * k, and its dark line lies 3 pixels above that. It is checked in the
    // last column, x = 299, to show that the line runs the full width.
    for (int k = 1; k <= 2; ++k)
        EXPECT_EQ(pixel(image, QPoint(299, pitch * k - 3)), colorFromWin(0x8E949E)) << "row " << k;
    EXPECT_EQ(pc->contentsRect().top(), 2 * pitch);
}

// With tabs at the bottom the contents lose the strip's depth from their height, and the tabs end
// on the last pixel row, 199. On the left the depth is read again, because the tabs are arranged
// anew and it may differ.
TEST_F(PageControlTest, OtherSidesPutTheStripThere)
{
    addPages(2);
    const int depth = pc->buttons().tabsAreaHeight();
    pc->setTabPosition(WebTab::dxtpBottom);
    EXPECT_EQ(pc->contentsRect(), QRect(0, 0, 300, 200 - depth));
    EXPECT_EQ(pc->tabRect(0).bottom(), 199);
    pc->setTabPosition(WebTab::dxtpLeft);
    EXPECT_EQ(pc->contentsRect().left(), pc->buttons().tabsAreaHeight());
    // Clicks where tabRect says the tab is, which checks that drawing positions and mouse hits
    // agree for a strip on the side.
    QTest::mouseClick(pc.get(), Qt::LeftButton, {}, pc->tabRect(1).center());
    EXPECT_EQ(activeIndex(), 1);
}

} // namespace
} // namespace vcrm
