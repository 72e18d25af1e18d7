/*
 * Lets Qt's SQL classes work on the server session of an existing Connection. Statements,
 * transaction control and catalogue queries alike go through runLent, which refuses what cannot
 * run and turns thrown errors into a QSqlError. A query gets a LentSessionResult from the driver;
 * its reset() sends the finished text and keeps the whole answer, from which rows and values are
 * then read without the server. Bound values reach that text as literals from formatValue. The
 * Connection is only borrowed: once close() has dropped the pointer, every further statement fails
 * with an error.
 */
#include "platform/db/LentSessionDriver.h"

#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/ServerSilentError.h"
#include "platform/util/Error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>

#include <algorithm>
#include <cmath>

namespace vcrm {

namespace {

// Type ids of the server's built-in types (pg_type.dat).
enum : Oid {
    // Built-in types have the same ids in every installation, so they can be constants. A type
    // created in a database, such as an enum, has an id of its own and is read as text.
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kRegproc = 24, kOid = 26, kXid = 28, kCid = 29,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestampTz = 1184,
    kTimeTz = 1266, kNumeric = 1700,
};

// The type of a result column's values, as Qt's own PostgreSQL driver gives it.
QMetaType metaTypeOf(Oid type)
{
    // data() converts by this same mapping, so a type added here also needs its text form handled
    // there. Types not listed (json, uuid, arrays) keep the server's text.
    switch (type) {
    case kBool: return QMetaType(QMetaType::Bool);
    case kInt8: return QMetaType(QMetaType::LongLong);
    case kInt2: case kInt4: case kOid: case kRegproc: case kXid: case kCid: return QMetaType(QMetaType::Int);
    case kNumeric: case kFloat4: case kFloat8: return QMetaType(QMetaType::Double);
    case kDate: return QMetaType(QMetaType::QDate);
    case kTime: case kTimeTz: return QMetaType(QMetaType::QTime);
    case kTimestamp: case kTimestampTz: return QMetaType(QMetaType::QDateTime);
    case kBytea: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

// A time stamp in the server's ISO output ("2024-05-01 10:00:00.25",
// "...+02" with a zone): local time, as the session's zone is the
// workstation's.
QDateTime parseTimestamp(QString text)
{
    // "2024-05-01 10:00:00.25+02" becomes "2024-05-01T10:00:00.25+02:00". An offset that has
    // minutes already, such as "+05:30", does not match the pattern and stays as it is.
    text.replace(u' ', u'T');
    static const QRegularExpression kHoursOnlyOffset(QStringLiteral("[+-]\\d\\d$"));
    if (kHoursOnlyOffset.match(text).hasMatch())
        text += QStringLiteral(":00");
    const QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text without an offset is parsed as local time already; with one, the moment is converted to
    // local time. Text that is no date, such as "infinity", gives an invalid value.
    return value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
}

// Whether a statement text holds a COPY: it would hand the session over to
// the client for the copied data, which Qt's API can neither give nor take,
// and the session would wait for it for ever.
bool holdsCopy(const QString& sql)
{
    static const QRegularExpression kCopy(QStringLiteral("^(?:\\s|--[^\\n]*|/\\*.*?\\*/)*copy\\b"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    // One text may hold several statements: in "SELECT 1; COPY t FROM STDIN" the COPY would go
    // unseen if only the start of the text were tested.
    const QStringList statements = pg::splitStatements(sql);
    return std::any_of(statements.cbegin(), statements.cend(),
                       [](const QString& statement) { return kCopy.match(statement).hasMatch(); });
}

// Runs `sql` on the connection's session through the data layer; false with
// `error` set when it could not run or failed.
bool runLent(const Connection* connection, const QString& sql, pg::Result& result, QSqlError& error)
{
    pg_conn* conn = connection ? connection->pgHandle() : nullptr;
    if (!conn) {
        error = QSqlError(QStringLiteral("The database is not open"), QString(), QSqlError::ConnectionError);
        return false;
    }
    // Tested before sending, because a COPY once started would already have changed the state of
    // the shared session.
    if (holdsCopy(sql)) {
        error = QSqlError(QStringLiteral("COPY cannot run on this connection; nothing was sent"), QString(),
                          QSqlError::StatementError);
        return false;
    }
    try {
        result = connection->execServerText(sql.toUtf8());
    } catch (const ServerSilentError& e) {
        // Handled ahead of the general Error so that a silent server reaches the caller as a
        // ConnectionError and other thrown errors as a StatementError.
        error = QSqlError(QString(), e.message(), QSqlError::ConnectionError);
        return false;
    } catch (const Error& e) {
        error = QSqlError(QString(), e.message(), QSqlError::StatementError);
        return false;
    }
    if (result.succeeded())
        return true;
    // A statement the server refused comes back as a failed result, not as an exception. Its
    // SQLSTATE is passed on as the native error code, which the caller can read from lastError().
    error = QSqlError(QString(), pg::errorMessage(conn, result.get(), connection->databaseName()),
                      QSqlError::StatementError, QString::fromLatin1(result.sqlState()));
    return false;
}

// The fields of a result's columns.
QSqlRecord recordOf(pg_result* rows)
{
    QSqlRecord record;
    const int columns = rows ? PQnfields(rows) : 0;
    for (int c = 0; c < columns; ++c) {
        QSqlField field(QString::fromUtf8(PQfname(rows, c)), metaTypeOf(PQftype(rows, c)));
        // varchar(20) reports 24, giving a length of 20, and a column without a limit reports -1
        // and gets none. numeric is left out because its modifier packs precision and scale:
        // numeric(10,2) reports 655366.
        if (const int modifier = PQfmod(rows, c); modifier > 4 && PQftype(rows, c) != kNumeric)
            field.setLength(modifier - 4); // varchar(n): the modifier counts its own header
        record.append(field);
    }
    return record;
}

// A name written as the server folds it: an unquoted one in lower case.
QString serverName(const QString& name, const QSqlDriver& driver)
{
    QStringList parts;
    // Quoting stops the server from folding a name, so an unquoted part is lowered before it is
    // quoted: Public.Orders becomes "public"."orders", while a part already in quotes keeps its
    // case.
    for (const QString& part : name.split(u'.')) {
        if (driver.isIdentifierEscaped(part, QSqlDriver::TableName))
            parts << part;
        else
            parts << driver.escapeIdentifier(part.toLower(), QSqlDriver::TableName);
    }
    return parts.join(u'.');
}

// One query's answer, held complete in memory, so moving in either direction needs no further
// round trip. Since the driver reports no prepared queries, QSqlResult itself puts the bound
// values into the text before it calls reset().
class LentSessionResult : public QSqlResult
{
public:
    explicit LentSessionResult(const LentSessionDriver* driver)
        : QSqlResult(driver)
    {
    }

protected:
    bool reset(const QString& query) override
    {
        // The previous answer and position go first, so a statement that fails leaves no old rows
        // to be read as its own.
        m_rows = pg::Result();
        setActive(false);
        setSelect(false);
        setAt(QSql::BeforeFirstRow);
        QSqlError error;
        const auto* lent = static_cast<const LentSessionDriver*>(driver());
        if (!runLent(lent->connection(), query, m_rows, error)) {
            setLastError(error);
            return false;
        }
        // Decided by the answer, not by the statement's first word: an INSERT ... RETURNING gives
        // rows and counts as a select.
        setSelect(PQresultStatus(m_rows.get()) == PGRES_TUPLES_OK);
        setActive(true);
        return true;
    }

    QVariant data(int index) override
    {
        pg_result* rows = m_rows.get();
        const int row = at();
        // A position before the first row or past the end, or an unknown column, gives an invalid
        // QVariant; a NULL in the data gives a null QVariant of the column's type.
        if (!rows || row < 0 || row >= PQntuples(rows) || index < 0 || index >= PQnfields(rows))
            return {};
        const Oid type = PQftype(rows, index);
        // Must precede PQgetvalue, which returns an empty string for NULL; that would be read as
        // 0, false or an empty text.
        if (PQgetisnull(rows, row, index))
            return QVariant(metaTypeOf(type));
        const char* text = PQgetvalue(rows, row, index);
        switch (metaTypeOf(type).id()) {
        case QMetaType::Bool:
            return text[0] == 't';
        case QMetaType::LongLong:
            return QByteArray(text).toLongLong();
        case QMetaType::Int:
            return QByteArray(text).toInt();
        case QMetaType::Double:
            switch (numericalPrecisionPolicy()) {
            case QSql::LowPrecisionInt32:
                return QByteArray(text).toInt();
            case QSql::LowPrecisionInt64:
                return QByteArray(text).toLongLong();
            case QSql::LowPrecisionDouble:
                return QByteArray(text).toDouble();
            case QSql::HighPrecision:
                break;
            }
            // Under high precision a numeric stays text, since a double holds only about 17
            // significant digits and would alter a value like 12345678901234567890.12. float4 and
            // float8 are doubles in any case.
            if (type == kNumeric)
                return QString::fromLatin1(text);
            return QByteArray(text).toDouble();
        case QMetaType::QDate:
            return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
        case QMetaType::QTime:
            // a zone (time with time zone) is not the time's
            return QTime::fromString(QString::fromLatin1(text).section(QRegularExpression(QStringLiteral("[+-]")), 0, 0),
                                     Qt::ISODateWithMs);
        case QMetaType::QDateTime:
            return parseTimestamp(QString::fromLatin1(text));
        case QMetaType::QByteArray: {
            size_t length = 0;
            unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
            // Copies the bytes before libpq's buffer is freed. The length is passed because the
            // data may contain zero bytes.
            const QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(length));
            PQfreemem(raw);
            return bytes;
        }
        default:
            return QString::fromUtf8(text, PQgetlength(rows, row, index));
        }
    }

    bool isNull(int index) override
    {
        pg_result* rows = m_rows.get();
        const int row = at();
        // Any place data() has no value for counts as null here too, so the two agree.
        return !rows || row < 0 || row >= PQntuples(rows) || index < 0 || index >= PQnfields(rows)
               || PQgetisnull(rows, row, index);
    }

    bool fetch(int index) override
    {
        // The position moves only when the row exists. For an empty answer fetchLast() asks for
        // row -1, which is refused here.
        if (!m_rows.get() || index < 0 || index >= PQntuples(m_rows.get()))
            return false;
        setAt(index);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    bool fetchLast() override { return m_rows.get() && fetch(PQntuples(m_rows.get()) - 1); }

    int size() override { return isSelect() && m_rows.get() ? PQntuples(m_rows.get()) : -1; }
    // PQcmdTuples gives the count as text, "3" for an UPDATE of three rows, and an empty text for
    // commands that count nothing, such as CREATE TABLE, which becomes 0.
    int numRowsAffected() override { return m_rows.get() ? QByteArray(PQcmdTuples(m_rows.get())).toInt() : -1; }
    QSqlRecord record() const override { return isSelect() ? recordOf(m_rows.get()) : QSqlRecord(); }
    // As Qt's own driver gives it: the session's most recent sequence value.
    QVariant lastInsertId() const override
    {
        // Runs as a statement of its own into a separate result, so the rows of this query stay
        // readable. If the session has not drawn a sequence value yet, the server refuses and the
        // id is an invalid QVariant.
        pg::Result value;
        QSqlError error;
        const auto* lent = static_cast<const LentSessionDriver*>(driver());
        if (!isActive() || !runLent(lent->connection(), QStringLiteral("SELECT lastval()"), value, error)
            || PQntuples(value.get()) != 1)
            return {};
        return QByteArray(PQgetvalue(value.get(), 0, 0)).toLongLong();
    }

private:
    pg::Result m_rows;
};

} // namespace

LentSessionDriver::LentSessionDriver(const Connection& connection)
    : m_connection(&connection)
{
}

bool LentSessionDriver::hasFeature(DriverFeature feature) const
{
    // QuerySize holds because the whole answer is in memory, and LowPrecisionNumbers because
    // data() follows the precision policy.
    switch (feature) {
    case Transactions:
    case QuerySize:
    case LastInsertId:
    case BLOB:
    case Unicode:
    case LowPrecisionNumbers:
        return true;
    default:
        // values are bound as literals (QSqlResult's own placeholder replacement)
        return false;
    }
}

bool LentSessionDriver::open(const QString&, const QString&, const QString&, const QString&, int, const QString&)
{
    // The arguments are ignored. After close() the pointer is gone for good, so opening this
    // driver again fails; a new one has to be made.
    setOpen(m_connection != nullptr);
    setOpenError(m_connection == nullptr);
    return isOpen();
}

void LentSessionDriver::close()
{
    // Rows already fetched stay readable, as each result holds its own; only what needs the
    // session stops working.
    m_connection = nullptr;
    setOpen(false);
}

QSqlResult* LentSessionDriver::createResult() const
{
    // The caller takes ownership, which in Qt is the QSqlQuery.
    return new LentSessionResult(this);
}

QVariant LentSessionDriver::handle() const
{
    // the session itself is not lent: a statement sent on it directly
    // would wait for the server unwatched
    return {};
}

bool LentSessionDriver::runControl(const char* sql)
{
    pg::Result result;
    QSqlError error;
    // Only success matters here, so the answer is dropped. A failure goes to the driver's
    // lastError(), as there is no query to carry it.
    if (runLent(m_connection, QString::fromLatin1(sql), result, error))
        return true;
    setLastError(error);
    return false;
}

bool LentSessionDriver::beginTransaction() { return runControl("BEGIN"); }
bool LentSessionDriver::commitTransaction() { return runControl("COMMIT"); }
bool LentSessionDriver::rollbackTransaction() { return runControl("ROLLBACK"); }

QStringList LentSessionDriver::tables(QSql::TableType type) const
{
    QStringList kinds;
    if (type & QSql::Tables)
        kinds << QStringLiteral("'BASE TABLE'");
    if (type & QSql::Views)
        kinds << QStringLiteral("'VIEW'");
    QStringList names;
    // A request for system tables alone ends here with an empty list, without asking the server.
    if (kinds.isEmpty())
        return names;
    pg::Result result;
    QSqlError error;
    // Only the current schema is listed. A failed query gives an empty list too, so the caller
    // cannot tell it from a schema without tables.
    if (!runLent(m_connection,
                 QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                                "AND table_type IN (%1) ORDER BY table_name")
                     .arg(kinds.join(u',')),
                 result, error))
        return names;
    for (int r = 0; r < PQntuples(result.get()); ++r)
        names << QString::fromUtf8(PQgetvalue(result.get(), r, 0));
    return names;
}

// A table's columns with what Qt's own driver tells of them beside their
// types: whether a value is required and the column's default.
QSqlRecord LentSessionDriver::record(const QString& tableName) const
{
    pg::Result result;
    QSqlError error;
    // WHERE false returns no rows, yet the answer still describes the columns. The empty name is
    // tested first, as it would leave a statement without a table.
    if (tableName.isEmpty()
        || !runLent(m_connection, QStringLiteral("SELECT * FROM %1 WHERE false").arg(serverName(tableName, *this)),
                    result, error))
        return {};
    QSqlRecord columns = recordOf(result.get());
    QSqlField table(QString(), QMetaType(QMetaType::QString));
    // to_regclass takes the name as a text value, so the quoted name is quoted once more as a
    // literal: Orders becomes '"orders"'.
    table.setValue(serverName(tableName, *this));
    pg::Result details;
    if (!runLent(m_connection,
                 QStringLiteral("SELECT a.attname, a.attnotnull, pg_get_expr(d.adbin, d.adrelid) FROM pg_attribute a "
                                "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
                                "WHERE a.attrelid = to_regclass(%1) AND a.attnum > 0 AND NOT a.attisdropped")
                     .arg(formatValue(table)),
                 details, error))
        return columns;
    // The two answers are matched by column name, because the catalogue query has no ORDER BY. If
    // that query fails, the columns are returned above without these details.
    QSqlRecord described;
    for (int c = 0; c < columns.count(); ++c) {
        QSqlField field = columns.field(c);
        field.setTableName(tableName);
        for (int r = 0; r < PQntuples(details.get()); ++r) {
            if (QString::fromUtf8(PQgetvalue(details.get(), r, 0)) != field.name())
                continue;
            field.setRequired(*PQgetvalue(details.get(), r, 1) == 't');
            // The default is the server's expression as text, such as
            // nextval('orders_id_seq'::regclass), and not a computed value.
            if (!PQgetisnull(details.get(), r, 2))
                field.setDefaultValue(QString::fromUtf8(PQgetvalue(details.get(), r, 2)));
        }
        described.append(field);
    }
    return described;
}

QSqlIndex LentSessionDriver::primaryIndex(const QString& tableName) const
{
    QSqlIndex index(tableName);
    pg::Result result;
    QSqlError error;
    QSqlField table(QString(), QMetaType(QMetaType::QString));
    table.setValue(serverName(tableName, *this));
    // The columns come in key order, not table order: for PRIMARY KEY (b, a) the index lists b,
    // then a. A table without a primary key, or a failed query, gives an index with no fields.
    if (tableName.isEmpty()
        || !runLent(m_connection,
                    QStringLiteral("SELECT a.attname, a.atttypid, c.relname FROM pg_index i "
                                   "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
                                   "JOIN pg_class c ON c.oid = i.indexrelid "
                                   "WHERE i.indrelid = to_regclass(%1) AND i.indisprimary "
                                   "ORDER BY array_position(i.indkey::int2[], a.attnum)")
                        .arg(formatValue(table)),
                    result, error))
        return index;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        index.setName(QString::fromUtf8(PQgetvalue(result.get(), r, 2)));
        index.append(QSqlField(QString::fromUtf8(PQgetvalue(result.get(), r, 0)),
                               metaTypeOf(Oid(QByteArray(PQgetvalue(result.get(), r, 1)).toUInt())), tableName));
    }
    return index;
}

QString LentSessionDriver::formatValue(const QSqlField& field, bool trimStrings) const
{
    // Comes before the choice by type, so a null of any type is written as NULL.
    if (field.isNull())
        return QStringLiteral("NULL");
    const QVariant value = field.value();
    switch (field.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QChar: {
        QString text = value.toString();
        if (trimStrings) {
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
        }
        pg_conn* conn = m_connection ? m_connection->pgHandle() : nullptr;
        if (!conn)
            break;
        const QByteArray utf8 = text.toUtf8();
        // libpq adds the quotes itself and escapes for this session: it's becomes 'it''s', and a
        // text with a backslash gets the E'...' form. After close() there is no session to ask,
        // and Qt's own quoting takes over.
        char* literal = PQescapeLiteral(conn, utf8.constData(), size_t(utf8.size()));
        if (!literal)
            break; // a text libpq cannot quote: Qt's own quoting of it
        const QString quoted = QString::fromUtf8(literal);
        PQfreemem(literal);
        return quoted;
    }
    case QMetaType::QByteArray:
        // Two hex digits a byte: the bytes 00 and FF become '\x00ff'::bytea, so zero bytes pass
        // through the statement text.
        return QStringLiteral("'\\x%1'::bytea").arg(QString::fromLatin1(value.toByteArray().toHex()));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // NaN and the infinities have no bare number form in SQL, so they are written as quoted
        // texts the server converts.
        if (std::isnan(number))
            return QStringLiteral("'NaN'");
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("'Infinity'") : QStringLiteral("'-Infinity'");
        // 17 significant digits bring back exactly the same double, though 0.1 is then written as
        // 0.10000000000000001.
        return QString::number(number, 'g', 17);
    }
    case QMetaType::QDateTime: {
        const QDateTime when = value.toDateTime();
        // A local time is written without an offset, so the server reads it in the session's zone,
        // matching how parseTimestamp reads values back. An invalid time becomes NULL.
        return when.isValid() ? u'\'' + when.toString(Qt::ISODateWithMs) + u'\'' : QStringLiteral("NULL");
    }
    case QMetaType::QTime: {
        const QTime when = value.toTime();
        return when.isValid() ? u'\'' + when.toString(Qt::ISODateWithMs) + u'\'' : QStringLiteral("NULL");
    }
    default:
        break;
    }
    return QSqlDriver::formatValue(field, trimStrings);
}

QString LentSessionDriver::escapeIdentifier(const QString& identifier, IdentifierType) const
{
    // A name already in quotes is returned unchanged, so escaping twice does no harm. Case is
    // kept; serverName does the lowering where the server's folding is wanted.
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, TableName))
        return identifier;
    QString quoted = identifier;
    // A quote inside the name is doubled so that it cannot end the name early: a"b becomes "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace vcrm
