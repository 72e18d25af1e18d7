/*
 * Exercises the ORB wrapper inside one process: its lifetime, references as text, binding, lookup
 * by name and the blocking run loop, then the log that takes both direct writes and omniORB's own
 * messages. Tests on the fixture get a running ORB; the plain ones start and destroy it themselves
 * where they need one. The current ORB and the current logger are process-wide, so a test must
 * leave neither behind for the next.
 */
#include "OrbFixture.h"

#include "callcentre/CorbaText.h"
#include "callcentre/OrbLogger.h"
#include "callcentre/TBaseEvents_serv.h"
#include "platform/util/Error.h"
#include "support/TempDir.h"

#include "CallCenter.hh"

#include <QDateTime>
#include <QFile>
#include <QTcpServer>

#include <future>
#include <thread>

using vcrm::Orb;
using vcrm::test::OrbTest;

TEST(Orb, NoOrbUntilInitAndNoneAfterDestroy)
{
    EXPECT_TRUE(Orb::instance().isNil());
    Orb orb = Orb::init(vcrm::test::loopbackOrbOptions());
    EXPECT_FALSE(Orb::instance().isNil());
    EXPECT_EQ(Orb::instance().ptr(), orb.ptr());
    // A second init while the ORB lives must raise rather than hand back the running one.
    EXPECT_THROW(Orb::init(vcrm::test::loopbackOrbOptions()), vcrm::Error);
    orb.destroy();
    EXPECT_TRUE(Orb::instance().isNil());
    // omniORB lets a process start its ORB again once the old one is gone
    Orb again = Orb::init(vcrm::test::loopbackOrbOptions());
    EXPECT_FALSE(again.isNil());
    again.destroy();
}

TEST_F(OrbTest, StringifiedReferences)
{
    // An empty string and a nil reference stand for each other, so an absent reference needs no
    // exception in either direction.
    CORBA::Object_var none = m_orb.stringToObject(QString());
    EXPECT_TRUE(CORBA::is_nil(none));
    EXPECT_TRUE(m_orb.objectToString(CORBA::Object::_nil()).isEmpty());

    // Non-empty text that is no reference raises instead of giving nil, which keeps a bad
    // reference apart from an absent one.
    for (const char* garbage : {"garbage", "IOR:zz", "IOR:", "corbaloc::"}) {
        SCOPED_TRACE(garbage);
        EXPECT_THROW(CORBA::Object_var o = m_orb.stringToObject(QString::fromLatin1(garbage)),
                     CORBA::SystemException);
    }

    PortableServer::Servant_var<vcrm::TBaseEvents_serv> servant = new vcrm::TBaseEvents_serv(nullptr);
    CallCenter::BaseEvents_var reference = servant->activate();
    const QString text = m_orb.objectToString(reference);
    EXPECT_TRUE(text.startsWith(QLatin1String("IOR:")));
    CORBA::Object_var back = m_orb.stringToObject(text);
    EXPECT_TRUE(back->_is_equivalent(reference));
    // a reference of another interface does not narrow
    EXPECT_TRUE(CORBA::is_nil(CallCenter::Lines::_narrow(back)));
    EXPECT_FALSE(CORBA::is_nil(CallCenter::BaseEvents::_narrow(back)));
    servant->deactivate();
}

TEST_F(OrbTest, BindToAPeerThatIsNotThereRaises)
{
    // a port that was free a moment ago: nobody listens there
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Read before close(), because a server that no longer listens reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();

    // bind has to contact the peer: if it merely built a reference, control would reach FAIL().
    // Only TRANSIENT is caught, so another exception fails the test too.
    try {
        CORBA::Object_var env = m_orb.bind("IDL:Environment:1.0", QStringLiteral("127.0.0.1"), port);
        FAIL() << "bind succeeded without a server";
    } catch (const CORBA::TRANSIENT& error) {
        EXPECT_TRUE(vcrm::describeCorbaException(error).startsWith(QLatin1String("TRANSIENT")));
    }
}

