// A real section over a large table in its default opening: the change-log
// section (the section frame with its record list, details page and parts)
// over 1,000,000 change-log rows, on an SQLite file and on a PostgreSQL
// server. The list holds more rows than the large-list limit, so it opens in
// simple mode: measured to the first painted grid against the raw keyset
// fetch of the same statement (its row count and its first page; sqlite3 or
// libpq; goal: at most 1.5x), and the resident memory the opened section
// takes (goal: under 50 MB). Then, for reference: a header click (the server
// sorts, the first page is read again) against the raw sorted first page;
// the user's switch to advanced mode (every row read: the rows read whole in
// about a second decide the large-list limit); and the switch back to simple
// mode and the closing of the section, which must give the memory of the
// million rows back (goal: under 50 MB kept). Ours and the raw side
// alternate in one process (Alternating.h).
#include "Alternating.h"
#include "PgBenchServer.h"
#include "RawPgStatement.h"
#include "RawSqliteRow.h"

#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "shell/changelog/TfmChangeLog.h"
#include "shell/changelog/TfmChangeLogData.h"
#include "framework/TfmSectionData.h"
#include "framework/templates/SectionTemplateTools.h"
#include "framework/templates/TMessageStrip.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/SqlDialect.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/grid/DataGrid.h"
#include "platform/store/Registry.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace vcrm;

namespace {

constexpr int kRows = 1000000;
constexpr int kAdmin = 5;

struct BenchDb
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-changelog-XXXXXX")};
    TdmConnection connection;
    TdmAdmin admin;

    explicit BenchDb(const QString& server)
    {
        Connection& c = connection.ADOConnection();
        bench::openBenchDatabase(c, dir, server);
        SchemaInstaller::install(c);
        const bool pg = c.dialect().isServer();
        if (!pg)
            c.execute(QStringLiteral("begin"));
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (5, 'Admin', 1, 1), "
                                 "(6, 'Clerk', 0, 1)"));
        const QString with = pg ? QString()
                                : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                                 "where i < %1) ").arg(kRows);
        const QString from = pg ? QStringLiteral("generate_series(1, %1) as n(i)").arg(kRows) : QStringLiteral("n");
        c.execute(with + QStringLiteral(
            "insert into cm_ChangeLog (id, DateDone, Contact_id, TableName, Action_id, Subj_id, Description) "
            "select i, '2026-01-01 10:00:00', 5 + i % 2, 'cm_Table' || (i % 40), "
            "(select min(id) from cm_ChangeLogAction), i % 5000, '[Name], [Code] of record ' || i from %1").arg(from));
        if (!pg)
            c.execute(QStringLiteral("commit"));
        c.execute(QStringLiteral("analyze"));
        SchemaInstaller::moveIdentitiesPastRows(c);
        Registry::setDefaultFileName(dir.filePath(QStringLiteral("registry.ini")));
        dmConnection = &connection;
        dmAdmin = &admin;
        InitSections();
        CurrentUserID = kAdmin;
        CurrentUserIsAdmin = true;
    }

    ~BenchDb()
    {
        dmAdmin = nullptr;
        dmConnection = nullptr;
        Registry::setDefaultFileName(QString());
    }

    QString file() const { return dir.filePath(QStringLiteral("bench.db")); }
};

// What stays resident once the window has handled what the last step
// posted (a large list gives its freed memory back then, as it does for the
// user between two clicks).
double residentMb()
{
    QCoreApplication::processEvents();
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The change-log section in a shown window, opened as the user opens it.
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

    void clickMode()
    {
        frame->LogData().findChild<QToolButton*>(QStringLiteral("iMode"))->click();
        paint();
    }
};

