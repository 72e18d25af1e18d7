// The campaigns page of a company's History panel: memberships added for the
// chosen companies, removed, their response mark turned over, and the
// campaign's coverage and responses counted again, on both engines.
#include "MarketingFixture.h"

#include "controls/TWebStyleButton.h"
#include "marketing/TfmCompanyEvents.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/grid/DataGrid.h"
#include "support/TempDatabase.h"

#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>

namespace vcrm::test {
namespace {

class CompanyEvents : public MarketingFixture
{
protected:
    int members(qint64 event)
    {
        return count(QStringLiteral("select count(*) from cm_EventMember where MarketingEvent_id = %1").arg(event));
    }
    int coverage(qint64 event)
    {
        return count(QStringLiteral("select PlanningCoverage from cm_MarketingEvent where id = %1").arg(event));
    }
};

TEST_F(CompanyEvents, ThreeCompaniesGiveThreeMembersOnceAndTheCoverageFollows)
{
    login(5, true);
    TfmCompanyEvents page;
    page.ShowRecord(true, 100);
    EXPECT_TRUE(page.Button(QStringLiteral("btnNewEvent"))->isEnabled());
    EXPECT_FALSE(page.Button(QStringLiteral("btnDeleteEvent"))->isEnabled());

    EXPECT_EQ(page.AddMembers(1, {100, 101, 102}, true), 3);
    EXPECT_EQ(members(1), 3);
    EXPECT_EQ(coverage(1), 3);
    EXPECT_EQ(page.List()->recordCount(), 1) << "the page lists the company shown";
    EXPECT_EQ(page.List()->fieldByName(QStringLiteral("EventName")).asString(), QStringLiteral("Fair"));
    EXPECT_EQ(page.List()->fieldByName(QStringLiteral("HasResponse")).asInteger(), 1);
    EXPECT_TRUE(page.miGoToEvent()->isEnabled());

    // members already taking part are left alone: the coverage stays true
    EXPECT_EQ(page.AddMembers(1, {100, 101}, false), 0);
    EXPECT_EQ(members(1), 3);
    EXPECT_EQ(coverage(1), 3);

    // the mark turns over and the responses are counted again
    page.ToggleResponse();
    EXPECT_EQ(count(QStringLiteral("select HasResponse from cm_EventMember where Company_id = 100")), 0);
    EXPECT_EQ(count(QStringLiteral("select RealRespCount from cm_MarketingEvent where id = 1")), 2);
}

// Companies chosen together join a campaign together, with its coverage:
// when one of them is refused, none joins, the coverage stays and the page
// shows what is stored.
TEST_F(CompanyEvents, ChosenCompaniesOfWhichOneIsRefusedJoinNoneAndTheCoverageStays)
{
    login(5, true);
    TfmCompanyEvents page;
    page.ShowRecord(true, 100);
    const int coverageBefore = coverage(1);
    refuseRowsWhere(db(), QStringLiteral("cm_EventMember"), QStringLiteral("no_members"), QStringLiteral("INSERT"),
                    QStringLiteral("NEW.Company_id = 102"), QStringLiteral("members refused"));
    try {
        page.AddMembers(1, {100, 101, 102}, true);
        ADD_FAILURE() << "the refusal was not passed on";
    } catch (const std::exception& e) {
        EXPECT_THAT(std::string(e.what()), ::testing::HasSubstr("members refused"));
    }
    EXPECT_EQ(members(1), 0);
    EXPECT_EQ(coverage(1), coverageBefore);
    EXPECT_EQ(page.List()->recordCount(), 0) << "no row the database did not keep";
    EXPECT_FALSE(page.List()->isEditing());
    acceptNewRows(db(), QStringLiteral("cm_EventMember"), QStringLiteral("no_members"));
    EXPECT_EQ(page.AddMembers(1, {100, 101, 102}, true), 3);
    EXPECT_EQ(members(1), 3);
}

// The response tick of the page with the mouse and the keyboard: each stores
// the turned mark once and counts the campaign's responses again.
TEST_F(CompanyEvents, TheResponseTickIsStoredByAClickAndBySpace)
{
    login(5, true);
    exec("insert into cm_EventMember (MarketingEvent_id, Company_id, HasResponse) values (1, 100, 0)");
    TfmCompanyEvents page;
    page.resize(700, 300);
    page.ShowRecord(true, 100);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTreeView* view = page.grdData()->view();
    const int column = page.grdData()->columnOfField(QStringLiteral("HasResponse"));
    const QModelIndex cell = view->model()->index(0, column);
    const auto stored = [&] {
        return count(QStringLiteral("select HasResponse from cm_EventMember where Company_id = 100"));
    };
    const auto responses = [&] {
        return count(QStringLiteral("select RealRespCount from cm_MarketingEvent where id = 1"));
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(responses(), 1);
    view->setFocus();
    view->setCurrentIndex(cell);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(responses(), 0);
    EXPECT_FALSE(page.List()->isEditing());
    // shown without the write right: neither changes it
    page.ShowRecord(false, 100);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(stored(), 0);
}

TEST_F(CompanyEvents, AnUneditableCompanyOrNoCompanyChangesNothing)
{
    login(5, true);
    TfmCompanyEvents page;
    page.ShowRecord(false, 100);
    EXPECT_FALSE(page.Button(QStringLiteral("btnNewEvent"))->isEnabled());
    EXPECT_EQ(page.AddMembers(1, {100}, true), 0);
    EXPECT_EQ(members(1), 0);

    exec("insert into cm_EventMember (MarketingEvent_id, Company_id, HasResponse) values (2, 100, 0)");
    page.ShowRecord(false, 100);
    page.ToggleResponse();
    EXPECT_EQ(count(QStringLiteral("select HasResponse from cm_EventMember where Company_id = 100")), 0);

    page.ShowRecord(true, 0);
    EXPECT_FALSE(page.List()->isActive());
    EXPECT_FALSE(page.Button(QStringLiteral("btnNewEvent"))->isEnabled());
}

} // namespace
} // namespace vcrm::test
