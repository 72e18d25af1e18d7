/*
 * Checks that the page order and tab visibility of a TWebPageControl survive a trip through a
 * registry key. The load cases write name and caption pairs to the key, call LoadPageControlLayout
 * and compare the captions that result. The dialog cases go the other way: fillPages copies the
 * pages into a list, the test edits the list, and applyTo changes the control and writes the key.
 * The fixture owns the window, and the settings sources are installed through a free function that
 * takes no control, so TearDown has to reset them.
 */
#include "core/PageControlLayout.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "core/TMessageFormEx.h"
#include "core/TfrmPageControlProperties.h"
#include "platform/store/Registry.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace vcrm {
namespace {

const QString kKey = QStringLiteral("\\Software\\Vantorell\\Q&R\\fmContact\\Pages");

using Values = std::vector<std::pair<QString, QString>>; // name, caption

class PageLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a test creates its first Registry, so that reads and writes go to a file in
        // the temporary directory.
        Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
        window = std::make_unique<QWidget>();
        pc = new TWebPageControl(window.get());
    }

    void TearDown() override
    {
        // Empty functions replace the sources a test installed, which would otherwise still answer
        // in the next test.
        setPageLayoutSettingSources({}, {});
        window.reset(); // takes the dialog with it
        EXPECT_EQ(frmPageControlProperties, nullptr);
        Registry::setDefaultFileName(QString());
    }

    void addPages(const QStringList& captions)
    {
        for (const QString& caption : captions)
            new TWebTabSheet(pc, caption);
    }

    // Captions in page order, with "*" after a page whose tab is hidden: P1 followed by a hidden
    // P3 gives {"P1", "P3*"}.
    QStringList order() const
    {
        QStringList out;
        for (int i = 0; i < pc->pageCount(); ++i)
            out << pc->page(i)->caption() + (pc->page(i)->tabVisible() ? QString() : QStringLiteral("*"));
        return out;
    }

    static void store(const Values& values)
    {
        Registry registry;
        registry.openKey(kKey, true);
        for (const auto& [name, caption] : values)
            registry.writeString(name, caption);
    }

    static Values storedValues()
    {
        Values out;
        Registry registry;
        // A key that cannot be opened reads as no values, not as a failure.
        if (!registry.openKey(kKey, false))
            return out;
        // The pairs keep the order of getValueNames, so comparing them with a literal list checks
        // that order as well.
        for (const QString& name : registry.getValueNames())
            out.emplace_back(name, registry.readString(name));
        return out;
    }

    test::TempAppDir dir;
    std::unique_ptr<QWidget> window;
    TWebPageControl* pc = nullptr; // child of window
};

TEST(PageLayoutValueName, LetterOfThePositionAndTheHiddenSuffix)
{
    EXPECT_EQ(pageLayoutValueName(0, true), QStringLiteral("A"));
    EXPECT_EQ(pageLayoutValueName(2, false), QStringLiteral("C-Unvisible"));
    EXPECT_EQ(pageLayoutValueName(25, true), QStringLiteral("Z"));
}

