#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vcrm::pg {

// Owns a libpq result: cleared when it goes.
class Result
{
public:
    explicit Result(pg_result* result = nullptr)
        : m_result(result)
    {
    }
    ~Result();
    Result(Result&& other) noexcept
        : m_result(std::exchange(other.m_result, nullptr))
    {
    }
    Result& operator=(Result&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_result, nullptr));
        return *this;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    pg_result* get() const { return m_result; }
    void reset(pg_result* result);
    // True for a command or a query that ran to its end.
    bool succeeded() const;
    // The five-character SQLSTATE of a failure; empty on success.
    QByteArray sqlState() const;

private:
    pg_result* m_result = nullptr; // owned
};

// How long a statement waits for the server's answer before the server
// counts as not answering (0: no limit), and the database named then.
struct AnswerWait
{
    int seconds = 0;
    QString database;
};

// Watches the statements that wait for the server on the program's interface
// thread, so that a server that does not answer never freezes the windows:
// while such a statement waits, waiting() is called about every 50 ms with
// how long the statement's session has been silent and how long the server
// has not answered at all (neither that session nor a fresh one it is asked
// on meanwhile: a healthy server busy with a long statement still answers
// the fresh one, a stopped or unreachable one does not); it lets the
// program's events through
// (no timers: a timer's work must not run a statement of its own on the busy
// session) and returns true when the user asked to stop waiting. Then a cancel
// request goes to the server from a thread of its own (a stopped server would
// hold it), the session is shut like one given up on, and ServerSilentError
// says the wait was cancelled. waitEnded() follows every wait that called
// waiting(). Statements on other threads are never watched.
class AnswerMonitor
{
public:
    virtual ~AnswerMonitor() = default;
    virtual bool waiting(qint64 silentMs, qint64 unansweredMs, const QString& database) = 0;
    // Called about every 20 ms while the program waits, between statements
    // the server answers, for it to end a transaction whose COMMIT's answer
    // was lost (the old session may still be finishing it), `waitedMs` so
    // far; true when the user asked to stop waiting. waitEnded() follows.
    virtual bool settling(qint64 waitedMs, const QString& database)
    {
        (void)waitedMs;
        (void)database;
        return false;
    }
    virtual void waitEnded() {}
};
void setAnswerMonitor(AnswerMonitor* monitor);
AnswerMonitor* answerMonitor();

// A wait, between statements, for the server to settle something by itself
// (a transaction its lost session is still ending). On the interface thread,
// while an answer monitor watches it, each pause lets the program's events
// through as the monitor's settling() says, and the monitor hears the wait's
// end when this goes; elsewhere a pause is a plain sleep.
class SettlingWait
{
public:
    explicit SettlingWait(QString database);
    ~SettlingWait();
    SettlingWait(const SettlingWait&) = delete;
    SettlingWait& operator=(const SettlingWait&) = delete;

    // Pauses `ms`; false when the user asked to stop waiting meanwhile.
    bool pause(int ms);

private:
    QString m_database;
    AnswerMonitor* m_monitor;
    QElapsedTimer m_waited;
    bool m_watched = false;
};

// Statements (transaction control: BEGIN, SAVEPOINT) that go to the server
// ahead of a statement and in its round trip, in order. Each one's answer
// lands in `answers`. When one fails, nothing after it runs (the statement
// neither), `failed` is set, and that failure is the statement's result.
struct Carried
{
    QList<QByteArray> statements; // one statement each
    std::vector<Result> answers;
    bool failed = false;
};

// libpq's PQexec, PQexecPrepared, PQprepare and PQdescribePrepared, except
// that a server silent for longer than `wait` is given up on: the socket is
// shut (the session is lost; Connection::ensureSession opens a new one) and
// Error says that the server did not answer. Otherwise the result as libpq's
// call gives it (a failure included). `carried` statements go first: exec
// sends them in its text, execPrepared in a pipeline with the statement.
Result exec(pg_conn* conn, const QByteArray& sql, const AnswerWait& wait, Carried* carried = nullptr);
Result execPrepared(pg_conn* conn, const QByteArray& name, int count, const char* const* values, const int* lengths,
                    const int* formats, const AnswerWait& wait, Carried* carried = nullptr);
