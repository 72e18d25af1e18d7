/*
 * Checks that an in-memory table comes back unchanged from a file, that unusable input is refused,
 * and that sorting moves rows without changing their identity. Rows go in by append or insert,
 * field values, then post. The saved bytes are read by a second table that was given no fields of
 * its own, so its layout has to come from them. In the round trip the source table is the
 * expectation, field by field and row by row, while the refusal cases derive from one good saved
 * image.
 */
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/util/Error.h"

#include <QBuffer>
#include <QDataStream>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {

// Positional order is name, type, size, required, kind, auto-increment. Id must stay first and
// Caption last, because addRow fills the fields between them by position.
QList<FieldDef> everyType()
{
    return {{"Id", FieldType::Integer, 0, false, FieldKind::Data, true},
            {"Name", FieldType::String, 40, true},
            {"Note", FieldType::Memo},
            {"Amount", FieldType::Float},
            {"Flag", FieldType::Boolean},
            {"Day", FieldType::Date},
            {"At", FieldType::Time},
            {"Stamp", FieldType::DateTime},
            {"Data", FieldType::Blob},
            {"Caption", FieldType::String, 0, false, FieldKind::Calculated}};
}

void addRow(MemTable& t, const QVariantList& values)
{
    t.append();
    // Values land from field 1 on: eight of them fill Name to Data (1 to 8) and stop short of the
    // calculated Caption at 9. A shorter list leaves the remaining fields unset.
    for (int f = 0; f < values.size(); ++f)
        t.field(f + 1).setValue(values[f]); // Id is numbered by the table
    t.post();
}

} // namespace

TEST(MemTableFiles, EveryTypeNullAndBlobSurviveARoundTrip)
{
    MemTable t;
    t.setObjectName("mtMeasure");
    t.createDataSet(everyType());
    t.setOnCalcFields([](DataSet& ds) { ds.fieldByName("Caption").setAsString(ds.fieldByName("Name").asString()); });
    // The length is given because the first byte is zero, where a C string would end. Eleven
    // counts the ten bytes written out plus the literal's closing zero.
    QByteArray blob("\0\x01\xff binary", 11);
    addRow(t, {"Ünïcode name", "line 1\nline 2", 12.25, true, QDate(2024, 2, 29), QTime(13, 45, 10),
               QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), blob});
    addRow(t, {"Nulls", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // Empty text, zero and false sit next to the Null row so that a load which mixes them up with
    // Null shows.
    addRow(t, {"Empty", "", 0.0, false, QVariant(), QVariant(), QVariant(), QByteArray()});

    QTemporaryDir dir;
    const QString file = dir.filePath("measure.vmt");
    t.saveToFile(file);
    MemTable back;
    back.setObjectName("mtLoaded");
    // Caption is compared too, so the loaded table gets the same calculation, set before the rows
    // arrive.
    back.setOnCalcFields([](DataSet& ds) { ds.fieldByName("Caption").setAsString(ds.fieldByName("Name").asString()); });
    back.loadFromFile(file);

    // Stops the test here on a mismatch, since the loop below indexes both tables with the same f.
    ASSERT_EQ(back.fieldCount(), t.fieldCount());
    for (int f = 0; f < t.fieldCount(); ++f) {
        SCOPED_TRACE(f);
        const FieldDef a = t.field(f).def(), b = back.field(f).def();
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.size, a.size);
        EXPECT_EQ(b.required, a.required);
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.autoIncrement, a.autoIncrement);
    }
    ASSERT_EQ(back.recordCount(), 3);
    t.first();
    back.first();
    // Both cursors step together; row r of one is compared with row r of the other, so order
    // counts as well.
    for (int r = 0; r < 3; ++r, t.next(), back.next()) {
        for (int f = 0; f < t.fieldCount(); ++f) {
            SCOPED_TRACE(QStringLiteral("row %1 field %2").arg(r).arg(t.field(f).fieldName()).toStdString());
            EXPECT_EQ(back.field(f).isNull(), t.field(f).isNull());
            EXPECT_EQ(back.field(f).storedValue(), t.field(f).storedValue());
        }
    }
    back.first();
    // Compared with the original bytes rather than with t, which would miss a blob already damaged
    // in both tables.
    EXPECT_EQ(back.fieldByName("Data").asBytes(), blob);
    EXPECT_EQ(back.fieldByName("Id").asInteger(), 1);
    // numbering goes on after the loaded rows
    addRow(back, {"Next"});
    // The loaded rows hold Ids 1 to 3, so the new one gets 4; post leaves the cursor on it.
    EXPECT_EQ(back.fieldByName("Id").asInteger(), 4);
}

