// The home page as the user sees it: its panels in their groups, the
// customization mode moving them, what survives a restart, and the panels
// filled from the database with their go-to commands.
#include "tasks/TaskFixture.h"

#include "controls/TRBTimeView.h"
#include "controls/TRBTimeViewItem.h"
#include "controls/TRBTimeViewItems.h"
#include "controls/TWebStyleLabel.h"
#include "core/TStorage.h"
#include "home/THomeLayout.h"
#include "home/TfmHPContactDate.h"
#include "home/TfmHPSales.h"
#include "home/TfmHPSced.h"
#include "home/TfmHPTask.h"
#include "home/TfmHome.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Records the detail page a contact is opened on as well.
struct PageRecorder : GoToRecorder
{
    // Adds an entry such as "contacts:20 page 4" to the inherited list, so contacts stand in one
    // sequence with the other records opened.
    bool OpenContacts(int contactId, int detailPage) override
    {
        opened << QStringLiteral("contacts:%1 page %2").arg(contactId).arg(detailPage);
        return true;
    }
};

// Every test starts with user 15 logged in and none of the page's stored choices, so the panels
// come up in their default groups.
class HomePageTest : public TaskFixture
{
protected:
    void SetUp() override
    {
        TaskFixture::SetUp();
        // the page's stored choices of earlier tests are gone
        for (const char* key : {"\\HomePage", "\\HomePageFrame", "\\HomePageItems"})
            SharedRegistry().deleteKey(TStorage::defaultRoot() + QString::fromLatin1(key));
        // User 15 manages the tasks inserted below. The administrator flag lets the panels list
        // them without any rows in the rights tables.
        login(15, true);
    }

    // The buttons have the same object names in each panel, so the search starts from the panel's
    // own item. The result is null when the item has no button of that name.
    static QToolButton* moveButton(THomeLayout& layout, const char* item, const char* button)
    {
        return layout.Item(QString::fromLatin1(item))->findChild<QToolButton*>(QString::fromLatin1(button));
    }
};

