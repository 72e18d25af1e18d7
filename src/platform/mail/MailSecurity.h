#pragma once

#include <QString>

namespace vcrm {

// How a mail connection is secured and how long it may wait.
struct MailSecurity
{
    // Tls: TLS from the first byte. StartTls: a plain connection that must
    // turn into TLS (STARTTLS/STLS) before anything else is said; a server
    // that refuses it is not logged in to. None: no TLS at all, the password
    // in the clear; only when the user chose it. Ports 465 (SMTP) and 995
    // (POP3) always take TLS from the first byte.
    enum class Transport { Tls = 0, StartTls = 1, None = 2 };
    Transport transport = Transport::Tls;
    // PEM bundle of the trusted roots; the system store when empty.
    QString caFile;
    // The account accepts a certificate that no trusted root vouches for,
    // but only the one whose SHA-256 fingerprint the user has seen and
    // approved (`trustedFingerprint`, as peerFingerprint() reported it).
    bool acceptSelfSigned = false;
    QString trustedFingerprint;
    int connectTimeoutMs = 30000;
    int readTimeoutMs = 60000;   // no byte from the server for this long
    // One command with its answer may take this long however steadily the
    // server trickles; a transfer gets one more second per `bytesPerSecond`.
    int commandTimeoutMs = 120000;
    int bytesPerSecond = 8192;
};

} // namespace vcrm
