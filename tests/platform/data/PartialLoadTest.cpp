#include "DataTestDb.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/ServerSilentError.h"
#include "platform/util/Error.h"
#include "platform/widgets/ServerWaitWindow.h"
#include "support/HeldInterface.h"
#include "support/HungServer.h"
#include "support/ServerProxy.h"
#include "support/TempDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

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

// The count after the first page, wanted while the server takes no new
// session for it: the wait window shows while the windows keep answering, its
// Cancel ends the wait saying the count was not read, and the count is still
// to be made (never the first page taken for every row): once the server
// takes sessions again it comes.
TEST(PartialLoad, ACountWantedFromAServerTakingNoNewSessionWaitsInTheWaitWindowAndCancelKeepsItToBeMade)
{
    if (!vcrm::test::onServer())
        GTEST_SKIP() << "a server that takes no new session";
    DataTestDb db;
    fillNumbers(db.connection());
    const QString direct = db.connectionString();
    vcrm::test::ServerProxy relay(Connection::connectionValue(direct, "Host"),
                                  Connection::connectionValue(direct, "Port").toInt());
    Connection routed;
    routed.open(relay.route(direct));
    ServerWaitWindow waitWindow(300);
    pg::setAnswerMonitor(&waitWindow);
    const auto restore = qScopeGuard([] { pg::setAnswerMonitor(nullptr); });
    SqlQuery q(&routed);
    q.setObjectName(QStringLiteral("qrNumbers"));
    q.setCaption(QStringLiteral("Numbers")); // what the user knows the list by
    q.setSql("select id, Name from numbers order by id");
    q.setPartialLoad(50, QStringLiteral("id"));
    q.setCountAfterFirstPage(true);
    relay.setSilentToNew(true);
    q.open();
    ASSERT_EQ(q.recordCount(), 50);
    ASSERT_TRUE(q.rowCountPending());

    int cancelled = 0;
    vcrm::test::HungServer probe(0); // no server stopped: only its steps, posted while a wait lets them through
    probe.cancelEveryWait(500, 60000, cancelled);
    vcrm::test::HeldInterface hold([&relay] { relay.setSilentToNew(false); });
    probe.start();
    QString failure;
    try {
        QCoreApplication::processEvents(); // the count begins
        q.waitForRowCount();
    } catch (const ServerSilentError& e) {
        failure = e.message();
    }
    probe.stop();
    hold.stop();
    EXPECT_FALSE(hold.held()) << "the count held the program without the wait window";
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(failure.contains(QLatin1String("was not read"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QLatin1String("\"Numbers\""))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QLatin1String("qrNumbers"))) << failure.toStdString();
    EXPECT_TRUE(q.rowCountPending()) << "the first page taken for every row";

    relay.setSilentToNew(false);
    q.waitForRowCount();
    EXPECT_EQ(q.recordCount(), kRows);
}

