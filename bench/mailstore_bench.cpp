// The mail store's performance figures, each against the same work done with
// plain sqlite3 calls in the same process, alternating:
// - storing a received message (three recipients, an inline picture, an
//   attachment, links to contacts and companies) with SaveMailMessage, against
//   plain prepared INSERTs of the same rows in one transaction (goal <= 1.5x),
//   on disk and on a RAM disk;
// - opening the group tree with unread counts over 100,000 messages, against
//   the same statement stepped with sqlite3 (the ratio is printed);
// - a receiving run of 1,000 messages of 20 KB from a local dovecot with 20
//   mail rules (half of them matching), rules and storing included, against
//   the download alone (goal <= 2x); download, rules and storing per message;
//   on the SQLite file and again on a private PostgreSQL server. As in the
//   program's receiving run, a download thread converts each message, finds
//   the rules that hold for it and hands it over to the main thread, which
//   stores it while the next one downloads.
// VCRM_BENCH_ONLY=receive-pg runs the last line alone (the PostgreSQL
// receiving run), VCRM_BENCH_ONLY=receive-sqlite the receiving run on the
// SQLite file alone (on the RAM disk where there is one); by default every
// line runs.
#include "Alternating.h"
#include "PgBenchServer.h"
#include "RawSqliteRow.h"

#include "core/Sections.h"
#include "core/ServiceRoutines.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/WriterSession.h"
#include "mail/MailPasswordStore.h"
#include "mail/MailRoutines.h"
#include "mail/MailRulesPass.h"
#include "mail/OneAheadHandOver.h"
#include "mail/ReceivedMail.h"
#include "mail/TdmEmail.h"
#include "platform/data/Field.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/db/Transaction.h"
#include "platform/mail/Pop3Client.h"
#include "MailServers.h"
#include "platform/widgets/ScrollBarPainting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <thread>

using namespace vcrm;

namespace {

constexpr int kUser = 1;

struct MailDb
{
    QTemporaryDir dir;
    TdmConnection connection;
    TdmModify modify;
    TfrmChangeLogOptions options;
    TdmAdmin admin;
    MemoryPasswordStore passwords;
    std::unique_ptr<TdmEmail> email;
    QString inlinePath, attachPath;
    qint64 account = 0, inbox = 0;

    // On a new SQLite file in a folder made from `folderTemplate`, or on the
    // database `server` names.
    explicit MailDb(const QString& folderTemplate, const QString& server = QString()) : dir(folderTemplate)
    {
        Connection& c = connection.ADOConnection();
        if (server.isEmpty())
            c.open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("mail.db"))), OpenMode::CreateIfMissing);
        else
            c.open(server);
        SchemaInstaller::install(c);
        makeCurrent();
        options.OpenLists();
        email = std::make_unique<TdmEmail>(c, &passwords);
        dmEmail = email.get();
        Transaction t(c);
        c.execute(QStringLiteral("insert into cm_Contact (Name, isWorker, EMailAddress1) values ('Bench user', 1, 'me@example.org')"));
        c.execute(QStringLiteral("insert into cm_Group (Name, IsRoot, IsPrivate, IsFiltered) values ('Staff', 0, 0, 0)"));
        c.execute(QStringLiteral("insert into cm_ContactInGroup (Contact_id, Group_id) values (1, 1)"));
        // a thousand companies and ten thousand contacts with addresses
        for (int i = 0; i < 1000; ++i)
            c.execute(QStringLiteral("insert into cm_Company (Name, EMailAddress) values ('Company %1', 'office%1@company.example')").arg(i));
        for (int i = 0; i < 10000; ++i)
            c.execute(QStringLiteral("insert into cm_Contact (Name, Company_id, EMailAddress1, EMailAddress2) values "
                                     "('Contact %1', %2, 'c%1@mail.example', 'c%1@home.example')").arg(i).arg(1 + i % 1000));
        c.execute(QStringLiteral("insert into cm_MailAccount (Contact_id, address, sendername, pop3server, pop3username, "
                                 "pop3port, smtpserver, smtpport, isdefault) values (1, 'me@example.org', 'Me', 'p', 'u', 110, 's', 25, 1)"));
        t.commit();
        // a server's planner sees the rows just filled in as a database in
        // use has them (its autovacuum analyses a table after such a fill
        // within the minute): without statistics it scans the 1,000
        // companies for the sender's address instead of using the index.
        // Only the filled tables: statistics saying that the mail tables are
        // empty, which a database receiving mail never keeps, would make the
        // server plan each key check of a message's rows against its message
        // as a scan of cm_MailMessage, kept for the session while the run
        // fills the table (a database whose tables were never analysed
        // assumes some rows and uses the key's index)
        if (!server.isEmpty())
            c.execute(QStringLiteral("ANALYZE cm_Contact, cm_Company, cm_Group, cm_ContactInGroup, cm_MailAccount"));
        account = 1;
        inbox = email->GetSystemFolderId(MailGroupInbox);
        inlinePath = dir.filePath(QStringLiteral("logo.png"));
        attachPath = dir.filePath(QStringLiteral("report.pdf"));
        for (const auto& [path, size] : {std::pair{inlinePath, 10 * 1024}, std::pair{attachPath, 50 * 1024}}) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(size, 'x'));
        }
    }

    void makeCurrent()
    {
        dmConnection = &connection;
        dmModify = &modify;
        frmChangeLogOptions = &options;
        dmAdmin = &admin;
        dmEmail = email.get();
    }
    sqlite3* handle() { return connection.ADOConnection().handle(); }
};

