#include "platform/db/PgText.h"
#include "platform/db/PgReadScope.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include "platform/db/DatabaseError.h"
#include "platform/db/ServerSilentError.h"
#include "platform/i18n/TranslateText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <functional>
#include <thread>
#include <unordered_map>
#include <vector>
#include <utility>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace vcrm::pg {

namespace {

std::atomic<AnswerMonitor*> g_monitor{nullptr};

// How often a watched wait looks at the socket between letting events through.
constexpr int kWatchedPollMs = 50;

// The monitor of a wait on this thread: the interface thread's only.
AnswerMonitor* monitorHere()
{
    AnswerMonitor* monitor = g_monitor.load();
    const QCoreApplication* app = QCoreApplication::instance();
    return monitor && app && QThread::currentThread() == app->thread() ? monitor : nullptr;
}

// Asks the server to cancel the running statement without waiting for it:
// the request goes through the postmaster, which may be as silent as the
// session.
void sendCancelRequest(pg_conn* conn)
{
    PGcancel* cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }).detach();
}

// Whether the statements this thread starts now only read (ReadScope).
thread_local bool t_reading = false;

// After this much silence on a watched wait a fresh session asks the server
// whether it still answers: a healthy server working on a long statement
// says nothing on the statement's own session until it is done.
constexpr qint64 kProbeAfterMs = 500;
// How long a probe's session may take to connect.
constexpr char kProbeConnectSeconds[] = "5";

// Whether the server of a silent session answers a session of its own. The
// probe runs on a thread of its own (a stopped server holds it); it outlives
// the wait that started it when it has to.
class LivenessProbe
{
public:
    // Starts a probe unless one is running; `conn` only lends its parameters.
    void start(pg_conn* conn)
    {
        if (!m_state || !m_state->running.load())
            start(PQconninfo(conn));
    }
    // The same with the parameters of libpq's connection text.
    void start(const QByteArray& conninfo)
    {
        if (!m_state || !m_state->running.load())
            start(PQconninfoParse(conninfo.constData(), nullptr));
    }

    // Milliseconds since the last probe answered, or -1 when none has.
    qint64 sinceAnswer() const
    {
        if (!m_state)
            return -1;
        const qint64 at = m_state->answeredAt.load();
        return at < 0 ? -1 : m_state->clock.elapsed() - at;
    }

private:
    // Starts a probe with `options` (taken).
    void start(PQconninfoOption* options)
    {
        std::vector<std::string> keywords, values;
        if (options) {
            for (PQconninfoOption* o = options; o->keyword; ++o) {
                if (!o->val || std::strcmp(o->keyword, "connect_timeout") == 0)
                    continue;
                keywords.emplace_back(o->keyword);
                values.emplace_back(o->val);
            }
            PQconninfoFree(options);
        }
        keywords.emplace_back("connect_timeout");
        values.emplace_back(kProbeConnectSeconds);
        if (!m_state) {
            m_state = std::make_shared<State>();
            m_state->clock.start();
        }
        m_state->running = true;
        std::thread([state = m_state, keywords = std::move(keywords), values = std::move(values)] {
            std::vector<const char*> k, v;
            for (size_t i = 0; i < keywords.size(); ++i) {
                k.push_back(keywords[i].c_str());
                v.push_back(values[i].c_str());
            }
            k.push_back(nullptr);
            v.push_back(nullptr);
            PGconn* probe = PQconnectdbParams(k.data(), v.data(), 0);
            if (PQstatus(probe) == CONNECTION_OK) {
                PGresult* result = PQexec(probe, "select 1");
                if (PQresultStatus(result) == PGRES_TUPLES_OK)
                    state->answeredAt = state->clock.elapsed();
                PQclear(result);
            }
            PQfinish(probe);
            state->running = false;
        }).detach();
    }

    struct State
    {
        QElapsedTimer clock; // started before any probe, read only after
        std::atomic<qint64> answeredAt{-1};
        std::atomic<bool> running{false};
    };
    std::shared_ptr<State> m_state;
};

// How long a watched wait has had no answer from the server: its own
// silence, unless `probe` heard the server answer a session of its own
// since. A probe starts (on `session`: a connection lending its parameters,
// or libpq's connection text) once that has lasted kProbeAfterMs.
template <typename Session>
qint64 unansweredFor(qint64 silent, LivenessProbe& probe, const Session& session)
{
    qint64 unanswered = silent;
    if (const qint64 since = probe.sinceAnswer(); since >= 0)
        unanswered = std::min(unanswered, since);
    if (unanswered >= kProbeAfterMs)
        probe.start(session);
    return unanswered;
}

// Asks the answer monitor, through `ask`, whether the user stopped waiting:
// the work its events let through starts its statements as its own, not as
// the awaited statement's reads.
bool askMonitor(const std::function<bool()>& ask)
{
    const bool reading = std::exchange(t_reading, false);
    const auto restore = qScopeGuard([reading] { t_reading = reading; });
    return ask();
}

// One statement's answer awaited on the interface thread.
struct PendingAnswer
{
    pg_conn* conn = nullptr;
    const AnswerWait* wait = nullptr;
    QElapsedTimer silence; // since the server's last word
    LivenessProbe probe;   // whether the server answers others meanwhile
    bool answered = false;
    Result answer; // the first failure or else the last result, as PQexec gives it
    std::vector<Result>* every = nullptr; // when given, every result in order instead
    bool pipeline = false; // the answer ends at the pipeline's sync
    // Syncs the pipeline's answer ends at, the last one; those before it go
    // into `every` too, where they end each statement's part.
    int syncs = 1;
    bool gaveUp = false;
    bool cancelled = false;
};

// What the interface thread awaits on one connection: the statements whose
// callers are still on the stack, and the one whose answer has not come.
// A watched wait lets events through, and the work they run may start a
// statement on the same connection; libpq takes one statement at a time.
struct ConnectionWaits
{
    int depth = 0;
    PendingAnswer* pending = nullptr;
};

// node-based: a connection's entry stays where it is while others come and go
std::unordered_map<pg_conn*, ConnectionWaits>& connectionWaits()
{
    static std::unordered_map<pg_conn*, ConnectionWaits> waits; // the interface thread's only
    return waits;
}

