// The E-mail section over 100,000 messages in 200 groups, read by a user who
// is not an administrator (through his own rights rows on some messages and
// his contact group's on others; another user's messages and rights rows are
// there to be passed over): opening the section, through its registration,
// until the group tree with its unread counts and the Inbox list are ready,
// and the switch from one group to another; each against the statements the
// section ran, run raw:
//  - SQLite: the same texts prepared with sqlite3_prepare_v2, the same values
//    bound, stepped to the end, every column of every row copied into values;
//  - PostgreSQL: the same texts (parameters numbered for the server) prepared
//    once with libpq on a connection of its own, then per run executed with
//    the same values, every value read as text and converted to the value of
//    its column's type.
// Ours and the raw side run alternately in one process.
#include "Alternating.h"
#include "PgBenchServer.h"
#include "RawPgStatement.h"
#include "RawSqliteRow.h"
#include "SectionBenchModules.h"

#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "mail/MailModule.h"
#include "mail/TdmEmail.h"
#include "mail/TfmEmail.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/db/PgText.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/grid/TreeList.h"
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

constexpr int kMessages = 100000;
constexpr int kUserGroups = 194; // with the six system groups: 200
constexpr qint64 kUser = 15;

struct BenchDb
{
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/vcrm-email-XXXXXX")};
    TdmConnection connection;
    TdmModify modify;
    TfrmChangeLogOptions options;
    bench::SectionBenchModules modules; // gone before the connection
    std::unique_ptr<TdmEmail> email;

    explicit BenchDb(const QString& server)
    {
        Connection& c = connection.ADOConnection();
        bench::openBenchDatabase(c, dir, server);
        SchemaInstaller::install(c);
        const bool pg = c.dialect().isServer();
        c.execute(QStringLiteral("insert into cm_Contact (id, Name, IsAdmin, isWorker) values "
                                 "(15, 'User', 0, 1), (16, 'Other', 0, 1)"));
        c.execute(QStringLiteral("insert into cm_Group (id, Name, IsRoot, IsPrivate, IsFiltered) values "
                                 "(7, 'Sales', 0, 0, 0), (9, 'Others', 0, 0, 0)"));
        c.execute(QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) values (15, 7), (16, 9)"));
        const auto series = [pg](int first, int last) {
            return std::make_pair(pg ? QString() : QStringLiteral("with recursive s(n) as (select %1 union all "
                                                                  "select n + 1 from s where n < %2) ")
                                                       .arg(first)
                                                       .arg(last),
                                  pg ? QStringLiteral("generate_series(%1, %2) as s(n)").arg(first).arg(last)
                                     : QStringLiteral("s"));
        };
        if (!pg)
            c.execute(QStringLiteral("begin"));
        // the user groups below the root: the user's own private ones, the
        // other's private ones (not listed) and public ones
        const auto [withGroups, fromGroups] = series(1, kUserGroups);
        c.execute(withGroups + QStringLiteral(
            "insert into cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot, IsFiltered) "
            "select (select id from cm_MailGroup where SysCode = 25), 'Group ' || n, case when n % 3 = 0 then 0 else 1 end, "
            "case when n % 3 = 1 then 16 else 15 end, 330, 0, 0 from %1").arg(fromGroups));
        // every group but the root takes messages in turn; four of five are
        // the user's; half read through his own row, half through his group
        const auto [withMessages, fromMessages] = series(1, kMessages);
        c.execute(QStringLiteral("create temporary table bench_groups (n integer, id integer)"));
        c.execute(QStringLiteral("insert into bench_groups (n, id) select (select count(*) from cm_MailGroup g2 "
                                 "where g2.SysCode <> 25 and g2.id < g.id), g.id from cm_MailGroup g where g.SysCode <> 25"));
        c.execute(withMessages + QStringLiteral(
            "insert into cm_MailMessage (id, group_id, account_id, owner_id, messagetype, messagestatus, priority, mark, "
            "files, charset, contenttype, sendername, senderaddress, messagesize, messagesubject, Recipients, "
            "messagedate, createdate) "
            "select n, (select id from bench_groups where bench_groups.n = s.n % 199), null, "
            "case when n % 5 = 0 then 16 else 15 end, case when n % 4 = 0 then 450 else 462 end, 390, 3, n % 7, "
            "n % 2, 'utf-8', 'text', 'Sender ' || n, 'sender' || n || '@example.org', '1000', 'Subject of message ' || n, "
            "'to' || n || '@example.org;', '2026-01-01 10:00:00', '2026-01-01 10:00:00' from %1").arg(fromMessages));
        c.execute(withMessages + QStringLiteral(
            "insert into cm_admMessageRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
            "select n, 15, null, 1, 1 from %1 where n % 2 = 0").arg(fromMessages));
        c.execute(withMessages + QStringLiteral(
            "insert into cm_admMessageRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
            "select n, null, 7, 1, 0 from %1 where n % 2 = 1").arg(fromMessages));
        c.execute(withMessages + QStringLiteral(
            "insert into cm_admMessageRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
            "select n, 16, null, 1, 1 from %1 where n % 3 = 0").arg(fromMessages));
        c.execute(QStringLiteral("drop table bench_groups"));
        if (!pg)
            c.execute(QStringLiteral("commit"));
        c.execute(QStringLiteral("analyze"));
        SchemaInstaller::moveIdentitiesPastRows(c);
        modules.start(connection, modify, options, dir.filePath(QStringLiteral("registry.ini")));
        email = std::make_unique<TdmEmail>(c);
        dmEmail = email.get();
    }
    ~BenchDb() { dmEmail = nullptr; }
};

