#include "DataTestDb.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionDefaults.h"
#include "platform/db/PgText.h"
#include "platform/db/ServerSilentError.h"
#include "platform/widgets/ServerWaitWindow.h"
#include "platform/util/Error.h"
#include "support/FileLocks.h"
#include "support/HeldInterface.h"
#include "support/HungServer.h"
#include "support/ServerProxy.h"
#include "support/TempDatabase.h"

#include <QDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace vcrm;
using vcrm::test::DataTestDb;
using vcrm::test::onServer;
using vcrm::test::readMarkHeldOn;

namespace {

QStringList names(ClientDataSet& cd)
{
    QStringList result;
    for (cd.first(); !cd.eof(); cd.next())
        result << cd.fieldByName("Name").asString();
    return result;
}

} // namespace

TEST(BackgroundReads, TheListOpensWithTheRowsOfTheStatementAsItWasWhenTheReadBegan)
{
    DataTestDb db;
    SqlQuery provider(db.connection());
    provider.setSql("select id, Name, Rating, Founded from company where id >= :FromId order by id");
    provider.paramByName("FromId").setAsInteger(2);
    ClientDataSet cd;
    cd.setProvider(&provider);

    cd.readInBackground(db.connectionString());
    EXPECT_TRUE(cd.backgroundReadPending());
    EXPECT_FALSE(cd.isActive());
    // a value changed after the read began belongs to the next reading
    provider.paramByName("FromId").setAsInteger(1);
    cd.open();
    EXPECT_FALSE(cd.backgroundReadPending());
    EXPECT_EQ(names(cd), (QStringList{"beta", "Gamma"}));
    EXPECT_EQ(cd.fieldByName("id").dataType(), FieldType::Integer);
    cd.first();
    EXPECT_TRUE(cd.fieldByName("Rating").isNull());
    // the rows are the list's own: editable in memory like any it reads
    cd.edit();
    cd.fieldByName("Name").setAsString("Beta");
    cd.post();
    EXPECT_EQ(cd.fieldByName("Name").asString(), "Beta");

    // a refresh reads from the provider again
    cd.close();
    cd.open();
    EXPECT_EQ(names(cd), (QStringList{"Alpha", "beta", "Gamma"}));
}

TEST(BackgroundReads, AFailedReadLeavesTheOpeningToTheProvider)
{
    DataTestDb db;
    SqlQuery provider(db.connection());
    provider.setSql("select id, Name from company order by id");
    ClientDataSet cd;
    cd.setProvider(&provider);
    QTemporaryDir nowhere;
    // the background connection cannot open: the provider reads the rows
    cd.readInBackground(Connection::sqliteConnectionString(nowhere.filePath("missing/VantorellCRM.db")));
    cd.open();
    EXPECT_EQ(names(cd), (QStringList{"Alpha", "beta", "Gamma"}));

    // a statement that fails in the background fails the opening too, which
    // leaves the list closed
    cd.close();
    provider.setSql("select id, Name from no_such_table");
    cd.readInBackground(db.connectionString());
    EXPECT_THROW(cd.open(), Error);
    EXPECT_FALSE(cd.isActive());
    EXPECT_FALSE(cd.backgroundReadPending());
}

TEST(BackgroundReads, ALongReadStopsWhenItsListGoes)
{
    DataTestDb db;
    SqlQuery provider(db.connection());
    // far longer than any test may wait: only the interrupt ends it; it reads
    // a table, so that on SQLite it runs in a read transaction one can see
    provider.setSql("WITH RECURSIVE n(i) AS (SELECT min(id) FROM company UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) "
                    "SELECT count(*) AS Total FROM n");
    auto cd = std::make_unique<ClientDataSet>();
    cd->setProvider(&provider);
    cd->readInBackground(db.connectionString());
    // the statement is running on the database: the server lists it as active;
    // on SQLite the background connection holds a read mark, the test's own
    // connection reading nothing meanwhile
    const auto running = [&] {
        if (!onServer())
            return readMarkHeldOn(db.filePath());
        SqlQuery activity(db.connection());
        activity.setSql("select count(*) AS Running from pg_stat_activity where state = 'active' "
                        "and datname = current_database() and pid <> pg_backend_pid() and query like '%WHERE i < 2000000000%'");
        activity.open();
        return activity.fieldByName("Running").asInteger() > 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(running, 20000));
    ASSERT_TRUE(cd->backgroundReadPending());
    cd.reset();
    // the provider's own connection is unaffected
    provider.setSql("select count(*) AS Total from company");
    provider.open();
    EXPECT_EQ(provider.fieldByName("Total").asInteger(), 3);
}

