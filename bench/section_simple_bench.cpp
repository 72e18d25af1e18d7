// A real section over a large table in simple mode: the change-log section
// (the section frame with its record list, details page and parts) over
// 1,000,000 change-log rows in an SQLite file, opened in simple mode to the
// first painted grid, against a raw sqlite3 keyset fetch of the same
// statement (its row count and its first page; goal: at most 1.5x), and the
// resident memory the opened section takes (goal: under 50 MB). Then a
// header click (the server sorts and the first page is read again) against
// the raw sorted first page (no goal; printed for reference). Ours and the
// raw side alternate in one process (Alternating.h).
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "shell/changelog/TfmChangeLog.h"
#include "shell/changelog/TfmChangeLogData.h"
#include "framework/TfmSectionData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include "Alternating.h"
#include "RawSqliteRow.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace vcrm;

namespace {

constexpr int kRows = 1000000;
constexpr int kAdmin = 5;

struct BenchDb
{
    QTemporaryDir dir;
    TdmConnection connection;
    TdmAdmin admin;

    BenchDb()
    {
        Connection& c = connection.ADOConnection();
        c.open(Connection::sqliteConnectionString(file()), OpenMode::CreateIfMissing);
        SchemaInstaller::install(c);
        c.execute(QStringLiteral("begin"));
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (5, 'Admin', 1, 1), "
                                 "(6, 'Clerk', 0, 1)"));
        c.execute(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into cm_ChangeLog (id, DateDone, Contact_id, TableName, Action_id, Subj_id, Description) "
            "select i, '2026-01-01 10:00:00', 5 + i % 2, 'cm_Table' || (i % 40), "
            "(select min(id) from cm_ChangeLogAction), i % 5000, '[Name], [Code] of record ' || i from n")
                      .arg(kRows));
        c.execute(QStringLiteral("commit"));
        c.execute(QStringLiteral("analyze"));
        Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
        dmConnection = &connection;
        dmAdmin = &admin;
        InitSections();
        CurrentUserID = kAdmin;
        CurrentUserIsAdmin = true;
    }

    QString file() const { return dir.filePath(QStringLiteral("bench.db")); }
};

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The change-log section in a shown window, opened in simple mode.
struct Section
{
    QWidget window;
    std::unique_ptr<TfmChangeLog> frame;

    Section()
    {
        new QVBoxLayout(&window);
        window.resize(1200, 800);
        window.show();
    }

    // The previous frame goes before the clock starts: opening a section
    // does not include closing another one.
    void close() { frame.reset(); }

    void open()
    {
        frame.reset();
        frame = std::make_unique<TfmChangeLog>(&window, QStringLiteral("Bench\\ChangeLog"), kChangeLogSection);
        window.layout()->addWidget(frame.get());
        frame->Initialize();
        grid().setSimpleMode(true);
        frame->Activate();
        frame->show();
        paint();
    }

    DataGrid& grid() const { return frame->LogData().GetGrid(); }
    ClientDataSet& data() const { return frame->LogData().GetDataSet(); }

    void paint()
    {
        const QPixmap picture = frame->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    }

    // What a header click does in simple mode with a key field: the column
    // sorted, the rows read again in its order by the server.
    void clickHeader(const QString& field)
    {
        grid().sortByColumn(grid().columnOfField(field), GridSortOrder::Ascending);
        paint();
    }
};

// The raw side: one statement prepared, stepped into values, finalized.
void rawFetch(sqlite3* db, const QString& sql, const Params& params, std::vector<std::vector<QVariant>>& rows)
{
    auto result = bench::rawSqliteRows(db, sql.toUtf8(), params);
    rows.insert(rows.end(), std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::sameAllocatorForBoth();
    static BenchDb db; // built once, before anything is timed
    benchmark::Initialize(&argc, argv);

    Section section;
    const double before = residentMb();
    const auto start = std::chrono::steady_clock::now();
    section.open();
    const double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double growth = residentMb() - before;
    SqlQuery& query = section.frame->LogData().GetQuery();
    std::printf("Change-log section over %d rows in simple mode: %d records listed, %d page(s) read, "
                "first paint %.1f ms after the frame was made\n",
                kRows, section.data().recordCount(), section.data().pageReads(), firstMs);
    std::printf("Simple-mode section, resident memory growth with the section shown: %.1f MB (goal < 50 MB)\n",
                growth);
    std::printf("SIMPLE_SECTION_MEMORY_MB: %.1f (goal <= 50)\n", growth);
    std::fflush(stdout);

    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.file().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    registerSqliteFunctions(raw);
    const SqlDialect dialect;
    const QString sql = query.sql();
    const Params params = query.params();
    const QString countSql = dialect.countRows(sql);
    const QString firstPage = dialect.keysetPage(sql, QStringLiteral("id"), SqlDialect::KeysetPage::First, 200);

    vcrm::bench::compareAlternating(
        "Simple-mode section over 1,000,000 rows, open to the first painted grid", 7, [&section] { section.open(); },
        [&] {
            std::vector<std::vector<QVariant>> rows;
            rawFetch(raw, countSql, params, rows);
            rawFetch(raw, firstPage, params, rows);
            benchmark::DoNotOptimize(rows.data());
        },
        "raw sqlite3 keyset fetch (count and first page)", 1.5, [&section](bool ours) {
            if (ours)
                section.close();
        });

    // a header click: the server sorts, the first page is read again
    const QString sortedPage = dialect.sortedPage(sql, {{QStringLiteral("TableName"), false}}, QStringLiteral("id"),
                                                  SqlDialect::KeysetPage::First, 200);
    vcrm::bench::compareAlternating(
        "Simple-mode section, header click sorting 1,000,000 rows on the server", 5,
        [&section] { section.clickHeader(QStringLiteral("TableName")); },
        [&] {
            std::vector<std::vector<QVariant>> rows;
            rawFetch(raw, countSql, params, rows);
            rawFetch(raw, sortedPage, params, rows);
            benchmark::DoNotOptimize(rows.data());
        },
        "raw sqlite3 count and sorted first page", 0,
        [&section](bool ours) {
            if (ours) // every click starts from the unsorted list
                section.grid().sortByColumn(section.grid().columnOfField(QStringLiteral("TableName")),
                                            GridSortOrder::None);
        });
    std::printf("After the header click: %d records, %d page(s) read, still simple: %s\n",
                section.data().recordCount(), section.data().pageReads(), section.grid().isSimpleMode() ? "yes" : "no");
    sqlite3_close(raw);
    benchmark::Shutdown();
    return 0;
}
