// Texts between our ORB and a peer that negotiates code sets: the peer is
// written by hand from the GIOP rules (GiopPeer), so what crosses the wire is
// checked byte for byte, not through our own stubs on both ends.
#include "GiopPeer.h"
#include "SimulatorProcess.h"

#include "callcentre/CorbaText.h"
#include "callcentre/Orb.h"
#include "callcentre/TBaseEvents_serv.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vcrm;
using namespace vcrm::test::giop;
using vcrm::test::SimulatorProcess;

namespace {

const QByteArray kCyrillic = QStringLiteral("Иван Петров").toUtf8();
const QByteArray kLatin1Cafe("Caf\xe9", 4);
const QByteArray kUtf8Cafe = QStringLiteral("Café").toUtf8();

// The peer's session with the simulator: an operator of its own, created
// through the references the server hands out.
class PeerSession
{
public:
    bool open(quint16 port, std::optional<quint32> charCodeSet)
    {
        m_tcs = charCodeSet;
        if (!m_peer.connectTo(QStringLiteral("127.0.0.1"), port))
            return false;
        const auto operators = referenceFrom("EnvironmentInstance", "GetOperatorsReference");
        if (!operators)
            return false;
        const auto reply = m_peer.call(operators->objectKey, "CreateItemReference",
                                       [](CdrOut& out) { out.octet(0); }, m_tcs);
        if (!reply || !reply->ok())
            return false;
        CdrIn in = reply->reader();
        operatorReference = QString::fromLatin1(in.string());
        const auto op = Ior::parse(operatorReference);
        if (!op)
            return false;
        operatorKey = op->objectKey;
        return true;
    }
    std::optional<Reply> setName(const QByteArray& bytes)
    {
        return m_peer.call(operatorKey, "SetObjectName", [&](CdrOut& out) { out.string(bytes); }, m_tcs);
    }
    // The name as the peer reads it; empty with the reply's exception id when it fails.
    std::pair<QByteArray, QByteArray> name()
    {
        const auto reply = m_peer.call(operatorKey, "GetObjectName", {}, m_tcs);
        if (!reply)
            return {QByteArray(), QByteArray("no reply")};
        if (!reply->ok())
            return {QByteArray(), reply->exceptionId};
        CdrIn in = reply->reader();
        return {in.string(), QByteArray()};
    }
    std::optional<Reply> setListener(const QString& reference)
    {
        const auto ior = Ior::parse(reference);
        return m_peer.call(
            operatorKey, "SetBaseEventsListener",
            [&](CdrOut& out) {
                // an object reference travels as its IOR structure
                CdrIn encapsulated = CdrIn::encapsulation(QByteArray::fromHex(reference.mid(4).toLatin1()));
                out.string(encapsulated.string());
                const quint32 profiles = encapsulated.ulong();
                out.ulong(profiles);
                for (quint32 i = 0; i < profiles; ++i) {
                    out.ulong(encapsulated.ulong());
                    out.octets(encapsulated.octets());
                }
            },
            m_tcs);
    }

    QString operatorReference;
    QByteArray operatorKey;

private:
    std::optional<Ior> referenceFrom(const QByteArray& key, const QByteArray& operation)
    {
        const auto reply = m_peer.call(key, operation, {}, m_tcs);
        if (!reply || !reply->ok())
            return std::nullopt;
        CdrIn in = reply->reader();
        return Ior::parse(QString::fromLatin1(in.string()));
    }

    Client m_peer;
    std::optional<quint32> m_tcs;
};

// The name our own client reads through omniORB and our stubs.
QString nameThroughOurClient(const QString& operatorReference)
{
    OrbOptions options;
    options.endpointHost = QStringLiteral("127.0.0.1");
    options.callTimeoutMs = 3000;
    Orb orb = Orb::init(options);
    QString name;
    {
        CORBA::Object_var object = orb.stringToObject(operatorReference);
        CallCenter::Operator_var op = CallCenter::Operator::_narrow(object);
        CORBA::String_var text = op->GetObjectName();
        name = fromCorbaString(text);
    }
    orb.destroy();
    return name;
}

} // namespace

