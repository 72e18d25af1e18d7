#include "platform/mail/MailCharset.h"

#include <vmime/vmime.hpp>

#include <QStringDecoder>

namespace vcrm::mail {

QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string toStd(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

namespace {

bool convert(const std::string& in, std::string& out, const std::string& from, const std::string& to)
{
    try {
        vmime::charsetConverterOptions options;
        options.invalidSequence.assign(1, '?'); // assigning a literal trips a false -Wrestrict in GCC 12
        auto conv = vmime::charsetConverter::create(vmime::charset(from), vmime::charset(to), options);
        out.clear();
        conv->convert(in, out);
        return true;
    } catch (const vmime::exception&) {
        return false;
    }
}

bool isValidUtf8(const std::string& bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // the decoder only decodes when its result is taken
    const QString text = dec.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !dec.hasError();
}

bool isAscii(const std::string& bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

QString decodeWith(const std::string& bytes, const std::string& charset)
{
    std::string utf8;
    if (!convert(bytes, utf8, charset, "utf-8"))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

bool isCyrillicLower(QChar c)
{
    return (c >= QChar(0x0430) && c <= QChar(0x044F)) || c == QChar(0x0451);
}

// The letters that make up most of Russian running text, as they fall in
// both cases.
bool isCommonCyrillic(QChar c)
{
    static const QString common = QStringLiteral("оеаинтсрвлкмдпуяыьгзбч");
    return common.contains(c.toLower());
}

// 8-bit text of no known charset: Russian text in windows-1251 or KOI8-R
// shows as runs of letters above 0xBF (Western text has its accented letters
// one by one between ASCII ones); the two differ in which half holds the
// lower-case letters, and running text is mostly lower case. A short text
// (a subject) may have as many lower-case letters either way: then the
// reading with more of the common letters wins.
std::string guessEightBit(const std::string& bytes)
{
    int highLetters = 0, asciiLetters = 0, run = 0, longestRun = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0xC0) {
            ++highLetters;
            longestRun = std::max(longestRun, ++run);
        } else {
            run = 0;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                ++asciiLetters;
        }
    }
    if (highLetters == 0 || (longestRun < 3 && highLetters < asciiLetters))
        return "windows-1252";
    const auto counts = [](const QString& text) {
        std::pair<int, int> n{0, 0};
        for (const QChar c : text) {
            n.first += isCyrillicLower(c) ? 1 : 0;
            n.second += isCommonCyrillic(c) ? 1 : 0;
        }
        return n;
    };
    return counts(decodeWith(bytes, "koi8-r")) > counts(decodeWith(bytes, "windows-1251")) ? "koi8-r"
                                                                                            : "windows-1251";
}

} // namespace

std::string canonicalCharset(const std::string& label)
{
    std::string cs = vmime::utility::stringUtils::toLower(vmime::utility::stringUtils::trim(label));
    if (cs.size() >= 2 && cs.front() == '"' && cs.back() == '"')
        cs = cs.substr(1, cs.size() - 2);
    // the labels mailers write beside the registered ones
    std::string compact;
    for (const char c : cs)
        if (c != '-' && c != '_' && c != ' ')
            compact += c;
    if (compact == "utf8")
        return "utf-8";
    if (compact.empty() || compact == "usascii" || compact == "ascii" || compact == "ansix3.41968"
        || compact == "us")
        return "us-ascii";
    if (compact == "koi8r" || compact == "koi8" || compact == "cskoi8r")
        return "koi8-r";
    if (compact == "koi8u")
        return "koi8-u";
    for (const char* prefix : {"windows", "win", "cp", "xcp", "mswin", "ansi"}) {
        const std::string p(prefix);
        if (compact.rfind(p, 0) == 0) {
            const std::string number = compact.substr(p.size());
            if (number.size() == 4 && number.rfind("125", 0) == 0 && number[3] >= '0' && number[3] <= '8')
                return "windows-" + number;
            if (number == "866" && p != "windows")
                return "cp866";
        }
    }
    if (compact == "ibm866" || compact == "dos866" || compact == "alt")
        return "cp866";
    if (compact == "latin1" || compact == "iso88591" || compact == "l1")
        return "iso-8859-1";
    if (compact == "iso88595" || compact == "cyrillic")
        return "iso-8859-5";
    return cs;
}

QString decodeText(const std::string& bytes, const std::string& charset, std::string* guessed)
{
    if (guessed)
        guessed->clear();
    const auto guess = [&] {
        const std::string cs = guessEightBit(bytes);
        if (guessed)
            *guessed = cs;
        return decodeWith(bytes, cs);
    };
    const std::string cs = canonicalCharset(charset);
    std::string utf8;
    // undeclared or ASCII: many mailers still write 8-bit text there
    if (cs == "us-ascii" || cs == "utf-8") {
        if (isAscii(bytes))
            return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        if (isValidUtf8(bytes))
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        return guess();
    }
    if (convert(bytes, utf8, cs, "utf-8"))
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // a charset iconv does not know: read the bytes as if none was given
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return guess();
}

bool encodeText(const QString& text, const std::string& charset, std::string& out)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string in(utf8.constData(), size_t(utf8.size()));
    std::string cs = canonicalCharset(charset);
    if (cs == "utf-8") {
        out = in;
        return true;
    }
    std::string back;
    // a round trip shows characters the charset cannot hold
    return convert(in, out, "utf-8", cs) && convert(out, back, cs, "utf-8") && back == in;
}

} // namespace vcrm::mail
