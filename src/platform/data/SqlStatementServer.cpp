// The server half of SqlStatement: statements prepared on the PostgreSQL
// session through libpq, values bound as text (bytes as binary), results
// read as text and converted to the same field values as SQLite's.
#include "platform/data/SqlStatement.h"

#include "platform/data/CellValue.h"
#include "platform/data/DataText.h"
#include "platform/data/Params.h"
#include "platform/data/RowStore.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/PgReadScope.h"
#include "platform/db/PgStatementCache.h"
#include "platform/db/PgText.h"
#include "platform/db/ServerSilentError.h"
#include "platform/util/Error.h"

#include <QRegularExpression>

#include <libpq-fe.h>

#include <cstdlib>
#include <optional>

namespace vcrm {

namespace {

// Type ids of the server's built-in types (pg_type.dat).
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
    kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

enum class CellKind { Integer, Float, Boolean, Bytes, Text };

CellKind kindOf(Oid type)
{
    switch (type) {
    case kInt2: case kInt4: case kInt8: case kOid: return CellKind::Integer;
    case kFloat4: case kFloat8: case kNumeric: return CellKind::Float;
    case kBool: return CellKind::Boolean;
    case kBytea: return CellKind::Bytes;
    default: return CellKind::Text;
    }
}

// The field type a server column stands for, as SqlStatement::typeOfDeclared
// gives it for the same column declared on SQLite.
FieldType typeOfServerColumn(const PgPrepared::Column& column, int* size)
{
    *size = 0;
    switch (column.type) {
    case kInt2: case kInt4: case kInt8: case kOid: return FieldType::Integer;
    case kFloat4: case kFloat8: case kNumeric: return FieldType::Float;
    case kBool: return FieldType::Boolean;
    case kBytea: return FieldType::Blob;
    case kDate: return FieldType::Date;
    case kTime: return FieldType::Time;
    case kTimestamp: case kTimestampTz: return FieldType::DateTime;
    case kVarchar: case kBpchar:
        if (column.modifier > 4)
            *size = column.modifier - 4; // the modifier counts its own header
        return FieldType::String;
    default: return FieldType::String;
    }
}

QList<FieldDef> fieldsOf(const PgPrepared& prepared)
{
    QList<FieldDef> defs;
    for (const PgPrepared::Column& column : prepared.columns) {
        FieldDef def;
        def.name = column.name;
        def.type = typeOfServerColumn(column, &def.size);
        defs.append(def);
    }
    return defs;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// A bytea value in the server's text form ("\x" and hex digits).
QByteArray decodeBytes(const char* text, int length)
{
    if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
        QByteArray bytes((length - 2) / 2, Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(hexDigit(text[2 + 2 * i]) << 4 | hexDigit(text[3 + 2 * i]));
        return bytes;
    }
    size_t decoded = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &decoded);
    QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(decoded));
    PQfreemem(raw);
    return bytes;
}

QVariant readCell(const char* text, int length, CellKind kind, FieldType type, cellvalue::ColumnTexts& texts,
                  cellvalue::RowTexts& row)
{
    switch (kind) {
    case CellKind::Integer:
        return cellvalue::fromInteger(std::strtoll(text, nullptr, 10), type);
    case CellKind::Float:
        return cellvalue::fromFloat(std::strtod(text, nullptr), type);
    case CellKind::Boolean:
        return cellvalue::fromInteger(text[0] == 't' ? 1 : 0, type);
    case CellKind::Bytes:
        return cellvalue::fromBlob(decodeBytes(text, length), type);
    case CellKind::Text:
        break;
    }
    return cellvalue::fromText(texts.text(text, length, row), type);
}

// The values of one run, in the server's order ($1, $2...).
struct BoundValues
{
    std::vector<QByteArray> storage;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

BoundValues bindValues(const PgPrepared& prepared, const Params& params, const QString& owner)
{
    BoundValues bound;
    const size_t count = size_t(prepared.parameters.size());
    bound.storage.resize(count);
    bound.values.resize(count, nullptr);
    bound.lengths.resize(count, 0);
    bound.formats.resize(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const QString& name = prepared.parameters.at(qsizetype(i));
        const Param* p = params.find(name);
        if (!p || !p->hasValue())
            throw Error(dataText("Parameter \"%1\" of dataset \"%2\" has no value").arg(name, owner));
        const QVariant& v = p->value();
        QByteArray& text = bound.storage[i];
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            continue; // Null
        case QMetaType::Bool:
            text = v.toBool() ? "1" : "0"; // Booleans are stored as 0/1
            break;
        case QMetaType::Double: case QMetaType::Float:
            text = QByteArray::number(v.toDouble(), 'g', 17);
            break;
        case QMetaType::QByteArray:
            text = v.toByteArray();
            bound.formats[i] = 1; // binary: the bytes as they are
            break;
        default:
            if (v.isNull() && v.typeId() == QMetaType::QString)
                continue; // a typed Null (the dialect's Null date)
            text = v.toString().toUtf8();
            break;
        }
        bound.values[i] = text.constData();
        bound.lengths[i] = int(text.size());
    }
    return bound;
}

// A query that cannot write: SELECT, VALUES, TABLE or SHOW first (a WITH
// may hold an INSERT, and any statement may return rows).
bool onlyReads(const QString& statement)
{
    static const QRegularExpression kRead(
        QStringLiteral("^(?:\\s|--[^\\n]*|/\\*.*?\\*/|\\()*(?:select|values|table|show)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return kRead.match(statement).hasMatch();
}

} // namespace

// Runs one prepared statement; a clash with another workstation's
// transaction is tried once more when it ran on its own (no transaction of
// ours around it to have been rolled back).
static pg::Result runPrepared(const Connection& connection, const PgPrepared& prepared, const Params& params,
                              const QString& owner, const QString& statement)
{
    pg_conn* conn = connection.pgHandle();
    const BoundValues bound = bindValues(prepared, params, owner);
    for (int attempt = 0;; ++attempt) {
        pg::Result result = connection.execPrepared(prepared.name, int(bound.values.size()), bound.values.data(),
                                                    bound.lengths.data(), bound.formats.data());
        if (result.succeeded())
            return result;
        const QByteArray state = result.sqlState();
        if (attempt == 0 && pg::isSerializationFailure(state) && PQtransactionStatus(conn) == PQTRANS_IDLE)
            continue;
        throw DatabaseError::fromServer(conn, result.get(), connection.databaseName(), statement,
                                        QStringLiteral("Dataset \"%1\"").arg(owner));
    }
}

QStringList SqlStatement::serverStatements()
{
    if (!m_connection.pgHandle())
        throw Error(dataText("Dataset \"%1\" has no open connection").arg(m_owner));
    m_connection.ensureSession();
    return m_connection.pgStatements().statementsOf(m_sql); // a copy: preparing may trim the cache
}

std::shared_ptr<const PgPrepared> SqlStatement::prepareOnServer(const QString& statement)
{
    try {
        // a statement that fails to prepare fails the transaction it is in:
        // its BEGIN or SAVEPOINT must be there first, for the rollback
        if (!m_connection.pgStatements().isPrepared(statement))
            m_connection.sendHeldControl();
        return m_connection.pgStatements().prepare(m_connection.pgHandle(), statement, m_connection.answerWait());
    } catch (const ServerSilentError&) {
        throw; // the caller tells a silent server apart
    } catch (const DatabaseError& e) {
        throw e.in(QStringLiteral("Dataset \"%1\"").arg(m_owner));
    } catch (const Error& e) {
        throw Error(dataText("Dataset \"%1\": %2").arg(m_owner, e.message()));
    }
}

void SqlStatement::fetchFromServer(const Params& params, RowStore& store, const ColumnBinder& binder)
{
    const QString statement = [&] {
        const QStringList statements = serverStatements();
        if (statements.isEmpty())
            throw Error(dataText("Dataset \"%1\": the statement returns no rows\n%2").arg(m_owner, m_sql));
        return statements.first();
    }();
    pg_conn* conn = m_connection.pgHandle();
    std::shared_ptr<const PgPrepared> prepared;
    std::optional<pg::Result> result;
    // a list's query may wait for an earlier statement's answer (ReadScope)
    std::optional<pg::ReadScope> reading;
    if (onlyReads(statement))
        reading.emplace();
    // A read runs again once on a new session when the server dropped the
    // session under it (a restart): nothing was written, nothing is lost.
    // Inside a transaction the lost session took the transaction with it.
    for (int attempt = 0; !result; ++attempt) {
        try {
            prepared = prepareOnServer(statement);
            if (prepared->columns.empty()) // checked before running: a command must not run from Open
                throw Error(dataText("Dataset \"%1\": the statement returns no rows\n%2").arg(m_owner, m_sql));
            m_connection.setReturnedIdentity(std::nullopt);
            result.emplace(runPrepared(m_connection, *prepared, params, m_owner, statement));
        } catch (const ServerSilentError&) {
            throw;
        } catch (const Error&) {
            if (attempt > 0 || PQstatus(conn) == CONNECTION_OK || m_connection.inTransaction())
                throw;
            m_connection.ensureSession(); // throws when a transaction of ours was open
        }
    }

    const QList<FieldDef> defs = fieldsOf(*prepared);
    std::vector<CellKind> kinds;
    for (const PgPrepared::Column& column : prepared->columns)
        kinds.push_back(kindOf(column.type));
    const std::vector<ColumnTarget> targets = binder(defs);

    pg_result* rows = result->get();
    const int rowCount = PQntuples(rows);
    const int columns = int(kinds.size());
    store.reserve(store.count() + rowCount);
    std::vector<cellvalue::ColumnTexts> texts(static_cast<size_t>(columns));
    cellvalue::RowTexts rowTexts;
    // whether each cell of the row holds a value, asked once as the row is measured
    std::vector<char> read(static_cast<size_t>(columns));
    for (int r = 0; r < rowCount; ++r) {
        QVariant* cells = store.appendRow();
        qsizetype rowBytes = 0;
        for (int c = 0; c < columns; ++c) {
            read[size_t(c)] = targets[size_t(c)].field >= 0 && !PQgetisnull(rows, r, c);
            if (read[size_t(c)] && kinds[size_t(c)] == CellKind::Text)
                if (const int length = PQgetlength(rows, r, c); texts[size_t(c)].inRowBuffer(length))
                    rowBytes += length + 1;
        }
        rowTexts.beginRow(rowBytes);
        for (int c = 0; c < columns; ++c) {
            const ColumnTarget& t = targets[size_t(c)];
            if (!read[size_t(c)])
                continue;
            cells[t.field] = readCell(PQgetvalue(rows, r, c), PQgetlength(rows, r, c), kinds[size_t(c)], t.type,
                                      texts[size_t(c)], rowTexts);
        }
        rowTexts.endRow();
    }
}

std::unique_ptr<pg::EarlyStatement> SqlStatement::sendEarly(const Params& params)
{
    if (!m_connection.pgHandle() || !m_connection.isOpen())
        return nullptr;
    try {
        const QStringList statements = serverStatements();
        if (statements.size() != 1 || !onlyReads(statements.first()))
            return nullptr;
        const pg::ReadScope reading;
        const std::shared_ptr<const PgPrepared> prepared = prepareOnServer(statements.first());
        if (prepared->columns.empty())
            return nullptr;
        const BoundValues bound = bindValues(*prepared, params, m_owner);
        return pg::EarlyStatement::sendPrepared(m_connection.pgHandle(), prepared->name, int(bound.values.size()),
                                                bound.values.data(), bound.lengths.data(), bound.formats.data(),
                                                m_connection.answerWait());
    } catch (const ServerSilentError&) {
        throw; // the user gave up on the server: the open must not wait for it again
    } catch (const Error&) {
        return nullptr; // the fetch runs it and says what went wrong
    }
}

ChangedRows SqlStatement::executeOnServer(const Params& params)
{
    const QStringList statements = serverStatements();
    ChangedRows changed;
    for (const QString& statement : statements) {
        const std::shared_ptr<const PgPrepared> prepared = prepareOnServer(statement);
        m_connection.setReturnedIdentity(std::nullopt);
        if (prepared->columns.empty() && m_connection.inStatementBatch()) {
            const BoundValues bound = bindValues(*prepared, params, m_owner);
            pg_conn* conn = m_connection.pgHandle();
            // its failure is thrown where the batch is awaited, as runPrepared would throw it
            auto raise = [conn, database = m_connection.databaseName(), statement, owner = m_owner](pg_result* failed) {
                throw DatabaseError::fromServer(conn, failed, database, statement, QStringLiteral("Dataset \"%1\"").arg(owner));
            };
            if (std::shared_ptr<pg::BatchedRows> later =
                    m_connection.sendBatched(prepared->name, int(bound.values.size()), bound.values.data(),
                                             bound.lengths.data(), bound.formats.data(), std::move(raise))) {
                changed.addLater(m_connection, std::move(later));
                continue;
            }
        }
        const pg::Result result = runPrepared(m_connection, *prepared, params, m_owner, statement);
        changed.add(std::strtoll(PQcmdTuples(result.get()), nullptr, 10));
        // INSERT ... RETURNING id: the identity the writer reads next
        if (PQntuples(result.get()) == 1 && PQnfields(result.get()) == 1 && !PQgetisnull(result.get(), 0, 0)
            && qstrncmp(PQcmdStatus(result.get()), "INSERT", 6) == 0)
            m_connection.setReturnedIdentity(std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10));
    }
    return changed;
}

QList<FieldDef> SqlStatement::describeOnServer()
{
    const QStringList statements = serverStatements();
    if (statements.isEmpty())
        throw Error(dataText("Dataset \"%1\": the statement returns no rows\n%2").arg(m_owner, m_sql));
    const std::shared_ptr<const PgPrepared> prepared = prepareOnServer(statements.first());
    if (prepared->columns.empty())
        throw Error(dataText("Dataset \"%1\": the statement returns no rows\n%2").arg(m_owner, m_sql));
    return fieldsOf(*prepared);
}

} // namespace vcrm