TEST(CodeSets, ThePeersTextsArriveWhateverCodeSetItNegotiates)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    struct Case
    {
        const char* name;
        std::optional<quint32> peerCodeSet; // none: the peer names no code set
        QByteArray sent;                    // in the peer's code set
        QString stored;                     // as our client reads it
    };
    const Case cases[] = {
        {"UTF-8 peer, Cyrillic", kUtf8, kCyrillic, QStringLiteral("Иван Петров")},
        {"Latin-1 peer", kIso8859_1, kLatin1Cafe, QStringLiteral("Café")},
        // a peer that names no code set uses the fallback, ISO-8859-1
        {"peer naming no code set", std::nullopt, kLatin1Cafe, QStringLiteral("Café")},
    };
    int operatorNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerSession peer;
        ASSERT_TRUE(peer.open(server.port(), c.peerCodeSet));
        const auto set = peer.setName(c.sent);
        ASSERT_TRUE(set);
        EXPECT_TRUE(set->ok()) << set->exceptionId.toStdString();
        // read back in the peer's own code set: the same bytes, not encoded twice
        EXPECT_EQ(peer.name().first, c.sent);
        EXPECT_EQ(nameThroughOurClient(peer.operatorReference), c.stored);
        // the server holds the text itself, whoever sent it
        EXPECT_TRUE(server.waitForJournal(
            QStringLiteral("Operator#%1.SetObjectName(\"%2\")").arg(QString::number(++operatorNumber), c.stored)));
    }
    // what a Latin-1 peer cannot hold never reaches it mangled: the ORB
    // refuses the reply (it ends the connection, the reply being under way)
    PeerSession latin;
    ASSERT_TRUE(latin.open(server.port(), kIso8859_1));
    PeerSession unicode;
    ASSERT_TRUE(unicode.open(server.port(), kUtf8));
    ASSERT_TRUE(unicode.setName(kCyrillic)->ok());
    latin.operatorKey = unicode.operatorKey;
    const auto [bytes, failure] = latin.name();
    EXPECT_TRUE(bytes.isEmpty()) << bytes.toHex().toStdString();
    EXPECT_TRUE(failure == "IDL:omg.org/CORBA/DATA_CONVERSION:1.0" || failure == "no reply") << failure.toStdString();
    EXPECT_EQ(unicode.name().first, kCyrillic) << "the server and other peers go on";
}

TEST(CodeSets, ACallbackReachesAListenerInTheCodeSetItAnnounces)
{
    SimulatorProcess server;
    ASSERT_TRUE(server.start());
    struct Case
    {
        const char* name;
        std::optional<CodeSetInfo> announced;
        QString error;
        std::optional<quint32> expectedCodeSet;
        QByteArray expectedBytes;
    };
    const Case cases[] = {
        {"UTF-8 listener", CodeSetInfo{kUtf8, {kIso8859_1}, kUtf16}, QStringLiteral("Нет гудка"), kUtf8,
         QStringLiteral("Нет гудка").toUtf8()},
        {"Latin-1 listener", CodeSetInfo{kIso8859_1, {}, kUtf16}, QStringLiteral("Café"), kIso8859_1, kLatin1Cafe},
        {"listener naming no code set", std::nullopt, QStringLiteral("Нет гудка"), kUtf8,
         QStringLiteral("Нет гудка").toUtf8()},
    };
    int operatorNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerSession peer;
        ASSERT_TRUE(peer.open(server.port(), kUtf8));
        ++operatorNumber;
        Listener listener("IDL:BaseEvents:1.0", c.announced);
        const auto set = peer.setListener(listener.reference());
        ASSERT_TRUE(set && set->ok()) << (set ? set->exceptionId.toStdString() : "no reply");
        // the server's callback waits for the listener's answer: answer first
        server.send(QStringLiteral("error Operator#%1 %2").arg(QString::number(operatorNumber), c.error));
        const auto request = listener.receive();
        EXPECT_EQ(server.answer(), QStringList{QStringLiteral("ok")});
        ASSERT_TRUE(request);
        EXPECT_EQ(request->operation, QByteArray("DoError"));
        EXPECT_EQ(request->charCodeSet, c.expectedCodeSet);
        CdrIn in = request->reader();
        EXPECT_EQ(in.string(), c.expectedBytes);
    }
}

// An ORB setting in the environment or a configuration file cannot change
// what our ORB announces and how it reads.
TEST(CodeSets, EnvironmentAndConfigurationFileCannotChangeThem)
{
    test::TempAppDir dir;
    const QString config = dir.writeFile(QStringLiteral("omniORB.cfg"),
                                         "nativeCharCodeSet = ISO-8859-1\ndefaultCharCodeSet = ISO-8859-1\n");
    struct Variable { const char* name; QByteArray value; };
    const Variable variables[] = {
        {"OMNIORB_CONFIG", QFile::encodeName(config)},
        {"ORBnativeCharCodeSet", "ISO-8859-1"},
        {"ORBdefaultCharCodeSet", "ISO-8859-1"},
    };
    for (const Variable& v : variables)
        qputenv(v.name, v.value);
    // the simulator started now inherits them too
    SimulatorProcess server;
    const bool started = server.start();
    OrbOptions options;
    options.endpointHost = QStringLiteral("127.0.0.1");
    Orb orb = Orb::init(options);
    for (const Variable& v : variables)
        qunsetenv(v.name);
    ASSERT_TRUE(started);
    orb.activatePoaManager();
    {
        PortableServer::Servant_var<TBaseEvents_serv> servant = new TBaseEvents_serv(nullptr);
        CallCenter::BaseEvents_var ours = servant->activate();
        const auto ior = Ior::parse(orb.objectToString(ours));
        ASSERT_TRUE(ior);
        ASSERT_TRUE(ior->codeSets);
        EXPECT_EQ(ior->codeSets->nativeChar, kUtf8);
        servant->deactivate();
    }
    orb.destroy();
    PeerSession peer;
    ASSERT_TRUE(peer.open(server.port(), kUtf8));
    const auto set = peer.setName(kCyrillic);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->ok()) << set->exceptionId.toStdString();
    EXPECT_EQ(nameThroughOurClient(peer.operatorReference), QStringLiteral("Иван Петров"));
}

