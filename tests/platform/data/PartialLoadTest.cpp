#include "DataTestDb.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace vcrm;
using vcrm::test::DataTestDb;

namespace {

constexpr int kRows = 1000;

void fillNumbers(Connection* connection)
{
    connection->execute(QStringLiteral("CREATE TABLE numbers (id INTEGER PRIMARY KEY, Name TEXT, Odd INTEGER)"));
    // ids 2, 4, 6 ... so a page fetched by position and one fetched by key differ when wrong
    connection->execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                       "INSERT INTO numbers SELECT 2 * x, 'n' || x, x % 2 FROM n")
                            .arg(kRows));
}

} // namespace

// Pages read on demand, by key from a neighbour's end, from the end
// backwards, and by offset when no neighbour is known; never more than the
// cache holds.
TEST(PartialLoad, PagesAreReadAsRowsAreReadAndTheCountIsKnown)
{
    DataTestDb db;
    fillNumbers(db.connection());
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "keyset" : "offset");
        SqlQuery q(db.connection());
        q.setSql("select id, Name from numbers order by id");
        q.setPartialLoad(50, keyed ? QStringLiteral("id") : QString(), 3);
        q.open();
        EXPECT_EQ(q.recordCount(), kRows);
        EXPECT_EQ(q.pageReads(), 1);
        EXPECT_EQ(q.fieldByName("id").asInteger(), 2);
        struct Step
        {
            const char* name;
            int row;
        };
        const Step steps[] = {
            {"last row: the last page", kRows - 1},
            {"middle: by offset", 510},
            {"next page: after its neighbour", 560},
            {"page before a known one", 499},
            {"first page again after it was dropped", 3},
        };
        int reads = q.pageReads();
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            EXPECT_EQ(q.storedValue(s.row, 0).toLongLong(), 2 * (s.row + 1));
            EXPECT_EQ(q.storedValue(s.row, 1).toString(), QStringLiteral("n%1").arg(s.row + 1));
            EXPECT_EQ(q.pageReads(), ++reads);
            EXPECT_LE(q.cachedPageCount(), 3);
        }
        // to the end and back: each row right, each page read once per direction at most
        reads = q.pageReads();
        for (int r = 0; r < kRows; ++r)
            ASSERT_EQ(q.storedValue(r, 0).toLongLong(), 2 * (r + 1)) << r;
        for (int r = kRows - 1; r >= 0; --r)
            ASSERT_EQ(q.storedValue(r, 0).toLongLong(), 2 * (r + 1)) << r;
        EXPECT_LE(q.pageReads() - reads, 2 * (kRows / 50));
        EXPECT_LE(q.cachedPageCount(), 3);
        // the cursor, Locate and a refresh work on rows not in memory
        ASSERT_TRUE(q.locate("id", 1500));
        EXPECT_EQ(q.recNo(), 750);
        EXPECT_EQ(q.fieldByName("Name").asString(), "n750");
        q.refresh();
        EXPECT_EQ(q.recordCount(), kRows);
        EXPECT_EQ(q.fieldByName("id").asInteger(), 1500);
    }
}

TEST(PartialLoad, ParametersAndOccurrencesReachEveryPage)
{
    DataTestDb db;
    fillNumbers(db.connection());
    SqlQuery q(db.connection());
    q.setSql("select id, Odd from numbers where Odd = :odd and id > :low and id % :odd = 0 order by id");
    q.setPartialLoad(20, "id", 2);
    q.paramByName("odd").setAsInteger(1);
    q.paramByName("odd", 1).setAsInteger(4); // the second :odd: multiples of four
    q.paramByName("low").setAsInteger(100);
    q.open();
    // odd x (Odd = 1) with 2x > 100 and 2x divisible by 4: none, x odd means 2x is not
    EXPECT_EQ(q.recordCount(), 0);
    q.close();
    q.paramByName("odd").setAsInteger(0);
    q.paramByName("odd", 1).setAsInteger(4);
    q.open();
    // even x from 51 on: 2x divisible by 4 always; x = 52 .. 1000 even: 475 rows
    EXPECT_EQ(q.recordCount(), 475);
    EXPECT_EQ(q.storedValue(474, 0).toLongLong(), 2000);
    EXPECT_EQ(q.storedValue(100, 0).toLongLong(), 104 + 4 * 100);
}

