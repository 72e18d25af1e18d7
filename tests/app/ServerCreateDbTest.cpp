#include "platform/db/Connection.h"
#include "platform/util/PasswordHash.h"
#include "support/TempDatabase.h"
#include "support/ToolRun.h"
#include "support/BuildPaths.h"

#include <QCoreApplication>
#include <QSqlQuery>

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
