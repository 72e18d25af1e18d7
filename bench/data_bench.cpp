// The data layer's performance figures: opening a client dataset of 100,000
// rows by 20 mixed columns against a plain sqlite3_step loop reading the same
// rows into vectors of QVariant (goal: at most 1.5x the time and 2x the
// memory per row), and Locate on an integer key (goal: under 5 ms). The same
// open on a private PostgreSQL server against a plain libpq loop (goal: at
// most 1.5x), printed beside the SQLite ratio.
//
// Each side of a separately timed open is warmed up before it is timed: the
// first read of a process faults in fresh pages for every row, for ours and
// the raw loop alike, and on a slow machine one such read outlasts the
// minimum time, so the figure would be that single cold read of whichever
// side happened to run first.
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "Alternating.h"
#include "PgBenchServer.h"
#include "RawPgRows.h"
#include "RawSqliteRow.h"
#include "RecordingReporter.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace vcrm;

namespace {

constexpr int kRows = 100000;
const char kSelect[] = "SELECT * FROM bench ORDER BY id";

struct BenchDb
{
    QTemporaryDir dir;
    QString file;
    Connection connection;

    BenchDb()
    {
        file = dir.filePath(QStringLiteral("bench.db"));
        connection.open(Connection::sqliteConnectionString(file), OpenMode::CreateIfMissing);
        QString columns = QStringLiteral("id INTEGER PRIMARY KEY");
        for (int i = 1; i <= 5; ++i) columns += QStringLiteral(", i%1 INTEGER").arg(i);
        for (int i = 1; i <= 4; ++i) columns += QStringLiteral(", r%1 REAL").arg(i);
        for (int i = 1; i <= 8; ++i) columns += QStringLiteral(", t%1 TEXT(40)").arg(i);
        columns += QStringLiteral(", d1 TEXT, d2 TEXT");
        connection.execute(QStringLiteral("CREATE TABLE bench (%1)").arg(columns));
        connection.execute(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
            "INSERT INTO bench SELECT x, x % 7, x * 3, x % 1000, x % 2, -x, x * 0.5, x / 3.0, 1.25, NULL, "
            "'Name ' || x, 'Company ' || (x % 500), 'Street ' || x || ' building', 'x', '', "
            "'someone' || x || '@example.com', CASE WHEN x % 3 = 0 THEN NULL ELSE 'note' END, "
            "printf('%08d', x), '2024-01-01 10:00:00', date('2000-01-01', '+' || (x % 9000) || ' days') FROM n")
                               .arg(kRows));
    }
};

BenchDb& db()
{
    static BenchDb instance;
    return instance;
}

using RawRows = std::vector<std::vector<QVariant>>;

// The baseline: what any reader of the file has to do at least.
RawRows readRaw(sqlite3* handle)
{
    RawRows rows;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, kSelect, -1, &stmt, nullptr);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back(bench::rawSqliteRow(stmt, columns));
    sqlite3_finalize(stmt);
    return rows;
}

sqlite3* rawHandle()
{
    static sqlite3* handle = [] {
        sqlite3* h = nullptr;
        sqlite3_open_v2(db().file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        return h;
    }();
    return handle;
}

struct Client
{
    SqlQuery provider{db().connection.isOpen() ? &db().connection : nullptr};
    ClientDataSet cd;
    Client()
    {
        provider.setSql(QString::fromLatin1(kSelect));
        cd.setProvider(&provider);
    }
};

void BM_RawSqliteLoop(benchmark::State& state)
{
    for (auto _ : state) {
        RawRows rows = readRaw(rawHandle());
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_RawSqliteLoop)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);

void BM_ClientDataSetOpen(benchmark::State& state)
{
    Client client;
    for (auto _ : state) {
        client.cd.close();
        client.cd.open();
        benchmark::DoNotOptimize(client.cd.recordCount());
    }
}
BENCHMARK(BM_ClientDataSetOpen)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);