// The server of a long read goes silent (the relay between them takes
// connections and answers nothing), and the list goes: it goes at once,
// neither the stop request nor the read holding the thread that waits, and
// the read is not begun again on a new session.
TEST(BackgroundReads, ALongReadGoesAtOnceWhenItsServerWentSilent)
{
    if (!onServer())
        GTEST_SKIP() << "a server that goes silent";
    DataTestDb db;
    const QString direct = db.connectionString();
    vcrm::test::ServerProxy relay(Connection::connectionValue(direct, "Host"),
                                  Connection::connectionValue(direct, "Port").toInt());
    SqlQuery provider(db.connection());
    provider.setSql("WITH RECURSIVE n(i) AS (SELECT min(id) FROM company UNION ALL SELECT i + 1 FROM n WHERE i < 2000000001) "
                    "SELECT count(*) AS Total FROM n");
    auto cd = std::make_unique<ClientDataSet>();
    cd->setProvider(&provider);
    cd->readInBackground(relay.route(direct));
    const auto running = [&] {
        SqlQuery activity(db.connection());
        activity.setSql("select count(*) AS Running from pg_stat_activity where state = 'active' "
                        "and datname = current_database() and pid <> pg_backend_pid() and query like '%WHERE i < 2000000001%'");
        activity.open();
        return activity.fieldByName("Running").asInteger() > 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(running, 20000));
    relay.setSilent(true);
    vcrm::test::HeldInterface hold([&relay] { relay.setSilent(false); });
    cd.reset();
    hold.stop();
    EXPECT_FALSE(hold.held()) << "the list's going waited for the silent server";
}

// A list waiting for the rows a background read takes from a server that took
// the read's connection and says nothing: the wait window shows while the
// windows keep answering, its Cancel ends the wait at once, the open fails
// saying the list was not read, and the list goes at once, its read still
// opening its session.
TEST(BackgroundReads, AListWaitingForASilentServerShowsTheWaitWindowAndCancelEndsIt)
{
    if (!onServer())
        GTEST_SKIP() << "a server that goes silent";
    DataTestDb db;
    const QString direct = db.connectionString();
    vcrm::test::ServerProxy relay(Connection::connectionValue(direct, "Host"),
                                  Connection::connectionValue(direct, "Port").toInt());
    // a connect time-out far past the wait window's: only Cancel ends the wait in time
    const ConnectionTimeouts before = defaultConnectionTimeouts();
    setDefaultConnectionTimeouts({before.command, 90, before.network});
    const auto restore = qScopeGuard([before] {
        setDefaultConnectionTimeouts(before);
        pg::setAnswerMonitor(nullptr);
    });
    ServerWaitWindow waitWindow(300);
    pg::setAnswerMonitor(&waitWindow);
    SqlQuery provider(db.connection());
    provider.setSql("select id, Name from company order by id");
    auto cd = std::make_unique<ClientDataSet>();
    cd->setObjectName(QStringLiteral("cdCompany"));
    cd->setCaption(QStringLiteral("Companies")); // what the user knows the list by
    cd->setProvider(&provider);
    relay.setSilent(true);
    cd->readInBackground(relay.route(direct));

    int cancelled = 0;
    vcrm::test::HungServer probe(0); // no server stopped: only its steps, posted while a wait lets them through
    probe.cancelEveryWait(500, 60000, cancelled);
    vcrm::test::HeldInterface hold([&relay] { relay.setSilent(false); });
    probe.start();
    QString failure;
    try {
        cd->open();
    } catch (const ServerSilentError& e) {
        failure = e.message();
    }
    probe.stop();
    cd.reset();
    hold.stop();
    EXPECT_FALSE(hold.held()) << "the list waited for the silent server without the wait window, or did not go at once";
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(failure.contains(QLatin1String("was not read"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QLatin1String("\"Companies\""))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QLatin1String("cdCompany"))) << failure.toStdString();
    EXPECT_EQ(vcrm::test::visibleServerWaitWindow(), nullptr);
    // the provider's own connection is unaffected
    provider.open();
    EXPECT_EQ(provider.recordCount(), 3);
}
