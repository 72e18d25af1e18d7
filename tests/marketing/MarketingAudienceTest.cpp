/*
 * Checks how groups and picked lists of contacts or companies become members of a campaign. A test
 * fills a TAudienceRequest, AddAudience stores it and returns how many members were new, and
 * members() reads the stored rows back. Requests run one after another in the same database, so a
 * later one finds the members of the earlier ones and adds only the rest. A dynamic group takes
 * one more step: cdGroup must stand on the group's row before DynamicGroupCondition turns its
 * stored filter into the condition of the request.
 */
#include "MarketingFixture.h"

#include "framework/groups/TfmSectionFilterTemplate.h"
#include "marketing/MarketingAudience.h"
#include "platform/data/Field.h"
#include "platform/filter/FilterBox.h"

#include <QWidget>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Contacts 15, 16, 17, 20 of the fixture and 40 "Zed"; company group 30
// holds Alpha and Beta; contact group 7 holds 15; group 11 is dynamic.
class MarketingAudience : public MarketingFixture
{
protected:
    void SetUp() override
    {
        MarketingFixture::SetUp();
        exec("insert into cm_Contact (id, Name, isWorker) values (40, 'Zed', 0)");
        exec("insert into cm_CompanyGroup (id, Name, IsRoot, IsPrivate) values (30, 'Clients', 0, 0), "
             "(31, 'Filtered', 0, 0)");
        exec("update cm_CompanyGroup set IsFiltered = 1 where id = 31");
        exec("insert into cm_CompanyInGroup (Company_id, CompanyGroup_id) values (100, 30), (101, 30)");
        // a filter definition of the contacts: names of a length
        exec("insert into cm_SectionFilter (Section_id, Code, DisplayName, SystemType, FilterString) values "
             "(2, 'NameLength', 'Name length', 1, 'length(cm_Contact.Name) #SIGNVALUE#')");
    }
    // Gives a member as contact/company/response: contact 15 without a response is "15/0/0",
    // company 100 is "0/100/0". The coalesce turns the missing id into 0. The rows are sorted as
    // text, so a comparison does not depend on the order in which they were added.
    QStringList members(qint64 event = 1)
    {
        SqlQuery q(&db());
        q.setSql(QStringLiteral("select coalesce(Contact_id, 0), coalesce(Company_id, 0), HasResponse "
                                "from cm_EventMember where MarketingEvent_id = %1")
                     .arg(event));
        q.open();
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << QStringLiteral("%1/%2/%3").arg(q.field(0).asInteger()).arg(q.field(1).asInteger()).arg(
                q.field(2).asInteger());
        rows.sort();
        return rows;
    }
    // Stores a dynamic contact group's filter: contacts whose name has Length letters.
    void storeContactFilter(qint64 groupId, int length)
    {
        QWidget holder;
        TfmSectionFilterTemplate box(&holder, nullptr);
        box.SetSectionId(2);
        box.SetupFilterBox();
        QString name;
        // The field is looked up by the caption that SetUp gave the definition. If the name stays
        // empty, the definition did not reach the box and there is nothing to build a condition
        // on.
        for (const FilterField& f : box.Box().model().fields())
            if (f.caption == QLatin1String("Name length"))
                name = f.name;
        ASSERT_FALSE(name.isEmpty());
        const int row = box.Box().addCondition(name);
        box.Box().setOperator(row, FilterOperator::Equal);
        box.Box().setValues(row, {qlonglong(length)});
        login(5, true); // the public group is the administrators'
        ClientDataSet& groups = dmMain->cdGroup();
        // Reopened after the change of user, so that the rows are read for user 5. SaveToField
        // then writes into the row that locate has made current.
        groups.close();
        groups.open();
        ASSERT_TRUE(groups.locate("id", groupId));
        box.SaveToField(groups, QStringLiteral("Filter"));
        // Back to the user the fixture logs in. A caller that wants the filter has to open cdGroup
        // again and locate the group itself.
        login(15, false);
    }
};

} // namespace

