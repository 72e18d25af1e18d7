/*
 * Checks DavClient against two kinds of server. The fixture starts a Radicale server for each
 * test, fills it with three collections and skips the test when the server does not start;
 * discovery, login, conditional writes and listings run there. The failure cases need no Radicale:
 * a small local socket server plays back fixed bytes or stays silent, and a port with no listener
 * stands for a server that is down. The tests look at the described error text as well as at the
 * status.
 */
#include "RadicaleServer.h"

#include "sync/DavClient.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace vcrm;
using namespace vcrm::test;

namespace {

const QByteArray kTodo = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:t\r\nBEGIN:VTODO\r\nUID:t1\r\nSUMMARY:one\r\n"
                         "END:VTODO\r\nEND:VCALENDAR\r\n";

// A server that answers every connection with fixed bytes, or never.
class CannedServer
{
public:
    explicit CannedServer(QByteArray answer) : m_answer(std::move(answer))
    {
        // Port 0 lets the system pick a free port, which url() reads back, so parallel test runs
        // do not collide.
        m_server.listen(QHostAddress::LocalHost, 0);
        // The server lives in the test's own thread, so it accepts and answers only while that
        // thread's event loop runs, which is during the client's blocking call.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    // The request is read and dropped whatever it asks. An empty answer leaves the
                    // connection open and silent, which is how a case makes the client run into
                    // its time-out.
                    if (!m_answer.isEmpty()) {
                        s->write(m_answer);
                        s->disconnectFromHost();
                    }
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

private:
    QByteArray m_answer;
    // Declared after m_answer, so it is destroyed first, together with the sockets it owns, and no
    // handler can run once the answer is gone.
    QTcpServer m_server;
};

class DavClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString why = m_server.start();
        if (!why.isEmpty())
            GTEST_SKIP() << "no Radicale server: " << why.toStdString();
        ASSERT_TRUE(m_server.makeCollection("cal", "Work calendar", {"VEVENT"}));
        ASSERT_TRUE(m_server.makeCollection("todo", "My tasks", {"VTODO"}));
        // Made with an empty component list, unlike the two calendars; discovery must report it as
        // contacts.
        ASSERT_TRUE(m_server.makeCollection("book", "Contacts", {}));
    }

    DavAccountSettings account(const QString& password = RadicaleServer::kPassword) const
    {
        DavAccountSettings s;
        s.url = m_server.url();
        s.user = RadicaleServer::kUser;
        s.password = password;
        s.timeoutMs = 10000;
        return s;
    }

    RadicaleServer m_server;
};

} // namespace

TEST_F(DavClientTest, DiscoveryFindsEveryCollectionWithItsKind)
{
    DavClient client(account());
    QString error;
    const auto found = client.discover(error);
    ASSERT_TRUE(found) << error.toStdString();
    QMap<QString, SyncItemKind> kinds;
    for (const auto& c : *found)
        kinds.insert(c.name, c.kind);
    // QMap::value() gives a default kind for a name that was not found, so these lines alone could
    // miss a lost collection; the count below catches a lost or an extra one.
    EXPECT_EQ(kinds.value("Work calendar"), SyncItemKind::Appointment);
    EXPECT_EQ(kinds.value("My tasks"), SyncItemKind::Task);
    EXPECT_EQ(kinds.value("Contacts"), SyncItemKind::Contact);
    EXPECT_EQ(found->size(), 3);
}

TEST_F(DavClientTest, WrongPasswordIsReportedNotRetried)
{
    DavClient client(account("wrong"));
    QString error;
    EXPECT_FALSE(client.discover(error));
    EXPECT_TRUE(error.contains("user name or password")) << error.toStdString();
    // "wrong" is the password sent above: the message must not repeat it, and so cannot use that
    // word for anything else either.
    EXPECT_FALSE(error.contains("wrong"));
}