// For as long as it lives, the interface thread awaits `pending` on `conn`
// (with none, the session itself): what the watched wait lets through meets
// it as the caller of a statement on the stack (run, awaitingAnswer). Nothing
// is stacked without a monitor, which alone lets work through.
class StackedWait
{
public:
    StackedWait(AnswerMonitor* monitor, pg_conn* conn, PendingAnswer* pending)
        : m_conn(conn)
        , m_pending(pending)
    {
        if (!monitor)
            return;
        m_waits = &connectionWaits()[conn];
        ++m_waits->depth;
        if (pending)
            m_waits->pending = pending;
    }
    ~StackedWait()
    {
        if (!m_waits)
            return;
        if (m_pending && m_waits->pending == m_pending)
            m_waits->pending = nullptr;
        if (--m_waits->depth == 0)
            connectionWaits().erase(m_conn);
    }
    StackedWait(const StackedWait&) = delete;
    StackedWait& operator=(const StackedWait&) = delete;

    ConnectionWaits* waits() const { return m_waits; }

private:
    pg_conn* m_conn;
    PendingAnswer* m_pending;
    ConnectionWaits* m_waits = nullptr;
};

void throwFailure(const PendingAnswer& pending)
{
    if (pending.cancelled)
        throw ServerSilentError(TranslateText(QStringLiteral("The wait for the database server \"%1\" was cancelled; the "
                                                             "connection to it was closed and will be opened again by the "
                                                             "next action"))
                                    .arg(pending.wait->database));
    if (pending.gaveUp)
        throw ServerSilentError(TranslateText(QStringLiteral("The database server \"%1\" did not answer for %2 s; the connection "
                                                             "to it was closed and will be opened again by the next action"))
                                    .arg(pending.wait->database)
                                    .arg(pending.wait->seconds));
}

// Takes the results that have come for `pending`; true once its whole answer
// is in, or the session is lost (libpq then answers without waiting).
bool takeResults(PendingAnswer& pending, bool lost)
{
    pg_conn* conn = pending.conn;
    for (;;) {
        if (!lost && PQisBusy(conn))
            return false;
        pg_result* next = PQgetResult(conn);
        if (!next) {
            // in a pipeline a null ends each statement's results, the sync the whole
            if (!pending.pipeline || lost || PQstatus(conn) != CONNECTION_OK)
                return true;
            continue;
        }
        Result result(next);
        if (pending.pipeline && PQresultStatus(next) == PGRES_PIPELINE_SYNC) {
            if (--pending.syncs <= 0)
                return true;
            if (pending.every)
                pending.every->push_back(std::move(result));
            continue;
        }
        if (pending.every)
            pending.every->push_back(std::move(result));
        else if (!pending.answer.get() || pending.answer.succeeded())
            pending.answer = std::move(result);
    }
}

// Leaves pipeline mode after the pipeline's answer (all of it taken, or the
// session lost: libpq then gives what is left at once).
void leavePipeline(pg_conn* conn)
{
    for (int attempt = 0; attempt < 64 && PQpipelineStatus(conn) != PQ_PIPELINE_OFF; ++attempt) {
        if (PQexitPipelineMode(conn))
            return;
        if (PQstatus(conn) == CONNECTION_OK)
            return; // never wait here for an answer nobody asked for
        PQclear(PQgetResult(conn));
    }
}

