// The record writer's performance figure: SaveRecord of an insert with ten
// written fields and the change log on, against a plain prepared INSERT of
// the same row plus a plain INSERT of the log row in one transaction (goal:
// at most 1.5x the time), once with the file on disk and once on a RAM disk,
// and on a private PostgreSQL server against the same plain prepared
// statements over libpq.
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

#include "PgBenchServer.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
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

void BM_SaveRecordInsert(benchmark::State& state, BenchDb* db)
{
    db->makeCurrent();
    Connection& c = db->connection.ADOConnection();
    SqlQuery query(&c);
    query.setSql(QStringLiteral("select * from cm_Bench where 0 = 1"));
    ClientDataSet data;
    data.setProvider(&query);
    data.setBeforePost([](DataSet& d) { dmModify->SaveRecord(QStringLiteral("cm_Bench"), d); });
    data.open();
    int marked = 0;
    for (int i = 0; i < data.fieldCount(); ++i) {
        if (data.field(i).fieldName() != QLatin1String("id")) {
            data.field(i).setTag(kWrittenFieldTag);
            ++marked;
        }
    }
    if (marked != kWrittenFields)
        state.SkipWithError("the bench table must have ten written columns");
    qint64 n = 0;
    for (auto _ : state) {
        data.append();
        fillRow(data, ++n);
        data.post();
    }
}

void check(sqlite3* db, int rc, benchmark::State& state)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        state.SkipWithError(sqlite3_errmsg(db));
}

