#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace vcrm {

class Connection;

// The blob value of one row written and read in pieces, so that a value of
// hundreds of megabytes never sits in memory whole. The value stays the
// ordinary column (BLOB on SQLite, bytea on the server) every other reader
// reads: SQLite gets the engine's incremental blob access; the server
// gathers the pieces in a large object that becomes the value in one
// statement (a rollback takes the large object away too).
//
// Table and column are names of the program's own schema (letters, digits
// and '_'; anything else throws Error). The row is found by its "id".
class BlobStream
{
public:
    // Gives the next piece of at most `want` bytes; an empty piece is an
    // error the callback reports by throwing.
    using Source = std::function<QByteArray(qint64 done, qint64 want)>;
    // Takes each piece read; done counts the bytes including this piece.
    using Sink = std::function<void(const QByteArray& piece, qint64 done, qint64 total)>;
    // Called after each piece written (done of total); may throw to stop.
    using Step = std::function<void(qint64 done, qint64 total)>;

    BlobStream(Connection& connection, QString table, QString column);

    // Replaces the value of row `id` by `size` bytes from `source`. Run it
    // inside a Transaction: a throw half-way must leave nothing behind.
    void write(qint64 id, qint64 size, const Source& source, const Step& step = {}) const;
    // Passes the value of row `id` to `sink` piece by piece; a Null value
    // gives no piece. Returns false when there is no such row.
    bool read(qint64 id, const Sink& sink) const;

    qint64 pieceSize() const { return m_pieceSize; }
    void setPieceSize(qint64 bytes) { m_pieceSize = qMax<qint64>(1, bytes); }

private:
    Connection& m_connection; // not owned
    QString m_table;
    QString m_column;
    qint64 m_pieceSize = 2 * 1024 * 1024;
};

} // namespace vcrm