// Enters pipeline mode (staying in it when it is on already) and sends each
// statement, without parameters, into the pipeline; false when libpq
// refuses one (the session is lost: the answers missing say so).
bool sendInPipeline(pg_conn* conn, const QList<QByteArray>& statements)
{
    if (!PQenterPipelineMode(conn))
        return false;
    for (const QByteArray& statement : statements) {
        if (!PQsendQueryParams(conn, statement.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return false;
    }
    return true;
}

// Splits the answer of a statement sent with `carried` ahead of it: the
// carried statements' answers, then the statement's own (the first failure
// or else the last result).
Result splitCarried(pg_conn* conn, std::vector<Result>& every, Carried& carried, bool statementSent)
{
    const size_t count = size_t(carried.statements.size());
    size_t i = 0;
    for (; i < every.size() && i < count; ++i)
        carried.answers.push_back(std::move(every[i]));
    for (Result& answer : carried.answers) {
        if (!answer.succeeded()) {
            carried.failed = true;
            return std::move(answer);
        }
    }
    if (carried.answers.size() < count) { // the session was lost on the way
        carried.failed = true;
        return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    }
    Result own;
    for (; i < every.size(); ++i) {
        if (!own.get() || own.succeeded())
            own = std::move(every[i]);
    }
    if (!own.get())
        own.reset(PQmakeEmptyPGresult(conn, statementSent ? PGRES_FATAL_ERROR : PGRES_COMMAND_OK));
    return own;
}

// Waits until `pending` has its answer (taken here, or by a statement that
// work run by the monitor started meanwhile).
void finish(PendingAnswer& pending, AnswerMonitor* monitor, ConnectionWaits* waits)
{
    pg_conn* conn = pending.conn;
    const qint64 limit = qint64(pending.wait->seconds) * 1000;
    bool watched = false;
    // on every way out: a throw from the work the monitor let through must
    // not leave its window up, nor its Cancel standing for the next wait
    const auto ended = qScopeGuard([&] {
        if (watched)
            monitor->waitEnded();
    });
    while (!pending.answered) {
        bool lost = false;
        if (PQisBusy(conn)) {
            int timeout = -1;
            if (limit > 0)
                timeout = int(std::clamp<qint64>(limit - pending.silence.elapsed(), 0, 1000));
            if (monitor)
                timeout = timeout < 0 ? kWatchedPollMs : std::min(timeout, kWatchedPollMs);
            pollfd socket{PQsocket(conn), POLLIN, 0};
            const int ready = poll(&socket, 1, timeout);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready > 0) {
                pending.silence.restart(); // the server is alive: the wait counts from its last word
            } else if (ready == 0) {
                if (monitor) {
                    watched = true;
                    const bool cancel = askMonitor([&] {
                        const qint64 silent = pending.silence.elapsed();
                        return monitor->waiting(silent, unansweredFor(silent, pending.probe, pending.conn),
                                                pending.wait->database);
                    });
                    if (pending.answered)
                        break; // a statement started meanwhile took the answer for us
                    if (cancel) {
                        sendCancelRequest(conn);
                        shutdown(PQsocket(conn), SHUT_RDWR);
                        pending.cancelled = true;
                    }
                }
                if (!pending.cancelled && limit > 0 && pending.silence.elapsed() >= limit) {
                    // a cancel request would wait for the same silent server
                    shutdown(PQsocket(conn), SHUT_RDWR);
                    pending.gaveUp = true;
                }
                if (!pending.cancelled && !pending.gaveUp)
                    continue;
            }
            const bool consumed = PQconsumeInput(conn);
            if (consumed && PQisBusy(conn))
                continue;
            // the answer is complete, or the session is lost: the results say which
            lost = !consumed || PQstatus(conn) != CONNECTION_OK;
        }
        if (!takeResults(pending, lost))
            continue; // more of the answer is on its way
        if (pending.pipeline)
            leavePipeline(conn); // before a statement the caller of a nested wait is about to send
        pending.answered = true;
        if (waits && waits->pending == &pending)
            waits->pending = nullptr;
    }
}

// Waits for `pending` as a statement on the interface thread's stack (see
// StackedWait): what the watched wait lets through meets it there.
void awaitStacked(PendingAnswer& pending)
{
    AnswerMonitor* monitor = monitorHere();
    const StackedWait stacked(monitor, pending.conn, &pending);
    finish(pending, monitor, stacked.waits());
}

bool onInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// An early statement's values, kept for comparing, and its answer once come.
struct EarlySent
{
    pg_conn* conn = nullptr;
    QByteArray name;
    std::vector<QByteArray> values;
    std::vector<bool> nulls;
    std::vector<int> formats;
    Result answer; // its own part of the group's answer, once handed out

    bool sameRun(const QByteArray& other, int count, const char* const* texts, const int* lengths,
                 const int* kinds) const
    {
        if (other != name || size_t(count) != values.size())
            return false;
        for (size_t i = 0; i < values.size(); ++i) {
            const int kind = kinds ? kinds[i] : 0;
            if (kind != formats[i] || !texts[i] != nulls[i])
                return false;
            if (!texts[i])
                continue;
            const size_t length = kind && lengths ? size_t(lengths[i]) : std::strlen(texts[i]);
            if (length != size_t(values[i].size()) || std::memcmp(texts[i], values[i].constData(), length) != 0)
                return false;
        }
        return true;
    }
};

// The early statements of one connection: sent one behind the other in a
// pipeline, each with a sync of its own (so each runs as it would alone: a
// failure skips nothing after it), and awaited as one answer, so that reads
// sent together cost one round trip. Statements are added until the answer
// is first awaited.
struct EarlyGroup
{
    AnswerWait wait;
    PendingAnswer pending; // every result, a sync after each statement's
    std::vector<Result> every;
    bool handedOut = false; // each statement was given its part of `every`
    std::vector<std::shared_ptr<EarlySent>> sent; // in the order sent; until taken or dropped
};

// A group holds at most this many statements: the server's answers wait in
// its send buffer until they are read.
constexpr size_t kEarlyStatementsMax = 16;

// The early statements of the interface thread's connections, sent and not
// yet taken; how many groups there are is read by any thread.
std::atomic<int> g_earlyCount{0};
std::unordered_map<pg_conn*, std::shared_ptr<EarlyGroup>>& earlyStatements()
{
    static std::unordered_map<pg_conn*, std::shared_ptr<EarlyGroup>> sent; // the interface thread's only
    return sent;
}

bool anyTaker(const EarlyGroup& group)
{
    return std::any_of(group.sent.begin(), group.sent.end(), [](const auto& s) { return !s->name.isEmpty(); });
}

// Forgets the connection's group once it is answered and none of its
// statements waits to be taken.
void dropUntaken(pg_conn* conn, const std::shared_ptr<EarlyGroup>& group)
{
    const auto found = earlyStatements().find(conn);
    if (found == earlyStatements().end() || found->second != group || !group->pending.answered || anyTaker(*group))
        return;
    earlyStatements().erase(found);
    g_earlyCount.fetch_sub(1);
}

// Awaits the answer of the connection's early statements when it has not
// come (kept for their takers); returns their group when this call awaited it.
std::shared_ptr<EarlyGroup> settleEarly(pg_conn* conn)
{
    if (g_earlyCount.load() == 0 || !onInterfaceThread())
        return nullptr;
    const auto found = earlyStatements().find(conn);
    if (found == earlyStatements().end() || found->second->pending.answered)
        return nullptr;
    if (connectionWaits().count(conn) > 0)
        return nullptr; // awaited further down the stack: what starts now meets it as any statement awaited there
    std::shared_ptr<EarlyGroup> group = found->second; // lives through the events the wait lets through
    // what the wait lets through meets the early statements as the caller of a statement on the stack
    awaitStacked(group->pending);
    dropUntaken(conn, group);
    return group;
}

// Gives each statement of an answered group its part of the answer: the
// results up to its sync, the first failure or else the last (as PQexec
// gives it); none for one whose part never came (the session was lost).
void handOut(EarlyGroup& group)
{
    if (group.handedOut)
        return;
    group.handedOut = true;
    size_t next = 0;
    for (const std::shared_ptr<EarlySent>& sent : group.sent) {
        Result own;
        for (; next < group.every.size(); ++next) {
            Result& result = group.every[next];
            if (PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC) {
                ++next;
                break;
            }
            if (!own.get() || own.succeeded())
                own = std::move(result);
        }
        sent->answer = std::move(own);
    }
    group.every.clear();
}

// The statement is no longer the connection's: taken, or dropped by its
// sender. One dropped before the group's answer came keeps its place, its
// part of the answer then taken by none.
void forgetEarly(pg_conn* conn, const std::shared_ptr<EarlySent>& sent)
{
    const auto found = earlyStatements().find(conn);
    if (found == earlyStatements().end())
        return;
    const std::shared_ptr<EarlyGroup> group = found->second;
    const auto it = std::find(group->sent.begin(), group->sent.end(), sent);
    if (it == group->sent.end())
        return;
    sent->name.clear();
    sent->values.clear();
    if (group->pending.answered) {
        handOut(*group);
        group->sent.erase(it);
    }
    dropUntaken(conn, group);
}

// The answer of one of the connection's early statements when it is this
// run: the group's answer awaited if it has not come, and the statement no
// longer the connection's.
std::optional<Result> takeEarly(pg_conn* conn, const QByteArray& name, int count, const char* const* values,
                                const int* lengths, const int* formats)
{
    if (g_earlyCount.load() == 0 || !onInterfaceThread())
        return std::nullopt;
    const auto found = earlyStatements().find(conn);
    if (found == earlyStatements().end())
        return std::nullopt;
    const std::shared_ptr<EarlyGroup> group = found->second;
    const auto match = std::find_if(group->sent.begin(), group->sent.end(), [&](const auto& s) {
        return !s->name.isEmpty() && s->sameRun(name, count, values, lengths, formats);
    });
    if (match == group->sent.end())
        return std::nullopt;
    const std::shared_ptr<EarlySent> sent = *match;
    settleEarly(conn);
    if (!group->pending.answered)
        return std::nullopt; // awaited further down the stack: this run goes as a read during that wait does
    forgetEarly(conn, sent);
    throwFailure(group->pending);
    return std::move(sent->answer);
}

// What a statement about to start on `conn` meets first: an early
// statement's answer not come yet is awaited; an earlier statement of the
// connection that awaits its answer further down the stack is waited for
// when this one reads, and refuses it otherwise (ReadScope).
void awaitEarlier(pg_conn* conn, const AnswerWait& wait)
{
    if (const std::shared_ptr<EarlyGroup> early = settleEarly(conn))
        throwFailure(early->pending); // the session it waited on is closed
    AnswerMonitor* monitor = monitorHere();
    auto& all = connectionWaits();
    if (const auto it = monitor ? all.find(conn) : all.end(); it != all.end()) {
        if (!t_reading)
            throw Error(TranslateText(QStringLiteral("The database server \"%1\" has not answered the previous statement yet, so "
                                                     "nothing more is written now; nothing was saved. Try again when it "
                                                     "has answered"))
                            .arg(wait.database));
        if (PendingAnswer* earlier = it->second.pending) {
            finish(*earlier, monitor, &it->second);
            throwFailure(*earlier); // the session it waited on is closed
        }
    }
}

// One write of a batch: how many results it has coming (its carried
// control's and its own), how its failure is told, and where its row count
// goes.
struct BatchedWrite
{
    int results = 1;
    FailureRaiser raise;
    std::shared_ptr<BatchedRows> rows;
};

// The writes of a connection's batch sent and not yet answered, or the
// failure the batch ended with.
struct PendingBatch
{
    AnswerWait wait;
    std::vector<BatchedWrite> writes;
    std::exception_ptr failure;
    bool awaiting = false; // its answers are awaited further down the stack
    // Set once a statement sent after the writes ended the pipeline without
    // awaiting it (sendAfterBatch): told the outcome, raises that
    // statement's own failure.
    Settled settled;
    FailureRaiser raiseLast;
};

// A batch holds at most this many writes: the server's answers wait in its
// send buffer until the batch ends, and a full buffer would stop it reading.
constexpr size_t kBatchedWritesMax = 256;

std::unordered_map<pg_conn*, PendingBatch>& batches()
{
    thread_local std::unordered_map<pg_conn*, PendingBatch> pending; // node-based: entries stay put
    return pending;
}

PendingBatch* batchOf(pg_conn* conn)
{
    auto& all = batches();
    if (all.empty())
        return nullptr;
    const auto found = all.find(conn);
    return found == all.end() ? nullptr : &found->second;
}

// Awaits the answers of a batch's pipeline up to its sync (sent when
// `synced`, else sent now), the entry counting as awaited meanwhile.
// Gives every result; gave up or cancelled as `mine` says.
std::vector<Result> awaitPipeline(pg_conn* conn, const AnswerWait& wait, bool synced, PendingAnswer& mine)
{
    std::vector<Result> every;
    mine.conn = conn;
    mine.wait = &wait;
    mine.every = &every;
    mine.pipeline = true;
    mine.silence.start();
    const auto done = qScopeGuard([conn] {
        if (PendingBatch* b = batchOf(conn))
            b->awaiting = false;
    });
    if (synced || PQpipelineSync(conn))
        awaitStacked(mine);
    else
        leavePipeline(conn); // the session is lost: the answers missing say so
    return every;
}

// Hands each write its results from `every` (from `next` on), as far as the
// first failure, which is given back.
std::exception_ptr takeWrites(pg_conn* conn, std::vector<BatchedWrite>& writes, std::vector<Result>& every, size_t& next)
{
    for (BatchedWrite& write : writes) {
        Result own;
        for (int i = 0; i < write.results; ++i) {
            own = next < every.size() ? std::move(every[next++]) : Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
            if (own.succeeded())
                continue;
            try {
                write.raise(own.get());
            } catch (...) {
                return std::current_exception();
            }
        }
        write.rows->rows = std::strtoll(PQcmdTuples(own.get()), nullptr, 10);
        write.rows->known = true;
    }
    return nullptr;
}

// Awaits a batch that a statement sent by sendAfterBatch ended, and tells
// its outcome to the one who sent it; a wait given up or cancelled is thrown
// on to the statement that waited.
void settleClosed(pg_conn* conn, PendingBatch& batch)
{
    std::vector<BatchedWrite> writes = std::exchange(batch.writes, {});
    const Settled settled = std::exchange(batch.settled, nullptr);
    const FailureRaiser raiseLast = std::exchange(batch.raiseLast, nullptr);
    const AnswerWait wait = batch.wait; // the entry may go while the wait lets events through
    batch.awaiting = true;
    PendingAnswer mine;
    std::vector<Result> every = awaitPipeline(conn, wait, true, mine);
    batches().erase(conn);
    std::exception_ptr failure;
    try {
        throwFailure(mine);
        size_t next = 0;
        failure = takeWrites(conn, writes, every, next);
        if (!failure) {
            Result last = next < every.size() ? std::move(every[next]) : Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
            if (!last.succeeded())
                raiseLast(last.get());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // a write that failed left the transaction open, refusing all but its end
    if (failure && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE) {
        try {
            exec(conn, QByteArrayLiteral("ROLLBACK"), wait);
        } catch (const std::exception&) {
            // the session went with the transaction: nothing is left to undo
        }
    }
    try {
        settled(failure);
    } catch (const std::exception& e) {
        qWarning("Telling the outcome of a commit failed: %s", e.what());
    }
    throwFailure(mine);
}

// Ends the batch's pipeline (with `last` before its sync when given) and
// awaits its answers by the usual watched wait. Throws the first failed
// write's error, or ServerSilentError; else gives `last`'s result.
Result settleBatch(pg_conn* conn, const QByteArray* last)
{
    PendingBatch* batch = batchOf(conn);
    if (!batch || batch->awaiting)
        return Result(); // none, or awaited further down the stack (where its failure is thrown)
    if (batch->settled) {
        settleClosed(conn, *batch); // the callers with a `last` of their own settle this first
        return Result();
    }
    if (batch->failure)
        std::rethrow_exception(batch->failure);
    std::vector<BatchedWrite> writes = std::exchange(batch->writes, {});
    const AnswerWait wait = batch->wait; // the entry may go while the wait lets events through
    batch->awaiting = true;
    const bool lastSent = !last || sendInPipeline(conn, {*last});
    PendingAnswer mine;
    std::vector<Result> every = awaitPipeline(conn, wait, false, mine);
    if (mine.cancelled || mine.gaveUp) {
        batches().erase(conn);
        throwFailure(mine);
    }
    size_t next = 0;
    if (std::exception_ptr failure = takeWrites(conn, writes, every, next)) {
        // the transaction is aborted on the server until the rollback, which
        // discards the batch: every statement before it meets the failure
        if (PQstatus(conn) == CONNECTION_OK)
            batches()[conn].failure = failure;
        else
            batches().erase(conn);
        std::rethrow_exception(failure);
    }
    batches().erase(conn);
    if (!last)
        return Result();
    if (!lastSent || next >= every.size())
        return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    return std::move(every[next]);
}

// Awaits the connection's batch before a statement starts on it.
void awaitBatchFirst(pg_conn* conn)
{
    if (const PendingBatch* batch = batchOf(conn); batch && !batch->awaiting)
        settleBatch(conn, nullptr);
}

// Sends a statement and returns its answer, after what it must meet first
// (awaitEarlier, the connection's batch).
Result run(pg_conn* conn, const AnswerWait& wait, const std::function<int()>& send, Carried* carried = nullptr,
           bool pipeline = false, bool statementSent = true)
{
    awaitEarlier(conn, wait);
    awaitBatchFirst(conn);
    if (!send()) {
        if (pipeline)
            leavePipeline(conn);
        if (carried)
            carried->failed = true;
        return Result(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    }
    const auto endPipeline = qScopeGuard([&] {
        if (pipeline)
            leavePipeline(conn);
    });
    std::vector<Result> every;
    PendingAnswer mine;
    mine.conn = conn;
    mine.wait = &wait;
    mine.every = carried ? &every : nullptr;
    mine.pipeline = pipeline;
    mine.silence.start();
    awaitStacked(mine);
    throwFailure(mine);
    if (carried)
        return splitCarried(conn, every, *carried, statementSent);
    return std::move(mine.answer);
}

} // namespace

ReadScope::ReadScope()
    : m_outer(std::exchange(t_reading, true))
{
}

ReadScope::~ReadScope()
{
    t_reading = m_outer;
}

bool awaitingAnswer(pg_conn* conn)
{
    // an early statement's answer is awaited here: nobody waits for it on the stack
    if (const std::shared_ptr<EarlyGroup> early = settleEarly(conn))
        throwFailure(early->pending);
    if (monitorHere() && connectionWaits().count(conn) > 0)
        return true;
    awaitBatchFirst(conn); // so is a batch's: its writes' callers have gone on
    return false;
}

std::shared_ptr<BatchedRows> sendBatched(pg_conn* conn, const QByteArray& name, int count, const char* const* values,
                                         const int* lengths, const int* formats, const AnswerWait& wait,
                                         const QList<QByteArray>& carried, FailureRaiser raise)
{
    awaitEarlier(conn, wait);
    PendingBatch* batch = batchOf(conn);
    if (batch && batch->settled) {
        // an earlier transaction's end: this write belongs to a batch of its own
        settleBatch(conn, nullptr);
        batch = batchOf(conn);
    }
    if (batch && batch->failure)
        std::rethrow_exception(batch->failure);
    if (batch && batch->writes.size() >= kBatchedWritesMax) {
        settleBatch(conn, nullptr);
        batch = nullptr;
    }
    if (!batch) {
        batch = &batches()[conn];
        batch->wait = wait;
    }
    BatchedWrite write;
    write.results = int(carried.size()) + 1;
    write.raise = std::move(raise);
    write.rows = std::make_shared<BatchedRows>();
    // on its way now: the server works on it while the program goes on
    const bool sent = sendInPipeline(conn, carried)
                      && PQsendQueryPrepared(conn, name.constData(), count, values, lengths, formats, 0) == 1
                      && PQflush(conn) == 0;
    std::shared_ptr<BatchedRows> rows = write.rows;
    batch->writes.push_back(std::move(write));
    if (!sent)
        settleBatch(conn, nullptr); // the answers missing fail it with the session's own message
    return rows;
}

bool batchPending(pg_conn* conn)
{
    const PendingBatch* batch = batchOf(conn);
    return batch && !batch->settled && (batch->failure || !batch->writes.empty() || batch->awaiting);
}

bool settlingPending(pg_conn* conn)
{
    const PendingBatch* batch = batchOf(conn);
    return batch && batch->settled;
}

void awaitBatch(pg_conn* conn)
{
    awaitBatchFirst(conn);
}

Result execAfterBatch(pg_conn* conn, const QByteArray& sql, const AnswerWait& wait)
{
    if (settlingPending(conn))
        settleBatch(conn, nullptr); // an earlier transaction's end
    const PendingBatch* batch = batchOf(conn);
    if (!batch || batch->awaiting || (batch->writes.empty() && !batch->failure))
        return exec(conn, sql, wait);
    awaitEarlier(conn, wait);
    return settleBatch(conn, &sql);
}

bool sendAfterBatch(pg_conn* conn, const QByteArray& sql, FailureRaiser raise, Settled settled)
{
    PendingBatch* batch = batchOf(conn);
    if (!batch || batch->awaiting || batch->settled || batch->failure || batch->writes.empty())
        return false;
    batch->settled = std::move(settled);
    batch->raiseLast = std::move(raise);
    // the server works on it while the program goes on; a session lost on
    // the way shows in the answers missing when they are awaited
    if (!sendInPipeline(conn, {sql}) || !PQpipelineSync(conn) || PQflush(conn) != 0) {
        try {
            settleBatch(conn, nullptr);
        } catch (const std::exception&) {
            // told to `settled` already
        }
    }
    return true;
}

void discardBatch(pg_conn* conn) noexcept
{
    PendingBatch* batch = batchOf(conn);
    if (!batch || batch->awaiting)
        return;
    if (batch->settled) {
        // an earlier transaction's end, not this unit of work's: told as usual
        try {
            settleBatch(conn, nullptr);
        } catch (...) {
            // a lost session is the next statement's to meet
        }
        return;
    }
    batch->failure = nullptr;
    try {
        settleBatch(conn, nullptr);
    } catch (...) {
        // the rollback that follows undoes it; a lost session is the next statement's to meet
    }
    batches().erase(conn);
}

void forgetBatch(pg_conn* conn)
{
    batches().erase(conn);
}

void setAnswerMonitor(AnswerMonitor* monitor)
{
    g_monitor.store(monitor);
}

AnswerMonitor* answerMonitor()
{
    return g_monitor.load();
}

namespace {

// Polls a session being made (`poll`: libpq's PQconnectPoll or PQresetPoll)
// until it is open, within wait.seconds (0: no limit): libpq's own connect
// time-out holds only for its blocking calls. With a monitor the wait is
// watched as a statement's is, and its Cancel throws ServerSilentError with
// `cancelled`. Returns why the session could not be opened, or nothing when
// it is open.
QString awaitSession(pg_conn* conn, const AnswerWait& wait, AnswerMonitor* monitor,
                     PostgresPollingStatusType (*poll)(pg_conn*), const QString& cancelled)
{
    QElapsedTimer silence;
    silence.start();
    const qint64 limit = qint64(wait.seconds) * 1000;
    bool watched = false;
    const auto ended = qScopeGuard([&] {
        if (watched)
            monitor->waitEnded();
    });
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED || PQsocket(conn) < 0)
            return connectionMessage(conn);
        int timeout = limit > 0 ? int(std::clamp<qint64>(limit - silence.elapsed(), 0, 1000)) : 1000;
        if (monitor)
            timeout = std::min(timeout, kWatchedPollMs);
        pollfd socket{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&socket, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 0) {
            state = poll(conn);
            continue;
        }
        if (limit > 0 && silence.elapsed() >= limit)
            return TranslateText(QStringLiteral("the server did not answer within %1 s")).arg(wait.seconds);
        if (!monitor)
            continue;
        watched = true;
        // a session being made has no answer from the server at all
        const bool cancel =
            askMonitor([&] { return monitor->waiting(silence.elapsed(), silence.elapsed(), wait.database); });
        if (cancel)
            throw ServerSilentError(cancelled);
    }
    return {};
}

} // namespace

QString resetSession(pg_conn* conn, const AnswerWait& wait)
{
    AnswerMonitor* monitor = monitorHere();
    // while the session is made again, a statement the wait lets through
    // must not start on it (awaitingAnswer)
    const StackedWait stacked(monitor, conn, nullptr);
    if (!PQresetStart(conn))
        return connectionMessage(conn);
    return awaitSession(conn, wait, monitor, PQresetPoll,
                        TranslateText(QStringLiteral("The wait for the database server \"%1\" was cancelled; the "
                                                     "connection to it will be opened again by the next action"))
                            .arg(wait.database));
}

namespace {

// The server's notices (a warning among them) are no concern of the user's.
void ignoreNotice(void*, const char*) {}

} // namespace

pg_conn* openSession(const QByteArray& conninfo, const AnswerWait& wait, QString& failure)
{
    std::unique_ptr<pg_conn, decltype(&PQfinish)> conn(PQconnectStart(conninfo.constData()), PQfinish);
    if (!conn) {
        failure = TranslateText(QStringLiteral("out of memory"));
        return nullptr;
    }
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    failure = awaitSession(conn.get(), wait, monitorHere(), PQconnectPoll,
                           TranslateText(QStringLiteral("The wait for the database server \"%1\" was cancelled; no "
                                                        "connection to it was opened"))
                               .arg(wait.database));
    return failure.isEmpty() ? conn.release() : nullptr;
}

bool watchesThisThread()
{
    return monitorHere() != nullptr;
}

SettlingWait::SettlingWait(QString database)
    : m_database(std::move(database))
    , m_monitor(monitorHere())
{
    m_waited.start();
}

SettlingWait::~SettlingWait()
{
    if (m_watched)
        m_monitor->waitEnded();
}

bool SettlingWait::pause(int ms)
{
    if (!m_monitor) {
        QThread::msleep(ms);
        return true;
    }
    QElapsedTimer paused;
    paused.start();
    // short sleeps between looks, as a wait for another thread's work
    constexpr int kLookMs = 20;
    while (paused.elapsed() < ms) {
        QThread::msleep(std::clamp<qint64>(ms - paused.elapsed(), 1, kLookMs));
        m_watched = true;
        if (askMonitor([&] { return m_monitor->settling(m_waited.elapsed(), m_database); }))
            return false;
    }
    return true;
}

bool awaitElsewhere(const std::function<bool()>& done, const QByteArray& conninfo, const QString& database)
{
    AnswerMonitor* monitor = monitorHere();
    if (!monitor)
        return true;
    QElapsedTimer waited;
    waited.start();
    LivenessProbe probe;
    bool watched = false;
    const auto ended = qScopeGuard([&] {
        if (watched)
            monitor->waitEnded();
    });
    while (!done()) {
        // the other thread ends by itself: a short sleep between looks
        QThread::msleep(kWatchedPollMs / 5);
        if (waited.elapsed() < kWatchedPollMs)
            continue;
        // the other thread's session is not seen here: its silence is the
        // wait's, unless the server answers a session of its own meanwhile
        const qint64 silent = waited.elapsed();
        watched = true;
        if (askMonitor([&] { return monitor->waiting(silent, unansweredFor(silent, probe, conninfo), database); }))
            return done();
    }
    return true;
}

Result exec(pg_conn* conn, const QByteArray& sql, const AnswerWait& wait, Carried* carried)
{
    if (!carried || carried->statements.isEmpty())
        return run(conn, wait, [&] { return PQsendQuery(conn, sql.constData()); });
    // one text: the server stops at the first statement that fails
    QByteArray text = carried->statements.join("; ");
    if (!sql.trimmed().isEmpty())
        text += "; " + sql;
    return run(conn, wait, [&] { return PQsendQuery(conn, text.constData()); }, carried, false, !sql.trimmed().isEmpty());
}

Result execPrepared(pg_conn* conn, const QByteArray& name, int count, const char* const* values, const int* lengths,
                    const int* formats, const AnswerWait& wait, Carried* carried)
{
    const auto send = [&] { return PQsendQueryPrepared(conn, name.constData(), count, values, lengths, formats, 0); };
    if (!carried || carried->statements.isEmpty()) {
        if (std::optional<Result> early = takeEarly(conn, name, count, values, lengths, formats))
            return std::move(*early);
        return run(conn, wait, send);
    }
    // A pipeline: the server runs the carried statements and the statement in
    // order and skips the rest after a failure, up to the sync that ends it.
    // (An early answer was read outside the transaction the carried control
    // begins: the statement runs again inside it.)
    return run(
        conn, wait,
        [&] { return sendInPipeline(conn, carried->statements) && send() && PQpipelineSync(conn) ? 1 : 0; },
        carried, true);
}

std::unique_ptr<EarlyStatement> EarlyStatement::sendPrepared(pg_conn* conn, const QByteArray& name, int count,
                                                             const char* const* values, const int* lengths,
                                                             const int* formats, const AnswerWait& wait)
{
    if (!onInterfaceThread() || connectionWaits().count(conn) > 0 || batchOf(conn))
        return nullptr;
    std::shared_ptr<EarlyGroup> group;
    if (const auto found = earlyStatements().find(conn); found != earlyStatements().end()) {
        // behind the early statements not answered yet, in their round trip
        group = found->second;
        if (group->pending.answered || group->sent.size() >= kEarlyStatementsMax)
            return nullptr;
        // the same statement with the same values is on its way already: its
        // first run takes that answer, and a second copy would only be thrown away
        if (std::any_of(group->sent.begin(), group->sent.end(),
                        [&](const auto& s) { return s->sameRun(name, count, values, lengths, formats); }))
            return nullptr;
    } else {
        if (PQtransactionStatus(conn) != PQTRANS_IDLE && PQtransactionStatus(conn) != PQTRANS_INTRANS)
            return nullptr;
        if (!PQenterPipelineMode(conn))
            return nullptr; // the usual run says why
        group = std::make_shared<EarlyGroup>();
        group->wait = wait;
        group->pending.conn = conn;
        group->pending.wait = &group->wait;
        group->pending.every = &group->every;
        group->pending.pipeline = true;
        group->pending.syncs = 0;
    }
    auto sent = std::make_shared<EarlySent>();
    sent->conn = conn;
    sent->name = name;
    for (int i = 0; i < count; ++i) {
        const int kind = formats ? formats[i] : 0;
        sent->nulls.push_back(!values[i]);
        sent->formats.push_back(kind);
        sent->values.push_back(!values[i]            ? QByteArray()
                                   : kind && lengths ? QByteArray(values[i], lengths[i])
                                                     : QByteArray(values[i]));
    }
    if (!PQsendQueryPrepared(conn, name.constData(), count, values, lengths, formats, 0)) {
        if (group->sent.empty())
            leavePipeline(conn);
        return nullptr; // the usual run says why
    }
    const bool synced = PQpipelineSync(conn) == 1;
    if (!synced) // the session is lost: the group's wait ends at once, and the usual run meets it
        sent->name.clear();
    group->sent.push_back(sent);
    ++group->pending.syncs;
    if (group->sent.size() == 1) {
        group->pending.silence.start();
        earlyStatements()[conn] = group;
        g_earlyCount.fetch_add(1);
    }
    if (!synced)
        return nullptr;
    return std::unique_ptr<EarlyStatement>(new EarlyStatement(std::move(sent)));
}

EarlyStatement::EarlyStatement(std::shared_ptr<void> sent)
    : m_sent(std::move(sent))
{
}

EarlyStatement::~EarlyStatement()
{
    const auto sent = std::static_pointer_cast<EarlySent>(m_sent);
    if (sent->name.isEmpty())
        return; // taken
    settleEarly(sent->conn); // its failure, if any, is for the next statement's own run to meet
    forgetEarly(sent->conn, sent);
}

Result prepare(pg_conn* conn, const QByteArray& name, const QByteArray& text, int count, const unsigned int* types,
               const AnswerWait& wait)
{
    return run(conn, wait, [&] { return PQsendPrepare(conn, name.constData(), text.constData(), count, types); });
}

Result describePrepared(pg_conn* conn, const QByteArray& name, const AnswerWait& wait)
{
    return run(conn, wait, [&] { return PQsendDescribePrepared(conn, name.constData()); });
}

Result::~Result()
{
    PQclear(m_result);
}

void Result::reset(pg_result* result)
{
    PQclear(m_result);
    m_result = result;
}

bool Result::succeeded() const
{
    if (!m_result)
        return false;
    const ExecStatusType status = PQresultStatus(m_result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY;
}

QByteArray Result::sqlState() const
{
    if (!m_result)
        return {};
    const char* state = PQresultErrorField(m_result, PG_DIAG_SQLSTATE);
    return state ? QByteArray(state) : QByteArray();
}

bool isSerializationFailure(const QByteArray& sqlState)
{
    return sqlState == "40001" || sqlState == "40P01";
}

bool isConnectionFailure(pg_conn* conn, const QByteArray& sqlState)
{
    return PQstatus(conn) != CONNECTION_OK || sqlState.startsWith("08") || sqlState == "57P01";
}

QString connectionMessage(pg_conn* conn)
{
    return PlainServerText(QString::fromUtf8(PQerrorMessage(conn)));
}

QString errorMessage(pg_conn* conn, pg_result* result, const QString& database)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray sqlState = state ? QByteArray(state) : QByteArray();
    QString text;
    if (const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr) {
        text = QString::fromUtf8(primary);
        if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL))
            text += QStringLiteral(" (") + QString::fromUtf8(detail) + u')';
    } else {
        text = connectionMessage(conn);
    }
    text = PlainServerText(text); // a detail may run over several lines
    if (isConnectionFailure(conn, sqlState))
        return TranslateText(QStringLiteral("The connection to the database server \"%1\" was lost: %2")).arg(database, text);
    if (sqlState == "57014")
        return TranslateText(QStringLiteral("The statement ran longer than the command timeout and was cancelled: %1")).arg(text);
    if (isSerializationFailure(sqlState))
        return TranslateText(
                   QStringLiteral("Another workstation changed the same data at the same time; nothing was saved, try again: %1"))
            .arg(text);
    return text;
}

