/*
 * Speaks enough GIOP 1.2 over plain TCP sockets to play either end of a CORBA call without an ORB.
 * CdrOut and CdrIn write and read the bodies, counting alignment from an origin, so that a body
 * handled apart from its 12-byte header is still padded as if the header were there. Client sends
 * a request and waits for the matching reply, Listener publishes a reference and answers the calls
 * made on it, and Ior turns references into text and back. Failed reads set a flag in CdrIn, so
 * callers make a run of reads and then check ok().
 */
#include "GiopPeer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace vcrm::test::giop {

namespace {

constexpr quint32 kTagInternetIop = 0;
constexpr quint32 kTagCodeSets = 1;
constexpr quint32 kCodeSetsContext = 1;
constexpr int kHeaderSize = 12;
enum MessageType : quint8 { kRequest = 0, kReply = 1, kLocateRequest = 3, kLocateReply = 4, kCloseConnection = 5 };

// One message as it came off the socket. The sender chooses the byte order, so littleEndian must
// be handed to whichever CdrIn reads the body.
struct Message
{
    quint8 type = 0;
    bool littleEndian = true;
    QByteArray body; // after the 12-byte header
};

// Gathers count bytes from however many pieces they arrive in, against a deadline shared by the
// header and body of one message. On failure out may hold a part of them.
bool readExactly(QTcpSocket& socket, qint64 count, QByteArray& out, const QDeadlineTimer& deadline)
{
    out.clear();
    while (out.size() < count) {
        if (socket.bytesAvailable() == 0
            && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
        out += socket.read(count - out.size());
    }
    return true;
}

std::optional<Message> readMessage(QTcpSocket& socket, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray header;
    if (!readExactly(socket, kHeaderSize, header, deadline) || !header.startsWith("GIOP"))
        return std::nullopt;
    Message message;
    // The lowest bit of byte 6 gives the byte order, which already applies to the size in bytes 8
    // to 11.
    message.littleEndian = (quint8(header[6]) & 1) != 0;
    message.type = quint8(header[7]);
    CdrIn sizeReader(header.mid(8, 4), message.littleEndian);
    const quint32 size = sizeReader.ulong();
    // The limit of 16 MiB is checked before reading, so a garbled size fails at once instead of
    // waiting for bytes that never come.
    if (size > 16 * 1024 * 1024 || !readExactly(socket, size, message.body, deadline))
        return std::nullopt;
    return message;
}

// The size counts the body alone: a 20-byte body makes a 32-byte message. The body must have been
// built with kHeaderSize as its origin, because its padding is not adjusted here.
QByteArray messageOf(MessageType type, const QByteArray& body)
{
    QByteArray out("GIOP");
    out.append(char(1)).append(char(2)).append(char(1)).append(char(type)); // 1.2, little-endian
    CdrOut size;
    size.ulong(quint32(body.size()));
    return out + size.data() + body;
}

// An encapsulation carries its own byte-order octet and aligns from its own first byte, so it is
// built in a fresh CdrOut and then embedded as counted octets. A ulong written first lands at
// offset 4, after the octet and three zeros.
CdrOut encapsulated(const std::function<void(CdrOut&)>& write)
{
    CdrOut out;
    out.octet(1); // little-endian
    write(out);
    return out;
}

void writeCodeSetsContext(CdrOut& out, quint32 charCodeSet)
{
    out.ulong(1); // one service context
    out.ulong(kCodeSetsContext);
    out.octets(encapsulated([&](CdrOut& c) {
                   c.ulong(charCodeSet);
                   c.ulong(kUtf16);
               }).data());
}

// Goes through the whole list even after finding the code sets, because the caller reads on from
// where it stops. Other contexts are skipped by their length.
std::optional<quint32> readServiceContexts(CdrIn& in)
{
    std::optional<quint32> charCodeSet;
    const quint32 count = in.ulong();
    for (quint32 i = 0; in.ok() && i < count; ++i) {
        const quint32 id = in.ulong();
        const QByteArray data = in.octets();
        if (id == kCodeSetsContext) {
            CdrIn context = CdrIn::encapsulation(data);
            charCodeSet = context.ulong();
        }
    }
    return charCodeSet;
}

CodeSetInfo readCodeSets(const QByteArray& data)
{
    CdrIn in = CdrIn::encapsulation(data);
    CodeSetInfo info;
    info.nativeChar = in.ulong();
    const quint32 conversions = in.ulong();
    for (quint32 i = 0; in.ok() && i < conversions && i < 64; ++i)
        info.charConversions.push_back(in.ulong());
    info.nativeWChar = in.ulong();
    return info;
}

} // namespace

// Pads with zeros to the next multiple of size. With origin 12 and 5 bytes written the position is
// 17, so align(4) adds three.
void CdrOut::align(int size)
{
    while ((m_origin + m_data.size()) % size != 0)
        m_data.append('\0');
}

void CdrOut::ushort(quint16 value)
{
    align(2);
    m_data.append(char(value & 0xff)).append(char(value >> 8));
}

void CdrOut::ulong(quint32 value)
{
    align(4);
    for (int i = 0; i < 4; ++i)
        m_data.append(char((value >> (8 * i)) & 0xff));
}

void CdrOut::octets(const QByteArray& bytes)
{
    ulong(quint32(bytes.size()));
    m_data.append(bytes);
}

// Unlike octets(), the length includes the terminating zero: "abc" goes out as length 4 and four
// bytes. Nothing is converted, so the bytes must already be in the code set the caller announces.
void CdrOut::string(const QByteArray& bytes)
{
    ulong(quint32(bytes.size() + 1));
    m_data.append(bytes).append('\0');
}

CdrIn::CdrIn(QByteArray data, bool littleEndian, int origin)
    : m_data(std::move(data))
    , m_little(littleEndian)
    , m_origin(origin)
{
}

// The first octet sets the byte order for the rest; the false passed before it has no effect on
// reading a single octet. Empty data leaves the reader failed from the start.
CdrIn CdrIn::encapsulation(const QByteArray& data)
{
    CdrIn in(data, false);
    in.m_little = in.octet() != 0;
    return in;
}

// Only moves the position, possibly beyond the data; ushort() and ulong() check the bounds
// afterwards.
void CdrIn::align(int size)
{
    while ((m_origin + m_pos) % size != 0)
        ++m_pos;
}

// Past the end this returns 0 and clears m_ok. Later reads never set it again, so one check after
// several reads is enough.
quint8 CdrIn::octet()
{
    if (m_pos >= m_data.size()) {
        m_ok = false;
        return 0;
    }
    return quint8(m_data[m_pos++]);
}

quint16 CdrIn::ushort()
{
    align(2);
    if (m_pos + 2 > m_data.size()) {
        m_ok = false;
        return 0;
    }
    const quint16 a = quint8(m_data[m_pos]), b = quint8(m_data[m_pos + 1]);
    m_pos += 2;
    return m_little ? quint16(a | b << 8) : quint16(a << 8 | b);
}

quint32 CdrIn::ulong()
{
    align(4);
    if (m_pos + 4 > m_data.size()) {
        m_ok = false;
        return 0;
    }
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const quint32 byte = quint8(m_data[m_pos + i]);
        // The bytes 00 00 01 02 give 258 in big-endian order and 0x02010000 in little-endian
        // order.
        value |= m_little ? byte << (8 * i) : byte << (8 * (3 - i));
    }
    m_pos += 4;
    return value;
}