// The raw side: count and a page through sqlite3 or libpq, every value converted.
std::function<void()> rawSide(sqlite3* lite, PGconn* pg, const QString& sql, const Params& params, const char* name)
{
    if (pg) {
        TSQLParamList list;
        for (int i = 0; i < params.count(); ++i)
            list.append({params.at(i).name(), params.at(i).value()});
        auto statement = std::make_shared<bench::RawPgStatement>(pg, sql, list, name);
        return [statement] {
            bench::RawRows rows = statement->run();
            benchmark::DoNotOptimize(rows.data());
        };
    }
    const QByteArray text = sql.toUtf8();
    return [lite, text, params] {
        auto rows = bench::rawSqliteRows(lite, text, params);
        benchmark::DoNotOptimize(rows.data());
    };
}

// A lookup box over a list of a million rows (as the task editor's company
// box over a million companies): the binding made and a value shown, against
// copying the rows into the box's items, which is what the box used to do.
void measureLookupBox(const char* engine, DataSet& rows)
{
    MemTable record;
    record.addField({QStringLiteral("Log_id"), FieldType::Integer});
    record.open();
    record.append();
    record.fieldByName(QStringLiteral("Log_id")).setValue(rows.recordCount() / 2);
    DataSource source;
    source.setDataSet(&record);
    const double before = residentMb();
    const auto start = std::chrono::steady_clock::now();
    double boundMs = 0;
    double boundMb = 0;
    {
        QComboBox box;
        new LookupComboBoxBinding(&box, &source, QStringLiteral("Log_id"), &rows, QStringLiteral("id"),
                                  QStringLiteral("TableName"));
        box.show();
        benchmark::DoNotOptimize(box.sizeHint());
        boundMs = msSince(start);
        boundMb = residentMb() - before;
        if (box.count() != rows.recordCount() || box.currentIndex() < 0) {
            std::fprintf(stderr, "the lookup box lists %d of %d rows, current %d\n", box.count(), rows.recordCount(),
                         box.currentIndex());
            std::exit(1);
        }
    }
    const double copyBefore = residentMb();
    const auto copyStart = std::chrono::steady_clock::now();
    double copiedMs = 0;
    double copiedMb = 0;
    {
        QComboBox box;
        const Field& key = rows.fieldByName(QStringLiteral("id"));
        const Field& list = rows.fieldByName(QStringLiteral("TableName"));
        for (int row = 0; row < rows.recordCount(); ++row)
            box.addItem(rows.storedValue(row, list.index()).toString(), rows.storedValue(row, key.index()));
        box.show();
        benchmark::DoNotOptimize(box.sizeHint());
        copiedMs = msSince(copyStart);
        copiedMb = residentMb() - copyBefore;
    }
    std::printf("%s: lookup box over %d rows: bound and shown in %.0f ms, +%.1f MB; the rows copied into items "
                "(as before) %.0f ms, +%.1f MB\n",
                engine, rows.recordCount(), boundMs, boundMb, copiedMs, copiedMb);
    std::fflush(stdout);
}

