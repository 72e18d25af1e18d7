/*
 * Decodes 8-bit text into QString, through iconv or a built-in table for Windows-1252. decode()
 * uses the table for code page 1252, for numbers of zero or less and for code pages iconv cannot
 * open. For the rest converterFor() opens a converter on first use, and m_converters holds it
 * until the destructor closes it. Converters keep shift state between calls, so decode() resets
 * them, and one object must not decode on two threads at once.
 */
#include "platform/richtext/RtfCodePage.h"

#include <iconv.h>

#include <cerrno>

namespace vcrm {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

QByteArray iconvName(int codePage)
{
    switch (codePage) {
    case 10000: return "MACINTOSH";
    case 65001: return "UTF-8";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28595: return "ISO-8859-5";
    // 932 becomes "CP932". A name iconv does not know makes iconv_open fail, and decode() then
    // falls back to the 1252 table.
    default: return "CP" + QByteArray::number(codePage);
    }
}

// Windows-1252 by hand: the common case needs no converter at all.
QString decode1252(const QByteArray& bytes)
{
    // Indexed by byte minus 0x80, so byte 0x80 gives 0x20AC, the euro sign. The five 0xFFFD
    // entries are bytes Windows-1252 leaves undefined.
    static const char16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed: without the cast 0xE9 would be negative and miss both range
        // checks.
        const auto b = static_cast<unsigned char>(c);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(high[b - 0x80]) : QChar(b));
    }
    return out;
}

} // namespace

RtfCodePage::~RtfCodePage()
{
    for (auto& [page, converter] : m_converters)
        if (converter != kNoConverter)
            iconv_close(static_cast<iconv_t>(converter));
}

int RtfCodePage::codePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

void* RtfCodePage::converterFor(int codePage)
{
    const auto found = m_converters.find(codePage);
    if (found != m_converters.end())
        return found->second;
    iconv_t converter = iconv_open("UTF-16LE", iconvName(codePage).constData());
    // A failed open is stored too, so an unsupported code page is tried once and not for each
    // piece of text.
    m_converters.emplace(codePage, converter);
    return converter;
}

QString RtfCodePage::decode(const QByteArray& bytes, int codePage)
{
    if (bytes.isEmpty())
        return {};
    if (codePage == 1252 || codePage <= 0)
        return decode1252(bytes);
    auto converter = static_cast<iconv_t>(converterFor(codePage));
    if (converter == kNoConverter)
        return decode1252(bytes);

    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    QString out;
    QByteArray input = bytes;
    char* in = input.data();
    size_t inLeft = static_cast<size_t>(input.size());
    // A size guess, not a limit: when it is too small, E2BIG brings the loop round again with the
    // same buffer.
    std::u16string buffer(input.size() * 2 + 8, u'\0');
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buffer.data());
        size_t outLeft = buffer.size() * sizeof(char16_t);
        const size_t rc = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        const auto produced = (buffer.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t);
        out.append(QStringView(buffer.data(), static_cast<qsizetype>(produced)));
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // an invalid or cut-off sequence: one replacement character, then on
        out.append(QChar(0xFFFD));
        // Stepping over exactly one byte guarantees progress, and the bytes behind it still get
        // their chance to decode.
        ++in;
        --inLeft;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace vcrm
