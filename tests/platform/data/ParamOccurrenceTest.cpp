/*
 * Checks that a parameter name used several times in a statement keeps a separate value for each
 * use. Parsing the SQL makes one entry per occurrence; values are then assigned by name, by
 * position or by name and occurrence, and opening or executing the query binds them in statement
 * order. Results are read back from a test database, and bad positions or names must raise an
 * error that says where it happened.
 */
#include "DataTestDb.h"

#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vcrm;
using vcrm::test::DataTestDb;

namespace {

// Returns the message of the Error thrown by run, or an empty string if nothing was thrown. Other
// exception types pass through.
QString errorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Error& e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST(ParamOccurrences, EveryOccurrenceIsKeptInStatementOrder)
{
    Params params;
    // The quoted ':x' and the one after the comment dashes are not parameters, which leaves three.
    params.parseSql("select * from t where a = :X or b = :y or c = ':x' or d = :x -- :x");
    ASSERT_EQ(params.count(), 3);
    EXPECT_EQ(params.at(0).name(), "X");
    EXPECT_EQ(params.at(1).name(), "y");
    EXPECT_EQ(params.at(2).name(), "x");
    // Names match regardless of case, so :X and :x are two occurrences of one name, though each
    // entry keeps its own spelling.
    EXPECT_EQ(params.occurrenceCount("x"), 2);
    // Occurrences count from 0: number 1 of x is the third entry in the list. One past the last
    // gives a null pointer here, not an error.
    EXPECT_EQ(params.find("x", 1), &params.at(2));
    EXPECT_EQ(params.find("x", 2), nullptr);
    // Here a repeated name is listed once, in its first spelling.
    EXPECT_EQ(Params::namesInSql("where a = :X or d = :x"), QStringList{"X"});
}

// One name used four times, given values by name, by position and both.
TEST(ParamOccurrences, BindByNameOrByPosition)
{
    DataTestDb db;
    SqlQuery q(db.connection());
    q.setObjectName("qrPairs");
    struct Case
    {
        const char* name;
        std::function<void(SqlQuery&)> assign;
        QVariantList expected;
    };
    // Each case sets all four occurrences, so none depends on values from the case before.
    const Case cases[] = {
        {"by name fills every occurrence", [](SqlQuery& q) { q.paramByName("v").setAsInteger(5); }, {5, 5, 5, 5}},
        {"two and two by position",
         [](SqlQuery& q) {
             q.paramAt(0).setAsInteger(10);
             q.paramAt(1).setAsInteger(10);
             q.paramAt(2).setAsInteger(20);
             q.paramAt(3).setAsInteger(20);
         },
         {10, 10, 20, 20}},
        {"by name, one occurrence apart",
         [](SqlQuery& q) {
             // The order matters: without an occurrence number the call fills all four with 5,
             // then number 2 alone becomes 7. Swapped, the 7 would be overwritten.
             q.paramByName("V").setAsInteger(5);
             q.paramByName("v", 2).setAsInteger(7);
         },
         {5, 5, 7, 5}},
        {"a Null occurrence",
         [](SqlQuery& q) {
             q.paramByName("v").setAsInteger(1);
             q.paramAt(3).setNull();
         },
         {1, 1, 1, QVariant()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q.close();
        q.setSql("select :v as c1, :v as c2, :v as c3, :v as c4");
        ASSERT_EQ(q.params().count(), 4);
        c.assign(q);
        q.open();
        QVariantList got;
        for (int f = 0; f < 4; ++f)
            got << q.field(f).value();
        // Null is checked first because toLongLong would turn it into 0; the conversion also evens
        // out whatever numeric or text type the column comes back as.
        for (int f = 0; f < 4; ++f)
            EXPECT_EQ(got[f].isNull() ? QVariant() : QVariant(got[f].toLongLong()), c.expected[f]) << f;
    }
}

TEST(ParamOccurrences, CommandsBindEachOccurrence)
{
    DataTestDb db;
    SqlQuery cmd(db.connection());
    // The list is r, id, id, r. With 0 in the last place the second half of the condition can
    // hold; if 9.5 stayed there, 0 = 9.5 would be false and the row with the Null rating would be
    // left out.
    cmd.setSql("update company set Rating = :r where id = :id or (Rating is null and :id is not null and 0 = :r)");
    cmd.paramByName("r").setAsFloat(9.5);
    cmd.paramByName("id").setAsInteger(1);
    cmd.paramByName("r", 1).setAsInteger(0); // the second :r compares with 0
    EXPECT_EQ(cmd.execSql(), 2);             // Alpha by id, beta by its Null rating
    SqlQuery q(db.connection());
    // Both updated rows must carry 9.5, the value of the first :r, not the 0 given to the second.
    q.setSql("select count(*) as n from company where Rating = 9.5");
    q.open();
    EXPECT_EQ(q.fieldByName("n").asInteger(), 2);
}

TEST(ParamOccurrences, OutOfRangeIsAnErrorNamingTheDataset)
{
    DataTestDb db;
    SqlQuery q(db.connection());
    q.setObjectName("qrRange");
    // Three entries, at positions 0 to 2, with id at 0 and 2; its occurrences are therefore 0 and
    // 1.
    q.setSql("select * from company where id = :id or Name = :name or id = :id");
    const struct
    {
        const char* name;
        std::function<void()> run;
        // Texts that must all appear in the message. The case that goes through the parameter list
        // directly expects just the position, not the dataset's name.
        QStringList mentions;
    } cases[] = {
        {"position past the end", [&] { q.paramAt(3); }, {"qrRange", "3"}},
        {"negative position", [&] { q.paramAt(-1); }, {"qrRange", "-1"}},
        {"occurrence past the end", [&] { q.paramByName("id", 2); }, {"qrRange", "id"}},
        {"unknown name", [&] { q.paramByName("none"); }, {"qrRange", "none"}},
        {"list position", [&] { q.params().at(7); }, {"7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = errorOf(c.run);
        // An empty message means no error was raised, so there is nothing to search.
        ASSERT_FALSE(message.isEmpty());
        for (const QString& m : c.mentions)
            EXPECT_TRUE(message.contains(m)) << message.toStdString();
    }
    // The last valid position, next to the failing 3.
    EXPECT_NO_THROW(q.paramAt(2));
}
