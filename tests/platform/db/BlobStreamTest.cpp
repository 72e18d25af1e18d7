/*
 * Checks that a blob column can be written and read in pieces while other readers still see one
 * whole value. The fixture adds a row with no value in its blob column, and each call to stream()
 * builds a fresh object with 1000-byte pieces, so nothing carries over between calls except what
 * the database holds. Writes pull bytes from a source callback and reads push them to a sink, both
 * told how far they are. Failed writes run inside a Transaction left without a commit, and the old
 * value must survive.
 */
#include "DbTestUtil.h"

#include "platform/db/BlobStream.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vcrm;
using vcrm::test::scalar;

namespace {

class BlobStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db.connection().execute(QStringLiteral("INSERT INTO cm_File (Name) VALUES ('a.bin')"));
        m_id = scalar(m_db.connection(), QStringLiteral("SELECT max(id) FROM cm_File")).toLongLong();
    }

    Connection& db() { return m_db.connection(); }
    BlobStream stream()
    {
        BlobStream s(db(), QStringLiteral("cm_File"), QStringLiteral("FileImage"));
        s.setPieceSize(1000);
        return s;
    }
    // What the other readers of the column read: the value as one.
    QByteArray stored() { return scalar(db(), QStringLiteral("SELECT FileImage FROM cm_File WHERE id = ?"), {m_id}).toByteArray(); }
    // Off the server this is 0, so the comparisons on it only prove something in a server run.
    int largeObjects()
    {
        return db().dialect().isServer()
            ? scalar(db(), QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")).toInt()
            : 0;
    }
    // The lambda keeps its own QByteArray, so a temporary argument is fine. Past the end mid()
    // gives fewer bytes than wanted, which is how a short source is imitated.
    static BlobStream::Source from(const QByteArray& data)
    {
        return [data](qint64 done, qint64 want) { return data.mid(done, want); };
    }

    test::TempDatabase m_db;
    qint64 m_id = 0;
};

QByteArray pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    // The sequence does not repeat at the piece size (byte 0 is 0, byte 1000 is 179), so a piece
    // put in the wrong place shows up in the comparison.
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7919) >> 3); // every byte value, zeros included
    return data;
}

} // namespace

TEST_F(BlobStreamTest, WritesAndReadsInPiecesTheValueOthersReadWhole)
{
    const QByteArray data = pattern(4567);
    std::vector<qint64> written;
    {
        Transaction t(db());
        stream().write(m_id, data.size(), from(data), [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, data.size());
            written.push_back(done);
        });
        t.commit();
    }
    // Progress is the running total after each piece: four full ones, then the remaining 567
    // bytes.
    EXPECT_EQ(written, (std::vector<qint64>{1000, 2000, 3000, 4000, 4567}));
    EXPECT_EQ(stored(), data);

    QByteArray read;
    std::vector<qint64> pieces;
    EXPECT_TRUE(stream().read(m_id, [&](const QByteArray& piece, qint64 done, qint64 total) {
        EXPECT_EQ(total, data.size());
        read += piece;
        pieces.push_back(done);
    }));
    EXPECT_EQ(read, data);
    EXPECT_EQ(pieces, written);
    EXPECT_EQ(largeObjects(), 0);

    // a shorter value replaces a longer one whole; an empty one leaves nothing
    stream().write(m_id, 3, from("abc"));
    EXPECT_EQ(stored(), QByteArray("abc"));
    stream().write(m_id, 0, from({}));
    int calls = 0;
    EXPECT_TRUE(stream().read(m_id, [&](const QByteArray&, qint64, qint64) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(BlobStreamTest, AFailureHalfWayLeavesTheOldValue)
{
    stream().write(m_id, 5, from("older"));
    // Counted after the old value is stored, so a leftover from the failed write would raise it.
    const int objects = largeObjects();
    const QByteArray data = pattern(3500);
    EXPECT_THROW(
        {
            Transaction t(db());
            stream().write(m_id, data.size(), [&](qint64 done, qint64 want) {
                // The first two requests, at 0 and 1000, are served; the third, at 2000, throws.
                if (done >= 2000)
                    throw Error(QStringLiteral("the disk went away"));
                return data.mid(done, want);
            });
            t.commit();
        },
        Error);
    EXPECT_EQ(stored(), QByteArray("older"));
    EXPECT_EQ(largeObjects(), objects);
    // a source that gives less than it said is refused, not stored short
    EXPECT_THROW(
        {
            Transaction t(db());
            stream().write(m_id, 10, from("short"));
            t.commit();
        },
        Error);
    EXPECT_EQ(stored(), QByteArray("older"));
}

TEST_F(BlobStreamTest, NullValuesMissingRowsAndForeignNames)
{
    int calls = 0;
    EXPECT_TRUE(stream().read(m_id, [&](const QByteArray&, qint64, qint64) { ++calls; })) << "a Null value";
    // The id is beyond the table's highest, so false means no such row, while a Null value in an
    // existing row gives true.
    EXPECT_FALSE(stream().read(m_id + 100, [&](const QByteArray&, qint64, qint64) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_THROW(BlobStream(db(), QStringLiteral("cm_File; DROP TABLE cm_File"), QStringLiteral("FileImage")), Error);
    EXPECT_THROW(BlobStream(db(), QStringLiteral("cm_File"), QStringLiteral("FileImage--")), Error);
}
