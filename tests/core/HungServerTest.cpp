#include "CoreDataFixture.h"
#include "CountryDataSet.h"

#include "platform/data/SqlQuery.h"
#include "platform/widgets/ServerWaitWindow.h"
#include "support/HungServer.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <functional>

#include <gmock/gmock.h>

#include <libpq-fe.h>

namespace vcrm::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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
        ASSERT_GT(testServerPostmasterPid(), 0);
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

// The server stops during a save, during a list's open and during an open
// whose statement went to the server before it was needed, and comes back
// once the wait window has shown. Meanwhile the window answers and paints
// again and again while the statement waits; the wait window goes. Work the wait lets through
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
        {"early list",
         [&] {
             countries.data().close();
             countries.data().openWhile({});
         },
         [&] { other.add(QStringLiteral("Other")); }, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HungServer server(backend(), &window);
        const int paintedBefore = window.paintRoundsWhileWaiting();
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
        if (QLatin1String(c.what).endsWith(QLatin1String("list"))) {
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
        // resumed once the wait window was seen and the windows answered meanwhile
        server.resumeWhen([&] {
            shown = shown || visibleServerWaitWindow() != nullptr;
            return shown && server.roundsAnswered() >= kAnsweringRounds;
        });
        server.at(3200, nullptr);
        server.stopServer();
        server.start();
        c.work();
        server.stop();
        EXPECT_TRUE(shown) << "the wait window says the server has not answered yet";
        EXPECT_GE(server.roundsAnswered(), kAnsweringRounds);
        EXPECT_GE(window.paintRoundsWhileWaiting() - paintedBefore, kAnsweringRounds);
        EXPECT_EQ(readMeanwhile, c.readDuringWork);
        EXPECT_TRUE(writeMeanwhile.contains(QStringLiteral("has not answered the previous statement yet")))
            << writeMeanwhile.toStdString();
        if (QLatin1String(c.what).endsWith(QLatin1String("list"))) {
            // a list being read again is refused as such, one being opened as not open yet
            const char* refusal = QLatin1String(c.what) == QLatin1String("list") ? "is still being read" : "is not open";
            EXPECT_TRUE(sameListMeanwhile.contains(QLatin1String(refusal))) << sameListMeanwhile.toStdString();
            EXPECT_EQ(countries.data().recordCount(), 1);
        }
        EXPECT_TRUE(qtDriverMeanwhile.contains(QStringLiteral("has not answered the previous statement yet")))
            << qtDriverMeanwhile.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([] { return visibleServerWaitWindow() == nullptr; }, 10000));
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
    for (int ms = 2000; ms < 30000; ms += 100) {
        server.at(ms, [&] {
            QDialog* wait = visibleServerWaitWindow();
            if (cancelled || !wait || server.roundsAnswered() < kAnsweringRounds)
                return;
            QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            cancelled = true;
        });
    }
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
    EXPECT_GE(server.roundsAnswered(), kAnsweringRounds);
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
        probe.at(ms, [&] { shown = shown || visibleServerWaitWindow() != nullptr; });
    probe.start();
    SqlQuery sleep(&db());
    sleep.setSql(QStringLiteral("select pg_sleep(4) as slept"));
    sleep.open();
    probe.stop();
    EXPECT_FALSE(shown) << "the wait window showed while the server answered";
    EXPECT_GE(probe.roundsAnswered(), kAnsweringRounds);
    EXPECT_GE(window.paintRoundsWhileWaiting(), kAnsweringRounds);
    EXPECT_EQ(sleep.recordCount(), 1);
}

// After a cancelled wait the session is gone, and the next statement opens it
// again on a server that is still stopped. The window answers meanwhile and
// the same wait window shows: its Cancel ends the attempt at once; left
// alone, the attempt ends at the connect time-out saying the server cannot be
// reached, never that something was not saved. Once the server answers, the
// next read opens the session and reads.
TEST_F(HungServerTest, OpeningTheSessionAgainOnAStoppedServerNeverFreezesTheWindow)
{
    db().setConnectTimeout(4);
    HungServer server(backend());
    server.stopServer();
    const auto readWatched = [&](bool cancel, bool* shown) {
        HungServer probe(0, &window);
        const int paintedBefore = window.paintRoundsWhileWaiting();
        bool clicked = false;
        for (int ms = 2000; ms < 10000; ms += 100) {
            probe.at(ms, [&] {
                QDialog* wait = visibleServerWaitWindow();
                if (wait && shown)
                    *shown = true;
                if (!wait || !cancel || clicked || probe.roundsAnswered() < kAnsweringRounds)
                    return;
                QTest::mouseClick(wait->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                clicked = true;
            });
        }
        probe.start();
        const QString result = read(QStringLiteral("select count(*) from cm_Country"));
        probe.stop();
        EXPECT_EQ(clicked, cancel);
        EXPECT_GE(probe.roundsAnswered(), kAnsweringRounds);
        EXPECT_GE(window.paintRoundsWhileWaiting() - paintedBefore, kAnsweringRounds);
        return result;
    };
    // the statement's own wait, cancelled: the session is closed
    EXPECT_THAT(readWatched(true, nullptr).toStdString(), HasSubstr("was cancelled"));
    // the session opened again, cancelled in the same window
    bool shown = false;
    EXPECT_THAT(readWatched(true, &shown).toStdString(), HasSubstr("was cancelled"));
    EXPECT_TRUE(shown);
    // left alone until the connect time-out
    shown = false;
    const QString unreachable = readWatched(false, &shown);
    EXPECT_TRUE(shown);
    EXPECT_THAT(unreachable.toStdString(), HasSubstr("cannot be reached"));
    EXPECT_THAT(unreachable.toStdString(), HasSubstr("did not answer within 4 s"));
    EXPECT_THAT(unreachable.toStdString(), Not(HasSubstr("saved")));
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleServerWaitWindow() == nullptr; }, 10000));
    server.resume();
    EXPECT_EQ(read(QStringLiteral("select count(*) from cm_Country")), QStringLiteral("0"));
    EXPECT_EQ(window.text(), QStringLiteral("typed"));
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
    EXPECT_GE(probe.roundsAnswered(), kAnsweringRounds);
    EXPECT_TRUE(QTest::qWaitFor([] { return visibleServerWaitWindow() == nullptr; }, 10000));
}

} // namespace
} // namespace vcrm::test
