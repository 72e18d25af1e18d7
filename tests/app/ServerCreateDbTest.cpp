#include "platform/db/Connection.h"
#include "platform/util/PasswordHash.h"
#include "support/ServerProxy.h"
#include "support/TempDatabase.h"
#include "support/ToolRun.h"
#include "support/BuildPaths.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <functional>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vcrm;
using ::testing::HasSubstr;

namespace {

test::ToolRun runAdmin(const QStringList& args, const QByteArray& input)
{
    return test::runTool(test::ProgramFile(QStringLiteral("vantorell-admin")), args, input);
}

QString withDatabase(const QString& connectionString, const QString& database)
{
    QString result;
    for (const QString& part : connectionString.split(u';', Qt::SkipEmptyParts)) {
        if (!part.startsWith(QLatin1String("Database="), Qt::CaseInsensitive))
            result += part + u';';
    }
    return result + QStringLiteral("Database=") + database;
}

const QStringList kServerCreate = {QStringLiteral("create-db"), QStringLiteral("--server"), QStringLiteral("--password-stdin")};

void dropDatabase(const QString& connectionString, const QString& name)
{
    Connection maintenance;
    maintenance.open(withDatabase(connectionString, QStringLiteral("postgres")));
    maintenance.execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

} // namespace

// The connection string (its password included) comes on standard input; a
// database that does not exist is created and filled, and the program can
// log in to it; a database that holds tables is left alone.
TEST(ServerCreateDb, MakesAWorkingServerDatabaseAndRefusesAFilledOne)
{
    if (!test::onServer())
        GTEST_SKIP() << "needs the database server; runs in the pg. run";
    test::TempDatabase filled; // the server's address, and a database with tables
    const QString name = QStringLiteral("vcrm_created_%1").arg(QCoreApplication::applicationPid());
    const QString connectionString = withDatabase(filled.connectionString(), name) + QStringLiteral(";Password=pw-on-stdin");

    test::ToolRun run = runAdmin(kServerCreate + QStringList{QStringLiteral("--language"), QStringLiteral("ru")},
                                 connectionString.toUtf8() + "\nАдмин пароль\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.out.toStdString(), HasSubstr(name.toStdString()));
    EXPECT_FALSE(run.out.contains(QStringLiteral("pw-on-stdin")));
    {
        Connection created;
        created.open(connectionString);
        QSqlQuery query(created.database());
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT type FROM cm_Version")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), 0) << "a server database states type 0";
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT Name, Passwd FROM cm_Contact WHERE IsWorker = 1")) && query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("Administrator"));
        EXPECT_TRUE(verifyPassword(QStringLiteral("Админ пароль"), query.value(1).toString()));
        // the starter rows, in the language asked for
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT Name FROM cm_Group WHERE IsRoot = 1")) && query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("Все контакты"));
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM cm_SectionAction WHERE Section_id = 8")) && query.next());
        EXPECT_EQ(query.value(0).toInt(), 4);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM cm_TaskType")) && query.next());
        EXPECT_GT(query.value(0).toInt(), 0);
    }

    run = runAdmin(kServerCreate, connectionString.toUtf8() + "\nother\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("already holds tables"));

    Connection maintenance;
    maintenance.open(withDatabase(filled.connectionString(), QStringLiteral("postgres")));
    maintenance.execute(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name));
}

TEST(ServerCreateDb, RefusesClearly)
{
    struct Case { const char* name; QByteArray input; const char* error; };
    const Case cases[] = {
        {"no connection string", "", "No connection string"},
        {"server down", "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=crm;User ID=u;Password=pw\nsecret\n",
         "Cannot connect to the database server"},
        {"not a server", "Provider=SQLite;Data Source=/tmp/x.db\nsecret\n", "names no database server"},
        {"blank password", "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=crm\n   \n", "must not be empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ToolRun run = runAdmin(kServerCreate, c.input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err.toStdString(), HasSubstr(c.error));
        EXPECT_FALSE(run.err.contains(QStringLiteral("Password=pw")));
    }
}

// A database server that stops answering, at the tool's first round trip,
// part-way through making the database, or to every session after the
// first: the tool gives up once the server has answered nothing for the
// connect time-out, says which server did not answer and fails, instead of
// waiting out the command time-out of each statement in turn.
TEST(ServerCreateDb, GivesUpOnASilentServerWithAClearMessageAndAFailure)
{
    if (!test::onServer())
        GTEST_SKIP() << "needs the database server; runs in the pg. run";
    test::TempDatabase server;
    const QString direct = server.connectionString();
    const QString name = QStringLiteral("vcrm_silent_%1").arg(QCoreApplication::applicationPid());
    // a relay of its own for each run: what it held for a silent server
    // never reaches the server after the run
    const auto relay = [&] {
        return std::make_unique<test::ServerProxy>(Connection::connectionValue(direct, QStringLiteral("Host")),
                                                   Connection::connectionValue(direct, QStringLiteral("Port")).toInt());
    };
    const auto input = [&](const test::ServerProxy& through) {
        return (withDatabase(through.route(direct), name) + QStringLiteral(";Password=pw-on-stdin\nsecret\n")).toUtf8();
    };

    // the round trips of a creation the server answers throughout
    int whole = 0;
    {
        const auto answering = relay();
        const test::ToolRun run = runAdmin(kServerCreate, input(*answering));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        whole = answering->roundTrips();
        ASSERT_GT(whole, 10);
    }
    dropDatabase(direct, name);

    struct Case { const char* name; std::function<void(test::ServerProxy&)> silence; };
    const Case cases[] = {
        {"silent from the first round trip", [](test::ServerProxy& r) { r.silenceAfterRoundTrips(0); }},
        {"silent once the session has started", [](test::ServerProxy& r) { r.silenceAfterRoundTrips(2); }},
        {"silent as the database is made", [](test::ServerProxy& r) { r.silenceAfterRoundTrips(5); }},
        {"silent part-way through filling it", [&](test::ServerProxy& r) { r.silenceAfterRoundTrips(whole / 2); }},
        {"silent at its last statement", [&](test::ServerProxy& r) { r.silenceAfterRoundTrips(whole - 2); }},
        {"taking no new session", [](test::ServerProxy& r) { r.setSilentToNew(true); }},
        {"every session silent part-way through its start", [](test::ServerProxy& r) { r.setSilentToNewAfter(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ToolRun run;
        {
            const auto silent = relay();
            c.silence(*silent);
            run = runAdmin(kServerCreate, input(*silent));
        }
        ASSERT_TRUE(run.finished) << "the tool went on waiting for the silent server";
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_THAT(run.err.toStdString(), HasSubstr("did not answer"));
        EXPECT_FALSE(run.err.contains(QStringLiteral("pw-on-stdin")));
        dropDatabase(direct, name);
    }
}
