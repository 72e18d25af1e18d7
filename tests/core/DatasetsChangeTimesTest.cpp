/*
 * Checks how lookup datasets get reopened when the data they are read from has changed. Each
 * registration pairs a source with a target: a change is reported against the source, a refresh is
 * asked of the target, and the target reopens only if its source changed after its last refresh.
 * The tests watch this from outside, by counting how often in-memory tables run their after-open
 * hook.
 */
#include "core/TDatasetsChangeTimes.h"
#include "platform/data/MemTable.h"
#include "platform/util/Error.h"

#include <gtest/gtest.h>

#include <map>

using namespace vcrm;

namespace {

// Datasets that count how often they were opened.
struct Lookups
{
    MemTable contact, company, contactLookup, workerLookup, companyLookup, adminUsers, unregistered;
    std::map<const DataSet*, int> opens;

    Lookups()
    {
        for (MemTable* t : {&contact, &company, &contactLookup, &workerLookup, &companyLookup,
                            &adminUsers, &unregistered}) {
            t->addField(FieldDef{QStringLiteral("id"), FieldType::Integer});
            // The hook captures this, so a Lookups must stay where it was built; a copy's tables
            // would still count into the first object's map.
            t->setAfterOpen([this](DataSet& d) { ++opens[&d]; });
            t->open();
        }
        // The opens above have already counted 1 for each table. Clearing them leaves only the
        // reopens a refresh causes, and operator[] then reads 0 for a table not reopened since.
        opens.clear();
    }
};

} // namespace

TEST(DatasetsChangeTimes, RefreshReopensOnlyAfterAChange)
{
    Lookups l;
    TDatasetsChangeTimes times;
    // Three targets follow contact and one follows company, so a change of one source can be seen
    // to leave the other's follower alone.
    times.RegisterLookup(&l.contact, &l.contactLookup);
    times.RegisterLookup(&l.contact, &l.workerLookup);
    times.RegisterLookup(&l.company, &l.companyLookup);
    times.RegisterLookup(&l.contact, &l.adminUsers);

    // a fresh registration always reopens on its first refresh
    times.RefreshAll({&l.contactLookup, &l.workerLookup, &l.companyLookup, &l.adminUsers});
    EXPECT_EQ(l.opens[&l.contactLookup], 1);
    EXPECT_EQ(l.opens[&l.companyLookup], 1);

    // no change in between: nothing reopens
    times.RefreshAll({&l.contactLookup, &l.workerLookup, &l.companyLookup, &l.adminUsers});
    EXPECT_EQ(l.opens[&l.contactLookup], 1);

    // a change of the contacts reopens each of their followers once
    times.DatasetChanged(&l.contact);
    // The second pass shows that the first used the change up: the counts go from 1 to 2, not to
    // 3.
    for (int i = 0; i < 2; ++i)
        times.RefreshAll({&l.contactLookup, &l.workerLookup, &l.companyLookup, &l.adminUsers});
    EXPECT_EQ(l.opens[&l.contactLookup], 2);
    EXPECT_EQ(l.opens[&l.workerLookup], 2);
    EXPECT_EQ(l.opens[&l.adminUsers], 2);
    EXPECT_EQ(l.opens[&l.companyLookup], 1);
    EXPECT_TRUE(l.contactLookup.isActive());
    EXPECT_FALSE(l.contactLookup.controlsDisabled());

    // a change right after a refresh is not lost (no clock tick needed)
    times.RefreshIfChanged(&l.companyLookup);
    times.DatasetChanged(&l.company);
    times.RefreshIfChanged(&l.companyLookup);
    // Change and refresh follow each other at once, so a change stamped equal to the last refresh
    // and compared as not newer would leave this at 1.
    EXPECT_EQ(l.opens[&l.companyLookup], 2);

    // a dataset that is no source changes nothing
    times.DatasetChanged(&l.unregistered);
    times.RefreshAll({&l.contactLookup, &l.companyLookup});
    EXPECT_EQ(l.opens[&l.contactLookup], 2);
    EXPECT_EQ(l.opens[&l.companyLookup], 2);
}

TEST(DatasetsChangeTimes, UnregisteredTargetsReopenEveryTime)
{
    Lookups l;
    TDatasetsChangeTimes times;
    times.RefreshIfChanged(&l.unregistered);
    times.RefreshIfChanged(&l.unregistered);
    EXPECT_EQ(l.opens[&l.unregistered], 2);
    times.RefreshIfChanged(nullptr); // nothing to do
}

TEST(DatasetsChangeTimes, LookupsAndExplicitTimes)
{
    Lookups l;
    TDatasetsChangeTimes times;
    TDatasetChangeTime* first = times.RegisterLookup(&l.contact, &l.contactLookup);
    TDatasetChangeTime* second = times.RegisterLookup(&l.contact, &l.workerLookup);
    EXPECT_EQ(times.Count(), 2);
    EXPECT_EQ(times.GetItem(1), second);
    // Two entries share this source; the one registered first is found.
    EXPECT_EQ(times.FindBySource(&l.contact), first);
    EXPECT_EQ(times.FindByTarget(&l.workerLookup), second);
    EXPECT_EQ(times.FindByTarget(&l.contact), nullptr);
    EXPECT_EQ(first->RefreshTime, 0u);

    times.RefreshAll({&l.contactLookup, &l.workerLookup});
    // a change time set to before the last refresh does not reopen
    times.SetChangeTime(&l.contact, 1);
    times.RefreshAll({&l.contactLookup, &l.workerLookup});
    EXPECT_EQ(l.opens[&l.contactLookup], 1);
    // Now() has to count as later than the refresh just made, even with no time passed between
    // them.
    times.SetChangeTime(&l.contact, times.Now());
    times.RefreshAll({&l.contactLookup, &l.workerLookup});
    EXPECT_EQ(l.opens[&l.workerLookup], 2);
}

TEST(DatasetsChangeTimes, AFailedReopenIsTriedAgain)
{
    Lookups l;
    TDatasetsChangeTimes times;
    times.RegisterLookup(&l.contact, &l.contactLookup);
    bool fail = true;
    l.contactLookup.setBeforeOpen([&](DataSet&) {
        if (fail)
            throw Error(QStringLiteral("database gone"));
    });
    // The throw comes before the open, so nothing is counted. The failed attempt must not be
    // recorded as a refresh, or the retry below would find nothing to do and the count would stay
    // 0.
    EXPECT_THROW(times.RefreshIfChanged(&l.contactLookup), Error);
    EXPECT_FALSE(l.contactLookup.controlsDisabled()); // controls enabled again on error
    fail = false;
    times.RefreshIfChanged(&l.contactLookup);
    EXPECT_EQ(l.opens[&l.contactLookup], 1);
    EXPECT_TRUE(l.contactLookup.isActive());
}
