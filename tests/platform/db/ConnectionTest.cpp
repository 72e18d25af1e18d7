#include "DbTestUtil.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqliteLockWait.h"
#include "platform/i18n/Dictionary.h"
#include "platform/util/Error.h"
#include "support/BuildPaths.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <QDate>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace vcrm;
using vcrm::test::scalar;

namespace {

QString openError(Connection& connection, const QString& connectionString, OpenMode mode = OpenMode::ExistingFile)
{
    try {
        connection.open(connectionString, mode);
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ConnectionString, RefusalsNameWhatIsWrong)
{
    test::TempAppDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    struct Case { const char* name; QString connectionString; QString expected; };
    const Case cases[] = {
        {"unknown provider is named", QStringLiteral("Provider=Oracle;Data Source=x.db"), QStringLiteral("\"Oracle\"")},
        {"no provider", QStringLiteral("Data Source=x.db"), QStringLiteral("names no provider")},
        {"the word ERROR is no connection string", QStringLiteral("error"), QStringLiteral("names no provider")},
        {"no data source", QStringLiteral("Provider=SQLite"), QStringLiteral("no data source")},
        {"missing file is named", Connection::sqliteConnectionString(missing), missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection;
        EXPECT_THAT(openError(connection, c.connectionString).toStdString(), ::testing::HasSubstr(c.expected.toStdString()));
        EXPECT_FALSE(connection.isOpen());
    }
    EXPECT_FALSE(QFileInfo::exists(missing)) << "opening an existing database never creates one";
}

TEST(ConnectionString, KeysIgnoreCaseAndValuesMayBeQuoted)
{
    test::TempAppDir dir;
    const QString odd = dir.filePath(QStringLiteral("a;b \"c\".db"));
    Connection connection;
    connection.open(Connection::sqliteConnectionString(odd), OpenMode::CreateIfMissing);
    EXPECT_EQ(connection.fileName(), odd);
    connection.close();

    connection.open(QStringLiteral("provider = sqlite ; DATA SOURCE=\"%1\"").arg(dir.filePath(QStringLiteral("a;b \"\"c\"\".db"))));
    EXPECT_EQ(connection.fileName(), odd);
}

TEST(ConnectionString, RelativeSourceLiesBesideTheExecutable)
{
    test::TempAppDir dir;
    Connection connection;
    connection.open(QStringLiteral("Provider=SQLite;Data Source=VantorellCRM.db"), OpenMode::CreateIfMissing);
    EXPECT_EQ(connection.fileName(), dir.filePath(QStringLiteral("VantorellCRM.db")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("VantorellCRM.db"))));
}

// A file that cannot serve as the database is refused by name, and the open
// leaves it byte for byte as it was, without journal files beside it.
TEST(ConnectionOpen, UnusableFileIsRefusedAndLeftAlone)
{
    VCRM_SKIP_ON_SERVER("checks the refusal of unusable SQLite files");
    test::TempDatabase database;
    const QByteArray validDatabase = readAll(database.filePath());
    database.connection().close();
    ASSERT_FALSE(validDatabase.isEmpty());

    test::TempAppDir dir;
    struct Case { const char* name; QByteArray content; bool readOnly; QString expected; };
    const Case cases[] = {
        {"text file", "Name;Phone\nIvanov;123\n", false, QStringLiteral("is not a SQLite database")},
        {"empty file", "", false, QStringLiteral("is not a SQLite database")},
        {"damaged after a good header", QByteArray("SQLite format 3\0", 16) + QByteArray(4096, 'x'), false,
         QStringLiteral("is not a SQLite database")},
        {"read-only database", validDatabase, true, QStringLiteral("is read-only")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.writeFile(QString::fromLatin1(c.name) + QStringLiteral(".db"), c.content);
        if (c.readOnly)
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        Connection connection;
        const QString error = openError(connection, Connection::sqliteConnectionString(file));
        EXPECT_THAT(error.toStdString(), ::testing::HasSubstr(c.expected.toStdString()));
        EXPECT_THAT(error.toStdString(), ::testing::HasSubstr(file.toStdString()));
        EXPECT_FALSE(connection.isOpen());
        EXPECT_EQ(readAll(file), c.content);
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")));
    }
}

TEST(ConnectionOpen, ForeignKeysAndWal)
{
    VCRM_SKIP_ON_SERVER("SQLite's pragmas");
    test::TempDatabase database;
    Connection connection;
    connection.open(database.connectionString());
    EXPECT_EQ(scalar(connection, QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    EXPECT_EQ(scalar(connection, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

namespace {

// Another writer on the file: a handle of its own in a write transaction,
// which it commits after `releaseAfterMs` on a thread of its own (never: -1).
class LockingWriter
{
public:
    LockingWriter(const QString& file, int releaseAfterMs)
    {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &m_db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN IMMEDIATE; INSERT INTO cm_Region (Name) VALUES ('other writer')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(m_db);
        if (releaseAfterMs >= 0)
            m_thread = std::thread([this, releaseAfterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(releaseAfterMs));
                commit();
            });
    }
    ~LockingWriter()
    {
        if (m_thread.joinable())
            m_thread.join();
        else
            commit();
        sqlite3_close(m_db);
    }
    void commit() { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr; // owned
    std::thread m_thread;
};

// Stands in for the wait window: cancels once the wait has lasted
// `cancelAfterMs`, and tries a statement on the waiting connection meanwhile.
class CancellingMonitor : public LockWaitMonitor
{
public:
    CancellingMonitor(Connection& connection, qint64 cancelAfterMs)
        : m_connection(connection)
        , m_cancelAfterMs(cancelAfterMs)
    {
        SqliteLockWait::setMonitor(this);
    }
    ~CancellingMonitor() override { SqliteLockWait::setMonitor(nullptr); }
    bool lockWaiting(qint64 waitedMs, const QString& database) override
    {
        ++calls;
        told = database;
        if (nested.isEmpty()) {
            try {
                m_connection.execute(QStringLiteral("SELECT 1"));
                nested = QStringLiteral("ran");
            } catch (const Error& e) {
                nested = e.message();
            }
        }
        return waitedMs >= m_cancelAfterMs;
    }
    void lockWaitEnded() override { ++ended; }

    int calls = 0;
    int ended = 0;
    QString told;
    QString nested;

private:
    Connection& m_connection;
    qint64 m_cancelAfterMs;
};

} // namespace

// A file another writer holds locked: a write waits for it up to the command
// timeout and then fails as busy; one released meanwhile goes on as soon as
// it is free; the other writer's row is kept either way.
TEST(ConnectionLockWait, AWriteWaitsUpToTheCommandTimeoutOrUntilTheLockIsFree)
{
    VCRM_SKIP_ON_SERVER("SQLite's file locks");
    test::TempDatabase database;
    Connection connection;
    connection.setCommandTimeout(1);
    connection.open(database.connectionString());
    const QString insert = QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('mine')");
    {
        LockingWriter other(database.filePath(), -1);
        try {
            connection.execute(insert);
            ADD_FAILURE() << "the write should fail as busy";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::Busy) << e.message().toStdString();
        }
    }
    // a time-out no test run reaches: only the lock set free lets the write
    // go on (one that waited out the time-out would hold the test)
    connection.setCommandTimeout(3600);
    {
        LockingWriter other(database.filePath(), 300);
        EXPECT_NO_THROW(connection.execute(insert)) << "went on once the lock was free";
    }
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT count(*) FROM cm_Region WHERE Name = 'other writer'")).toInt(), 2);
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT count(*) FROM cm_Region WHERE Name = 'mine'")).toInt(), 1);
}

// On the interface thread the monitor watches the wait: it is told the file,
// a statement that its events start on the waiting connection is refused
// before it runs, and its Cancel fails the write with words saying so, long
// before the command timeout; the other writer's row stays.
TEST(ConnectionLockWait, TheMonitorSeesTheWaitAndItsCancelFailsTheWrite)
{
    VCRM_SKIP_ON_SERVER("SQLite's file locks");
    test::TempDatabase database;
    Connection connection;
    connection.setCommandTimeout(60);
    connection.open(database.connectionString());
    CancellingMonitor monitor(connection, 300);
    {
        LockingWriter other(database.filePath(), -1);
        try {
            connection.execute(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('mine')"));
            ADD_FAILURE() << "the write should fail";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::WaitCancelled);
            EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("was cancelled"));
        }
    }
    EXPECT_GT(monitor.calls, 1);
    EXPECT_GE(monitor.ended, 1);
    EXPECT_EQ(monitor.told, connection.fileName());
    EXPECT_THAT(monitor.nested.toStdString(), ::testing::HasSubstr("nothing was done"));
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT count(*) FROM cm_Region WHERE Name = 'other writer'")).toInt(), 1);
    EXPECT_EQ(scalar(connection, QStringLiteral("SELECT count(*) FROM cm_Region WHERE Name = 'mine'")).toInt(), 0);
    // the next write, with the file free, is not taken for cancelled
    EXPECT_NO_THROW(connection.execute(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('mine')")));
}

// A database that can grow no more (a full disk; here its page limit) says
// so in the interface's language, and SQLite's own texts come through the
// dictionary too.
TEST(ConnectionErrors, AFullDatabaseIsToldInTheInterfaceLanguage)
{
    VCRM_SKIP_ON_SERVER("SQLite's page limit stands in for a full disk");
    Dictionary& dictionary = Dictionary::instance();
    ASSERT_TRUE(dictionary.load(test::BuiltDictionary()).isEmpty());
    const auto english = qScopeGuard([&] {
        dictionary.load(QString());
        dictionary.setLanguage(Dictionary::English);
    });
    struct Case
    {
        int language;
        const char* words;
        const char* engineText;
    };
    const Case cases[] = {
        {Dictionary::English, "The disk that holds the database is full", "database or disk is full"},
        {Dictionary::Russian, "Диск, на котором находится база данных, заполнен", "база данных или диск заполнены"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        dictionary.setLanguage(c.language);
        test::TempDatabase database;
        Connection& connection = database.connection();
        const int pages = scalar(connection, QStringLiteral("PRAGMA page_count")).toInt();
        connection.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
        try {
            connection.execute(QStringLiteral("INSERT INTO cm_Region (Name) VALUES (hex(zeroblob(100000)))"));
            ADD_FAILURE() << "the database should be full";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), DatabaseError::Kind::DiskFull);
            EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr(c.words));
        }
        EXPECT_EQ(SqliteResultText(QStringLiteral("database or disk is full")), QString::fromUtf8(c.engineText));
        EXPECT_EQ(SqliteResultText(QStringLiteral("no such table: cm_Nothing")), QStringLiteral("no such table: cm_Nothing"))
            << "a text made for the case stays";
    }
}

// SQLite's locks belong to the process: a second connection to the same file
// must not drop the first one's (closing any other descriptor of the file
// would), or another process takes the file for unused and rewrites it under
// the first connection.
TEST(ConnectionOpen, ASecondConnectionKeepsTheFirstOnesHoldOnTheFile)
{
    VCRM_SKIP_ON_SERVER("SQLite's file locks");
    test::TempDatabase database;
    Connection second;
    second.open(database.connectionString());
    // leaving WAL needs the file alone; while we hold it, another process cannot
    const test::ToolRun run = test::runTool(QStringLiteral("sqlite3"),
                                            {database.filePath(), QStringLiteral("PRAGMA journal_mode=DELETE;")});
    EXPECT_FALSE(run.out.contains(QLatin1String("delete"))) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(scalar(database.connection(), QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(second, QStringLiteral("SELECT count(*) FROM cm_Version")).toInt(), 1);
}

TEST(ConnectionIdentity, IsTheLastInsertOfThisConnectionOnly)
{
    test::TempDatabase database;
    Connection& mine = database.connection();
    Connection other;
    other.open(database.connectionString());

    mine.execute(QStringLiteral("INSERT INTO cm_Country (Name) VALUES ('Россия')"));
    const qint64 id = mine.lastInsertId();
    EXPECT_EQ(scalar(mine, QStringLiteral("SELECT Name FROM cm_Country WHERE id = ?"), {id}).toString(),
              QStringLiteral("Россия"));
    other.execute(QStringLiteral("INSERT INTO cm_Country (Name) VALUES ('Norway')"));
    other.execute(QStringLiteral("INSERT INTO cm_Country (Name) VALUES ('Chile')"));
    EXPECT_EQ(mine.lastInsertId(), id);
    EXPECT_EQ(other.lastInsertId(), id + 2);
}

TEST(ConnectionScript, FailureNamesTheFailingStatement)
{
    VCRM_SKIP_ON_SERVER("the script is written in SQLite's syntax");
    test::TempDatabase database;
    try {
        database.connection().executeScript(QStringLiteral("-- a comment\nCREATE TABLE t1 (a);\n"
                                                           "INSERT INTO no_such_table VALUES (1);\nCREATE TABLE t2 (b);"));
        FAIL() << "the script should fail";
    } catch (const DatabaseError& e) {
        // the user reads the engine's words; the statement is kept for the log
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("no_such_table"));
        EXPECT_THAT(e.message().toStdString(), ::testing::Not(::testing::HasSubstr("INSERT")));
        EXPECT_EQ(e.statement(), QStringLiteral("INSERT INTO no_such_table VALUES (1);"));
        EXPECT_THAT(e.detail().toStdString(), ::testing::HasSubstr("INSERT INTO no_such_table VALUES (1);"));
    }
    // the statements after the failing one never ran
    EXPECT_EQ(scalar(database.connection(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 't2'")).toInt(), 0);
}

TEST(SqlDialect, SqliteTextsAndStoredDateValues)
{
    const SqlDialect dialect;
    EXPECT_EQ(dialect.limitClause(5), QStringLiteral("LIMIT 5"));
    EXPECT_EQ(dialect.concat({QStringLiteral("Name"), QStringLiteral("' '"), QStringLiteral("Code")}),
              QStringLiteral("Name || ' ' || Code"));
    EXPECT_EQ(dialect.lastIdentity(), QStringLiteral("last_insert_rowid()"));
    EXPECT_EQ(dialect.dateTimeValue(QDateTime(QDate(2024, 2, 29), QTime(7, 5, 9))).toString(),
              QStringLiteral("2024-02-29 07:05:09"));
    // a date is stored at midnight so it compares with the date-times beside it
    EXPECT_EQ(dialect.dateValue(QDate(2024, 2, 29)).toString(), QStringLiteral("2024-02-29 00:00:00"));
    EXPECT_TRUE(dialect.dateValue(QDate()).isNull());
    EXPECT_TRUE(dialect.dateTimeValue(QDateTime()).isNull());
}

TEST(SqlDialect, StoredDateValuesCompareWithStoredDateTimes)
{
    test::TempDatabase database;
    Connection& c = database.connection();
    const SqlDialect& dialect = c.dialect();
    c.execute(QStringLiteral("CREATE TABLE t (d TEXT)"));
    for (const QDateTime& when : {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QDateTime(QDate(2024, 3, 1), QTime(9, 30)),
                                  QDateTime(QDate(2024, 3, 2), QTime(0, 0))})
        EXPECT_TRUE(test::tryExec(c, QStringLiteral("INSERT INTO t VALUES (?)"), {dialect.dateTimeValue(when)}).isEmpty());
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM t WHERE d >= ? AND d < ?"),
                     {dialect.dateValue(QDate(2024, 3, 1)), dialect.dateValue(QDate(2024, 3, 2))})
                  .toInt(),
              2);
    const QString now = scalar(c, QStringLiteral("SELECT ") + dialect.currentDateTime()).toString();
    EXPECT_EQ(now, c.dialect().dateTimeValue(QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss"))).toString());
    EXPECT_LE(std::abs(QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss")).secsTo(QDateTime::currentDateTime())), 5);
}

// The dialect's LIKE runs on each engine: case folded in every alphabet, and
// an escaped pattern matches its text literally ("50%" is no wildcard).
TEST(SqlDialect, LikeFoldsCaseAndEscapedPatternsMatchLiterally)
{
    test::TempDatabase database;
    Connection& c = database.connection();
    const SqlDialect& dialect = c.dialect();
    for (const char* name : {"50% off", "50x off", "Cafe_1", "CafeX1", "Иванов Ёжик", "back\\slash", "backslash"})
        ASSERT_EQ(test::tryExec(c, QStringLiteral("INSERT INTO cm_Country (Name) VALUES (?)"), {QString::fromUtf8(name)}),
                  QString());
    struct Case { const char* name; const char* pattern; bool escape; int matches; };
    const Case cases[] = {
        {"percent is literal", "50%", true, 1},
        {"percent unescaped is a wildcard", "50%", false, 2},
        {"underscore is literal", "e_1", true, 1},
        {"underscore unescaped is any character", "e_1", false, 2},
        {"escape character is literal", "k\\s", true, 1},
        {"cyrillic in another case", "ИВАНОВ ёЖИК", true, 1},
        {"latin in another case", "CAFE", true, 2},
        {"a bracket is no wildcard", "50[%]", true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString text = QString::fromUtf8(k.pattern);
        const QString pattern = u'%' + (k.escape ? SqlDialect::escapeLikePattern(text) : text) + u'%';
        EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM cm_Country WHERE ") + dialect.like(QStringLiteral("Name"), QStringLiteral("?")),
                         {pattern}).toInt(),
                  k.matches);
    }
}

// A server's session compresses long values (message bodies, files) with lz4
// where the server has it, and they read back as written.
TEST(ConnectionServer, LongValuesAreCompressedWithLz4AndReadBackWhole)
{
    if (!test::onServer())
        GTEST_SKIP() << "the server's own compression; runs in the pg. run";
    test::TempDatabase db;
    Connection& c = db.connection();
    if (scalar(c, QStringLiteral("SELECT count(*) FROM pg_settings WHERE name = 'default_toast_compression' "
                                 "AND 'lz4' = ANY (enumvals)")).toInt() == 0)
        GTEST_SKIP() << "the server has no lz4";
    c.execute(QStringLiteral("CREATE TEMPORARY TABLE long_values (value BYTEA)"));
    c.execute(QStringLiteral("INSERT INTO long_values SELECT convert_to(repeat('body line ' || n, 2000), 'UTF8') "
                             "FROM generate_series(1, 3) AS n"));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT string_agg(DISTINCT pg_column_compression(value), ',') FROM long_values")).toString(),
              QStringLiteral("lz4"));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT count(*) FROM long_values v, generate_series(1, 3) AS n WHERE "
                                       "v.value = convert_to(repeat('body line ' || n, 2000), 'UTF8')")).toInt(), 3);
}
