/*
 * Moves one row's blob between the database and the caller's callbacks, with one path for SQLite
 * and one for the server. Each loop counts the finished bytes in done, which grows by the real
 * length of a piece and gives the next offset. A write first replaces the old value and then
 * brings in the new bytes through further steps, so only the caller's transaction makes them one
 * change. A read learns the length first and then fetches up to it.
 */
#include "platform/db/BlobStream.h"

#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <climits>

namespace vcrm {

namespace {

// Table and column names cannot be bound as parameters, so they are checked here before they
// become part of the SQL text.
QString checkedName(const QString& name)
{
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!kName.match(name).hasMatch())
        throw Error(QStringLiteral("Not a name of the schema: ") + name);
    return name;
}

// An open incremental-blob handle, closed on every path.
class SqliteBlob
{
public:
    // Throws without a database, but a failed open only leaves isOpen() false and keeps the
    // message: read() must still tell a Null value from a missing row.
    SqliteBlob(sqlite3* db, const QString& table, const QString& column, qint64 rowId, bool write)
        : m_db(db)
    {
        if (!db)
            throw Error(QStringLiteral("The database is not open"));
        if (sqlite3_blob_open(db, "main", table.toUtf8().constData(), column.toUtf8().constData(), rowId,
                              write ? 1 : 0, &m_blob)
            != SQLITE_OK) {
            // Copied before the close below, which may replace the connection's last message.
            m_error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_blob_close(m_blob);
            m_blob = nullptr;
        }
    }
    // Closing a null handle does nothing, so a failed open needs no check here.
    ~SqliteBlob() { sqlite3_blob_close(m_blob); }
    // A copy would close the same handle twice.
    SqliteBlob(const SqliteBlob&) = delete;
    SqliteBlob& operator=(const SqliteBlob&) = delete;

