#pragma once

#include "platform/db/PgText.h"
#include "platform/db/SqlDialect.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
struct sqlite3;
struct pg_conn;

namespace vcrm {

class Error;
class PgStatementCache;
class StatementCache;

// How open() treats the data source file.
enum class OpenMode {
    ExistingFile,    // the file must exist and be a writable SQLite database
    CreateIfMissing, // a missing file is created empty (database creation only)
};

// One database connection, opened from an ADO-style connection string.
// "Provider=SQLite;Data Source=<file>" is the embedded default (a file
// database); "Provider=PostgreSQL;Host=...;Port=...;Database=...;User ID=...;
// Password=..." is the team's server database. Every dataset and command of
// the program runs on a Connection; dialect() holds what differs in SQL.
//
// On an SQLite file the connection turns foreign keys on (a refused delete is
// how the record writer learns a record is in use), uses the WAL journal,
// waits up to the command timeout for a locked database, and registers the
// SQL functions and the UNOCASE collation the program's SQL relies on
// (SqliteFunctions.h). On a server it sets the session's time zone to the
// workstation's (stored times are local) and the command timeout as the
// statement time-out; a connection the server dropped (a restart) is opened
// again by the next statement run outside a transaction, a read included.
//
// A server that does not answer is given up on instead of waited for: the
// connect time-out bounds connecting and logging in; TCP keepalives and the
// socket's user time-out (the network time-out) notice a network that went
// away; and a statement whose server stays silent past the command timeout
// and the network time-out fails with a message saying so (PgText.h).
//
// TLS: "SSLMode=disable|allow|prefer|require|verify-ca|verify-full" (libpq's
// sslmode; "SSL Mode" too) and "SSLRootCert=<file>" ("Root Certificate"),
// the certificate of the authority the server's certificate must be signed
// by, taken beside the executable when relative. verify-full also checks that
// the certificate names the host.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Throws Error naming the provider or the file when the connection string
    // names an unknown provider, or the file is missing, read-only or not a
    // SQLite database. A failed open changes nothing on disk. A relative data
    // source is taken beside the executable.
    void open(const QString& connectionString, OpenMode mode = OpenMode::ExistingFile);
    void close();
    // Whether open() succeeded and close() has not run since. A server
    // session the server dropped still counts as open: the next statement
    // opens it again (ensureSession).
    bool isOpen() const;

    // The connection string for an SQLite file (quoted where the path needs it).
    static QString sqliteConnectionString(const QString& file);
    // One value of an ADO-style connection string ("Key=Value;..."), keys
    // compared without regard to case; empty when absent.
    static QString connectionValue(const QString& connectionString, const QString& key);
    // Whether a connection string names a database server (PostgreSQL).
    static bool namesServer(const QString& connectionString);
    // A server's database as messages name it: database@host:port.
    static QString serverDisplayName(const QString& connectionString);

