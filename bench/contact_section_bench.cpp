// The Contacts section over 500,000 contacts read by a user who is not an
// administrator (through his own rights and his group's), on SQLite and, when
// a server can be started, PostgreSQL:
//  - ours: the section created and started in a shown window until its grid
//    has painted the rows of its first screen (the group tree, the list
//    statement, the rows); a list read a page at a time may still be counting
//    its other rows then, on a connection of its own, and how long that takes
//    is printed beside it;
//  - raw: the very statement and values the section ran, prepared and read
//    row by row into values through the engine's own library (sqlite3_step,
//    libpq's PQexecPrepared): every row the user may read. When the section
//    reads a first page only (the grid's simple mode), raw reads a first page
//    of the same size and the all-rows figures are printed beside it;
//  - the switch to a static group, timed alone.
// Ours and raw alternate in one process.
#include "Alternating.h"
#include "PgBenchServer.h"
#include "RawPgRows.h"
#include "RawSqliteRow.h"
#include "SectionBenchModules.h"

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
#include "platform/db/PgText.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/SqliteFunctions.h"
#include "platform/store/Registry.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vcrm;

namespace {

constexpr int kContacts = 500000;
// The first screen takes a few tens of milliseconds, of which the server's
// planning of the list statement alone varied by half from one round to the
// next: the median of five rounds moved the ratio by 0.5 and more between two
// runs. Past the fifth run of a prepared statement the server may also plan
// it once for all values, which five rounds never reached.
constexpr int kFirstScreenRounds = 21;
// Reading every row takes seconds a round.
constexpr int kEveryRowRounds = 5;

struct BenchDb
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-contacts-XXXXXX")};
    TdmConnection connection;
    TdmModify modify;
    TfrmChangeLogOptions options;
    bench::SectionBenchModules modules; // last: gone before the connection

    explicit BenchDb(const QString& server)
    {
        Connection& c = connection.ADOConnection();
        bench::openBenchDatabase(c, dir, server);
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
        c.execute(QStringLiteral("analyze"));
        modules.start(connection, modify, options, dir.filePath(QStringLiteral("registry.ini")));
    }
};

