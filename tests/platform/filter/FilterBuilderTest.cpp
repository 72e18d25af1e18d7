// The builder's SQL run against a real database (both engines): every data
// type with every operator it offers, and/or groups, and the stored form
// read back giving the same SQL and values.
#include "FilterTestTable.h"

#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/filter/FilterModel.h"
#include "platform/filter/FilterOperators.h"
#include "platform/filter/FilterSql.h"
#include "platform/filter/FilterStream.h"
#include "support/TempDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>

#include <gtest/gtest.h>

#include <set>

namespace vcrm {
namespace {

using Op = FilterOperator;

// One condition of a case, in the terms modelOf copies into a FilterCondition. The defaults
// describe an and-joined line on the outermost level, so a single-condition case gives only a
// field, an operator and its values.
struct Line
{
    // Must name a field of test::filterTestFields(); the coverage test looks the name up there to
    // learn the type.
    const char* field;
    Op op;
    // The operator sets how many values belong here: none for Empty or Today, one for Equal, two
    // for Between, one or more for In.
    QVariantList values;
    // How this line joins what stands before it. On the first line of an indented group it joins
    // the whole group, not just that line.
    bool orJoin = false;
    // Depth of indentation. Neighbouring lines on a deeper level form a group that acts as one
    // operand of the level above.
    int level = 0;
};

// A filter and the rows of flt_Item it must select. The same cases feed the three tests below: run
// as SQL, counted for coverage, and stored and read back.
struct Case
{
    // Shown by SCOPED_TRACE when a check fails, as the cases run in loops and would otherwise look
    // alike.
    const char* name;
    std::vector<Line> lines;
    // Names of the selected rows in any order, since both sides are sorted before they are
    // compared. An empty list means that no row may match.
    QStringList expected;
};

QDate d(int y, int m, int day) { return QDate(y, m, day); }
// Without a time this is midnight, so dt(2026, 12, 10) is the first instant of that day and equals
// the Stamp of gamma%.
QDateTime dt(int y, int m, int day, int h = 0, int mi = 0) { return QDateTime(QDate(y, m, day), QTime(h, mi)); }
QTime t(int h, int m, int s = 0) { return QTime(h, m, s); }
// Wraps a 64-bit integer, the type ParseFilterValue also gives for whole numbers and lookup keys.
QVariant n(qlonglong v) { return QVariant(v); }

// The names of the seven rows SetUp inserts, parted by single spaces. A row added there must be
// added here too, and no name may hold a space, or all() would split it in two.
const QString kAll = QStringLiteral("alpha Beta gamma% Delta_x epsilon Ёлка zeta");
QStringList all() { return kAll.split(u' '); }
// For cases easier to state by what they leave out, such as "not empty". The names must match
// exactly, case included: one that is not in kAll removes nothing and the expected list stays too
// long.
QStringList allBut(const QStringList& out)
{
    QStringList r = all();
    for (const QString& s : out)
        r.removeAll(s);
    return r;
}
// The text is read as UTF-8 because of the Cyrillic row name. Skipping empty parts makes an empty
// text give an empty list instead of a list with one empty name.
QStringList names(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

// Today is Wednesday 2026-12-09; weeks start on Monday.
std::vector<Case> cases()
{
    // Rows whose field is null fail the negative operators too: Qty not equal 10 leaves out
    // Delta_x, whose Qty is null. Text between "b" and "e" leaves out epsilon, which sorts after
    // the bare "e". The grouping cases differ only in level: "Qty > 50 and Flag or Kind_id = 2"
    // gives Beta and Ёлка, but with the last two lines indented Qty > 50 applies to both and only
    // Ёлка, with 100, is left. In the two-deep case zeta passes through Qty 0 < 15 and is then
    // dropped by its null Note.
    return {
        // text
        {"text contains ignores case", {{"Name", Op::Contains, {QStringLiteral("A")}}},
         names("alpha Beta gamma% Delta_x zeta")},
        {"text contains a percent sign literally", {{"Name", Op::Contains, {QStringLiteral("%")}}}, names("gamma%")},
        {"text contains an underscore literally", {{"Name", Op::Contains, {QStringLiteral("_")}}}, names("Delta_x")},
        {"text contains Cyrillic in another case", {{"Name", Op::Contains, {QStringLiteral("ЁЛ")}}}, names("Ёлка")},
        {"text begins with", {{"Name", Op::BeginsWith, {QStringLiteral("b")}}}, names("Beta")},
        {"text ends with", {{"Name", Op::EndsWith, {QStringLiteral("A")}}}, names("alpha Beta zeta")},
        {"text equal", {{"Name", Op::Equal, {QStringLiteral("Beta")}}}, names("Beta")},
        {"text not contain", {{"Name", Op::NotContain, {QStringLiteral("a")}}}, names("epsilon Ёлка")},
        {"text between", {{"Name", Op::Between, {QStringLiteral("b"), QStringLiteral("e")}}}, names("Beta Delta_x")},
        {"text more than", {{"Name", Op::MoreThan, {QStringLiteral("g")}}}, names("gamma% zeta Ёлка")},
        {"text less than", {{"Name", Op::LessThan, {QStringLiteral("b")}}}, names("alpha")},
        {"text more or equal", {{"Name", Op::MoreOrEqual, {QStringLiteral("zeta")}}}, names("zeta Ёлка")},
        {"text less or equal", {{"Name", Op::LessOrEqual, {QStringLiteral("alpha")}}}, names("alpha")},
        {"text not equal", {{"Name", Op::NotEqual, {QStringLiteral("alpha")}}}, allBut({QStringLiteral("alpha")})},
        {"text in", {{"Name", Op::In, {QStringLiteral("alpha"), QStringLiteral("zeta")}}}, names("alpha zeta")},
        {"text not in", {{"Name", Op::NotIn, {QStringLiteral("alpha"), QStringLiteral("zeta")}}},
         allBut({QStringLiteral("alpha"), QStringLiteral("zeta")})},
        {"text empty", {{"Name", Op::Empty, {}}}, {}},
        {"text not empty", {{"Name", Op::NotEmpty, {}}}, all()},
        {"text value with quotes and a statement stays a value",
         {{"Name", Op::Equal, {QStringLiteral("x'); delete from flt_Item; --")}}}, {}},
        // memo
        {"memo contains", {{"Note", Op::Contains, {QStringLiteral("NOTE")}}}, names("alpha")},
        {"memo contains a quote", {{"Note", Op::Contains, {QStringLiteral("it's")}}}, names("epsilon")},
        {"memo begins with a percent value", {{"Note", Op::BeginsWith, {QStringLiteral("50%")}}}, names("Delta_x")},
        {"memo ends with", {{"Note", Op::EndsWith, {QStringLiteral("ond")}}}, names("Beta")},
        {"memo equal", {{"Note", Op::Equal, {QStringLiteral("ёж")}}}, names("Ёлка")},
        {"memo empty", {{"Note", Op::Empty, {}}}, names("gamma% zeta")},
        {"memo not empty", {{"Note", Op::NotEmpty, {}}}, allBut({QStringLiteral("gamma%"), QStringLiteral("zeta")})},
        {"memo not contain", {{"Note", Op::NotContain, {QStringLiteral("e")}}}, names("Delta_x epsilon Ёлка")},
        // integer
        {"integer equals", {{"Qty", Op::Equal, {n(10)}}}, names("alpha")},
        {"integer not equal leaves out empty values", {{"Qty", Op::NotEqual, {n(10)}}},
         names("Beta gamma% epsilon Ёлка zeta")},
        {"integer less or equal", {{"Qty", Op::LessOrEqual, {n(0)}}}, names("epsilon zeta")},
        {"integer more or equal", {{"Qty", Op::MoreOrEqual, {n(30)}}}, names("gamma% Ёлка")},
        {"integer more than", {{"Qty", Op::MoreThan, {n(20)}}}, names("gamma% Ёлка")},
        {"integer less than", {{"Qty", Op::LessThan, {n(10)}}}, names("epsilon zeta")},
        {"integer between is inclusive", {{"Qty", Op::Between, {n(10), n(30)}}}, names("alpha Beta gamma%")},
        {"integer in", {{"Qty", Op::In, {n(10), n(100)}}}, names("alpha Ёлка")},
        {"integer not in", {{"Qty", Op::NotIn, {n(10), n(100)}}}, names("Beta gamma% epsilon zeta")},
        {"integer empty", {{"Qty", Op::Empty, {}}}, names("Delta_x")},
        {"integer not empty", {{"Qty", Op::NotEmpty, {}}}, allBut({QStringLiteral("Delta_x")})},
        // float
        {"float equals", {{"Price", Op::Equal, {2.25}}}, names("Beta")},
        {"float not equal", {{"Price", Op::NotEqual, {2.25}}}, names("alpha Delta_x epsilon Ёлка")},
        {"float less or equal", {{"Price", Op::LessOrEqual, {1.5}}}, names("alpha epsilon")},
        {"float more or equal", {{"Price", Op::MoreOrEqual, {10.0}}}, names("Delta_x Ёлка")},
        {"float more than", {{"Price", Op::MoreThan, {10.0}}}, names("Ёлка")},
        {"float less than", {{"Price", Op::LessThan, {1.0}}}, names("epsilon")},
        {"float between", {{"Price", Op::Between, {1.0, 10.0}}}, names("alpha Beta Delta_x")},
        {"float in", {{"Price", Op::In, {1.5, 99.99}}}, names("alpha Ёлка")},
        {"float not in", {{"Price", Op::NotIn, {1.5, 99.99}}}, names("Beta Delta_x epsilon")},
        {"float empty", {{"Price", Op::Empty, {}}}, names("gamma% zeta")},
        {"float not empty", {{"Price", Op::NotEmpty, {}}}, allBut({QStringLiteral("gamma%"), QStringLiteral("zeta")})},
        // date (Beta's day holds a time of day: it still counts for its day)
        {"date equal takes the whole day", {{"Day", Op::Equal, {d(2026, 12, 8)}}}, names("Beta")},
        {"date yesterday", {{"Day", Op::Yesterday, {}}}, names("Beta")},
        {"date today", {{"Day", Op::Today, {}}}, names("alpha")},
        {"date tomorrow", {{"Day", Op::Tomorrow, {}}}, names("gamma%")},
        {"date last 7 days", {{"Day", Op::Last7Days, {}}}, names("alpha Beta")},
        {"date next 7 days", {{"Day", Op::Next7Days, {}}}, names("alpha gamma%")},
        {"date last week", {{"Day", Op::LastWeek, {}}}, names("Delta_x")},
        {"date this week", {{"Day", Op::ThisWeek, {}}}, names("alpha Beta gamma%")},
        {"date next week", {{"Day", Op::NextWeek, {}}}, {}},
        {"date last month", {{"Day", Op::LastMonth, {}}}, names("epsilon")},
        {"date this month", {{"Day", Op::ThisMonth, {}}}, names("alpha Beta gamma% Delta_x")},
        {"date next month", {{"Day", Op::NextMonth, {}}}, names("Ёлка")},
        {"date on or after", {{"Day", Op::OnOrAfter, {d(2026, 12, 9)}}}, names("alpha gamma% Ёлка")},
        {"date on or before takes the whole day", {{"Day", Op::OnOrBefore, {d(2026, 12, 8)}}},
         names("Beta Delta_x epsilon")},
        {"date between takes both whole days", {{"Day", Op::Between, {d(2026, 12, 1), d(2026, 12, 8)}}},
         names("Beta Delta_x")},
        {"date in", {{"Day", Op::In, {d(2026, 12, 8), d(2026, 12, 10)}}}, names("Beta gamma%")},
        {"date not in", {{"Day", Op::NotIn, {d(2026, 12, 8), d(2026, 12, 10)}}},
         names("alpha Delta_x epsilon Ёлка")},
        {"date empty", {{"Day", Op::Empty, {}}}, names("zeta")},
        {"date not empty", {{"Day", Op::NotEmpty, {}}}, allBut({QStringLiteral("zeta")})},
        // date-time
        {"date-time on date", {{"Stamp", Op::OnDate, {d(2026, 12, 8)}}}, names("Beta")},
        {"date-time on", {{"Stamp", Op::Equal, {dt(2026, 12, 9, 10, 30)}}}, names("alpha")},
        {"date-time yesterday", {{"Stamp", Op::Yesterday, {}}}, names("Beta")},
        {"date-time today", {{"Stamp", Op::Today, {}}}, names("alpha")},
        {"date-time tomorrow", {{"Stamp", Op::Tomorrow, {}}}, names("gamma%")},
        {"date-time last 7 days", {{"Stamp", Op::Last7Days, {}}}, names("alpha Beta")},
        {"date-time next 7 days", {{"Stamp", Op::Next7Days, {}}}, names("alpha gamma% epsilon Ёлка")},
        {"date-time last week", {{"Stamp", Op::LastWeek, {}}}, names("Delta_x")},
        {"date-time this week", {{"Stamp", Op::ThisWeek, {}}}, names("alpha Beta gamma%")},
        {"date-time next week", {{"Stamp", Op::NextWeek, {}}}, names("epsilon Ёлка")},
        {"date-time last month", {{"Stamp", Op::LastMonth, {}}}, names("Delta_x")},
        {"date-time this month", {{"Stamp", Op::ThisMonth, {}}}, names("alpha Beta gamma% epsilon Ёлка")},
        {"date-time next month", {{"Stamp", Op::NextMonth, {}}}, {}},
        {"date-time on or after", {{"Stamp", Op::OnOrAfter, {dt(2026, 12, 14, 8, 0)}}}, names("epsilon Ёлка")},
        {"date-time on or before", {{"Stamp", Op::OnOrBefore, {dt(2026, 12, 8, 23, 59)}}}, names("Beta Delta_x")},
        {"date-time between", {{"Stamp", Op::Between, {dt(2026, 12, 8), dt(2026, 12, 10)}}},
         names("alpha Beta gamma%")},
        {"date-time in", {{"Stamp", Op::In, {dt(2026, 12, 9, 10, 30), dt(2026, 12, 10)}}}, names("alpha gamma%")},
        {"date-time not in", {{"Stamp", Op::NotIn, {dt(2026, 12, 9, 10, 30), dt(2026, 12, 10)}}},
         names("Beta Delta_x epsilon Ёлка")},
        {"date-time empty", {{"Stamp", Op::Empty, {}}}, names("zeta")},
        {"date-time not empty", {{"Stamp", Op::NotEmpty, {}}}, allBut({QStringLiteral("zeta")})},
        // time
        {"time equal", {{"At", Op::Equal, {t(12, 0)}}}, names("Beta")},
        {"time after", {{"At", Op::After, {t(18, 0)}}}, names("gamma% epsilon")},
        {"time before", {{"At", Op::Before, {t(8, 0)}}}, names("alpha Ёлка")},
        {"time between", {{"At", Op::Between, {t(8, 0), t(12, 0)}}}, names("alpha Beta")},
        {"time in", {{"At", Op::In, {t(8, 0), t(0, 0)}}}, names("alpha Ёлка")},
        {"time not in", {{"At", Op::NotIn, {t(8, 0), t(0, 0)}}}, names("Beta gamma% epsilon")},
        {"time empty", {{"At", Op::Empty, {}}}, names("Delta_x zeta")},
        {"time not empty", {{"At", Op::NotEmpty, {}}}, allBut({QStringLiteral("Delta_x"), QStringLiteral("zeta")})},
        // Boolean
        {"boolean equals yes", {{"Flag", Op::Equal, {true}}}, names("alpha gamma% Ёлка")},
        {"boolean equals no", {{"Flag", Op::Equal, {false}}}, names("Beta epsilon")},
        {"boolean empty", {{"Flag", Op::Empty, {}}}, names("Delta_x zeta")},
        {"boolean not empty", {{"Flag", Op::NotEmpty, {}}}, allBut({QStringLiteral("Delta_x"), QStringLiteral("zeta")})},
        // lookups
        {"lookup equal", {{"Kind_id", Op::Equal, {n(1)}}}, names("alpha epsilon")},
        {"lookup not equal", {{"Kind_id", Op::NotEqual, {n(1)}}}, names("Beta gamma% Ёлка")},
        {"lookup in", {{"Kind_id", Op::In, {n(2), n(3)}}}, names("Beta gamma% Ёлка")},
        {"lookup not in", {{"Kind_id", Op::NotIn, {n(2), n(3)}}}, names("alpha epsilon")},
        {"lookup empty", {{"Kind_id", Op::Empty, {}}}, names("Delta_x zeta")},
        {"lookup not empty", {{"Kind_id", Op::NotEmpty, {}}}, allBut({QStringLiteral("Delta_x"), QStringLiteral("zeta")})},
        {"external lookup equal", {{"Other_id", Op::Equal, {n(2)}}}, names("Beta")},
        {"external lookup not equal", {{"Other_id", Op::NotEqual, {n(2)}}}, names("alpha gamma%")},
        {"unknown type empty", {{"Picture", Op::Empty, {}}}, allBut({QStringLiteral("alpha")})},
        {"unknown type not empty", {{"Picture", Op::NotEmpty, {}}}, names("alpha")},
        // and / or, groups
        {"and of two conditions", {{"Qty", Op::MoreThan, {n(5)}}, {"Flag", Op::Equal, {true}}},
         names("alpha gamma% Ёлка")},
        {"or of two conditions", {{"Qty", Op::Equal, {n(10)}}, {"Qty", Op::Equal, {n(20)}, true}},
         names("alpha Beta")},
        {"and binds before or on one level",
         {{"Qty", Op::MoreThan, {n(50)}}, {"Flag", Op::Equal, {true}}, {"Kind_id", Op::Equal, {n(2)}, true}},
         names("Beta Ёлка")},
        {"an indented group is one operand",
         {{"Qty", Op::MoreThan, {n(50)}}, {"Flag", Op::Equal, {true}, false, 1}, {"Kind_id", Op::Equal, {n(2)}, true, 1}},
         names("Ёлка")},
        {"an or-joined group",
         {{"Name", Op::Equal, {QStringLiteral("zeta")}},
          {"Qty", Op::MoreOrEqual, {n(10)}, true, 1},
          {"Price", Op::LessThan, {2.0}, false, 1}},
         names("alpha zeta")},
        {"groups nest two deep",
         {{"Name", Op::Contains, {QStringLiteral("a")}},
          {"Qty", Op::LessThan, {n(15)}, false, 1},
          {"Flag", Op::Equal, {false}, true, 1},
          {"Kind_id", Op::Equal, {n(2)}, false, 2},
          {"Note", Op::NotEmpty, {}, false, 0}},
         names("alpha Beta")},
    };
}

// Gives each test its own database with the seven rows and a fixed clock, as the framework builds
// a new fixture object per test. modelOf turns a case into a model, BuildFilterSql turns that into
// text and parameters, and run returns the names found.
class FilterBuilderDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Connection& c = db.connection();
        // The table and column names must agree with those in test::filterTestFields(), from which
        // the filter's SQL is built. Day, Stamp and At are text of fixed width with the largest
        // unit first, so comparing them as text orders them by time. That is what lets a day be
        // tested as a range, from its midnight up to the next one.
        test::executeSchemaScript(c, QStringLiteral(
            "CREATE TABLE flt_Item (id INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT(50) COLLATE UNOCASE, "
            "Note TEXT, Qty INTEGER, Price REAL, Day TEXT(19), Stamp TEXT(19), At TEXT(8), Flag INTEGER, "
            "Kind_id INTEGER, Other_id INTEGER, Picture BLOB);"));
        // Values stand in the order of the insert's column list below. Several sit on an edge:
        // Beta's Stamp is the last minute of yesterday and gamma%'s the first instant of tomorrow.
        // Zeta's Qty 0, epsilon's Price 0.0 and Ёлка's midnight must not count as empty, while the
        // nulls must. The doubled quote in epsilon's Note is SQL's way to write one quote.
        const char* rows[] = {
            "('alpha', 'first note', 10, 1.5, '2026-12-09 00:00:00', '2026-12-09 10:30:00', '08:00:00', 1, 1, 1)",
            "('Beta', 'Second', 20, 2.25, '2026-12-08 15:00:00', '2026-12-08 23:59:00', '12:00:00', 0, 2, 2)",
            "('gamma%', null, 30, null, '2026-12-10 00:00:00', '2026-12-10 00:00:00', '18:30:00', 1, 3, 3)",
            "('Delta_x', '50% off', null, 10.0, '2026-12-01 00:00:00', '2026-11-30 09:00:00', null, null, null, null)",
            "('epsilon', 'it''s', -5, 0.0, '2026-11-15 00:00:00', '2026-12-15 12:00:00', '23:59:59', 0, 1, null)",
            "('Ёлка', 'ёж', 100, 99.99, '2027-01-05 00:00:00', '2026-12-14 08:00:00', '00:00:00', 1, 2, null)",
            "('zeta', null, 0, null, null, null, null, null, null, null)",
        };
        // Picture is not in the column list, so it starts as null in each row.
        for (const char* row : rows)
            c.execute(QStringLiteral("insert into flt_Item (Name, Note, Qty, Price, Day, Stamp, At, Flag, Kind_id, "
                                     "Other_id) values ")
                      + QString::fromUtf8(row));
        SqlQuery blob(&c);
        // Gives alpha alone a Picture, so the two operators tested on that field split the rows
        // one to six. The bytes go in as a parameter, which spares a binary literal in the SQL.
        blob.setSql(QStringLiteral("update flt_Item set Picture = :b where Name = 'alpha'"));
        blob.paramByName(QStringLiteral("b")).setValue(QByteArray("\x01\x02", 2));
        blob.execSql();
        // A fixed day keeps the relative operators from depending on when the tests run. Last7Days
        // and Next7Days both take in today: alpha, dated 9 December, is expected in each, while
        // Delta_x's Day of 1 December is too old for the first.
        clock.today = QDate(2026, 12, 9);
        // With Monday first, this week is 7 to 13 December. Delta_x's Stamp of 30 November falls
        // on the first day of last week, and Ёлка's of 14 December on the first day of next week.
        clock.firstDayOfWeek = Qt::Monday;
    }

