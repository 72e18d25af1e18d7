#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/db/SqlDialect.h"
#include "platform/report/ReportTemplate.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace vcrm {

class Connection;
class ScriptRegistry;

// Keeps the read-only server session that reports read through open from one
// report to the next (ReportEngine::setSessionKeeper): opening a session
// costs more than reading a large report's rows. Whoever prepares reports
// for a whole run keeps one keeper for it.
//
// Every report still reads in a read-only transaction of its own, with its
// own snapshot. When a report is done its transaction is rolled back, and
// with it all a template's SQL can have changed in the session (settings
// included); its session advisory locks, which outlast a transaction, are
// released and the statements prepared for it dropped, so the next report
// finds the session as a new one, and no snapshot is held while the session
// waits. A session the server dropped meanwhile, or that is not as the last
// report should have left it, is closed and a new one opened. A session idle
// for idleSeconds() is closed: the server's connections are shared by
// everyone. One report is lent the session at a time: another prepared
// meanwhile (from a progress window's event loop) opens its own.
//
// On an SQLite file every report opens the file anew, as without a keeper:
// that takes under a millisecond, and reads a file replaced since as it is.
class ReportSessionKeeper
{
public:
    // long enough for a user who reads one report before running the next
    static constexpr int kDefaultIdleSeconds = 300;

    ReportSessionKeeper();
    ~ReportSessionKeeper();
    ReportSessionKeeper(const ReportSessionKeeper&) = delete;
    ReportSessionKeeper& operator=(const ReportSessionKeeper&) = delete;

    int idleSeconds() const { return m_idleSeconds; }
    // For the sessions put away from now on (tests).
    void setIdleSeconds(int seconds) { m_idleSeconds = seconds; }
    // Whether a session is kept open (or lent) now.
    bool holdsSession() const;

private:
    friend class ReportEngine;
    struct Kept;
    // The kept session for a report reading the database of `source`, its
    // read-only transaction begun (opened when none serves); nullptr on an
    // SQLite file or while the session is lent. Throws Error when a session
    // cannot be opened.
    Connection* lend(const Connection& source);
    void giveBack();

    std::unique_ptr<Kept> m_kept;
    int m_idleSeconds = kDefaultIdleSeconds;
};

// Prepares a report: runs the template's datasets, evaluates its expressions
// and lays its bands out into pages (PreparedReport).
//
// Datasets run on a connection of their own opened read-only on the same
// database as the program's, so no template can change data. With a session
// keeper that connection is kept for the next report (ReportSessionKeeper). In their SQL
// "[Filter]" and "[Filter2]" to "[Filter10]" are replaced by " AND (<the
// variable's text>)", or by nothing when the variable is empty (the filter
// dialog's conditions, written as SQL by the program); every ":name"
// parameter is bound, from the master dataset's field of that name or else
// from the report variable. Other bracketed names are left to the SQL engine
// (quoted identifiers).
//
// Expressions are the script dialect's, evaluated by the script engine. They
// read "Dataset.Field", the report variables by name (a variable the caller
// does not have keeps the template's value), the aggregates by name and Page,
// TotalPages and Line. Page numbers take two passes when TotalPages is used.
class ReportEngine
{
public:
    // Answers a report variable by name (case-insensitive); false when absent.
    using VariableLookup = std::function<bool(const QString& name, QVariant& value)>;
    // Told the rows laid out so far of all to lay out (both passes counted);
    // false cancels the preparation, which then throws Abort.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // A prepared report may hold this many bytes of display lists; a template
    // that grows beyond stops with an Error saying so (a filter narrows it).
    static constexpr qint64 kMaxPreparedBytes = qint64(512) << 20;
    // A text object shows at most this many characters of its content (more
    // than a page can hold); the rest is cut, and the cut reported.
    static constexpr int kMaxTextLength = 100000;

    explicit ReportEngine(Connection& connection);
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    void setVariables(VariableLookup lookup);
    // Functions expressions may call beyond the dialect's library (the report
    // user functions); nullptr: the global script registry.
    void setFunctions(ScriptRegistry* registry);
    void setProgress(Progress progress);
    // Where the read-only session is kept between reports; nullptr (the
    // default): each report opens its own and closes it when done.
    void setSessionKeeper(ReportSessionKeeper* keeper) { m_keeper = keeper; }
    // Another cap than kMaxPreparedBytes (tests).
    void setMaxPreparedBytes(qint64 bytes) { m_maxBytes = bytes; }

    // Throws Error naming the dataset for failing SQL, naming the object and
    // band for an expression that does not compile or raises, or a field that
    // does not exist.
    PreparedReport prepare(const ReportTemplate& report);
    // Parses and prepares.
    PreparedReport prepare(const QByteArray& templateXml);

private:
    struct Run;
    Connection& m_connection;
    VariableLookup m_variables;
    ScriptRegistry* m_functions = nullptr;
    Progress m_progress;
    ReportSessionKeeper* m_keeper = nullptr;
    qint64 m_maxBytes = kMaxPreparedBytes;
};

// The SQL a dataset runs: the [FilterN] variables spliced as described above.
// A filter text may carry ":name" values, which are bound like any other
// parameter. Throws Error when a spliced text does not stay one condition as
// the engine reads the whole statement: a parenthesis that closes what the
// text did not open, a statement separator, a comment, or a literal that
// runs past the text (read by `engine`'s own rules, E'..' strings included).
QString spliceReportFilters(const QString& sql, const ReportEngine::VariableLookup& variables,
                            SqlEngine engine = SqlEngine::Sqlite);

} // namespace vcrm