QByteArray CdrIn::octets()
{
    const quint32 length = ulong();
    // m_ok is tested first because a failed ulong() can leave m_pos beyond the data, and the
    // subtraction would then wrap to a huge number.
    if (!m_ok || length > quint32(m_data.size() - m_pos)) {
        m_ok = false;
        return {};
    }
    const QByteArray bytes = m_data.mid(m_pos, int(length));
    m_pos += int(length);
    return bytes;
}

// A failed read looks the same as an empty string here; only ok() tells them apart.
QByteArray CdrIn::string()
{
    QByteArray bytes = octets();
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

// Uses the first Internet profile and skips profiles with other tags by their length. A missing
// prefix, no such profile or a truncated one gives nullopt.
std::optional<Ior> Ior::parse(const QString& text)
{
    if (!text.startsWith(QLatin1String("IOR:"), Qt::CaseInsensitive))
        return std::nullopt;
    CdrIn in = CdrIn::encapsulation(QByteArray::fromHex(text.mid(4).toLatin1()));
    Ior ior;
    ior.typeId = in.string();
    const quint32 profiles = in.ulong();
    for (quint32 i = 0; in.ok() && i < profiles; ++i) {
        const quint32 tag = in.ulong();
        const QByteArray body = in.octets();
        if (tag != kTagInternetIop)
            continue;
        CdrIn profile = CdrIn::encapsulation(body);
        const quint8 major = profile.octet();
        const quint8 minor = profile.octet();
        ior.host = QString::fromLatin1(profile.string());
        ior.port = profile.ushort();
        ior.objectKey = profile.octets();
        // A 1.0 profile ends with the object key. Reading a component count there would run off
        // the end and reject a valid reference.
        if (major == 1 && minor >= 1) {
            const quint32 components = profile.ulong();
            for (quint32 c = 0; profile.ok() && c < components; ++c) {
                const quint32 componentTag = profile.ulong();
                const QByteArray data = profile.octets();
                if (componentTag == kTagCodeSets)
                    ior.codeSets = readCodeSets(data);
            }
        }
        if (!profile.ok())
            return std::nullopt;
        return in.ok() ? std::optional<Ior>(ior) : std::nullopt;
    }
    return std::nullopt;
}

// Built from the inside out, since each encapsulation goes into its parent as counted octets and
// must be complete before its length is known.
QString Ior::toString() const
{
    const CdrOut profile = encapsulated([&](CdrOut& p) {
        p.octet(1);
        p.octet(2); // IIOP 1.2
        p.string(host.toLatin1());
        p.ushort(port);
        p.octets(objectKey);
        // Without code sets the component list is still written, with a count of zero; parse()
        // then leaves codeSets unset.
        p.ulong(codeSets ? 1 : 0);
        if (codeSets) {
            p.ulong(kTagCodeSets);
            p.octets(encapsulated([&](CdrOut& c) {
                         c.ulong(codeSets->nativeChar);
                         c.ulong(quint32(codeSets->charConversions.size()));
                         for (quint32 id : codeSets->charConversions)
                             c.ulong(id);
                         c.ulong(codeSets->nativeWChar);
                         // An empty list of wide-character conversion sets ends the structure;
                         // readCodeSets() stops before it.
                         c.ulong(0);
                     }).data());
        }
    });
    const CdrOut ior = encapsulated([&](CdrOut& o) {
        o.string(typeId);
        o.ulong(1);
        o.ulong(kTagInternetIop);
        o.octets(profile.data());
    });
    return QStringLiteral("IOR:") + QString::fromLatin1(ior.data().toHex());
}

// Defined here, where QTcpSocket is a complete type, as unique_ptr needs that to delete it.
Client::Client() = default;
Client::~Client() = default;

bool Client::connectTo(const QString& host, quint16 port, int timeoutMs)
{
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(host, port);
    return m_socket->waitForConnected(timeoutMs);
}

// Sends one request and blocks until its reply arrives. An exception raised by the server still
// comes back as a Reply, with its status set; nullopt means no usable reply, be it a timeout, a
// malformed message or one of another type, such as a closing notice. The timeout applies to each
// message read, not to the whole call.
std::optional<Reply> Client::call(const QByteArray& objectKey, const QByteArray& operation,
                                  const std::function<void(CdrOut&)>& args, std::optional<quint32> charCodeSet,
                                  int timeoutMs, bool responseExpected)
{
    if (!m_socket)
        return std::nullopt;
    const quint32 id = m_nextId++;
    // Counting starts at 12, the body's place in the message; from 0, the 8-byte alignment below
    // would be off by four.
    CdrOut out(kHeaderSize);
    out.ulong(id);
    out.octet(responseExpected ? 3 : 0);
    out.octet(0);
    out.octet(0);
    out.octet(0);
    out.ushort(0); // target by object key
    out.octets(objectKey);
    out.string(operation);
    if (charCodeSet)
        writeCodeSetsContext(out, *charCodeSet);
    else
        out.ulong(0);
    // The padding belongs to the arguments, so a request without them ends right after the service
    // contexts.
    if (args) {
        out.align(8); // a 1.2 request body starts on an 8-byte boundary
        args(out);
    }
    m_socket->write(messageOf(kRequest, out.data()));
    m_socket->flush();
    if (!responseExpected) {
        m_socket->waitForBytesWritten(timeoutMs);
        return Reply{0, {}, {}, true, 0};
    }
    for (;;) {
        const std::optional<Message> message = readMessage(*m_socket, timeoutMs);
        if (!message || message->type != kReply)
            return std::nullopt;
        CdrIn in(message->body, message->littleEndian, kHeaderSize);
        const quint32 replyId = in.ulong();
        Reply reply;
        reply.status = in.ulong();
        readServiceContexts(in);
        if (!in.ok())
            return std::nullopt;
        // A late reply to an earlier call that timed out may still arrive on this connection, so
        // replies with another id are dropped.
        if (replyId != id)
            continue;
        reply.littleEndian = message->littleEndian;
        in.align(8); // the body begins at the next 8-byte boundary of the message
        reply.body = in.remaining();
        // Kept so that the cut-out body can still be aligned as part of the message. With no
        // service contexts, three ulongs follow the header and the body starts at 12 + 12 = 24.
        reply.bodyOrigin = kHeaderSize + in.position();
        // Status 2 is a system exception, whose body begins with its repository id. For a user
        // exception, status 1, exceptionId stays empty.
        if (reply.status == 2) {
            CdrIn body = reply.reader();
            reply.exceptionId = body.string();
        }
        return reply;
    }
}

Listener::Listener(const QByteArray& typeId, const std::optional<CodeSetInfo>& codeSets)
    : m_server(std::make_unique<QTcpServer>())
{
    // Port 0 lets the system pick a free port, so the reference can be filled in only after
    // listen().
    m_server->listen(QHostAddress::LocalHost, 0);
    m_ior.typeId = typeId;
    m_ior.host = QStringLiteral("127.0.0.1");
    m_ior.port = m_server->serverPort();
    m_ior.objectKey = "peer-listener";
    m_ior.codeSets = codeSets;
}

Listener::~Listener() = default;

QString Listener::reference() const
{
    return m_ior.toString();
}

// Polls the sockets in waits of 20 ms until one request is in, and answers it before returning, so
// the sender is no longer blocked while the caller examines the call. Locate requests are answered
// on the way and do not end the wait.
std::optional<IncomingRequest> Listener::receive(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // a connection with data waiting first, else a new connection
        QTcpSocket* ready = nullptr;
        // Buffered bytes have to be looked for first: waitForReadyRead() reports new arrivals
        // only, so a request that came in together with an earlier message would otherwise go
        // unnoticed.
        for (const auto& connection : m_connections) {
            if (connection->bytesAvailable() > 0) {
                ready = connection.get();
                break;
            }
        }
        if (!ready) {
            if (m_server->hasPendingConnections() || m_server->waitForNewConnection(20)) {
                m_connections.emplace_back(m_server->nextPendingConnection());
                continue;
            }
            for (const auto& connection : m_connections) {
                if (connection->waitForReadyRead(20)) {
                    ready = connection.get();
                    break;
                }
            }
        }
        if (!ready) {
            if (deadline.hasExpired())
                return std::nullopt;
            continue;
        }
        const std::optional<Message> message = readMessage(*ready, int(std::max<qint64>(1, deadline.remainingTime())));
        if (!message)
            return std::nullopt;
        if (message->type == kLocateRequest) {
            // an ORB may ask whether the object is here before its first call
            CdrIn locate(message->body, message->littleEndian, kHeaderSize);
            // The reply repeats the request id for the sender to match. The object key is not
            // compared, so the answer is the same for any key.
            CdrOut reply(kHeaderSize);
            reply.ulong(locate.ulong());
            reply.ulong(1); // OBJECT_HERE
            ready->write(messageOf(kLocateReply, reply.data()));
            ready->flush();
            continue;
        }
        if (message->type != kRequest)
            continue;
        CdrIn in(message->body, message->littleEndian, kHeaderSize);
        IncomingRequest request;
        request.requestId = in.ulong();
        request.responseExpected = (in.octet() & 1) != 0;
        in.octet();
        in.octet();
        in.octet();
        // Other address forms lay out the target differently, and the reads below would
        // misinterpret them.
        if (in.ushort() != 0)
            return std::nullopt; // only addressing by object key is spoken here
        request.objectKey = in.octets();
        request.operation = in.string();
        request.charCodeSet = readServiceContexts(in);
        if (!in.ok())
            return std::nullopt;
        in.align(8);
        request.body = in.remaining();
        request.littleEndian = message->littleEndian;
        request.bodyOrigin = kHeaderSize + in.position();
        // The reply has no result, which suits only operations that return nothing. One-way
        // requests must get no reply.
        if (request.responseExpected) {
            CdrOut reply(kHeaderSize);
            reply.ulong(request.requestId);
            reply.ulong(0); // NO_EXCEPTION
            reply.ulong(0); // no service context
            ready->write(messageOf(kReply, reply.data()));
            ready->flush();
        }
        return request;
    }
}

} // namespace vcrm::test::giop
