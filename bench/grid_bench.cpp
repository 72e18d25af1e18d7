// The grid's performance figures over 100,000 rows: sorting by one text
// column, and grouping by one column with a Sum footer, each against
// std::stable_sort of the same values (goal: within 1.5x), and the first
// paint of a grid over an open dataset (goal: under 100 ms, no work per row
// at open). Simple mode over 1,000,000 rows in an SQLite file: the first page
// against a raw sqlite3 count and first page (goal: 1.5x, resident memory
// growth under 50 MB), and a walk to the end and back against a raw keyset
// walk (goal: 2x). The ratios come from alternating rounds of both sides in
// this one process (Alternating.h); the Google Benchmark lines are absolute
// times for reference.
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataGridModel.h"

#include "Alternating.h"
#include "RawSqliteRow.h"
#include "RecordingReporter.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vcrm;

namespace {

// Row count shared by the fill loop and columnValues, so the grid and the std::stable_sort
// baseline work on equally many values.
constexpr int kRows = 100000;

// The one dataset behind the 100,000-row benchmarks. The first caller fills it and later calls
// return the same object, so a caller that times something has to make sure the fill has already
// happened.
MemTable& table()
{
    // Only the pointer is static. The MemTable itself is never deleted, so no destructor of it
    // runs at exit, after the QApplication of main is gone.
    static MemTable* t = [] {
        auto* m = new MemTable;
        m->createDataSet({{"id", FieldType::Integer}, {"Name", FieldType::String}, {"City", FieldType::String},
                          {"Amount", FieldType::Float}});
        // Switched off for the whole fill and on again at line end of the loop, so the 100,000
        // append and post pairs run with controls disabled.
        m->disableControls();
        // The number in the name is a permutation of 0 to 99,999, because 7919 shares no factor
        // with 100,000: i = 1 gives "Company 7919 Ltd", i = 3 gives "company 23757 Ltd". The
        // largest product, 99,999 * 7919, is about 792 million and still fits an int.
        for (int i = 0; i < kRows; ++i) {
            m->append();
            m->field(0).setAsInteger(i + 1);
            // scrambled, mixed case, so the sort has real work
            m->field(1).setAsString(QStringLiteral("%1ompany %2 Ltd").arg(i % 3 ? 'C' : 'c').arg((i * 7919) % kRows));
            // Each tenth row keeps its City unset, so 10,000 rows have no city. The other 90,000
            // share 450 different texts, 200 rows each, which gives the sort many ties and the
            // grouping large groups.
            if (i % 10)
                m->field(2).setAsString(QStringLiteral("City %1").arg((i * 31) % 500));
            // Amounts run from 0 to 499.5 in steps of 0.5 and repeat every 1000 rows, so the Sum
            // over the full table is 24,975,000.
            m->field(3).setAsFloat((i % 1000) * 0.5);
            m->post();
        }
        m->enableControls();
        return m;
    }();
    return *t;
}

// Gives one field of all rows as texts, in row order and unsorted. The baselines sort these, so
// they start from the same values in the same order as the grid's dataset.
std::vector<QString> columnValues(int field)
{
    std::vector<QString> values;
    values.reserve(kRows);
    for (int r = 0; r < kRows; ++r)
        values.push_back(table().storedValue(r, field).toString());
    return values;
}

// The columns stand in the order of the dataset's fields, so position 1 is Name, 2 is City and 3
// is Amount. The benchmarks rely on this when they write cols[2] or ask for footerValue(3).
std::vector<GridColumn> columns()
{
    std::vector<GridColumn> result;
    for (const char* name : {"id", "Name", "City", "Amount"}) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(name);
        result.push_back(c);
    }
    return result;
}

