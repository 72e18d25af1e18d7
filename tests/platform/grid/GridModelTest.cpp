/*
 * Checks the grid's data side without any widget: sort keys, summaries, display formats, and the
 * flat, grouped and tree models over a table of eight companies. Sorting and summaries are called
 * directly on the data set, while the model tests attach a model, set its columns and then compare
 * the ids or texts it presents. Row changes reach a model in two steps: inserts and removals show
 * at once, while sorting and grouping after a post wait for the event loop. Those tests therefore
 * call processEvents() between a post and the checks that depend on the new order.
 */
#include "GridTestData.h"

#include "platform/grid/DataGridModel.h"
#include "platform/grid/DisplayFormat.h"
#include "platform/grid/SortKey.h"
#include "platform/grid/SummaryCalculator.h"
#include "platform/grid/TreeListModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QLocale>
#include <QSignalSpy>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// Turns row numbers of the data set into ids, so that expectations name records and not positions.
// Rows are read by number, whatever record the data set currently stands on.
std::vector<qint64> idsInOrder(const DataSet& ds, const std::vector<int>& rows)
{
    std::vector<qint64> ids;
    const int id = ds.fieldByName("id").index();
    for (int r : rows)
        ids.push_back(ds.storedValue(r, id).toLongLong());
    return ids;
}

// Expected texts such as "1,234.50" and "1 Mar 24" depend on the default locale, so it is fixed to
// C for the length of a test. Afterwards the system locale becomes the default, not whatever was
// set before.
class CLocale : public ::testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

using SortKeys = CLocale;
using Summaries = CLocale;
using DisplayFormats = CLocale;
using GridModels = CLocale;

// One sort to run and the ids it must give, first row first; several keys apply in the order
// listed.
struct SortCase
{
    const char* name;
    std::vector<std::pair<const char*, bool>> keys; // field, descending
    std::vector<qint64> ids;
};

} // namespace

TEST_F(SortKeys, NullsFirstNumbersByValueTextWithoutCaseAndStable)
{
    // Names of 2 and 6 compare equal, so they stay 2, 6 in both directions, while the Null name of
    // 3 moves from first to last. With two keys, cities come as Null (4, 7), Oslo in either case
    // (6, 1, 3), Paris (8) and Rome (5, 2); inside a city the larger Amount leads and a Null
    // Amount ends.
    const SortCase cases[] = {
        {"text ascending", {{"Name", false}}, {3, 2, 6, 1, 5, 7, 4, 8}},
        {"text descending keeps equal texts in order", {{"Name", true}}, {8, 4, 7, 5, 1, 2, 6, 3}},
        {"float", {{"Amount", false}}, {2, 7, 8, 5, 4, 3, 1, 6}},
        {"integer", {{"Qty", false}}, {3, 2, 5, 1, 7, 6, 8, 4}},
        {"date", {{"Created", false}}, {3, 8, 6, 2, 4, 5, 7, 1}},
        {"two keys, Null last when descending", {{"City", false}, {"Amount", true}}, {4, 7, 6, 1, 3, 8, 5, 2}},
    };
    const auto ds = makeCompanies();
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<SortKey>> keys;
        // The sorter takes plain pointers, so the keys vector keeps ownership and must outlive the
        // call. Its growth moves the unique_ptrs but not the keys they point to.
        std::vector<const SortKey*> pointers;
        for (const auto& [field, descending] : c.keys) {
            keys.push_back(std::make_unique<SortKey>(*ds, ds->fieldByName(QString::fromLatin1(field)).index(), descending));
            pointers.push_back(keys.back().get());
        }
        EXPECT_EQ(idsInOrder(*ds, RowSorter::sorted(ds->recordCount(), pointers)), c.ids);
    }
}

