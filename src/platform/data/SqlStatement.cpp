/*
 * Prepares SQL text through the connection's statement cache, binds parameters by name and steps
 * through the results, copying rows into a RowStore or counting changes. This path is for SQLite;
 * with a server connection m_db stays null, and fetch, describe and execute hand over to their
 * server counterparts. Each run goes through prepareNext, bind, stepping and finalize in that
 * order. The text may hold several statements, with m_offset marking where the next begins:
 * execute runs them in turn, while fetch and describe take the first.
 */
#include "platform/data/SqlStatement.h"

#include "platform/data/CellValue.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataText.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/data/RowStore.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/StatementCache.h"
#include "platform/util/Error.h"

#include <QAnyStringView>
#include <QUtf8StringView>

#include <sqlite3.h>

namespace vcrm {

namespace {

sqlite3* nativeHandle(const Connection& connection, const QString& owner)
{
    sqlite3* native = connection.handle(); // nullptr while closed
    if (!native)
        throw Error(dataText("Dataset \"%1\" has no open connection").arg(owner));
    return native;
}

// A column's text; with `texts`, shared down the column or put in the row's buffer.
QString columnText(sqlite3_stmt* stmt, int c, cellvalue::ColumnTexts* texts, cellvalue::RowTexts* row)
{
    // The text is asked for before its length: fetching it may convert the value to UTF-8, and the
    // byte count has to be that of the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
    const int length = sqlite3_column_bytes(stmt, c);
    return texts && row ? texts->text(text, length, *row) : QString::fromUtf8(text, length);
}

// Reads one value in the storage form of the field's type.
QVariant readCell(sqlite3_stmt* stmt, int c, FieldType type, cellvalue::ColumnTexts* texts = nullptr,
                  cellvalue::RowTexts* row = nullptr)
{
    // SQLite types each value, not each column, so the stored kind picks the accessor for every
    // cell and the field's type only steers the conversion. A NULL ends in the default branch as
    // an invalid QVariant.
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return cellvalue::fromInteger(sqlite3_column_int64(stmt, c), type);
    case SQLITE_FLOAT:
        return cellvalue::fromFloat(sqlite3_column_double(stmt, c), type);
    case SQLITE_TEXT:
        return cellvalue::fromText(columnText(stmt, c, texts, row), type);
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
        // QByteArray copies the bytes; SQLite's pointer is good only until the next step.
        return cellvalue::fromBlob(QByteArray(data, sqlite3_column_bytes(stmt, c)), type);
    }
    default:
        return QVariant();
    }
}

// Never returns Boolean, which lets fetch use that type as its mark for "no value yet". A NULL
// counts as String.
FieldType typeOfValue(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::String;
    }
}

// The columns of a prepared statement; with `hasRow` (stepped onto its first
// row) an expression's column takes the type of its first value.
QList<FieldDef> columnDefs(sqlite3_stmt* stmt, bool hasRow)
{
    const int columns = sqlite3_column_count(stmt);
    QList<FieldDef> defs;
    defs.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        FieldDef def;
        def.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        // Null for an expression such as COUNT(*), which has no declared type. Without a row to
        // look at, its def keeps the default type.
        const char* declared = sqlite3_column_decltype(stmt, c);
        if (declared)
            def.type = SqlStatement::typeOfDeclared(QByteArray(declared), &def.size);
        else if (hasRow) // an expression: its first value tells
            def.type = typeOfValue(sqlite3_column_type(stmt, c));
        defs.append(def);
    }
    return defs;
}

} // namespace

SqlStatement::SqlStatement(const Connection& connection, const QString& sql, const QString& owner)
    : m_connection(connection)
    , m_sql(sql)
    , m_owner(owner)
{
    // Leaves m_db null, which is how the other methods recognise a server connection.
    if (connection.pgHandle())
        return; // the server's statements are prepared when they run
    m_db = nativeHandle(connection, owner);
    m_cache = &connection.statements();
    // Kept as UTF-8 because m_offset counts bytes of this text, not characters of m_sql.
    m_text = sql.toUtf8();
}

SqlStatement::~SqlStatement()
{
    // Also gives the statement back when bind or a step has thrown.
    finalize();
}

// The statement returns to the cache instead of being destroyed. Clearing m_stmt makes a second
// call do nothing, so the destructor may follow an explicit finalize.
void SqlStatement::finalize()
{
    if (m_stmt) {
        m_cache->release(m_stmt);
        m_stmt = nullptr;
    }
}

// Always throws, so code after a call to it can count on the checked step having succeeded.
void SqlStatement::fail(int code) const
{
    throw DatabaseError::fromSqlite(m_db, code, m_sql, QStringLiteral("Dataset \"%1\"").arg(m_owner));
}

