// The record writer's performance figures: SaveRecord of an insert with ten
// written fields and the change log on, against a plain prepared INSERT of
// the same row plus a plain INSERT of the log row in one transaction (goal:
// at most 1.5x the time), once with the file on disk and once on a RAM disk,
// and on a private PostgreSQL server against the same plain prepared
// statements over libpq. The same for an edit of nine fields, the writer's
// check that the row still holds what was read included, against a plain
// prepared UPDATE by id plus the log row.
// Ours and the plain statements alternate round by round in this one process
// (Alternating.h), on every place alike.
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/WriterSession.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Alternating.h"
#include "PgBenchServer.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vcrm;

namespace {

constexpr int kWrittenFields = 10;

// The program's schema with a table of ten mixed columns, in a folder made
// from `folderTemplate` or on the server; makeCurrent() puts it on dmConnection.
struct BenchDb
{
    QTemporaryDir dir;
    TdmConnection connection;
    TdmModify modify;
    TfrmChangeLogOptions options;

    explicit BenchDb(const QString& folderTemplate, const QString& serverConnection = QString())
        : dir(folderTemplate)
    {
        Connection& c = connection.ADOConnection();
        if (serverConnection.isEmpty())
            c.open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("bench.db"))), OpenMode::CreateIfMissing);
        else
            c.open(serverConnection);
        SchemaInstaller::install(c);
        const QString table = QStringLiteral("CREATE TABLE cm_Bench (id INTEGER PRIMARY KEY AUTOINCREMENT, i1 INTEGER, "
                                             "i2 INTEGER, i3 INTEGER, r1 REAL, r2 REAL, t1 TEXT(40), t2 TEXT(40), "
                                             "t3 TEXT(100), t4 TEXT, d1 TEXT)");
        QStringList references;
        c.execute(c.dialect().isServer() ? SchemaInstaller::serverText(table, c.dialect(), references) : table);
        makeCurrent();
        options.OpenLists();
    }

    void makeCurrent()
    {
        dmConnection = &connection;
        dmModify = &modify;
        frmChangeLogOptions = &options;
    }
};

void useWriterSession()
{
    SetWriterSessionSource([] {
        TWriterSession session;
        session.CurrentUserID = 1;
        session.ChangeLogEnabled = true;
        session.ChangeLogOtherTables = true;
        return session;
    });
}

void fillRow(DataSet& data, qint64 n)
{
    data.fieldByName(QStringLiteral("i1")).setValue(n);
    data.fieldByName(QStringLiteral("i2")).setValue(n % 7);
    data.fieldByName(QStringLiteral("i3")).setValue(n * 3);
    data.fieldByName(QStringLiteral("r1")).setValue(n * 0.5);
    data.fieldByName(QStringLiteral("r2")).setValue(1.25);
    data.fieldByName(QStringLiteral("t1")).setValue(QStringLiteral("Name %1").arg(n));
    data.fieldByName(QStringLiteral("t2")).setValue(QStringLiteral("Company"));
    data.fieldByName(QStringLiteral("t3")).setValue(QStringLiteral("someone%1@example.com").arg(n));
    data.fieldByName(QStringLiteral("t4")).setValue(QStringLiteral("a note"));
    data.fieldByName(QStringLiteral("d1")).setValue(QStringLiteral("2024-01-01 10:00:00"));
}

// Our side: SaveRecord through a client dataset's BeforePost, `rows` new
// records a call.
class OursWriter
{
public:
    explicit OursWriter(BenchDb* db)
        : m_db(db)
        , m_query(&db->connection.ADOConnection())
    {
        db->makeCurrent();
        m_query.setSql(QStringLiteral("select * from cm_Bench where 0 = 1"));
        m_data.setProvider(&m_query);
        m_data.setBeforePost([](DataSet& d) { dmModify->SaveRecord(QStringLiteral("cm_Bench"), d); });
        m_data.open();
        int marked = 0;
        for (int i = 0; i < m_data.fieldCount(); ++i) {
            if (m_data.field(i).fieldName() != QLatin1String("id")) {
                m_data.field(i).setTag(kWrittenFieldTag);
                ++marked;
            }
        }
        if (marked != kWrittenFields) {
            std::fprintf(stderr, "the bench table must have ten written columns\n");
            std::exit(1);
        }
    }

