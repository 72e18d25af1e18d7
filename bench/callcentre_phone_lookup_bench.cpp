// The call tab's look-up of a caller: the contacts and the companies owning a
// phone whose digits end with a ten-digit number, over 100,000 phone rows of
// each kind, against the same statement run raw:
//  - SQLite: prepared with sqlite3_prepare_v2 on the same handle (so with the
//    same LIKE), the pattern bound, stepped to the end;
//  - PostgreSQL: libpq on a connection of its own, PQexecParams.
// Ours: the phone module's statement through the program's query, every row
// read. Alternating in one process; the goal is an absolute time (100 ms).
#include "Alternating.h"
#include "PgBenchServer.h"
#include "callcentre/TdmCallCenter.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace vcrm;

namespace {

constexpr int kRows = 100000;
// Row n holds the digits 7 followed by 4950000000 + n, so n = 54321 is stored as 74950054321. The
// numbers are all different and equally long, so exactly one row of each kind ends with these ten
// digits. A kRows below 54321 would leave nothing to find.
const char* const kNumber = "4950054321"; // the row of n = 54321 ends with it

struct BenchDb
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-phones-XXXXXX")};
    Connection c;
    // Companies go in before contacts because contact n refers to company n, and the phones come
    // last because they refer to both. The with prefix and the series text form one counting
    // source: with SQLite the prefix defines s, while on a server it is empty and generate_series
    // does the counting.
    explicit BenchDb(const QString& server)
    {
        bench::openBenchDatabase(c, dir, server);
        SchemaInstaller::install(c);
        const bool pg = c.dialect().isServer();
        const QString with = pg ? QString()
                                : QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s "
                                                 "where n < %1) ")
                                      .arg(kRows);
        const QString series = pg ? QStringLiteral("generate_series(1, %1) as s(n)").arg(kRows) : QStringLiteral("s");
        c.execute(QStringLiteral("begin"));
        c.execute(with + QStringLiteral("insert into cm_Company (id, Name) select n, 'Company ' || n from ") + series);
        c.execute(with + QStringLiteral("insert into cm_Contact (id, Name, isWorker, Company_id) select n, 'Contact ' || n, 0, n from ")
                  + series);
        // +7 (495) nnn-nn-nn as the cards store it, and its digits
        for (const char* kind : {"Contact", "Company"})
            c.execute(with
                      + QStringLiteral("insert into cm_%1Phone (%1_id, Phone, OptimizedPhone) select n, "
                                       "'+7 ' || cast(4950000000 + n as text), '7' || cast(4950000000 + n as text) from ")
                            .arg(QString::fromLatin1(kind))
                      + series);
        c.execute(QStringLiteral("commit"));
        c.execute(QStringLiteral("analyze"));
        SchemaInstaller::moveIdentitiesPastRows(c);
    }
};

void check(bool ok, const char* what, const char* error)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed: %s\n", what, error);
        std::exit(1);
    }
}

// Kind 0 asks for contacts and any other kind for companies. The distinct keeps a subject with
// several matching phones to one row. The placeholder follows the engine, $1 for libpq and ?1 for
// SQLite, and the raw functions below supply the pattern as that first parameter.
QByteArray rawStatement(int kind, bool pg)
{
    const QByteArray subject = kind == 0 ? "cm_Contact" : "cm_Company";
    const QByteArray phones = subject + "Phone";
    const QByteArray link = kind == 0 ? "Contact_id" : "Company_id";
    return "select distinct " + subject + ".id, " + subject + ".Name from " + phones + " inner join " + subject + " on "
           + subject + ".id = " + phones + "." + link + " where " + phones + ".OptimizedPhone like "
           + (pg ? "$1" : "?1") + " order by " + subject + ".Name";
}

