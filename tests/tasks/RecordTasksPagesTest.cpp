/*
 * Tests the task lists shown on the detail pages of a project (section 3), a campaign (7) and a
 * contact (2). The fixture stores four tasks with different links and rights, a test logs a user
 * in, makes the section's page from the registry and calls ShowRecord, which fills the list for
 * one record. The names in the list and the enabled menu items are then compared. A change made in
 * the database shows only after another ShowRecord, so login and data come before it.
 */
#include "TaskFixture.h"

#include "controls/TWebPageControl.h"
#include "controls/TWebTabSheet.h"
#include "framework/templates/DetailPageRegistry.h"
#include "framework/templates/TRecordListPage.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "tasks/RecordTasksPages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vcrm::test {

// Tasks of project 50 and campaign 70:
//   1 Call: project 50, User's, Alpha, process 1, Other and Third take part;
//     User reads it himself
//   2 Visit: project 50, Other's, nothing else; User may not read it
//   3 Letter: campaign 70, Other's, Beta; User reads it through his group
//   4 Loose: neither project nor campaign, Other's
class RecordTasksPages : public TaskFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first: project 50, process 1, the companies and the contacts
        // used below are not inserted here.
        TaskFixture::SetUp();
        exec("insert into cm_MarketingEvent (id, Name, CalcCoverage, CalcResp) values (70, 'Fair', 1, 1)");
        task(1, "Call", 1, 15, "2030-03-10 09:00:00", "2030-03-11 10:00:00");
        task(2, "Visit", 1, 16, "2030-03-12 09:00:00", "2030-03-12 10:00:00");
        task(3, "Letter", 2, 16, "2030-03-13 09:00:00", "2030-03-13 10:00:00", "2030-03-13 10:00:00");
        task(4, "Loose", 1, 16, "2030-03-14 09:00:00", "2030-03-14 10:00:00");
        exec("update cm_Task set Sale_id = 50 where id in (1, 2)");
        exec("update cm_Task set Company_id = 100, Process_id = 1 where id = 1");
        exec("update cm_Task set MarketingEvent_id = 70, Company_id = 101 where id = 3");
        exec("insert into cm_ContactInTask (Task_id, Contact_id) values (1, 16), (1, 17)");
        // A rights row names either a contact or a group and leaves the other null. Tasks 2 and 4
        // get no row, so user 15 must not see them.
        exec("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
             "(1, 15, null, 1, 1), (3, null, 7, 1, 0)");
        // The rows above bring their own ids, so the identity counters are moved past them; a
        // later insert without an id could otherwise collide.
        SchemaInstaller::moveIdentitiesPastRows(db());
    }

    // The section's registered tasks page, made on a sheet of its own.
    TRecordListPage* page(int SectionId)
    {
        // The page is found by its key among those of the section. A missing key or a page of
        // another type gives null, which the tests check before use. The sheet belongs to m_pages,
        // so a second call adds another page and leaves the first alive.
        for (const TDetailPageFactory& f : RegisteredDetailPages(SectionId))
            if (f.Key == QLatin1String("tsTask")) {
                auto* sheet = new TWebTabSheet(&m_pages, f.Caption);
                new QVBoxLayout(sheet);
                auto* made = dynamic_cast<TRecordListPage*>(f.Create(*sheet));
                if (made)
                    sheet->layout()->addWidget(made);
                return made;
            }
        return nullptr;
    }
    static QStringList names(const TRecordListPage& Page)
    {
        // Sorting makes the comparison independent of the list's order, while duplicates stay in,
        // so a task listed twice would be noticed.
        QStringList all;
        ClientDataSet& list = *Page.List();
        for (list.first(); !list.eof(); list.next())
            all << list.fieldByName(QStringLiteral("Name")).asString();
        all.sort();
        return all;
    }
    // The enabled items of the page's menu on the row of task Id.
    static QStringList enabledOn(TRecordListPage& Page, int Id)
    {
        // With no record shown the list is closed and has no row to look for; the menu is still
        // read.
        if (Page.List()->isActive())
            Page.List()->locate(QStringLiteral("ID"), Id);
        QStringList on;
        // The item names begin with "pmiGoTo", seven characters, so "pmiGoToTask" is reported as
        // "Task".
        for (QAction* item : Page.Menu()->actions())
            if (item->isEnabled())
                on << item->objectName().mid(7);
        return on;
    }

    TWebPageControl m_pages;
};

