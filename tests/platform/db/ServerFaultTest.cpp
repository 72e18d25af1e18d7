// Faults of the database server: down, refusing the login, dropping the
// session mid-transaction, a statement over the command timeout, and a clash
// with another session's transaction. Each gives a clear message and leaves
// nothing half-written.
#include "DbTestUtil.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/PgText.h"
#include "platform/db/StatementBatch.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/Dictionary.h"
#include "platform/i18n/Localization.h"
#include "platform/util/Error.h"
#include "support/ServerProxy.h"
#include "support/TempDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimeZone>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <exception>
#include <functional>
#include <optional>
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

// libpq's own words (and the system's texts inside them) speak the
// interface's language, whatever the machine's locale.
TEST(ServerFaults, TheServerLibrarysWordsSpeakTheInterfaceLanguage)
{
    const auto english = qScopeGuard([] { applySystemMessagesLanguage(Dictionary::English); });
    struct Case
    {
        int language;
        const char* failed;
        const char* refused;
    };
    const Case cases[] = {
        {Dictionary::English, "failed", "Connection refused"},
        {Dictionary::Russian, "не удалось", "В соединении отказано"},
        {Dictionary::English, "failed", "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        applySystemMessagesLanguage(c.language);
        Connection connection;
        try {
            connection.open(QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=crm;User ID=u"));
            ADD_FAILURE() << "the open should fail";
        } catch (const Error& e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr(c.failed));
            EXPECT_THAT(e.message().toStdString(), HasSubstr(c.refused));
        }
    }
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

// A session's settings, and a reader's read-only snapshot, are what every
// statement on it relies on: they hold from the open and again on the new
// session opened after the server dropped the first.
TEST(ServerFaults, ASessionKeepsItsSettingsAndAReaderItsSnapshotAcrossADrop)
{
    SERVER_ONLY();
    test::TempDatabase database;
    OtherSession other(database.connectionString());
    Connection session;
    session.setCommandTimeout(17);
    session.open(database.connectionString());
    Connection reader;
    reader.open(database.connectionString());
    reader.setReadOnlySession();
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    const auto setting = [](Connection& c, const char* name) {
        SqlQuery read(&c);
        read.setSql(QStringLiteral("SELECT current_setting(:name) AS v"));
        read.paramByName(QStringLiteral("name")).setAsString(QLatin1String(name));
        read.open();
        return read.field(0).asString();
    };
    for (const char* when : {"at the open", "after the drop"}) {
        SCOPED_TRACE(when);
        EXPECT_EQ(setting(session, "client_min_messages"), QStringLiteral("warning"));
        // the dates read back in the form the results are read in, the texts in UTF-8
        EXPECT_THAT(setting(session, "DateStyle").toStdString(), ::testing::StartsWith("ISO"));
        EXPECT_EQ(setting(session, "client_encoding"), QStringLiteral("UTF8"));
        EXPECT_EQ(setting(session, "statement_timeout"), QStringLiteral("17s"));
        if (!zone.isEmpty()) {
            EXPECT_EQ(setting(session, "TimeZone"), zone);
        }
        EXPECT_EQ(setting(session, "transaction_read_only"), QStringLiteral("off"));
        EXPECT_EQ(setting(reader, "statement_timeout"), QStringLiteral("30s"));
        EXPECT_EQ(setting(reader, "transaction_read_only"), QStringLiteral("on"));
        EXPECT_EQ(PQtransactionStatus(reader.pgHandle()), PQTRANS_INTRANS) << "the reader's snapshot is taken";

        // a row another workstation adds now is not in the reader's snapshot
        const qint64 before = scalar(reader, QStringLiteral("SELECT count(*) FROM cm_Region")).toLongLong();
        other.run("INSERT INTO cm_Region (Name) VALUES ('added meanwhile')");
        EXPECT_EQ(scalar(reader, QStringLiteral("SELECT count(*) FROM cm_Region")).toLongLong(), before);
        SqlQuery write(&reader);
        write.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('by the reader')"));
        EXPECT_THROW(write.execSql(), Error);

        // the server drops both sessions; their next statements open new ones
        for (Connection* c : {&session, &reader})
            other.run(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(PQbackendPID(c->pgHandle())).toUtf8().constData());
        for (Connection* c : {&session, &reader}) {
            SqlQuery read(c);
            read.setSql(QStringLiteral("SELECT count(*) AS n FROM cm_Region"));
            ASSERT_NO_THROW(read.open());
        }
    }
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

namespace {

// The test database reached through a relay that plays the server's faults.
struct RelayedDatabase
{
    test::TempDatabase database;
    test::ServerProxy relay{Connection::connectionValue(database.connectionString(), QStringLiteral("Host")),
                            Connection::connectionValue(database.connectionString(), QStringLiteral("Port")).toInt()};
    Connection connection;

    RelayedDatabase() { connection.open(relay.route(database.connectionString())); }
};

} // namespace

// The server restarts between two reads: the second read, the next command
// and the next transaction each run on a new session as if nothing happened.
TEST(ServerFaults, AServerRestartBetweenTwoReadsIsNotSeenByTheSecond)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    SqlQuery regions(&c);
    regions.setSql(QStringLiteral("SELECT count(*) AS n FROM cm_Region"));
    ClientDataSet cached;
    SqlQuery provider(&c);
    provider.setSql(QStringLiteral("SELECT id, Name FROM cm_Region"));
    cached.setProvider(&provider);
    SqlQuery command(&c);
    command.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('after the restart')"));

    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"a query", [&] { regions.close(); regions.open(); }},
        {"a client dataset", [&] { cached.close(); provider.close(); cached.open(); }},
        {"a command", [&] { command.execSql(); }},
        {"a transaction", [&] { Transaction t(c); command.execSql(); t.commit(); }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        regions.close();
        regions.open(); // the first read
        db.relay.dropConnections(); // the restart
        ASSERT_NO_THROW(action());
    }
    regions.close();
    regions.open();
    EXPECT_EQ(regions.fieldByName(QStringLiteral("n")).asInteger(), 2);
}

// A server that takes the call and never answers: connecting gives up after
// the connect time-out, a statement after the command timeout and the
// network time-out, each with a message that says so; the row the user typed
// stays, and once the server answers again the next action works.
TEST(ServerFaults, ASilentServerIsGivenUpOnWithAMessageAndTheInputIsKept)
{
    {
        test::ServerProxy mute(QStringLiteral("127.0.0.1"), 1);
        mute.setSilent(true);
        Connection c;
        c.setConnectTimeout(1);
        try {
            c.open(mute.route(QStringLiteral("Provider=PostgreSQL;Database=crm;User ID=u")));
            FAIL() << "the open should fail";
        } catch (const Error& e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr("did not answer within 1 s"));
        }
    }
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    c.setCommandTimeout(1);
    c.setNetworkTimeout(1);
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
        transaction.commit();
    });
    regions.open();
    regions.append();
    regions.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Typed by the user"));

    db.relay.setSilent(true);
    try {
        regions.post();
        FAIL() << "the post should fail";
    } catch (const Error& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("did not answer for 2 s"));
    }
    EXPECT_EQ(regions.state(), DataSet::State::Insert);
    EXPECT_EQ(regions.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Typed by the user"));

    db.relay.setSilent(false);
    regions.post();
    OtherSession other(db.database.connectionString());
    EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QStringLiteral("1"));
}