int rawSqlite(sqlite3* db, const QByteArray& sql, const QByteArray& pattern)
{
    sqlite3_stmt* q = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &q, nullptr) == SQLITE_OK, "prepare",
          sqlite3_errmsg(db));
    // No copy is taken: the pattern belongs to the caller and outlives the statement, which is
    // finalized before this function returns.
    sqlite3_bind_text(q, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
    int rows = 0;
    // Both columns are fetched although nothing uses them, so that the raw side also pays for
    // reading each row, as ours does.
    while (sqlite3_step(q) == SQLITE_ROW) {
        (void)sqlite3_column_int64(q, 0);
        (void)sqlite3_column_text(q, 1);
        ++rows;
    }
    sqlite3_finalize(q);
    return rows;
}

int rawPg(PGconn* conn, const QByteArray& sql, const QByteArray& pattern)
{
    const char* values[] = {pattern.constData()};
    // Parses, plans and runs the statement on every call, matching the SQLite side, which prepares
    // afresh each time. The whole result has arrived when the call returns, so counting its rows
    // needs no loop; the count must be taken before PQclear frees it.
    PGresult* r = PQexecParams(conn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0);
    check(PQresultStatus(r) == PGRES_TUPLES_OK, "select", PQerrorMessage(conn));
    const int rows = PQntuples(r);
    PQclear(r);
    return rows;
}

void measure(const char* engine, const QString& server, const QByteArray& pgConnInfo)
{
    QElapsedTimer made;
    made.start();
    BenchDb db(server);
    std::printf("%s: %d phone rows of each kind made in %.1f s\n", engine, kRows, double(made.elapsed()) / 1000.0);
    // Stays null for SQLite, and that null later picks both the placeholder style and the raw
    // function.
    PGconn* pg = nullptr;
    if (!server.isEmpty()) {
        pg = PQconnectdb(pgConnInfo.constData());
        check(PQstatus(pg) == CONNECTION_OK, "connect", PQerrorMessage(pg));
    }
    TdmCallCenter phones(nullptr, &db.c);
    // The leading % makes this an "ends with" match, so 74950054321 is found without its leading 7
    // being given. An ordinary index ordered from the first character can't narrow such a search.
    const QByteArray pattern = QByteArray("%") + kNumber;
    for (int kind : {0, 1}) {
        const char* name = kind == 0 ? "CONTACT" : "COMPANY";
        int ourRows = 0, rawRows = 0;
        const auto ours = [&] {
            // A new query for each run keeps preparing the statement inside the measured time, as
            // on the raw side.
            SqlQuery query(&db.c);
            if (!phones.PrepareSubjectsByPhone(query, kind, QString::fromLatin1(kNumber)))
                std::exit(1);
            query.open();
            // Reset on each run, because the same lambda is called many times and the count would
            // otherwise add up.
            ourRows = 0;
            for (query.first(); !query.eof(); query.next()) {
                (void)query.fieldByName(QStringLiteral("id")).asInteger();
                (void)query.fieldByName(QStringLiteral("Name")).asString();
                ++ourRows;
            }
        };
        const QByteArray sql = rawStatement(kind, pg != nullptr);
        const auto raw = [&] { rawRows = pg ? rawPg(pg, sql, pattern) : rawSqlite(db.c.handle(), sql, pattern); };
        ours();
        raw();
        // Checked after one untimed run of each side: a look-up that finds nothing, or too much,
        // would be timing different work.
        if (ourRows != 1 || rawRows != 1) {
            std::fprintf(stderr, "%s look-up found %d rows, the raw side %d (1 expected)\n", name, ourRows, rawRows);
            std::exit(1);
        }
        const std::string what = std::string("look-up of a ten-digit number, ") + (kind == 0 ? "contacts" : "companies")
                                 + " (" + engine + ")";
        // What counts here is our own time in milliseconds, printed below against 100; the raw
        // statement serves as a comparison and not as the goal.
        const bench::Comparison c = bench::compareAlternating(what.c_str(), 9, ours, raw, "raw statement", 0);
        std::printf("PHONE_LOOKUP_%s_MS_%s: %.2f (goal <= 100)\n", name, engine, c.oursMs);
        std::fflush(stdout);
    }
    if (pg)
        PQfinish(pg);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::sameAllocatorForBoth();
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    return 0;
}