    QString connectionString() const { return m_connectionString; }
    // The database file, absolute; empty while closed and on a server.
    QString fileName() const { return m_fileName; }
    // The database named in messages: the file, or database@host:port.
    QString databaseName() const { return m_displayName; }
    // Seconds a statement may run (or wait for a locked database) before
    // failing.
    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds);
    // Seconds connecting to a server and logging in may take; for the next
    // open() and for opening a lost session again (ensureSession).
    int connectTimeout() const { return m_connectTimeout; }
    void setConnectTimeout(int seconds) { m_connectTimeout = qMax(1, seconds); }
    // Seconds a server may leave the network silent (no acknowledgement, no
    // keepalive answer) before the session counts as lost; for the next
    // open().
    int networkTimeout() const { return m_networkTimeout; }
    void setNetworkTimeout(int seconds) { m_networkTimeout = qMax(1, seconds); }
    // The libpq connection options of a server connection string and these
    // time-outs (TLS included); throws Error for a value libpq cannot take.
    QString serverConnectOptions(const QString& connectionString) const;
    // libpq's connection text of a server connection string with these
    // time-outs, the one a server session is opened with; it holds the
    // password: never shown or logged.
    QByteArray serverConnectText(const QString& connectionString) const;

    // The Qt handle, for the data layer's queries. Valid while open. On a
    // server it is lentDatabase(): the session is the connection's own
    // (libpq's), never one of Qt's driver.
    QSqlDatabase database() const;
    // The Qt handle lent to code that is not the data layer (plugins, the
    // database creator): on a server its statements run on this session as
    // the data layer's do, watched while they wait (LentSessionDriver.h); on
    // a file the Qt handle itself. Valid while open; closed with the
    // connection.
    QSqlDatabase lentDatabase() const;
    // The engine's own handle; nullptr while closed or on another engine.
    // Not owned.
    sqlite3* handle() const;
    pg_conn* pgHandle() const;
    // The prepared statements kept for reuse on this connection; every
    // statement of the data layer is prepared through it. Emptied on close.
    StatementCache& statements() const { return *m_statements; }
    PgStatementCache& pgStatements() const { return *m_pgStatements; }
    // On a server: opens the session again when the server dropped it and no
    // transaction is open (the statements prepared on the old session are
    // forgotten), watched as a statement's wait is (pg::resetSession); throws
    // Error saying why it cannot (DatabaseError::Kind::Unreachable, or
    // ServerSilentError when the user cancelled the wait), and refuses while
    // a statement further down the stack awaits this session. Nothing on a
    // file.
    void ensureSession() const;
    // Safe from any thread while the connection is open: a session lost from
    // now on is not opened again, the statement that meets it fails (a
    // statement stopped from another thread, StatementInterrupter, must not
    // run again on a new session).
    void stopReopening() const { m_noReopening.store(true); }
    // How long a server statement waits for an answer (PgText.h).
    pg::AnswerWait answerWait() const;
    // How many times the session was opened again; a transaction begun on an
    // earlier session can no longer commit.
    int sessionGeneration() const { return m_generation; }
    // Whether a transaction is open on the session, ours or the Qt handle's;
    // none on a server session that was lost.
    bool inTransaction() const;
    // The SQL differences of this connection's engine.
    const SqlDialect& dialect() const { return m_dialect; }
    // The identity generated by the last INSERT on this connection. On a
    // server, the identity the last data-layer statement returned (INSERT ...
    // RETURNING, see SqlDialect::returningIdentity) when it did; else the
    // session's last generated value.
    qint64 lastInsertId() const;
    // Kept by the data layer after each statement on a server: the identity
    // an INSERT returned, or none.
    void setReturnedIdentity(std::optional<qint64> id) const { m_returnedIdentity = id; }

    // Runs one statement with no parameters and no result (schema, pragmas,
    // transaction control); throws Error with the statement on failure.
    void execute(const QString& sql);
    // On a server: runs a statement text (several, separated by semicolons)
    // on the session, opened again when the server dropped it, carrying the
    // transaction control held for it; throws Error when it cannot run or
    // the wait for it was given up. The result as libpq gives it otherwise,
    // a failure included.
    pg::Result execServerText(const QByteArray& sql) const;
    // On a server: runs a prepared statement of the data layer, carrying the
    // transaction control held for it (see Transaction) in its round trip.
    // A failure of the held control is the statement's result, the statement
    // not run and the server's transaction rolled back. The result as libpq
    // gives it otherwise.
    pg::Result execPrepared(const QByteArray& name, int count, const char* const* values, const int* lengths,
                            const int* formats) const;
    // Whether a StatementBatch scope is open on this connection.
    bool inStatementBatch() const { return m_batchScopes > 0; }
    // On a server, inside a StatementBatch and a transaction whose BEGIN
    // went to the server: sends a prepared statement that returns no rows in
    // the batch's pipeline (with the SAVEPOINTs held for it) without awaiting
    // its answer, and gives the count of rows it changed, known once the
    // batch's answers came. `raise` throws the statement's own error for its
    // failed result, where the batch is awaited. Null when the statement
    // cannot go in a batch now: it runs as usual (execPrepared).
    std::shared_ptr<pg::BatchedRows> sendBatched(const QByteArray& name, int count, const char* const* values,
                                                 const int* lengths, const int* formats,
                                                 pg::FailureRaiser raise) const;
    // On a server: sends the transaction control held so far now, before
    // work that cannot carry it (a statement being prepared, the Qt driver's
    // statements); throws Error as a statement does. Nothing when none is held.
    void sendHeldControl() const;
    // Makes this connection one that can read and never write, for SQL the
    // program did not write itself (report templates). On SQLite the
    // connection turns query-only. On a server every session of the
    // connection, this one and any it opens again after the server dropped
    // it, runs inside one read-only transaction (repeatable read): the data
    // layer runs only statements that return rows, so nothing can end that
    // transaction, and once it has read, nothing can make it writable again
    // (set_config included). Throws Error when the engine refuses.
    void setReadOnlySession();
    bool isReadOnlySession() const { return m_readOnlySession; }

    // Runs a script of several statements (a schema file) in order; throws
    // Error with the failing statement. Statements already run stay run, so
    // call it inside a Transaction.
    void executeScript(const QString& sql);

    // Runs the action once what was written so far is committed, where other
    // connections can read it: at once outside a transaction, otherwise after
    // the outermost Transaction commits. It is dropped when the transaction or
    // savepoint it was queued in rolls back, and when the connection closes.
    // The action must not throw (one that does is logged and skipped).
    void runAfterCommit(std::function<void()> action);