// A server that goes silent part-way through a session's opening, once at
// each of its round trips (the start, the log-in, the session's setup):
// off the interface thread, where no wait window watches, the open is given
// up at the time-outs with a message that says so, and holds nothing.
TEST(ServerFaults, AServerSilentPartWayThroughTheOpenIsGivenUpOn)
{
    SERVER_ONLY();
    RelayedDatabase db;
    const QString routed = db.relay.route(db.database.connectionString());
    const int before = db.relay.roundTrips();
    Connection measured;
    measured.open(routed);
    const int opening = db.relay.roundTrips() - before; // its close's goodbye aside
    measured.close();
    ASSERT_GT(opening, 1) << "the session's start and its setup at least";
    for (int answered = 0; answered < opening; ++answered) {
        SCOPED_TRACE(answered);
        db.relay.setSilent(false);
        db.relay.dropConnections();
        db.relay.silenceAfterRoundTrips(answered);
        Connection c;
        c.setConnectTimeout(1);
        c.setCommandTimeout(1);
        c.setNetworkTimeout(1);
        try {
            c.open(routed);
            ADD_FAILURE() << "the open should fail";
        } catch (const Error& e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr("did not answer"));
        }
        EXPECT_FALSE(c.isOpen());
    }
    db.relay.setSilent(false);
    Connection c;
    ASSERT_NO_THROW(c.open(routed));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Region")).toInt(), 0);
}

