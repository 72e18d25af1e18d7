// Receiving over POP3: 1,000 messages of 20 KB from a local dovecot, through
// Pop3Client (download and parse) against a plain socket loop (RETR, read to
// the terminating dot), alternating, best of 5 each; goal at most 1.5x.
// Also the parse throughput of the mail samples in MB/s.
#include "platform/mail/Pop3Client.h"
#include "platform/mail/ReceivedMessage.h"

#include "MailServers.h"
#include "RecordingReporter.h"
#include "support/BuildPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

using vcrm::test::DovecotServer;

constexpr int kMessages = 1000;
// A lower limit: whole lines are added until it is reached, so a message can be up to 75 bytes
// longer.
constexpr int kBodyBytes = 20 * 1024;

// Builds message i with its number in the sender and subject. Every line ends in CRLF and no body
// line begins with a dot, so the end mark of a POP3 reply cannot appear inside a message.
QByteArray benchMessage(int i)
{
    QByteArray m = QStringLiteral("From: \"Sender %1\" <sender%1@example.com>\r\nTo: anna@example.com\r\n"
                                  "Subject: Order %1\r\nDate: Tue, 5 Mar 2024 10:20:30 +0300\r\n"
                                  "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n")
                       .arg(i)
                       .toUtf8();
    // 74 equal letters and CRLF, 76 bytes. The letter changes with the number: 'b' for message 1
    // and again for message 27.
    const QByteArray line = QByteArray(74, 'a' + char(i % 26)) + "\r\n";
    while (m.size() < kBodyBytes)
        m += line;
    return m;
}

// The baseline: what any client must at least do to fetch the messages.
class RawPop3
{
public:
    // Opens a connection and logs in, leaving the session ready for retr(). A failed connect
    // aborts, as there would be nothing to measure.
    explicit RawPop3(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            std::abort();
        // The server speaks first. Its greeting has to be read here, or each later reply would be
        // taken for the answer to the command before it.
        line();
        command("USER " + std::string(DovecotServer::kUser));
        command("PASS " + std::string(DovecotServer::kPassword));
    }
    // Waits for the answer to QUIT before closing, so the session ends in the regular way.
    ~RawPop3()
    {
        command("QUIT");
        ::close(m_fd);
    }
    // Fetches one message and returns the size of the whole reply, status line and final dot
    // included.
    size_t retr(int n)
    {
        send("RETR " + std::to_string(n));
        // Starts with bytes that line() may have read beyond its own line. A moved-from string has
        // no guaranteed content, hence the clear.
        std::string data = std::move(m_buffer);
        m_buffer.clear();
        char chunk[65536];
        // The mark is looked for at the end of everything received so far, so it is found even
        // when split over two reads. Looking at the end is enough, since no further command is
        // sent before the reply is complete. The size test comes first because size() - 5 would
        // wrap around on shorter data.
        while (data.size() < 5 || data.compare(data.size() - 5, 5, "\r\n.\r\n") != 0) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                std::abort();
            data.append(chunk, size_t(got));
        }
        return data.size();
    }

private:
    void send(const std::string& s)
    {
        const std::string l = s + "\r\n";
        // MSG_NOSIGNAL turns a closed connection into an error result, where SIGPIPE would end the
        // process without passing through the check. A partial write counts as a failure too.
        if (::send(m_fd, l.data(), l.size(), MSG_NOSIGNAL) != ssize_t(l.size()))
            std::abort();
    }
    void command(const std::string& s)
    {
        send(s);
        line();
    }
    // Reads until a full line is there and drops it. Bytes after the line break stay in m_buffer
    // for the next reader.
    void line()
    {
        char chunk[4096];
        while (m_buffer.find('\n') == std::string::npos) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                std::abort();
            m_buffer.append(chunk, size_t(got));
        }
        m_buffer.erase(0, m_buffer.find('\n') + 1);
    }
    int m_fd = -1;
    std::string m_buffer;
};

// Set by main once the server runs. The timed functions are passed around without a server
// argument and find the port through it.
DovecotServer* g_server = nullptr;

// One complete session: connect, download all messages, disconnect. With parse each message is
// also opened through downloaded() and its size added; without it each counts as 1, so the result
// is 1000.
qint64 receiveAllWithClient(bool parse)
{
    vcrm::Pop3Client client;
    auto& s = client.settings();
    s.server = QStringLiteral("127.0.0.1");
    s.port = g_server->port();
    s.user = QString::fromLatin1(DovecotServer::kUser);
    s.password = QString::fromLatin1(DovecotServer::kPassword);
    s.security.transport = vcrm::MailSecurity::Transport::None; // the fixture and the raw loop speak plain POP3
    const int result = client.connect();
    // A mailbox with another number of messages would make the times incomparable with the raw
    // loop, so it aborts like a failed connect.
    if (result != 0 || client.messageCount() != kMessages) {
        std::fprintf(stderr, "connect: %d, %d messages: %s\n", result, client.messageCount(),
                     qPrintable(client.lastErrorText()));
        std::abort();
    }
    qint64 bytes = 0;
    for (int n = 1; n <= kMessages; ++n) {
        const int index = client.download(n);
        if (index < 1) {
            std::fprintf(stderr, "download %d: %d: %s\n", n, index, qPrintable(client.lastErrorText()));
            std::abort();
        }
        bytes += parse ? client.downloaded(index).size() : 1;
    }
    client.disconnect();
    return bytes;
}

