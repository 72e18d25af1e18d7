// Start-up from the program's objects to the main window shown on the home
// page, against a database with 10,000 companies, 50,000 contacts and 100,000
// tasks: the time of each start-up step, the home page's share and the total,
// against opening the same shared lists with raw sqlite3 plus an empty
// QMainWindow shown. The contact and company lookups are read in the
// background while start-up goes on; the baseline reads them in line.
#include "app/ProgramModules.h"
#include "Alternating.h"
#include "BenchProgram.h"
#include "RawSqliteRow.h"

#include "controls/TWebStyleButton.h"
#include "core/SectionOpeners.h"
#include "shell/ProgramBody.h"
#include "core/TdmAdmin.h"
#include "core/TdmMain.h"
#include "core/TfrmProgress.h"
#include "core/TdmAddInfo.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Param.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "support/BuildPaths.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace vcrm;
using bench::waitExposed;

namespace {

struct Statement
{
    QString sql;
    QList<QPair<QString, QVariant>> params;
};

// The statements of every list start-up left open, with their parameter values.
QList<Statement> openStatements()
{
    QList<SqlQuery*> queries;
    for (const QString& name : dmMain->ChainNames())
        if (dmMain->Chain(name).cd->isActive())
            queries << dmMain->Chain(name).qr;
    for (const DataChain* chain : {&dmAddInfo->LoyaltyType(), &dmAddInfo->CustomDictionary(), &dmAddInfo->AddInfoType(),
                                   &dmAddInfo->ActualSysInfo()})
        if (chain->cd->isActive())
            queries << chain->qr;
    queries << &dmAdmin->qrAdmUser();
    QList<Statement> statements;
    for (SqlQuery* q : queries) {
        Statement s{q->sql(), {}};
        for (int i = 0; i < q->params().count(); ++i)
            s.params.append({q->params().at(i).name(), q->params().effective(i).value()});
        statements << s;
    }
    return statements;
}

struct StepTime
{
    QString text;
    double ms;
};

QList<StepTime> g_lastSteps;
double g_lastTotal = 0;
double g_lastHome = 0; // the home page's part of the last run: made and filled

// Times the home page's opener (its frame made, its panels read) within
// start-up, which ends on that page.
void timeHomePage()
{
    const TSectionOpener* found = FindSectionOpener(QStringLiteral("bHome"));
    if (!found || !found->create)
        return;
    TSectionOpener timed = *found;
    timed.button = QStringLiteral("bHome");
    const auto create = found->create;
    const auto activate = found->activate;
    timed.create = [create](QWidget* area) {
        QElapsedTimer t;
        t.start();
        QWidget* frame = create(area);
        g_lastHome += double(t.nsecsElapsed()) / 1e6;
        return frame;
    };
    timed.activate = [activate](QWidget* frame) {
        QElapsedTimer t;
        t.start();
        if (activate)
            activate(frame);
        g_lastHome += double(t.nsecsElapsed()) / 1e6;
    };
    RegisterSectionOpener(timed);
}

QList<Statement> g_statements;
double g_backgroundWait = 0; // the first run's wait for the lists read in the background

void runOurs()
{
    QElapsedTimer clock;
    clock.start();
    QList<StepTime> steps;
    RegisterProgramModules();
    static const bool timed = [] {
        timeHomePage();
        return true;
    }();
    (void)timed;
    g_lastHome = 0;
    TProgramObjects objects;
    steps.append({QStringLiteral("(objects created)"), double(clock.nsecsElapsed()) / 1e6});
    bench::runProgramStartup([&](const QString& text) { steps.append({text, double(clock.nsecsElapsed()) / 1e6}); });
    g_lastTotal = double(clock.nsecsElapsed()) / 1e6;
    steps.append({QStringLiteral("(main window shown)"), g_lastTotal});
    g_lastSteps = steps;
    if (g_statements.isEmpty()) {
        // reaching the lists waits for those still read in the background
        QElapsedTimer wait;
        wait.start();
        g_statements = openStatements();
        g_backgroundWait = double(wait.nsecsElapsed()) / 1e6;
    }
}

void runBaseline(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // the schema's collation, which any reader of these tables needs
    registerSqliteFunctions(db);
    size_t rows = 0;
    for (const Statement& s : g_statements) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = s.sql.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "baseline cannot run: %s\n%s\n", sqlite3_errmsg(db), sql.constData());
            std::exit(1);
        }
        for (const auto& [name, value] : s.params) {
            const QByteArray parameter = ":" + name.toUtf8();
            const int index = sqlite3_bind_parameter_index(stmt, parameter.constData());
            if (index > 0)
                sqlite3_bind_int64(stmt, index, value.toLongLong());
        }
        const int columns = sqlite3_column_count(stmt);
        std::vector<std::vector<QVariant>> copy;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            copy.push_back(bench::rawSqliteRow(stmt, columns));
        rows += copy.size();
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    QMainWindow window;
    window.show();
    waitExposed(window);
    (void)rows;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VantorellCRM.db"));
    bench::prepareProgramFolder(dir, test::BuiltDictionary());
    bench::NoKeyring keyring;
    SetLoginKeyring(&keyring);

    runOurs(); // also collects the statements the baseline runs
    std::printf("shared lists opened: %lld statements; the first use of the lists read in the background, right "
                "after the window showed, waited %.2f ms for them\n",
                qlonglong(g_statements.size()), g_backgroundWait);
    bench::compareAlternating("start-up to the main window", 7, runOurs, [&] { runBaseline(file); },
                              "raw sqlite3 lists + empty QMainWindow", 1.5);
    std::printf("steps of the last run (ms since the objects were created; each step lasts until the next):\n");
    double previous = 0;
    for (const StepTime& s : g_lastSteps) {
        std::printf("  %9.2f  (+%8.2f)  %s\n", s.ms, s.ms - previous, qPrintable(s.text));
        previous = s.ms;
    }
    std::printf("total %.2f ms\n", g_lastTotal);
    std::printf("home page (made and filled at the end of start-up): %.2f ms, %.1f%% of the total\n", g_lastHome,
                g_lastTotal > 0 ? 100.0 * g_lastHome / g_lastTotal : 0.0);
    SetLoginKeyring(nullptr);
    return 0;
}
