#pragma once

#include "platform/mail/MailSecurity.h"
#include "platform/mail/OutgoingMessage.h"

#include <QString>

#include <functional>
#include <memory>

namespace vcrm {

struct SmtpSettings
{
    enum AuthMode { AuthNone = 0, AuthLogin = 1, AuthCramMd5 = 2 };
    QString mailServer;
    int mailPort = 25;
    QString defaultDomain;   // announced in EHLO; the host name when empty
    int authMode = AuthNone; // AuthLogin uses PLAIN or LOGIN, whichever the server offers
    QString account;
    QString password;
    bool pipelining = true;
    MailSecurity security;   // implicit TLS is taken on port 465 even when not set
};

// Sends messages over SMTP. One thread drives it; cancel() may come from any
// other thread and ends the current operation promptly with Cancelled; the
// cancel stays in force until the next connect(). Results are SmtpResult codes.
class SmtpClient
{
public:
    using ProgressCallback = std::function<void(qint64 position, qint64 total)>;
    using SessionTextCallback = std::function<void(const QString& line)>;

    SmtpClient();
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    SmtpSettings& settings();
    const SmtpSettings& settings() const;
    // The message the next send() sends; reset() it between messages.
    OutgoingMessage& message();

    int connect();
    int send();
    int disconnect();
    void cancel();
    bool isConnected() const;

    // Bytes of the current message sent so far, of its total.
    void setProgressCallback(ProgressCallback cb);
    // Each line of the SMTP dialogue, with authentication data hidden. The
    // callbacks run on the driving thread, the last one from the destructor
    // (QUIT): what they refer to must outlive the client.
    void setSessionTextCallback(SessionTextCallback cb);

    // A clear text of the last failure (empty after success).
    QString lastErrorText() const;
    // SHA-256 fingerprint of the server's certificate from the last TLS
    // handshake, to show the user before the account trusts it.
    QString peerFingerprint() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vcrm