// Connecting, logging in and QUIT fall inside the time here as well, since raw is created and
// destroyed within the call.
qint64 receiveAllRaw()
{
    RawPop3 raw(g_server->port());
    qint64 bytes = 0;
    for (int n = 1; n <= kMessages; ++n)
        bytes += qint64(raw.retr(n));
    return bytes;
}

template<class F>
double millis(F f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The sample files of the mail tests plus eight generated messages, so the list is not empty even
// if the folder has no .eml files.
QList<QByteArray> samples()
{
    QList<QByteArray> all;
    const QDir dir(vcrm::test::SourcePath(QStringLiteral("tests/platform/mail/samples")));
    for (const QString& name : dir.entryList({"*.eml"}, QDir::Files))
        all << vcrm::test::mailSample(name);
    for (int i = 0; i < 8; ++i)
        all << benchMessage(i);
    return all;
}

void BM_Pop3Client_Receive1000(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(receiveAllWithClient(false));
}
// The iterations are fixed at three because each one is a whole session of 1000 messages.
BENCHMARK(BM_Pop3Client_Receive1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawSocket_Retr1000(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(receiveAllRaw());
}
BENCHMARK(BM_RawSocket_Retr1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParseSamples(benchmark::State& state)
{
    // Loaded before the loop, so reading the files is not part of the parse time.
    const QList<QByteArray> all = samples();
    qint64 bytes = 0;
    for (const QByteArray& m : all)
        bytes += m.size();
    for (auto _ : state)
        for (const QByteArray& m : all)
            benchmark::DoNotOptimize(vcrm::ReceivedMessage::parse(m));
    // The bytes of all iterations together, from which the library works out the throughput.
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ParseSamples)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    DovecotServer server(false);
    if (!server.isRunning()) {
        std::fprintf(stderr, "dovecot did not start: %s\n", qPrintable(server.failure()));
        return 1;
    }
    // Has to be set before the first receive call below, which takes the port from it.
    g_server = &server;
    for (int i = 1; i <= kMessages; ++i)
        server.addMessage(benchMessage(i));
    receiveAllRaw(); // dovecot builds its index on the first session

    // Larger than any real time, so the first round always replaces it.
    double best = 1e300, bestParsed = 1e300, bestRaw = 1e300;
    // The three variants take turns within a round, so a slow spell of the machine hits all of
    // them and not one alone. The minimum then drops the disturbed rounds.
    for (int round = 0; round < 5; ++round) {
        best = std::min(best, millis([] { receiveAllWithClient(false); }));
        bestRaw = std::min(bestRaw, millis(receiveAllRaw));
        bestParsed = std::min(bestParsed, millis([] { receiveAllWithClient(true); }));
    }
    std::printf("Receiving %d messages of 20 KB over POP3, best of 5: Pop3Client %.1f ms, "
                "plain socket RETR loop %.1f ms, ratio %.2fx (goal: at most 1.5x)\n",
                kMessages, best, bestRaw, best / bestRaw);
    std::printf("POP3_RECEIVE_RATIO: %.2f (goal <= 1.5)\n", best / bestRaw);
    std::printf("  with every message also parsed: %.1f ms, ratio %.2fx\n", bestParsed, bestParsed / bestRaw);

    const QList<QByteArray> all = samples();
    qint64 bytes = 0;
    for (const QByteArray& m : all)
        bytes += m.size();
    const int rounds = 200;
    const double parseMs = millis([&] {
        for (int r = 0; r < rounds; ++r)
            for (const QByteArray& m : all)
                benchmark::DoNotOptimize(vcrm::ReceivedMessage::parse(m));
    });
    // Decimal megabytes: 200,000 bytes parsed 200 times are 40 MB, and in 500 ms that makes 80
    // MB/s.
    std::printf("Parsing the mail samples (%lld messages, %lld bytes) x %d: %.1f ms, %.1f MB/s\n",
                static_cast<long long>(all.size()), static_cast<long long>(bytes), rounds, parseMs,
                double(bytes) * rounds / (parseMs / 1000.0) / 1e6);

    vcrm::bench::RecordingReporter reporter;
    // Runs last, with the server still alive in this scope, because the two receive benchmarks
    // connect to it again.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
