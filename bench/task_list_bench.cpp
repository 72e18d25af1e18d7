// The task list of one month over 100,000 tasks spread over two years, read
// by a user who is not an administrator (through his own rights rows on some
// tasks and his group's on others) with the participant filter on himself, as
// the Tasks section opens it: the data module's list opened until its rows
// are ready, against the statement it ran, run raw:
//  - SQLite: the same text prepared with sqlite3_prepare_v2, the same values
//    bound, stepped to the end, every column of every row copied into values;
//  - PostgreSQL: the same text (parameters numbered for the server) prepared
//    once with libpq on a connection of its own, then per run executed with
//    the same values, every value read as text and converted to the value of
//    its column's type.
// Ours and the raw side run alternately in one process.
#include "Alternating.h"
#include "PgBenchServer.h"
#include "RawPgStatement.h"
#include "RawSqliteRow.h"
#include "SectionBenchModules.h"

#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/util/DateTimeUtil.h"
#include "sales/SalesModule.h"
#include "tasks/TasksModule.h"
#include "tasks/TdmTask.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vcrm;

namespace {

constexpr int kTasks = 100000;
constexpr qint64 kUser = 15;

struct BenchDb
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-tasks-XXXXXX")};
    TdmConnection connection;
    TdmModify modify;
    TfrmChangeLogOptions options;
    bench::SectionBenchModules modules; // last: gone before the connection
    std::unique_ptr<TdmTask> tasks;