// Releases the current statement and prepares the next one that has something to run; false means
// the text is used up. For "A; B" the first call leaves m_offset at 2, just past the semicolon,
// and the second prepares B from there.
bool SqlStatement::prepareNext()
{
    finalize();
    while (m_offset < m_text.size()) {
        int tail = 0;
        const int rc = m_cache->acquire(m_db, m_text, m_offset, &m_stmt, &tail);
        if (rc != SQLITE_OK)
            fail(rc);
        m_offset = tail;
        if (m_stmt) // null for a text of blanks, comments or a lone ';'
            return true;
    }
    return false;
}

void SqlStatement::bind(const Params& params)
{
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(m_stmt, i);
        // The name comes with its prefix character, which is skipped; a bare "?" has no name and
        // is looked up as an empty one.
        const QUtf8StringView name = raw ? QUtf8StringView(raw + 1) : QUtf8StringView();
        // the engine numbers the names in the order they first appear, as
        // the parameter list does: try that position before searching
        const Param* p = i <= params.count()
                                 && QAnyStringView::compare(params.at(i - 1).name(), name, Qt::CaseInsensitive) == 0
                             ? &params.effective(i - 1)
                             : params.find(name.toString());
        // A parameter that was never given a value is an error, not a NULL; binding NULL takes a
        // value that is an invalid QVariant.
        if (!p || !p->hasValue())
            throw Error(dataText("Parameter \"%1\" of dataset \"%2\" has no value").arg(name.toString(), m_owner));
        const QVariant& v = p->value();
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(m_stmt, i);
            break;
        case QMetaType::Bool:
            rc = sqlite3_bind_int(m_stmt, i, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::Long: case QMetaType::ULong:
            rc = sqlite3_bind_int64(m_stmt, i, v.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, as the local array is gone
            // before the statement is stepped. The text below needs the same.
            rc = sqlite3_bind_blob64(m_stmt, i, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, i, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

// Maps a declared type to a field type by looking for fragments, the first match winning, so the
// order of the tests matters: DATETIME would also pass the DATE test, TIMESTAMP the TIME test and
// LONGTEXT the TEXT test. VARCHAR(40) gives String with size 40. An unknown type is a String.
FieldType SqlStatement::typeOfDeclared(const QByteArray& declared, int* size)
{
    const QByteArray t = declared.toUpper();
    if (size) {
        *size = 0;
        const int open = t.indexOf('(');
        const int close = t.indexOf(')', open);
        // Without parentheses the size stays 0. It also does for DECIMAL(10,2), because "10,2" is
        // not one integer.
        if (open > 0 && close > open)
            *size = t.mid(open + 1, close - open - 1).trimmed().toInt();
    }
    if (t.contains("DATETIME") || t.contains("TIMESTAMP"))
        return FieldType::DateTime;
    if (t.startsWith("DATE"))
        return FieldType::Date;
    if (t.startsWith("TIME"))
        return FieldType::Time;
    if (t.contains("BOOL"))
        return FieldType::Boolean;
    if (t.contains("INT"))
        return FieldType::Integer;
    if (t.contains("MEMO") || t.contains("CLOB") || t.contains("LONGTEXT"))
        return FieldType::Memo;
    if (t.contains("CHAR") || t.contains("TEXT"))
        return FieldType::String;
    if (t.contains("BLOB") || t.contains("BINARY") || t.contains("IMAGE"))
        return FieldType::Blob;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM")
        || t.contains("DEC") || t.contains("MONEY") || t.contains("CURRENCY"))
        return FieldType::Float;
    return FieldType::String;
}

// One target per result column, in column order. A negative field means the column is not stored;
// a field made from its column, not declared beforehand, may still have its type changed by fetch.
std::vector<ColumnTarget> SqlStatement::targets(const DataSet& dataSet, const std::vector<int>& fieldOfColumn)
{
    std::vector<ColumnTarget> result;
    result.reserve(fieldOfColumn.size());
    for (int f : fieldOfColumn)
        result.push_back({f, f >= 0 ? dataSet.field(f).dataType() : FieldType::String, !dataSet.isDeclaredField(f)});
    return result;
}

void SqlStatement::fetch(const Params& params, RowStore& store, const ColumnBinder& binder,
                         const ColumnRetyper& retype)
{
    if (!m_db)
        return fetchFromServer(params, store, binder);
    if (!prepareNext())
        throw Error(dataText("Dataset \"%1\": the statement returns no rows\n%2").arg(m_owner, m_sql));
    const int columns = sqlite3_column_count(m_stmt);
    if (columns == 0) // checked before running: a command must not run from Open
        throw Error(dataText("Dataset \"%1\": the statement returns no rows\n%2").arg(m_owner, m_sql));
    bind(params);
    // The first step comes before the columns are described, so that a computed column can take
    // its type from the first value. The loop below then begins with this row already at hand.
    int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc);

    const QList<FieldDef> defs = columnDefs(m_stmt, rc == SQLITE_ROW);
    // Must run before a row is filled: the targets tell which cell each column goes to.
    std::vector<ColumnTarget> targets = binder(defs);
    // computed columns: the widest type their values have shown so far
    std::vector<int> computed;
    std::vector<FieldType> seen;
    for (int c = 0; c < columns; ++c) {
        // Only expressions whose field was made from the column are tracked; a declared field
        // keeps the type it was declared with.
        if (!sqlite3_column_decltype(m_stmt, c) && targets[size_t(c)].field >= 0 && targets[size_t(c)].madeFromColumn) {
            computed.push_back(c);
            seen.push_back(rc == SQLITE_ROW && sqlite3_column_type(m_stmt, c) != SQLITE_NULL
                               ? targets[size_t(c)].type
                               : FieldType::Boolean); // Boolean here: no value yet
        }
    }

    std::vector<cellvalue::ColumnTexts> texts(static_cast<size_t>(columns));
    cellvalue::RowTexts rowTexts;
    while (rc == SQLITE_ROW) {
        QVariant* cells = store.appendRow();
        qsizetype rowBytes = 0;
        // A first pass adds up the space for the texts that will share the row's buffer, since
        // beginRow wants the total before any is read. Two such texts of 3 and 5 bytes make 4 + 6
        // = 10.
        for (int c = 0; c < columns; ++c) {
            if (targets[size_t(c)].field >= 0 && sqlite3_column_type(m_stmt, c) == SQLITE_TEXT)
                if (const int length = sqlite3_column_bytes(m_stmt, c); texts[size_t(c)].inRowBuffer(length))
                    rowBytes += length + 1;
        }
        rowTexts.beginRow(rowBytes);
        for (int c = 0; c < columns; ++c) {
            const ColumnTarget& t = targets[size_t(c)];
            // A column without a field is skipped.
            if (t.field >= 0)
                cells[t.field] = readCell(m_stmt, c, t.type, &texts[size_t(c)], &rowTexts);
        }
        for (size_t i = 0; i < computed.size(); ++i) {
            const int c = computed[i];
            // Still reliable after the cell was read, because readCell uses the accessor of the
            // value's own kind and so causes no type conversion.
            const int kind = sqlite3_column_type(m_stmt, c);
            if (kind == SQLITE_NULL)
                continue;
            const FieldType own = typeOfValue(kind);
            FieldType& widest = seen[i];
            // Values 1, 2.5 and 'x' take a column from Integer to Float to String. An integer
            // after a float leaves it Float, and String is never left again. A column that began
            // with NULLs simply takes the kind of its first real value.
            if (widest == FieldType::Boolean || (widest == FieldType::Integer && own == FieldType::Float))
                widest = own;
            else if (widest != own && !(widest == FieldType::Float && own == FieldType::Integer))
                widest = FieldType::String; // numbers mixed with text: text
            if (widest != targets[size_t(c)].type) {
                // from here on read in the new type; earlier rows are converted at the end
                targets[size_t(c)].type = widest;
                // The cell was read above in the old type, so it is read once more while the
                // statement still stands on this row.
                cells[targets[size_t(c)].field] = readCell(m_stmt, c, widest, &texts[size_t(c)], &rowTexts);
            }
        }
        rowTexts.endRow();
        rc = sqlite3_step(m_stmt);
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    // The statement is back in the cache before the callback starts changing fields.
    finalize();
    for (size_t i = 0; i < computed.size(); ++i) {
        const ColumnTarget& t = targets[size_t(computed[i])];
        // Compared with the type first described, not with targets, which has moved along with the
        // values. A column of NULLs, or an empty result, still shows Boolean here and keeps its
        // type. NULL first and integers later means a change from String to Integer.
        if (retype && seen[i] != FieldType::Boolean && seen[i] != defs[computed[i]].type)
            retype(t.field, seen[i]);
    }
}

QList<FieldDef> SqlStatement::describe()
{
    if (!m_db)
        return describeOnServer();
    // Nothing is bound or stepped, so no parameter needs a value and the statement does not run.
    if (!prepareNext() || sqlite3_column_count(m_stmt) == 0)
        throw Error(dataText("Dataset \"%1\": the statement returns no rows\n%2").arg(m_owner, m_sql));
    const QList<FieldDef> defs = columnDefs(m_stmt, false);
    finalize();
    return defs;
}

ChangedRows SqlStatement::execute(const Params& params)
{
    if (!m_db)
        return executeOnServer(params);
    qint64 changed = 0;
    // Each statement is prepared only after the one before it has run, so an INSERT may use a
    // table that an earlier CREATE TABLE in the same text has made. All get the same parameters,
    // each binding the names it uses.
    while (prepareNext()) {
        bind(params);
        // The running total only tells whether this statement changed anything; the number added
        // is its own count, which leaves out rows changed by triggers. An INSERT of 3 rows
        // followed by CREATE INDEX gives 3, not 6.
        const sqlite3_int64 before = sqlite3_total_changes64(m_db);
        int rc;
        // Rows a command returns are stepped over and dropped; the statement has to run to its end
        // to do all its work.
        while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            fail(rc);
        // sqlite3_changes keeps the count of an earlier statement after DDL
        if (sqlite3_total_changes64(m_db) != before)
            changed += sqlite3_changes64(m_db);
        finalize();
    }
    return changed;
}

} // namespace vcrm