    bool isOpen() const { return m_blob != nullptr; }
    const QString& error() const { return m_error; }
    qint64 size() const { return sqlite3_blob_bytes(m_blob); }
    // Incremental access cannot change a value's length: offset plus piece must fit the size the
    // value had when it was opened.
    void write(const QByteArray& piece, qint64 offset)
    {
        if (sqlite3_blob_write(m_blob, piece.constData(), int(piece.size()), int(offset)) != SQLITE_OK)
            throw Error(QStringLiteral("Cannot write a stored value: ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    void read(QByteArray& into, qint64 offset)
    {
        if (sqlite3_blob_read(m_blob, into.data(), int(into.size()), int(offset)) != SQLITE_OK)
            throw Error(QStringLiteral("Cannot read a stored value: ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

private:
    sqlite3* m_db; // not owned
    sqlite3_blob* m_blob = nullptr;
    QString m_error;
};

} // namespace

// Checking the names once here lets write() and read() put them into their statements as they are.
// The connection must outlive this object.
BlobStream::BlobStream(Connection& connection, QString table, QString column)
    : m_connection(connection)
    , m_table(checkedName(table))
    , m_column(checkedName(column))
{
}

void BlobStream::write(qint64 id, qint64 size, const Source& source, const Step& step) const
{
    // SQLite's blob calls take sizes and offsets as int; this limit, applied to both engines,
    // keeps the casts in SqliteBlob exact.
    if (size < 0 || size >= INT_MAX)
        throw Error(QStringLiteral("A stored value cannot hold %1 bytes").arg(size));
    // The source may give less than it was asked for, but not nothing and not more than is left.
    // With 5 MiB and the default piece size it is asked for 2, 2 and 1 MiB; if the first answer
    // holds only 1 MiB, the next request starts at 1 MiB.
    const auto next = [&](qint64 done) {
        const QByteArray piece = source(done, std::min(m_pieceSize, size - done));
        if (piece.isEmpty() || piece.size() > size - done)
            throw Error(QStringLiteral("A stored value was given the wrong number of bytes"));
        return piece;
    };
    if (!m_connection.dialect().isServer()) {
        SqlQuery reserve(&m_connection);
        // Reserves the full length, as the handle can only overwrite bytes that exist. This comes
        // before the open because an UPDATE of the row would expire an open handle.
        reserve.setSql(QStringLiteral("UPDATE %1 SET %2 = zeroblob(:size) WHERE id = :id").arg(m_table, m_column));
        reserve.paramByName(QStringLiteral("size")).setAsInteger(size);
        reserve.paramByName(QStringLiteral("id")).setAsInteger(id);
        reserve.execSql();
        if (size == 0)
            return;
        SqliteBlob blob(m_connection.handle(), m_table, m_column, id, true);
        // The UPDATE above reports no error when it matches no row; a missing id shows up here.
        if (!blob.isOpen())
            throw Error(QStringLiteral("Cannot write a stored value: ") + blob.error());
        for (qint64 done = 0; done < size;) {
            const QByteArray piece = next(done);
            blob.write(piece, done);
            done += piece.size();
            if (step)
                step(done, size);
        }
        return;
    }
    SqlQuery empty(&m_connection);
    empty.setSql(QStringLiteral("UPDATE %1 SET %2 = decode('', 'hex') WHERE id = :id").arg(m_table, m_column));
    empty.paramByName(QStringLiteral("id")).setAsInteger(id);
    empty.execSql();
    if (size == 0)
        return;
    SqlQuery create(&m_connection);
    // With 0 the server picks a free oid.
    create.setSql(QStringLiteral("SELECT CAST(lo_create(0) AS bigint) AS oid"));
    create.open();
    const qint64 oid = create.fieldByName(QStringLiteral("oid")).asInteger();
    create.close();
    SqlQuery put(&m_connection);
    put.setSql(QStringLiteral("SELECT lo_put(CAST(:oid AS oid), CAST(:offset AS bigint), :piece)"));
    for (qint64 done = 0; done < size;) {
        const QByteArray piece = next(done);
        put.paramByName(QStringLiteral("oid")).setAsInteger(oid);
        put.paramByName(QStringLiteral("offset")).setAsInteger(done);
        put.paramByName(QStringLiteral("piece")).setAsBlob(piece);
        put.execSql();
        done += piece.size();
        if (step)
            step(done, size);
    }
    SqlQuery take(&m_connection);
    // The server copies the whole large object into the column itself, so the bytes are not sent
    // again.
    take.setSql(QStringLiteral("UPDATE %1 SET %2 = lo_get(CAST(:oid AS oid)) WHERE id = :id").arg(m_table, m_column));
    take.paramByName(QStringLiteral("oid")).setAsInteger(oid);
    take.paramByName(QStringLiteral("id")).setAsInteger(id);
    take.execSql();
    SqlQuery unlink(&m_connection);
    // Must follow the copy. The column holds its own bytes by now, and the large object would
    // otherwise stay in the database after the commit.
    unlink.setSql(QStringLiteral("SELECT lo_unlink(CAST(:oid AS oid))"));
    unlink.paramByName(QStringLiteral("oid")).setAsInteger(oid);
    unlink.execSql();
}

bool BlobStream::read(qint64 id, const Sink& sink) const
{
    const auto rowExists = [&] {
        SqlQuery q(&m_connection);
        q.setSql(QStringLiteral("SELECT id FROM %1 WHERE id = :id").arg(m_table));
        q.paramByName(QStringLiteral("id")).setAsInteger(id);
        q.open();
        return !q.isEmpty();
    };
    if (!m_connection.dialect().isServer()) {
        SqliteBlob blob(m_connection.handle(), m_table, m_column, id, false);
        if (!blob.isOpen())
            return rowExists(); // no row, or a Null value: nothing to read
        const qint64 size = blob.size();
        for (qint64 done = 0; done < size;) {
            // Needs no initial fill: the read fills the whole piece or throws.
            QByteArray piece(std::min(m_pieceSize, size - done), Qt::Uninitialized);
            blob.read(piece, done);
            done += piece.size();
            sink(piece, done, size);
        }
        return true;
    }
    SqlQuery length(&m_connection);
    // The id is selected so that a missing row gives no record, while a Null value still gives
    // one.
    length.setSql(QStringLiteral("SELECT id, octet_length(%2) AS size FROM %1 WHERE id = :id").arg(m_table, m_column));
    length.paramByName(QStringLiteral("id")).setAsInteger(id);
    length.open();
    if (length.isEmpty())
        return false;
    const qint64 size = length.fieldByName(QStringLiteral("size")).asInteger(); // Null: 0
    length.close();
    SqlQuery part(&m_connection);
    part.setSql(QStringLiteral("SELECT substring(%2 FROM CAST(:start AS integer) FOR CAST(:count AS integer)) AS piece "
                               "FROM %1 WHERE id = :id")
                    .arg(m_table, m_column));
    for (qint64 done = 0; done < size;) {
        // substring counts from 1, done from 0: for 5 MiB in default pieces the starts are 1,
        // 2097153 and 4194305.
        part.paramByName(QStringLiteral("start")).setAsInteger(done + 1);
        part.paramByName(QStringLiteral("count")).setAsInteger(std::min(m_pieceSize, size - done));
        part.paramByName(QStringLiteral("id")).setAsInteger(id);
        part.open();
        const QByteArray piece = part.isEmpty() ? QByteArray() : part.fieldByName(QStringLiteral("piece")).asBytes();
        part.close();
        // Each piece is a statement of its own, so the row can vanish or its value shrink in
        // between. Without the throw, done would stand still and the loop would not end.
        if (piece.isEmpty())
            throw Error(QStringLiteral("A stored value changed while it was read"));
        done += piece.size();
        sink(piece, done, size);
    }
    return true;
}

} // namespace vcrm