private:
    friend class Transaction; // counts the transactions open on this connection, keeps the queue of runAfterCommit in step
    friend class StatementBatch; // counts the batch scopes open on this connection

    void openSqlite(const QString& connectionString, OpenMode mode);
    void openPostgreSql(const QString& connectionString);
    void checkDatabaseFile(const QString& file, OpenMode mode) const;
    // The Qt name of the handle lentDatabase() gives.
    QString lentDatabaseName() const;
    void prepareOpenedDatabase();
    void prepareServerSession() const;
    void beginReadOnlyTransaction() const;
    void executeServer(const QString& sql) const;
    // Runs COMMIT: on a server after the writes of a batch, in their round trip.
    void commitServerOrFile();
    // On a server, on the interface thread, with a batch's writes pending:
    // sends COMMIT after them without awaiting it (Transaction::commitThen);
    // `settled` is told the outcome, the actions queued for after the commit
    // go to the event loop once it succeeded, and while the program is idle
    // the answer is taken as soon as it is in (watchCommitAnswer) if no
    // statement took it before. False, with nothing sent, when the commit
    // cannot go so.
    bool commitUnawaited(std::function<void(std::exception_ptr failure)> settled);
    // Awaits the outcome of a COMMIT sent by commitUnawaited, when one is
    // pending; never throws (the outcome is its sender's).
    void settleCommit() const noexcept;
    // Settles the pending commit from the event loop once its answer is in.
    void watchCommitAnswer(pg_conn* conn);
    pg::Result runCarrying(const std::function<pg::Result(pg::Carried*)>& statement) const;
    // Runs the actions queued for after a commit; the data is committed, so
    // one that fails cannot undo it and is only logged.
    static void runCommittedActions(const std::vector<std::function<void()>>& actions);
    // The error of a commit whose answer was lost (`failure` says how).
    static Error lostCommitAnswer(const QString& failure);
    // The texts of the transaction control held so far, in order.
    QList<QByteArray> heldControlTexts() const;
    bool holdsBegin() const { return !m_heldControl.empty() && m_heldControl.front().begins; }

    QString m_name; // the unique Qt connection name
    QString m_openFileKey; // the SQLite file as counted among this process's open files
    QString m_connectionString;
    QString m_fileName;
    QString m_displayName;
    int m_commandTimeout = 30;
    int m_connectTimeout = 5;
    int m_networkTimeout = 30;
    SqlDialect m_dialect;
    std::unique_ptr<StatementCache> m_statements; // owned; the pointer never changes
    std::unique_ptr<PgStatementCache> m_pgStatements; // owned; the pointer never changes
    mutable sqlite3* m_handle = nullptr; // not owned: the driver's, cached while open
    pg_conn* m_pgHandle = nullptr; // owned: the server session, while open
    mutable int m_generation = 0;
    mutable std::atomic<bool> m_noReopening{false}; // stopReopening
    mutable std::optional<qint64> m_returnedIdentity; // a cache of the last statement's result
    int m_openTransactions = 0;
    int m_batchScopes = 0; // StatementBatch scopes open on this connection
    // On a server, the savepoints of nested transactions that committed but
    // were not released yet (see Transaction): the lowest depth among them
    // (-1: none; the deeper ones lie inside it), on the session of
    // m_unreleasedGeneration.
    int m_unreleasedFrom = -1;
    int m_unreleasedGeneration = 0;
    // On a server, BEGIN and SAVEPOINTs of open transactions that no
    // statement has followed yet (Transaction): the next statement carries
    // them, in the same round trip; a unit of work that ends before it sends
    // nothing. They are the innermost of the open transactions, by depth
    // (0: the outermost, which begins the server's transaction).
    struct HeldControl
    {
        int depth = 0;
        QByteArray sql;
        bool begins = false;            // the BEGIN of the server's transaction
        bool asksTransactionId = false; // its answer is the transaction's id
    };
    mutable std::vector<HeldControl> m_heldControl;
    // The server's id of the outermost transaction, once its BEGIN was sent:
    // after a lost COMMIT it tells whether the transaction committed.
    mutable QByteArray m_serverTransactionId;
    bool m_readOnlySession = false;
    std::vector<std::function<void()>> m_afterCommit; // waiting for the outermost commit
    // Watches the session's socket while a commit's answer is pending
    // (commitUnawaited); owned, made on the interface thread.
    std::unique_ptr<QSocketNotifier> m_commitWatch;
};

} // namespace vcrm