// The first page is destroyed at the end of its block, before the second is built, so whatever the
// second one shows can only come from what was stored.
TEST_F(HomePageTest, PanelsAreMovedInCustomizationModeAndTheLayoutAndChoicesSurviveARestart)
{
    {
        TfmHome home;
        home.resize(1000, 700);
        // isVisible() is false for any child of a window that is not shown, so without this the
        // checks for visible parts would fail and those for hidden parts would prove nothing.
        home.show();
        THomeLayout& layout = *home.dxLayoutControl();
        EXPECT_EQ(layout.GroupItems(THomeLayout::LeftGroup), (QStringList{"fmHPTaskItem", "fmHPScedItem"}));
        EXPECT_EQ(layout.GroupItems(THomeLayout::CenterGroup), (QStringList{"fmHPContactDateItem", "fmHPSalesItem"}));
        EXPECT_TRUE(layout.GroupItems(THomeLayout::RightGroup).isEmpty());
        EXPECT_EQ(layout.Item(QStringLiteral("fmHPTaskItem"))->Caption(), QStringLiteral(" Tasks"));
        // the groups' frames and captions show only while customizing
        QLabel* caption = layout.GroupFrame(THomeLayout::LeftGroup)->findChild<QLabel*>(QStringLiteral("lblCaption"));
        EXPECT_FALSE(caption->isVisible());
        EXPECT_FALSE(layout.GroupFrame(THomeLayout::RightGroup)->isVisible());
        EXPECT_FALSE(moveButton(layout, "fmHPSalesItem", "btnMoveRight")->isVisible());

        // The same label switches the mode on here and off again further down.
        home.lblCustomize()->click();
        ASSERT_TRUE(layout.Customizing());
        EXPECT_TRUE(caption->isVisible());
        // the strip's pictures are there once it shows
        EXPECT_FALSE(moveButton(layout, "fmHPTaskItem", "btnMoveDown")->icon().isNull());
        EXPECT_EQ(caption->text(), QStringLiteral("Left group"));
        // The right group is still empty, yet its frame must show while customizing.
        EXPECT_TRUE(layout.GroupFrame(THomeLayout::RightGroup)->isVisible());
        // One click takes the panel to the neighbouring group, here from the centre to the right.
        moveButton(layout, "fmHPSalesItem", "btnMoveRight")->click();
        moveButton(layout, "fmHPScedItem", "btnMoveUp")->click();
        moveButton(layout, "fmHPScedItem", "btnMoveUp")->click(); // first already: stays
        moveButton(layout, "fmHPTaskItem", "btnMoveLeft")->click(); // leftmost already: stays
        EXPECT_EQ(layout.GroupItems(THomeLayout::LeftGroup), (QStringList{"fmHPScedItem", "fmHPTaskItem"}));
        EXPECT_EQ(layout.GroupItems(THomeLayout::RightGroup), QStringList{"fmHPSalesItem"});
        home.lblCustomize()->click();
        EXPECT_FALSE(layout.Customizing());
        EXPECT_FALSE(caption->isVisible());

        home.cbWorkAreaWidth()->setCurrentIndex(2);  // "Double"
        home.cbWorkAreaHeight()->setCurrentIndex(1); // "1.5 screen height"
        // Qt delivers layout changes as posted events. They are handled before the viewport is
        // measured, since scroll bars that appear change its size.
        QApplication::processEvents();
        const QSize box = home.SB()->viewport()->size();
        EXPECT_EQ(layout.minimumWidth(), 2 * box.width());
        // The product is cut to a whole number: a viewport 601 high gives 901.5 and so a minimum
        // of 901.
        EXPECT_EQ(layout.minimumHeight(), int(1.5 * box.height()));
        home.fmHPSced()->cbScale()->setCurrentIndex(2);
    }
    // The default of -1 is no valid choice in the list, so a value that was not stored cannot pass
    // for one that was.
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("HomePageFrame"), QStringLiteral("WorkAreaWidth"), -1), 2);
    {
        // This page is neither shown nor resized: the stored groups and choices must be in place
        // once it is constructed.
        TfmHome home;
        THomeLayout& layout = *home.dxLayoutControl();
        EXPECT_EQ(layout.GroupItems(THomeLayout::LeftGroup), (QStringList{"fmHPScedItem", "fmHPTaskItem"}));
        EXPECT_EQ(layout.GroupItems(THomeLayout::CenterGroup), QStringList{"fmHPContactDateItem"});
        EXPECT_EQ(layout.GroupItems(THomeLayout::RightGroup), QStringList{"fmHPSalesItem"});
        EXPECT_EQ(home.cbWorkAreaWidth()->currentIndex(), 2);
        EXPECT_EQ(home.cbWorkAreaHeight()->currentIndex(), 1);
        EXPECT_EQ(home.fmHPSced()->cbScale()->currentIndex(), 2);
    }
    // without a stored scale the schedule shows half hours
    SharedRegistry().deleteKey(TStorage::defaultRoot() + QStringLiteral("\\HomePage\\Sced"));
    // The panel is built on its own, without a home page around it, and must find its default
    // scale itself.
    TfmHPSced sced;
    EXPECT_EQ(sced.cbScale()->currentIndex(), TfmHPSced::kDefaultScale);
    EXPECT_EQ(sced.cbScale()->currentText(), QStringLiteral("30 minutes"));
}

