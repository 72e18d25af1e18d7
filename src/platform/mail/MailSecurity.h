#pragma once

#include <QString>

namespace vcrm {

// How a mail connection is secured and how long it may wait.
struct MailSecurity
{
    // Implicit TLS from the first byte; when false, STARTTLS/STLS is used as
    // soon as the server offers it. The clients default it from the port
    // (465 for SMTP, 995 for POP3).
    bool implicitTls = false;
    // PEM bundle of the trusted roots; the system store when empty.
    QString caFile;
    // The account accepts a certificate that no trusted root vouches for,
    // but only the one whose SHA-256 fingerprint the user has seen and
    // approved (`trustedFingerprint`, as peerFingerprint() reported it).
    bool acceptSelfSigned = false;
    QString trustedFingerprint;
    int connectTimeoutMs = 30000;
    int readTimeoutMs = 60000;   // no byte from the server for this long
};

} // namespace vcrm
