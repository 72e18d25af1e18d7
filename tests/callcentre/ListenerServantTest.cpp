/*
 * Sends hand-made GIOP requests to a listener servant over a plain socket and checks both the
 * reply and what the recording implementation saw. For each row of kCases, request() builds the
 * message with GiopWriter, send() delivers it on a new connection and reads back a Reply, and the
 * test compares the two with the row. Without client stubs in between, a row can hold a wrong
 * letter case or leave out arguments. The last test gives IiopProfile::fromIor() texts it must
 * turn down.
 */
#include "OrbFixture.h"
#include "RecordingListeners.h"

#include "callcentre/IiopProfile.h"
#include "callcentre/TBaseEvents_serv.h"
#include "callcentre/TLineEvents_serv.h"

#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

// The client's listener skeletons as a server sees them: GIOP 1.2 requests
// written byte by byte over a TCP connection to the test's own ORB.
namespace {

// CDR, little-endian, aligned from the start of the GIOP message.
class GiopWriter
{
public:
    void align(int n)
    {
        while (m_bytes.size() % n != 0)
            m_bytes.append('\0');
    }
    void octet(quint8 v) { m_bytes.append(char(v)); }
    void u16(quint16 v)
    {
        align(2);
        m_bytes.append(char(v & 0xff)).append(char(v >> 8));
    }
    void u32(quint32 v)
    {
        align(4);
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((v >> (8 * i)) & 0xff));
    }
    void octets(const QByteArray& data)
    {
        u32(quint32(data.size()));
        m_bytes.append(data);
    }
    // The CDR length counts the closing NUL, so an empty text goes out as length 1 and one zero
    // byte.
    void text(const QByteArray& s) { octets(s + '\0'); }
    QByteArray& bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

QByteArray request(const QByteArray& key, const QByteArray& operation, const std::function<void(GiopWriter&)>& body)
{
    GiopWriter w;
    // Magic, version 1.2, flags 1 for little-endian, type 0 for Request. The length is passed
    // because the literal contains a zero byte, where a plain C string would end.
    w.bytes() = QByteArray("GIOP\x01\x02\x01\x00", 8);
    w.u32(0); // message size, patched below
    w.u32(1); // request id
    w.octet(3); // response expected
    w.octet(0), w.octet(0), w.octet(0);
    w.u16(0); // target by object key
    w.octets(key);
    w.text(operation);
    w.u32(0); // no service contexts
    if (body) {
        // GIOP 1.2 starts a request body on an 8-byte boundary. Without a body there is no
        // padding, and the message ends with the context count.
        w.align(8);
        body(w);
    }
    // The size field at offset 8 leaves out the 12-byte header and is known only once the body is
    // written.
    qToLittleEndian<quint32>(quint32(w.bytes().size() - 12), w.bytes().data() + 8);
    return w.bytes();
}

struct Reply
{
    quint32 status = 99; // 0 no exception, 2 system exception
    QByteArray exceptionId;
    quint32 minor = 99;
    quint32 completed = 99;
};

std::optional<Reply> send(const vcrm::IiopProfile& where, const QByteArray& message)
{
    QTcpSocket socket;
    socket.connectToHost(where.host, where.port);
    if (!socket.waitForConnected(3000))
        return std::nullopt;
    socket.write(message);
    QByteArray data;
    // One read may bring just part of the reply. The size at offset 8 is looked at once 12 bytes
    // are in, and reading goes on until the header and that many bytes are there; three seconds
    // without data give nullopt.
    while (data.size() < 12 || data.size() < 12 + qFromLittleEndian<quint32>(data.constData() + 8)) {
        if (!socket.waitForReadyRead(3000))
            return std::nullopt;
        data += socket.readAll();
    }
    int pos = 12;
    auto u32 = [&]() {
        pos = (pos + 3) / 4 * 4;
        const quint32 v = qFromLittleEndian<quint32>(data.constData() + pos);
        pos += 4;
        return v;
    };
    Reply reply;
    u32(); // request id
    reply.status = u32();
    const quint32 contexts = u32();
    for (quint32 i = 0; i < contexts; ++i) {
        u32();
        // u32() has moved pos past the length by the time the context's data is skipped. Padding
        // before the next context is left to the next u32().
        pos += int(u32());
    }
    if (reply.status == 2) {
        pos = (pos + 7) / 8 * 8;
        const quint32 length = u32();
        // The length includes the NUL, so the id is one byte shorter, while pos moves past all of
        // it.
        reply.exceptionId = data.mid(pos, int(length) - 1);
        pos += int(length);
        reply.minor = u32();
        reply.completed = u32();
    }
    return reply;
}

struct Case
{
    const char* name;
    bool lineEvents; // else BaseEvents
    QByteArray operation;
    std::function<void(GiopWriter&)> body;
    quint32 status;
    QByteArray exceptionId;
    // For BaseEvents this is compared with the number of recorded errors, so DoChange has 0
    // although it succeeds.
    int calls; // how many times the implementation ran
};

const QByteArray kBadOperation = "IDL:omg.org/CORBA/BAD_OPERATION:1.0";
const QByteArray kMarshal = "IDL:omg.org/CORBA/MARSHAL:1.0";

const std::vector<Case> kCases = {
    {"DoError with an empty text", false, "DoError", [](GiopWriter& w) { w.text(""); }, 0, {}, 1},
    {"DoChange", false, "DoChange", nullptr, 0, {}, 0},
    {"doerror in other letter case", false, "doerror", [](GiopWriter& w) { w.text("x"); }, 2, kBadOperation, 0},
    {"DoCallEvent on BaseEvents", false, "DoCallEvent", [](GiopWriter& w) { w.u32(1), w.u32(2); }, 2, kBadOperation, 0},
    {"DoError without its argument", false, "DoError", nullptr, 2, kMarshal, 0},
    {"DoCallEvent AddressState", true, "DoCallEvent", [](GiopWriter& w) { w.u32(44), w.u32(7); }, 0, {}, 1},
    {"DOCALLEVENT", true, "DOCALLEVENT", [](GiopWriter& w) { w.u32(1), w.u32(7); }, 2, kBadOperation, 0},
    {"DoCallEvent cut short", true, "DoCallEvent", [](GiopWriter& w) { w.u32(1); }, 2, kMarshal, 0},
};

class ListenerServantTest : public vcrm::test::OrbTest
{
};

} // namespace