struct LoadCase
{
    // Becomes part of the gtest name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Values stored;
    QStringList want; // "*" marks a hidden tab
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The control starts as Profile, Contacts, Tasks, Notes. In unknown_caption_keeps_its_position, A
// names no page, so Profile stays at position 0; B puts Notes at position 1, and Contacts and
// Tasks move down.
const LoadCase kLoadCases[] = {
    {"reorders_and_hides", {{"A", "Tasks"}, {"B-Unvisible", "Profile"}, {"C", "Contacts"}},
     {"Tasks", "Profile*", "Contacts", "Notes"}},
    {"names_are_sorted_not_taken_in_stored_order", {{"C", "Profile"}, {"A", "Notes"}, {"B", "Tasks"}},
     {"Notes", "Tasks", "Profile", "Contacts"}},
    {"unknown_caption_keeps_its_position", {{"A", "Gone"}, {"B", "Notes"}},
     {"Profile", "Notes", "Contacts", "Tasks"}},
    {"stored_hidden_page_shows_again_when_stored_visible", {{"A", "Contacts"}},
     {"Contacts", "Profile", "Tasks", "Notes"}},
    {"more_values_than_pages", {{"A", "Notes"}, {"B", "Profile"}, {"C", "Contacts"}, {"D", "Gone"}, {"E", "Tasks"}},
     {"Notes", "Profile", "Contacts", "Tasks"}},
};

class LoadLayout : public PageLayoutTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(LoadLayout, AppliesTheStoredOrderAndVisibility)
{
    addPages({"Profile", "Contacts", "Tasks", "Notes"});
    pc->page(1)->setTabVisible(false); // Contacts hidden before loading
    store(GetParam().stored);
    LoadPageControlLayout(*pc, kKey);
    QStringList want = GetParam().want;
    // Contacts was hidden and only a stored entry shows it again
    bool contactsStored = false;
    for (const auto& [name, caption] : GetParam().stored)
        contactsStored = contactsStored || caption == QStringLiteral("Contacts");
    // The wanted lists are written as if Contacts were visible. Where no stored pair names it, as
    // in {"A", "Gone"}, {"B", "Notes"}, the load must leave it hidden, so the wanted caption
    // becomes "Contacts*".
    if (!contactsStored)
        want.replaceInStrings(QStringLiteral("Contacts"), QStringLiteral("Contacts*"));
    EXPECT_EQ(order(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadLayout, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageLayoutTest, MissingKeyLeavesTheOrder)
{
    addPages({"Profile", "Contacts", "Tasks"});
    LoadPageControlLayout(*pc, kKey);
    EXPECT_EQ(order(), QStringList({"Profile", "Contacts", "Tasks"}));
    Registry registry;
    EXPECT_FALSE(registry.keyExists(kKey)) << "loading creates no key";
}

TEST_F(PageLayoutTest, ForceOpenAdditionalInfoPutsTheProfilePageFirstAndActivatesIt)
{
    struct Case
    {
        QStringList pages;
        QString profile;
    };
    const Case cases[] = {{{"Tasks", "Notes", "Реквизиты"}, "Реквизиты"},
                          {{"Tasks", "Profile", "Notes"}, "Profile"},
                          {{"Tasks", "Notes", "DProfile"}, "DProfile"}};
    // No layout is stored in this test, so the move to the front can come only from this source.
    setPageLayoutSettingSources([] { return true; }, {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        // Deleting a sheet also takes it out of the control, which is what ends the loop.
        while (pc->pageCount() > 0)
            delete pc->page(0);
        addPages(c.pages);
        // Starting from page 1 makes the final index 0 a result of the load and not of the initial
        // state.
        pc->setActivePageIndex(1);
        LoadPageControlLayout(*pc, kKey);
        EXPECT_EQ(pc->page(0)->caption(), c.profile);
        EXPECT_EQ(pc->activePageIndex(), 0);
    }
}

TEST_F(PageLayoutTest, CustomizingSixPagesAndHidingTheThirdStoresTheNewOrder)
{
    addPages({"P1", "P2", "P3", "P4", "P5", "P6"});
    // A value left by an earlier layout. It must be gone after applyTo, because the stored values
    // are compared as a whole.
    store({{"Z", "stale"}});
    TfrmPageControlProperties& form = pageControlPropertiesForm(pc);
    form.setRegistryKey(kKey);
    form.fillPages(*pc);
    QListWidget* list = form.pageList();
    ASSERT_EQ(list->count(), 6);
    // Row 5 is P6; moving it up gives P1 P2 P3 P4 P6 P5.
    list->setCurrentRow(5);
    form.moveUp(); // P6 before P5
    // With P1 at the top moveUp changes nothing, and moveDown then swaps it with P2, giving P2 P1
    // P3 P4 P6 P5.
    list->setCurrentRow(0);
    form.moveUp(); // not beyond the top
    form.moveDown(); // P1 after P2
    list->item(2)->setCheckState(Qt::Unchecked); // the third item: P3
    form.applyTo(*pc);

    EXPECT_EQ(order(), QStringList({"P2", "P1", "P3*", "P4", "P6", "P5"}));
    const Values want = {{"A", "P2"}, {"B", "P1"}, {"C-Unvisible", "P3"}, {"D", "P4"}, {"E", "P6"}, {"F", "P5"}};
    EXPECT_EQ(storedValues(), want);

    // a fresh control in the default order takes the stored layout
    TWebPageControl other;
    for (const char* caption : {"P1", "P2", "P3", "P4", "P5", "P6"})
        new TWebTabSheet(&other, QString::fromLatin1(caption));
    LoadPageControlLayout(other, kKey);
    QStringList otherOrder;
    for (int i = 0; i < other.pageCount(); ++i)
        otherOrder << other.page(i)->caption() + (other.page(i)->tabVisible() ? QString() : QStringLiteral("*"));
    EXPECT_EQ(otherOrder, order());
}

TEST_F(PageLayoutTest, OkWithEveryPageUncheckedWarnsAndKeepsTheDialogOpen)
{
    addPages({"P1", "P2"});
    TfrmPageControlProperties& form = pageControlPropertiesForm(pc);
    form.fillPages(*pc);
    form.show();
    EXPECT_EQ(form.pageList()->currentRow(), 0) << "the first item is selected on show";
    for (int i = 0; i < form.pageList()->count(); ++i)
        form.pageList()->item(i)->setCheckState(Qt::Unchecked);

    QString warning;
    // click() does not return while the message box is open, so the step that reads and closes the
    // box is queued first and runs in the box's own event loop. If no box appears, warning stays
    // empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<TMessageFormEx*>(QApplication::activeModalWidget())) {
            warning = box->findChild<QLabel*>(QStringLiteral("Message"))->text();
            box->reject();
        }
    });
    form.okButton()->click();
    EXPECT_EQ(warning, QStringLiteral("Необходимо оставить видимой хотя бы одну страницу."));
    EXPECT_TRUE(form.isVisible());

