// The first opening of the Companies section in a process that has opened
// nothing yet: 100,000 companies read by an administrator (every company, so
// the statement is a plain read and the rows are most of the work), from the opener's call until the grid has painted its rows, against the
// first run of the same statement raw in the same process (SQLite: its own
// read-only sqlite3 connection, prepared, bound, stepped to the end, every
// value copied; PostgreSQL: its own libpq connection, prepared and executed,
// every value converted).
//
// A warmed-up process never sees what a first opening costs (memory the
// process does not have yet, code and data touched for the first time), so
// every measurement runs in a child process of its own: the database is
// filled once, then each child starts as the program does after login (the
// data modules up, a window shown and painted), and times both sides once.
// The children alternate which side runs first; the figures are the medians
// over all children.
#include "Alternating.h"
#include "CompanyBenchData.h"
#include "PgBenchServer.h"
#include "RawPgStatement.h"
#include "RawSqliteRow.h"
#include "SectionBenchModules.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "customers/CustomersModule.h"
#include "customers/TfmCompany.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/grid/DataGrid.h"

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vcrm;

namespace {

constexpr int kProcesses = 10; // children per engine, half of them running the raw side first
constexpr double kGoal = 2.0;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// What a child needs to know: where the database is and the statement the
// section runs (found by the parent), for the raw side.
struct Job
{
    QString sqliteFile;  // empty on the server
    QString server;      // the program's connection string, empty for the file
    QByteArray pgConnInfo;
    QString sql;
    TSQLParamList params;

    void save(const QString& file) const
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            fail("cannot write the job file");
        QDataStream out(&f);
        out << sqliteFile << server << pgConnInfo << sql << params;
    }
    static Job load(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            fail("cannot read the job file");
        QDataStream in(&f);
        Job job;
        in >> job.sqliteFile >> job.server >> job.pgConnInfo >> job.sql >> job.params;
        return job;
    }
};

// Seen once the grid's rows have been painted.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Processes events until `done` or the bound (a broken run, not a slow one).
template <typename Done>
void waitFor(Done done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000)
            fail("gave up waiting (120 s)");
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// --- the child: one first opening of each side

int runChild(const QString& jobFile, bool oursFirst)
{
    const Job job = Job::load(jobFile);
    RegisterCustomersModule();
    QTemporaryDir settingsDir; // no layout or group of an earlier run
    TdmConnection connection;
    TdmModify modify;
    TfrmChangeLogOptions options;
    bench::SectionBenchModules modules;
    connection.ADOConnection().open(job.server.isEmpty() ? Connection::sqliteConnectionString(job.sqliteFile)
                                                         : job.server);
    modules.start(connection, modify, options, settingsDir.filePath(QStringLiteral("registry.ini")));
    CurrentUserID = bench::kCompanyUser;
    CurrentUserIsAdmin = true; // every company, with no rights rows to pass

    // the window the section opens in, shown and painted as after login
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    PaintWatch windowPainted;
    auto* caption = new QLabel(QStringLiteral("Companies"), &window);
    caption->installEventFilter(&windowPainted);
    layout->addWidget(caption);
    window.resize(1280, 800);
    window.show();
    waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed() && windowPainted.painted; });

    // the raw side's connection, made as a shell would before its statement
    sqlite3* rawDb = nullptr;
    PGconn* rawPg = nullptr;
    if (job.server.isEmpty()) {
        if (sqlite3_open_v2(QFile::encodeName(job.sqliteFile).constData(), &rawDb, SQLITE_OPEN_READONLY, nullptr)
            != SQLITE_OK)
            fail("raw sqlite3 open failed");
        registerSqliteFunctions(rawDb); // the schema's collation, as every connection has it
    } else {
        rawPg = PQconnectdb(job.pgConnInfo.constData());
        if (PQstatus(rawPg) != CONNECTION_OK)
            fail("raw libpq connection failed");
    }

    const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bCompany"));
    if (!opener)
        fail("the Companies section is not registered");
    TfmCompany* frame = nullptr;
    PaintWatch gridPainted;
    const auto ours = [&] {
        const auto start = std::chrono::steady_clock::now();
        frame = static_cast<TfmCompany*>(opener->create(&window));
        frame->grdData()->view()->viewport()->installEventFilter(&gridPainted);
        layout->addWidget(frame, 1);
        if (opener->activate)
            opener->activate(frame);
        frame->show();
        waitFor([&] { return gridPainted.painted; });
        return msSince(start);
    };
    bench::RawRows rawRows;
    const auto raw = [&] {
        const auto start = std::chrono::steady_clock::now();
        if (rawDb)
            rawRows = bench::rawSqliteRows(rawDb, job.sql.toUtf8(), job.params);
        else
            rawRows = bench::RawPgStatement(rawPg, job.sql, job.params, "company_first_open").run();
        return msSince(start);
    };
    double oursMs = 0, rawMs = 0;
    if (oursFirst) {
        oursMs = ours();
        rawMs = raw();
    } else {
        rawMs = raw();
        oursMs = ours();
    }
    const int ourRows = dmMain->cdCompany().recordCount();
    if (size_t(ourRows) != rawRows.size() || ourRows == 0 || frame->LastSQL() != job.sql)
        fail("the section and the raw statement read different rows");
    std::printf("FIRST_OPEN %.3f %.3f %d\n", oursMs, rawMs, ourRows);
    std::fflush(stdout);

    delete frame;
    dmMain->cdCompany().close();
    dmMain->cdCompanyGroup().close();
    if (rawDb)
        sqlite3_close(rawDb);
    if (rawPg)
        PQfinish(rawPg);
    return 0;
}