    explicit BenchDb(const QString& server)
    {
        Connection& c = connection.ADOConnection();
        bench::openBenchDatabase(c, dir, server);
        SchemaInstaller::install(c);
        const bool pg = c.dialect().isServer();
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values "
                                 "(15, 'User', 0, 1), (16, 'Other', 0, 1), (17, 'Third', 0, 1)"));
        c.execute(QStringLiteral("insert into cm_Group (id, Name, IsRoot, IsPrivate, IsFiltered) values "
                                 "(7, 'Sales', 0, 0, 0), (9, 'Others', 0, 0, 0)"));
        c.execute(QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7), (16, 9)"));
        c.execute(QStringLiteral("delete from cm_TaskState"));
        c.execute(QStringLiteral("insert into cm_TaskType (id, Name) values (1, 'Call'), (2, 'Meeting')"));
        c.execute(QStringLiteral("insert into cm_TaskState (id, Name, Color, isStart, isFinish) values "
                                 "(1, 'New', 0, 1, 0), (2, 'Done', 255, 0, 1), (3, 'Waiting', 0, 0, 0)"));
        c.execute(QStringLiteral("insert into cm_TaskPriority (id, Name, OrderNumber) values (1, 'Normal', 1), "
                                 "(2, 'High', 2)"));
        c.execute(QStringLiteral("insert into cm_TaskResult (id, Name, TaskType_id) values (1, 'Agreed', 1)"));
        c.execute(QStringLiteral("insert into cm_TaskRole (id, Name) values (1, 'Guest')"));
        c.execute(QStringLiteral("insert into cm_Company (id, Name) values (1, 'Alpha'), (2, 'Beta')"));

        // one task every ~10.5 minutes over 2029 and 2030, an hour long each
        const QString from = pg ? QStringLiteral("generate_series(1, %1) as s(n)").arg(kTasks) : QStringLiteral("s");
        const QString with = pg ? QString()
                                : QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s "
                                                 "where n < %1) ").arg(kTasks);
        const QString start = pg ? QStringLiteral("to_char(timestamp '2029-01-01 00:00:00' + (n * 631) * interval '1 second', "
                                                  "'YYYY-MM-DD HH24:MI:SS')")
                                 : QStringLiteral("datetime('2029-01-01 00:00:00', '+' || (n * 631) || ' seconds')");
        const QString end = pg ? QStringLiteral("to_char(timestamp '2029-01-01 01:00:00' + (n * 631) * interval '1 second', "
                                                "'YYYY-MM-DD HH24:MI:SS')")
                               : QStringLiteral("datetime('2029-01-01 01:00:00', '+' || (n * 631) || ' seconds')");
        if (!pg)
            c.execute(QStringLiteral("begin"));
        c.execute(with + QStringLiteral(
            "insert into cm_Task (id, Name, Type_id, TaskState_ID, Priority_id, Manager_ID, Company_id, "
            "StartDateTime, EndDateTime, DonePercent, RealWork, isTask, isAppointment, RecordCreator_id, "
            "CreateDate, RecordModifier_id, EditDate) "
            "select n, 'Task ' || n, n % 2 + 1, n % 3 + 1, n % 2 + 1, case when n % 3 = 0 then 15 else 16 end, "
            "n % 2 + 1, %2, %3, 0, 0, 1, n % 2, 15, '2028-12-01 10:00:00', 16, '2028-12-02 10:00:00' from %1")
                      .arg(from, start, end));
        // the user takes part in every fifth task, the third user in every seventh
        c.execute(with + QStringLiteral("insert into cm_ContactInTask (Task_id, Contact_id, TaskRole_id) "
                                        "select n, 15, 1 from %1 where n % 5 = 0").arg(from));
        c.execute(with + QStringLiteral("insert into cm_ContactInTask (Task_id, Contact_id, TaskRole_id) "
                                        "select n, 17, null from %1 where n % 7 = 0").arg(from));
        // he reads every second task through his group and the odd fifteenths through his own row
        c.execute(with + QStringLiteral("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                        "select n, null, 7, 1, 0 from %1 where n % 2 = 0").arg(from));
        c.execute(with + QStringLiteral("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                        "select n, 15, null, 1, 1 from %1 where n % 30 = 15").arg(from));
        c.execute(with + QStringLiteral("insert into cm_admTaskRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                        "select n, 16, null, 1, 1 from %1 where n % 3 = 1").arg(from));
        if (!pg)
            c.execute(QStringLiteral("commit"));
        c.execute(QStringLiteral("analyze"));
        SchemaInstaller::moveIdentitiesPastRows(c);
        modules.start(connection, modify, options, dir.filePath(QStringLiteral("registry.ini")));
        tasks = std::make_unique<TdmTask>();
        dmTask = tasks.get();
    }
    ~BenchDb()
    {
        dmTask = nullptr;
        tasks.reset();
    }
};

using bench::RawPgStatement;
using bench::RawRows;

void measure(const char* engine, const QString& server, const QByteArray& pgConnInfo)
{
    BenchDb db(server);
    PGconn* pgRaw = nullptr;
    if (!server.isEmpty()) {
        pgRaw = PQconnectdb(pgConnInfo.constData());
        if (PQstatus(pgRaw) != CONNECTION_OK) {
            std::fprintf(stderr, "raw libpq connection failed: %s\n", PQerrorMessage(pgRaw));
            std::exit(1);
        }
    }
    CurrentUserID = kUser;
    CurrentUserIsAdmin = false;
    TTaskListFilter month;
    month.From = QDate(2030, 3, 1);
    month.To = QDate(2030, 3, 31);
    month.ParticipantId = kUser;
    ClientDataSet& list = dmTask->cdTask();
    const auto ours = [&] { dmTask->OpenTaskList(month); };
    ours();
    const QString sql = list.provider()->sql();
    const TSQLParamList params = TdmTask::TaskListCondition(month, kUser, false).Params;
    const int ourRows = list.recordCount();

    RawRows rawRows;
    std::function<void()> raw;
    if (pgRaw) {
        auto statement = std::make_shared<RawPgStatement>(pgRaw, sql, params, "task_month");
        raw = [statement, &rawRows] { rawRows = statement->run(); };
    } else {
        sqlite3* handle = db.connection.ADOConnection().handle();
        const QByteArray text = sql.toUtf8();
        raw = [handle, text, params, &rawRows] { rawRows = bench::rawSqliteRows(handle, text, params); };
    }
    raw();
    std::printf("%s: %d tasks, the month lists %d for the user (raw statement: %zu rows)\n", engine, kTasks, ourRows,
                rawRows.size());
    if (ourRows == 0 || size_t(ourRows) != rawRows.size()) {
        std::fprintf(stderr, "the list and the raw statement read different rows\n");
        std::exit(1);
    }
    const std::string what = std::string("task list of one month to rows ready (") + engine + ")";
    const bench::Comparison c = bench::compareAlternating(what.c_str(), 7, ours, raw, "raw statement", 1.5,
                                                          [&](bool) {
                                                              list.close();
                                                              rawRows.clear();
                                                          });
    std::printf("TASK_LIST_MONTH_RATIO_%s: %.2f (goal <= 1.5)\n", engine, c.ratio());
    std::fflush(stdout);
    list.close();
    if (pgRaw)
        PQfinish(pgRaw);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    bench::sameAllocatorForBoth();
    RegisterSalesModule();
    RegisterTasksModule();
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    return 0;
}