    void run(int rows)
    {
        m_db->makeCurrent();
        for (int i = 0; i < rows; ++i) {
            m_data.append();
            fillRow(m_data, ++m_n);
            m_data.post();
        }
    }

private:
    BenchDb* m_db;
    SqlQuery m_query;
    ClientDataSet m_data;
    qint64 m_n = 0;
};

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The change-log row the file's baselines write beside their own statement.
constexpr char kRawLogSql[] = "INSERT INTO cm_ChangeLog (DateDone, Contact_id, TableName, Action_id, Subj_id, "
                              "Description) VALUES (now(), ?, ?, ?, ?, ?)";

void writeRawLog(sqlite3* h, sqlite3_stmt* log, int action, qint64 id, const QByteArray& description)
{
    sqlite3_bind_int64(log, 1, 1);
    sqlite3_bind_text(log, 2, "cm_Bench", -1, SQLITE_STATIC);
    sqlite3_bind_int64(log, 3, action);
    sqlite3_bind_int64(log, 4, id);
    // read by the step below, while the caller's text still lives
    sqlite3_bind_text(log, 5, description.constData(), int(description.size()), SQLITE_STATIC);
    check(h, sqlite3_step(log));
    sqlite3_reset(log);
}

// The file's baseline: the same two inserts as prepared statements, in one
// transaction a row.
class RawSqliteWriter
{
public:
    explicit RawSqliteWriter(BenchDb* db)
        : m_h(db->connection.ADOConnection().handle())
    {
        check(m_h, sqlite3_prepare_v2(m_h, "INSERT INTO cm_Bench (i1, i2, i3, r1, r2, t1, t2, t3, t4, d1) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &m_insert, nullptr));
        check(m_h, sqlite3_prepare_v2(m_h, kRawLogSql, -1, &m_log, nullptr));
    }
    ~RawSqliteWriter()
    {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_log);
    }

    void run(int rows)
    {
        static const QByteArray description("[i1], [i2], [i3], [r1], [r2], [t1], [t2], [t3], [t4], [d1]");
        for (int i = 0; i < rows; ++i) {
            const qint64 n = ++m_n;
            check(m_h, sqlite3_exec(m_h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
            const QByteArray name = QStringLiteral("Name %1").arg(n).toUtf8();
            const QByteArray mail = QStringLiteral("someone%1@example.com").arg(n).toUtf8();
            sqlite3_bind_int64(m_insert, 1, n);
            sqlite3_bind_int64(m_insert, 2, n % 7);
            sqlite3_bind_int64(m_insert, 3, n * 3);
            sqlite3_bind_double(m_insert, 4, n * 0.5);
            sqlite3_bind_double(m_insert, 5, 1.25);
            sqlite3_bind_text(m_insert, 6, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_insert, 7, "Company", -1, SQLITE_STATIC);
            sqlite3_bind_text(m_insert, 8, mail.constData(), int(mail.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_insert, 9, "a note", -1, SQLITE_STATIC);
            sqlite3_bind_text(m_insert, 10, "2024-01-01 10:00:00", -1, SQLITE_STATIC);
            check(m_h, sqlite3_step(m_insert));
            sqlite3_reset(m_insert);
            writeRawLog(m_h, m_log, ChangeLogActionInsert, sqlite3_last_insert_rowid(m_h), description);
            check(m_h, sqlite3_exec(m_h, "COMMIT", nullptr, nullptr, nullptr));
        }
    }

private:
    sqlite3* m_h;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_log = nullptr;
    qint64 m_n = 1000000000; // apart from our rows
};

// The server's baseline on a session of its own: the same two inserts as
// prepared statements with text parameters, the identity returned by the
// first, in one transaction a row.
// A raw statement's result; a failure ends the benchmark.
PGresult* ok(PGresult* r)
{
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
        std::exit(1);
    }
    return r;
}

// The change-log row the server's baselines write beside their own
// statement, prepared as "log" on their session.
void prepareRawServerLog(PGconn* c)
{
    PQclear(ok(PQprepare(c, "log", "INSERT INTO cm_ChangeLog (DateDone, Contact_id, TableName, Action_id, "
                                   "Subj_id, Description) VALUES (to_char(localtimestamp(0), "
                                   "'YYYY-MM-DD HH24:MI:SS'), $1, $2, $3, $4, $5)", 0, nullptr)));
}

void writeRawServerLog(PGconn* c, const QByteArray& action, const QByteArray& id, const QByteArray& description)
{
    const char* params[] = {"1", "cm_Bench", action.constData(), id.constData(), description.constData()};
    PQclear(ok(PQexecPrepared(c, "log", 5, params, nullptr, nullptr, 0)));
}

class RawServerWriter
{
public:
    explicit RawServerWriter(const bench::PgBenchServer& server)
        : m_conn(PQconnectdb(server.libpqConnInfo().constData()))
    {
        PQclear(ok(PQprepare(m_conn, "ins", "INSERT INTO cm_Bench (i1, i2, i3, r1, r2, t1, t2, t3, t4, d1) "
                                            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id", 0, nullptr)));
        prepareRawServerLog(m_conn);
    }
    ~RawServerWriter() { PQfinish(m_conn); }

    void run(int rows)
    {
        static const QByteArray description("[i1], [i2], [i3], [r1], [r2], [t1], [t2], [t3], [t4], [d1]");
        const QByteArray action = QByteArray::number(ChangeLogActionInsert);
        for (int i = 0; i < rows; ++i) {
            const qint64 n = ++m_n;
            PQclear(ok(PQexec(m_conn, "BEGIN")));
            const QByteArray values[] = {QByteArray::number(n), QByteArray::number(n % 7), QByteArray::number(n * 3),
                                         QByteArray::number(n * 0.5, 'g', 17), "1.25",
                                         QStringLiteral("Name %1").arg(n).toUtf8(), "Company",
                                         QStringLiteral("someone%1@example.com").arg(n).toUtf8(), "a note",
                                         "2024-01-01 10:00:00"};
            const char* params[10];
            for (int p = 0; p < 10; ++p)
                params[p] = values[p].constData();
            PGresult* inserted = ok(PQexecPrepared(m_conn, "ins", 10, params, nullptr, nullptr, 0));
            const QByteArray id(PQntuples(inserted) > 0 ? PQgetvalue(inserted, 0, 0) : "0");
            PQclear(inserted);
            writeRawServerLog(m_conn, action, id, description);
            PQclear(ok(PQexec(m_conn, "COMMIT")));
        }
    }

private:
    PGconn* m_conn;
    qint64 m_n = 1000000000;
};

// The edit figure: SaveRecord of an edit that changes nine of the ten
// written fields, with its check that the row still holds what was read,
// against a plain prepared UPDATE of the nine columns by id plus the log row
// in one transaction. Each side edits rows of its own, round after round.
constexpr int kEditedRows = 400;

void fillEdit(DataSet& data, qint64 n)
{
    data.fieldByName(QStringLiteral("i1")).setValue(n);
    data.fieldByName(QStringLiteral("i2")).setValue(n % 7);
    data.fieldByName(QStringLiteral("i3")).setValue(n * 3);
    data.fieldByName(QStringLiteral("r1")).setValue(n * 0.5);
    data.fieldByName(QStringLiteral("r2")).setValue(n * 0.25);
    data.fieldByName(QStringLiteral("t1")).setValue(QStringLiteral("Name %1").arg(n));
    data.fieldByName(QStringLiteral("t3")).setValue(QStringLiteral("someone%1@example.com").arg(n));
    data.fieldByName(QStringLiteral("t4")).setValue(QStringLiteral("note %1").arg(n));
    data.fieldByName(QStringLiteral("d1")).setValue(QStringLiteral("2024-01-%1 10:00:00").arg(n % 28 + 1, 2, 10, QLatin1Char('0')));
}

// Adds the rows a side edits, marked in t2.
void addEditedRows(BenchDb* db, const QString& mark)
{
    Connection& c = db->connection.ADOConnection();
    for (int i = 0; i < kEditedRows; ++i)
        c.execute(QStringLiteral("INSERT INTO cm_Bench (i1, t2) VALUES (%1, '%2')").arg(i).arg(mark));
}

class OursEditor
{
public:
    explicit OursEditor(BenchDb* db)
        : m_db(db)
        , m_query(&db->connection.ADOConnection())
    {
        db->makeCurrent();
        addEditedRows(db, QStringLiteral("ours"));
        m_query.setSql(QStringLiteral("select * from cm_Bench where t2 = 'ours' order by id"));
        m_data.setProvider(&m_query);
        m_data.setBeforePost([](DataSet& d) { dmModify->SaveRecord(QStringLiteral("cm_Bench"), d); });
        m_data.open();
        for (int i = 0; i < m_data.fieldCount(); ++i) {
            if (m_data.field(i).fieldName() != QLatin1String("id"))
                m_data.field(i).setTag(kWrittenFieldTag);
        }
    }

    void run(int rows)
    {
        m_db->makeCurrent();
        for (int i = 0; i < rows; ++i) {
            // round after round over the side's rows
            if (m_data.recNo() >= m_data.recordCount())
                m_data.first();
            else
                m_data.next();
            m_data.edit();
            fillEdit(m_data, ++m_n);
            m_data.post();
        }
    }

private:
    BenchDb* m_db;
    SqlQuery m_query;
    ClientDataSet m_data;
    qint64 m_n = 0;
};

std::vector<qint64> editedIds(Connection& c, const char* mark)
{
    SqlQuery q(&c);
    q.setSql(QStringLiteral("select id from cm_Bench where t2 = '%1' order by id").arg(QLatin1String(mark)));
    q.open();
    std::vector<qint64> ids;
    for (q.first(); !q.eof(); q.next())
        ids.push_back(q.field(0).asInteger());
    return ids;
}

// The log row's text of an edit as the writer makes it: every changed
// column with its new value, so that both sides store the same log row.
QByteArray editDescription(qint64 n, const QByteArray& name, const QByteArray& mail, const QByteArray& note,
                           const QByteArray& date)
{
    const auto line = [](const char* column, const QByteArray& value) -> QByteArray {
        return QByteArray(column) + " (" + column + ") = " + value + "\r\n";
    };
    return line("i1", QByteArray::number(n)) + line("i2", QByteArray::number(n % 7)) + line("i3", QByteArray::number(n * 3))
           + line("r1", QByteArray::number(n * 0.5)) + line("r2", QByteArray::number(n * 0.25)) + line("t1", name)
           + line("t3", mail) + line("t4", note) + line("d1", date);
}

const char* const kRawUpdate = "UPDATE cm_Bench SET i1 = ?, i2 = ?, i3 = ?, r1 = ?, r2 = ?, t1 = ?, t3 = ?, t4 = ?, d1 = ? "
                               "WHERE id = ?";

class RawSqliteEditor
{
public:
    explicit RawSqliteEditor(BenchDb* db)
        : m_h(db->connection.ADOConnection().handle())
    {
        addEditedRows(db, QStringLiteral("raw"));
        m_ids = editedIds(db->connection.ADOConnection(), "raw");
        check(m_h, sqlite3_prepare_v2(m_h, kRawUpdate, -1, &m_update, nullptr));
        check(m_h, sqlite3_prepare_v2(m_h, kRawLogSql, -1, &m_log, nullptr));
    }
    ~RawSqliteEditor()
    {
        sqlite3_finalize(m_update);
        sqlite3_finalize(m_log);
    }

    void run(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            const qint64 n = ++m_n;
            const qint64 id = m_ids[size_t(n) % m_ids.size()];
            check(m_h, sqlite3_exec(m_h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
            const QByteArray name = QStringLiteral("Name %1").arg(n).toUtf8();
            const QByteArray mail = QStringLiteral("someone%1@example.com").arg(n).toUtf8();
            const QByteArray note = QStringLiteral("note %1").arg(n).toUtf8();
            const QByteArray date = QStringLiteral("2024-01-%1 10:00:00").arg(n % 28 + 1, 2, 10, QLatin1Char('0')).toUtf8();
            sqlite3_bind_int64(m_update, 1, n);
            sqlite3_bind_int64(m_update, 2, n % 7);
            sqlite3_bind_int64(m_update, 3, n * 3);
            sqlite3_bind_double(m_update, 4, n * 0.5);
            sqlite3_bind_double(m_update, 5, n * 0.25);
            sqlite3_bind_text(m_update, 6, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_update, 7, mail.constData(), int(mail.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_update, 8, note.constData(), int(note.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(m_update, 9, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_update, 10, id);
            check(m_h, sqlite3_step(m_update));
            sqlite3_reset(m_update);
            const QByteArray description = editDescription(n, name, mail, note, date);
            writeRawLog(m_h, m_log, ChangeLogActionUpdate, id, description);
            check(m_h, sqlite3_exec(m_h, "COMMIT", nullptr, nullptr, nullptr));
        }
    }

private:
    sqlite3* m_h;
    sqlite3_stmt* m_update = nullptr;
    sqlite3_stmt* m_log = nullptr;
    std::vector<qint64> m_ids;
    qint64 m_n = 0;
};

class RawServerEditor
{
public:
    RawServerEditor(BenchDb* db, const bench::PgBenchServer& server)
        : m_conn(PQconnectdb(server.libpqConnInfo().constData()))
    {
        addEditedRows(db, QStringLiteral("raw"));
        m_ids = editedIds(db->connection.ADOConnection(), "raw");
        PQclear(ok(PQprepare(m_conn, "upd", "UPDATE cm_Bench SET i1 = $1, i2 = $2, i3 = $3, r1 = $4, r2 = $5, t1 = $6, "
                                            "t3 = $7, t4 = $8, d1 = $9 WHERE id = $10", 0, nullptr)));
        prepareRawServerLog(m_conn);
    }
    ~RawServerEditor() { PQfinish(m_conn); }

    void run(int rows)
    {
        const QByteArray action = QByteArray::number(ChangeLogActionUpdate);
        for (int i = 0; i < rows; ++i) {
            const qint64 n = ++m_n;
            const QByteArray id = QByteArray::number(m_ids[size_t(n) % m_ids.size()]);
            PQclear(ok(PQexec(m_conn, "BEGIN")));
            const QByteArray name = QStringLiteral("Name %1").arg(n).toUtf8();
            const QByteArray values[] = {QByteArray::number(n), QByteArray::number(n % 7), QByteArray::number(n * 3),
                                         QByteArray::number(n * 0.5, 'g', 17), QByteArray::number(n * 0.25, 'g', 17),
                                         name, QStringLiteral("someone%1@example.com").arg(n).toUtf8(),
                                         QStringLiteral("note %1").arg(n).toUtf8(),
                                         QStringLiteral("2024-01-%1 10:00:00").arg(n % 28 + 1, 2, 10, QLatin1Char('0')).toUtf8(),
                                         id};
            const char* params[10];
            for (int p = 0; p < 10; ++p)
                params[p] = values[p].constData();
            PQclear(ok(PQexecPrepared(m_conn, "upd", 10, params, nullptr, nullptr, 0)));
            const QByteArray description = editDescription(n, values[5], values[6], values[7], values[8]);
            writeRawServerLog(m_conn, action, id, description);
            PQclear(ok(PQexec(m_conn, "COMMIT")));
        }
    }

private:
    PGconn* m_conn;
    std::vector<qint64> m_ids;
    qint64 m_n = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    useWriterSession();
    // Where the file lies decides what a commit costs: on a disk the sync
    // outweighs everything, on a RAM disk the statements' own cost shows.
    struct Place { const char* name; std::unique_ptr<BenchDb> db; int rowsPerRound; };
    bench::PgBenchServer server; // outlives the places
    std::vector<Place> places;
    places.push_back({"disk", std::make_unique<BenchDb>(QCoreApplication::applicationDirPath()
                                                        + QStringLiteral("/bench-XXXXXX")), 50});
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        places.push_back({"ramdisk", std::make_unique<BenchDb>(QStringLiteral("/dev/shm/vcrm-bench-XXXXXX")), 400});
    else
        std::printf("No RAM disk (/dev/shm) here: only the on-disk figure is measured\n");
    if (server.available())
        places.push_back({"postgresql", std::make_unique<BenchDb>(QDir::tempPath() + QStringLiteral("/vcrm-bench-XXXXXX"),
                                                                  server.connectionString()), 200});
    benchmark::Initialize(&argc, argv);
    // ours and the plain statements alternate round by round on each place,
    // so both meet the same disk, cache and server state
    for (const Place& place : places) {
        BenchDb* db = place.db.get();
        OursWriter ours(db);
        std::unique_ptr<RawSqliteWriter> rawFile;
        std::unique_ptr<RawServerWriter> rawServer;
        if (db->connection.ADOConnection().dialect().isServer())
            rawServer = std::make_unique<RawServerWriter>(server);
        else
            rawFile = std::make_unique<RawSqliteWriter>(db);
        const int rows = place.rowsPerRound;
        // ours against the raw statements, alternating, per row
        const auto measure = [&](const char* kind, const char* baseline, const std::function<void()>& oursRun,
                                 const std::function<void()>& rawRun) {
            const std::string what = std::string(kind) + " (" + place.name + "), " + std::to_string(rows) + " rows a round";
            const vcrm::bench::Comparison c =
                vcrm::bench::compareAlternating(what.c_str(), 9, oursRun, rawRun, baseline, 1.5);
            std::printf("%s (%s): SaveRecord %.1f us, %s %.1f us a row; ratio %.2f (goal <= 1.5)\n", kind, place.name,
                        c.oursMs * 1000 / rows, baseline, c.baselineMs * 1000 / rows, c.ratio());
            std::fflush(stdout);
        };
        measure("Insert with change log", "plain prepared inserts", [&ours, rows] { ours.run(rows); }, [&] {
            if (rawServer)
                rawServer->run(rows);
            else
                rawFile->run(rows);
        });

        // edits, the check that the row is unchanged since it was read included
        OursEditor oursEdit(db);
        std::unique_ptr<RawSqliteEditor> rawFileEdit;
        std::unique_ptr<RawServerEditor> rawServerEdit;
        if (rawServer)
            rawServerEdit = std::make_unique<RawServerEditor>(db, server);
        else
            rawFileEdit = std::make_unique<RawSqliteEditor>(db);
        measure("Edit with change check and log", "plain prepared updates", [&oursEdit, rows] { oursEdit.run(rows); },
                [&] {
                    if (rawServerEdit)
                        rawServerEdit->run(rows);
                    else
                        rawFileEdit->run(rows);
                });
    }
    benchmark::Shutdown();
    return 0;
}