// The raw reading of one statement with its bound values: sqlite3 on its own
// read-only handle of the file, or libpq on its own session of the server.
class RawReader
{
public:
    RawReader(const Connection& c, const bench::PgBenchServer& server)
    {
        if (c.dialect().isServer()) {
            m_pg = PQconnectdb(server.libpqConnInfo().constData());
            if (PQstatus(m_pg) != CONNECTION_OK)
                die(PQerrorMessage(m_pg));
        } else {
            if (sqlite3_open_v2(c.fileName().toUtf8().constData(), &m_lite, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
                die(sqlite3_errmsg(m_lite));
            registerSqliteFunctions(m_lite); // the schema's collation, as every connection has it
        }
    }
    ~RawReader()
    {
        if (m_pg)
            PQfinish(m_pg);
        if (m_lite)
            sqlite3_close(m_lite);
    }
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    // Every row of the statement, each copied into values; the row count.
    qint64 read(const QString& sql, const Params& params)
    {
        if (m_lite) {
            const auto rows = bench::rawSqliteRows(m_lite, sql.toUtf8(), params);
            benchmark::DoNotOptimize(rows.data());
            return qint64(rows.size());
        }
        return readServer(sql, params);
    }

private:
    [[noreturn]] static void die(const char* message)
    {
        std::fprintf(stderr, "raw reader: %s\n", message);
        std::exit(1);
    }

    // Prepared once per text (as our statement cache does), values as text,
    // every value converted to the QVariant of its column's kind.
    qint64 readServer(const QString& sql, const Params& params)
    {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            QStringList names;
            const QByteArray text = pg::numberParameters(sql, names).toUtf8();
            const QByteArray name = "raw_" + QByteArray::number(m_prepared.size());
            PGresult* r = PQprepare(m_pg, name.constData(), text.constData(), int(names.size()), nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                die(PQresultErrorMessage(r));
            PQclear(r);
            it = m_prepared.insert(sql, {name, names});
        }
        std::vector<QByteArray> values;
        for (const QString& n : it->names) {
            int index = 0;
            while (index < params.count() && params.at(index).name().compare(n, Qt::CaseInsensitive) != 0)
                ++index;
            if (index == params.count())
                die("a parameter without a value");
            values.push_back(params.effective(index).value().toString().toUtf8());
        }
        std::vector<const char*> pointers;
        for (const QByteArray& v : values)
            pointers.push_back(v.constData());
        PGresult* result = PQexecPrepared(m_pg, it->name.constData(), int(pointers.size()), pointers.data(), nullptr,
                                          nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK)
            die(PQresultErrorMessage(result));
        const std::vector<std::vector<QVariant>> rows = bench::rawPgRows(result);
        const int rowCount = int(rows.size());
        PQclear(result);
        benchmark::DoNotOptimize(rows.data());
        return rowCount;
    }

    struct Prepared
    {
        QByteArray name;
        QStringList names;
    };
    sqlite3* m_lite = nullptr;
    PGconn* m_pg = nullptr;
    QHash<QString, Prepared> m_prepared;
};

void measure(const char* engine, const QString& server, const bench::PgBenchServer& pgServer)
{
    BenchDb db(server);
    CurrentUserID = 15;
    CurrentUserIsAdmin = false;
    RawReader raw(db.connection.ADOConnection(), pgServer);
    // the window the section opens in, shown as after login
    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1200, 800);
    host.show();
    const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bContact"));
    TfmContact* frame = nullptr;
    const auto close = [&] {
        delete frame;
        frame = nullptr;
        dmMain->cdContact().close();
        dmMain->cdGroup().close();
    };
    // to the first screen painted: what the user sees of the list
    const auto openSection = [&] {
        frame = static_cast<TfmContact*>(opener->create(&host));
        host.layout()->addWidget(frame);
        frame->show();
        const QPixmap picture = frame->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
    };
    openSection();
    ClientDataSet& list = dmMain->cdContact();
    const int firstScreenRows = list.recordCount();
    // the other rows, counted without holding the window
    QElapsedTimer counting;
    counting.start();
    while (list.rowCountPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double countedMs = double(counting.nsecsElapsed()) / 1e6;
    SqlQuery& provider = *list.provider();
    // what the section ran, as it ran it (names of differing values apart)
    const SqlQuery::Runnable statement = provider.runnable();
    const bool paged = provider.isPartialLoad();
    const int pageRows = provider.pageRows();
    const qint64 rawRows = raw.read(statement.sql, statement.params);
    std::printf("%s: %d contacts; the section shows %d rows at first (%s), %d once counted %.1f ms after the first "
                "screen; the raw statement reads %lld rows; group %lld\n",
                engine, kContacts, firstScreenRows,
                paged ? qPrintable(QStringLiteral("a first page of %1").arg(pageRows)) : "every row read at open",
                list.recordCount(), countedMs, static_cast<long long>(rawRows),
                static_cast<long long>(frame->CurrentGroupId()));
    if (list.recordCount() != rawRows) {
        std::fprintf(stderr, "the section and the raw statement read different rows\n");
        std::exit(1);
    }
    close();

    const std::string what = std::string("contact section open to rows ready (") + engine + ")";
    if (!paged) {
        const bench::Comparison open = bench::compareAlternating(
            what.c_str(), kEveryRowRounds, openSection, [&] { raw.read(statement.sql, statement.params); },
            "raw statement, every readable row", 2.0, [&](bool) { close(); });
        std::printf("CONTACTS_OPEN_RATIO_%s: %.2f (goal <= 2.0)\n", engine, open.ratio());
    } else {
        // the first page against the raw first page of the same size, then
        // every row in advanced mode against the raw statement's every row
        const QString firstPage = statement.sql + QStringLiteral("\r\nLIMIT %1").arg(pageRows);
        const bench::Comparison open = bench::compareAlternating(
            what.c_str(), kFirstScreenRounds, openSection, [&] { raw.read(firstPage, statement.params); },
            "raw statement, first page", 2.0, [&](bool) { close(); });
        const auto openAll = [&] {
            openSection();
            frame->SetSimpleMode(false);
        };
        const std::string whatAll = what + " every row";
        const bench::Comparison all = bench::compareAlternating(
            whatAll.c_str(), kEveryRowRounds, openAll, [&] { raw.read(statement.sql, statement.params); },
            "raw statement, every readable row", 2.0, [&](bool) { close(); });
        std::printf("CONTACTS_OPEN_RATIO_%s: %.2f (goal <= 2.0; first page of %d; every row %.2f)\n", engine,
                    open.ratio(), pageRows, all.ratio());
    }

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
    vcrm::installScrollBarPainting(); // as the program body does
    bench::sameAllocatorForBoth();
    RegisterCustomersModule();
    bench::PgBenchServer server;
    measure("sqlite", QString(), server);
    if (server.available())
        measure("postgresql", server.connectionString(), server);
    return 0;
}
