#include "platform/db/Connection.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportTestData.h"
#include "platform/util/Error.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace vcrm {
namespace {

// Reports prepared one after another through one session keeper, as the
// program prepares them: each must read as if on a session of its own.
class ReportSessionKeeperTest : public ::testing::Test
{
protected:
    void SetUp() override { test::createReportTables(db.connection()); }

    // The texts of a report listing the rows of `sql` (a column "a"), "|"
    // between rows; `body` adds bands and datasets.
    QString report(const QString& sql, const QString& body = {}, ReportEngine::Progress progress = {})
    {
        ReportEngine engine(db.connection());
        engine.setSessionKeeper(&keeper);
        engine.setProgress(std::move(progress));
        const PreparedReport r = engine.prepare(
            (QStringLiteral("<report version=\"1\"><page size=\"A4\"/><dataset name=\"S\">") + sql.toHtmlEscaped()
             + QStringLiteral("</dataset><band type=\"masterData\" name=\"Rows\" dataset=\"S\" height=\"16\">"
                              "<text width=\"700\" height=\"16\">[S.a]</text></band>")
             + body + QStringLiteral("</report>"))
                .toUtf8());
        QStringList out;
        for (const auto& page : r.pages)
            for (const auto& it : page.items)
                if (it.kind == DisplayItem::Text)
                    out << it.text;
        return out.join(u'|');
    }
    // One value the program's own connection reads.
    QVariant value(const QString& sql)
    {
        QSqlQuery q(db.connection().database());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0);
    }
    // Whether a server session of that process id still runs, waited for
    // (with the event loop running) until it is `expected` or 15 s passed.
    bool sessionRuns(const QString& pid, bool expected)
    {
        const QString sql = QStringLiteral("select count(*) from pg_stat_activity where pid = ") + pid;
        QDeadlineTimer deadline(15000);
        bool runs = value(sql).toInt() > 0;
        while (runs != expected && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
            runs = value(sql).toInt() > 0;
        }
        return runs;
    }
    bool isServer() { return db.connection().dialect().isServer(); }

    test::TempDatabase db;
    ReportSessionKeeper keeper;
};

// On either engine: a report reads what was written since the last one,
// after a report that failed too, and a report prepared while another is
// being prepared (from its progress) reads on a session of its own without
// disturbing the other's.
TEST_F(ReportSessionKeeperTest, EachReportReadsTheDatabaseAsItIsNow)
{
    const QString count = QStringLiteral("select count(*) as a from rpt_Orders");
    EXPECT_EQ(report(count), QStringLiteral("7"));
    EXPECT_EQ(keeper.holdsSession(), isServer()); // a file is opened anew for every report
    db.connection().execute(QStringLiteral("insert into rpt_Orders (id, Region) values (8, 'South')"));
    EXPECT_EQ(report(count), QStringLiteral("8"));
    EXPECT_THROW(report(QStringLiteral("select a from no_such_table")), Error);
    EXPECT_EQ(report(count), QStringLiteral("8"));

    // master and detail rows, the detail read again for every master row
    // after the other report ran from the progress callback; on a server the
    // report reads one snapshot throughout, the line added meanwhile unseen
    QStringList inner;
    const QString lines = report(
        QStringLiteral("select id, 'Order ' || id as a from rpt_Orders where id in (2, 4, 5) order by id"),
        QStringLiteral("<dataset name=\"L\" master=\"S\">select Item, Qty from rpt_OrderLines where order_id = :id "
                       "order by Item</dataset><band type=\"detailData\" master=\"Rows\" dataset=\"L\" height=\"16\">"
                       "<text width=\"300\" height=\"16\">[L.Item] x [L.Qty]</text></band>"),
        [&](qint64, qint64) {
            if (inner.isEmpty()) {
                inner << report(count);
                if (isServer())
                    db.connection().execute(
                        QStringLiteral("insert into rpt_OrderLines (order_id, Item, Qty) values (5, 'Item 3', 1)"));
            }
            return true;
        });
    EXPECT_EQ(inner, QStringList{QStringLiteral("8")});
    EXPECT_EQ(lines.toStdString(), "Order 2|Item 1 x 2|Item 2 x 4|Order 4|Item 1 x 4|Order 5|Item 1 x 5|Item 2 x 10");
    EXPECT_EQ(report(count), QStringLiteral("8"));
}

// On a server the kept session is the same from report to report, and
// whatever a template's SQL did to it is gone for the next: its settings,
// its session advisory locks; it reads in a read-only repeatable-read
// transaction again. A session the server dropped is replaced, and an idle
// one closed.
TEST_F(ReportSessionKeeperTest, TheNextReportFindsTheKeptSessionAsNew)
{
    if (!isServer())
        GTEST_SKIP() << "a report on a file opens the file anew";
    const QString state = QStringLiteral(
        "select pg_backend_pid() || ' ' || current_setting('search_path') || ' ' || current_setting('TimeZone') || ' ' "
        "|| current_setting('transaction_read_only') || ' ' || current_setting('transaction_isolation') || ' ' || "
        "(select count(*) from rpt_Orders) as a");
    const QString first = report(state);
    const QString pid = first.section(u' ', 0, 0);
    const QString expected = first.section(u' ', 1);
    EXPECT_EQ(expected, value(QStringLiteral("select current_setting('search_path') || ' ' || "
                                             "current_setting('TimeZone') || ' on repeatable read 7'"))
                            .toString());

    // settings changed and a lock taken for the session, by a report that
    // then fails and by one that does not
    const QString meddling = QStringLiteral(
        "select set_config('search_path', 'pg_catalog', false) || set_config('TimeZone', 'Pacific/Kiritimati', false) "
        "|| set_config('statement_timeout', '1', false) || set_config('default_transaction_read_only', 'off', false) "
        "as a from pg_advisory_lock(4242)");
    EXPECT_THROW(report(meddling, QStringLiteral("<dataset name=\"F\">select 1 / 0 as b</dataset>")), Error);
    EXPECT_TRUE(value(QStringLiteral("select pg_try_advisory_lock(4242)")).toBool());
    value(QStringLiteral("select pg_advisory_unlock(4242)"));
    report(meddling);
    EXPECT_TRUE(value(QStringLiteral("select pg_try_advisory_lock(4242)")).toBool());
    value(QStringLiteral("select pg_advisory_unlock(4242)"));
    EXPECT_EQ(report(state), pid + u' ' + expected);
    EXPECT_THROW(report(QStringLiteral("with d as (delete from rpt_Orders returning id) select count(*) as a from d")),
                 Error);

    // the server ends the kept session between two reports
    EXPECT_TRUE(value(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)).toBool());
    ASSERT_FALSE(sessionRuns(pid, false));
    const QString after = report(state);
    EXPECT_NE(after.section(u' ', 0, 0), pid);
    EXPECT_EQ(after.section(u' ', 1), expected);

    // an idle session is closed
    keeper.setIdleSeconds(0);
    const QString last = report(state).section(u' ', 0, 0);
    EXPECT_TRUE(keeper.holdsSession());
    EXPECT_FALSE(sessionRuns(last, false));
    EXPECT_FALSE(keeper.holdsSession());
    EXPECT_EQ(report(state).section(u' ', 1), expected);
}

} // namespace
} // namespace vcrm
