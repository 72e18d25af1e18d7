// A unit of work's writes sent in a batch: what a read or a count sees
// inside it, a failing write's own error and what is stored after it, and a
// scope left by an exception. (The round trips and the server's faults while
// a batch is awaited: ServerFaultTest.)
#include "DbTestUtil.h"

#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/StatementBatch.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

using namespace vcrm;
using vcrm::test::scalar;

namespace {

class StatementBatchTest : public ::testing::Test
{
protected:
    Connection& c() { return m_db.connection(); }
    void addRegion(const QString& name)
    {
        m_region.paramByName(QStringLiteral("Name")).setAsString(name);
        m_region.execSql();
    }
    void registerMessage(const QString& key)
    {
        m_register.paramByName(QStringLiteral("sid")).setAsString(key);
        m_register.execSql();
    }
    // what another program sees: only committed rows
    int committed(const QString& table)
    {
        Connection other;
        other.open(m_db.connectionString());
        return scalar(other, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }
    int countOf(const QString& sql)
    {
        SqlQuery q(&c());
        q.setSql(sql);
        q.open();
        return int(q.field(0).asInteger());
    }

    test::TempDatabase m_db;
    SqlQuery m_region{&c()};
    SqlQuery m_register{&c()};

    void SetUp() override
    {
        m_region.setSql(QStringLiteral("INSERT INTO cm_Region (Name) VALUES (:Name)"));
        m_register.setSql(QStringLiteral("INSERT INTO cm_ReceivedMail (ServerMessage_id) VALUES (:sid)"));
    }
};

} // namespace

// Reads inside a batch see its writes, and the rows a batched write changed
// are told when asked, whether asked before or after something else awaited
// the batch.
TEST_F(StatementBatchTest, ReadsAndCountsInsideABatchSeeItsWrites)
{
    SqlQuery mark(&c());
    mark.setSql(QStringLiteral("UPDATE cm_Region SET Name = Name || '!' WHERE Name IN ('b1', 'b2', 'b1!', 'b2!')"));
    Transaction transaction(c());
    StatementBatch batch(c());
    for (const char* name : {"a", "b1", "b2"})
        addRegion(QLatin1String(name));
    const ChangedRows marked = mark.execSql();
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM cm_Region WHERE Name IN ('b1!', 'b2!')")), 2);
    EXPECT_EQ(qint64(marked), 2);
    const qint64 again = mark.execSql(); // asked before anything else awaited it
    EXPECT_EQ(again, 2);
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM cm_Region WHERE Name IN ('b1!!', 'b2!!')")), 2);
    transaction.commit();
    EXPECT_EQ(committed(QStringLiteral("cm_Region")), 3);
}

// A write refused in the middle of a batch: wherever the batch is awaited
// next, its own error is thrown (the kind, the words, the statement it would
// give alone), nothing of the unit is stored, and the connection goes on.
TEST_F(StatementBatchTest, AFailingWriteGivesItsOwnErrorWhereAwaitedAndNothingOfTheUnitIsStored)
{
    registerMessage(QStringLiteral("taken"));
    std::optional<DatabaseError> alone;
    try {
        Transaction transaction(c());
        registerMessage(QStringLiteral("taken"));
        transaction.commit();
    } catch (const DatabaseError& e) {
        alone = e;
    }
    ASSERT_TRUE(alone) << "a duplicate is refused";
    EXPECT_EQ(alone->kind(), DatabaseError::Kind::Duplicate);

    SqlQuery later(&c());
    later.setSql(QStringLiteral("UPDATE cm_Region SET Name = Name"));
    const std::vector<std::pair<const char*, std::function<void()>>> awaiting = {
        {"by the commit", [] {}},
        {"by a read", [&] { countOf(QStringLiteral("SELECT count(*) FROM cm_Region")); }},
        {"by a count", [&] { const qint64 rows = later.execSql(); (void)rows; }},
    };
    for (const auto& [name, await] : awaiting) {
        SCOPED_TRACE(name);
        try {
            Transaction transaction(c());
            StatementBatch batch(c());
            addRegion(QStringLiteral("before"));
            registerMessage(QStringLiteral("taken"));
            addRegion(QStringLiteral("after"));
            registerMessage(QStringLiteral("after"));
            await();
            transaction.commit();
            ADD_FAILURE() << "the unit should fail";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.kind(), alone->kind());
            EXPECT_EQ(e.message(), alone->message());
            EXPECT_EQ(e.serverText(), alone->serverText());
            EXPECT_EQ(e.statement(), alone->statement());
        }
        EXPECT_FALSE(c().inTransaction());
        EXPECT_EQ(committed(QStringLiteral("cm_Region")), 0);
        EXPECT_EQ(committed(QStringLiteral("cm_ReceivedMail")), 1);
    }

    Transaction next(c());
    StatementBatch batch(c());
    addRegion(QStringLiteral("next"));
    registerMessage(QStringLiteral("next"));
    next.commit();
    EXPECT_EQ(committed(QStringLiteral("cm_Region")), 1);
    EXPECT_EQ(committed(QStringLiteral("cm_ReceivedMail")), 2);
}

// A unit left by an exception of its own while writes of its batch are
// pending, a failed one among them or not: the exception is the one
// reported, the unit rolls back, and the next one is stored.
TEST_F(StatementBatchTest, AScopeLeftByAnExceptionRollsBackAndTheConnectionGoesOn)
{
    registerMessage(QStringLiteral("taken"));
    for (const bool failedWrite : {false, true}) {
        SCOPED_TRACE(failedWrite ? "a failed write pending" : "writes pending");
        try {
            Transaction transaction(c());
            StatementBatch batch(c());
            addRegion(QStringLiteral("dropped"));
            addRegion(QStringLiteral("dropped too"));
            if (failedWrite && c().pgHandle())
                registerMessage(QStringLiteral("taken")); // on a file it throws here: the server's is pending
            throw std::runtime_error("elsewhere");
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "elsewhere");
        }
        EXPECT_FALSE(c().inTransaction());
        EXPECT_EQ(committed(QStringLiteral("cm_Region")), 0);
    }
    Transaction next(c());
    StatementBatch batch(c());
    addRegion(QStringLiteral("kept"));
    next.commit();
    EXPECT_EQ(committed(QStringLiteral("cm_Region")), 1);
}