// The COMMIT reaches the server and commits, its answer is lost with the
// connection: the save counts as done (the transaction's status says so), so
// it is not reported as failed and nothing is saved twice.
TEST(ServerFaults, ACommitWhoseAnswerIsLostIsLearnedAndNotWrittenTwice)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('saved once')"));
    bool notified = false;
    {
        Transaction transaction(c);
        insert.execSql();
        c.runAfterCommit([&] { notified = true; });
        db.relay.loseNextCommitAnswer();
        EXPECT_NO_THROW(transaction.commit());
    }
    EXPECT_TRUE(notified) << "the actions of a committed transaction run";
    OtherSession other(db.database.connectionString());
    EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region WHERE Name = 'saved once'"), QStringLiteral("1"));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Region")).toInt(), 1) << "the session goes on";
}

// A COMMIT that fails on an SQLite file (here refused by a commit hook, as an
// I/O error would end it): the file says the row is not there, the post
// fails keeping the row, and the retry saves it once.
TEST(ServerFaults, AFailedCommitOnAFileIsAskedOfTheFileAndTheRetryLandsOnce)
{
    VCRM_SKIP_ON_SERVER("an SQLite commit hook");
    test::TempDatabase database;
    Connection& c = database.connection();
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('saved once')"));
    int checks = 0;
    const auto save = [&] {
        Transaction transaction(c);
        insert.execSql();
        transaction.setCommitCheck([&] {
            ++checks;
            return scalar(c, QStringLiteral("SELECT count(*) FROM cm_Region")).toInt() > 0;
        });
        transaction.commit();
    };
    int refusals = 1;
    sqlite3_commit_hook(c.handle(), [](void* left) { return (*static_cast<int*>(left))-- > 0 ? 1 : 0; }, &refusals);
    EXPECT_THROW(save(), Error);
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(c.inTransaction());
    EXPECT_NO_THROW(save());
    sqlite3_commit_hook(c.handle(), nullptr, nullptr);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Region")).toInt(), 1);
}

// TLS is asked for in the connection string and reaches libpq as given.
TEST(ServerFaults, TlsOptionsOfTheConnectionStringReachTheDriver)
{
    struct Case
    {
        const char* connectionString;
        const char* expected; // in the options; empty when refused
    };
    const Case cases[] = {
        {"SSLMode=verify-full;SSLRootCert=/etc/crm/root.crt", "sslmode=verify-full;sslrootcert='/etc/crm/root.crt'"},
        {"SSL Mode=Require;Root Certificate=/a b/it's.crt", "sslmode=require;sslrootcert='/a b/it\\'s.crt'"},
        {"SSLMode=sometimes", ""},
    };
    Connection c;
    c.setConnectTimeout(7);
    c.setNetworkTimeout(30);
    for (const Case& t : cases) {
        SCOPED_TRACE(t.connectionString);
        const QString connectionString = QStringLiteral("Provider=PostgreSQL;Host=h;Database=d;") + QLatin1String(t.connectionString);
        if (!*t.expected) {
            EXPECT_THROW(c.serverConnectOptions(connectionString), Error);
            continue;
        }
        const QString options = c.serverConnectOptions(connectionString);
        EXPECT_THAT(options.toStdString(), HasSubstr(t.expected));
        EXPECT_THAT(options.toStdString(), HasSubstr("connect_timeout=7;keepalives=1;"));
        EXPECT_THAT(options.toStdString(), HasSubstr("tcp_user_timeout=30000"));
    }
}

TEST(ServerFaults, AServerWithoutTlsRefusesAConnectionThatRequiresIt)
{
    SERVER_ONLY();
    test::TempDatabase database;
    Connection c;
    try {
        c.open(database.connectionString() + QStringLiteral(";SSLMode=require"));
        FAIL() << "the open should fail";
    } catch (const Error& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("SSL"));
    }
}