namespace {

// Walks SQL text, telling the caller which characters are code (outside
// quotes, comments and dollar-quoted bodies).
class SqlScanner
{
public:
    explicit SqlScanner(const QString& sql)
        : m_sql(sql)
    {
    }
    // Moves past one token; returns true when it was code at [start, pos).
    bool next(qsizetype& start)
    {
        start = m_pos;
        const QChar c = m_sql.at(m_pos);
        const QChar n = m_pos + 1 < m_sql.size() ? m_sql.at(m_pos + 1) : QChar();
        if (c == u'\'' || c == u'"') {
            skipQuoted(c);
            return false;
        }
        if (c == u'-' && n == u'-') {
            while (m_pos < m_sql.size() && m_sql.at(m_pos) != u'\n')
                ++m_pos;
            return false;
        }
        if (c == u'/' && n == u'*') {
            const qsizetype end = m_sql.indexOf(QLatin1String("*/"), m_pos + 2);
            m_pos = end < 0 ? m_sql.size() : end + 2;
            return false;
        }
        if (c == u'$' && !(n.isDigit())) {
            const qsizetype close = m_sql.indexOf(u'$', m_pos + 1);
            if (close > 0) {
                const QString tag = m_sql.mid(m_pos, close - m_pos + 1);
                bool isTag = true;
                for (qsizetype i = 1; i + 1 < tag.size(); ++i)
                    isTag = isTag && (tag.at(i).isLetterOrNumber() || tag.at(i) == u'_');
                if (isTag) {
                    const qsizetype end = m_sql.indexOf(tag, close + 1);
                    m_pos = end < 0 ? m_sql.size() : end + tag.size();
                    return false;
                }
            }
        }
        ++m_pos;
        return true;
    }
    bool atEnd() const { return m_pos >= m_sql.size(); }
    qsizetype pos() const { return m_pos; }
    void skipTo(qsizetype pos) { m_pos = pos; }

private:
    void skipQuoted(QChar quote)
    {
        ++m_pos;
        while (m_pos < m_sql.size()) {
            if (m_sql.at(m_pos) == quote) {
                if (m_pos + 1 < m_sql.size() && m_sql.at(m_pos + 1) == quote) {
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return;
            }
            ++m_pos;
        }
    }

    const QString& m_sql;
    qsizetype m_pos = 0;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Lower-case name -> spelling, for every word of the code parts of `sql`.
void collectNames(const QString& sql, QHash<QString, QString>& names)
{
    SqlScanner scanner(sql);
    qsizetype start = 0;
    while (!scanner.atEnd()) {
        if (!scanner.next(start) || !(sql.at(start).isLetter() || sql.at(start) == u'_'))
            continue;
        qsizetype end = start + 1;
        while (end < sql.size() && isNameChar(sql.at(end)))
            ++end;
        scanner.skipTo(end);
        const QString word = sql.mid(start, end - start);
        const QString lower = word.toLower();
        if (lower != word)
            names.insert(lower, word);
    }
}

const QHash<QString, QString>& schemaNames()
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> result;
        const QDir dir(QStringLiteral(":/db"));
        for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                collectNames(QString::fromUtf8(f.readAll()), result);
        }
        return result;
    }();
    return names;
}

} // namespace

