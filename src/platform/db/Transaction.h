#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <exception>
#include <functional>

namespace vcrm {

class Connection;

// A unit of work on a connection that rolls back unless commit() is reached:
//
//     Transaction transaction(connection);
//     ... statements that throw on failure ...
//     transaction.commit();
//
// Transactions nest. The outermost begins a transaction (on SQLite an
// immediate one, so that it waits its turn behind another writer instead of
// failing half-way);
// one started while a transaction is already open on the connection (our own
// or the Qt handle's) becomes a savepoint, and its rollback undoes only its own
// statements. Actions queued with Connection::runAfterCommit run after the
// outermost commit, and are dropped with the work they belong to.
class Transaction
{
public:
    // Throws Error when the connection is closed or the transaction cannot begin.
    explicit Transaction(Connection& connection);
    // Rolls back when neither commit() nor rollback() was called; never throws.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws Error when the commit fails; the transaction is then rolled back.
    // A transaction whose server session was lost never commits.
    //
    // A COMMIT whose answer is lost (the session dropped, the server silent)
    // may have committed all the same: before anything is reported the
    // outcome is learned, on the server from the transaction's status by its
    // id (on a new session), on SQLite from the file (the transaction is
    // still open, or the commit check below says whether the work is there).
    // A committed transaction is then a success: nothing is written twice.
    // When the outcome cannot be learned, Error says that the work may have
    // been saved.
    void commit();
    // Commits as commit() does, and tells the outcome to `settled` (null:
    // committed; else what commit() would throw) instead of throwing. On a
    // server, for the outermost transaction whose writes went in a
    // StatementBatch on the interface thread, the COMMIT goes after them
    // without its answer being awaited: the program goes on (stores the next
    // message) while the server commits, and `settled` runs once the outcome
    // is known: when the next statement on the connection needs an answer
    // (it awaits the outcome first), or, while the event loop is idle, once
    // the answer is in. Then
    // a lost answer counts as a failure (the work may be saved or not), and
    // the actions queued for after the commit run from the event loop.
    // `settled` may run inside another statement of the connection: it must
    // not throw nor run statements (it queues such work). Elsewhere it runs
    // before commitThen returns.
    void commitThen(const std::function<void(std::exception_ptr failure)>& settled);
    // Tells, on a working session after a lost COMMIT, whether this
    // transaction's work is in the database (an inserted row is there).
    void setCommitCheck(std::function<bool()> check) { m_commitCheck = std::move(check); }
    void rollback();
    bool isActive() const { return m_active; }

private:
    Connection& m_connection; // not owned
    QString m_savepoint;      // empty for the outermost transaction
    int m_depth = 0;          // how many transactions of ours this one is inside
    bool m_held = false;      // its BEGIN or SAVEPOINT waits for a statement to carry it (server)
    int m_generation = 0;     // the connection's session it began on
    std::size_t m_afterCommitMark = 0; // actions queued before this one began
    bool m_active = true;
    std::function<bool()> m_commitCheck;

    enum class Outcome { Committed, RolledBack, Unknown };
    void commitOutermost();
    Outcome serverOutcome(const QByteArray& transactionId) const;
    Outcome fileOutcome() const;
    void finishCommit();
    bool dropHeld();
};

} // namespace vcrm
