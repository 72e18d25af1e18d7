#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/StatementCache.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace vcrm;

namespace {

// The statements prepared on a connection's handle and not yet finalized.
int liveStatements(sqlite3* db)
{
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        ++n;
    return n;
}

class StatementCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_file = m_dir.filePath(QStringLiteral("cache.db"));
        m_connection.open(Connection::sqliteConnectionString(m_file), OpenMode::CreateIfMissing);
        m_connection.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
        m_connection.execute(QStringLiteral("INSERT INTO t (name) VALUES ('a'), ('b'), ('c')"));
    }

    QString nameOf(qint64 id)
    {
        SqlQuery q(&m_connection);
        q.setSql(QStringLiteral("select name from t where id = :id"));
        q.paramByName(QStringLiteral("id")).setAsInteger(id);
        q.open();
        return q.isEmpty() ? QString() : q.field(0).asString();
    }

    QTemporaryDir m_dir;
    QString m_file;
    Connection m_connection;
};

} // namespace

// Preparing costs as much as running a small statement; the record writer
// runs the same few texts over and over.
TEST_F(StatementCacheTest, StatementsArePreparedAnewOnEveryCall)
{
    sqlite3* db = m_connection.handle();
    EXPECT_EQ(nameOf(1), QStringLiteral("a"));
    const int afterFirst = liveStatements(db);
    EXPECT_GE(afterFirst, 1); // kept for the next run
    EXPECT_EQ(nameOf(2), QStringLiteral("b")); // the old binding is gone
    EXPECT_EQ(nameOf(9), QString());
    EXPECT_EQ(liveStatements(db), afterFirst);
    const auto commitAndRollBack = [this] {
        {
            Transaction transaction(m_connection);
            transaction.commit();
        }
        Transaction transaction(m_connection); // rolled back
    };
    commitAndRollBack();
    const int withTransactions = liveStatements(db);
    EXPECT_GT(withTransactions, afterFirst);
    commitAndRollBack();
    EXPECT_EQ(liveStatements(db), withTransactions);
}

TEST_F(StatementCacheTest, TheCacheIsBoundedAndEmptiedWhenTheConnectionCloses)
{
    sqlite3* db = m_connection.handle();
    for (int i = 0; i < StatementCache::kDefaultCapacity * 3; ++i) {
        SqlQuery q(&m_connection);
        q.setSql(QStringLiteral("select name, %1 as n from t").arg(i)); // a text of its own each time
        q.open();
    }
    EXPECT_LE(liveStatements(db), StatementCache::kDefaultCapacity + 1);
    EXPECT_EQ(nameOf(3), QStringLiteral("c"));
    m_connection.close();
    // a handle closed with statements still prepared stays open, and with it
    // the write-ahead log
    EXPECT_FALSE(QFile::exists(m_file + QStringLiteral("-wal")));
    m_connection.open(Connection::sqliteConnectionString(m_file));
    EXPECT_EQ(nameOf(3), QStringLiteral("c"));
}

// A statement still stepping is never handed out again: a second user of the
// same text gets a statement of its own.
TEST(StatementCache, AStatementStillSteppingIsNeverShared)
{
    QTemporaryDir dir;
    Connection connection;
    connection.open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("s.db"))), OpenMode::CreateIfMissing);
    connection.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY)"));
    connection.execute(QStringLiteral("INSERT INTO t (id) VALUES (1), (2)"));
    sqlite3* db = connection.handle();
    const int before = liveStatements(db);
    StatementCache cache(2);
    const QByteArray sql("select id from t where id >= ?");
    sqlite3_stmt* outer = nullptr;
    int tail = 0;
    ASSERT_EQ(cache.acquire(db, sql, 0, &outer, &tail), SQLITE_OK);
    EXPECT_EQ(tail, sql.size());
    sqlite3_bind_int(outer, 1, 1);
    ASSERT_EQ(sqlite3_step(outer), SQLITE_ROW);
    sqlite3_stmt* inner = nullptr;
    ASSERT_EQ(cache.acquire(db, sql, 0, &inner, &tail), SQLITE_OK);
    EXPECT_NE(inner, outer);
    sqlite3_bind_int(inner, 1, 2);
    ASSERT_EQ(sqlite3_step(inner), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(inner, 0), 2);
    cache.release(inner);
    EXPECT_EQ(sqlite3_column_int(outer, 0), 1); // the outer run goes on undisturbed
    ASSERT_EQ(sqlite3_step(outer), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(outer, 0), 2);
    cache.release(outer);

    // handed back: reset, bindings cleared, and reused
    sqlite3_stmt* again = nullptr;
    ASSERT_EQ(cache.acquire(db, sql, 0, &again, &tail), SQLITE_OK);
    EXPECT_EQ(again, outer);
    EXPECT_EQ(sqlite3_step(again), SQLITE_DONE); // NULL bound: no row
    cache.release(again);

    // a text that does not prepare reports its error and caches nothing
    sqlite3_stmt* bad = nullptr;
    EXPECT_NE(cache.acquire(db, QByteArray("select nothing from nowhere"), 0, &bad, &tail), SQLITE_OK);
    EXPECT_EQ(bad, nullptr);
    EXPECT_LE(cache.size(), 2);
    cache.clear();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(liveStatements(db), before);
}
