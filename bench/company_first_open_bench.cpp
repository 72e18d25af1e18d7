// The first opening of the Companies section as a user meets it: the
// program started as the user starts it (its own start-up, a login typed
// into its login dialog, the lookups read at login, a fresh user's settings
// and so the section's default columns), then the Companies button pressed,
// timed until the grid has painted its 100,000 companies (an administrator:
// every company, so the statement is a plain read and the rows are most of
// the work). Then the section's Refresh button, timed until the grid has
// painted the rows read again. Each against the same statement run raw in
// the same process (SQLite: its own read-only sqlite3 connection, prepared,
// bound, stepped to the end, every value copied; PostgreSQL: its own libpq
// connection, prepared and executed, every value converted), the first
// opening against the statement's first raw run, the refresh against its
// second.
//
// A warmed-up process never sees what a first opening costs (memory the
// process does not have yet, code and data touched for the first time), so
// every measurement runs in a child process of its own: the database is
// filled once, then each child starts the program and times both sides.
// The children alternate which side runs first; the figures are the medians
// over all children.
#include "Alternating.h"
#include "BenchProgram.h"
#include "CompanyBenchData.h"
#include "PgBenchServer.h"
#include "RawPgStatement.h"
#include "RawSqliteRow.h"
#include "SectionBenchModules.h"

#include "app/ProgramModules.h"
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
#include "platform/store/Registry.h"
#include "platform/util/AppPaths.h"
#include "platform/util/PasswordHash.h"
#include "shell/ProgramBody.h"
#include "shell/TfrmMain.h"
#include "support/BuildPaths.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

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
const QString kAdministrator = QStringLiteral("Administrator");

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// What a child needs to know: the program's folder, where the database is
// and the statement the section runs (found by the parent), for the raw side.
struct Job
{
    QString folder;      // the program's folder: Settings.ini, the dictionary
    QString sqliteFile;  // empty on the server
    QByteArray pgConnInfo;
    QString sql;
    TSQLParamList params;

    void save(const QString& file) const
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            fail("cannot write the job file");
        QDataStream out(&f);
        out << folder << sqliteFile << pgConnInfo << sql << params;
    }
    static Job load(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            fail("cannot read the job file");
        QDataStream in(&f);
        Job job;
        in >> job.folder >> job.sqliteFile >> job.pgConnInfo >> job.sql >> job.params;
        return job;
    }
};

// Seen once the grid has painted while its list held `rows` rows (a paint
// of the rows before, or of an empty grid, is not the one waited for).
class PaintWatch : public QObject
{
public:
    int rows = 0;
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && dmMain) {
            const ClientDataSet& list = dmMain->cdCompany();
            if (list.isActive() && list.recordCount() == rows)
                painted = true;
        }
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

// The raw side: its own connection, made as a shell would before its
// statement, and the statement run to the end.
class RawSide
{
public:
    explicit RawSide(const Job& job)
        : m_job(job)
    {
        if (job.pgConnInfo.isEmpty()) {
            if (sqlite3_open_v2(QFile::encodeName(job.sqliteFile).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr)
                != SQLITE_OK)
                fail("raw sqlite3 open failed");
            registerSqliteFunctions(m_db); // the schema's collation, as every connection has it
        } else {
            m_pg = PQconnectdb(job.pgConnInfo.constData());
            if (PQstatus(m_pg) != CONNECTION_OK)
                fail("raw libpq connection failed");
        }
    }
    ~RawSide()
    {
        if (m_db)
            sqlite3_close(m_db);
        if (m_pg)
            PQfinish(m_pg);
    }
    RawSide(const RawSide&) = delete;
    RawSide& operator=(const RawSide&) = delete;

    // Runs the statement; the milliseconds it took.
    double run()
    {
        const auto start = std::chrono::steady_clock::now();
        if (m_db)
            m_rows = bench::rawSqliteRows(m_db, m_job.sql.toUtf8(), m_job.params);
        else
            m_rows = bench::RawPgStatement(m_pg, m_job.sql, m_job.params,
                                           ("company_first_open_" + std::to_string(++m_runs)).c_str())
                         .run();
        return msSince(start);
    }
    size_t rows() const { return m_rows.size(); }

private:
    const Job& m_job;
    sqlite3* m_db = nullptr;
    PGconn* m_pg = nullptr;
    bench::RawRows m_rows;
    int m_runs = 0;
};

