// An ABC run over 100,000 products whose measure sums each product's lines of
// 1,000,000 project lines in the period, against the same work done raw:
//  - SQLite: the run's values statement prepared with sqlite3_prepare_v2, the
//    period bound, stepped into (id, value) pairs, sorted and classed; then in
//    one transaction the calculation's old rows deleted and the value rows
//    written with one prepared INSERT;
//  - PostgreSQL: the same with libpq on a connection of its own (the
//    statements prepared once, parameters as text).
// Ours and the raw side run alternately in one process. Then the ABC tab's
// refresh for two calculations (its grid's statement read to the end).
#include "Alternating.h"
#include "PgBenchServer.h"

#include "core/sql/TSQLBoundText.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/SchemaInstaller.h"
#include "sales/ABCCalculationRun.h"
#include "sales/TfmABC.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vcrm;

namespace {

constexpr int kProducts = 100000;
constexpr int kLines = 1000000;
constexpr int kSales = 1000;
// The raw sides bind these two as text. The calculations below store midnight of the same last day
// as their end; since projects start only on 2024-06-01 or 2025-03-01, both ends select the same
// lines.
const char* const kBegin = "2025-01-01 00:00:00";
const char* const kEnd = "2025-12-31 23:59:59";
// The subquery refers to the outer cm_Product, so it yields one sum per product, and coalesce
// turns a product with no line in the period into 0. The text holds no single quote, which lets it
// go between quotes into the cm_ABCMeasure insert as it is.
const char* const kMeasure =
    "select coalesce(sum(cm_ProductInSale.Amount), 0) from cm_ProductInSale inner join cm_Sale on cm_Sale.id = "
    "cm_ProductInSale.Sale_id where cm_ProductInSale.Product_id = cm_Product.id and cm_Sale.StartDate between "
    "#StartDate# and #DueDate#";

struct BenchDb
{
    // Declared before the connection and so destroyed after it: the connection is gone before the
    // directory is removed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-abc-XXXXXX")};
    Connection c;

