#include "DbTestUtil.h"

#include "platform/db/Transaction.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

using namespace vcrm;
using vcrm::test::scalar;

namespace {

class TransactionTest : public ::testing::Test
{
protected:
    void insert(const char* name)
    {
        m_db.connection().execute(QStringLiteral("INSERT INTO cm_Region (Name) VALUES ('%1')").arg(QLatin1String(name)));
    }
    QStringList regions()
    {
        QSqlQuery query(m_db.connection().database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT Name FROM cm_Region ORDER BY id")));
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        return names;
    }
    // what another program sees: only committed rows
    int committedRegions()
    {
        Connection other;
        other.open(m_db.connectionString());
        return scalar(other, QStringLiteral("SELECT count(*) FROM cm_Region")).toInt();
    }

    test::TempDatabase m_db;
};

} // namespace

TEST_F(TransactionTest, CommitKeepsAndLeavingWithoutCommitRollsBack)
{
    {
        Transaction t(m_db.connection());
        insert("kept");
        EXPECT_EQ(committedRegions(), 0);
        t.commit();
        EXPECT_FALSE(t.isActive());
    }
    {
        Transaction t(m_db.connection());
        insert("dropped");
    }
    try {
        Transaction t(m_db.connection());
        insert("dropped by an error");
        throw Error(QStringLiteral("failure half-way"));
    } catch (const Error&) {
    }
    EXPECT_EQ(regions(), QStringList({QStringLiteral("kept")}));
    EXPECT_EQ(committedRegions(), 1);
}

TEST_F(TransactionTest, InnerRollbackUndoesOnlyItsOwnWork)
{
    Transaction outer(m_db.connection());
    insert("outer before");
    {
        Transaction inner(m_db.connection());
        insert("inner");
    }
    {
        Transaction inner(m_db.connection());
        insert("inner committed");
        inner.commit();
    }
    insert("outer after");
    outer.commit();
    EXPECT_EQ(regions(), QStringList({QStringLiteral("outer before"), QStringLiteral("inner committed"),
                                      QStringLiteral("outer after")}));
    EXPECT_EQ(committedRegions(), 3);
}

TEST_F(TransactionTest, OuterRollbackDiscardsCommittedInnerWork)
{
    {
        Transaction outer(m_db.connection());
        Transaction inner(m_db.connection());
        insert("inner");
        inner.commit();
        outer.rollback();
    }
    EXPECT_TRUE(regions().isEmpty());
}

TEST_F(TransactionTest, JoinsATransactionOpenedThroughQt)
{
    ASSERT_TRUE(m_db.connection().database().transaction());
    {
        Transaction nested(m_db.connection());
        insert("nested, rolled back");
    }
    insert("kept");
    ASSERT_TRUE(m_db.connection().database().commit());
    EXPECT_EQ(regions(), QStringList({QStringLiteral("kept")}));
}

TEST_F(TransactionTest, ClosedConnectionRefusesToBegin)
{
    Connection closed;
    EXPECT_THROW(Transaction t(closed), Error);
}
