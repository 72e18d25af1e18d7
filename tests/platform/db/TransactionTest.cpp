#include "DbTestUtil.h"

#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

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

// Units of work one after another in the same transaction, committed ones
// followed by one that rolls back and one whose statement fails: each undoes
// only its own work, however deep, and the enclosing one goes on.
TEST_F(TransactionTest, SiblingUnitsAfterCommittedOnesUndoOnlyTheirOwnWork)
{
    Connection& c = m_db.connection();
    Transaction outer(c);
    for (const auto& [name, deep] : {std::pair{"first", "first deep"}, std::pair{"second", "second deep"}}) {
        Transaction inner(c);
        {
            Transaction deeper(c);
            insert(deep);
            deeper.commit();
        }
        insert(name);
        inner.commit();
    }
    {
        Transaction inner(c);
        {
            Transaction deeper(c);
            insert("dropped deep");
            deeper.commit();
        }
        insert("dropped");
    }
    {
        Transaction inner(c);
        insert("failed");
        EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO cm_NoSuchTable (Name) VALUES ('x')")), Error);
    }
    {
        Transaction inner(c);
        insert("after the failure");
        inner.commit();
    }
    insert("outer");
    outer.commit();
    const QStringList kept = {"first deep", "first", "second deep", "second", "after the failure", "outer"};
    EXPECT_EQ(regions(), kept);
    EXPECT_EQ(committedRegions(), kept.size());
}

// Units nested in a transaction begun through Qt end with their own commit:
// nothing of theirs is left to a later transaction on the connection.
TEST_F(TransactionTest, UnitsInsideAQtTransactionLeaveNothingBehind)
{
    Connection& c = m_db.connection();
    for (const char* name : {"one", "two"}) {
        ASSERT_TRUE(c.database().transaction());
        {
            Transaction nested(c);
            {
                Transaction deeper(c);
                insert(name);
                deeper.commit();
            }
            nested.commit();
        }
        ASSERT_TRUE(c.database().commit());
    }
    {
        Transaction t(c);
        {
            Transaction inner(c);
            insert("three");
            inner.commit();
        }
        t.commit();
    }
    EXPECT_EQ(regions(), QStringList({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    EXPECT_EQ(committedRegions(), 3);
}

// The first statement of a unit of work fails, right after the BEGIN or
// SAVEPOINT that opened it (on a server they go with that statement): the
// error is that statement's, the unit rolls back, an enclosing unit goes on,
// and the connection takes the next statement as usual. A statement that
// runs and fails, and one that cannot even be prepared.
TEST_F(TransactionTest, AFailingFirstStatementOfAUnitShowsItsErrorAndRollsBackOnlyThatUnit)
{
    Connection& c = m_db.connection();
    SqlQuery dangling(&c);
    dangling.setSql(QStringLiteral("INSERT INTO cm_ContactInMessage (Subj_id, Message_id) VALUES (:Subj_id, 999999)"));
    dangling.paramByName(QStringLiteral("Subj_id")).setAsInteger(999999);
    SqlQuery unknown(&c);
    unknown.setSql(QStringLiteral("INSERT INTO cm_Region (NoSuchColumn) VALUES (:Name)"));
    unknown.paramByName(QStringLiteral("Name")).setAsString(QStringLiteral("x"));
    // prepared once already: the next run goes out with what the unit holds
    EXPECT_THROW(dangling.execSql(), Error);

    struct Case
    {
        const char* name;
        bool outerWrites; // the enclosing unit has sent its BEGIN already
        bool nested;
    };
    const Case cases[] = {
        {"right after BEGIN", false, false},
        {"right after BEGIN and SAVEPOINT", false, true},
        {"right after a SAVEPOINT", true, true},
    };
    const std::pair<const char*, SqlQuery*> statements[] = {{"linked records", &dangling}, {"nosuchcolumn", &unknown}};
    for (const Case& k : cases) {
        for (const auto& [error, statement] : statements) {
            SCOPED_TRACE(std::string(k.name) + ", " + error);
            c.execute(QStringLiteral("DELETE FROM cm_Region"));
            {
                Transaction outer(c);
                if (k.outerWrites)
                    insert("before");
                std::optional<Transaction> inner;
                if (k.nested)
                    inner.emplace(c);
                try {
                    statement->execSql();
                    ADD_FAILURE() << "the statement should fail";
                } catch (const Error& e) {
                    EXPECT_THAT(e.message().toLower().toStdString(), ::testing::HasSubstr(error));
                }
                if (k.nested) {
                    inner.reset();
                    insert("after");
                    outer.commit();
                }
            }
            EXPECT_FALSE(c.inTransaction());
            if (!k.nested)
                insert("after");
            EXPECT_EQ(regions(), k.outerWrites ? QStringList({QStringLiteral("before"), QStringLiteral("after")})
                                               : QStringList({QStringLiteral("after")}));
            EXPECT_EQ(committedRegions(), k.outerWrites ? 2 : 1);
        }
    }
}
