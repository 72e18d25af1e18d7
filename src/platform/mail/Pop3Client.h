#pragma once

#include "platform/mail/MailSecurity.h"
#include "platform/mail/ReceivedMessage.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace vcrm {

struct Pop3Settings
{
    QString server;
    int port = 110;
    QString user;
    QString password;
    MailSecurity security;   // implicit TLS is taken on port 995 even when not set
    qint64 maxMessageSize = 64 * 1024 * 1024; // larger messages are not downloaded
};

// Receives messages over POP3 into memory. Messages are numbered from 1 as on
// the server; downloaded messages collect in downloaded(index), counted from 1
// by the index download() returns. Deletions take effect when disconnect() sends
// QUIT. One thread drives it; cancel() may come from any other thread and
// ends the current operation promptly; the cancel stays in force until the
// next connect(). Results are Pop3Result codes.
class Pop3Client
{
public:
    // (text, value1, value2, kind): kind 16 reports the bytes of the current
    // message so far in value1 and its expected size in value2.
    using ProgressCallback = std::function<void(const QString& text, qint64 value1, qint64 value2, int kind)>;
    using SessionTextCallback = std::function<void(const QString& line)>;
    static constexpr int ProgressMessageBytes = 16;

    Pop3Client();
    ~Pop3Client();
    Pop3Client(const Pop3Client&) = delete;
    Pop3Client& operator=(const Pop3Client&) = delete;

    Pop3Settings& settings();
    const Pop3Settings& settings() const;

    int connect();
    int disconnect();
    void cancel();
    bool isConnected() const;

    int messageCount() const;
    // The size the server lists for message n; -1 when unknown.
    qint64 size(int n);
    // The server's unique id of message n; "-ERR" when it has none.
    QString uidl(int n);
    // Downloads and parses message n: its index in downloaded() (1 or more),
    // or a negative Pop3Result code.
    int download(int n);
    // Marks message n for deletion; 0 when the server accepted it.
    int deleteMessage(int n);

    // The number of messages downloaded since connect().
    int downloadedCount() const;
    // The downloaded message at `index` (from 1), parsed when first asked for
    // so that receiving costs only the transfer.
    const ReceivedMessage& downloaded(int index) const;

    void setProgressCallback(ProgressCallback cb);
    // Each line of the POP3 dialogue, with the password hidden. The callbacks
    // run on the driving thread, the last one from the destructor (QUIT):
    // what they refer to must outlive the client.
    void setSessionTextCallback(SessionTextCallback cb);

    QString lastErrorText() const;
    QString peerFingerprint() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vcrm
