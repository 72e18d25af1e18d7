#include "DataTestDb.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace vcrm;
using vcrm::test::DataTestDb;

namespace {

// Pages this process has touched for the first time since it had them from
// the system, so far.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long faultsOfOpen(ClientDataSet& list)
{
    const long before = minorFaults();
    list.open();
    return minorFaults() - before;
}

} // namespace

// A list of 100,000 rows or more gives its memory back to the system when
// its rows are freed; closed and read again in one go, it reads into the
// memory it had instead of paying a page fault for every few rows again.
TEST(LargeLists, AListReadAgainAtOnceReusesItsMemoryWhichGoesBackOnceEventsRun)
{
    DataTestDb db;
    db.connection()->execute(QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
        "INSERT INTO company (Name, Rating, IsActive) SELECT 'Company number ' || x, x * 0.5, x % 2 FROM n"));
    SqlQuery query(db.connection());
    query.setSql(QStringLiteral("select * from company order by id"));
    ClientDataSet list;
    list.setProvider(&query);

    const long first = faultsOfOpen(list);
    ASSERT_EQ(list.recordCount(), 100003);
    list.close();
    const long again = faultsOfOpen(list);
    EXPECT_EQ(list.recordCount(), 100003);
    // glibc hands the top of its heap back by itself where freed rows lie
    // there, so some pages come fresh again; had the list given its memory
    // back at once, nearly every page would
    EXPECT_LT(again, first / 2) << "first open " << first << " faults";

    list.close();
    QCoreApplication::processEvents(); // the event loop runs: the freed rows go back
    const long afterEvents = faultsOfOpen(list);
    EXPECT_EQ(list.recordCount(), 100003);
    EXPECT_GT(afterEvents, first / 2) << "first open " << first << " faults";
}
