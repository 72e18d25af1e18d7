/*
 * Takes a stringified object reference apart without a running ORB. The hex digits become bytes,
 * one reader walks the outer encapsulation, and a second one walks the body of the first IIOP
 * profile, because each encapsulation has its own byte order and alignment. Reads must follow the
 * field order, since each moves the position on; one that runs past the end yields nothing and
 * ends the parse.
 */
#include "callcentre/IiopProfile.h"

namespace vcrm {

namespace {

// Reads CDR from an encapsulation: the first octet gives the byte order,
// alignment counts from that octet.
class CdrReader
{
public:
    explicit CdrReader(QByteArray data)
        : m_data(std::move(data))
    {
        m_littleEndian = octet().value_or(0) != 0;
    }

    std::optional<quint8> octet()
    {
        if (m_pos >= m_data.size())
            return std::nullopt;
        return quint8(m_data[m_pos++]);
    }
    std::optional<quint32> number(int size)
    {
        // Rounds the position up to a multiple of size: after the byte order and two version
        // octets, 3 becomes 4 for the host's length.
        m_pos = (m_pos + size - 1) / size * size;
        if (m_pos + size > m_data.size())
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            const quint32 byte = quint8(m_data[m_pos + i]);
            // The octets 01 02 read as 0x0201 in little-endian order and as 0x0102 in big-endian
            // order.
            value |= m_littleEndian ? byte << (8 * i) : byte << (8 * (size - 1 - i));
        }
        m_pos += size;
        return value;
    }
    std::optional<QByteArray> octets()
    {
        const auto length = number(4);
        // After a successful number() the position lies within the data, so the difference is not
        // negative; the check also comes before the narrowing to int.
        if (!length || *length > quint32(m_data.size() - m_pos))
            return std::nullopt;
        QByteArray bytes = m_data.mid(m_pos, int(*length));
        m_pos += int(*length);
        return bytes;
    }
    std::optional<QByteArray> text()
    {
        auto bytes = octets();
        // A CDR string's length counts its terminating NUL, which is not part of the text.
        if (bytes && bytes->endsWith('\0'))
            bytes->chop(1);
        return bytes;
    }

private:
    QByteArray m_data;
    int m_pos = 0;
    bool m_littleEndian = false;
};

constexpr quint32 kTagInternetIop = 0;

} // namespace

std::optional<IiopProfile> IiopProfile::fromIor(const QString& ior)
{
    if (!ior.startsWith(QLatin1String("IOR:"), Qt::CaseInsensitive))
        return std::nullopt;
    const QByteArray hex = ior.mid(4).toLatin1();
    const QByteArray data = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so the sizes differ for a stray character
    // or an odd number of digits.
    if (data.isEmpty() || data.size() * 2 != hex.size())
        return std::nullopt;
    CdrReader reader(data);
    if (!reader.text())
        return std::nullopt; // repository id
    const auto profiles = reader.number(4);
    for (quint32 i = 0; profiles && i < *profiles; ++i) {
        const auto tag = reader.number(4);
        const auto body = reader.octets();
        if (!tag || !body)
            return std::nullopt;
        // octets() has already consumed the body, so the reader stands at the next tag.
        if (*tag != kTagInternetIop)
            continue;
        CdrReader profile(*body);
        const auto major = profile.octet();
        const auto minor = profile.octet();
        const auto host = profile.text();
        const auto port = profile.number(2);
        const auto key = profile.octets();
        if (!major || !minor || !host || !port || !key)
            return std::nullopt;
        return IiopProfile{QString::fromLatin1(*host), quint16(*port), *key};
    }
    return std::nullopt;
}

} // namespace vcrm
