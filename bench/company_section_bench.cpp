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
#include "CompanyBenchData.h"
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

using bench::kCompanies;
constexpr qint64 kUser = bench::kCompanyUser;
constexpr qint64 kStaticGroup = bench::kCompanyStaticGroup;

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
        bench::fillCompanyDatabase(c);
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
    vcrm::installScrollBarPainting(); // as the program body does
    bench::sameAllocatorForBoth();
    RegisterCustomersModule();
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    return 0;
}