TEST(MemTableFiles, ForeignDamagedAndNewerFilesAreRefused)
{
    MemTable t;
    t.createDataSet({{"Name", FieldType::String}, {"Data", FieldType::Blob}});
    t.append();
    t.fieldByName("Name").setAsString("x");
    t.fieldByName("Data").setAsBytes(QByteArray(100, 'b'));
    t.post();
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    t.saveToStream(saved);
    const QByteArray good = saved.data();

    // Writing to the copy detaches it, so good keeps its bytes for the cut case and for the load
    // at the end.
    QByteArray newer = good;
    newer[5] = char(9); // version 9
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"another kind of file", QByteArray("[SectionFilter]\nName=x\n")},
        {"cut short", good.left(good.size() - 10)},
        {"newer version", newer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new table per case, so the closed state checked below can't be left over from an
        // earlier one.
        MemTable target;
        target.setObjectName("mtTarget");
        QBuffer in;
        in.setData(c.bytes);
        in.open(QIODevice::ReadOnly);
        try {
            target.loadFromStream(in);
            ADD_FAILURE() << "loaded";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains("mtTarget")) << e.message().toStdString();
        }
        // A refused load must leave the table closed, not open with part of the rows.
        EXPECT_FALSE(target.isActive());
    }
    // The unaltered bytes load, which shows that the refusals above come from the changes made to
    // them.
    QBuffer in;
    in.setData(good);
    in.open(QIODevice::ReadOnly);
    MemTable target;
    target.loadFromStream(in);
    EXPECT_EQ(target.fieldByName("Data").asBytes(), QByteArray(100, 'b'));
}

TEST(MemTables, SortedTablesKeepInsertsInPlaceAndRecordIdsStayWithTheirRows)
{
    MemTable t;
    t.createDataSet({{"No", FieldType::Integer, 0, false, FieldKind::Data, true}, {"Name", FieldType::String}});
    // Walks the table in its current order and leaves the cursor at the end, so a check on a
    // particular row has to locate it or call first again.
    const auto names = [&t] {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName("Name").asString();
        return out;
    };
    // Numbered as they are posted: pear 1, Apple 2, fig 3.
    for (const char* n : {"pear", "Apple", "fig"}) {
        t.append();
        t.fieldByName("Name").setAsString(n);
        t.post();
    }
    ASSERT_TRUE(t.locate("Name", "fig"));
    // Kept to find out after the sort, an insert and an edit whether fig is still the same record.
    const quint64 figId = t.recordId();
    EXPECT_EQ(t.fieldByName("No").asInteger(), 3);
    t.setSortFieldName("Name");
    EXPECT_EQ(names(), (QStringList{"Apple", "fig", "pear"}));
    t.insert();
    t.fieldByName("Name").setAsString("banana");
    t.post();
    EXPECT_EQ(t.fieldByName("Name").asString(), "banana") << "the cursor follows the posted row";
    EXPECT_EQ(t.fieldByName("No").asInteger(), 4);
    EXPECT_EQ(names(), (QStringList{"Apple", "banana", "fig", "pear"}));
    ASSERT_TRUE(t.locate("Name", "Apple"));
    t.edit();
    t.fieldByName("Name").setAsString("zucchini"); // an edit moves too
    t.post();
    EXPECT_EQ(names(), (QStringList{"banana", "fig", "pear", "zucchini"}));
    ASSERT_TRUE(t.locate("Name", "fig"));
    EXPECT_EQ(t.recordId(), figId);
    // Descending by No: banana 4, fig 3, zucchini 2 (the former Apple, which kept its number),
    // pear 1.
    t.setSortFieldName("No", true);
    EXPECT_EQ(names(), (QStringList{"banana", "fig", "zucchini", "pear"}));
    t.first();
    EXPECT_EQ(t.fieldByName("No").asInteger(), 4);
    EXPECT_THROW(t.setSortFieldName("Nothing"), Error);
    t.emptyTable();
    EXPECT_EQ(t.recordCount(), 0);
}
