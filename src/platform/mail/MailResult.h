#pragma once

#include <QString>

namespace vcrm {

// Result codes of the mail transport. The callers compare against these
// numbers and turn them into status texts, so the values are fixed.
namespace SmtpResult {
enum : int {
    Ok = 0,
    CannotConnect = 5,       // no answer at the address and port
    RecipientRefused = 8,    // the server refused a recipient address
    ConnectionLost = 9,      // the server closed the connection
    TimedOut = 15,           // the server stopped answering
    TlsFailed = 16,          // TLS could not be negotiated
    CertificateRejected = 17, // the server's certificate is not trusted
    ServerRefused = 18,      // greeting, EHLO or STARTTLS refused
    Cancelled = 20,
    NotConnected = 21,
    ProtocolError = 22,      // an answer that is not SMTP
    AuthFailed = 24,         // user name or password refused
    AuthUnavailable = 25,    // the server offers no mechanism the account allows
    SenderRefused = 26,      // MAIL FROM refused
    ResponseTooLong = 27,    // an answer line without end
    MessageRefused = 30,     // the message data was refused (size, content)
    NoRecipients = 31,       // nothing to send to
    MessageInvalid = 32,     // the message could not be built (unreadable file)
};
}

namespace Pop3Result {
enum : int {
    Ok = 0,
    CannotConnect = 1,
    UserRefused = 2,         // the user name refused (USER answered -ERR)
    LoginRefused = 4,        // the password refused, or the login as a whole
    ProcessingError = 3,     // an answer that is not POP3 after login
    TimedOut = 6,
    Cancelled = 7,
    TlsFailed = 11,
    CertificateRejected = 12,
    ConnectionLost = 13,
    BadGreeting = 32,
    ResponseTooLong = 128,
    AuthUnavailable = 1024,

    // Download results are negative; 1 or more is an index.
    DownloadTooLarge = -5,
    DownloadCancelled = -7,
    DownloadTimedOut = -8,
    DownloadConnectionLost = -16,
    DownloadNotConnected = -32,
    DownloadServerError = -64,   // -ERR to RETR, or no such message
    DownloadResponseTooLong = -128,
    DownloadUnreadable = -256,   // the message could not be parsed
    DownloadTlsFailed = -512,
};
}

// The status texts of the result codes, translated: one short line for an
// account's row. A code that has no text of its own is told by the first
// line of `detail`, the client's own account of the failure (its
// lastErrorText()); "Unknown error" only when there is none.
QString SmtpErrorText(int code, const QString& detail = {});
QString Pop3ConnectErrorText(int code, const QString& detail = {});
QString Pop3ReceiveErrorText(int code, const QString& detail = {});

} // namespace vcrm
