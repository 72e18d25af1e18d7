#pragma once

#include <QByteArray>
#include <QString>

namespace vcrm {

class IniFile;

// SecuredConnection.rsa beside the executable holds the connection string
// encrypted with RsaBlockCipher. The key's two seeds are settings, the same
// for the program and for the admin tool that writes the file:
// Settings.ini [SecuredConnection] KeyNumber (18 decimal digits) and KeyText
// (20 single-byte characters).
inline constexpr const char kSecuredConnectionFile[] = "SecuredConnection.rsa";
inline constexpr qint64 kSecuredConnectionMaxSize = 1024;

struct SecuredConnectionSeeds
{
    QByteArray number;
    QByteArray text;
};

// Throws Error naming the file and the key when a seed is missing or malformed.
SecuredConnectionSeeds ReadSecuredConnectionSeeds(const IniFile& settings);

// The decrypted content of SecuredConnection.rsa beside the executable (the
// text is UTF-8); empty when the file does not exist. Throws Error for a file
// over kSecuredConnectionMaxSize bytes, one that cannot be read, or missing
// key seeds in Settings.ini.
QString ReadSecuredConnectionString();

// Encrypts a connection string with the seeds of `settings` and writes it to
// `file` in one step (a failed write leaves the old file). Throws Error when
// the seeds are missing, the result would exceed kSecuredConnectionMaxSize
// bytes, or the file cannot be written.
void WriteSecuredConnectionFile(const QString& file, const QString& connectionString, const IniFile& settings);

} // namespace vcrm