    explicit BenchDb(const QString& server)
    {
        bench::openBenchDatabase(c, dir, server);
        SchemaInstaller::install(c);
        const bool pg = c.dialect().isServer();
        // A server counts with generate_series; otherwise a recursive query named s supplies the
        // same column n from 1 to last. Both helpers must get the same last within one statement.
        // In the SQL below, the space after each modulo sign keeps QString::arg from taking it for
        // a place marker.
        const auto series = [pg](int last) {
            return pg ? QStringLiteral("generate_series(1, %1) as s(n)").arg(last) : QStringLiteral("s");
        };
        const auto with = [pg](int last) {
            return pg ? QString()
                      : QStringLiteral("with recursive s(n) as (select 1 union all select n + 1 from s where n < %1) ")
                            .arg(last);
        };
        // One transaction spares a commit per statement. It must be committed before RawPg reads,
        // because that class works through a connection of its own and sees committed rows only.
        c.execute(QStringLiteral("begin"));
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values (15, 'User', 2, 1)"));
        c.execute(QStringLiteral("insert into cm_SaleType (id, Name) values (1, 'Deal')"));
        // a tenth of the projects start outside the period
        c.execute(with(kSales)
                  + QStringLiteral("insert into cm_Sale (id, Name, SaleType_id, StartDate, CurrencyRate, Amount) "
                                   "select n, 'Project ' || n, 1, case when n % 10 = 0 then '2024-06-01 00:00:00' "
                                   "else '2025-03-01 00:00:00' end, 1, 0 from %1")
                        .arg(series(kSales)));
        c.execute(with(kProducts)
                  + QStringLiteral("insert into cm_Product (id, Name, Code, Price) select n, 'Product ' || n, 'P' || n, "
                                   "n % 100 from %1")
                        .arg(series(kProducts)));
        c.execute(with(kLines)
                  + QStringLiteral("insert into cm_ProductInSale (Sale_id, Product_id, Quantity, Price, Amount, "
                                   "AmountInCurrency, CurrencyRate) select n % %2 + 1, n % %3 + 1, 1, n % 97 + 1, "
                                   "n % 97 + 1, n % 97 + 1, 1 from %1")
                        .arg(series(kLines))
                        .arg(kSales)
                        .arg(kProducts));
        c.execute(QStringLiteral("insert into cm_ABCMeasure (id, Name, SQLText, DataType) values (1, 'Turnover', '%1', 2)")
                      .arg(QString::fromLatin1(kMeasure)));
        for (int id : {1, 2})
            c.execute(QStringLiteral("insert into cm_ABCCalculation (id, Name, DataType, Responsible_id, Measure_id, "
                                     "DateBegin, DateEnd, APercent, BPercent, CPercent) values (%1, 'Year %1', 2, 15, "
                                     "1, '%2', '2025-12-31 00:00:00', 80, 15, 5)")
                          .arg(id)
                          .arg(QString::fromLatin1(kBegin)));
        c.execute(QStringLiteral("commit"));
        // Gives the planner statistics on the filled tables before anything is timed.
        c.execute(QStringLiteral("analyze"));
        SchemaInstaller::moveIdentitiesPastRows(c);
    }
};

struct Valued
{
    qint64 id;
    double value;
};

// The classes as any reader of the values must work them out.
std::vector<TABCClass> classes(const std::vector<Valued>& rows)
{
    // Needs the rows by falling value, since a class depends on the running sum of shares. The
    // limits 80 and 95 are the calculation's APercent and APercent + BPercent. Values 50, 30, 15
    // and 5 give running sums 50, 80, 95 and 100, hence A, A, B and C: a row that lands exactly on
    // a limit still belongs to the better class.
    double total = 0;
    for (const Valued& r : rows)
        total += r.value;
    std::vector<TABCClass> result(rows.size());
    double cumulative = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // With a total of zero each share is 0, the running sum stays 0 and every row becomes A. A
        // running sum below zero, possible with negative values, falls through to C.
        result[i].Share = total != 0 ? rows[i].value * 100.0 / total : 0;
        cumulative += result[i].Share;
        result[i].Category = cumulative >= 0 && cumulative <= 80 ? 'A' : cumulative > 80 && cumulative <= 95 ? 'B' : 'C';
    }
    return result;
}

void sortByValue(std::vector<Valued>& rows)
{
    // Stable, so equal values keep the order in which the statement returned them; the products at
    // zero are such ties.
    std::stable_sort(rows.begin(), rows.end(), [](const Valued& a, const Valued& b) { return a.value > b.value; });
}

void check(bool ok, const char* what, const char* error)
{
    if (!ok) {
        std::fprintf(stderr, "%s failed: %s\n", what, error);
        std::exit(1);
    }
}

// SQLite: the statement stepped, then one transaction with one prepared INSERT.
int rawSqliteRun(sqlite3* db, const QByteArray& select)
{
    sqlite3_stmt* q = nullptr;
    check(sqlite3_prepare_v2(db, select.constData(), int(select.size()), &q, nullptr) == SQLITE_OK, "prepare",
          sqlite3_errmsg(db));
    // The values are bound by name, so their order in the built statement doesn't matter.
    // SQLITE_STATIC lets SQLite keep the pointers without a copy, which holds because both are
    // string literals.
    sqlite3_bind_text(q, sqlite3_bind_parameter_index(q, ":StartDate"), kBegin, -1, SQLITE_STATIC);
    sqlite3_bind_text(q, sqlite3_bind_parameter_index(q, ":DueDate"), kEnd, -1, SQLITE_STATIC);
    std::vector<Valued> rows;
    while (sqlite3_step(q) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(q, 0), sqlite3_column_double(q, 1)});
    // The select is finished before the write transaction begins, so no open read runs alongside
    // it.
    sqlite3_finalize(q);
    sortByValue(rows);
    const std::vector<TABCClass> k = classes(rows);
    check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK, "begin", sqlite3_errmsg(db));
    check(sqlite3_exec(db, "delete from cm_ABCProductValue where Calculation_id = 1", nullptr, nullptr, nullptr)
              == SQLITE_OK,
          "delete", sqlite3_errmsg(db));
    sqlite3_stmt* insert = nullptr;
    const char* sql = "insert into cm_ABCProductValue (Calculation_id, Subj_id, CalculationValue, Category, "
                      "PositionNumber, PercentOfTotal) values (1, ?, ?, ?, ?, ?)";
    check(sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) == SQLITE_OK, "prepare insert", sqlite3_errmsg(db));
    for (size_t i = 0; i < rows.size(); ++i) {
        const char category[2] = {k[i].Category, 0};
        sqlite3_bind_int64(insert, 1, rows[i].id);
        sqlite3_bind_double(insert, 2, rows[i].value);
        // The category array lives for one pass of the loop, so SQLite is told to take its own
        // copy.
        sqlite3_bind_text(insert, 3, category, 1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, qint64(i) + 1);
        sqlite3_bind_double(insert, 5, k[i].Share);
        check(sqlite3_step(insert) == SQLITE_DONE, "insert", sqlite3_errmsg(db));
        // A statement that has been stepped must be reset before new values can be bound to it.
        // The next pass then replaces all five.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK, "commit", sqlite3_errmsg(db));
    return int(rows.size());
}