QStringList splitStatements(const QString& sql)
{
    QStringList result;
    SqlScanner scanner(sql);
    qsizetype statementStart = 0;
    qsizetype start = 0;
    const auto add = [&](qsizetype end) {
        const QString statement = sql.mid(statementStart, end - statementStart).trimmed();
        // a piece of comments only is no statement
        bool hasCode = false;
        SqlScanner inner(statement);
        qsizetype s = 0;
        while (!inner.atEnd() && !hasCode)
            hasCode = inner.next(s) && !statement.at(s).isSpace();
        if (hasCode)
            result << statement;
    };
    while (!scanner.atEnd()) {
        if (scanner.next(start) && sql.at(start) == u';') {
            add(start);
            statementStart = start + 1;
        }
    }
    add(sql.size());
    return result;
}

QString numberParameters(const QString& sql, QStringList& names)
{
    QString result;
    result.reserve(sql.size() + 8);
    SqlScanner scanner(sql);
    qsizetype start = 0;
    while (!scanner.atEnd()) {
        const bool code = scanner.next(start);
        const qsizetype end = scanner.pos();
        if (code && sql.at(start) == u':') {
            if (end < sql.size() && sql.at(end) == u':') { // a "::" cast
                result += QLatin1String("::");
                scanner.skipTo(end + 1);
                continue;
            }
            if (end < sql.size() && (sql.at(end).isLetter() || sql.at(end) == u'_')) {
                qsizetype nameEnd = end;
                while (nameEnd < sql.size() && isNameChar(sql.at(nameEnd)))
                    ++nameEnd;
                const QString name = sql.mid(end, nameEnd - end);
                qsizetype index = -1;
                for (qsizetype i = 0; i < names.size() && index < 0; ++i) {
                    if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                        index = i;
                }
                if (index < 0) {
                    index = names.size();
                    names << name;
                }
                result += u'$' + QString::number(index + 1);
                scanner.skipTo(nameEnd);
                continue;
            }
        }
        result += QStringView(sql).mid(start, end - start);
    }
    return result;
}

NameSpelling::NameSpelling(const QString& sql)
{
    collectNames(sql, m_fromText);
}

QString NameSpelling::spell(const QString& columnName) const
{
    if (columnName.toLower() != columnName)
        return columnName;
    if (const auto it = m_fromText.constFind(columnName); it != m_fromText.constEnd())
        return *it;
    const QHash<QString, QString>& schema = schemaNames();
    if (const auto it = schema.constFind(columnName); it != schema.constEnd())
        return *it;
    return columnName;
}

} // namespace vcrm::pg