// A unit of work's BEGIN and SAVEPOINTs wait for its first statement and go
// to the server in that statement's round trip; units that end having run
// nothing send nothing at all.
TEST(ServerFaults, TransactionControlGoesWithTheFirstStatementAndAnEmptyUnitSendsNothing)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('kept')"));
    insert.execSql(); // prepared: the next runs are one round trip each

    const int before = db.relay.roundTrips();
    {
        Transaction committed(c);
        committed.commit();
    }
    {
        Transaction rolledBack(c);
    }
    {
        Transaction outer(c);
        {
            Transaction inner(c);
            inner.commit();
        }
        {
            Transaction inner(c);
            Transaction deeper(c);
        }
        outer.commit();
    }
    EXPECT_EQ(db.relay.roundTrips(), before);
    EXPECT_FALSE(c.inTransaction());

    {
        Transaction outer(c);
        Transaction inner(c);
        insert.execSql(); // with BEGIN, the transaction's id and SAVEPOINT
        inner.commit();
        outer.commit(); // COMMIT
    }
    EXPECT_EQ(db.relay.roundTrips(), before + 2);
    OtherSession other(db.database.connectionString());
    EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QStringLiteral("2"));
}

// The server drops the session while a unit's BEGIN (or SAVEPOINT) waits for
// its statement: that statement fails saying so, nothing of the transaction
// is saved, and the next action works on a new session.
TEST(ServerFaults, ASessionDroppedWhileTransactionControlWaitsFailsTheStatementThatCarriesIt)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('row')"));
    insert.execSql();
    OtherSession other(db.database.connectionString());
    for (const bool outerWrote : {false, true}) {
        SCOPED_TRACE(outerWrote ? "a SAVEPOINT waits" : "a BEGIN waits");
        {
            Transaction outer(c);
            if (outerWrote)
                insert.execSql();
            Transaction inner(c);
            db.relay.dropConnections();
            try {
                insert.execSql();
                FAIL() << "the statement should fail";
            } catch (const Error& e) {
                EXPECT_THAT(e.message().toStdString(), HasSubstr("connection to the database server"));
            }
        }
        EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QStringLiteral("1")) << "nothing half-written";
        insert.execSql(); // a new session
        EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QStringLiteral("2"));
        c.execute(QStringLiteral("DELETE FROM cm_Region WHERE id > (SELECT min(id) FROM cm_Region)"));
    }
}

// The server falls silent while a statement that carries a unit's BEGIN waits
// for its answer: the wait gives up with the usual message, and once the
// server answers again statements and units of work run as before.
TEST(ServerFaults, ASilentServerIsGivenUpOnWhileAStatementCarriesTransactionControl)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    c.setCommandTimeout(1);
    c.setNetworkTimeout(1);
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('row')"));
    insert.execSql(); // prepared: the unit's first run carries its BEGIN
    db.relay.setSilent(true);
    {
        Transaction transaction(c);
        try {
            insert.execSql();
            FAIL() << "the statement should fail";
        } catch (const Error& e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr("did not answer for 2 s"));
        }
    }
    db.relay.setSilent(false);
    insert.execSql();
    {
        Transaction transaction(c);
        insert.execSql();
        transaction.commit();
    }
    OtherSession other(db.database.connectionString());
    EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QStringLiteral("3"));
}

// A unit of work's writes in a batch: the writes after the first statement
// and the COMMIT go to the server in one round trip.
TEST(ServerFaults, ABatchSendsItsWritesAndTheCommitInOneRoundTrip)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES (:Name)"));
    SqlQuery mark(&c);
    mark.setSql(QStringLiteral("UPDATE cm_Region SET Name = Name || '!' WHERE Name = :Name"));
    const auto unit = [&](bool batched) {
        Transaction transaction(c);
        std::optional<StatementBatch> batch;
        if (batched)
            batch.emplace(c);
        for (const char* name : {"first", "second", "third"}) {
            insert.paramByName(QStringLiteral("Name")).setAsString(QLatin1String(name));
            insert.execSql(); // the first carries BEGIN and awaits the transaction's id
        }
        mark.paramByName(QStringLiteral("Name")).setAsString(QStringLiteral("third"));
        mark.execSql();
        transaction.commit();
    };
    unit(false); // the statements are prepared: the next units only run them
    int before = db.relay.roundTrips();
    unit(false);
    EXPECT_EQ(db.relay.roundTrips(), before + 5) << "each statement and the COMMIT apart";
    before = db.relay.roundTrips();
    unit(true);
    EXPECT_EQ(db.relay.roundTrips(), before + 2);
    OtherSession other(db.database.connectionString());
    EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QStringLiteral("9"));
    EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region WHERE Name = 'third!'"), QStringLiteral("3"));
}