// A list opened while other work runs (its window being built): on a server
// its first page is on its way before the work begins, statements the work
// starts on the same connection wait for it and run, and the open takes the
// answer (the rows as the server read them then); work that fails leaves the list closed and no answer behind for a
// later open; a failure of the statement itself shows at the open.
TEST(PartialLoad, AListOpenedWhileOtherWorkRunsIsReadMeanwhile)
{
    DataTestDb db;
    fillNumbers(db.connection());
    const bool server = db.connection()->pgHandle() != nullptr;
    Connection watcher; // another session, as another workstation
    watcher.open(db.connectionString());
    const auto value = [](Connection* connection, const QString& sql) {
        SqlQuery q(connection);
        q.setSql(sql);
        q.open();
        return q.storedValue(0, 0).toString();
    };
    const QString backend = server ? value(db.connection(), QStringLiteral("select pg_backend_pid()")) : QString();
    SqlQuery q(db.connection());
    q.setSql("select id, Name from numbers where Odd = :odd");
    q.paramByName(QStringLiteral("odd")).setValue(1);
    q.setPartialLoad(50, QStringLiteral("id"));
    q.setCountAfterFirstPage(true);
    ClientDataSet list;
    list.setProvider(&q);

    QString sessionMeanwhile, readMeanwhile;
    list.openWhile([&] {
        if (server) {
            // the server has the first page's statement before the work's first statement
            const QDeadlineTimer patience(30000);
            while (!sessionMeanwhile.contains(QLatin1String("numbers")) && !patience.hasExpired())
                sessionMeanwhile = value(&watcher, QStringLiteral("select query from pg_stat_activity where pid = %1").arg(backend));
        }
        readMeanwhile = value(db.connection(), QStringLiteral("select count(*) from numbers where id > 1000"));
        db.connection()->execute(QStringLiteral("update company set Rating = 5 where id = 1"));
        // read by the server before this change, the rows stay as they were read
        watcher.execute(QStringLiteral("update numbers set Name = 'later' where id = 6"));
    });
    if (server) {
        EXPECT_TRUE(sessionMeanwhile.contains(QLatin1String("LIMIT"), Qt::CaseInsensitive)) << sessionMeanwhile.toStdString();
    }
    EXPECT_EQ(readMeanwhile, QStringLiteral("500"));
    EXPECT_EQ(value(db.connection(), QStringLiteral("select Rating from company where id = 1")).toDouble(), 5.0);
    ASSERT_TRUE(list.isActive());
    EXPECT_EQ(list.recordCount(), 50);
    EXPECT_EQ(list.storedValue(49, 0).toLongLong(), 2 * 99);
    EXPECT_EQ(list.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("n1"));
    EXPECT_EQ(list.storedValue(1, 1).toString(), server ? QStringLiteral("n3") : QStringLiteral("later"));
    list.close();

    // the work fails: the list stays closed, and a row changed afterwards
    // elsewhere is read as it is then
    EXPECT_THROW(list.openWhile([] { throw Error(QStringLiteral("the window could not be built")); }), Error);
    EXPECT_FALSE(list.isActive());
    watcher.execute(QStringLiteral("update numbers set Name = 'renamed' where id = 2"));
    list.openWhile([] {});
    EXPECT_EQ(list.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("renamed"));
    list.close();

    // a statement the server fails on as it runs (a division by zero) is
    // reported by the open; the connection goes on
    q.setSql("select id, Name, 1 / (id - :two) as r from numbers");
    q.paramByName(QStringLiteral("two")).setValue(2);
    if (server) {
        try {
            list.openWhile([] {});
            ADD_FAILURE() << "the open succeeded";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("division by zero"))) << e.message().toStdString();
        }
        EXPECT_FALSE(list.isActive());
    } else {
        list.openWhile([] {}); // SQLite's 1 / 0 is Null
        EXPECT_EQ(list.recordCount(), 50);
    }
    EXPECT_EQ(value(db.connection(), QStringLiteral("select count(*) from numbers")), QStringLiteral("1000"));
}

// Reads sent early one after another go to the server together: each open
// takes its own answer, in whatever order the opens come; one the server
// fails on says so at its own open and spoils none of the others; one
// dropped unopened leaves nothing behind; a statement run meanwhile runs
// after them all, as sent.
TEST(PartialLoad, ReadsSentTogetherAreEachTakenByTheirOwnOpen)
{
    DataTestDb db;
    fillNumbers(db.connection());
    const bool server = db.connection()->pgHandle() != nullptr;
    const auto query = [&](const char* sql) {
        auto q = std::make_unique<SqlQuery>(db.connection());
        q->setSql(QString::fromLatin1(sql));
        return q;
    };
    const auto few = query("select id, Name from numbers where id <= :last order by id");
    few->paramByName(QStringLiteral("last")).setValue(10);
    const auto odd = query("select count(*) from numbers where Odd = :odd");
    odd->paramByName(QStringLiteral("odd")).setValue(1);
    const auto failing = query("select id, 1 / (id - :two) as r from numbers");
    failing->paramByName(QStringLiteral("two")).setValue(2);
    const auto dropped = query("select Name from numbers where id = 2");
    // each prepared once: a statement new to the session is prepared before it can go early
    for (SqlQuery* q : {few.get(), odd.get(), failing.get(), dropped.get()}) {
        try {
            q->open();
        } catch (const Error&) {
            // the division by zero, on a server
        }
        q->close();
    }

    std::unique_ptr<pg::EarlyStatement> sent[] = {few->sendOpenEarly(), failing->sendOpenEarly(),
                                                 dropped->sendOpenEarly(), odd->sendOpenEarly()};
    for (const auto& s : sent)
        EXPECT_EQ(s != nullptr, server);
    sent[2].reset(); // never opened
    odd->open();
    EXPECT_EQ(odd->storedValue(0, 0).toLongLong(), 500);
    if (server) {
        try {
            failing->open();
            ADD_FAILURE() << "the open succeeded";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("division by zero"))) << e.message().toStdString();
        }
        EXPECT_FALSE(failing->isActive());
    }
    few->open();
    ASSERT_EQ(few->recordCount(), 5);
    EXPECT_EQ(few->storedValue(4, 0).toLongLong(), 10);
    EXPECT_EQ(few->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("n1"));
    db.connection()->execute(QStringLiteral("update numbers set Name = 'changed' where id = 2"));
    dropped->open();
    EXPECT_EQ(dropped->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("changed"));

    // a write run while two reads are on their way runs after them
    few->close();
    odd->close();
    {
        const auto first = few->sendOpenEarly();
        const auto second = odd->sendOpenEarly();
        EXPECT_EQ(second != nullptr, server);
        db.connection()->execute(QStringLiteral("update numbers set Odd = 0 where id = 2"));
        odd->open();
        few->open();
    }
    EXPECT_EQ(odd->storedValue(0, 0).toLongLong(), server ? 500 : 499);
    EXPECT_EQ(few->recordCount(), 5);
    odd->close();
    odd->open();
    EXPECT_EQ(odd->storedValue(0, 0).toLongLong(), 499);
}