// Sorts a fresh copy in each iteration. Without it the second iteration would get values that are
// already in order and measure an easier job.
void stableSortBaseline(benchmark::State& state, int field)
{
    const std::vector<QString> values = columnValues(field);
    for (auto _ : state) {
        state.PauseTiming();
        // Copied while the clock is paused. QString shares its text, so this copies handles and
        // leaves the characters where they are.
        std::vector<QString> copy = values;
        state.ResumeTiming();
        // QString's operator< compares code units, so case counts here: "Company 5 Ltd" comes
        // before "company 1 Ltd".
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_StableSortNames(benchmark::State& state)
{
    stableSortBaseline(state, 1);
}
BENCHMARK(BM_StableSortNames)->Unit(benchmark::kMillisecond);

void BM_StableSortCities(benchmark::State& state)
{
    stableSortBaseline(state, 2);
}
BENCHMARK(BM_StableSortCities)->Unit(benchmark::kMillisecond);

void BM_GridSortByName(benchmark::State& state)
{
    // The model and its columns are set up once outside the loop, so an iteration holds just
    // applySorting and one lookup.
    DataGridModel model;
    model.setDataSet(&table());
    auto cols = columns();
    cols[1].sortOrder = GridSortOrder::Ascending;
    cols[1].sortIndex = 0;
    model.setColumns(cols);
    for (auto _ : state) {
        model.applySorting(); // keys read, rows sorted, view laid out
        benchmark::DoNotOptimize(model.sourceRow(model.index(0, 0)));
    }
}
BENCHMARK(BM_GridSortByName)->Unit(benchmark::kMillisecond);

void BM_GridGroupByCityWithSum(benchmark::State& state)
{
    DataGridModel model;
    model.setDataSet(&table());
    auto cols = columns();
    // City is both the grouping column and a sorted one, and Amount carries the footer, so one
    // applySorting call covers the sort, the groups and the total.
    cols[2].groupIndex = 0;
    cols[2].sortOrder = GridSortOrder::Ascending;
    cols[3].footerSummary = SummaryKind::Sum;
    model.setColumns(cols);
    for (auto _ : state) {
        model.applySorting(); // sort, group index and a fresh Sum
        // Reading the footer and the row count puts both results inside the measured time and
        // keeps the compiler from dropping them.
        benchmark::DoNotOptimize(model.footerValue(3));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_GridGroupByCityWithSum)->Unit(benchmark::kMillisecond);

void BM_GridFirstPaint(benchmark::State& state)
{
    // Makes sure the shared dataset is filled before the loop starts, otherwise the first
    // iteration would pay for 100,000 appended rows.
    table();
    for (auto _ : state) {
        // The grid is built and destroyed in each iteration, so the figure covers construction,
        // columns, attaching the dataset and the paint, not the paint alone.
        DataGrid grid;
        grid.setColumns(columns());
        grid.setDataSet(&table());
        grid.resize(800, 600);
        const QPixmap shot = grid.grab(); // lays the view out and paints it
        benchmark::DoNotOptimize(shot.cacheKey());
    }
}
BENCHMARK(BM_GridFirstPaint)->Unit(benchmark::kMillisecond);

// --- alternating comparisons

void compareSortAndGroup()
{
    // Both lists have to live until the comparisons below are over, since the callbacks made from
    // them keep references and no copies.
    const std::vector<QString> names = columnValues(1), cities = columnValues(2);
    std::vector<QString> copy;
    // Makes the preparation callback for one list. It refills copy when the baseline is due and
    // does nothing when the grid is. The argument must be a named list that outlives the callback;
    // a temporary would leave a dangling reference.
    const auto baselineOf = [&copy](const std::vector<QString>& values) {
        return [&copy, &values](bool ours) {
            if (!ours)
                copy = values; // the copy is not timed
        };
    };
    // Sorts whatever copy holds at the moment, so the same callback serves the names and the
    // cities. It depends on the preparation callback having refilled copy, or it would sort a list
    // that is already in order.
    const auto sortCopy = [&copy] {
        std::stable_sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    };
    DataGridModel sorted;
    sorted.setDataSet(&table());
    auto cols = columns();
    cols[1].sortOrder = GridSortOrder::Ascending;
    cols[1].sortIndex = 0;
    sorted.setColumns(cols);
    vcrm::bench::compareAlternating(
        "Grid sort by one text column over 100,000 rows", 15,
        [&sorted] { sorted.applySorting(); benchmark::DoNotOptimize(sorted.sourceRow(sorted.index(0, 0))); },
        sortCopy, "std::stable_sort", 1.5, baselineOf(names));
    DataGridModel grouped;
    grouped.setDataSet(&table());
    // Starts again from plain columns, so the sort on Name from the first comparison does not
    // carry over into the grouping.
    cols = columns();
    cols[2].groupIndex = 0;
    cols[2].sortOrder = GridSortOrder::Ascending;
    cols[3].footerSummary = SummaryKind::Sum;
    grouped.setColumns(cols);
    vcrm::bench::compareAlternating(
        "Grid group by one column with a Sum footer", 15,
        [&grouped] {
            grouped.applySorting();
            benchmark::DoNotOptimize(grouped.footerValue(3));
        },
        sortCopy, "std::stable_sort", 1.5, baselineOf(cities));
}

// --- simple mode over a large file

constexpr int kBigRows = 1000000;
// The raw statements below write the same number out as "limit 200" and have to change with it, or
// the two sides would read pages of different size. At 200 rows a page, 1,000,000 rows make 5000
// pages.
constexpr int kPage = 200;
// Has no "order by" of its own; the key column is named in setPartialLoad. The raw statements
// select the same four columns, so both sides fetch equally wide rows.
const char kBigSelect[] = "select id, Name, City, Amount from big";

// A temporary SQLite file with two connections to it, one for SqlQuery and one for the raw loops.
// Members are destroyed in reverse order, so connection is gone before dir removes the folder, and
// raw is closed earlier still, in the destructor body.
struct BigDb
{
    QTemporaryDir dir;
    QString file;
    Connection connection;
    sqlite3* raw = nullptr;

    BigDb()
    {
        file = dir.filePath(QStringLiteral("big.db"));
        connection.open(Connection::sqliteConnectionString(file), OpenMode::CreateIfMissing);
        connection.execute(QStringLiteral("CREATE TABLE big (id INTEGER PRIMARY KEY, Name TEXT(40), City TEXT(40), "
                                          "Amount REAL)"));
        // Counts x from 1 up to and including 1,000,000, as the last step starts from 999,999. Row
        // 1 is 'Company 1', 'City 1', 0.5. The ids have no gaps, which the walk below uses for its
        // start values. Being a single statement, it writes all rows in one transaction.
        connection.execute(QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
            "INSERT INTO big SELECT x, 'Company ' || x, 'City ' || (x % 500), x * 0.5 FROM n")
                               .arg(kBigRows));
        // Opened after the table is filled, and read-only because the baseline just selects.
        // SQLite expects the file name in UTF-8.
        sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    }
    ~BigDb() { sqlite3_close(raw); }
};

using RawRows = std::vector<std::vector<QVariant>>;

// Runs a statement with an optional integer bound at ?1 and keeps its rows as
// QVariants, the least any reader has to do.
void rawRows(sqlite3* db, const char* sql, qlonglong bound, bool bind, RawRows& out)
{
    // Rows are appended to out, which is not cleared first, so two calls with the same list add
    // up.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    // Bound only on request, for statements that have a ?1; both calls in this program pass false.
    if (bind)
        sqlite3_bind_int64(stmt, 1, bound);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out.push_back(bench::rawSqliteRow(stmt, columns));
    sqlite3_finalize(stmt);
}

// The second number in statm is the resident size in pages, so it is multiplied by the page size:
// 25,600 pages of 4096 bytes are 100 MB. Gives 0 when the file cannot be opened or has too few
// parts.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void compareSimpleMode()
{
    BigDb big;
    // Connection, page size with key column, and statement are all set before open(), which is the
    // call that starts reading.
    const auto openPartial = [&big](SqlQuery& q) {
        q.setConnection(&big.connection);
        q.setPartialLoad(kPage, QStringLiteral("id"));
        q.setSql(QString::fromLatin1(kBigSelect));
        q.open();
    };
    // the first page: the count and the rows a grid shows first, as texts
    vcrm::bench::compareAlternating(
        "Simple mode, first page of 1,000,000 rows (count and 200 rows)", 9,
        [&] {
            // A new query and model in each run, so no run finds the count or the page already
            // loaded. The model is declared after the query and therefore destroyed first, while
            // its dataset still exists.
            SqlQuery q;
            openPartial(q);
            DataGridModel model;
            model.setColumns(columns());
            model.setDataSet(&q);
            // Reads 40 rows of 4 columns, 160 cells, all inside the first page of 200 rows.
            for (int r = 0; r < 40; ++r)
                for (int c = 0; c < 4; ++c)
                    benchmark::DoNotOptimize(model.index(r, c).data());
        },
        [&] {
            // Collects 201 rows in the end: the one with the count, then the 200 of the page.
            RawRows rows;
            rawRows(big.raw, "select count(*) from big", 0, false, rows);
            rawRows(big.raw, "select id, Name, City, Amount from big order by id limit 200", 0, false, rows);
            benchmark::DoNotOptimize(rows.data());
        },
        "raw sqlite3 count and first page", 1.5);

    // painted, with the memory it takes
    {
        // Taken before the query opens, so the growth covers the open query, the grid and the
        // picture, all still alive when it is printed. The clock starts later, after open and
        // set-up, and covers grab() alone.
        const double before = residentMb();
        SqlQuery q;
        openPartial(q);
        DataGrid grid;
        grid.setColumns(columns());
        grid.setDataSet(&q);
        grid.resize(800, 600);
        const auto start = std::chrono::steady_clock::now();
        const QPixmap shot = grid.grab();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(shot.cacheKey());
        std::printf("Simple mode grid over 1,000,000 rows: first paint %.1f ms after open; resident memory growth "
                    "%.1f MB with the grid shown (goal < 50 MB)\n",
                    ms, residentMb() - before);
        std::printf("GRID_SIMPLE_MODE_MEMORY_MB: %.1f (goal <= 50)\n", residentMb() - before);
        // Output to a pipe or file is buffered in blocks; without the flush these figures would
        // not show until long after the slow walk below has begun.
        std::fflush(stdout);
    }

    // every row once to the end and back, one field read per row
    SqlQuery walked;
    vcrm::bench::compareAlternating(
        "Simple mode, to the end of 1,000,000 rows and back", 3,
        [&] {
            // Asks for each row by its index and leaves the paging to the query. The way back
            // starts with the row just read, so the last row is asked for twice.
            for (int r = 0; r < kBigRows; ++r)
                benchmark::DoNotOptimize(walked.storedValue(r, 1));
            for (int r = kBigRows - 1; r >= 0; --r)
                benchmark::DoNotOptimize(walked.storedValue(r, 1));
        },
        [&] {
            // each direction's statement prepared once and reset for every page
            sqlite3_stmt* after = nullptr;
            sqlite3_stmt* before = nullptr;
            // Continues from the last key seen, so SQLite seeks straight to the next page. An
            // offset would have to step over all earlier rows again for each page.
            sqlite3_prepare_v2(big.raw, "select id, Name, City, Amount from big where id > ?1 order by id limit 200",
                               -1, &after, nullptr);
            sqlite3_prepare_v2(big.raw,
                               "select id, Name, City, Amount from big where id < ?1 order by id desc limit 200", -1,
                               &before, nullptr);
            RawRows page;
            // Reads pages until one comes back empty. Forwards from 0 the first page is ids 1 to
            // 200, so edge becomes 200 and the next page starts at 201. Backwards from 1,000,001
            // it is 1,000,000 down to 999,801, and edge becomes 999,801.
            const auto walk = [&page](sqlite3_stmt* stmt, qlonglong from) {
                for (qlonglong edge = from;;) {
                    page.clear();
                    // A statement that has been stepped must be reset before a new value is bound;
                    // SQLite refuses the bind otherwise and the same page would come again.
                    sqlite3_reset(stmt);
                    sqlite3_bind_int64(stmt, 1, edge);
                    while (sqlite3_step(stmt) == SQLITE_ROW)
                        page.push_back(bench::rawSqliteRow(stmt, 4));
                    // 1,000,000 divides evenly by 200, so the last page with rows is a full one
                    // and it takes one more, empty page to see the end.
                    if (page.empty())
                        return;
                    // The last row is the furthest in either direction, since the backward
                    // statement sorts descending. That lets one loop serve both.
                    edge = page.back()[0].toLongLong();
                }
            };
            walk(after, 0);
            walk(before, kBigRows + 1);
            sqlite3_finalize(after);
            sqlite3_finalize(before);
        },
        "raw sqlite3 keyset walk", 2.0,
        [&](bool ours) {
            if (ours) { // a fresh open each time: only the first page in memory
                walked.close();
                openPartial(walked);
            }
        });
    std::printf("Pages read for one walk: %d of %d rows each, at most 8 in memory\n", walked.pageReads(), kPage);
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication is built, because Qt chooses its platform plugin there. A value
    // from the environment wins, so the program can also be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    vcrm::bench::sameAllocatorForBoth();
    table(); // built before timing
    benchmark::Initialize(&argc, argv);
    vcrm::bench::RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ms = [&reporter](const char* name) { return reporter.perIteration(name, benchmark::kMillisecond); };
    // Prints a line only if both benchmarks have a positive time, which also keeps the division
    // from meeting a zero.
    const auto ratio = [&ms](const char* name, const char* baseline, const char* what) {
        const double a = ms(name), b = ms(baseline);
        if (a > 0 && b > 0)
            std::printf("%s: %.1f ms, std::stable_sort %.1f ms; ratio %.2f\n", what, a, b, a / b);
    };
    ratio("BM_GridSortByName", "BM_StableSortNames", "Sort by one text column over 100,000 rows (separate runs)");
    ratio("BM_GridGroupByCityWithSum", "BM_StableSortCities", "Group by one column with a Sum footer (separate runs)");
    if (const double paint = ms("BM_GridFirstPaint"); paint > 0)
        std::printf("First paint of a grid over an open 100,000-row dataset: %.1f ms (goal < 100 ms)\n"
                    "GRID_FIRST_PAINT_MS: %.1f (goal <= 100)\n", paint, paint);
    // The comparisons do not go through Google Benchmark's runner, so a benchmark filter on the
    // command line has no effect on them.
    compareSortAndGroup();
    compareSimpleMode();
    benchmark::Shutdown();
    return 0;
}