using bench::RawPgStatement;
using bench::RawRows;

// The values a statement of the section was run with, by parameter name.
TSQLParamList valuesOf(const SqlQuery& query)
{
    // one value per name: a name used again takes the value of its first use
    TSQLParamList values;
    QStringList names;
    for (int i = 0; i < query.params().count(); ++i) {
        const Param& p = query.params().effective(i);
        if (names.contains(p.name(), Qt::CaseInsensitive))
            continue;
        names << p.name();
        values.append({p.name(), p.value()});
    }
    return values;
}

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

qint64 scalar(Connection& c, const QString& sql)
{
    SqlQuery q(&c);
    q.setSql(sql);
    q.open();
    return q.isEmpty() ? -1 : q.fieldByName(QStringLiteral("v")).value().toLongLong();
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
    Connection& c = db.connection.ADOConnection();
    db.email->cdAccount.open();
    QWidget host;
    const TSectionOpener* opener = FindSectionOpener(QStringLiteral("E-mail"));
    if (!opener) {
        std::fprintf(stderr, "the E-mail section is not registered\n");
        std::exit(1);
    }
    TfmEmail* frame = nullptr;
    const auto close = [&] {
        delete frame;
        frame = nullptr;
        dmEmail->cdMailList.close();
        dmEmail->cdMailGroup.close();
    };
    const auto openSection = [&] { frame = static_cast<TfmEmail*>(opener->create(&host)); };

    // --- opening the section: the tree with its counts and the Inbox list
    openSection();
    const QString treeSql = dmEmail->qrMailGroup.sql();
    const TSQLParamList treeParams = valuesOf(dmEmail->qrMailGroup);
    const QString listSql = dmEmail->qrMailList.sql();
    const TSQLParamList listParams = valuesOf(dmEmail->qrMailList);
    const int ourGroups = dmEmail->cdMailGroup.recordCount();
    const int ourRows = dmEmail->cdMailList.recordCount();
    RawRows rawTree, rawList;
    const auto rawTreeRun = rawSide(db, pgRaw, treeSql, treeParams, "email_tree", rawTree);
    const auto rawListRun = rawSide(db, pgRaw, listSql, listParams, "email_list", rawList);
    const auto rawOpen = [&] {
        rawTreeRun();
        rawListRun();
    };
    rawOpen();
    std::printf("%s: %d messages in %lld groups; the tree lists %d groups, the Inbox %d messages "
                "(raw: %zu groups, %zu messages)\n",
                engine, kMessages, scalar(c, QStringLiteral("select count(*) as v from cm_MailGroup")), ourGroups, ourRows,
                rawTree.size(), rawList.size());
    if (size_t(ourRows) != rawList.size() || size_t(ourGroups) != rawTree.size() || ourRows == 0) {
        std::fprintf(stderr, "the section and the raw statements read different rows\n");
        std::exit(1);
    }
    close();
    const std::string openWhat = std::string("e-mail section open to tree and Inbox ready (") + engine + ")";
    const bench::Comparison open = bench::compareAlternating(
        openWhat.c_str(), 5, openSection, rawOpen, "raw statements", 2.0, [&](bool) {
            close();
            rawTree.clear();
            rawList.clear();
        });
    std::printf("EMAIL_OPEN_RATIO_%s: %.2f (goal <= 2.0)\n", engine, open.ratio());
    std::fflush(stdout);

    // --- switching from the Inbox to a user group
    openSection();
    const qint64 inbox = frame->GetGroupId();
    const qint64 group = scalar(c, QStringLiteral("select min(id) as v from cm_MailGroup where SysCode = 330 and Owner_id = 15"));
    frame->tlGroup()->locateKey(group);
    const QString groupSql = dmEmail->qrMailList.sql();
    const TSQLParamList groupParams = valuesOf(dmEmail->qrMailList);
    const int groupRows = dmEmail->cdMailList.recordCount();
    const auto rawGroup = rawSide(db, pgRaw, groupSql, groupParams, "email_group", rawList);
    rawGroup();
    std::printf("%s: the group lists %d messages (raw: %zu)\n", engine, groupRows, rawList.size());
    if (size_t(groupRows) != rawList.size() || frame->GetGroupId() != group || groupRows == 0) {
        std::fprintf(stderr, "the group switch did not read the group's rows\n");
        std::exit(1);
    }
    const std::string switchWhat = std::string("e-mail section switch to another group (") + engine + ")";
    // before each of our runs (untimed) the section is back on the Inbox
    const bench::Comparison toGroup = bench::compareAlternating(
        switchWhat.c_str(), 5, [&] { frame->tlGroup()->locateKey(group); }, rawGroup, "raw statement", 1.5,
        [&](bool ours) {
            if (ours)
                frame->tlGroup()->locateKey(inbox);
            rawList.clear();
        });
    std::printf("EMAIL_GROUP_SWITCH_RATIO_%s: %.2f (goal <= 1.5)\n", engine, toGroup.ratio());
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
    RegisterMailModule();
    bench::PgBenchServer server;
    server.measureOnEachEngine(measure);
    return 0;
}