void BM_LocateIntegerKey(benchmark::State& state)
{
    Client client;
    client.cd.open();
    qlonglong key = kRows; // the last row: a full scan
    for (auto _ : state) {
        client.cd.first();
        benchmark::DoNotOptimize(client.cd.locate(QStringLiteral("id"), key));
    }
}
BENCHMARK(BM_LocateIntegerKey)->Unit(benchmark::kMillisecond);

// The same table on the server, filled by the server itself.
struct ServerDb
{
    bench::PgBenchServer server;
    Connection connection;
    PGconn* raw = nullptr; // owned: the baseline's own session

    ServerDb()
    {
        if (!server.available())
            return;
        connection.open(server.connectionString());
        QString columns = QStringLiteral("id BIGINT PRIMARY KEY");
        for (int i = 1; i <= 5; ++i) columns += QStringLiteral(", i%1 BIGINT").arg(i);
        for (int i = 1; i <= 4; ++i) columns += QStringLiteral(", r%1 DOUBLE PRECISION").arg(i);
        for (int i = 1; i <= 8; ++i) columns += QStringLiteral(", t%1 VARCHAR(40)").arg(i);
        columns += QStringLiteral(", d1 TEXT, d2 TEXT");
        connection.execute(QStringLiteral("CREATE TABLE bench (%1)").arg(columns));
        connection.execute(QStringLiteral(
            "INSERT INTO bench SELECT x, x % 7, x * 3, x % 1000, x % 2, -x, x * 0.5, x / 3.0, 1.25, NULL, "
            "'Name ' || x, 'Company ' || (x % 500), 'Street ' || x || ' building', 'x', '', "
            "'someone' || x || '@example.com', CASE WHEN x % 3 = 0 THEN NULL ELSE 'note' END, "
            "to_char(x, 'FM00000000'), '2024-01-01 10:00:00', to_char(date '2000-01-01' + (x % 9000), 'YYYY-MM-DD') "
            "FROM generate_series(1, %1) AS x").arg(kRows));
        raw = PQconnectdb(server.libpqConnInfo().constData());
    }
    ~ServerDb() { PQfinish(raw); }
};

ServerDb& serverDb()
{
    static ServerDb instance;
    return instance;
}

// The server baseline: a prepared statement run once, every value read as
// text and converted to the QVariant of its column's type.
RawRows readRawServer(PGconn* conn)
{
    static const bool prepared = [conn] {
        PQclear(PQprepare(conn, "bench_select", kSelect, 0, nullptr));
        return true;
    }();
    (void)prepared;
    PGresult* result = PQexecPrepared(conn, "bench_select", 0, nullptr, nullptr, nullptr, 0);
    RawRows rows = bench::rawPgRows(result);
    PQclear(result);
    return rows;
}

void BM_RawLibpqLoop(benchmark::State& state)
{
    if (!serverDb().raw)
        return state.SkipWithError("no PostgreSQL server");
    for (auto _ : state) {
        RawRows rows = readRawServer(serverDb().raw);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_RawLibpqLoop)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);

void BM_ClientDataSetOpenServer(benchmark::State& state)
{
    if (!serverDb().connection.isOpen())
        return state.SkipWithError("no PostgreSQL server");
    SqlQuery provider(&serverDb().connection);
    provider.setSql(QString::fromLatin1(kSelect));
    ClientDataSet cd;
    cd.setProvider(&provider);
    for (auto _ : state) {
        cd.close();
        cd.open();
        benchmark::DoNotOptimize(cd.recordCount());
    }
}
BENCHMARK(BM_ClientDataSetOpenServer)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2.0);

// The name a separately timed open is reported under.
std::string timed(const char* benchmark)
{
    return std::string(benchmark) + "/min_time:2.000/min_warmup_time:0.500";
}