TEST_F(OrbTest, RegisteredObjectsAreFoundByNameAndBoundByRepositoryId)
{
    // A name nobody registered gives nil, not an exception.
    CORBA::Object_var missing = m_orb.findObject(QLatin1String(Orb::environmentObjectName));
    EXPECT_TRUE(CORBA::is_nil(missing));

    PortableServer::Servant_var<vcrm::TBaseEvents_serv> servant = new vcrm::TBaseEvents_serv(nullptr);
    CORBA::Object_var registered = m_orb.registerObject(QLatin1String(Orb::environmentObjectName), servant);
    CORBA::Object_var found = m_orb.findObject(QLatin1String(Orb::environmentObjectName));
    ASSERT_FALSE(CORBA::is_nil(found));
    EXPECT_TRUE(found->_is_equivalent(registered));
    m_orb.unregisterObject(QLatin1String(Orb::environmentObjectName));
    m_orb.unregisterObject(QLatin1String(Orb::environmentObjectName)); // twice is harmless
    CORBA::Object_var gone = m_orb.findObject(QLatin1String(Orb::environmentObjectName));
    EXPECT_TRUE(CORBA::is_nil(gone));
}

TEST_F(OrbTest, RunReturnsAfterShutdown)
{
    // launch::async forces a thread of its own; a deferred task would not start here, and wait_for
    // would report deferred instead of timeout.
    auto loop = std::async(std::launch::async, [orb = m_orb] { orb.run(); });
    // Timeout is the wanted result: run() must still be blocking after 200 ms.
    EXPECT_EQ(loop.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    m_orb.shutdown();
    // TearDown then destroys an ORB that is already shut down, so that order has to work as well.
    EXPECT_EQ(loop.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(OrbLogger, WritesOnlyItsKindsAndNamesTheFileByDate)
{
    vcrm::test::TempAppDir dir;
    // Month 5, minute 7 and second 9 make the zero padding visible: 2024.05.31 14-07-09.
    const QDateTime stamp(QDate(2024, 5, 31), QTime(14, 7, 9));
    const QString fileName = vcrm::OrbLogger::errorLogFileName(dir.path() + QStringLiteral("Logs/"),
                                                               QStringLiteral("Client"), stamp);
    EXPECT_EQ(fileName, dir.path() + QStringLiteral("Logs/CallCenterClientError 2024.05.31 14-07-09.log"));

    EXPECT_EQ(vcrm::OrbLogger::current(), nullptr);
    {
        auto logger = vcrm::OrbLogger::create(fileName, {vcrm::OrbLogger::Warning, vcrm::OrbLogger::Error});
        EXPECT_EQ(vcrm::OrbLogger::current(), logger);
        logger->write(vcrm::OrbLogger::Info, QStringLiteral("not for this log"));
        logger->write(vcrm::OrbLogger::Error, QStringLiteral("Связь потеряна"));
        vcrm::OrbLogger::remove();
    }
    EXPECT_EQ(vcrm::OrbLogger::current(), nullptr);

    // Read only after remove(), so the checks do not depend on when the logger flushes.
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QLatin1String("not for this log")));
    // Cyrillic text read back as UTF-8 checks the file's encoding along with the kind's prefix.
    EXPECT_TRUE(text.contains(QStringLiteral("[error] Связь потеряна")));
}

TEST(OrbLogger, TakesTheOrbsOwnErrors)
{
    vcrm::test::TempAppDir dir;
    const QString fileName = dir.filePath(QStringLiteral("orb.log"));
    auto logger = vcrm::OrbLogger::create(fileName, {vcrm::OrbLogger::Warning, vcrm::OrbLogger::Error});
    Orb orb = Orb::init(vcrm::test::loopbackOrbOptions());
    // The ORB is gone before the message is sent, so the logger must receive omniORB's output
    // independently of the ORB's life.
    orb.destroy();
    // tell the ORB something it will complain about at warning level
    omniORB::logs(1, "a message of the ORB");
    vcrm::OrbLogger::remove();

    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QLatin1String("a message of the ORB")));
}