    // Builds the model a case describes. Given an empty Case it returns a model that has the
    // fields but no conditions, which the coverage test uses to read the field list.
    FilterModel modelOf(const Case& c)
    {
        FilterModel model;
        // The fields come first, since conditions refer to them by name.
        model.setFields(test::filterTestFields());
        QList<FilterCondition> items;
        for (const Line& line : c.lines) {
            FilterCondition item;
            item.field = QString::fromLatin1(line.field);
            item.op = line.op;
            item.values = line.values;
            item.orJoin = line.orJoin;
            item.level = line.level;
            items << item;
        }
        // Sets the lines in one go, with their joins and levels, instead of replaying the user's
        // steps of adding and indenting. The captions stay unset, as these cases compare only keys
        // and values.
        model.setItems(items);
        return model;
    }

    // Runs the filter's condition as the where clause of a select and returns the names found,
    // sorted.
    QStringList run(const FilterSql& sql)
    {
        SqlQuery q(&db.connection());
        // A filter without conditions has an empty text, and "where" with nothing after it would
        // be a syntax error. Leaving it out selects the whole table, which is how run({}) counts
        // the rows.
        q.setSql(QStringLiteral("select Name from flt_Item")
                 + (sql.text.isEmpty() ? QString() : QStringLiteral(" where ") + sql.text));
        // The text holds only placeholders such as :fv1, while the list names them without the
        // colon. Each must have its value before the query is opened.
        for (const auto& [name, value] : sql.params)
            q.paramByName(name).setValue(value);
        q.open();
        QStringList found;
        for (q.first(); !q.eof(); q.next())
            found << q.fieldByName(QStringLiteral("Name")).asString();
        // The select has no order by, so the engine may return rows in any order. Sorting here,
        // and not in SQL, uses the same QString order as for the expected list, whatever the
        // engine's collation.
        found.sort();
        return found;
    }

