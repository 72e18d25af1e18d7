// The Companies section over 100,000 companies read by a user who is not an
// administrator (through his own rights rows on some companies and his
// group's on others): opening the section, through its registration, until
// its rows are ready, and the switch to a static group of 5,000 members; each
// against the statement the section ran, run raw:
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
#include "customers/TfmCompany.h"
#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/store/Registry.h"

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

constexpr int kCompanies = 100000;
constexpr int kFirstId = 100;
constexpr qint64 kUser = 15;
constexpr qint64 kStaticGroup = 8;

struct BenchDb
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-companies-XXXXXX")};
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
        const int last = kFirstId + kCompanies - 1;
        // user 15 in contact group 7, user 16 elsewhere; a few rows in every
        // looked-up table so that each join of the list finds its row
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values "
                                 "(15, 'User', 0, 1), (16, 'Other', 0, 1)"));
        c.execute(QStringLiteral("insert into cm_Group (id, Name, IsRoot, IsPrivate, IsFiltered) values "
                                 "(7, 'Sales', 0, 0, 0), (9, 'Others', 0, 0, 0)"));
        c.execute(QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7), (16, 9)"));
        c.execute(QStringLiteral("insert into cm_Country (id, Name) values (1, 'Country 1'), (2, 'Country 2')"));
        c.execute(QStringLiteral("insert into cm_City (id, Name, Country_id) values (1, 'City 1', 1), (2, 'City 2', 2), "
                                 "(3, 'City 3', 1)"));
        c.execute(QStringLiteral("insert into cm_Region (id, Name) values (1, 'Region 1'), (2, 'Region 2')"));
        c.execute(QStringLiteral("insert into cm_PhoneType (id, Name) values (1, 'Work'), (2, 'Fax'), (3, 'Mobile')"));
        c.execute(QStringLiteral("insert into cm_CompanyType (id, Name) values (1, 'Customer'), (2, 'Supplier')"));
        c.execute(QStringLiteral("insert into cm_Bank (id, Name, Code) values (1, 'Bank 1', 'B1'), (2, 'Bank 2', 'B2')"));
        c.execute(QStringLiteral("insert into cm_CompanyGroup (id, Name, IsRoot, IsPrivate, IsFiltered) values "
                                 "(%1, 'Key accounts', 0, 0, 0)").arg(kStaticGroup));

        const QString from = pg ? QStringLiteral("generate_series(%1, %2) as s(n)").arg(kFirstId).arg(last)
                                : QStringLiteral("s");
        const QString with = pg ? QString()
                                : QStringLiteral("with recursive s(n) as (select %1 union all select n + 1 from s "
                                                 "where n < %2) ").arg(kFirstId).arg(last);
        if (!pg)
            c.execute(QStringLiteral("begin"));
        c.execute(with + QStringLiteral(
            "insert into cm_Company (id, Name, FullName, Code, Phone1, Phone2, Phone3, PhoneType1_id, PhoneType2_id, "
            "PhoneType3_id, Address, PostCode, EMailAddress, WEBAddress, AccountNumber, City_id, Country_id, Region_id, "
            "CompanyType_id, Bank_id, AccountManager_id, CreateDate, EditDate, RecordCreator_id, RecordModifier_id) "
            "select n, 'Company ' || n, 'Company ' || n || ' Limited', 'C' || n, '+1 555 ' || n, '+1 556 ' || n, "
            "null, 1, 2, 3, 'Street ' || n, '1' || (n % 1000), 'info' || n || '@example.org', "
            "'www.company' || n || '.example', '40702' || n, n % 3 + 1, n % 2 + 1, n % 2 + 1, n % 2 + 1, n % 2 + 1, "
            "case when n % 2 = 0 then 15 else 16 end, '2026-01-01 10:00:00', '2026-02-01 10:00:00', 15, 16 "
            "from %1").arg(from));
        // the user reads every second company through his group and every
        // tenth (odd) one through his own row; the other user's rows on
        // every third company are there to be passed over
        c.execute(with + QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                        "select n, null, 7, 1, 0 from %1 where n % 2 = 0").arg(from));
        c.execute(with + QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                        "select n, 15, null, 1, 1 from %1 where n % 10 = 5").arg(from));
        c.execute(with + QStringLiteral("insert into cm_admCompanyRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                        "select n, 16, null, 1, 1 from %1 where n % 3 = 0").arg(from));
        // the static group: every twentieth company, 5,000 members
        c.execute(with + QStringLiteral("insert into cm_CompanyInGroup (Company_id, CompanyGroup_id) select n, %2 from %1 "
                                        "where n % 20 = 0").arg(from).arg(kStaticGroup));
        if (!pg)
            c.execute(QStringLiteral("commit"));
        c.execute(QStringLiteral("analyze"));
        SchemaInstaller::moveIdentitiesPastRows(c);
        modules.start(connection, modify, options, dir.filePath(QStringLiteral("registry.ini")));
    }
};

