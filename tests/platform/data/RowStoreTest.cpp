#include "platform/data/RowStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace vcrm;

namespace {

// A store of two ordinary rows followed by eight placeholders, rows 3 and 6
// given values from outside (as a page read fills them): what each row
// holds and its serial number, before and after the rows move.
struct RowStoreFixture
{
    RowStore store{1};
    std::unique_ptr<QVariant[]> page = std::make_unique<QVariant[]>(2);
    std::vector<quint64> ids; // by row, as first made

    RowStoreFixture()
    {
        store.appendRow()[0] = QStringLiteral("a");
        store.appendRow()[0] = QStringLiteral("b");
        store.appendPlaceholders(8);
        page[0] = QStringLiteral("p3");
        page[1] = QStringLiteral("p6");
        store.attach(3, &page[0]);
        store.attach(6, &page[1]);
        for (int r = 0; r < store.count(); ++r)
            ids.push_back(store.rowId(r));
    }

    QString text(int row) const
    {
        const QVariant* cells = store.row(row);
        return cells ? cells[0].toString() : QStringLiteral("-");
    }
    QStringList texts() const
    {
        QStringList all;
        for (int r = 0; r < store.count(); ++r)
            all << text(r);
        return all;
    }
};

} // namespace

// Placeholders at the end are rows like any other: counted, null until
// attached, each with its own serial number that finds it again.
TEST(RowStores, PlaceholdersAreRowsWithTheirOwnSerialNumbers)
{
    RowStoreFixture f;
    EXPECT_EQ(f.store.count(), 10);
    EXPECT_EQ(f.texts(), QStringList({"a", "b", "-", "p3", "-", "-", "p6", "-", "-", "-"}));
    for (int r = 0; r < 10; ++r) {
        for (int other = 0; other < r; ++other)
            ASSERT_NE(f.ids[size_t(r)], f.ids[size_t(other)]) << r;
        EXPECT_EQ(f.store.indexOfId(f.ids[size_t(r)]), r);
        EXPECT_EQ(f.store.indexOfId(f.ids[size_t(r)], 9 - r), r) << "a wrong hint is no answer";
    }
    EXPECT_EQ(f.store.indexOfId(f.ids.back() + 1), -1);
    f.store.detach(3);
    f.store.detach(9); // never attached: nothing to undo
    EXPECT_EQ(f.text(3), QStringLiteral("-"));
    EXPECT_EQ(f.text(6), QStringLiteral("p6"));

    // more placeholders go on numbering; after a reset the numbers never repeat
    f.store.appendPlaceholders(2);
    EXPECT_EQ(f.store.count(), 12);
    EXPECT_EQ(f.store.rowId(10), f.ids.back() + 1);
    const quint64 last = f.store.rowId(11);
    f.store.reset(1);
    EXPECT_EQ(f.store.count(), 0);
    f.store.appendPlaceholders(3);
    EXPECT_GT(f.store.rowId(0), last);
    EXPECT_EQ(f.store.row(2), nullptr);
}

// Rows moving over the placeholders keep every row's values and serial
// number, whatever the move.
TEST(RowStores, RowsMovingOverPlaceholdersKeepValuesAndSerialNumbers)
{
    struct Case
    {
        const char* name;
        std::function<void(RowStore&)> change;
        std::vector<int> from; // the row each row now is (-1: a new row)
    };
    const std::vector<Case> cases = {
        {"insert among the placeholders", [](RowStore& s) { s.insertRow(5); }, {0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9}},
        {"append after them", [](RowStore& s) { s.appendRow(); }, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}},
        {"remove one of them", [](RowStore& s) { s.removeRow(4); }, {0, 1, 2, 3, 5, 6, 7, 8, 9}},
        {"remove an ordinary row", [](RowStore& s) { s.removeRow(0); }, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"move one up", [](RowStore& s) { s.moveRow(6, 1); }, {0, 6, 1, 2, 3, 4, 5, 7, 8, 9}},
        {"reorder", [](RowStore& s) { s.reorder({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}); }, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowStoreFixture f;
        const QStringList before = f.texts();
        c.change(f.store);
        ASSERT_EQ(f.store.count(), int(c.from.size()));
        for (int r = 0; r < f.store.count(); ++r) {
            const int was = c.from[size_t(r)];
            if (was < 0) {
                EXPECT_TRUE(f.store.row(r) && f.store.row(r)[0].isNull()) << "a new row of Nulls";
                EXPECT_GT(f.store.rowId(r), f.ids.back());
                continue;
            }
            EXPECT_EQ(f.text(r), before[was]) << r;
            EXPECT_EQ(f.store.rowId(r), f.ids[size_t(was)]) << r;
            EXPECT_EQ(f.store.indexOfId(f.ids[size_t(was)]), r);
        }
        // values still attach to and detach from the rows where they now are
        const int row = f.store.count() - 1;
        QVariant late = QStringLiteral("late");
        f.store.attach(row, &late);
        EXPECT_EQ(f.text(row), QStringLiteral("late"));
        f.store.detach(row);
        EXPECT_EQ(f.store.row(row), nullptr);
    }
}