// The server fails while a batch's answers are awaited: a dropped session
// fails the commit (the transaction's id says it did not commit), a silent
// server is given up on as for one statement, and a COMMIT whose answer is
// lost is learned to have committed. Nothing is half-written, and the next
// unit of work runs on a new session.
TEST(ServerFaults, TheServerFailingWhileABatchIsAwaitedIsMetAsForOneStatement)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    c.setCommandTimeout(1);
    c.setNetworkTimeout(1);
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES (:Name)"));
    SqlQuery count(&c);
    count.setSql(QStringLiteral("SELECT count(*) AS n FROM cm_Region"));
    const auto add = [&](const char* name) {
        insert.paramByName(QStringLiteral("Name")).setAsString(QLatin1String(name));
        insert.execSql();
    };
    add("prepared");
    count.open();
    count.close();
    OtherSession other(db.database.connectionString());
    struct Case
    {
        const char* name;
        std::function<void()> fault;
        std::function<void(Transaction&)> await;
        const char* message; // empty: the unit commits
        int stored;
    };
    const std::vector<Case> cases = {
        {"a dropped session", [&] { db.relay.dropConnections(); }, [](Transaction& t) { t.commit(); },
         "connection to the database server", 1},
        {"a silent server", [&] { db.relay.setSilent(true); }, [&](Transaction&) { count.open(); },
         "did not answer for 2 s", 1},
        {"a lost COMMIT answer", [&] { db.relay.loseNextCommitAnswer(); }, [](Transaction& t) { t.commit(); }, "", 4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            Transaction transaction(c);
            StatementBatch batch(c);
            add("one");
            add("two");
            add("three");
            test.fault();
            test.await(transaction);
            EXPECT_EQ(QString::fromLatin1(test.message), QString()) << "the unit should fail";
        } catch (const Error& e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr(test.message));
        }
        db.relay.setSilent(false);
        EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QString::number(test.stored)) << "nothing half-written";
        {
            Transaction transaction(c);
            StatementBatch batch(c);
            add("next");
            add("next too");
            transaction.commit();
        }
        EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region"), QString::number(test.stored + 2));
        c.execute(QStringLiteral("DELETE FROM cm_Region WHERE Name IN ('next', 'next too')"));
    }
}

