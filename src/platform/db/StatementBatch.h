#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

namespace vcrm {

class Connection;
namespace pg {
struct BatchedRows;
}

// A scope in which a connection's writes are sent without awaiting their
// answers, so that a unit of work's writes and its COMMIT cost one round trip
// to the server instead of one each:
//
//     Transaction transaction(connection);
//     StatementBatch batch(connection);
//     ... reads and writes ...
//     transaction.commit();
//
// On a server, inside a transaction whose BEGIN has gone to the server, a
// statement that returns no rows goes into a pipeline and the program goes
// on at once. Whatever needs an answer first awaits the batch's (the usual
// watched wait): a statement with result columns, the count of rows a
// batched write changed, a savepoint's rollback; the outermost COMMIT goes
// into the same pipeline and so ends it in one round trip. The first failed
// write's own error is thrown where the batch is awaited; the server skipped
// what followed it, COMMIT included, and the transaction's rollback discards
// the batch. Writes sent when the scope ends are awaited with the next
// statement, the commit or the rollback; when the scope is left by an
// exception they are awaited at once and their failure is not thrown again
// there, so that the rollback can run. On SQLite the scope does nothing.
class StatementBatch
{
public:
    explicit StatementBatch(Connection& connection);
    ~StatementBatch();
    StatementBatch(const StatementBatch&) = delete;
    StatementBatch& operator=(const StatementBatch&) = delete;

private:
    Connection& m_connection; // not owned
    int m_exceptions = 0;     // in flight when the scope began
};

// The rows a command changed. Those of a write sent in a batch are known
// once the batch's answers have come: asking for them awaits the answers
// (and throws the batch's failure).
class ChangedRows
{
public:
    ChangedRows(qint64 rows = 0) // NOLINT: a count where one is given
        : m_rows(rows)
    {
    }
    void add(qint64 rows) { m_rows += rows; }
    void addLater(const Connection& connection, std::shared_ptr<pg::BatchedRows> rows);
    operator qint64() const; // NOLINT: read as the count it stands for

private:
    qint64 m_rows = 0;
    const Connection* m_connection = nullptr; // not owned; set with the first pending count
    std::vector<std::shared_ptr<pg::BatchedRows>> m_later;
};

} // namespace vcrm