TEST(RowStores, TakenRowsKeepTheirValuesAndGetSerialNumbersOfTheirNewStore)
{
    RowStore mine(2);
    mine.appendRow()[0] = QStringLiteral("earlier");
    const quint64 earlier = mine.rowId(0);
    mine.reset(2); // a refresh: the earlier row's number is never given again

    RowStore read(2);
    for (int i = 0; i < 300; ++i) { // more than one block of rows
        QVariant* cells = read.appendRow();
        cells[0] = i;
        cells[1] = QStringLiteral("row %1").arg(i);
    }
    read.removeRow(10); // a freed row array goes along and is reused
    mine.takeRows(read);

    EXPECT_EQ(read.count(), 0);
    ASSERT_EQ(mine.count(), 299);
    EXPECT_EQ(mine.row(0)[1].toString(), QStringLiteral("row 0"));
    EXPECT_EQ(mine.row(10)[0].toInt(), 11);
    EXPECT_EQ(mine.row(298)[1].toString(), QStringLiteral("row 299"));
    EXPECT_EQ(mine.indexOfId(earlier), -1);
    EXPECT_GT(mine.rowId(0), earlier);
    EXPECT_EQ(mine.indexOfId(mine.rowId(200)), 200);
    mine.appendRow()[1] = QStringLiteral("new");
    EXPECT_EQ(mine.row(299)[1].toString(), QStringLiteral("new"));
    EXPECT_GT(mine.rowId(299), mine.rowId(298));
}

// A large list's rows lie in blocks of another kind than a small list's
// (mapped memory whose values are made as rows are carved from it): values
// stay where they were put across the change of kind, through removal, the
// reuse of a freed row, insertion and taking, and go with the store.
TEST(RowStores, ALargeListsRowsKeepTheirValuesAcrossBlocksOfBothKinds)
{
    constexpr int kWidth = 12;
    constexpr int kRows = 40000; // some 15 MB of values: past the small blocks
    const QString shared = QStringLiteral("shared by every row %1").arg(1); // counted, unlike a literal
    RowStore read(kWidth);
    for (int i = 0; i < kRows; ++i) {
        QVariant* cells = read.appendRow();
        cells[0] = i;
        cells[1] = shared;
        for (int c = 2; c < kWidth; ++c)
            cells[c] = QStringLiteral("%1/%2").arg(i).arg(c);
    }
    read.removeRow(5);
    read.removeRow(30000); // row 30001 as read, in a mapped block
    QVariant* reused = read.appendRow();
    for (int c = 0; c < kWidth; ++c)
        EXPECT_TRUE(reused[c].isNull()) << "a reused row starts as Nulls, column " << c;
    reused[0] = -1;
    read.insertRow(100)[0] = -2;

    RowStore mine(kWidth);
    mine.takeRows(read);
    ASSERT_EQ(mine.count(), kRows);
    std::vector<int> expected;
    for (int i = 0; i < kRows; ++i)
        if (i != 5 && i != 30001)
            expected.push_back(i);
    expected.insert(expected.begin() + 100, -2);
    expected.push_back(-1);
    for (int r = 0; r < mine.count(); ++r) {
        const QVariant* cells = mine.row(r);
        ASSERT_EQ(cells[0].toInt(), expected[size_t(r)]) << r;
        if (expected[size_t(r)] >= 0) {
            EXPECT_EQ(cells[1].toString(), shared) << r;
            EXPECT_EQ(cells[kWidth - 1].toString(), QStringLiteral("%1/%2").arg(expected[size_t(r)]).arg(kWidth - 1))
                << r;
        }
    }
    EXPECT_EQ(mine.indexOfId(mine.rowId(35000)), 35000);
    mine = RowStore();
    EXPECT_TRUE(shared.isDetached()) << "every value of every block freed with the store";
}
