// The Contacts section over 500,000 contacts read by a user who is not an
// administrator (through his own rights and his group's): opening the section
// until its rows are ready, against the same statement run raw (QSqlQuery,
// every row and column read), and the switch to a static group. SQLite and,
// when a server can be started, PostgreSQL.
#include "Alternating.h"
#include "PgBenchServer.h"

#include "core/TfrmChangeLogOptions.h"
#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAddInfo.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/SectionOpeners.h"
#include "customers/CustomersModule.h"
#include "customers/TfmContact.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace vcrm;

namespace {

constexpr int kContacts = 500000;

struct BenchDb
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-contacts-XXXXXX")};
    TdmConnection connection;
    TdmModify modify;
    TfrmChangeLogOptions options;
    std::unique_ptr<TDatasetsChangeTimes> times;
    std::unique_ptr<TdmAddInfo> addInfo;
    std::unique_ptr<TdmMain> main;
    std::unique_ptr<TdmAdmin> admin;

    explicit BenchDb(const QString& server)
    {
        Connection& c = connection.ADOConnection();
        if (server.isEmpty())
            c.open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("bench.db"))), OpenMode::CreateIfMissing);
        else
            c.open(server);
        SchemaInstaller::install(c);
        const bool pg = c.dialect().isServer();
        // user 15 in group 7; every second contact readable by the group,
        // every tenth by himself; group 8 static with every 500th contact
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (15, 'User', 0, 1)"));
        c.execute(QStringLiteral("insert into cm_Group (id, Name, IsRoot, IsPrivate, IsFiltered) values "
                                 "(7, 'Sales', 0, 0, 0), (8, 'Key', 0, 0, 0)"));
        c.execute(QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7)"));
        const QString series = pg ? QStringLiteral("select n from generate_series(100, %1) as s(n)").arg(kContacts + 99)
                                  : QStringLiteral("with recursive s(n) as (select 100 union all select n + 1 from s "
                                                   "where n < %1) select n from s").arg(kContacts + 99);
        const QString from = pg ? QStringLiteral("generate_series(100, %1) as s(n)").arg(kContacts + 99)
                                : QStringLiteral("s");
        const QString with = pg ? QString() : series.left(series.indexOf(QLatin1String("select n from")));
        c.execute(with + QStringLiteral("insert into cm_Contact (id, Name, Address, EMailAddress1, isWorker, IsAdmin) "
                                        "select n, 'Contact ' || n, 'Street ' || n, 'c' || n || '@example.org', 0, 0 "
                                        "from %1").arg(from));
        c.execute(with + QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                        "select n, null, 7, 1, 0 from %1 where n % 2 = 0").arg(from));
        c.execute(with + QStringLiteral("insert into cm_admContactRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                        "select n, 15, null, 1, 1 from %1 where n % 10 = 5").arg(from));
        c.execute(with + QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) select n, 8 from %1 "
                                        "where n % 500 = 0").arg(from));
        SchemaInstaller::moveIdentitiesPastRows(c);
        dmConnection = &connection;
        dmModify = &modify;
        frmChangeLogOptions = &options;
        options.OpenLists();
        InitSections();
        times = std::make_unique<TDatasetsChangeTimes>();
        DatasetsChangeTimes = times.get();
        addInfo = std::make_unique<TdmAddInfo>();
        dmAddInfo = addInfo.get();
        main = std::make_unique<TdmMain>();
        dmMain = main.get();
        admin = std::make_unique<TdmAdmin>();
        dmAdmin = admin.get();
        main->RegisterLookups();
        admin->RegisterLookups();
    }
    ~BenchDb()
    {
        dmAdmin = nullptr;
        dmMain = nullptr;
        dmAddInfo = nullptr;
        DatasetsChangeTimes = nullptr;
        admin.reset();
        main.reset();
        addInfo.reset();
        times.reset();
    }
};

// The statement with its values written in (they are all integers), read row by row.
qint64 runRaw(Connection& c, QString sql, const TSQLParamList& params)
{
    for (const auto& p : params)
        sql.replace(u':' + p.first, QString::number(p.second.toLongLong()));
    QSqlQuery q(c.database());
    q.setForwardOnly(true);
    q.exec(sql);
    qint64 rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

void measure(const char* engine, const QString& server)
{
    BenchDb db(server);
    CurrentUserID = 15;
    CurrentUserIsAdmin = false;
    QWidget host;
    const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bContact"));
    TfmContact* frame = nullptr;
    const auto close = [&] {
        delete frame;
        frame = nullptr;
        dmMain->cdContact().close();
        dmMain->cdGroup().close();
    };
    const auto openSection = [&] { frame = static_cast<TfmContact*>(opener->create(&host)); };
    openSection();
    const QString sql = frame->LastSQL();
    const TSQLParamList params = frame->LastParams();
    std::printf("%s: %d contacts, the user reads %d\n", engine, kContacts, dmMain->cdContact().recordCount());
    close();
    const std::string what = std::string("contact section open to rows ready (") + engine + ")";
    const bench::Comparison open = bench::compareAlternating(
        what.c_str(), 5, openSection, [&] { runRaw(db.connection.ADOConnection(), sql, params); }, "raw statement", 2.0,
        [&](bool) { close(); });
    std::printf("CONTACTS_OPEN_RATIO_%s: %.2f (goal <= 2.0)\n", engine, open.ratio());

    // the switch to a static group, timed alone
    close();
    openSection();
    std::vector<double> switches;
    for (int r = 0; r < 5; ++r) {
        frame->Groups()->LocateRoot();
        switches.push_back(bench::timeOnce({}, true, [&] { frame->Groups()->LocateId(8); }));
    }
    std::printf("CONTACTS_STATIC_GROUP_SWITCH_MS_%s: %.2f (no goal; %d rows)\n", engine, bench::median(switches),
                dmMain->cdContact().recordCount());
    close();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::sameAllocatorForBoth();
    RegisterCustomersModule();
    bench::PgBenchServer server;
    measure("sqlite", QString());
    if (server.available())
        measure("postgresql", server.connectionString());
    return 0;
}
