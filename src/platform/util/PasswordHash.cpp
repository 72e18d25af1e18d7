/*
 * Turns a password into PBKDF2 text and checks a typed one by repeating the computation. Both
 * directions share one derivation helper, so they cannot drift apart. Checking takes the iteration
 * count, salt and hash length from the stored text, not from the constants for new hashes. A
 * failing OpenSSL call throws, while malformed stored text gives false.
 */
#include "platform/util/PasswordHash.h"

#include "platform/util/Error.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace vcrm {

namespace {

constexpr char kScheme[] = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// A stored text asking for more work than this is not one of ours; refusing
// it keeps a damaged row from stalling the login.
constexpr int kMaxIterations = 100000000;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int length)
{
    // The hash covers these bytes: another encoding would break stored hashes of non-ASCII
    // passwords.
    const QByteArray utf8 = password.toUtf8();
    QByteArray result(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(result.data()))
        != 1)
        throw Error(QStringLiteral("Cannot compute the password hash"));
    return result;
}

} // namespace

QString hashPassword(const QString& password, int iterations)
{
    // The same bounds as in verifyPassword, so no text is made that it would refuse.
    if (iterations < 1 || iterations > kMaxIterations)
        throw Error(QStringLiteral("Invalid number of password hash iterations: %1").arg(iterations));
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw Error(QStringLiteral("The system gives no random bytes for the password salt"));
    const QByteArray hash = derive(password, salt, iterations, kHashBytes);
    // No part can contain '$', so splitting there gives four again; 16 salt bytes take 24
    // characters, 32 hash bytes 44.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool verifyPassword(const QString& password, const QString& stored)
{
    if (stored.isEmpty())
        return password.isEmpty();
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(kScheme))
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto expected = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The minimum length matters: an empty hash would compare zero bytes and match every password.
    if (!salt || !expected || salt.decoded.isEmpty() || expected.decoded.size() < 16)
        return false;
    // Deriving as many bytes as are stored keeps the comparison within both buffers.
    const QByteArray actual = derive(password, salt.decoded, iterations, int(expected.decoded.size()));
    return CRYPTO_memcmp(actual.constData(), expected.decoded.constData(), size_t(actual.size())) == 0;
}

} // namespace vcrm