// Two instances of the program show the home page: each moves a panel into
// another group. Every panel stays in one group only, where the instance that
// moved it put it, and the page shows them so when it comes up again.
TEST_F(HomePageTest, PanelsMovedBetweenGroupsByTwoInstancesLieInOneGroupEach)
{
    // Reads the stored groups afresh at each call, in the order left, centre, right, each a list
    // of item names separated by commas. They are what the pages wrote, which may differ from what
    // either page shows. A missing value reads as an empty string.
    const auto storedGroups = [] {
        QStringList groups;
        Registry registry;
        registry.openKey(TStorage::defaultRoot() + QStringLiteral("\\HomePage\\Items"), false);
        for (const char* name : {"dxLeftGroup", "dxCenterGroup", "dxRightGroup"})
            groups << (registry.valueExists(QLatin1String(name)) ? registry.readString(QLatin1String(name)) : QString());
        return groups;
    };
    // Sends a real mouse click to the middle of the button. A failed ASSERT_TRUE leaves only this
    // lambda; the test itself goes on.
    const auto click = [](THomeLayout& layout, const char* item, const char* button) {
        QToolButton* b = moveButton(layout, item, button);
        ASSERT_TRUE(b && b->isVisible()) << item << ' ' << button;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    };
    {
        // Both pages are built before anything moves, so each starts from the default layout and
        // does not learn of the other's move by being created later.
        TfmHome a;
        TfmHome b;
        for (TfmHome* home : {&a, &b}) {
            home->resize(1000, 700);
            home->show();
            QTest::mouseClick(home->lblCustomize(), Qt::LeftButton);
            ASSERT_TRUE(home->dxLayoutControl()->Customizing());
        }
        click(*b.dxLayoutControl(), "fmHPSalesItem", "btnMoveRight");
        // A still shows Sales in the centre when it adds Tasks there. Had it stored its own view
        // of the group, Sales would be listed in the centre as well as on the right.
        click(*a.dxLayoutControl(), "fmHPTaskItem", "btnMoveRight");
        EXPECT_EQ(storedGroups(), (QStringList{"fmHPScedItem", "fmHPContactDateItem,fmHPTaskItem", "fmHPSalesItem"}));
        // A moves another panel of the same group: B's panel stays where B put it
        click(*a.dxLayoutControl(), "fmHPTaskItem", "btnMoveUp"); // above Sales, as A shows it
        // In A the centre reads contact dates, Sales, Tasks. The first click only passes Sales,
        // which the stored group no longer holds; this second one passes the contact dates and so
        // changes the stored order.
        click(*a.dxLayoutControl(), "fmHPTaskItem", "btnMoveUp");
        EXPECT_EQ(storedGroups(), (QStringList{"fmHPScedItem", "fmHPTaskItem,fmHPContactDateItem", "fmHPSalesItem"}));
    }
    TfmHome again;
    THomeLayout& layout = *again.dxLayoutControl();
    EXPECT_EQ(layout.GroupItems(THomeLayout::LeftGroup), QStringList{"fmHPScedItem"});
    EXPECT_EQ(layout.GroupItems(THomeLayout::CenterGroup), (QStringList{"fmHPTaskItem", "fmHPContactDateItem"}));
    EXPECT_EQ(layout.GroupItems(THomeLayout::RightGroup), QStringList{"fmHPSalesItem"});
}