Result prepare(pg_conn* conn, const QByteArray& name, const QByteArray& text, int count, const unsigned int* types,
               const AnswerWait& wait);
Result describePrepared(pg_conn* conn, const QByteArray& name, const AnswerWait& wait);

// A prepared statement sent before its caller needs the answer, so that the
// server plans and runs it while the program does other work (a list's first
// page while its window is built). Sent on the interface thread only, when
// nothing else of the connection awaits an answer. Statements sent early one
// after another, before the first answer is awaited, go in one pipeline,
// each with its own sync (each runs as it would alone), and their answers
// come in one round trip, awaited together. Until the answers have come
// every statement started on the connection waits for them first, watched
// as any statement's wait is (and keeps them), and so do the connection's
// checks (awaitingAnswer). The first execPrepared of the same statement with
// the same values takes the answer, a failure included, instead of sending
// it again; when the handle goes first, its answer is awaited and thrown
// away, so that nothing stays pending on the session.
class EarlyStatement
{
public:
    // Null when it cannot be sent now: the caller runs the statement as usual.
    static std::unique_ptr<EarlyStatement> sendPrepared(pg_conn* conn, const QByteArray& name, int count,
                                                        const char* const* values, const int* lengths,
                                                        const int* formats, const AnswerWait& wait);
    ~EarlyStatement();
    EarlyStatement(const EarlyStatement&) = delete;
    EarlyStatement& operator=(const EarlyStatement&) = delete;

private:
    explicit EarlyStatement(std::shared_ptr<void> sent);
    std::shared_ptr<void> m_sent; // what was sent, and the answer once it came (PgText.cpp)
};

// Writes sent ahead in a pipeline without awaiting their answers (a
// StatementBatch of the connection): the server runs them while the program
// goes on, and the batch's answers come in the round trip of whatever next
// needs an answer. Every statement started on the connection, the
// connection's checks (awaitingAnswer) included, first awaits the batch (the
// usual watched wait); so does asking a batched write how many rows it
// changed. After a write fails the server skips the rest up to the batch's
// end; the first failure is thrown where the batch is awaited, and again by
// every later statement until discardBatch (the rollback). A batch's
// statements come from the interface thread's or a worker's own connection:
// the batches are kept per thread.

// How many rows a batched write changed, once the batch's answers came.
struct BatchedRows
{
    bool known = false;
    qint64 rows = 0;
};
// Throws the statement's own error for its failed result.
using FailureRaiser = std::function<void(pg_result* result)>;

// Sends a prepared statement that returns no rows after `carried` (held
// transaction control) in the pipeline of the connection's batch, and
// returns at once. Throws as a statement does when it cannot go (an earlier
// batched write failed, an answer is awaited further down the stack).
std::shared_ptr<BatchedRows> sendBatched(pg_conn* conn, const QByteArray& name, int count, const char* const* values,
                                         const int* lengths, const int* formats, const AnswerWait& wait,
                                         const QList<QByteArray>& carried, FailureRaiser raise);
