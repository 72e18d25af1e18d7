#pragma once

#include "platform/util/Error.h"

class QSqlError;
struct pg_conn;
struct pg_result;
struct sqlite3;

namespace vcrm {

// A statement the database refused or could not run. The user reads what
// happened in words (message(): a lost connection, a duplicate value, a
// record in use, ...); the engine's own text and the statement are for the
// log (detail()), where the error writes them when it is raised.
class DatabaseError : public Error
{
public:
    enum class Kind {
        Other,          // anything else: the engine's text, without the statement
        ConnectionLost, // the server's session ended under the statement
        Unreachable,    // the lost session could not be opened again: nothing was sent
        Duplicate,      // a value that must be unique is taken
        Reference,      // a record in use, or a reference to one that is not there
        MissingValue,   // a value that must be given is empty
        Timeout,        // the statement ran past the command timeout
        Conflict,       // another workstation changed the same data at the same time
        Busy,           // the data is locked by another workstation's work
        WaitCancelled,  // the user cancelled the wait for a locked database file
        DiskFull,       // no room left on the disk (or in the database) to write
    };

    DatabaseError(Kind kind, QString serverText, QString statement = QString(), QString context = QString(),
                  std::source_location where = std::source_location::current());

    // The error of the last call on a SQLite handle (its extended code), or
    // of `code` when there is no handle.
    static DatabaseError fromSqlite(sqlite3* db, int code, const QString& statement, const QString& context = QString(),
                                    std::source_location where = std::source_location::current());
    // The error of a failed server result (none: the connection's own).
    static DatabaseError fromServer(pg_conn* conn, pg_result* result, const QString& database,
                                    const QString& statement, const QString& context = QString(),
                                    std::source_location where = std::source_location::current());

    // The error of a statement run through Qt's SQL classes.
    static DatabaseError fromQt(const QSqlError& error, const QString& statement, const QString& context = QString(),
                                std::source_location where = std::source_location::current());

    // The same error, said to have happened in `context` (a data set): for
    // the log only, nothing is logged again.
    DatabaseError in(const QString& context) const
    {
        DatabaseError error(*this);
        error.m_context = context;
        return error;
    }

    Kind kind() const { return m_kind; }
    const QString& serverText() const { return m_serverText; }
    // The column left empty of a MissingValue refusal, as the engine names
    // it; empty when unknown or another kind.
    const QString& column() const { return m_column; }
    const QString& statement() const { return m_statement; }
    // Where it happened, the engine's text and the statement: what the log keeps.
    QString detail() const;

private:
    Kind m_kind;
    QString m_serverText;
    QString m_column;
    QString m_statement;
    QString m_context;
};

// The words the user reads for a kind of database error (translated);
// `serverText` completes the words of Kind::Other.
QString DatabaseErrorWords(DatabaseError::Kind kind, const QString& serverText);
// A text of the database engine or of its client library as a box shows it:
// each line trimmed (the server library indents the hint under its message)
// and blank lines dropped; every word stays.
QString PlainServerText(const QString& text);
// SQLite's text of a result code in the interface's language, through the
// dictionary; a text the engine made up for the case (a table's name in it)
// stays as it is.
QString SqliteResultText(const QString& engineText);

} // namespace vcrm