// A read sent ahead of its data set's open, while a window is built, is
// taken by that open: the rows are those the server read when it was sent,
// and the same read is not sent a second time meanwhile. An open with other
// values, or after the handle was dropped, reads the rows as they are then.
TEST(PartialLoad, AReadSentAheadIsTakenByItsDataSetsLaterOpen)
{
    DataTestDb db;
    fillNumbers(db.connection());
    const bool server = db.connection()->pgHandle() != nullptr;
    Connection watcher; // another session, as another workstation
    watcher.open(db.connectionString());
    SqlQuery q(db.connection());
    q.setSql("select id, Name from numbers where id <= :last order by id");
    q.paramByName(QStringLiteral("last")).setValue(10);
    ClientDataSet list;
    list.setProvider(&q);
    list.open(); // prepared once: a statement new to the session goes early only once prepared
    list.close();
    const auto nameOfTwo = [&] {
        return list.locate(QStringLiteral("id"), 2) ? list.fieldByName(QStringLiteral("Name")).asString() : QString();
    };
    const auto value = [](Connection* connection, const QString& sql) {
        SqlQuery v(connection);
        v.setSql(sql);
        v.open();
        return v.storedValue(0, 0).toString();
    };
    const QString backend = server ? value(db.connection(), QStringLiteral("select pg_backend_pid()")) : QString();

    {
        const auto ahead = list.sendOpenAhead();
        EXPECT_EQ(ahead != nullptr, server);
        EXPECT_TRUE(q.sendOpenEarly() == nullptr); // on its way already, or no server
        if (server) {
            // the server has run it before the row changes
            const QDeadlineTimer patience(30000);
            QString running;
            while (!running.contains(QLatin1String("numbers")) && !patience.hasExpired())
                running = value(&watcher, QStringLiteral("select query from pg_stat_activity where pid = %1").arg(backend));
        }
        watcher.execute(QStringLiteral("update numbers set Name = 'later' where id = 2"));
        list.openWhile([] {});
        EXPECT_EQ(list.recordCount(), 5);
        EXPECT_EQ(nameOfTwo(), server ? QStringLiteral("n1") : QStringLiteral("later"));
        EXPECT_TRUE(list.sendOpenAhead() == nullptr); // open: nothing to send
    }
    list.close();

    {
        const auto ahead = list.sendOpenAhead();
        q.paramByName(QStringLiteral("last")).setValue(4); // changed before the open
        list.open();
        EXPECT_EQ(list.recordCount(), 2);
        EXPECT_EQ(nameOfTwo(), QStringLiteral("later"));
    }
    list.close();

    auto dropped = list.sendOpenAhead();
    watcher.execute(QStringLiteral("update numbers set Name = 'renamed' where id = 2"));
    dropped.reset();
    list.open();
    EXPECT_EQ(nameOfTwo(), QStringLiteral("renamed"));
}
