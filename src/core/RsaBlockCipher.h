#pragma once

#include <QByteArray>

#include <memory>

namespace vcrm {

// RSA applied to a byte string as one long bit stream, the format of
// SecuredConnection.rsa. The plain bits get the marker "111" in front and are
// cut into blocks one bit shorter than the modulus; each block is raised to
// the public exponent and written with the modulus' width; the whole is
// stripped of leading zero bits and stored as bytes. Decryption runs it back
// and drops everything up to and including the marker.
//
// The key is never stored: it is derived from two seeds, p and q being the
// next probable primes after the seeds read as numbers.
class RsaBlockCipher
{
public:
    // numberSeed: decimal digits; textSeed: bytes read as a big-endian
    // base-256 number. Throws Error when a seed is empty or not a number.
    RsaBlockCipher(const QByteArray& numberSeed, const QByteArray& textSeed);
    ~RsaBlockCipher();
    RsaBlockCipher(const RsaBlockCipher&) = delete;
    RsaBlockCipher& operator=(const RsaBlockCipher&) = delete;

    int modulusBits() const;
    QByteArray encrypt(const QByteArray& plain) const;
    // Any input decrypts to something; a damaged one to bytes nobody wrote.
    QByteArray decrypt(const QByteArray& cipher) const;

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};

} // namespace vcrm