TEST_F(ListenerServantTest, RequestsAsTheServerSendsThem)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto baseImpl = std::make_shared<vcrm::test::RecordingBaseEvents>();
        auto lineImpl = std::make_shared<vcrm::test::RecordingLineEvents>();
        PortableServer::Servant_var<vcrm::TBaseEvents_serv> base = new vcrm::TBaseEvents_serv(baseImpl);
        PortableServer::Servant_var<vcrm::TLineEvents_serv> line = new vcrm::TLineEvents_serv(lineImpl);
        // Just the servant the row asks for is activated. The cast gives both arms of the
        // conditional one type.
        CORBA::Object_var reference = c.lineEvents ? CORBA::Object_ptr(line->activate()) : base->activate();
        const auto where = vcrm::IiopProfile::fromIor(m_orb.objectToString(reference));
        ASSERT_TRUE(where.has_value());

        const auto reply = send(*where, request(where->objectKey, c.operation, c.body));
        ASSERT_TRUE(reply.has_value()) << "no reply";
        EXPECT_EQ(reply->status, c.status);
        if (c.status == 2) {
            EXPECT_EQ(reply->exceptionId, c.exceptionId);
            EXPECT_EQ(reply->completed, 1u); // COMPLETED_NO
            if (c.exceptionId == kBadOperation) {
                EXPECT_EQ(reply->minor, 0u);
            }
        }
        if (c.lineEvents) {
            EXPECT_EQ(int(lineImpl->events().size()), c.calls);
            if (c.calls == 1) {
                EXPECT_EQ(lineImpl->events().front(), std::make_pair(CallCenter::AddressState, CORBA::Long(7)));
            }
        } else {
            EXPECT_EQ(int(baseImpl->errors().size()), c.calls);
        }
        // Both servants get the call, so deactivate() has to accept one that was not activated.
        base->deactivate();
        line->deactivate();
    }
}

TEST(IiopProfile, ReadsOnlyReferences)
{
    // In turn: nothing at all, a prefix with no data, characters that are not hex digits, a
    // byte-order octet with nothing behind it, and another form of object address.
    for (const char* text : {"", "IOR:", "IOR:zz", "IOR:01", "corbaloc::host:1/x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(vcrm::IiopProfile::fromIor(QString::fromLatin1(text)).has_value());
    }
}