// Keeps each benchmark's real time per iteration for the ratios.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void printMemoryRatio()
{
    const size_t start = heapInUse();
    RawRows raw = readRaw(rawHandle());
    const size_t rawBytes = heapInUse() - start;
    raw = RawRows();
    const size_t start2 = heapInUse();
    auto client = std::make_unique<Client>();
    client->cd.open();
    const size_t cdBytes = heapInUse() - start2;
    std::printf("Memory per row: raw copy %.0f bytes, ClientDataSet %.0f bytes; ratio %.2f (goal <= 2.0)\n",
                double(rawBytes) / kRows, double(cdBytes) / kRows, double(cdBytes) / double(rawBytes));
    std::printf("DATASET_MEMORY_PER_ROW_RATIO: %.2f (goal <= 2)\n", double(cdBytes) / double(rawBytes));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    vcrm::bench::sameAllocatorForBoth(); // before the separately timed runs too
    db(); // build the file and the server's table before timing
    serverDb();
    benchmark::Initialize(&argc, argv);
    vcrm::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double raw = reporter.perIteration(timed("BM_RawSqliteLoop"), benchmark::kMillisecond);
    const double cds = reporter.perIteration(timed("BM_ClientDataSetOpen"), benchmark::kMillisecond);
    const double locate = reporter.perIteration("BM_LocateIntegerKey", benchmark::kMillisecond);
    if (raw > 0 && cds > 0)
        std::printf("Open time: ClientDataSet %.1f ms, raw sqlite3_step loop %.1f ms; ratio %.2f (goal <= 1.5)\n",
                    cds, raw, cds / raw);
    if (raw > 0 && cds > 0)
        std::printf("DATASET_OPEN_RATIO_SQLITE: %.2f (goal <= 1.5)\n", cds / raw);
    const double rawServer = reporter.perIteration(timed("BM_RawLibpqLoop"), benchmark::kMillisecond);
    const double cdsServer = reporter.perIteration(timed("BM_ClientDataSetOpenServer"), benchmark::kMillisecond);
    if (rawServer > 0 && cdsServer > 0)
        std::printf("Open time on PostgreSQL: ClientDataSet %.1f ms, raw libpq loop %.1f ms; ratio %.2f (goal <= 1.5)\n",
                    cdsServer, rawServer, cdsServer / rawServer);
    if (rawServer > 0 && cdsServer > 0)
        std::printf("DATASET_OPEN_RATIO_POSTGRESQL: %.2f (goal <= 1.5)\n", cdsServer / rawServer);
    if (locate >= 0)
        std::printf("Locate on an integer key over %d rows: %.2f ms (goal < 5 ms)\nLOCATE_INTEGER_KEY_MS: %.2f (goal <= 5)\n",
                    kRows, locate, locate);
    printMemoryRatio();
    {
        Client client;
        vcrm::bench::compareAlternating(
            "Open of 100,000 rows by 20 columns", 9,
            [&client] {
                client.cd.close();
                client.cd.open();
                benchmark::DoNotOptimize(client.cd.recordCount());
            },
            [] {
                RawRows rows = readRaw(rawHandle());
                benchmark::DoNotOptimize(rows.data());
            },
            "raw sqlite3_step loop", 1.5);
    }
    if (serverDb().raw) {
        SqlQuery provider(&serverDb().connection);
        provider.setSql(QString::fromLatin1(kSelect));
        ClientDataSet cd;
        cd.setProvider(&provider);
        vcrm::bench::compareAlternating(
            "Open of 100,000 rows by 20 columns on PostgreSQL", 9,
            [&cd] {
                cd.close();
                cd.open();
                benchmark::DoNotOptimize(cd.recordCount());
            },
            [] {
                RawRows rows = readRawServer(serverDb().raw);
                benchmark::DoNotOptimize(rows.data());
            },
            "raw libpq loop", 1.5);
    }
    benchmark::Shutdown();
    return 0;
}
