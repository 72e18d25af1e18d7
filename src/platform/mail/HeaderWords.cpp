#include "platform/mail/HeaderWords.h"

#include "platform/mail/MailCharset.h"
#include "platform/util/HexDigit.h"

#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <vector>

namespace vcrm::mail {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One encoded word "=?charset?B|Q?text?=" found at a position of the value.
struct Word
{
    qsizetype start = 0, end = 0; // the word's bytes in the value
    std::string charset;          // canonical
    std::optional<std::string> bytes; // none: the encoding is broken
};

// The text of a Q-encoded word; nothing when an escape is no "=XX".
std::optional<std::string> decodeQ(QByteArrayView text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out += ' ';
        } else if (c == '=') {
            const int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> decodeB(QByteArrayView text)
{
    const auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return std::string(result.decoded.constData(), size_t(result.decoded.size()));
}

// The encoded word starting at `at` ("=?" there), or nothing when the text
// there is no encoded word.
std::optional<Word> wordAt(const QByteArray& value, qsizetype at)
{
    const qsizetype charsetEnd = value.indexOf('?', at + 2);
    if (charsetEnd < 0 || charsetEnd + 3 > value.size() || value.at(charsetEnd + 2) != '?')
        return std::nullopt;
    const char encoding = value.at(charsetEnd + 1);
    if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q')
        return std::nullopt;
    const qsizetype textStart = charsetEnd + 3;
    const qsizetype textEnd = value.indexOf("?=", textStart);
    if (textEnd < 0)
        return std::nullopt;
    QByteArray label = value.mid(at + 2, charsetEnd - at - 2);
    const QByteArrayView text(value.constData() + textStart, textEnd - textStart);
    const auto hasBreak = [](QByteArrayView bytes) {
        return std::any_of(bytes.begin(), bytes.end(), [](char c) { return isBlank(c) || c == '\r' || c == '\n'; });
    };
    if (hasBreak(label) || hasBreak(text))
        return std::nullopt;
    if (label.isEmpty())
        return std::nullopt;
    const qsizetype language = label.indexOf('*'); // "utf-8*ru": the language is no part of the charset
    if (language >= 0)
        label.truncate(language);
    Word w;
    w.start = at;
    w.end = textEnd + 2;
    w.charset = canonicalCharset(label.toStdString());
    w.bytes = encoding == 'B' || encoding == 'b' ? decodeB(text) : decodeQ(text);
    return w;
}

bool isUtf8(const std::string& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

// The text of a run of words of one charset, or nothing when it is none.
std::optional<QString> runText(const std::vector<Word>& run)
{
    std::string bytes;
    for (const Word& w : run) {
        if (!w.bytes)
            return std::nullopt;
        bytes += *w.bytes;
    }
    const std::string& charset = run.front().charset;
    if (charset == "utf-8" && !isUtf8(bytes))
        return std::nullopt; // a cut or broken character: no other charset reads it right
    const QString text = decodeText(bytes, charset);
    if (text.contains(QChar(0)))
        return std::nullopt;
    return text;
}

QString plainText(const QByteArray& bytes, const std::string& undeclared)
{
    const std::string s = bytes.toStdString();
    std::string guessed;
    const QString text = decodeText(s, std::string(), &guessed);
    return guessed.empty() || undeclared.empty() ? text : decodeText(s, undeclared);
}

} // namespace

QString decodeHeaderText(const QByteArray& value, const std::string& undeclared)
{
    QString result;
    std::vector<Word> run;
    const auto flush = [&] {
        if (run.empty())
            return;
        if (const std::optional<QString> text = runText(run))
            result += *text;
        else // as written, with the blanks between the words
            result += QString::fromLatin1(value.mid(run.front().start, run.back().end - run.front().start));
        run.clear();
    };
    qsizetype pos = 0;
    while (pos < value.size()) {
        const qsizetype at = value.indexOf("=?", pos);
        std::optional<Word> w = at < 0 ? std::nullopt : wordAt(value, at);
        if (!w) {
            const qsizetype stop = at < 0 ? value.size() : at + 2;
            const QByteArray between = value.mid(pos, stop - pos);
            flush();
            result += plainText(between, undeclared);
            pos = stop;
            continue;
        }
        const QByteArray between = value.mid(pos, at - pos);
        const bool onlyBlanks = std::all_of(between.begin(), between.end(), isBlank);
        if (!run.empty() && onlyBlanks) {
            // blanks between two encoded words are no part of the text
            if (run.back().charset != w->charset)
                flush();
        } else {
            flush();
            result += plainText(between, undeclared);
        }
        run.push_back(std::move(*w));
        pos = run.back().end;
    }
    flush();
    return result;
}

std::string decodeQuotedPrintable(const std::string& encoded)
{
    std::string out;
    out.reserve(encoded.size());
    const size_t n = encoded.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = encoded[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // a soft line break, blanks before it allowed
        size_t j = i + 1;
        while (j < n && isBlank(encoded[j]))
            ++j;
        if (j == n || encoded[j] == '\n' || (encoded[j] == '\r' && j + 1 < n && encoded[j + 1] == '\n')) {
            i = j < n && encoded[j] == '\r' ? j + 1 : j;
            continue;
        }
        const int high = i + 1 < n ? hexDigitValue(encoded[i + 1]) : -1;
        const int low = i + 2 < n ? hexDigitValue(encoded[i + 2]) : -1;
        if (high < 0 || low < 0) {
            out += c; // no escape: the "=" stays, and what follows it
            continue;
        }
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

} // namespace vcrm::mail