void BM_PlainPreparedInserts(benchmark::State& state, BenchDb* db)
{
    sqlite3* h = db->connection.ADOConnection().handle();
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* log = nullptr;
    check(h, sqlite3_prepare_v2(h, "INSERT INTO cm_Bench (i1, i2, i3, r1, r2, t1, t2, t3, t4, d1) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr), state);
    check(h, sqlite3_prepare_v2(h, "INSERT INTO cm_ChangeLog (DateDone, Contact_id, TableName, Action_id, Subj_id, "
                                   "Description) VALUES (now(), ?, ?, ?, ?, ?)", -1, &log, nullptr), state);
    const QByteArray description("[i1], [i2], [i3], [r1], [r2], [t1], [t2], [t3], [t4], [d1]");
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        check(h, sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), state);
        const QByteArray name = QStringLiteral("Name %1").arg(n).toUtf8();
        const QByteArray mail = QStringLiteral("someone%1@example.com").arg(n).toUtf8();
        sqlite3_bind_int64(insert, 1, n);
        sqlite3_bind_int64(insert, 2, n % 7);
        sqlite3_bind_int64(insert, 3, n * 3);
        sqlite3_bind_double(insert, 4, n * 0.5);
        sqlite3_bind_double(insert, 5, 1.25);
        sqlite3_bind_text(insert, 6, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, "Company", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 8, mail.constData(), int(mail.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 9, "a note", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 10, "2024-01-01 10:00:00", -1, SQLITE_STATIC);
        check(h, sqlite3_step(insert), state);
        sqlite3_reset(insert);
        sqlite3_bind_int64(log, 1, 1);
        sqlite3_bind_text(log, 2, "cm_Bench", -1, SQLITE_STATIC);
        sqlite3_bind_int64(log, 3, ChangeLogActionInsert);
        sqlite3_bind_int64(log, 4, sqlite3_last_insert_rowid(h));
        sqlite3_bind_text(log, 5, description.constData(), int(description.size()), SQLITE_STATIC);
        check(h, sqlite3_step(log), state);
        sqlite3_reset(log);
        check(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), state);
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(log);
}

// The server's baseline on a session of its own: the same two inserts as
// prepared statements with text parameters, the identity returned by the
// first, in one transaction.
void BM_PlainPreparedInsertsServer(benchmark::State& state, const bench::PgBenchServer* server)
{
    PGconn* conn = PQconnectdb(server->libpqConnInfo().constData());
    const auto ok = [&](PGresult* r) {
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            state.SkipWithError(PQresultErrorMessage(r));
        return r;
    };
    PQclear(ok(PQprepare(conn, "ins", "INSERT INTO cm_Bench (i1, i2, i3, r1, r2, t1, t2, t3, t4, d1) "
                                      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id", 0, nullptr)));
    PQclear(ok(PQprepare(conn, "log", "INSERT INTO cm_ChangeLog (DateDone, Contact_id, TableName, Action_id, Subj_id, "
                                      "Description) VALUES (to_char(localtimestamp(0), 'YYYY-MM-DD HH24:MI:SS'), "
                                      "$1, $2, $3, $4, $5)", 0, nullptr)));
    const QByteArray description("[i1], [i2], [i3], [r1], [r2], [t1], [t2], [t3], [t4], [d1]");
    const QByteArray action = QByteArray::number(ChangeLogActionInsert);
    qint64 n = 0;
    for (auto _ : state) {
        ++n;
        PQclear(ok(PQexec(conn, "BEGIN")));
        const QByteArray values[] = {QByteArray::number(n), QByteArray::number(n % 7), QByteArray::number(n * 3),
                                     QByteArray::number(n * 0.5, 'g', 17), "1.25", QStringLiteral("Name %1").arg(n).toUtf8(),
                                     "Company", QStringLiteral("someone%1@example.com").arg(n).toUtf8(), "a note",
                                     "2024-01-01 10:00:00"};
        const char* params[10];
        for (int i = 0; i < 10; ++i)
            params[i] = values[i].constData();
        PGresult* inserted = ok(PQexecPrepared(conn, "ins", 10, params, nullptr, nullptr, 0));
        const QByteArray id(PQntuples(inserted) > 0 ? PQgetvalue(inserted, 0, 0) : "0");
        PQclear(inserted);
        const char* logParams[] = {"1", "cm_Bench", action.constData(), id.constData(), description.constData()};
        PQclear(ok(PQexecPrepared(conn, "log", 5, logParams, nullptr, nullptr, 0)));
        PQclear(ok(PQexec(conn, "COMMIT")));
    }
    PQfinish(conn);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    useWriterSession();
    // Where the file lies decides what a commit costs: on a disk the sync
    // outweighs everything, on a RAM disk the statements' own cost shows.
    struct Place { const char* name; std::unique_ptr<BenchDb> db; };
    bench::PgBenchServer server; // outlives the places
    std::vector<Place> places;
    places.push_back({"disk", std::make_unique<BenchDb>(QCoreApplication::applicationDirPath()
                                                        + QStringLiteral("/bench-XXXXXX"))});
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        places.push_back({"ramdisk", std::make_unique<BenchDb>(QStringLiteral("/dev/shm/vcrm-bench-XXXXXX"))});
    else
        std::printf("No RAM disk (/dev/shm) here: only the on-disk figure is measured\n");
    if (server.available())
        places.push_back({"postgresql", std::make_unique<BenchDb>(QDir::tempPath() + QStringLiteral("/vcrm-bench-XXXXXX"),
                                                                  server.connectionString())});
    for (const Place& place : places) {
        BenchDb* db = place.db.get();
        if (db->connection.ADOConnection().dialect().isServer())
            benchmark::RegisterBenchmark((std::string("BM_PlainPreparedInserts/") + place.name).c_str(),
                                         BM_PlainPreparedInsertsServer, &server)->MinTime(2.0);
        else
            benchmark::RegisterBenchmark((std::string("BM_PlainPreparedInserts/") + place.name).c_str(),
                                         BM_PlainPreparedInserts, db)->MinTime(2.0);
        benchmark::RegisterBenchmark((std::string("BM_SaveRecordInsert/") + place.name).c_str(),
                                     BM_SaveRecordInsert, db)->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    vcrm::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Place& place : places) {
        const std::string suffix = std::string("/") + place.name + "/min_time:2.000";
        const double plain = reporter.perIteration("BM_PlainPreparedInserts" + suffix, benchmark::kMicrosecond);
        const double save = reporter.perIteration("BM_SaveRecordInsert" + suffix, benchmark::kMicrosecond);
        if (plain > 0 && save > 0)
            std::printf("Insert with change log (%s): SaveRecord %.1f us, plain prepared inserts %.1f us; "
                        "ratio %.2f (goal <= 1.5)\n",
                        place.name, save, plain, save / plain);
    }
    benchmark::Shutdown();
    return 0;
}
