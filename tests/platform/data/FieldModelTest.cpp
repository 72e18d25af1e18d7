#include "DataTestDb.h"

#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/util/Error.h"

#include <gtest/gtest.h>

using namespace vcrm;
using vcrm::test::DataTestDb;

// Declared fields sit beside the ones the result makes: a type override, a
// calculated field, and the columns nobody declared.
TEST(FieldModel, DeclaredFieldsSitBesideTheResultsColumns)
{
    DataTestDb db;
    SqlQuery q(db.connection());
    q.setSql("select id, Name, IsActive, Rating from company order by id");
    q.addField({"IsActive", FieldType::Boolean}).setTag(2);
    q.addField({"Label", FieldType::String, 0, false, FieldKind::Calculated});
    q.setOnCalcFields([](DataSet& ds) {
        ds.fieldByName("Label").setAsString(ds.fieldByName("Name").asString() + "!");
    });
    for (int pass = 0; pass < 2; ++pass) { // a re-open keeps the same fields
        SCOPED_TRACE(pass);
        q.close();
        q.open();
        ASSERT_EQ(q.fieldCount(), 5);
        const QStringList names = {"IsActive", "Label", "id", "Name", "Rating"};
        for (int f = 0; f < q.fieldCount(); ++f)
            EXPECT_EQ(q.field(f).fieldName(), names[f]);
        EXPECT_TRUE(q.isDeclaredField(0));
        EXPECT_FALSE(q.isDeclaredField(2));
        EXPECT_EQ(q.fieldByName("IsActive").dataType(), FieldType::Boolean);
        EXPECT_EQ(q.fieldByName("IsActive").tag(), 2);
        EXPECT_EQ(q.fieldByName("IsActive").value(), QVariant(true));
        EXPECT_EQ(q.fieldByName("Label").asString(), "Alpha!");
        EXPECT_EQ(q.fieldByName("Rating").asFloat(), 1.5);
        q.next();
        EXPECT_EQ(q.fieldByName("IsActive").value(), QVariant(false));
        EXPECT_EQ(q.fieldByName("Label").asString(), "beta!");
    }
    // a declared data field the result does not have is still an error
    q.close();
    q.addField({"Missing", FieldType::Integer});
    EXPECT_THROW(q.open(), Error);
    // and a column named like a declared calculated field gets a field apart
    q.clearFields();
    q.addField({"Name", FieldType::String, 0, false, FieldKind::Calculated});
    q.setOnCalcFields({});
    q.open();
    EXPECT_EQ(q.fieldCount(), 5);
    EXPECT_EQ(q.field(2).fieldName(), "Name_1");
}

// Computed columns have no declared type: their values decide it, even when
// the first row is Null, and integers followed by fractions widen to Float.
TEST(FieldModel, ComputedColumnsAreTypedByTheirValues)
{
    DataTestDb db;
    struct Case
    {
        const char* name;
        const char* expression;
        FieldType type;
        QVariantList values; // by company id
    };
    const Case cases[] = {
        {"Null first, then integers", "case when id = 1 then null else id * 2 end", FieldType::Integer,
         {QVariant(), 4, 6}},
        {"integers widened by a fraction", "case when id = 1 then null when id = 2 then 1 else 2.5 end",
         FieldType::Float, {QVariant(), 1.0, 2.5}},
        {"coalesce and arithmetic", "coalesce(Rating, 0) + 1", FieldType::Float, {2.5, 1.0, 4.0}},
        {"numbers mixed with text", "case when id = 1 then null when id = 2 then 5 else 'x' end",
         FieldType::String, {QVariant(), "5", "x"}},
        {"declared column stays declared", "Name", FieldType::String, {"Alpha", "beta", "Gamma"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // the server types a CASE by its branches and refuses a number beside a text
        if (test::onServer() && qstrcmp(c.name, "numbers mixed with text") == 0)
            continue;
        SqlQuery q(db.connection());
        q.setSql(QStringLiteral("select %1 as v from company order by id").arg(QLatin1String(c.expression)));
        q.open();
        EXPECT_EQ(q.fieldByName("v").dataType(), c.type);
        for (const QVariant& expected : c.values) {
            const Field& v = q.fieldByName("v");
            if (expected.isNull())
                EXPECT_TRUE(v.isNull());
            else if (c.type == FieldType::String)
                EXPECT_EQ(v.asString(), expected.toString());
            else
                EXPECT_DOUBLE_EQ(v.asFloat(), expected.toDouble());
            q.next();
        }
    }
    // a sum typed from its value sorts and sums as a number
    SqlQuery sum(db.connection());
    sum.setSql("select Name, (select sum(Rating) from company c2 where c2.id <= c.id and c2.id > 1) as s "
               "from company c order by id");
    sum.open();
    EXPECT_EQ(sum.fieldByName("s").dataType(), FieldType::Float);
}
