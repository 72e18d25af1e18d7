#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vcrm::test {

// A call-centre peer written by hand from the GIOP 1.2 and CDR rules, with
// no ORB: it stands for another vendor's ORB that negotiates code sets, so
// that tests can check what ours sends and accepts on the wire.
namespace giop {

// Code set ids of the OSF registry.
constexpr quint32 kIso8859_1 = 0x00010001;
constexpr quint32 kUtf8 = 0x05010001;
constexpr quint32 kUtf16 = 0x00010109;

// CDR written little-endian; alignment counts from `origin` bytes before the
// first byte written (a GIOP message counts from its 12-byte header).
class CdrOut
{
public:
    explicit CdrOut(int origin = 0)
        : m_origin(origin)
    {
    }
    void octet(quint8 value) { m_data.append(char(value)); }
    void align(int size);
    void ushort(quint16 value);
    void ulong(quint32 value);
    void octets(const QByteArray& bytes); // sequence<octet>
    void string(const QByteArray& bytes); // the bytes as given, then the NUL
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
    int m_origin;
};

// CDR read in the byte order the data states; alignment counts from `origin`.
class CdrIn
{
public:
    CdrIn(QByteArray data, bool littleEndian, int origin = 0);
    // An encapsulation: its first octet is the byte order.
    static CdrIn encapsulation(const QByteArray& data);

    bool ok() const { return m_ok; }
    quint8 octet();
    quint16 ushort();
    quint32 ulong();
    QByteArray octets();
    QByteArray string(); // the bytes without the NUL
    void align(int size);
    int position() const { return m_pos; }
    QByteArray remaining() const { return m_data.mid(m_pos); }

private:
    QByteArray m_data;
    bool m_little;
    int m_origin;
    int m_pos = 0;
    bool m_ok = true;
};

struct CodeSetInfo
{
    quint32 nativeChar = 0;
    std::vector<quint32> charConversions;
    quint32 nativeWChar = 0;
};

// An object reference: its IIOP address and what it announces.
struct Ior
{
    QByteArray typeId;
    QString host;
    quint16 port = 0;
    QByteArray objectKey;
    std::optional<CodeSetInfo> codeSets; // none: the reference names no code set

    static std::optional<Ior> parse(const QString& text); // "IOR:..."
    QString toString() const;
};

struct Reply
{
    quint32 status = 99; // 0 NO_EXCEPTION, 1 USER_EXCEPTION, 2 SYSTEM_EXCEPTION, ...
    QByteArray exceptionId; // for a system exception
    QByteArray body;        // the reply body, aligned from the message start
    bool littleEndian = true;
    int bodyOrigin = 0;

    bool ok() const { return status == 0; }
    CdrIn reader() const { return CdrIn(body, littleEndian, bodyOrigin); }
};

// A request as the peer received it.
struct IncomingRequest
{
    quint32 requestId = 0;
    bool responseExpected = false;
    QByteArray objectKey;
    QByteArray operation;
    std::optional<quint32> charCodeSet; // from a CodeSets service context
    QByteArray body;
    bool littleEndian = true;
    int bodyOrigin = 0;

    CdrIn reader() const { return CdrIn(body, littleEndian, bodyOrigin); }
};

// The client half: one connection to a server.
class Client
{
public:
    Client();
    ~Client();
    bool connectTo(const QString& host, quint16 port, int timeoutMs = 3000);

    // Sends a request and waits for its reply. The arguments are written by
    // `args` into a stream aligned as the body; charCodeSet, when given, goes
    // out in a CodeSets service context (the transmission code set chosen).
    // Without responseExpected (a one-way request) it returns at once with
    // an empty reply.
    std::optional<Reply> call(const QByteArray& objectKey, const QByteArray& operation,
                              const std::function<void(CdrOut&)>& args = {},
                              std::optional<quint32> charCodeSet = std::nullopt, int timeoutMs = 3000,
                              bool responseExpected = true);

private:
    std::unique_ptr<QTcpSocket> m_socket;
    quint32 m_nextId = 1;
};

// The server half: a listener object the peer's ORB would serve, announcing
// the given code sets in its reference.
class Listener
{
public:
    // codeSets none: the reference names no code set.
    Listener(const QByteArray& typeId, const std::optional<CodeSetInfo>& codeSets);
    ~Listener();
    QString reference() const; // "IOR:..." on 127.0.0.1
    // Waits for the next request to the listener, answers it (no exception,
    // empty body) when an answer is expected, and returns it.
    std::optional<IncomingRequest> receive(int timeoutMs = 5000);

private:
    std::unique_ptr<QTcpServer> m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_connections;
    Ior m_ior;
};

} // namespace giop
} // namespace vcrm::test