// Whether writes of a batch await their answers on `conn` (or one failed).
bool batchPending(pg_conn* conn);
// Awaits the batch's answers; throws the first failure.
void awaitBatch(pg_conn* conn);
// Runs one statement (no parameters; COMMIT) after the batch's writes in the
// same pipeline and round trip; a failed write's error is thrown first, the
// statement skipped by the server. Without a batch, exec().
Result execAfterBatch(pg_conn* conn, const QByteArray& sql, const AnswerWait& wait);
// Told how a statement sent after a batch without awaiting it ended: null
// when it and every write before it succeeded, else the first failure.
using Settled = std::function<void(std::exception_ptr failure)>;
// Sends one statement (COMMIT) after the batch's writes, ends the pipeline
// and returns at once, so that the program goes on while the server works.
// Whatever next needs an answer on the connection (any statement, the
// checks, awaitBatch) first awaits these answers and calls `settled` with
// the outcome, which is never thrown into that statement: a failed write's
// error, `sql`'s own (made by `raise`), a lost session or a wait given up
// (ServerSilentError, also thrown to the statement that waited). A server
// transaction the failure left open is rolled back before `settled` runs.
// `settled` runs inside that other statement: it must not throw or run
// statements itself. False, with nothing sent, when no batch's writes are
// pending: the caller runs `sql` as usual.
bool sendAfterBatch(pg_conn* conn, const QByteArray& sql, FailureRaiser raise, Settled settled);
// Whether a statement sent by sendAfterBatch awaits its answer on `conn`.
bool settlingPending(pg_conn* conn);
// Awaits what the batch still has pending and forgets it and its failure;
// never throws (a session lost meanwhile is for the next statement to meet).
void discardBatch(pg_conn* conn) noexcept;
// Forgets the batch of a session that closes or is opened again.
void forgetBatch(pg_conn* conn);

// Opens the lost session of `conn` again (libpq's PQreset) within
// wait.seconds, the connect time-out (0: no limit). On the interface thread
// the wait is watched as a statement's is: the windows answer, the wait
// window shows, and its Cancel ends the attempt with ServerSilentError (the
// next statement tries again). Returns why the session could not be opened,
// or nothing when it is open.
QString resetSession(pg_conn* conn, const AnswerWait& wait);

// Opens a session with libpq's `conninfo` within wait.seconds, the connect
// time-out (0: no limit), the server's notices kept quiet. On the interface
// thread, while an answer monitor watches it, the wait is watched as
// resetSession's is: the windows answer, the wait window shows, and its
// Cancel ends the attempt with ServerSilentError. Returns the open session,
// the caller's to close (PQfinish), or null with `failure` saying why it
// could not be opened.
pg_conn* openSession(const QByteArray& conninfo, const AnswerWait& wait, QString& failure);

// Whether waits on this thread are watched: the interface thread, with an
// answer monitor.
bool watchesThisThread();
// On the interface thread, while an answer monitor watches it: awaits work
// another thread does on a server (a read on a session of its own) until
// `done`, watched as a statement's wait is; whether the server still answers
// is asked on a session made with libpq's `conninfo`, so that a server only
// busy with the work never shows the wait window. False when the user
// cancelled the wait before the work was done. Elsewhere true at once: the
// caller waits as it would.
bool awaitElsewhere(const std::function<bool()>& done, const QByteArray& conninfo, const QString& database);

// SQLSTATE classes the data layer answers differently.
bool isSerializationFailure(const QByteArray& sqlState); // retried once
bool isConnectionFailure(pg_conn* conn, const QByteArray& sqlState);

// A failed statement's message as the user reads it: the server's own text,
// with a plain explanation for a lost connection, a statement cancelled by
// the command timeout and a clash with another workstation's transaction.
QString errorMessage(pg_conn* conn, pg_result* result, const QString& database);
QString connectionMessage(pg_conn* conn);

// The statements of a script, split at the semicolons outside quotes,
// comments and dollar-quoted bodies; blanks-only pieces are left out.
QStringList splitStatements(const QString& sql);

// A statement with ":name" parameters written as "$1", "$2"... for the
// server: every occurrence of a name gets the same number, in the order the
// names first appear (their names are appended to `names`). Quotes, comments
// and "::" casts stay as they are.
QString numberParameters(const QString& sql, QStringList& names);

// The server folds unquoted names to lower case; the program reads columns by
// the names the statements and the schema write ("Name", "Parent_id"). Gives
// a lower-case result column name back its spelling from the statement text,
// or else from the schema; a name with capitals (a quoted alias) is kept.
class NameSpelling
{
public:
    explicit NameSpelling(const QString& sql);
    QString spell(const QString& columnName) const;

private:
    QHash<QString, QString> m_fromText;
};

} // namespace vcrm::pg