TEST_F(Summaries, SkipNullsCountRowsAndIgnoreTextThatIsNoNumber)
{
    const auto ds = makeCompanies();
    struct Case
    {
        const char* name;
        const char* field;
        SummaryKind kind;
        QVariant expected;
    };
    // Two of the eight amounts are Null, so the average divides by 6 while the count is still 8.
    // Qty has seven values: 28 / 7 = 4.
    const Case cases[] = {
        {"sum of floats skips Null", "Amount", SummaryKind::Sum, 118.25},
        {"average over the values only", "Amount", SummaryKind::Average, 118.25 / 6},
        {"min", "Amount", SummaryKind::Min, 0.25},
        {"max", "Amount", SummaryKind::Max, 100.0},
        {"count counts Null rows too", "Amount", SummaryKind::Count, qint64(8)},
        {"sum of integers stays an integer", "Qty", SummaryKind::Sum, qint64(28)},
        {"average of integers", "Qty", SummaryKind::Average, 4.0},
        {"min of dates", "Created", SummaryKind::Min, QDate(2021, 1, 1)},
        {"max of dates", "Created", SummaryKind::Max, QDate(2024, 3, 1)},
        {"sum of names is Null", "Name", SummaryKind::Sum, QVariant()},
        {"none", "Amount", SummaryKind::None, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null row list with a count means the first that many rows, here the whole data set.
        const QVariant v = SummaryCalculator::calculate(*ds, ds->fieldByName(QString::fromLatin1(c.field)).index(),
                                                        c.kind, nullptr, ds->recordCount());
        // Types are compared on their own because QVariant's equality converts between numbers: an
        // integer sum returned as the double 28.0 would otherwise pass.
        EXPECT_EQ(v.typeId(), c.expected.typeId());
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
        else
            EXPECT_EQ(v, c.expected);
    }

    MemTable texts;
    texts.createDataSet({{"t", FieldType::String}});
    // Only "12" and " 3.5" read as numbers, the leading space being accepted: the sum is 15.5 and
    // the average 15.5 / 2 = 7.75, yet Count takes in all four rows.
    for (const QVariant& v : {QVariant("12"), QVariant("abc"), QVariant(), QVariant(" 3.5")}) {
        texts.append();
        texts.fieldByName("t").setValue(v);
        texts.post();
    }
    EXPECT_DOUBLE_EQ(SummaryCalculator::calculate(texts, 0, SummaryKind::Sum, nullptr, 4).toDouble(), 15.5);
    EXPECT_DOUBLE_EQ(SummaryCalculator::calculate(texts, 0, SummaryKind::Average, nullptr, 4).toDouble(), 7.75);
    EXPECT_EQ(SummaryCalculator::calculate(texts, 0, SummaryKind::Count, nullptr, 4).toLongLong(), 4);
    const int subset[] = {1, 2}; // "abc" and Null
    // With no number among the rows the sum is Null and not 0.
    EXPECT_FALSE(SummaryCalculator::calculate(texts, 0, SummaryKind::Sum, subset, 2).isValid());

    EXPECT_TRUE(SummaryCalculator::applies(FieldType::Float, SummaryKind::Sum));
    // Answers by field type alone: Sum is refused for text fields, even though calculate() above
    // adds up text that reads as numbers.
    EXPECT_FALSE(SummaryCalculator::applies(FieldType::String, SummaryKind::Sum));
    EXPECT_FALSE(SummaryCalculator::applies(FieldType::Date, SummaryKind::Average));
    EXPECT_TRUE(SummaryCalculator::applies(FieldType::Date, SummaryKind::Max));
    EXPECT_TRUE(SummaryCalculator::applies(FieldType::Memo, SummaryKind::Count));
}

TEST_F(DisplayFormats, NumbersAndPlatformDateTokens)
{
    struct Case
    {
        const char* name;
        FieldType type;
        QVariant stored;
        const char* format;
        const char* expected;
    };
    // The token mm is the month in "dd.mm.yyyy" but minutes directly after hh, while nn means
    // minutes. Percent multiplies before rounding: 0.256 becomes 25.6 and is shown as 26%. Dates
    // are given as stored text, and a time carries a date part that the format leaves out.
    const Case cases[] = {
        {"grouped with decimals", FieldType::Float, 1234.5, "#,##0.00", "1,234.50"},
        {"no grouping", FieldType::Float, 1234.5, "0.0", "1234.5"},
        {"percent", FieldType::Float, 0.256, "0%", "26%"},
        {"literal suffix", FieldType::Integer, qint64(7), "0.00 pcs", "7.00 pcs"},
        {"day month year", FieldType::Date, "2024-03-01 00:00:00", "dd.mm.yyyy", "01.03.2024"},
        {"minutes after hours", FieldType::DateTime, "2024-03-01 14:05:00", "yyyy-mm-dd hh:nn", "2024-03-01 14:05"},
        {"mm after hh is minutes", FieldType::Time, "1899-12-30 09:07:00", "hh:mm", "09:07"},
        {"month name and quoted text", FieldType::Date, "2024-03-01 00:00:00", "d mmm yy 'x'", "1 Mar 24 x"},
        {"Null is empty", FieldType::Float, QVariant(), "0.00", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DisplayFormat::format(c.type, c.stored, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected));
    }
}

// A format that starts with the thousands comma (",0.00", as the currency
// rate and ABC grids use) groups the digits; the comma is no literal prefix.
TEST_F(DisplayFormats, LeadingCommaMeansThousandsSeparators)
{
    EXPECT_EQ(DisplayFormat::formatNumber(1234.5, QStringLiteral(",0.0000")), QStringLiteral("1,234.5000"));
    EXPECT_EQ(DisplayFormat::formatNumber(1234567.25, QStringLiteral(",0.00")), QStringLiteral("1,234,567.25"));
    EXPECT_EQ(DisplayFormat::formatNumber(1234.0, QStringLiteral(",0")), QStringLiteral("1,234"));
    // Goes through the field type instead of formatNumber(), with a negative value: the sign stays
    // in front of the grouped digits.
    EXPECT_EQ(DisplayFormat::format(FieldType::Float, -98765.5, QStringLiteral(",0.00")), QStringLiteral("-98,765.50"));
}

TEST_F(GridModels, GroupsWithCountsFootersAndSummariesUnderTheTester)
{
    WarningsFail failOnWarning;
    const auto ds = makeCompanies();
    DataGridModel model;
    // Attached while the model is still empty, so it also watches the changes made by setDataSet()
    // and setColumns().
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSet(ds.get());
    auto columns = companyColumns();
    columns[2].groupIndex = 0; // City
    columns[2].sortOrder = GridSortOrder::Ascending;
    columns[2].sortIndex = 0;
    columns[0].sortOrder = GridSortOrder::Descending; // id, inside the groups
    columns[0].sortIndex = 1;
    model.setColumns(columns);
    // Summaries are later asked for by position in this list, so 0 is the sum of Amount. In a
    // footer each stands under the column of its field: Amount is column 3, Qty column 4.
    model.setGroupSummaryItems({{"Amount", "", SummaryKind::Sum}, {"Qty", "", SummaryKind::Count}});
    model.setGroupFootersVisible(true);

    ASSERT_TRUE(model.isGrouped());
    ASSERT_EQ(model.rowCount(), 4); // Null, Oslo (with "oslo"), Paris, Rome
    // a group shows the value of its first row ("oslo": the rows run by id descending)
    const QStringList texts = {"City:  (2)", "City: oslo (3)", "City: Paris (1)", "City: Rome (2)"};
    for (int g = 0; g < 4; ++g)
        EXPECT_EQ(model.index(g, 0).data().toString(), texts[g]);
    const QModelIndex oslo = model.index(1, 0);
    EXPECT_EQ(model.rowKind(oslo), GridRowKind::Group);
    ASSERT_EQ(model.rowCount(oslo), 4); // three rows and the group footer
    // The sort on id runs inside the groups, which is why 6, spelled "oslo", leads and gives the
    // group its text.
    EXPECT_EQ(idsInOrder(*ds, {model.sourceRow(model.index(0, 0, oslo)), model.sourceRow(model.index(1, 0, oslo)),
                               model.sourceRow(model.index(2, 0, oslo))}),
              (std::vector<qint64>{6, 3, 1}));
    const QModelIndex footer = model.index(3, 0, oslo);
    EXPECT_EQ(model.rowKind(footer), GridRowKind::GroupFooter);
    // A footer is a child row of its group and leads back to the same group node.
    EXPECT_EQ(model.footerGroupNode(footer), model.groupNode(oslo));
    EXPECT_DOUBLE_EQ(model.groupSummaryValue(model.groupNode(oslo), 0).toDouble(), 115.0);
    EXPECT_EQ(footer.siblingAtColumn(3).data().toString(), "115");
    EXPECT_EQ(footer.siblingAtColumn(4).data().toString(), "3");
    EXPECT_EQ(model.groupPath(model.groupNode(oslo)), QStringList{"oslo"});

    // every dataset row maps to its index and back
    for (int r = 0; r < ds->recordCount(); ++r)
        EXPECT_EQ(model.sourceRow(model.indexOfSourceRow(r)), r);

    // rows inserted and removed while grouped are laid out again
    ds->append();
    ds->fieldByName("id").setAsInteger(9);
    ds->fieldByName("City").setAsString("Paris");
    ds->post();
    QCoreApplication::processEvents(); // laid out again once the post is done
    EXPECT_EQ(model.index(2, 0).data().toString(), "City: Paris (2)");
    ASSERT_TRUE(ds->locate("id", 9));
    ds->deleteRecord();
    // No event loop is needed here: a removal updates the group and its count at once, unlike the
    // post above.
    EXPECT_EQ(model.index(2, 0).data().toString(), "City: Paris (1)");

    // a changed value moves its row once the post is done
    ASSERT_TRUE(ds->locate("id", 8));
    ds->edit();
    ds->fieldByName("City").setAsString("Rome");
    ds->post();
    QCoreApplication::processEvents();
    // Row 8 was the only one left in Paris, so that group disappears. Rome grows from 2 to 3 rows
    // and moves up from position 3 to 2.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data().toString(), "City: Rome (3)");
}

TEST_F(GridModels, SortedFlatViewFollowsSingleRowChangesInPlace)
{
    WarningsFail failOnWarning;
    const auto ds = makeCompanies();
    DataGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSet(ds.get());
    auto columns = companyColumns();
    columns[1].sortOrder = GridSortOrder::Ascending; // Name
    columns[1].sortIndex = 0;
    model.setColumns(columns);
    // The spies start after the columns are set, so resets during the setup are not counted.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    // Standing on a record in the middle makes the insert and the delete shift source rows, which
    // the model's row mapping has to follow.
    ASSERT_TRUE(ds->locate("id", 5));
    ds->insert();
    ds->fieldByName("id").setAsInteger(10);
    ds->post();
    ASSERT_TRUE(ds->locate("id", 2));
    ds->deleteRecord();
    // Checked before events are processed, so these counts show the immediate changes alone: one
    // insert, one removal and no reset that would cost a view its state.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(model.rowCount(), 8);
    // Going from view position to source row and back must return the same position; a mapping not
    // adjusted after the shifts would fail here.
    for (int p = 0; p < model.rowCount(); ++p)
        EXPECT_EQ(model.indexOfSourceRow(model.sourceRow(model.index(p, 0))).row(), p);
    // after a post the view sorts again: the new row (no name) joins the other Null
    QCoreApplication::processEvents();
    EXPECT_EQ(model.index(0, 0).data().toString(), "3");
    EXPECT_EQ(model.index(1, 0).data().toString(), "10");
}

TEST_F(GridModels, TreeFromKeyAndParentWithLoopsBrokenAndSortedSiblings)
{
    WarningsFail failOnWarning;
    const auto ds = makeCompanies();
    // Covers the ways a parent can be unusable: 5 names itself, 6 and 7 name each other, and 8
    // names a key that does not exist. The sound part is 2 and 3 under 1, with 4 under 2.
    const std::pair<int, QVariant> parents[] = {{2, 1}, {3, 1}, {4, 2}, {5, 5}, {6, 7}, {7, 6}, {8, 99}};
    for (const auto& [id, parent] : parents) {
        ASSERT_TRUE(ds->locate("id", id));
        ds->edit();
        ds->fieldByName("parent_id").setValue(parent);
        ds->post();
    }
    TreeListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setDataSet(ds.get());
    auto columns = companyColumns();
    columns[1].sortOrder = GridSortOrder::Ascending;
    columns[1].sortIndex = 0;
    model.setColumns(columns);

    // Lists the keys of the direct children only, in the order the model shows them.
    const auto idsOf = [&](const QModelIndex& parent) {
        std::vector<qint64> ids;
        for (int r = 0; r < model.rowCount(parent); ++r)
            ids.push_back(model.keyValue(model.sourceRow(model.index(r, 0, parent))).toLongLong());
        return ids;
    };
    // roots: 1, 5 (its own parent), 6 (where the loop 6-7 closes), 8 (missing parent); by name
    EXPECT_EQ(idsOf(QModelIndex()), (std::vector<qint64>{6, 1, 5, 8}));
    const QModelIndex one = model.indexOfSourceRow(model.rowOfKey(1));
    EXPECT_EQ(idsOf(one), (std::vector<qint64>{3, 2})); // the Null name first
    // Roots are level 0, so 4, reached through 1 and 2, is at level 2.
    EXPECT_EQ(model.level(model.rowOfKey(4)), 2);
    // The possible descendant is the first argument and the ancestor the second; the swapped call
    // below must be false.
    EXPECT_TRUE(model.isDescendant(model.rowOfKey(4), model.rowOfKey(1)));
    EXPECT_FALSE(model.isDescendant(model.rowOfKey(1), model.rowOfKey(4)));
    // The loop is cut at one link only: 6 becomes a root and 7 remains its child, so neither is
    // lost.
    EXPECT_EQ(idsOf(model.indexOfSourceRow(model.rowOfKey(6))), (std::vector<qint64>{7}));
    // Shows that each row has a place in the tree, including those with a loop or a missing
    // parent.
    for (int r = 0; r < ds->recordCount(); ++r)
        EXPECT_EQ(model.sourceRow(model.indexOfSourceRow(r)), r);
}