void measure(const char* engine, const QString& server, const QByteArray& pgConnInfo)
{
    BenchDb db(server);
    std::string upper(engine);
    for (char& ch : upper)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));

    Section section;
    const double before = residentMb();
    const auto start = std::chrono::steady_clock::now();
    section.open();
    const double firstMs = msSince(start);
    const double growth = residentMb() - before;
    if (!section.grid().isSimpleMode()) {
        std::fprintf(stderr, "%s: the list of %d rows did not open in simple mode (limit %d)\n", engine, kRows,
                     LargeListRows);
        std::exit(1);
    }
    std::printf("%s: change-log section over %d rows in its default opening: simple mode (limit %d rows), "
                "%d records listed, %d page(s) read, first paint %.1f ms after the frame was made\n"
                "  message strip: \"%s\"\n",
                engine, kRows, LargeListRows, section.data().recordCount(), section.data().pageReads(), firstMs,
                qPrintable(section.frame->GetMessageText()));
    bench::printGoal(("LARGE_SECTION_OPEN_MEMORY_MB_" + upper).c_str(), growth, 50);
    std::fflush(stdout);

    SqlQuery& query = section.frame->LogData().GetQuery();
    const SqlDialect& dialect = db.connection.ADOConnection().dialect();
    const QString sql = query.sql();
    const Params params = query.params();
    sqlite3* lite = nullptr;
    PGconn* pg = nullptr;
    if (server.isEmpty()) {
        sqlite3_open_v2(db.file().toUtf8().constData(), &lite, SQLITE_OPEN_READONLY, nullptr);
        registerSqliteFunctions(lite);
    } else {
        pg = PQconnectdb(pgConnInfo.constData());
        if (PQstatus(pg) != CONNECTION_OK) {
            std::fprintf(stderr, "raw libpq connection failed: %s\n", PQerrorMessage(pg));
            std::exit(1);
        }
    }
    const auto rawCount = rawSide(lite, pg, dialect.countRows(sql), params, "log_count");
    const auto rawFirst = rawSide(
        lite, pg, dialect.keysetPage(sql, QStringLiteral("id"), SqlDialect::KeysetPage::First, 200), params,
        "log_first");
    const std::string openWhat = std::string("Large section default opening, 1,000,000 rows to the first painted grid (")
                                 + engine + ")";
    bench::compareAlternating(
        openWhat.c_str(), 7, [&section] { section.open(); },
        [&] {
            rawCount();
            rawFirst();
        },
        "raw keyset fetch (count and first page)", 1.5, [&section](bool ours) {
            if (ours)
                section.close();
        });

    // a header click: the server sorts, the first page is read again
    const auto rawSorted = rawSide(lite, pg,
                                   dialect.sortedPage(sql, {{QStringLiteral("TableName"), false}}, QStringLiteral("id"),
                                                      SqlDialect::KeysetPage::First, 200),
                                   params, "log_sorted");
    const std::string clickWhat =
        std::string("Large section in simple mode, header click sorting 1,000,000 rows on the server (") + engine + ")";
    bench::compareAlternating(
        clickWhat.c_str(), 5, [&section] { section.clickHeader(QStringLiteral("TableName")); },
        [&] {
            rawCount();
            rawSorted();
        },
        "raw count and sorted first page", 0,
        [&section](bool ours) {
            if (ours) // every click starts from the unsorted list
                section.grid().sortByColumn(section.grid().columnOfField(QStringLiteral("TableName")),
                                            GridSortOrder::None);
        });

    // the user's switch to advanced mode reads every row; back to simple mode
    // and closing give their memory back
    section.open();
    const double simpleMb = residentMb();
    const auto whole = std::chrono::steady_clock::now();
    section.clickMode();
    const double wholeMs = msSince(whole);
    const double advancedMb = residentMb();
    std::printf("%s: switch to advanced mode: %d records read whole in %.0f ms (%.0f rows a second), "
                "+%.1f MB resident; large-list limit %d rows\n",
                engine, section.data().recordCount(), wholeMs, section.data().recordCount() / (wholeMs / 1000.0),
                advancedMb - simpleMb, LargeListRows);
    measureLookupBox(engine, section.data());
    section.clickMode();
    const double backMb = residentMb();
    std::printf("%s: back to simple mode: %.1f MB resident (%.1f MB with every row, %.1f MB before)\n", engine, backMb,
                advancedMb, simpleMb);
    bench::printGoal(("LARGE_SECTION_MEMORY_KEPT_AFTER_SIMPLE_MB_" + upper).c_str(), backMb - simpleMb, 50);
    section.clickMode();
    const double againMb = residentMb();
    section.close();
    const double closedMb = residentMb();
    std::printf("%s: advanced again %.1f MB, section closed %.1f MB (before the first opening %.1f MB)\n", engine,
                againMb, closedMb, before);
    bench::printGoal(("LARGE_SECTION_MEMORY_KEPT_AFTER_CLOSE_MB_" + upper).c_str(), closedMb - before, 50);
    std::fflush(stdout);
    if (lite)
        sqlite3_close(lite);
    if (pg)
        PQfinish(pg);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    benchmark::Initialize(&argc, argv);
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    benchmark::Shutdown();
    return 0;
}
