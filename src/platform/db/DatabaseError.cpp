/*
 * Turns failures of SQLite, of the PostgreSQL server and of Qt's SQL classes into one error type.
 * Each static factory reads the engine's code and text, picks a kind from them and ends in the
 * single constructor, which makes the translated message, tidies the engine's text and writes the
 * log entry. Raising an error is therefore what logs it, while copying one is silent. The
 * factories for SQLite and the server read the state the last call left on the handle or result,
 * so they must run before anything else uses it.
 */
#include "platform/db/DatabaseError.h"

#include "platform/db/PgText.h"
#include "platform/db/SqliteLockWait.h"
#include "platform/i18n/TranslateText.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlError>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>

namespace vcrm {

namespace {

Q_LOGGING_CATEGORY(lcDatabase, "vcrm.db")

DatabaseError::Kind kindOfSqlite(int extended)
{
    // The constraint kinds differ only above the low byte, so the whole extended code is compared
    // first: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xFF is 19, the same as for every other
    // constraint. A constraint not listed here, such as a CHECK, ends as Other.
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return DatabaseError::Kind::Duplicate;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return DatabaseError::Kind::Reference;
    case SQLITE_CONSTRAINT_NOTNULL:
        return DatabaseError::Kind::MissingValue;
    default:
        break;
    }
    // The low byte is the primary code, so the variants of a code are taken together:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY.
    switch (extended & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError::Kind::Busy;
    case SQLITE_FULL:
        return DatabaseError::Kind::DiskFull;
    default:
        return DatabaseError::Kind::Other;
    }
}

DatabaseError::Kind kindOfServerState(const QByteArray& sqlState)
{
    // Matched by prefix, as several states mean that the session has ended. 57014, a cancelled
    // statement, is of class 57 too but lacks the P, so it passes on to its own test below.
    if (sqlState.startsWith("08") || sqlState.startsWith("57P0"))
        return DatabaseError::Kind::ConnectionLost;
    if (sqlState == "23505")
        return DatabaseError::Kind::Duplicate;
    if (sqlState == "23503")
        return DatabaseError::Kind::Reference;
    if (sqlState == "23502")
        return DatabaseError::Kind::MissingValue;
    if (sqlState == "57014")
        return DatabaseError::Kind::Timeout;
    if (pg::isSerializationFailure(sqlState))
        return DatabaseError::Kind::Conflict;
    if (sqlState == "55P03")
        return DatabaseError::Kind::Busy;
    if (sqlState == "53100")
        return DatabaseError::Kind::DiskFull;
    return DatabaseError::Kind::Other;
}

// The column a not-null refusal names: SQLite says "NOT NULL constraint
// failed: table.column", the server 'null value in column "column" ...'.
QString missingColumn(const QString& text)
{
    // The table's name is skipped and only the column captured: "NOT NULL constraint failed:
    // orders.price" gives "price".
    static const QRegularExpression sqlite(QStringLiteral("NOT NULL constraint failed: (?:[\\w\"]+\\.)?\"?(\\w+)"));
    // Fits the server's English wording only. For other languages fromServer takes the column from
    // the result's own field.
    static const QRegularExpression server(QStringLiteral("column \"([^\"]+)\""));
    for (const QRegularExpression* pattern : {&sqlite, &server}) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

} // namespace

QString DatabaseErrorWords(DatabaseError::Kind kind, const QString& serverText)
{
    using K = DatabaseError::Kind;
    // There is no default label, so a compiler can warn when a new kind has no words. Other leaves
    // the switch for the general sentence at the end. The %1 is filled in after translation, so
    // that the fixed sentence is what gets translated.
    switch (kind) {
    case K::ConnectionLost:
        return TranslateText(QStringLiteral("The connection to the database server was lost. What was being saved has not been saved; try again."));
    case K::Unreachable:
        // said of reads too: nothing was sent, so nothing was saved or read
        return TranslateText(QStringLiteral("The database server cannot be reached (%1); nothing was done. Try again when it answers."))
            .arg(serverText);
    case K::Duplicate:
        return TranslateText(QStringLiteral("The record was not saved: another record already has the same value where values must not repeat."));
    case K::Reference:
        return TranslateText(QStringLiteral("The change was refused because of linked records: a record that other records use cannot be deleted, and a record cannot refer to one that does not exist."));
    case K::MissingValue:
        return TranslateText(QStringLiteral("The record was not saved: a required value is empty."));
    case K::Timeout:
        return TranslateText(QStringLiteral("The operation ran longer than the command timeout and was cancelled."));
    case K::Conflict:
        return TranslateText(QStringLiteral("Another workstation changed the same data at the same time; nothing was saved, try again."));
    case K::Busy:
        return TranslateText(QStringLiteral("The database is busy with the work of another workstation; try again in a moment."));
    case K::WaitCancelled:
        return TranslateText(QStringLiteral("The wait for the database file, which another program's work holds locked, was cancelled; nothing was done."));
    case K::DiskFull:
        return TranslateText(QStringLiteral("The disk that holds the database is full; nothing was saved. Free some space on it and try again."));
    case K::Other:
        break;
    }
    return TranslateText(QStringLiteral("The database refused the operation: %1")).arg(serverText);
}

QString PlainServerText(const QString& text)
{
    // Only the ends of a line are trimmed: "ERROR:  x\n  HINT:  y\n" becomes "ERROR:  x\nHINT:
    // y", with the inner double spaces kept.
    QStringList lines;
    for (const QStringView line : QStringView(text).split(u'\n'))
        if (const QStringView plain = line.trimmed(); !plain.isEmpty())
            lines << plain.toString();
    return lines.join(u'\n');
}

QString SqliteResultText(const QString& engineText)
{
    // the dictionary holds the texts of the engine's result codes under
    // their English words (sqlite3_errstr)
    return TranslateText(engineText);
}

// `serverText` is read twice, for the message and for the member, and so must not be moved from,
// unlike the statement and the context.
DatabaseError::DatabaseError(Kind kind, QString serverText, QString statement, QString context,
                             std::source_location where)
    : Error(DatabaseErrorWords(kind, PlainServerText(serverText)), where)
    , m_kind(kind)
    , m_serverText(PlainServerText(serverText))
    , m_statement(std::move(statement))
    , m_context(std::move(context))
{
    if (m_kind == Kind::MissingValue)
        m_column = missingColumn(m_serverText);
    // Comes last because detail() reads the members. Without noquote() the stream would put the
    // text in quotes and escape its line breaks.
    qCWarning(lcDatabase).noquote() << detail();
}

DatabaseError DatabaseError::fromSqlite(sqlite3* db, int code, const QString& statement, const QString& context,
                                        std::source_location where)
{
    // `code` counts only when there is no handle; otherwise the handle's extended code is used,
    // which tells the constraints apart.
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    // SQLite owns the message and may overwrite it at the next call on the handle; fromUtf8 copies
    // it at once.
    const QString text = SqliteResultText(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    Kind kind = kindOfSqlite(extended);
    // A wait the user cancelled arrives as a busy code as well, so only SqliteLockWait can tell
    // the two apart. It is asked for busy errors alone.
    if (kind == Kind::Busy && db && SqliteLockWait::takeCancelled(db))
        kind = Kind::WaitCancelled;
    // a full disk shows as an I/O error where SQLite could not grow a file
    else if ((extended & 0xFF) == SQLITE_IOERR && db && sqlite3_system_errno(db) == ENOSPC)
        kind = Kind::DiskFull;
    return DatabaseError(kind, text, statement, context, where);
}

DatabaseError DatabaseError::fromServer(pg_conn* conn, pg_result* result, const QString& database,
                                        const QString& statement, const QString& context, std::source_location where)
{
    // Without a result, or with one that carries no SQLSTATE, the state stays empty. The
    // connection is then what can still show a loss, which is why it is tested before the state is
    // looked up.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray sqlState = state ? QByteArray(state) : QByteArray();
    const Kind kind = pg::isConnectionFailure(conn, sqlState) ? Kind::ConnectionLost : kindOfServerState(sqlState);
    DatabaseError error(kind, pg::errorMessage(conn, result, database), statement, context, where);
    // the server names the column itself, in whatever language it speaks
    if (const char* column = result ? PQresultErrorField(result, PG_DIAG_COLUMN_NAME) : nullptr)
        if (kind == Kind::MissingValue)
            error.m_column = QString::fromUtf8(column);
    return error;
}

DatabaseError DatabaseError::fromQt(const QSqlError& error, const QString& statement, const QString& context,
                                    std::source_location where)
{
    // the server's drivers give the SQLSTATE, SQLite's its result code
    const QString code = error.nativeErrorCode();
    bool numeric = false;
    const int number = code.toInt(&numeric);
    const Kind kind = numeric ? kindOfSqlite(number) : kindOfServerState(code.toLatin1());
    // databaseText() is empty when the driver itself raised the error, as LentSessionDriver does
    // for a closed handle; text() then supplies the driver's words.
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (numeric)
        text = SqliteResultText(text);
    return DatabaseError(kind, text, statement, context, where);
}

QString DatabaseError::detail() const
{
    // With context "orders", text "disk full" and a statement, the log gets "orders: disk full"
    // and the statement on the next line. Empty parts leave no separator behind.
    QString text = m_context.isEmpty() ? m_serverText : m_context + QStringLiteral(": ") + m_serverText;
    if (!m_statement.isEmpty())
        text += u'\n' + m_statement;
    return text;
}

} // namespace vcrm
