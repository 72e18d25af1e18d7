// Faults of the database server: down, refusing the login, dropping the
// session mid-transaction, a statement over the command timeout, and a clash
// with another session's transaction. Each gives a clear message and leaves
// nothing half-written.
#include "DbTestUtil.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <thread>

using namespace vcrm;
using ::testing::HasSubstr;
using vcrm::test::scalar;

namespace {

#define SERVER_ONLY()                                                                   \
    do {                                                                                \
        if (!test::onServer())                                                          \
            GTEST_SKIP() << "needs the database server; runs in the pg. run";           \
    } while (false)

// The connection string of the test database with one key changed.
QString withKey(const QString& connectionString, const QString& key, const QString& value)
{
    QString result;
    for (const QString& part : connectionString.split(u';', Qt::SkipEmptyParts)) {
        if (part.section(u'=', 0, 0).compare(key, Qt::CaseInsensitive) != 0)
            result += part + u';';
    }
    return result + key + u'=' + value;
}

// A libpq session of its own on the test database (another workstation).
class OtherSession
{
public:
    explicit OtherSession(const QString& connectionString)
    {
        const auto value = [&](const char* key) { return Connection::connectionValue(connectionString, QLatin1String(key)); };
        const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                    .arg(value("Host"), value("Port"), value("Database"), value("User ID"))
                                    .toUtf8();
        m_conn = PQconnectdb(info.constData());
    }
    ~OtherSession() { PQfinish(m_conn); }
    QString run(const char* sql)
    {
        PGresult* r = PQexec(m_conn, sql);
        const QString value = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        return value;
    }
    PGconn* handle() const { return m_conn; }

private:
    PGconn* m_conn = nullptr; // owned
};

} // namespace

TEST(ServerFaults, AServerThatIsDownIsReportedByNameAndAddress)
{
    const int port = 1; // a privileged port no server of a test machine listens on
    Connection c;
    try {
        c.open(QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=%1;Database=crm;User ID=u;Password=secret-pw").arg(port));
        FAIL() << "the open should fail";
    } catch (const Error& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("Cannot connect to the database server \"crm@127.0.0.1:"));
        EXPECT_THAT(e.message().toStdString(), ::testing::Not(HasSubstr("secret-pw")));
    }
    EXPECT_FALSE(c.isOpen());
}

TEST(ServerFaults, ARefusedLoginSaysWhyAndNeverShowsThePassword)
{
    SERVER_ONLY();
    test::TempDatabase database;
    Connection c;
    try {
        c.open(withKey(withKey(database.connectionString(), QStringLiteral("User ID"), QStringLiteral("nobody_here")),
                       QStringLiteral("Password"), QStringLiteral("secret-pw")));
        FAIL() << "the login should be refused";
    } catch (const Error& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("nobody_here"));
        EXPECT_THAT(e.message().toStdString(), ::testing::Not(HasSubstr("secret-pw")));
    }
}

// The session dies between two statements of a transaction: the server rolls
// it back, the commit is refused, the dataset keeps what the user typed, and
// the next statement outside a transaction opens a new session.
TEST(ServerFaults, ADroppedSessionRollsBackKeepsTheInputAndReconnects)
{
    SERVER_ONLY();
    test::TempDatabase database;
    Connection& c = database.connection();
    OtherSession other(database.connectionString());
    const QString pid = scalar(c, QStringLiteral("SELECT pg_backend_pid()")).toString();

    SqlQuery provider(&c);
    provider.setSql(QStringLiteral("SELECT id, Name FROM cm_Region WHERE 1 = 0"));
    ClientDataSet regions;
    regions.setProvider(&provider);
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES (:Name)"));
    regions.setBeforePost([&](DataSet& d) {
        Transaction transaction(c);
        insert.paramByName(QStringLiteral("Name")).setAsString(d.fieldByName(QStringLiteral("Name")).asString());
        insert.execSql();
        other.run(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid).toUtf8().constData());
        insert.paramByName(QStringLiteral("Name")).setAsString(QStringLiteral("second row"));
        insert.execSql();
        transaction.commit();
    });
    regions.open();
    regions.append();
    regions.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Typed by the user"));
    try {
        regions.post();
        FAIL() << "the post should fail";
    } catch (const Error& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("connection to the database server"));
    }
    EXPECT_EQ(regions.state(), DataSet::State::Insert);
    EXPECT_EQ(regions.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Typed by the user"));
    EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QStringLiteral("0")) << "nothing half-written";

    // the next action works on a new session
    regions.post();
    EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QStringLiteral("2"));
}

TEST(ServerFaults, AStatementOverTheCommandTimeoutIsCancelled)
{
    SERVER_ONLY();
    test::TempDatabase database;
    Connection& c = database.connection();
    c.setCommandTimeout(1);
    SqlQuery slow(&c);
    slow.setSql(QStringLiteral("SELECT pg_sleep(5) AS slept"));
    try {
        slow.open();
        FAIL() << "the statement should time out";
    } catch (const Error& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("command timeout"));
    }
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT 1")).toInt(), 1) << "the session goes on";
}

// Two sessions update the same two rows in opposite order; the server ends
// ours to break the deadlock: the message says so and our transaction is
// rolled back whole.
TEST(ServerFaults, AClashWithAnotherTransactionIsReportedAndRolledBack)
{
    SERVER_ONLY();
    test::TempDatabase database;
    Connection& c = database.connection();
    c.execute(QStringLiteral("INSERT INTO cm_Region (id, Name) VALUES (1001, 'a'), (1002, 'b')"));
    OtherSession other(database.connectionString());
    other.run("SET deadlock_timeout = '10s'"); // ours detects the deadlock first
    Transaction transaction(c);
    c.execute(QStringLiteral("UPDATE cm_Region SET Name = 'ours' WHERE id = 1001"));
    other.run("BEGIN");
    other.run("UPDATE cm_Region SET Name = 'theirs' WHERE id = 1002");
    PQsendQuery(other.handle(), "UPDATE cm_Region SET Name = 'theirs' WHERE id = 1001"); // waits for us
    SqlQuery update(&c);
    update.setSql(QStringLiteral("UPDATE cm_Region SET Name = 'ours' WHERE id = 1002"));
    try {
        update.execSql();
        FAIL() << "the deadlock should end our statement";
    } catch (const Error& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("Another workstation changed the same data"));
    }
    transaction.rollback();
    while (PGresult* r = PQgetResult(other.handle()))
        PQclear(r);
    other.run("COMMIT");
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Region WHERE Name = 'ours'")).toInt(), 0);
}
