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
        options.invalidSequence = "?";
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
    (void)dec.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !dec.hasError();
}

} // namespace

QString decodeText(const std::string& bytes, const std::string& charset)
{
    std::string cs = vmime::utility::stringUtils::toLower(charset);
    std::string utf8;
    // undeclared or ASCII: many mailers still write 8-bit text there
    if (cs.empty() || cs == "us-ascii" || cs == "ascii" || cs == "utf-8" || cs == "utf8") {
        if (isValidUtf8(bytes))
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        cs = "windows-1252";
    }
    if (convert(bytes, utf8, cs, "utf-8"))
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (convert(bytes, utf8, "windows-1252", "utf-8"))
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

bool encodeText(const QString& text, const std::string& charset, std::string& out)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string in(utf8.constData(), size_t(utf8.size()));
    std::string cs = vmime::utility::stringUtils::toLower(charset);
    if (cs == "utf-8" || cs == "utf8") {
        out = in;
        return true;
    }
    std::string back;
    // a round trip shows characters the charset cannot hold
    return convert(in, out, "utf-8", cs) && convert(out, back, cs, "utf-8") && back == in;
}

} // namespace vcrm::mail
