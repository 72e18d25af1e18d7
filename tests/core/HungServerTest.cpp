#include "CoreDataFixture.h"
#include "CountryDataSet.h"

#include "platform/data/SqlQuery.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <libpq-fe.h>
#include <signal.h>
#include <sys/types.h>

namespace vcrm::test {
namespace {

// The test server's postmaster (tools/pg-test-server.sh keeps its folder).
pid_t postmasterPid()
{
    QFile folder(qEnvironmentVariable("VCRM_TEST_PG") + QStringLiteral("/server-dir"));
    if (!folder.open(QIODevice::ReadOnly))
        return 0;
    QFile pidFile(QString::fromUtf8(folder.readAll().trimmed()) + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(pidFile.readLine().trimmed().toLongLong());
}

QDialog* waitWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("ServerWaitWindow") && w->isVisible())
            return qobject_cast<QDialog*>(w);
    }
    return nullptr;
}

// The window the user works in: it keeps what he typed, and tells how late
// it paints after being asked to.
class TypedWindow : public QLineEdit
{
public:
    void repaintAsked(const QElapsedTimer& clock)
    {
        m_clock = &clock;
        if (m_askedMs < 0)
            m_askedMs = clock.elapsed();
        update();
    }
    qint64 latePaintMs() const { return m_latePaintMs; }
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        ++m_paints;
        if (m_clock && m_askedMs >= 0)
            m_latePaintMs = std::max<qint64>(m_latePaintMs, m_clock->elapsed() - m_askedMs);
        m_askedMs = -1;
    }

private:
    const QElapsedTimer* m_clock = nullptr;
    qint64 m_askedMs = -1;
    qint64 m_latePaintMs = 0;
    int m_paints = 0;
};

// A second thread that stops the server, asks the interface thread to answer
// every 50 ms (how late each answer comes is the window's responsiveness),
// and at given moments runs steps on the interface thread or resumes the
// server. Every wait of the interface thread that it watches lets posted work
// through, timers aside: the steps come as posted calls.
class HungServer
{
public:
    explicit HungServer(pid_t backend, TypedWindow* painted = nullptr)
        : m_pids{postmasterPid(), backend}
        , m_painted(painted)
    {
    }
    ~HungServer()
    {
        stop();
        resume();
    }

    void stopServer()
    {
        for (pid_t pid : m_pids)
            if (pid > 0)
                kill(pid, SIGSTOP);
        m_stopped = true;
    }
    void resume()
    {
        if (!m_stopped.exchange(false))
            return;
        for (pid_t pid : m_pids)
            if (pid > 0)
                kill(pid, SIGCONT);
    }
    // Steps at milliseconds after start(): on the interface thread, or the
    // server resumed (a null step).
    void at(int ms, std::function<void()> step) { m_steps.push_back({ms, std::move(step)}); }