    form.pageList()->item(1)->setCheckState(Qt::Checked);
    form.okButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(PageLayoutTest, EmptyListIsAccepted)
{
    TfrmPageControlProperties& form = pageControlPropertiesForm(pc);
    // Without pages there is nothing to leave visible, so the rule of at least one checked page
    // must not block OK.
    form.fillPages(*pc);
    form.show();
    form.okButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(PageLayoutTest, PopupMenuListsPagesWithTabsAndCustomize)
{
    addPages({"P1", "P2", "P3"});
    pc->page(1)->setTabVisible(false);
    TfrmPageControlProperties& form = pageControlPropertiesForm(pc);
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        setPageLayoutSettingSources({}, [allowed] { return allowed; });
        // The same form prepares its menu twice; four items the second time as well show that the
        // menu is rebuilt, not appended to.
        form.preparePopup(*pc, kKey);
        const QList<QAction*> items = form.popupMenu()->actions();
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items[0]->text(), QStringLiteral("P1"));
        EXPECT_EQ(items[1]->text(), QStringLiteral("P3"));
        // The data is the page's index in the control, not its place in the menu: P2 is hidden and
        // left out, so P3 is item 1 but page 2.
        EXPECT_EQ(items[1]->data().toInt(), 2);
        EXPECT_TRUE(items[2]->isSeparator());
        EXPECT_EQ(items[3]->text(), QStringLiteral("Customize"));
        EXPECT_EQ(items[3]->data().toInt(), -1);
        EXPECT_EQ(items[3]->isEnabled(), allowed);
    }
    form.popupItemChosen(form.popupMenu()->actions().at(1));
    EXPECT_EQ(pc->activePageIndex(), 2);
    EXPECT_EQ(form.registryKey(), kKey);
}

} // namespace
} // namespace vcrm