TEST(PartialLoad, WithoutPartialLoadEveryRowIsReadAtOpen)
{
    DataTestDb db;
    fillNumbers(db.connection());
    SqlQuery q(db.connection());
    q.setSql("select id from numbers");
    q.setPartialLoad(10, "id");
    q.setPartialLoad(0);
    q.open();
    EXPECT_EQ(q.recordCount(), kRows);
    EXPECT_EQ(q.pageReads(), 0);
    EXPECT_EQ(q.cachedPageCount(), 0);
}

// A count the caller has just made (the large-list check) spares the paged
// open its own, once, and only for the statement and values it counted: a
// count of other values would leave rows out or show empty ones.
TEST(PartialLoad, ACountJustMadeIsTakenOnceForTheSameStatementAndValues)
{
    DataTestDb db;
    fillNumbers(db.connection());
    SqlQuery q(db.connection());
    q.setSql("select id from numbers where id > :low order by id");
    q.setPartialLoad(50, "id");
    q.paramByName("low").setAsInteger(1000); // 500 rows
    ClientDataSet copy;
    copy.setProvider(&q);
    struct Case
    {
        const char* name;
        int lowAfterCount; // the value bound after the count was given
        bool viaClient;
        int expected;
    };
    // 120 stands for a count that is not the rows' own, so its use shows
    const Case cases[] = {
        {"same values: taken", 1000, false, 120},
        {"same values through a client dataset: taken", 1000, true, 120},
        {"a value changed after counting: counted again", 1800, false, 100},
        {"a value changed, client dataset: counted again", 1800, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet& opened = c.viaClient ? static_cast<DataSet&>(copy) : q;
        q.paramByName("low").setAsInteger(1000);
        q.setCountedRows(120);
        q.paramByName("low").setAsInteger(c.lowAfterCount);
        opened.open();
        EXPECT_EQ(opened.recordCount(), c.expected);
        opened.close();
        opened.open(); // taken once: the next open counts for itself
        EXPECT_EQ(opened.recordCount(), c.lowAfterCount == 1000 ? 500 : 100);
        opened.close();
    }
    // an open that reads every row forgets the count too
    q.paramByName("low").setAsInteger(1000);
    q.setCountedRows(120);
    q.setPartialLoad(0);
    q.open();
    EXPECT_EQ(q.recordCount(), 500);
    q.close();
    q.setPartialLoad(50, "id");
    q.open();
    EXPECT_EQ(q.recordCount(), 500);
}

// The rows after a full first page are counted once the events of the
// opening are handled; a count wanted before then is made at once, and a list
// closed before then leaves nothing pending.
TEST(PartialLoad, TheCountAfterTheFirstPageComesWithTheEventsOrWhenWanted)
{
    DataTestDb db;
    fillNumbers(db.connection());
    SqlQuery q(db.connection());
    q.setSql("select id, Name from numbers order by id");
    q.setPartialLoad(50, QStringLiteral("id"));
    q.setCountAfterFirstPage(true);
    enum class Then { EventsRun, Wanted, Closed };
    for (const Then then : {Then::EventsRun, Then::Wanted, Then::Closed}) {
        SCOPED_TRACE(int(then));
        q.open();
        EXPECT_EQ(q.recordCount(), 50);
        ASSERT_TRUE(q.rowCountPending()) << "no event has been handled: the count cannot have come";
        if (then == Then::Closed) {
            q.close();
            EXPECT_FALSE(q.rowCountPending());
            QCoreApplication::processEvents();
            continue;
        }
        if (then == Then::Wanted)
            q.waitForRowCount();
        const QDeadlineTimer patience(60000); // the count's thread ends with an event
        while (q.rowCountPending() && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(q.rowCountPending());
        EXPECT_EQ(q.recordCount(), kRows);
        EXPECT_EQ(q.storedValue(kRows - 1, 0).toLongLong(), 2 * kRows);
        q.close();
    }
}