// Runs `first` and `second` in that order; their times in the order (ours, raw).
template <typename Ours, typename Raw>
std::pair<double, double> bothSides(bool oursFirst, Ours ours, Raw raw)
{
    if (oursFirst) {
        const double o = ours();
        return {o, raw()};
    }
    const double r = raw();
    return {ours(), r};
}

// --- the child: the program started, one first opening and one refresh of each side

int runChild(const QString& jobFile, bool oursFirst)
{
    const Job job = Job::load(jobFile);
    // a fresh user: no layout, group or column set of an earlier run
    QTemporaryDir settingsDir;
    Registry::setDefaultFileName(settingsDir.filePath(QStringLiteral("registry.ini")));
    setApplicationDirOverride(job.folder);
    bench::NoKeyring keyring;
    SetLoginKeyring(&keyring);
    RegisterProgramModules();
    {
        TProgramObjects objects;
        bench::runProgramStartup({}, kAdministrator);
        // the lookups read at login are in, as for a user a moment later
        for (ClientDataSet* lookup : {&dmMain->cdCompanyLookup(), &dmMain->cdContactLookup()})
            if (!lookup->isActive())
                lookup->open();
        QApplication::processEvents();

        RawSide raw(job);
        QAction* button = frmMain->sectionButton(QStringLiteral("bCompany"));
        if (!button)
            fail("the Companies section has no button");
        PaintWatch painted;
        painted.rows = bench::kCompanies;
        TfmCompany* frame = nullptr;
        const auto open = [&] {
            const auto start = std::chrono::steady_clock::now();
            button->trigger();
            frame = TfmCompany::Instance();
            if (!frame)
                fail("the Companies section did not open");
            frame->grdData()->view()->viewport()->installEventFilter(&painted);
            waitFor([&] { return painted.painted; });
            return msSince(start);
        };
        const auto [oursMs, rawMs] = bothSides(oursFirst, open, [&] { return raw.run(); });
        if (size_t(dmMain->cdCompany().recordCount()) != raw.rows() || frame->LastSQL() != job.sql)
            fail("the section and the raw statement read different rows");

        const auto refresh = [&] {
            painted.painted = false;
            const auto start = std::chrono::steady_clock::now();
            frame->btnRefresh()->click();
            waitFor([&] { return painted.painted; });
            return msSince(start);
        };
        const auto [oursRefreshMs, rawAgainMs] = bothSides(oursFirst, refresh, [&] { return raw.run(); });
        if (size_t(dmMain->cdCompany().recordCount()) != raw.rows())
            fail("the refreshed section and the raw statement read different rows");
        std::printf("FIRST_OPEN %.3f %.3f %.3f %.3f %d\n", oursMs, rawMs, oursRefreshMs, rawAgainMs,
                    int(raw.rows()));
        std::fflush(stdout);
    }
    SetLoginKeyring(nullptr);
    return 0;
}

// --- the parent: the database, the program's folder, the statement, the children

struct ChildResult
{
    double oursMs = 0;
    double rawMs = 0;
    double oursRefreshMs = 0;
    double rawAgainMs = 0;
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
        if (parts.size() == 6)
            return {parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble(), parts[4].toDouble(),
                    parts[5].toInt()};
    }
    fail("a child process printed no figures");
}

// The administrator the program's login takes, with the program's password.
void addAdministrator(Connection& c)
{
    SqlQuery insert(&c);
    insert.setSql(QStringLiteral("INSERT INTO cm_Contact (Name, isWorker, IsAdmin, Passwd) "
                                 "VALUES (:Name, 1, 2, :Passwd)"));
    insert.paramByName(QStringLiteral("Name")).setValue(kAdministrator);
    insert.paramByName(QStringLiteral("Passwd")).setValue(hashPassword(bench::kProgramPassword, 1000));
    insert.execSql();
}