TMessageHeader benchHeader(const MailDb& db)
{
    TMessageHeader h;
    h.messagedate = h.createdate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    h.account_id = db.account;
    h.group_id = db.inbox;
    h.messagetype = MessageReceived;
    h.messagestatus = MessageStatusHtml;
    h.priority = 3;
    h.files = 1;
    h.charset = QStringLiteral("utf-8");
    h.contenttype = QStringLiteral("multipart");
    h.sendername = QStringLiteral("Contact 17");
    h.senderaddress = QStringLiteral("c17@mail.example");
    h.messagesize = QStringLiteral("64000");
    h.messagesubject = QStringLiteral("Quarterly report");
    h.content = QStringLiteral("<html><body><p>") + QString(4000, u'w') + QStringLiteral("</p><img src=\"cid:logo\"></body></html>");
    return h;
}

const QList<TMessageRecipient> kRecipients = {{1, QStringLiteral("me@example.org")},
                                              {2, QStringLiteral("c99@home.example")},
                                              {3, QStringLiteral("office5@company.example")}};

void check(sqlite3* h, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(h));
        std::abort();
    }
}

struct Raw
{
    sqlite3* h;
    sqlite3_stmt* message = nullptr;
    sqlite3_stmt* right = nullptr;
    sqlite3_stmt* received = nullptr;
    sqlite3_stmt* recipient = nullptr;
    sqlite3_stmt* contactLink = nullptr;
    sqlite3_stmt* companyLink = nullptr;
    sqlite3_stmt* part = nullptr;