    // Keeps the database alive for the whole test; SetUp, run and the dialect calls all use its
    // one connection.
    test::TempDatabase db;
    // Passed to each BuildFilterSql call in place of the real date.
    FilterClock clock;
};

// Builds and runs each case against the same seven rows. The cases only read, so none can change
// what a later one finds, and a count of the table at the end confirms it.
TEST_F(FilterBuilderDb, EveryTypeAndOperatorSelectsTheExpectedRows)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const FilterModel model = modelOf(c);
        // the case's values are taken by the model as they stand
        ASSERT_EQ(model.count(), int(c.lines.size()));
        // The dialect comes from the connection the SQL will run on, so the text suits the engine
        // under test.
        const FilterSql sql = BuildFilterSql(model, db.connection().dialect(), clock);
        QStringList expected = c.expected;
        expected.sort();
        // The generated SQL is printed on failure, as the row names alone would not show which
        // condition went wrong.
        EXPECT_EQ(run(sql), expected) << qPrintable(sql.text);
    }
    // the statement-looking value was only a value
    EXPECT_EQ(run({}).size(), 7);
}

// Guards the list of cases itself: an operator offered for a type of the test fields fails here
// until some case uses it with that type.
TEST_F(FilterBuilderDb, EveryOperatorOfEveryTypeIsCovered)
{
    // Pairs of type and operator, held as ints so that they order simply in the set. The key is
    // the type and not the field, so two fields of one type share their cases.
    std::set<std::pair<int, int>> covered;
    const FilterModel fields = modelOf({});
    for (const Case& c : cases()) {
        // Lines inside the grouping cases count as well as the single-condition ones.
        for (const Line& line : c.lines)
            covered.insert({int(fields.findField(QString::fromLatin1(line.field))->type), int(line.op)});
    }
    // Asks from the other side, by what the builder offers for each field's type. A type that no
    // test field has is not asked about.
    for (const FilterField& field : fields.fields()) {
        for (Op op : FilterOperatorsOf(field.type))
            EXPECT_TRUE(covered.count({int(field.type), int(op)}))
                << qPrintable(FilterDataTypeKey(field.type)) << " " << qPrintable(FilterOperatorKey(op));
    }
}