TEST_F(MarketingAudience, EachSourceAddsItsMembersOnceAndTheSameRequestAgainAddsNobody)
{
    struct Case
    {
        const char* name;
        TAudienceRequest request;
        int added;
    };
    TAudienceRequest contactGroup;
    contactGroup.Source = TAudienceSource::ContactGroup;
    contactGroup.GroupId = 7;
    TAudienceRequest companyGroup;
    companyGroup.Source = TAudienceSource::CompanyGroup;
    companyGroup.GroupId = 30;
    TAudienceRequest contacts;
    contacts.Source = TAudienceSource::Contacts;
    contacts.Ids = {15, 16, 40}; // 15 is in already through the group
    TAudienceRequest companies;
    companies.Source = TAudienceSource::Companies;
    companies.Ids = {101, 102};
    // The expected numbers depend on the order of the cases. Group 7 brings 15; group 30 brings
    // 100 and 101; of 15, 16 and 40 the first is in already, which leaves 2; of 101 and 102 the
    // first came with group 30, which leaves 1.
    const Case cases[] = {{"contact group", contactGroup, 1},
                          {"company group", companyGroup, 2},
                          {"picked contacts", contacts, 2},
                          {"picked companies", companies, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddAudience(db(), 1, c.request), c.added);
        EXPECT_EQ(AddAudience(db(), 1, c.request), 0) << "twice adds nothing";
    }
    EXPECT_EQ(members(), (QStringList{"0/100/0", "0/101/0", "0/102/0", "15/0/0", "16/0/0", "40/0/0"}));
    EXPECT_TRUE(members(2).isEmpty()) << "another campaign is untouched";
    // the same contacts go into another campaign as well
    EXPECT_EQ(AddAudience(db(), 2, contacts), 3);
}

TEST_F(MarketingAudience, AnEmptyPickOrAnEmptyDynamicFilterAddsNobody)
{
    TAudienceRequest pick;
    // Ids is left empty. The statement is checked by itself first, because a count of 0 alone
    // would not tell a missing statement from one that matched nobody.
    pick.Source = TAudienceSource::Contacts;
    EXPECT_TRUE(AudienceInsert(1, pick).IsEmpty()) << "never an empty IN list";
    EXPECT_EQ(AddAudience(db(), 1, pick), 0);
    pick.Source = TAudienceSource::Companies;
    EXPECT_EQ(AddAudience(db(), 1, pick), 0);

    dmMain->cdGroup().open();
    ASSERT_TRUE(dmMain->cdGroup().locate("id", 11));
    TAudienceRequest dynamic;
    dynamic.Source = TAudienceSource::ContactGroup;
    dynamic.GroupId = 11;
    dynamic.Dynamic = true;
    // An empty condition has to mean nobody; read as "no restriction" it would bring in all
    // contacts. The 2 is the section under which SetUp registers the contacts' filter definition.
    dynamic.DynamicCondition = DynamicGroupCondition(2, dmMain->cdGroup());
    EXPECT_TRUE(dynamic.DynamicCondition.IsEmpty());
    EXPECT_EQ(AddAudience(db(), 1, dynamic), 0);
    EXPECT_TRUE(members().isEmpty());
}

TEST_F(MarketingAudience, ADynamicGroupAddsWhomItsStoredFilterNamesWithBoundValues)
{
    storeContactFilter(11, 4); // of the contacts, only "User" has four letters
    // The filter was written under another login, so the groups are read again as user 15 and the
    // cursor is put back on group 11.
    dmMain->cdGroup().close();
    dmMain->cdGroup().open();
    ASSERT_TRUE(dmMain->cdGroup().locate("id", 11));
    TAudienceRequest dynamic;
    dynamic.Source = TAudienceSource::ContactGroup;
    dynamic.GroupId = 11;
    dynamic.Dynamic = true;
    dynamic.DynamicCondition = DynamicGroupCondition(2, dmMain->cdGroup());
    ASSERT_FALSE(dynamic.DynamicCondition.IsEmpty());
    EXPECT_FALSE(dynamic.DynamicCondition.Text.contains(QLatin1String("4"))) << "the value is bound";
    // The value has to travel along with the text for this to match: length 4 finds "User",
    // contact 15, while "Zed" has three letters.
    EXPECT_EQ(AddAudience(db(), 1, dynamic), 1);
    EXPECT_EQ(AddAudience(db(), 1, dynamic), 0);
    EXPECT_EQ(members(), QStringList{"15/0/0"});
}