// A unit of work whose COMMIT goes without its answer being awaited: the
// program goes on at once, and the next statement (a read, or the first of
// the next unit) learns the outcome first and tells it to the unit's sender
// there. A failed write, a COMMIT the server refuses, and a session dropped
// before or after the COMMIT ran fail that unit only; the actions after a
// commit run from the event loop, only for one that committed; the statement
// that learned the outcome goes on (a unit on a session dropped under it
// fails whole), and the next unit is stored once.
TEST(ServerFaults, ACommitNotAwaitedIsLearnedByTheNextStatementAndFailsOnlyItsOwnUnit)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    test::refuseAtCommit(c, QStringLiteral("cm_Region"), QStringLiteral("refuse_at_commit"), QStringLiteral("Name"),
                         QStringLiteral("refused at commit"), QStringLiteral("not at commit"));
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES (:Name)"));
    SqlQuery enter(&c);
    enter.setSql(QStringLiteral("INSERT INTO cm_ReceivedMail (ServerMessage_id) VALUES (:sid)"));
    SqlQuery count(&c);
    count.setSql(QStringLiteral("SELECT count(*) AS n FROM cm_Region"));
    const auto unit = [&](const QString& region, const QString& key) {
        insert.paramByName(QStringLiteral("Name")).setAsString(region);
        insert.execSql(); // carries BEGIN and awaits the transaction's id
        enter.paramByName(QStringLiteral("sid")).setAsString(key);
        enter.execSql(); // batched
    };
    c.execute(QStringLiteral("INSERT INTO cm_ReceivedMail (ServerMessage_id) VALUES ('taken')"));
    OtherSession other(db.database.connectionString());
    enum class Fault { None, DropBeforeCommit, LoseAnswer };
    struct Case
    {
        const char* name;
        const char* region;
        const char* key; // empty: a fresh one
        Fault fault;
        const char* message; // empty: the unit commits
        bool stored;
    };
    const Case cases[] = {
        {"committed", "saved", "", Fault::None, "", true},
        {"a failed write", "write failed", "taken", Fault::None, "same value", false},
        {"a refused COMMIT", "refused at commit", "", Fault::None, "not at commit", false},
        {"a session dropped before the COMMIT ran", "dropped before", "", Fault::DropBeforeCommit,
         "answer to the commit was lost", false},
        {"a COMMIT whose answer is lost", "answer lost", "", Fault::LoseAnswer, "answer to the commit was lost", true},
    };
    int next = 0;
    for (const Case& test : cases) {
        for (const bool byUnit : {false, true}) {
            SCOPED_TRACE(std::string(test.name) + (byUnit ? ", learned by the next unit" : ", learned by a read"));
            c.execute(QStringLiteral("DELETE FROM cm_Region"));
            std::optional<std::exception_ptr> told;
            bool notified = false;
            {
                Transaction transaction(c);
                StatementBatch batch(c);
                const QString key = QLatin1String(test.key);
                unit(QLatin1String(test.region), key.isEmpty() ? QStringLiteral("key %1").arg(++next) : key);
                c.runAfterCommit([&] { notified = true; });
                // the COMMIT stays with the relay until the drop
                db.relay.setSilent(test.fault == Fault::DropBeforeCommit);
                if (test.fault == Fault::LoseAnswer)
                    db.relay.loseNextCommitAnswer();
                transaction.commitThen([&](std::exception_ptr failure) { told = failure; });
            }
            EXPECT_FALSE(told) << "the answer is not awaited";
            if (test.fault == Fault::DropBeforeCommit)
                db.relay.dropConnections();
            db.relay.setSilent(false);
            bool nextFailed = false;
            try {
                if (byUnit) {
                    Transaction transaction(c);
                    StatementBatch batch(c);
                    unit(QStringLiteral("next"), QStringLiteral("key %1").arg(++next));
                    transaction.commit();
                } else {
                    count.close();
                    count.open();
                }
            } catch (const Error& e) {
                nextFailed = true;
                EXPECT_THAT(e.message().toStdString(), HasSubstr("connection"));
            }
            // a read runs again on a new session; a unit's BEGIN went on the old one
            EXPECT_EQ(nextFailed, byUnit && test.fault != Fault::None);
            ASSERT_TRUE(told) << "learned before the next statement";
            if (*told) {
                try {
                    std::rethrow_exception(*told);
                } catch (const Error& e) {
                    EXPECT_THAT(e.message().toStdString(), HasSubstr(test.message));
                    // one statement: an unknown outcome is not also said to be unsaved
                    EXPECT_THAT(e.message().toStdString(), ::testing::Not(HasSubstr("has not been saved")));
                }
            } else {
                EXPECT_STREQ(test.message, "") << "the unit should fail";
            }
            EXPECT_FALSE(notified) << "the actions wait for the event loop";
            QCoreApplication::processEvents();
            EXPECT_EQ(notified, !*told);
            EXPECT_EQ(other.run(QStringLiteral("SELECT count(*) FROM cm_Region WHERE Name = '%1'")
                                    .arg(QLatin1String(test.region))
                                    .toUtf8()
                                    .constData()),
                      test.stored ? QStringLiteral("1") : QStringLiteral("0"));
            if (byUnit && nextFailed) { // its carried BEGIN met the dropped session: the retry lands once
                Transaction transaction(c);
                unit(QStringLiteral("next"), QStringLiteral("key %1").arg(++next));
                transaction.commit();
            }
            EXPECT_EQ(other.run("SELECT count(*) FROM cm_Region WHERE Name = 'next'"), byUnit ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

namespace {

// A monitor whose work, let through while a statement waits, throws.
class ThrowingMonitor : public pg::AnswerMonitor
{
public:
    bool waiting(qint64, qint64, const QString&) override
    {
        ++waits;
        throw Error(QStringLiteral("the work let through failed"));
    }
    void waitEnded() override { ++ended; }
    int waits = 0;
    int ended = 0;
};

} // namespace

// A throw out of what a watched wait lets through ends the wait as an answer
// would: the monitor hears of its end, so that its window goes and its
// Cancel does not stand for the next wait.
TEST(ServerFaults, AWaitLeftByAThrowIsEndedForItsMonitor)
{
    SERVER_ONLY();
    RelayedDatabase db;
    Connection& c = db.connection;
    ThrowingMonitor monitor;
    pg::setAnswerMonitor(&monitor);
    const auto restore = qScopeGuard([] { pg::setAnswerMonitor(nullptr); });
    db.relay.setSilent(true);
    try {
        c.execute(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "the statement should fail";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("the work let through failed"));
    }
    EXPECT_EQ(monitor.waits, 1);
    EXPECT_EQ(monitor.ended, 1);
}