    explicit Raw(sqlite3* handle) : h(handle)
    {
        const auto prep = [this](const char* sql, sqlite3_stmt** s) { check(h, sqlite3_prepare_v2(h, sql, -1, s, nullptr)); };
        prep("INSERT INTO cm_MailMessage (group_id, account_id, owner_id, messagetype, messagestatus, charset, contenttype, "
             "messagedate, createdate, sendername, senderaddress, priority, messagesize, messagesubject, mark, files, "
             "Recipients, content) VALUES (?, ?, ?, 462, 390, 'utf-8', 'multipart', '2026-01-02 03:04:05', "
             "'2026-01-02 03:04:05', ?, ?, 3, '64000', ?, 0, 1, ?, ?)", &message);
        prep("INSERT INTO cm_admMessageRight (Subj_id, Contact_id, CanRead, CanWrite) VALUES (?, ?, 1, 1)", &right);
        prep("INSERT INTO cm_ReceivedMail (ServerMessage_id) VALUES (?)", &received);
        prep("INSERT INTO cm_MailMessageRecipient (mailmessage_id, recipttype, emailaddress) VALUES (?, ?, ?)", &recipient);
        prep("INSERT INTO cm_ContactInMessage (Subj_id, Message_id) VALUES (?, ?)", &contactLink);
        prep("INSERT INTO cm_CompanyInMessage (Subj_id, Message_id) VALUES (?, ?)", &companyLink);
        prep("INSERT INTO cm_MailMessagePart (message_id, filename, filecontent, isinner, FileSize) VALUES (?, ?, ?, ?, ?)", &part);
    }
    ~Raw()
    {
        for (sqlite3_stmt* s : {message, right, received, recipient, contactLink, companyLink, part})
            sqlite3_finalize(s);
    }
    static void step(sqlite3* h, sqlite3_stmt* s)
    {
        check(h, sqlite3_step(s));
        sqlite3_reset(s);
    }
    // The rows SaveMailMessage writes for the bench message: the links are
    // known beforehand (the sender, the two matched recipients, and the
    // contacts' companies).
    void save(const TMessageHeader& hd, const QString& inlinePath, const QString& attachPath, const QByteArray& uid)
    {
        check(h, sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        const QByteArray name = hd.sendername.toUtf8(), address = hd.senderaddress.toUtf8(),
                         subject = hd.messagesubject.toUtf8(),
                         recipients = QByteArray("me@example.org;c99@home.example;office5@company.example;"),
                         content = QString(hd.content).replace(QStringLiteral("cid:logo"), QStringLiteral("%%QR_TEMP_PATH%%logo.png")).toUtf8();
        sqlite3_bind_int64(message, 1, hd.group_id);
        sqlite3_bind_int64(message, 2, hd.account_id);
        sqlite3_bind_int64(message, 3, kUser);
        sqlite3_bind_text(message, 4, name.constData(), int(name.size()), SQLITE_STATIC);
        sqlite3_bind_text(message, 5, address.constData(), int(address.size()), SQLITE_STATIC);
        sqlite3_bind_text(message, 6, subject.constData(), int(subject.size()), SQLITE_STATIC);
        sqlite3_bind_text(message, 7, recipients.constData(), int(recipients.size()), SQLITE_STATIC);
        sqlite3_bind_blob(message, 8, content.constData(), int(content.size()), SQLITE_STATIC);
        step(h, message);
        const qint64 id = sqlite3_last_insert_rowid(h);
        sqlite3_bind_int64(right, 1, id);
        sqlite3_bind_int64(right, 2, kUser);
        step(h, right);
        sqlite3_bind_text(received, 1, uid.constData(), int(uid.size()), SQLITE_STATIC);
        step(h, received);
        for (const TMessageRecipient& r : kRecipients) {
            const QByteArray a = r.address.toUtf8();
            sqlite3_bind_int64(recipient, 1, id);
            sqlite3_bind_int64(recipient, 2, r.type);
            sqlite3_bind_text(recipient, 3, a.constData(), int(a.size()), SQLITE_TRANSIENT);
            step(h, recipient);
        }
        // contacts: the user (1), Contact 17 (sender), Contact 99; companies:
        // office5's, and those of Contact 17 and 99
        for (qint64 contact : {qint64(1), qint64(2 + 17), qint64(2 + 99)}) {
            sqlite3_bind_int64(contactLink, 1, contact);
            sqlite3_bind_int64(contactLink, 2, id);
            step(h, contactLink);
        }
        for (qint64 company : {qint64(6), qint64(18), qint64(100)}) {
            sqlite3_bind_int64(companyLink, 1, company);
            sqlite3_bind_int64(companyLink, 2, id);
            step(h, companyLink);
        }
        for (const auto& [path, inner] : {std::pair{inlinePath, 1}, std::pair{attachPath, 0}}) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QByteArray bytes = f.readAll();
            const QByteArray fileName = QFileInfo(path).fileName().toUtf8();
            sqlite3_bind_int64(part, 1, id);
            sqlite3_bind_text(part, 2, fileName.constData(), int(fileName.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(part, 3, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(part, 4, inner);
            sqlite3_bind_int64(part, 5, bytes.size());
            step(h, part);
        }
        check(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr));
    }
};

void compareSave(const char* place, MailDb& db)
{
    db.makeCurrent();
    const TMessageHeader header = benchHeader(db);
    const QList<TMessageAttachment> parts = {{TMessageAttachment::Inline, QStringLiteral("logo"), db.inlinePath, 0},
                                             {TMessageAttachment::File, QStringLiteral("report.pdf"), db.attachPath, 0}};
    Raw raw(db.handle());
    int n = 0;
    const QString label = QStringLiteral("SaveMailMessage, 3 recipients, 2 parts, links (%1)").arg(QLatin1String(place));
    vcrm::bench::compareAlternating(
        label.toUtf8().constData(), 301,
        [&] { SaveMailMessage(header, parts, kRecipients, QStringLiteral("uid-ours-%1").arg(++n)); },
        [&] { raw.save(header, db.inlinePath, db.attachPath, QStringLiteral("uid-raw-%1").arg(++n).toUtf8()); },
        "plain prepared INSERTs", 1.5);
}

// 100,000 messages in 20 groups, a third unread, each readable by the user
// through his own row or his contact group.
void fillMessages(MailDb& db)
{
    sqlite3* h = db.handle();
    check(h, sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    for (int g = 0; g < 14; ++g)
        check(h, sqlite3_exec(h, QStringLiteral("insert into cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot) "
                                                "values (1, 'Group %1', %2, 1, 330, 0)").arg(g).arg(g % 2).toUtf8().constData(),
                              nullptr, nullptr, nullptr));
    sqlite3_stmt* msg = nullptr;
    sqlite3_stmt* right = nullptr;
    check(h, sqlite3_prepare_v2(h, "insert into cm_MailMessage (group_id, owner_id, mark, messagetype, messagesubject) "
                                   "values (?, ?, ?, 462, 'subject')", -1, &msg, nullptr));
    check(h, sqlite3_prepare_v2(h, "insert into cm_admMessageRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) "
                                   "values (?, ?, ?, 1, 1)", -1, &right, nullptr));
    for (int i = 0; i < 100000; ++i) {
        sqlite3_bind_int64(msg, 1, 2 + i % 19);
        sqlite3_bind_int64(msg, 2, i % 10 == 0 ? 2 : kUser);
        sqlite3_bind_int64(msg, 3, i % 3 == 0 ? 0 : 1);
        Raw::step(h, msg);
        sqlite3_bind_int64(right, 1, sqlite3_last_insert_rowid(h));
        if (i % 4 == 0) {
            sqlite3_bind_null(right, 2);
            sqlite3_bind_int64(right, 3, 1);
        } else {
            sqlite3_bind_int64(right, 2, kUser);
            sqlite3_bind_null(right, 3);
        }
        Raw::step(h, right);
    }
    sqlite3_finalize(msg);
    sqlite3_finalize(right);
    check(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr));
    check(h, sqlite3_exec(h, "ANALYZE", nullptr, nullptr, nullptr));
}

void compareGroupTree(MailDb& db)
{
    db.makeCurrent();
    fillMessages(db);
    sqlite3* h = db.handle();
    const QByteArray sql = QString(db.email->qrMailGroup.sql()).replace(QStringLiteral(":user"), QStringLiteral("?1")).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    check(h, sqlite3_prepare_v2(h, sql.constData(), -1, &stmt, nullptr));
    qint64 oursUnread = 0, rawUnread = 0;
    vcrm::bench::compareAlternating(
        "Group tree with unread counts over 100,000 messages (open)", 15,
        [&] {
            db.email->cdMailGroup.close();
            db.email->cdMailGroup.open();
            oursUnread = 0;
            for (DataSet& d = db.email->cdMailGroup; !d.eof(); d.next())
                oursUnread += d.fieldByName(QStringLiteral("UnRead")).asInteger();
        },
        [&] {
            sqlite3_bind_int64(stmt, 1, kUser);
            std::vector<std::vector<QVariant>> rows;
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows.push_back(vcrm::bench::rawSqliteRow(stmt, columns));
            sqlite3_reset(stmt);
            rawUnread = 0;
            for (const auto& row : rows)
                rawUnread += row[size_t(columns - 1)].toLongLong();
        },
        "raw sqlite3", 0);
    sqlite3_finalize(stmt);
    std::printf("(unread counted: ours %lld, raw %lld)\n", qlonglong(oursUnread), qlonglong(rawUnread));
}

constexpr int kRunMessages = 1000;

QByteArray runMessage(int i)
{
    QByteArray m = QStringLiteral("From: \"Sender %1\" <sender%1@example.com>\r\nTo: anna@example.com\r\n"
                                  "Cc: c%2@mail.example\r\nSubject: Order %1\r\n"
                                  "Date: Tue, 5 Mar 2024 10:20:30 +0300\r\n"
                                  "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n")
                       .arg(i)
                       .arg(i % 10000)
                       .toUtf8();
    const QByteArray line = QByteArray(74, 'a' + char(i % 26)) + "\r\n";
    while (m.size() < 20 * 1024)
        m += line;
    return m;
}

// Ten rules that hold for every message (the first files it, the others find
// it filed) and ten that never do, several reading the whole body.
QList<MailRulesPass::Rule> runRules(MailDb& db)
{
    Connection& c = db.connection.ADOConnection();
    Transaction t(c);
    c.execute(QStringLiteral("insert into cm_MailGroup (Parent_id, Name, IsPrivate, Owner_id, SysCode, IsRoot) "
                             "values (1, 'Orders', 0, 1, 330, 0)"));
    const qint64 folder = c.lastInsertId();
    t.commit();
    using R = MailRulesPass;
    QList<R::Rule> rules;
    const QList<R::Condition> matching[] = {{{R::Subject, QStringLiteral("ORDER")}},
                                            {{R::Sender, QStringLiteral("example.com")}},
                                            {{R::RecipientTo, QStringLiteral("anna")}},
                                            {{R::RecipientCopy, QStringLiteral("mail.example")}},
                                            {{R::Body, QStringLiteral("aaaa") + QString::fromUtf8(" или ") + "bbbb"}}};
    const QList<R::Condition> failing[] = {{{R::Subject, QStringLiteral("invoice")}},
                                           {{R::Body, QStringLiteral("not in any body")}},
                                           {{R::Sender, QStringLiteral("example.org")}},
                                           {{R::RecipientCopy, QStringLiteral("nobody")}},
                                           {{R::Subject, QStringLiteral("Order")}, {R::Body, QStringLiteral("refund")}}};
    for (int i = 0; i < 20; ++i) {
        R::Rule r;
        r.id = i + 1;
        r.action = true;
        r.folderId = folder;
        r.conditions = i % 2 == 0 ? matching[(i / 2) % 5] : failing[(i / 2) % 5];
        rules << r;
    }
    return rules;
}

void compareReceiveRun(MailDb& db, const char* engine = nullptr)
{
    db.makeCurrent();
    vcrm::test::DovecotServer server(false);
    if (!server.isRunning()) {
        std::printf("Receiving run: no dovecot (%s)\n", qPrintable(server.failure()));
        return;
    }
    for (int i = 0; i < kRunMessages; ++i)
        server.addMessage(runMessage(i));
    MailRulesPass pass(runRules(db), db.inbox, db.email->GetSystemFolderId(MailGroupOutbox), {"me@example.org"});
    const auto connect = [&](Pop3Client& client) {
        client.settings().server = QStringLiteral("127.0.0.1");
        client.settings().port = server.port();
        client.settings().user = QString::fromLatin1(vcrm::test::DovecotServer::kUser);
        client.settings().password = QString::fromLatin1(vcrm::test::DovecotServer::kPassword);
        client.settings().security.transport = MailSecurity::Transport::None; // the fixture speaks plain POP3
        if (client.connect() != 0 || client.messageCount() != kRunMessages)
            std::abort();
    };
    int round = 0;
    qint64 oursRuns = 0, downloadNs = 0;
    const MailRulesPass::Account account{db.account, QStringLiteral("me@example.org"), QStringLiteral("Me")};
    const QString partsBase = TdmEmail::PrivateMailFolder();
    const QByteArray label = QByteArray("Receiving run, 1,000 messages of 20 KB, 20 rules")
                             + (engine ? QByteArray(" (") + engine + ')' : QByteArray());
    vcrm::bench::compareAlternating(
        label.constData(), 5,
        [&] {
            ++round;
            ++oursRuns;
            // as the program receives: a download thread hands each message
            // to this (the main) thread, which stores it while the next one
            // downloads
            QEventLoop storing;
            std::thread downloading([&] {
                Pop3Client client;
                connect(client);
                {
                    OneAheadHandOver handOver(
                        [](std::function<void()> fn) { QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection); },
                        [] { return false; });
                    for (int n = 1; n <= kRunMessages; ++n) {
                        QElapsedTimer t;
                        t.start();
                        const int index = client.download(n);
                        if (index < 1)
                            std::abort();
                        downloadNs += t.nsecsElapsed();
                        // converted and matched against the rules here, as
                        // the program's receiving thread does
                        ReceivedMail mail = ReceivedMail::From(client.downloaded(index), db.account, db.inbox,
                                                               QStringLiteral("me@example.org r%1 %2").arg(round).arg(n),
                                                               partsBase);
                        QList<bool> matching = pass.Matching(account.id, mail);
                        handOver.handOverThen(
                            [&, mail = std::move(mail), matching = std::move(matching)](
                                const OneAheadHandOver::Reply& reply) mutable {
                                // the commit's outcome may come while the next message is stored
                                pass.ApplyThen(account, mail, matching,
                                               [reply](std::exception_ptr failure) { reply(!failure); }, {});
                            },
                            [](bool stored) {
                                if (!stored)
                                    std::abort();
                            });
                    }
                    handOver.finish();
                }
                client.disconnect();
                QMetaObject::invokeMethod(&storing, &QEventLoop::quit, Qt::QueuedConnection);
            });
            storing.exec();
            downloading.join();
        },
        [&] {
            Pop3Client client;
            connect(client);
            for (int n = 1; n <= kRunMessages; ++n) {
                const int index = client.download(n);
                if (index < 1 || client.downloaded(index).size() < 20 * 1024)
                    std::abort();
            }
            client.disconnect();
        },
        "the download alone (parsed)", 2.0);
    const double perMessage = double(oursRuns * kRunMessages);
    std::printf("  per message: download %.1f us, rules %.1f us, storing %.1f us\n", downloadNs / perMessage / 1000,
                pass.rulesNs() / perMessage / 1000, pass.storingNs() / perMessage / 1000);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vcrm::installScrollBarPainting(); // as the program body does
    benchmark::Initialize(&argc, argv);
    InitSections();
    CurrentUserID = kUser;
    SetWriterSessionSource([] {
        TWriterSession session;
        session.CurrentUserID = kUser;
        return session;
    });
    const QString only = qEnvironmentVariable("VCRM_BENCH_ONLY");
    if (only == QLatin1String("receive-sqlite")) {
        const bool ramDisk = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
        MailDb db(ramDisk ? QStringLiteral("/dev/shm/vcrm-mailbench-XXXXXX")
                          : QCoreApplication::applicationDirPath() + QStringLiteral("/mailbench-XXXXXX"));
        compareReceiveRun(db);
        dmEmail = nullptr;
        return 0;
    }
    if (only != QLatin1String("receive-pg")) {
        MailDb disk(QCoreApplication::applicationDirPath() + QStringLiteral("/mailbench-XXXXXX"));
        compareSave("disk", disk);
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
            MailDb ram(QStringLiteral("/dev/shm/vcrm-mailbench-XXXXXX"));
            compareSave("ramdisk", ram);
            compareGroupTree(ram);
            compareReceiveRun(ram);
        } else {
            compareReceiveRun(disk);
            compareGroupTree(disk);
        }
    }
    bench::PgBenchServer server;
    if (server.available()) {
        MailDb pg(QDir::tempPath() + QStringLiteral("/vcrm-mailbench-pg-XXXXXX"), server.connectionString());
        compareReceiveRun(pg, "PostgreSQL");
    }
    dmEmail = nullptr;
    return 0;
}