using bench::RawPgStatement;
using bench::RawRows;

// One side of a comparison: the statement the section ran, run raw. Its rows
// are kept in `rows` until the caller clears them (untimed), as our side's
// rows stay in the list until it is closed outside the timing.
std::function<void()> rawSide(BenchDb& db, PGconn* pgRaw, const QString& sql, const TSQLParamList& params,
                              const char* name, RawRows& rows)
{
    if (pgRaw) {
        auto statement = std::make_shared<RawPgStatement>(pgRaw, sql, params, name);
        return [statement, &rows] { rows = statement->run(); };
    }
    sqlite3* handle = db.connection.ADOConnection().handle();
    const QByteArray text = sql.toUtf8();
    return [handle, text, params, &rows] { rows = bench::rawSqliteRows(handle, text, params); };
}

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
    QWidget host;
    const TSectionOpener* opener = FindSectionOpener(QStringLiteral("bCompany"));
    if (!opener) {
        std::fprintf(stderr, "the Companies section is not registered\n");
        std::exit(1);
    }
    TfmCompany* frame = nullptr;
    const auto close = [&] {
        delete frame;
        frame = nullptr;
        dmMain->cdCompany().close();
        dmMain->cdCompanyGroup().close();
    };
    const auto openSection = [&] { frame = static_cast<TfmCompany*>(opener->create(&host)); };

    // --- opening the section
    openSection();
    const QString openSql = frame->LastSQL();
    const TSQLParamList openParams = frame->LastParams();
    const int ourRows = dmMain->cdCompany().recordCount();
    RawRows rawRows;
    const auto rawOpen = rawSide(db, pgRaw, openSql, openParams, "company_open", rawRows);
    rawOpen();
    std::printf("%s: %d companies, the user reads %d (raw statement: %zu rows)\n", engine, kCompanies, ourRows,
                rawRows.size());
    if (size_t(ourRows) != rawRows.size()) {
        std::fprintf(stderr, "the section and the raw statement read different rows\n");
        std::exit(1);
    }
    close();
    const std::string openWhat = std::string("company section open to rows ready (") + engine + ")";
    const bench::Comparison open = bench::compareAlternating(
        openWhat.c_str(), 5, openSection, rawOpen, "raw statement", 2.0, [&](bool) {
            close();
            rawRows.clear();
        });
    std::printf("COMPANIES_OPEN_RATIO_%s: %.2f (goal <= 2.0)\n", engine, open.ratio());
    std::fflush(stdout);

    // --- the switch from all companies to the static group
    close();
    openSection();
    frame->Groups()->LocateId(kStaticGroup);
    const QString groupSql = frame->LastSQL();
    const TSQLParamList groupParams = frame->LastParams();
    const int groupRows = dmMain->cdCompany().recordCount();
    const auto rawGroup = rawSide(db, pgRaw, groupSql, groupParams, "company_group", rawRows);
    rawGroup();
    std::printf("%s: the static group lists %d companies (raw statement: %zu rows)\n", engine, groupRows,
                rawRows.size());
    if (size_t(groupRows) != rawRows.size() || groupSql == openSql) {
        std::fprintf(stderr, "the group switch did not read the group's rows\n");
        std::exit(1);
    }
    const std::string switchWhat = std::string("company section switch to a static group (") + engine + ")";
    // before each of our runs (untimed) the list is back on all companies
    const bench::Comparison toGroup = bench::compareAlternating(
        switchWhat.c_str(), 5, [&] { frame->Groups()->LocateId(kStaticGroup); },
        rawGroup, "raw statement", 1.5, [&](bool ours) {
            if (ours)
                frame->Groups()->LocateRoot();
            rawRows.clear();
        });
    std::printf("COMPANIES_STATIC_GROUP_SWITCH_RATIO_%s: %.2f (goal <= 1.5)\n", engine, toGroup.ratio());
    std::fflush(stdout);
    close();
    if (pgRaw)
        PQfinish(pgRaw);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::sameAllocatorForBoth();
    RegisterCustomersModule();
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    return 0;
}