// Saves each case, loads it into a second model and compares the two by SQL, parameters, caption
// and stored bytes.
TEST_F(FilterBuilderDb, StoredFiltersReadBackToTheSameSqlAndValues)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const FilterModel model = modelOf(c);
        const QByteArray stored = SaveFilterStream(model);
        FilterModel loaded;
        // Loading checks the stored conditions against the fields of the model it is given, so
        // these must be set first.
        loaded.setFields(test::filterTestFields());
        // The conditions come back in the result, and setItems below puts them into the model. The
        // caller can thus look at ok before it replaces anything.
        const FilterStreamResult r = LoadFilterStream(stored, loaded);
        ASSERT_TRUE(r.ok) << qPrintable(r.error);
        loaded.setItems(r.items);
        // Both texts are built with the same clock, so a relative operator such as LastWeek gives
        // the same dates in each.
        const FilterSql before = BuildFilterSql(model, db.connection().dialect(), clock);
        const FilterSql after = BuildFilterSql(loaded, db.connection().dialect(), clock);
        EXPECT_EQ(after.text, before.text);
        // The text holds only placeholders, so a changed value would show here and not in the
        // comparison above.
        EXPECT_EQ(after.params, before.params);
        EXPECT_EQ(loaded.caption(), model.caption());
        // Saving again must give the same bytes, so a filter that was only loaded does not look
        // changed.
        EXPECT_EQ(SaveFilterStream(loaded), stored);
    }
}

} // namespace
} // namespace vcrm