TEST_F(DavClientTest, ConditionalWritesListingsAndMultiget)
{
    DavClient client(account());
    const QUrl todo = m_server.url().resolved(QUrl("/anna/todo/"));
    const QUrl item = todo.resolved(QUrl("t1.ics"));
    // The last argument is the ETag the item must still have; an empty one means the item must not
    // exist yet.
    const auto created = client.put(item, kTodo, "text/calendar; charset=utf-8", QString());
    ASSERT_TRUE(created.ok()) << DavClient::describe(created).toStdString();
    // a second create of the same item must not overwrite it
    EXPECT_EQ(client.put(item, kTodo, "text/calendar", QString()).status, 412);

    QString error;
    const auto entries = client.list(todo, error);
    ASSERT_TRUE(entries) << error.toStdString();
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ(entries->first().url.path(), "/anna/todo/t1.ics");
    EXPECT_FALSE(entries->first().etag.isEmpty());
    EXPECT_TRUE(entries->first().lastModified.isValid());

    // Kept from before the update, so the same value serves one write that must succeed and then
    // one that must fail with 412.
    const QString etag = entries->first().etag;
    QByteArray changed = kTodo;
    changed.replace("SUMMARY:one", "SUMMARY:two");
    const auto updated = client.put(item, changed, "text/calendar", etag);
    ASSERT_TRUE(updated.ok()) << DavClient::describe(updated).toStdString();
    // the old ETag no longer matches: a blind overwrite is refused
    const auto stale = client.put(item, kTodo, "text/calendar", etag);
    EXPECT_EQ(stale.status, 412);
    EXPECT_TRUE(DavClient::describe(stale).contains("changed on the server"));

    // Two items are asked for and one exists: the missing one is left out of the result and does
    // not fail the whole request.
    const auto got = client.multiget(todo, false, {item, todo.resolved(QUrl("missing.ics"))}, error);
    ASSERT_TRUE(got) << error.toStdString();
    ASSERT_EQ(got->size(), 1);
    EXPECT_TRUE(got->first().data.contains("SUMMARY:two"));
    // The update gave the item a new ETag, and multiget must return that one.
    EXPECT_NE(got->first().etag, etag);
}

TEST_F(DavClientTest, MissingCollectionIsAnError)
{
    DavClient client(account());
    QString error;
    EXPECT_FALSE(client.list(m_server.url().resolved(QUrl("/anna/nothing/")), error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(DavClientFailures, DownStallingRedirectedAndOversizedServers)
{
    struct Case { const char* name; QByteArray answer; bool stall; const char* expected; };
    const Case cases[] = {
        {"stalling", {}, true, "did not answer in time"},
        {"redirect elsewhere", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.2:1/x\r\nContent-Length: 0\r\n\r\n", false,
         "another host"},
        {"oversized", "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + QByteArray(200000, 'x'), false,
         "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CannedServer server(c.answer);
        DavAccountSettings s;
        s.url = server.url();
        s.user = "u";
        s.password = "p";
        s.timeoutMs = 800;
        // Half of the 200000 bytes the oversized case announces and sends, and far more than the
        // other answers need.
        s.maxResponseBytes = 100000;
        DavClient client(s);
        QElapsedTimer t;
        t.start();
        const auto r = client.get(server.url());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(DavClient::describe(r).contains(c.expected)) << DavClient::describe(r).toStdString();
        // the account's short time-out ended it, not the default one: a
        // bound far above what a busy machine adds, far below the default
        EXPECT_LT(t.elapsed(), DavAccountSettings{}.timeoutMs * 2 / 3);
    }
    // nothing listening
    QUrl closed;
    {
        // Borrows a free port from the system and releases it at the end of the block, so the
        // connection below finds no listener there.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
    }
    DavAccountSettings s;
    s.url = closed;
    DavClient client(s);
    QString error;
    EXPECT_FALSE(client.discover(error));
    EXPECT_TRUE(error.contains("Cannot reach")) << error.toStdString();
}