    void start()
    {
        m_clock.start();
        m_thread = std::thread([this] {
            size_t next = 0;
            while (!m_done) {
                const qint64 now = m_clock.elapsed();
                while (next < m_steps.size() && now >= m_steps[next].first) {
                    if (!m_steps[next].second)
                        resume();
                    else
                        QMetaObject::invokeMethod(qApp, m_steps[next].second, Qt::QueuedConnection);
                    ++next;
                }
                const qint64 posted = m_clock.elapsed();
                QMetaObject::invokeMethod(
                    qApp,
                    [this, posted] {
                        m_lateMs = std::max<qint64>(m_lateMs, m_clock.elapsed() - posted);
                        if (m_painted)
                            m_painted->repaintAsked(m_clock);
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    void stop()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        // the calls still queued run now, while what they use lives
        QCoreApplication::sendPostedEvents();
    }
    // The longest the interface thread took to answer.
    qint64 lateMs() const { return m_lateMs; }

private:
    std::vector<pid_t> m_pids;
    TypedWindow* m_painted;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_done{false};
    std::atomic<qint64> m_lateMs{0};
    QElapsedTimer m_clock;
    std::vector<std::pair<int, std::function<void()>>> m_steps;
    std::thread m_thread;
};

class HungServerTest : public CoreDataFixture
{
protected:
    void SetUp() override
    {
        if (!onServer())
            GTEST_SKIP() << "a server that stops answering";
        CoreDataFixture::SetUp();
        ASSERT_NE(dynamic_cast<ServerWaitWindow*>(pg::answerMonitor()), nullptr)
            << "the program's connection installs the wait window";
        ASSERT_GT(postmasterPid(), 0);
        window.setText(QStringLiteral("typed"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    pid_t backend() { return PQbackendPID(db().pgHandle()); }

    // What a query of the program's connection reads, or the error it ends with.
    QString read(const QString& sql)
    {
        try {
            SqlQuery query(&db());
            query.setSql(sql);
            query.open();
            return query.field(0).asString();
        } catch (const Error& e) {
            return QStringLiteral("error: ") + e.message();
        }
    }

    TypedWindow window; // the window the user works in
};

// The server stops during a save and during a list's open and comes back
// after 3.2 s. Meanwhile the window answers and paints within a second, the
// wait window shows after two seconds and goes. Work the wait lets through
// uses the same connection: its read waits for the earlier answer and then
// reads; its write (the same record posted again, another record added), a
// statement through Qt's driver and a second read of the list being read are
// refused at once, so the record lands once and is listed once.
TEST_F(HungServerTest, AStoppedServerNeverFreezesTheWindowAndResumedFinishesTheWork)
{
    CountryDataSet countries(db());
    CountryDataSet other(db());
    struct Case
    {
        const char* what;
        std::function<void()> work;
        std::function<void()> secondWrite;
        QString readDuringWork; // 'Hung' rows a read of the waiting connection finds
    };
    const Case cases[] = {
        {"save", [&] { countries.add(QStringLiteral("Hung")); }, [&] { countries.data().post(); },
         QStringLiteral("0")},
        {"list", [&] { countries.data().refresh(); }, [&] { other.add(QStringLiteral("Other")); },
         QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HungServer server(backend(), &window);
        bool shown = false;
        QString readMeanwhile;
        QString writeMeanwhile;
        server.at(1000, [&] { readMeanwhile = read(QStringLiteral("select count(*) from cm_Country where Name = 'Hung'")); });
        server.at(1500, [&] {
            try {
                c.secondWrite();
                writeMeanwhile = QStringLiteral("written");
            } catch (const Error& e) {
                writeMeanwhile = e.message();
            }
        });
        QString sameListMeanwhile; // read into the rows half read, each row would come twice
        if (QLatin1String(c.what) == QLatin1String("list")) {
            server.at(1200, [&] {
                try {
                    countries.data().refresh();
                    sameListMeanwhile = QStringLiteral("read");
                } catch (const Error& e) {
                    sameListMeanwhile = e.message();
                }
            });
        }
        QString qtDriverMeanwhile; // Qt's driver would throw the earlier answer away
        server.at(1700, [&] {
            try {
                QSqlQuery query(db().database());
                qtDriverMeanwhile = QStringLiteral("used");
            } catch (const Error& e) {
                qtDriverMeanwhile = e.message();
            }
        });
        server.at(2600, [&] { shown = waitWindow() != nullptr; });
        server.at(3200, nullptr); // resumed
        server.stopServer();
        server.start();
        c.work();
        server.stop();
        EXPECT_TRUE(shown) << "the wait window says the server has not answered yet";
        EXPECT_LT(server.lateMs(), 1000);
        EXPECT_LT(window.latePaintMs(), 1000);
        EXPECT_EQ(readMeanwhile, c.readDuringWork);
        EXPECT_TRUE(writeMeanwhile.contains(QStringLiteral("has not answered the previous statement yet")))
            << writeMeanwhile.toStdString();
        if (QLatin1String(c.what) == QLatin1String("list")) {
            EXPECT_TRUE(sameListMeanwhile.contains(QStringLiteral("is still being read"))) << sameListMeanwhile.toStdString();
            EXPECT_EQ(countries.data().recordCount(), 1);
        }
        EXPECT_TRUE(qtDriverMeanwhile.contains(QStringLiteral("has not answered the previous statement yet")))
            << qtDriverMeanwhile.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([] { return waitWindow() == nullptr; }, 10000));
        EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name = 'Hung'")), 1);
        EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name = 'Other'")), 0);
    }
    EXPECT_GT(window.paints(), 0);
    EXPECT_EQ(countries.data().recordCount(), 1);
    EXPECT_FALSE(countries.data().isEditing());
    EXPECT_EQ(window.text(), QStringLiteral("typed"));
    // once the server answers, the other list saves as ever
    other.data().post();
    EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name = 'Other'")), 1);
}

// Cancel in the wait window: the statement fails at once saying so, and so
// does a read that waited for its answer; the connection is dropped, nothing
// is saved, the typed text stays; once the server is back the next save opens
// a new session and lands once.
TEST_F(HungServerTest, CancelDropsTheConnectionAndNothingIsSavedTwice)
{
    CountryDataSet countries(db());
    HungServer server(backend());
    bool cancelled = false;
    QString readMeanwhile;
    server.at(1000, [&] { readMeanwhile = read(QStringLiteral("select count(*) from cm_Country")); });
    server.at(2600, [&] {
        if (QDialog* wait = waitWindow()) {
            QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            cancelled = true;
        }
    });
    server.stopServer();
    server.start();
    QElapsedTimer took;
    took.start();
    try {
        countries.add(QStringLiteral("Cancelled"));
        ADD_FAILURE() << "the save went through";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("cancelled"))) << e.message().toStdString();
    }
    EXPECT_LT(took.elapsed(), 10000);
    server.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_LT(server.lateMs(), 1000);
    EXPECT_TRUE(readMeanwhile.startsWith(QStringLiteral("error: ")) && readMeanwhile.contains(QStringLiteral("cancelled")))
        << readMeanwhile.toStdString();
    EXPECT_TRUE(countries.data().isEditing()) << "the new row stays to be saved again";
    EXPECT_EQ(countries.field("Name").asString(), QStringLiteral("Cancelled"));
    EXPECT_EQ(window.text(), QStringLiteral("typed"));
    server.resume();
    countries.data().post();
    EXPECT_EQ(count(QStringLiteral("cm_Country"), QStringLiteral("Name = 'Cancelled'")), 1);
    EXPECT_EQ(read(QStringLiteral("select count(*) from cm_Country")), QStringLiteral("1"));
}

// A healthy server busy with a long statement answers a fresh session
// meanwhile: the window the user works in keeps painting, and the wait
// window, which says the server has not answered, never shows.
TEST_F(HungServerTest, ABusyServerNeverShowsTheWaitWindow)
{
    HungServer probe(0, &window);
    bool shown = false;
    for (int ms = 500; ms <= 3500; ms += 250)
        probe.at(ms, [&] { shown = shown || waitWindow() != nullptr; });
    probe.start();
    SqlQuery sleep(&db());
    sleep.setSql(QStringLiteral("select pg_sleep(4) as slept"));
    sleep.open();
    probe.stop();
    EXPECT_FALSE(shown) << "the wait window showed while the server answered";
    EXPECT_LT(probe.lateMs(), 1000);
    EXPECT_LT(window.latePaintMs(), 1000);
    EXPECT_EQ(sleep.recordCount(), 1);
}

// A statement that really runs long is still ended by the command timeout.
TEST_F(HungServerTest, TheCommandTimeoutStillEndsALongStatement)
{
    db().setCommandTimeout(3);
    HungServer probe(0);
    probe.start();
    SqlQuery sleep(&db());
    sleep.setSql(QStringLiteral("select pg_sleep(30) as slept"));
    QElapsedTimer took;
    took.start();
    EXPECT_THROW(sleep.open(), Error);
    probe.stop();
    EXPECT_LT(took.elapsed(), 15000);
    EXPECT_LT(probe.lateMs(), 1000);
    EXPECT_TRUE(QTest::qWaitFor([] { return waitWindow() == nullptr; }, 10000));
}

} // namespace
} // namespace vcrm::test