// PostgreSQL: the same through libpq, statements prepared once.
class RawPg
{
public:
    // Connects and prepares both statements up front, so run() pays only for executing them. The
    // tables must already exist, because PostgreSQL resolves them while preparing.
    RawPg(const QByteArray& conninfo, const QString& select)
        : m_conn(PQconnectdb(conninfo.constData()))
    {
        check(PQstatus(m_conn) == CONNECTION_OK, "connect", PQerrorMessage(m_conn));
        QStringList names;
        const QByteArray text = pg::numberParameters(select, names).toUtf8();
        // Keeps one value per name, in the order numberParameters lists them. Any name other than
        // StartDate gets the end of the period. The pointers are to literals, so nothing here has
        // to be freed.
        for (const QString& n : names)
            m_values.push_back(n.compare(QLatin1String("StartDate"), Qt::CaseInsensitive) == 0 ? kBegin : kEnd);
        prepare("abc_values", text, int(names.size()));
        prepare("abc_insert",
                "insert into cm_ABCProductValue (Calculation_id, Subj_id, CalculationValue, Category, PositionNumber, "
                "PercentOfTotal) values (1, $1, $2, $3, $4, $5)",
                5);
    }
    ~RawPg() { PQfinish(m_conn); }

    int run()
    {
        // The null lengths and formats mean text parameters, and the final 0 asks for text
        // results; that is why the values are parsed with strtoll and strtod below.
        PGresult* r = PQexecPrepared(m_conn, "abc_values", int(m_values.size()), m_values.data(), nullptr, nullptr, 0);
        check(PQresultStatus(r) == PGRES_TUPLES_OK, "select", PQerrorMessage(m_conn));
        std::vector<Valued> rows;
        rows.reserve(size_t(PQntuples(r)));
        for (int i = 0; i < PQntuples(r); ++i)
            rows.push_back({std::strtoll(PQgetvalue(r, i, 0), nullptr, 10),
                            PQgetisnull(r, i, 1) ? 0.0 : std::strtod(PQgetvalue(r, i, 1), nullptr)});
        PQclear(r);
        sortByValue(rows);
        const std::vector<TABCClass> k = classes(rows);
        command("begin");
        command("delete from cm_ABCProductValue where Calculation_id = 1");
        for (size_t i = 0; i < rows.size(); ++i) {
            // These byte arrays have to outlive the PQexecPrepared call, since the values array
            // holds bare pointers into them. Seventeen significant digits are enough for a double
            // to survive the trip through text unchanged.
            const QByteArray id = QByteArray::number(rows[i].id);
            const QByteArray value = QByteArray::number(rows[i].value, 'g', 17);
            const char category[2] = {k[i].Category, 0};
            const QByteArray position = QByteArray::number(qint64(i) + 1);
            const QByteArray share = QByteArray::number(k[i].Share, 'g', 17);
            const char* values[] = {id.constData(), value.constData(), category, position.constData(),
                                    share.constData()};
            PGresult* ins = PQexecPrepared(m_conn, "abc_insert", 5, values, nullptr, nullptr, 0);
            check(PQresultStatus(ins) == PGRES_COMMAND_OK, "insert", PQerrorMessage(m_conn));
            PQclear(ins);
        }
        command("commit");
        return int(rows.size());
    }

private:
    void prepare(const char* name, const QByteArray& sql, int count)
    {
        PGresult* r = PQprepare(m_conn, name, sql.constData(), count, nullptr);
        check(PQresultStatus(r) == PGRES_COMMAND_OK, "prepare", PQerrorMessage(m_conn));
        PQclear(r);
    }
    // For statements that return no rows; a select would end with PGRES_TUPLES_OK and be reported
    // as a failure.
    void command(const char* sql)
    {
        PGresult* r = PQexec(m_conn, sql);
        check(PQresultStatus(r) == PGRES_COMMAND_OK, sql, PQerrorMessage(m_conn));
        PQclear(r);
    }