// The statement the section runs for the administrator, for the raw side.
void findStatement(TdmConnection& connection, const QString& settingsFile, Job& job)
{
    TdmModify modify;
    TfrmChangeLogOptions options;
    bench::SectionBenchModules modules;
    modules.start(connection, modify, options, settingsFile);
    CurrentUserID = 0;
    CurrentUserIsAdmin = true;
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
}

void printPair(const char* engine, const char* what, const char* goalName, const std::vector<ChildResult>& results,
               double ChildResult::*oursOf, double ChildResult::*rawOf)
{
    std::vector<double> ours, raw, oursFirstOurs, oursFirstRaw, rawFirstOurs, rawFirstRaw;
    for (size_t i = 0; i < results.size(); ++i) {
        ours.push_back(results[i].*oursOf);
        raw.push_back(results[i].*rawOf);
        (i % 2 == 0 ? oursFirstOurs : rawFirstOurs).push_back(results[i].*oursOf);
        (i % 2 == 0 ? oursFirstRaw : rawFirstRaw).push_back(results[i].*rawOf);
    }
    std::printf("%s: %s, section first: ours %.1f ms, raw statement %.1f ms; raw first: ours %.1f ms, raw %.1f ms\n",
                engine, what, bench::median(oursFirstOurs), bench::median(oursFirstRaw),
                bench::median(rawFirstOurs), bench::median(rawFirstRaw));
    const double oursMedian = bench::median(ours);
    const double rawMedian = bench::median(raw);
    std::printf("%s (%s): ours %.1f ms, raw statement %.1f ms (median of %zu processes, alternating which side runs "
                "first)\n",
                what, engine, oursMedian, rawMedian, results.size());
    const std::string name = std::string(goalName) + engine;
    bench::printGoal(name.c_str(), rawMedian > 0 ? oursMedian / rawMedian : 0, kGoal);
}

void measure(const char* engine, const QString& server, const QByteArray& pgConnInfo)
{
    std::vector<ChildResult> results;
    {
        QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-companies-first-XXXXXX")};
        Job job;
        job.folder = dir.path();
        job.pgConnInfo = pgConnInfo;
        {
            TdmConnection connection;
            Connection& c = connection.ADOConnection();
            bench::openBenchDatabase(c, dir, server);
            bench::fillCompanyDatabase(c);
            addAdministrator(c);
            findStatement(connection, dir.filePath(QStringLiteral("parent-registry.ini")), job);
        }
        if (server.isEmpty())
            job.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        QFile::copy(test::BuiltDictionary(), dir.filePath(QStringLiteral("VantorellCRM.mld")));
        QFile settings(dir.filePath(QStringLiteral("Settings.ini")));
        if (!settings.open(QIODevice::WriteOnly))
            fail("cannot write Settings.ini");
        const QString connection = server.isEmpty() ? Connection::sqliteConnectionString(job.sqliteFile) : server;
        settings.write("[Connection]\nConnectionString=" + connection.toUtf8() + "\n[Localization]\nLanguage=english\n");
        settings.close();
        const QString jobFile = dir.filePath(QStringLiteral("job"));
        job.save(jobFile);
        for (int i = 0; i < kProcesses; ++i)
            results.push_back(runChildProcess(jobFile, i % 2 == 0));
    }
    std::printf("%s: %d companies, the administrator reads %d; %d processes, each the program started as a user "
                "starts it, one first opening and one refresh of each side\n",
                engine, bench::kCompanies, results.front().rows, kProcesses);
    printPair(engine, "company section first opening to the painted grid", "COMPANIES_FIRST_OPEN_RATIO_", results,
              &ChildResult::oursMs, &ChildResult::rawMs);
    printPair(engine, "company section refresh to the painted grid", "COMPANIES_REFRESH_RATIO_", results,
              &ChildResult::oursRefreshMs, &ChildResult::rawAgainMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (argc == 4 && std::strcmp(argv[1], "--first-open") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), std::strcmp(argv[3], "ours") == 0);
    RegisterCustomersModule();
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    return 0;
}
