/*
 * Derives an RSA key from two seeds with OpenSSL's big numbers and runs byte strings through it as
 * vectors of bits. The constructor computes the key once; encrypt and decrypt only read it. Both
 * unpack bytes into bits, pad the front to whole blocks, raise each block to a power and pack the
 * result again, so the bit helpers must keep the most significant bit first throughout. A failed
 * OpenSSL call that is checked surfaces as Error, and the smart pointers free the numbers on the
 * way out.
 */
#include "core/RsaBlockCipher.h"

#include "platform/util/Error.h"

#include <openssl/bn.h>

#include <vector>

namespace vcrm {

namespace {

using Bits = std::vector<char>; // one 0/1 per bit, most significant first

struct BnDeleter
{
    // Wipes the number before freeing it, as these hold the primes and the private exponent.
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
struct CtxDeleter
{
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;
using Ctx = std::unique_ptr<BN_CTX, CtxDeleter>;

Bn newBn()
{
    Bn bn(BN_new());
    if (!bn)
        throw Error(QStringLiteral("Out of memory for a big number"));
    return bn;
}

void check(int ok, const char* what)
{
    if (!ok)
        throw Error(QStringLiteral("Big number arithmetic failed: %1").arg(QLatin1String(what)));
}

// The next probable prime after x: x made odd, then x + 2, x + 4, ... (x
// itself is never the answer).
Bn nextPrime(const BIGNUM* from, BN_CTX* ctx)
{
    Bn x(BN_dup(from));
    check(x != nullptr, "copy");
    // An even start skips the odd number right after it: 10 becomes 11 and the first candidate
    // tested is 13. Any change to this stepping can derive another key, and data encrypted before
    // would no longer decrypt.
    if (!BN_is_odd(x.get()))
        check(BN_add_word(x.get(), 1), "add");
    do {
        check(BN_add_word(x.get(), 2), "add");
    } while (BN_check_prime(x.get(), ctx, nullptr) != 1);
    return x;
}

Bits bitsOf(const QByteArray& bytes)
{
    Bits bits;
    bits.reserve(size_t(bytes.size()) * 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        for (int b = 7; b >= 0; --b)
            bits.push_back(char((byte >> b) & 1));
    }
    return bits;
}

// Eleven bits padded to a multiple of 8 get five zeros in front. An empty vector stays empty,
// which appendBits has to handle itself.
void padFront(Bits& bits, size_t multiple)
{
    const size_t rest = bits.size() % multiple;
    if (rest != 0)
        bits.insert(bits.begin(), multiple - rest, 0);
}

void dropLeadingZeros(Bits& bits)
{
    size_t first = 0;
    while (first < bits.size() && bits[first] == 0)
        ++first;
    bits.erase(bits.begin(), bits.begin() + ptrdiff_t(first));
}

// Takes a copy because it pads it: the bits 1, 0, 1 become 00000101, the byte 5.
QByteArray bytesOf(Bits bits)
{
    padFront(bits, 8);
    QByteArray bytes(qsizetype(bits.size() / 8), '\0');
    for (size_t i = 0; i < bits.size(); ++i) {
        if (bits[i])
            bytes[qsizetype(i / 8)] = char(static_cast<unsigned char>(bytes[qsizetype(i / 8)]) | (0x80u >> (i % 8)));
    }
    return bytes;
}

// Doubles and adds from the first bit on: 1, 0, 1 runs through 1, 2 and 5.
Bn numberOf(Bits::const_iterator begin, Bits::const_iterator end)
{
    Bn n = newBn();
    BN_zero(n.get());
    for (auto it = begin; it != end; ++it) {
        check(BN_lshift1(n.get(), n.get()), "shift");
        if (*it)
            check(BN_add_word(n.get(), 1), "add");
    }
    return n;
}

// n written with at least `width` bits, padded in front to a multiple of it.
void appendBits(Bits& out, const BIGNUM* n, int width)
{
    Bits block;
    for (int i = BN_num_bits(n) - 1; i >= 0; --i)
        block.push_back(char(BN_is_bit_set(n, i) ? 1 : 0));
    padFront(block, size_t(width));
    // Zero has no bits at all, yet its block must keep its place in the stream, so it is written
    // as a full width of zeros.
    if (block.empty())
        block.assign(size_t(width), 0);
    out.insert(out.end(), block.begin(), block.end());
}

} // namespace

struct RsaBlockCipher::Key
{
    Bn n, e, d;
    int bits = 0;
};

RsaBlockCipher::RsaBlockCipher(const QByteArray& numberSeed, const QByteArray& textSeed)
    : m_key(std::make_unique<Key>())
{
    if (numberSeed.isEmpty() || textSeed.isEmpty())
        throw Error(QStringLiteral("The key seeds must not be empty"));
    // BN_dec2bn stops at the first character that is no digit, so without this check part of a
    // seed could be used unnoticed.
    for (const char c : numberSeed) {
        if (c < '0' || c > '9')
            throw Error(QStringLiteral("The numeric key seed must consist of decimal digits"));
    }
    Ctx ctx(BN_CTX_new());
    check(ctx != nullptr, "context");
    BIGNUM* raw = nullptr;
    check(BN_dec2bn(&raw, numberSeed.constData()) != 0, "decimal seed");
    const Bn a(raw);
    const Bn b(BN_bin2bn(reinterpret_cast<const unsigned char*>(textSeed.constData()), int(textSeed.size()), nullptr));
    check(b != nullptr, "text seed");

    const Bn p = nextPrime(a.get(), ctx.get());
    const Bn q = nextPrime(b.get(), ctx.get());
    m_key->n = newBn();
    check(BN_mul(m_key->n.get(), p.get(), q.get(), ctx.get()), "modulus");
    Bn p1(BN_dup(p.get())), q1(BN_dup(q.get()));
    check(p1 && q1, "copy");
    check(BN_sub_word(p1.get(), 1) && BN_sub_word(q1.get(), 1), "sub");
    Bn phi = newBn();
    check(BN_mul(phi.get(), p1.get(), q1.get(), ctx.get()), "phi");

    m_key->e = newBn();
    check(BN_set_word(m_key->e.get(), 65537), "exponent");
    Bn gcd = newBn();
    // The inverse below exists only when the exponent shares no factor with phi. Steps of 2 keep
    // the exponent odd, which it must be because phi is even.
    for (;;) {
        check(BN_gcd(gcd.get(), phi.get(), m_key->e.get(), ctx.get()), "gcd");
        if (BN_is_one(gcd.get()))
            break;
        check(BN_add_word(m_key->e.get(), 2), "add");
    }
    m_key->d.reset(BN_mod_inverse(nullptr, m_key->e.get(), phi.get(), ctx.get()));
    check(m_key->d != nullptr, "inverse");
    m_key->bits = BN_num_bits(m_key->n.get());
}

RsaBlockCipher::~RsaBlockCipher() = default;

int RsaBlockCipher::modulusBits() const
{
    return m_key->bits;
}

QByteArray RsaBlockCipher::encrypt(const QByteArray& plain) const
{
    const int k = m_key->bits;
    Bits in{1, 1, 1};
    const Bits body = bitsOf(plain);
    in.insert(in.end(), body.begin(), body.end());
    // A block of k - 1 bits is always below the modulus, which has k bits, so no value is lost in
    // the power. With k = 6, the byte 01000001 and its marker make 11 bits, padded to the blocks
    // 00001, 11010 and 00001.
    padFront(in, size_t(k - 1));

    Ctx ctx(BN_CTX_new());
    check(ctx != nullptr, "context");
    Bits out;
    Bn c = newBn();
    for (size_t at = 0; at < in.size(); at += size_t(k - 1)) {
        const Bn m = numberOf(in.begin() + ptrdiff_t(at), in.begin() + ptrdiff_t(at + size_t(k - 1)));
        if (BN_is_zero(m.get()))
            BN_zero(c.get());
        else
            check(BN_mod_exp(c.get(), m.get(), m_key->e.get(), m_key->n.get(), ctx.get()), "power");
        appendBits(out, c.get(), k);
    }
    // The first block holds a marker bit and so is not zero; fewer than k zeros are dropped, and
    // decrypt can restore them. In the example 18 bits shrink to 13 and are stored in two bytes.
    dropLeadingZeros(out);
    return bytesOf(std::move(out));
}

QByteArray RsaBlockCipher::decrypt(const QByteArray& cipher) const
{
    const int k = m_key->bits;
    Bits in = bitsOf(cipher);
    // The stored length is a multiple of 8, not of k, so the byte padding must go before the front
    // is filled up to whole blocks: 16 bits become 13, then 18. Empty or all-zero input ends here
    // with an empty result.
    dropLeadingZeros(in);
    if (in.empty())
        return {};
    padFront(in, size_t(k));

    Ctx ctx(BN_CTX_new());
    check(ctx != nullptr, "context");
    Bits out;
    Bn m = newBn();
    for (size_t at = 0; at < in.size(); at += size_t(k)) {
        const Bn c = numberOf(in.begin() + ptrdiff_t(at), in.begin() + ptrdiff_t(at + size_t(k)));
        if (BN_is_zero(c.get()))
            BN_zero(m.get());
        else
            check(BN_mod_exp(m.get(), c.get(), m_key->d.get(), m_key->n.get(), ctx.get()), "power");
        appendBits(out, m.get(), k - 1);
    }
    // everything before the marker is padding
    size_t start = 0;
    // The padding is all zeros, so the first three ones in a row are the marker, even if the plain
    // text begins with ones. Without a marker the search stops at the last three bits and the
    // result is empty.
    while (out.size() - start > 3 && !(out[start] && out[start + 1] && out[start + 2]))
        ++start;
    start = std::min(out.size(), start + 3);
    return bytesOf(Bits(out.begin() + ptrdiff_t(start), out.end()));
}

} // namespace vcrm