    PGconn* m_conn;
    std::vector<const char*> m_values;
};

// An empty server name means SQLite: pgRaw then stays null and the raw side works on the program's
// own database handle. Otherwise the handle stays null and pgRaw does the raw work.
void measure(const char* engine, const QString& server, const QByteArray& pgConnInfo)
{
    QElapsedTimer made;
    made.start();
    BenchDb db(server);
    std::printf("%s: %d products, %d project lines made in %.1f s\n", engine, kProducts, kLines,
                double(made.elapsed()) / 1000.0);
    const QString select = ABCMeasureStatement(QString::fromLatin1(kMeasure), 2);
    std::unique_ptr<RawPg> pgRaw;
    if (!server.isEmpty())
        pgRaw = std::make_unique<RawPg>(pgConnInfo, select);
    sqlite3* handle = server.isEmpty() ? db.c.handle() : nullptr;
    const QByteArray selectText = select.toUtf8();

    int ourRows = 0;
    int rawRows = 0;
    const auto ours = [&] { ourRows = RunABCCalculation(db.c, 1).Rows; };
    const auto raw = [&] { rawRows = pgRaw ? pgRaw->run() : rawSqliteRun(handle, selectText); };
    // One untimed run of each side comes first and must write a row for every product, those at
    // zero included. A side that did less work would make the ratio meaningless.
    ours();
    raw();
    if (ourRows != kProducts || rawRows != kProducts) {
        std::fprintf(stderr, "the run wrote %d rows, the raw side %d\n", ourRows, rawRows);
        std::exit(1);
    }
    // The sizes in this text and the goal in the printed ratio are written out by hand, so they
    // must follow any change to the constants or to the 1.5 passed below.
    const std::string what = std::string("ABC run over 100,000 products and 1,000,000 lines (") + engine + ")";
    const bench::Comparison run =
        bench::compareAlternating(what.c_str(), 5, ours, raw, "raw aggregate SQL + one prepared INSERT", 1.5);
    std::printf("ABC_RUN_RATIO_%s: %.2f (goal <= 1.5)\n", engine, run.ratio());
    std::fflush(stdout);

    // the tab: two calculations side by side, every product listed
    RunABCCalculation(db.c, 1);
    // Calculation 2 has not been run until here, and calculation 1 was last written by either
    // side, so both are run afresh before the tab reads them.
    RunABCCalculation(db.c, 2);
    TfmABC tab;
    tab.SetConnection(&db.c);
    tab.SetDataType(2);
    tab.AddCalculation(QStringLiteral("Year 1"), 1);
    tab.AddCalculation(QStringLiteral("Year 2"), 2);
    tab.BuildGrid();
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        tab.RefreshValues();
        // The count is taken inside the timed span and checked before the time is kept, so a short
        // list ends the bench instead of passing as a fast refresh.
        if (tab.qrCalcVal()->recordCount() != kProducts) {
            std::fprintf(stderr, "the tab lists %d products\n", tab.qrCalcVal()->recordCount());
            std::exit(1);
        }
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("ABC_TAB_REFRESH_MS_%s: %.1f (two calculations, %d products; median of 5)\n", engine,
                bench::median(times), kProducts);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to be
    // set first; the tab then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    bench::sameAllocatorForBoth();
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    return 0;
}