// --- the parent: the database, the statement, the children

struct ChildResult
{
    double oursMs = 0;
    double rawMs = 0;
    int rows = 0;
};

ChildResult runChildProcess(const QString& jobFile, bool oursFirst)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--first-open"), jobFile, oursFirst ? QStringLiteral("ours") : QStringLiteral("raw")});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        fail("a child process failed");
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("FIRST_OPEN "))
            continue;
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 4)
            return {parts[1].toDouble(), parts[2].toDouble(), parts[3].toInt()};
    }
    fail("a child process printed no figures");
}

void measure(const char* engine, const QString& server, const QByteArray& pgConnInfo)
{
    Job job;
    std::vector<ChildResult> results;
    {
        QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-companies-first-XXXXXX")};
        TdmConnection connection;
        TdmModify modify;
        TfrmChangeLogOptions options;
        bench::SectionBenchModules modules; // last: gone before the connection
        Connection& c = connection.ADOConnection();
        bench::openBenchDatabase(c, dir, server);
        bench::fillCompanyDatabase(c);
        modules.start(connection, modify, options, dir.filePath(QStringLiteral("registry.ini")));
        CurrentUserID = bench::kCompanyUser;
        CurrentUserIsAdmin = true;

        // the statement the section runs, for the raw side
        QWidget host;
        const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bCompany"));
        if (!opener)
            fail("the Companies section is not registered");
        auto* frame = static_cast<TfmCompany*>(opener->create(&host));
        job.sql = frame->LastSQL();
        job.params = frame->LastParams();
        delete frame;
        dmMain->cdCompany().close();
        dmMain->cdCompanyGroup().close();

        job.server = server;
        job.pgConnInfo = pgConnInfo;
        if (server.isEmpty())
            job.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        const QString jobFile = dir.filePath(QStringLiteral("job"));
        job.save(jobFile);
        for (int i = 0; i < kProcesses; ++i)
            results.push_back(runChildProcess(jobFile, i % 2 == 0));
    }

    std::vector<double> ours, raw, oursFirstOurs, oursFirstRaw, rawFirstOurs, rawFirstRaw;
    for (size_t i = 0; i < results.size(); ++i) {
        ours.push_back(results[i].oursMs);
        raw.push_back(results[i].rawMs);
        (i % 2 == 0 ? oursFirstOurs : rawFirstOurs).push_back(results[i].oursMs);
        (i % 2 == 0 ? oursFirstRaw : rawFirstRaw).push_back(results[i].rawMs);
    }
    std::printf("%s: %d companies, the user reads %d; %d processes, each one first opening of each side\n", engine,
                bench::kCompanies, results.front().rows, kProcesses);
    std::printf("%s: section first run: ours %.1f ms, raw statement %.1f ms\n", engine,
                bench::median(oursFirstOurs), bench::median(oursFirstRaw));
    std::printf("%s: raw statement first run: ours %.1f ms, raw statement %.1f ms\n", engine,
                bench::median(rawFirstOurs), bench::median(rawFirstRaw));
    const double oursMedian = bench::median(ours);
    const double rawMedian = bench::median(raw);
    std::printf("company section first opening to the painted grid (%s): ours %.1f ms, raw statement %.1f ms "
                "(median of %d processes, alternating which side runs first)\n",
                engine, oursMedian, rawMedian, kProcesses);
    const std::string name = std::string("COMPANIES_FIRST_OPEN_RATIO_") + engine;
    bench::printGoal(name.c_str(), rawMedian > 0 ? oursMedian / rawMedian : 0, kGoal);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--first-open") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "ours") == 0);
    RegisterCustomersModule();
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    return 0;
}