TEST_F(HomePageTest, RefreshFillsEveryPanelFromEmptyAndTheRowsLeadToTheirRecords)
{
    // Declared before the page and so destroyed after it, as locals go in reverse order.
    PageRecorder main;
    TfmHome home;
    home.resize(1000, 700);
    home.show();
    // nothing at all: empty panels, no errors
    home.RefreshData();
    // An active query with no records shows that the statement was run and found nothing, as
    // opposed to not being run at all.
    EXPECT_TRUE(home.fmHPTask()->qrTask().isActive());
    EXPECT_EQ(home.fmHPTask()->qrTask().recordCount(), 0);
    EXPECT_FALSE(home.fmHPTask()->IsTaskEnabled());
    EXPECT_EQ(home.fmHPContactDate()->qrContactDate().recordCount(), 0);
    EXPECT_FALSE(home.fmHPSales()->HasRows());
    EXPECT_EQ(home.fmHPSced()->twTask()->Items().GetCount(), 0);
    // The menu is never popped up in this test, so its commands are brought up to date by hand
    // before they are looked at.
    home.fmHPTask()->UpdateGridMenu();
    for (QAction* a : home.fmHPTask()->pmGrid()->actions())
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

    // RefreshData takes no day, so the rows are dated from the real current date, unlike the fixed
    // days of the statements' tests.
    const QDate today = QDate::currentDate();
    const auto at = [&](int hour) {
        return QDateTime(today, QTime(hour, 0)).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
    };
    // The byte arrays returned by at() are temporaries that live until the end of this full
    // expression, so the pointers stay valid during the call.
    task(1, "Call Alpha", 1, 15, at(9).constData(), at(10).constData());
    // The link to project 50 is what enables the go-to command for the project; the company is
    // left unset, which must keep its command disabled.
    exec(QStringLiteral("update cm_Task set Sale_id = 50 where id = 1"));
    exec(QStringLiteral("insert into cm_Task (id, Name, Type_id, TaskState_ID, Manager_ID, StartDateTime, "
                        "EndDateTime, isTask, isAppointment) values (2, 'Meet Beta', 2, 1, 15, '%1', '%2', 0, 1)")
             .arg(QString::fromLatin1(at(14)), QString::fromLatin1(at(15))));
    exec("insert into cm_ContactDateType (id, Name) values (1, 'Birthday')");
    // The year 1980 is a leap year, so the date is valid even when the test runs on 29 February.
    exec(QStringLiteral("insert into cm_ContactDate (Contact_id, ContactDateType_id, ContactDate) values "
                        "(20, 1, '1980-%1 00:00:00')")
             .arg(today.toString(QStringLiteral("MM-dd"))));
    // Responsible 16 and company 101 differ from the ids used by the other rows, so the last two
    // entries recorded show that the commands took them from this project.
    exec(QStringLiteral("insert into cm_Sale (id, Name, SaleType_id, SaleState_id, Responsible_id, Company_id, "
                        "StartDate, CloseByDate, CurrencyRate, Amount, Probability) values (56, 'This year', 1, 1, "
                        "16, 101, '%1-02-01 00:00:00', '%1-03-01 00:00:00', 1, 100, 50)")
             .arg(today.year()));
    home.lblRefresh()->click();
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    TfmHPTask& tasks = *home.fmHPTask();
    // Only the task counts here; the appointment inserted beside it belongs to the schedule, which
    // is checked for its single item below.
    ASSERT_EQ(tasks.qrTask().recordCount(), 1);
    EXPECT_EQ(tasks.lblDataCaption()->text(), QStringLiteral(" Today's tasks"));
    tasks.UpdateGridMenu();
    const auto item = [](QMenu* menu, const char* name) {
        return menu->findChild<QAction*>(QString::fromLatin1(name));
    };
    EXPECT_TRUE(item(tasks.pmGrid(), "pmiGoToProject")->isEnabled());
    EXPECT_FALSE(item(tasks.pmGrid(), "pmiGoToCompany")->isEnabled()) << "the task has no company";
    // Triggering a disabled QAction does nothing, so a command that was wrongly disabled would
    // show up as a missing entry at the end.
    item(tasks.pmGrid(), "pmiGoToTask")->trigger();
    item(tasks.pmGrid(), "pmiGoToProject")->trigger();
    EXPECT_EQ(home.fmHPSced()->twTask()->Items().GetCount(), 1);
    // The item carries the id of its cm_Task row, 2 for the appointment.
    EXPECT_EQ(home.fmHPSced()->twTask()->Items().GetItem(0)->data(), 2);

    TfmHPContactDate& dates = *home.fmHPContactDate();
    ASSERT_EQ(dates.qrContactDate().recordCount(), 1);
    // The caption names both ends of the range: seven days with today as the first end six days
    // later.
    EXPECT_EQ(dates.lblDataCaption()->text(),
              QStringLiteral(" Data from %1 to %2").arg(FormatShortDate(today), FormatShortDate(today.addDays(6))));
    // a click on a row opens the contact on his dates page
    QTreeView* view = dates.grdData()->view();
    // The window must be on screen before the row's rectangle is asked for, as the view needs its
    // final geometry to place the click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&home));
    const QRect row = view->visualRect(view->model()->index(0, 0));
    ASSERT_TRUE(row.isValid());
    // An item view takes mouse events on its viewport, and visualRect() gives its rectangle in the
    // viewport's coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());

    TfmHPSales& sales = *home.fmHPSales();
    ASSERT_TRUE(sales.HasRows());
    EXPECT_EQ(sales.qrSale().fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("This year"));
    sales.UpdateGridMenu();
    // The responsible contact opens on page 0, while the click on a memorable date opened page 4.
    item(sales.pmGrid(), "pmiGoToResponsible")->trigger();
    item(sales.pmGrid(), "pmiGoToCompany")->trigger();

    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    // The entries must match in order as well: task, its project, the contact clicked, then the
    // responsible and the company of the sale. The task's entry also carries its user and the day
    // it was opened for.
    EXPECT_EQ(main.opened, (QStringList{QStringLiteral("bTask:1 by 15 %1 00:00..%1 00:00")
                                            .arg(today.toString(QStringLiteral("yyyy-MM-dd"))),
                                        "bSales:50", "contacts:20 page 4", "contacts:16 page 0", "bCompany:101"}));
}

} // namespace
