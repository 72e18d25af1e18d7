// The builder without a database: values typed by the user, the editing
// operations of the box, the SQL text's shape and the stored form refusing
// what it cannot trust.
#include "FilterTestTable.h"

#include "platform/db/SqlDialect.h"
#include "platform/filter/FilterModel.h"
#include "platform/filter/FilterOperators.h"
#include "platform/filter/FilterSql.h"
#include "platform/filter/FilterStream.h"
#include "platform/filter/FilterValues.h"
#include "platform/util/Error.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

namespace vcrm {
namespace {

using Op = FilterOperator;
using T = FilterDataType;

// ParseFilterValue returns an optional: a value of the type's own kind, or nothing when the text
// does not fit. Numbers may have blanks around them, as " -7 " shows, but text keeps its blanks
// and quotes.
TEST(FilterValues, TypedTextParsesOrIsRefused)
{
    // The choices a lookup's caption is searched in, ignoring case: "book" finds "Book" and gives
    // its key 1, not the caption. The list is passed for the other types too.
    const QList<FilterLookupItem> kinds = {{qlonglong(1), QStringLiteral("Book")}};
    // An invalid QVariant as the expected value means that the text must be refused.
    const struct { const char* name; T type; const char* text; QVariant expected; } kCases[] = {
        {"whole number", T::Integer, "42", QVariant(qlonglong(42))},
        {"negative number", T::Integer, " -7 ", QVariant(qlonglong(-7))},
        {"fraction is no whole number", T::Integer, "1.5", QVariant()},
        {"letters are no number", T::Float, "abc", QVariant()},
        {"fraction", T::Float, "2.25", QVariant(2.25)},
        {"infinity is no number", T::Float, "inf", QVariant()},
        {"ISO date", T::Date, "2026-12-13", QVariant(QDate(2026, 12, 13))},
        {"dotted date", T::Date, "13.12.2026", QVariant(QDate(2026, 12, 13))},
        {"two-digit year is refused", T::Date, "13.12.26", QVariant()},
        {"impossible day", T::Date, "2026-02-30", QVariant()},
        {"date and time", T::DateTime, "2026-12-13 08:30", QVariant(QDateTime(QDate(2026, 12, 13), QTime(8, 30)))},
        {"date alone is its midnight", T::DateTime, "2026-12-13", QVariant(QDateTime(QDate(2026, 12, 13), QTime(0, 0)))},
        {"time", T::Time, "08:30:15", QVariant(QTime(8, 30, 15))},
        {"hour out of range", T::Time, "25:00", QVariant()},
        {"yes", T::Boolean, "Yes", QVariant(true)},
        {"zero", T::Boolean, "0", QVariant(false)},
        {"maybe is no Boolean", T::Boolean, "maybe", QVariant()},
        {"lookup by caption", T::Lookup, "book", QVariant(qlonglong(1))},
        {"lookup caption not in the list", T::Lookup, "Film", QVariant()},
        {"text is taken as typed", T::Text, " a'b ", QVariant(QStringLiteral(" a'b "))},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto v = ParseFilterValue(c.type, QString::fromUtf8(c.text), kinds);
        if (!c.expected.isValid())
            EXPECT_FALSE(v.has_value());
        else {
            // An assert and not an expect, because the next line reads the optional's content.
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(*v, c.expected);
        }
    }
    // Semicolons part the values, blanks around them are dropped and empty parts are skipped, so
    // the double semicolon adds no value.
    EXPECT_EQ(ParseFilterValueList(T::Integer, QStringLiteral("1; 2;;3")), (QVariantList{qlonglong(1), qlonglong(2), qlonglong(3)}));
    // One bad part refuses the whole list, so the user never gets a filter on only some of the
    // values typed.
    EXPECT_FALSE(ParseFilterValueList(T::Integer, QStringLiteral("1; x")).has_value());
    // A list with no values in it is refused and not returned empty, in line with the In operator,
    // which takes no empty list.
    EXPECT_FALSE(ParseFilterValueList(T::Integer, QStringLiteral(" ; ")).has_value());
}

// A model that knows the test fields but has no conditions yet.
FilterModel testModel()
{
    FilterModel model;
    model.setFields(test::filterTestFields());
    return model;
}

// Follows one condition through changes of value and operator. After each step its values must fit
// the operator in number and the field in type.
TEST(FilterModel, ValuesMustFitTheOperatorAndTheType)
{
    FilterModel model = testModel();
    // Returns the index of the new line, which already has an operator and a matching value: Equal
    // and 0 for an integer.
    const int i = model.addCondition(QStringLiteral("Qty"));
    EXPECT_EQ(model.at(i).op, Op::Equal);
    EXPECT_EQ(model.at(i).values, QVariantList{qlonglong(0)});
    EXPECT_THROW(model.setValues(i, {QStringLiteral("ten")}), Error);
    // Equal takes exactly one value.
    EXPECT_THROW(model.setValues(i, {qlonglong(1), qlonglong(2)}), Error);
    EXPECT_EQ(model.at(i).values, QVariantList{qlonglong(0)}); // a refused value changes nothing
    model.setValues(i, {QStringLiteral("12")});                 // a number given as text is a number
    EXPECT_EQ(model.at(i).values, QVariantList{qlonglong(12)});
    model.setOperator(i, Op::Between);
    // Between needs two values: the 12 already there is kept and the second is filled with the
    // type's default 0.
    EXPECT_EQ(model.at(i).values, (QVariantList{qlonglong(12), qlonglong(0)}));
    model.setOperator(i, Op::Empty);
    // Empty takes no value, so the old ones are dropped.
    EXPECT_TRUE(model.at(i).values.isEmpty());
    EXPECT_THROW(model.setOperator(i, Op::Contains), Error); // not a number's operator
    model.setOperator(i, Op::In);
    // In needs at least one value.
    EXPECT_THROW(model.setValues(i, {}), Error);
    // a date-time compared on a day takes a day
    const int s = model.addCondition(QStringLiteral("Stamp"));
    EXPECT_EQ(model.at(s).op, Op::OnDate);
    EXPECT_EQ(model.at(s).values.value(0).metaType().id(), QMetaType::QDate);
    model.setOperator(s, Op::Equal);
    // The operator decides the value's type as well: OnDate held a QDate, and the change to Equal
    // turns it into a QDateTime.
    EXPECT_EQ(model.at(s).values.value(0).metaType().id(), QMetaType::QDateTime);
    EXPECT_THROW(model.addCondition(QStringLiteral("Nothing")), Error);
}

// Levels are traced on four lines that start at 0, 0, 0, 0. A line may be at most one level deeper
// than the line before it, and the first stays at 0. indent and outdent return false when a step
// is not possible.
TEST(FilterModel, IndentingFormsGroupsOnlyUnderALine)
{
    FilterModel model = testModel();
    for (int i = 0; i < 4; ++i)
        model.addCondition(QStringLiteral("Qty"));
    EXPECT_FALSE(model.indent(0)); // the first line heads the filter
    EXPECT_TRUE(model.indent(1));
    EXPECT_FALSE(model.indent(1)); // at most one below the line before
    EXPECT_TRUE(model.indent(2));
    EXPECT_TRUE(model.indent(2));
    EXPECT_EQ(model.at(2).level, 2);
    // taking line 1 out of its group pulls its subgroup up with it
    EXPECT_TRUE(model.outdent(1));
    EXPECT_EQ(model.at(1).level, 0);
    EXPECT_EQ(model.at(2).level, 1);
    model.move(2, 0);
    // The moved line had level 1 and loses it, because it now stands first.
    EXPECT_EQ(model.at(0).level, 0);
    EXPECT_FALSE(model.outdent(0));
    model.remove(0);
    EXPECT_EQ(model.count(), 3);
    // Three lines are left, so 3 is one past the last index. A wrong index throws, unlike an
    // indent that is not possible.
    EXPECT_THROW(model.remove(3), Error);
}

// The levels 0, 1, 1, 0 must read as Qty and (Name or Kind_id) and Day, with the same grouping in
// the SQL and in the caption shown to the user.
TEST(FilterModel, SqlAndCaptionGroupAlike)
{
    FilterModel model = testModel();
    model.setItems({{QStringLiteral("Qty"), Op::MoreThan, {qlonglong(5)}, {}, false, 0},
                    {QStringLiteral("Name"), Op::Contains, {QStringLiteral("a")}, {}, false, 1},
                    {QStringLiteral("Kind_id"), Op::In, {qlonglong(1), qlonglong(3)}, {QStringLiteral("Book"), QStringLiteral("Game")}, true, 1},
                    {QStringLiteral("Day"), Op::Between, {QDate(2026, 1, 2), QDate(2026, 1, 31)}, {}, false, 0}});
    FilterClock clock;
    clock.today = QDate(2026, 12, 9);
    const FilterSql sql = BuildFilterSql(model, SqlDialect(SqlEngine::Sqlite), clock);
    // Placeholders are numbered in the order they appear. The second date becomes an exclusive
    // bound on the following day, so a row at 15:00 on 31 January still matches.
    EXPECT_EQ(sql.text,
              QStringLiteral("(flt_Item.Qty > :fv1) and ((flt_Item.Name LIKE :fv2 ESCAPE '\\') or "
                             "(flt_Item.Kind_id IN (:fv3, :fv4))) and "
                             "(((flt_Item.Day >= :fv5) and (flt_Item.Day < :fv6)))"));
    // The percent signs of "contains" are part of the bound value, and In has one parameter for
    // each key.
    const QList<QPair<QString, QVariant>> params = {
        {QStringLiteral("fv1"), qlonglong(5)},
        {QStringLiteral("fv2"), QStringLiteral("%a%")},
        {QStringLiteral("fv3"), qlonglong(1)},
        {QStringLiteral("fv4"), qlonglong(3)},
        {QStringLiteral("fv5"), QStringLiteral("2026-01-02 00:00:00")},
        {QStringLiteral("fv6"), QStringLiteral("2026-02-01 00:00:00")}};
    EXPECT_EQ(sql.params, params);
    // The caption shows what the user chose: lookup captions instead of the keys 1 and 3, and 31
    // January instead of the bound of 1 February used in the SQL.
    EXPECT_EQ(model.caption(), QStringLiteral("Quantity more than 5 and (Name contains \"a\" or Kind in Book, Game) "
                                              "and Day between 2026-01-02 and 2026-01-31"));
    EXPECT_TRUE(BuildFilterSql(FilterModel(), SqlDialect()).text.isEmpty());
    // the server's case-insensitive match follows the field's own SQL
    const FilterSql server = BuildFilterSql(model, SqlDialect(SqlEngine::PostgreSql), clock);
    // The model is the same and only the dialect differs. ILIKE is PostgreSQL's LIKE that ignores
    // case.
    EXPECT_TRUE(server.text.contains(QStringLiteral("(flt_Item.Name COLLATE \"und-x-icu\" ILIKE :fv2 ESCAPE '\\')")));
}

// Each case spoils one thing in a valid stored filter. A refusal must give no conditions at all
// and an error text, so a filter never loads with some of its lines missing.
TEST(FilterStream, DamagedOrForeignFiltersAreRefusedWhole)
{
    FilterModel model = testModel();
    // One line, Qty equal 0, and-joined at level 0. The replacements below look for exactly these
    // parts in the stored text.
    model.addCondition(QStringLiteral("Qty"));
    const QByteArray good = SaveFilterStream(model);
    ASSERT_TRUE(LoadFilterStream(good, model).ok);
    // Empty bytes mean "no filter" and load without error; the next line shows the other
    // direction, a model without conditions saved as empty.
    EXPECT_TRUE(LoadFilterStream(QByteArray(), model).ok);
    EXPECT_TRUE(SaveFilterStream(FilterModel()).isEmpty());

    // Works on a copy, so each case starts again from the good bytes.
    const auto with = [&](const char* from, const char* to) {
        return QByteArray(good).replace(QByteArray(from), QByteArray(to));
    };
    const struct { const char* name; QByteArray bytes; } kCases[] = {
        {"not a filter at all", QByteArray("\x01\x02garbage", 9)},
        {"another program's text", QByteArray("{\"conditions\":[]}")},
        {"cut short", good.left(good.size() / 2)},
        {"another version", with("\"version\":1", "\"version\":2")},
        {"a field no longer offered", with("\"Qty\"", "\"Gone\"")},
        {"a field whose type changed", with("\"integer\"", "\"text\"")},
        {"an unknown operator", with("\"equal\"", "\"roughly\"")},
        {"an operator the type does not take", with("\"equal\"", "\"contains\"")},
        {"a value of the wrong type", with("\"values\":[0]", "\"values\":[\"zero\"]")},
        {"too many values", with("\"values\":[0]", "\"values\":[0,1]")},
        {"a negative level", with("\"level\":0", "\"level\":-1")},
        {"a join that is neither", with("\"and\"", "\"xor\"")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A replacement that finds nothing returns the good bytes unchanged. This stops such a
        // case before it is taken for a damaged one.
        ASSERT_NE(c.bytes, good);
        const FilterStreamResult r = LoadFilterStream(c.bytes, model);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.items.isEmpty());
        EXPECT_FALSE(r.error.isEmpty());
    }
}

// A data upgrade moving a field's keys: the values of that field's conditions
// change, whatever their operator; every other condition (a field with the
// same numbers among them) and every other part stays as it was stored.
TEST(FilterStream, RekeyingMovesOnlyTheNamedFieldsValues)
{
    // Old key to new key. 3 and 9 both become 1, 2 maps to itself, and 7, used below, is left out
    // on purpose.
    const QHash<qint64, qint64> keys = {{3, 1}, {2, 2}, {9, 1}};
    const auto stored = [](const QList<FilterCondition>& items) {
        FilterModel model = testModel();
        model.setItems(items);
        return SaveFilterStream(model);
    };
    const auto on = [](const char* field, Op op, QVariantList values, bool orJoin = false, int level = 0) {
        FilterCondition c;
        c.field = QString::fromLatin1(field);
        c.op = op;
        c.values = std::move(values);
        c.orJoin = orJoin;
        c.level = level;
        return c;
    };
    const qlonglong game = 3;
    const qlonglong film = 2;
    const qlonglong book = 1;
    // Its caption "Game" must survive although the key becomes 1: only values are moved, not the
    // captions stored with them.
    FilterCondition captioned = on("Kind_id", Op::Equal, {game});
    captioned.captions = QStringList{QStringLiteral("Game")};
    FilterCondition captionedKeyed = captioned;
    captionedKeyed.values = {book};
    const QList<FilterCondition> before = {
        captioned,
        on("Qty", Op::Equal, {game}),
        on("Kind_id", Op::NotEqual, {game}, true),
        on("Other_id", Op::Equal, {game}, false, 1),
        on("Kind_id", Op::In, {film, game, qlonglong(7)}, true, 1),
        on("Kind_id", Op::NotIn, {game}),
        on("Kind_id", Op::Empty, {}),
    };
    // Each key is replaced in its place, so the In list 2, 3, 7 becomes 2, 1, 7: the order stays,
    // and 7 is kept because the map does not have it.
    const QList<FilterCondition> after = {
        captionedKeyed,
        on("Qty", Op::Equal, {game}),
        on("Kind_id", Op::NotEqual, {book}, true),
        on("Other_id", Op::Equal, {game}, false, 1),
        on("Kind_id", Op::In, {film, book, qlonglong(7)}, true, 1),
        on("Kind_id", Op::NotIn, {book}),
        on("Kind_id", Op::Empty, {}),
    };
    const QByteArray bytes = stored(before);
    ASSERT_TRUE(bytes.contains("\"notIn\"")) << bytes.toStdString();
    // Comparing whole bytes also proves that joins, levels and the conditions on other fields came
    // through untouched.
    EXPECT_EQ(RekeyFilterStream(bytes, QStringLiteral("Kind_id"), keys), stored(after));
    // a key held as text stays text
    QByteArray text = bytes;
    // The closing brace in the pattern relies on "values" being the last member of a stored
    // condition. It matches each condition whose only value is 3, whatever its field.
    text.replace("\"values\":[3]}", "\"values\":[\"3\"]}");
    ASSERT_NE(text, bytes);
    EXPECT_TRUE(RekeyFilterStream(text, QStringLiteral("Kind_id"), keys).contains("\"values\":[\"1\"]}"));

    // nothing to move: null, and the stored bytes are left to the caller as they are
    const struct { const char* name; QByteArray bytes; } kUnchanged[] = {
        {"keys already", stored(after)},
        {"another field's numbers", stored({on("Qty", Op::Equal, {game}), on("Other_id", Op::Equal, {game})})},
        {"a key not mapped", stored({on("Kind_id", Op::Equal, {qlonglong(7)})})},
        {"not a filter at all", QByteArray("\x01\x02garbage", 9)},
        {"another program's text", QByteArray("{\"conditions\":[{\"field\":\"Kind_id\",\"values\":[3]}]}")},
        {"another version", QByteArray(bytes).replace("\"version\":1", "\"version\":2")},
        {"cut short", bytes.left(bytes.size() / 2)},
        {"empty", QByteArray()},
    };
    for (const auto& c : kUnchanged) {
        SCOPED_TRACE(c.name);
        // Null and not merely empty, so a caller can tell "leave it" from new bytes to write. The
        // first case holds key 2, which maps to itself and so does not count as a change.
        EXPECT_TRUE(RekeyFilterStream(c.bytes, QStringLiteral("Kind_id"), keys).isNull());
    }
}

} // namespace
} // namespace vcrm