TEST_F(RecordTasksPages, EachPageListsItsRecordsTasksOnceAndOnlyThoseTheUserMayRead)
{
    // Contact 16 is responsible for tasks 2, 3 and 4 and takes part in 1, which gives an
    // administrator four names. User 15 may read only 1 and 3, so the same contact shows him Call
    // and Letter.
    const struct
    {
        const char* name;
        int section;
        qint64 record;
        bool admin;
        QStringList tasks;
    } cases[] = {
        {"project, administrator", 3, 50, true, {"Call", "Visit"}},
        {"project, user", 3, 50, false, {"Call"}},
        {"campaign, administrator", 7, 70, true, {"Letter"}},
        {"campaign, user through his group", 7, 70, false, {"Letter"}},
        {"campaign without tasks", 7, 71, true, {}},
        {"contact taking part and leading, administrator", 2, 16, true, {"Call", "Letter", "Loose", "Visit"}},
        {"contact taking part and leading, user", 2, 16, false, {"Call", "Letter"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.admin ? 5 : 15, c.admin);
        TRecordListPage* p = page(c.section);
        ASSERT_NE(p, nullptr);
        p->ShowRecord(false, c.record);
        EXPECT_EQ(names(*p), c.tasks);
        // no record: nothing listed, nothing to go to
        p->ShowRecord(false, 0);
        // Record 0 closes the list instead of opening an empty one.
        EXPECT_FALSE(p->List()->isActive());
        EXPECT_TRUE(enabledOn(*p, 1).isEmpty());
    }
    // every value is bound
    for (const TSQLBoundText& s : {SaleTasksStatement(50, 15, false), EventTasksStatement(70, 15, false)}) {
        // An id found in the SQL text would mean that it was written into the statement instead of
        // being passed as a parameter.
        EXPECT_FALSE(s.Text.contains(QStringLiteral("50")) || s.Text.contains(QStringLiteral("70")));
        EXPECT_FALSE(s.Text.contains(QStringLiteral("15")));
    }
}

TEST_F(RecordTasksPages, GoToItemsFollowTheRowAndTheTaskOpensAtItsResponsibleAndDays)
{
    // Collects what the menu items open, so it must exist before the first of them is triggered.
    GoToRecorder window;
    login(5, true);
    TRecordListPage* project = page(3);
    ASSERT_NE(project, nullptr);
    project->ShowRecord(true, 50);
    // Task 1 has a company and a process, task 2 has neither; the project itself is not offered on
    // its own page.
    EXPECT_EQ(enabledOn(*project, 1), QStringList({"Task", "Company", "Responsible", "Process"}));
    EXPECT_EQ(enabledOn(*project, 2), QStringList({"Task", "Responsible"}));
    project->List()->locate(QStringLiteral("ID"), 1);
    for (const char* item : {"pmiGoToTask", "pmiGoToCompany", "pmiGoToResponsible", "pmiGoToProcess"})
        project->Item(QString::fromLatin1(item))->trigger();
    // The task runs from 09:00 on the 10th to 10:00 on the 11th, but only the days are passed on,
    // hence midnight on both.
    EXPECT_EQ(window.opened, QStringList({"bTask:1 by 15 2030-03-10 00:00..2030-03-11 00:00", "bCompany:100",
                                          "contacts:15", "bProcess:1"}));

    // a double click goes to the task clicked
    window.opened.clear();
    QTreeView* view = project->Grid()->view();
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, project->Grid()->columnOfField(QStringLiteral("Name")));
        if (cell.data().toString() != QLatin1String("Visit"))
            continue;
        // Emitting the signal does not move the current row, so the cell is made current first, as
        // a real double click would do.
        view->setCurrentIndex(cell);
        Q_EMIT view->doubleClicked(cell);
    }
    EXPECT_EQ(window.opened, QStringList({"bTask:2 by 16 2030-03-12 00:00..2030-03-12 00:00"}));

    // the campaign's page also goes to the project; the contact's own tasks
    // need no way back to him
    TRecordListPage* campaign = page(7);
    campaign->ShowRecord(true, 70);
    EXPECT_EQ(enabledOn(*campaign, 3), QStringList({"Task", "Responsible", "Company"}));
    exec("update cm_Task set Sale_id = 50 where id = 3");
    campaign->ShowRecord(true, 70);
    EXPECT_EQ(enabledOn(*campaign, 3), QStringList({"Task", "Responsible", "Company", "Project"}));
    TRecordListPage* contact = page(2);
    contact->ShowRecord(true, 15);
    // Contact 15 is himself responsible for task 1, so that item is missing here; on the page of
    // participant 16 it is offered.
    EXPECT_EQ(enabledOn(*contact, 1), QStringList({"Task", "Company", "Project", "Process"}));
    contact->ShowRecord(true, 16);
    EXPECT_EQ(enabledOn(*contact, 1), QStringList({"Task", "Responsible", "Company", "Project", "Process"}));
}

} // namespace vcrm::test
