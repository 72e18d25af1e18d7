#include "platform/mail/ReceivedMessage.h"

#include "platform/mail/HeaderWords.h"
#include "platform/mail/MailCharset.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"

#include <vmime/vmime.hpp>
#include <vmime/contentDispositionField.hpp>
#include <vmime/contentTypeField.hpp>

#include <QRegularExpression>
#include <QFile>
#include <QMimeDatabase>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace vcrm {

using mail::fromStd;

int ReceivedPart::saveToFile(const QString& path) const
{
    try {
        writeChosenFile(path, data); // the open database refused with its own message
    } catch (const Refusal&) {
        throw;
    } catch (const Error&) {
        return 1;
    }
    return 0;
}

QString ReceivedPart::shortenedName(const QString& name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    // keep a short extension: it tells what opens the file
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString ext = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString stem = ext.isEmpty() ? name : name.left(dot);
    const int room = maxBytes - int(ext.toUtf8().size());
    // whole characters only, never half a surrogate pair
    int used = 0;
    qsizetype keep = 0;
    while (keep < stem.size()) {
        const char16_t c = stem.at(keep).unicode();
        const bool pair = QChar::isHighSurrogate(c) && keep + 1 < stem.size();
        const int bytes = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (used + bytes > room)
            break;
        used += bytes;
        keep += pair ? 2 : 1;
    }
    stem.truncate(keep);
    return stem + ext;
}

int ReceivedMessage::attachmentCount() const
{
    int n = 0;
    for (const ReceivedPart& p : m_parts)
        n += p.kind == ReceivedPart::File ? 1 : 0;
    return n;
}

namespace {

const vmime::charset kUtf8("utf-8");
// deeper nesting than this is no real message; its parts are left out
constexpr int kMaxDepth = 32;

// The message ids ("<left@right>") written in a header value, in order; text
// around them (comments, a bad id) is left out.
QStringList MessageIdsIn(const QString& value)
{
    static const QRegularExpression id(QStringLiteral(R"(<[!-;=?-~]{1,250}>)"));
    QStringList ids;
    for (auto it = id.globalMatch(value); it.hasNext();)
        ids << it.next().captured(0);
    return ids;
}

// The unfolded value of the first header field `name` in the message's own
// header block, as written (vmime normalises dates and loses bad ones),
// without its surrounding blanks.
QByteArray rawHeaderBytes(const QByteArray& raw, const QByteArray& name)
{
    qsizetype pos = 0;
    const qsizetype n = raw.size();
    // The line at pos without its line break; pos moves past it.
    const auto takeLine = [&] {
        qsizetype eol = raw.indexOf('\n', pos);
        if (eol < 0)
            eol = n;
        QByteArray line = raw.mid(pos, eol - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        pos = eol + 1;
        return line;
    };
    while (pos < n) {
        const QByteArray line = takeLine();
        if (line.isEmpty())
            return {};
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.at(0) == ' ' || line.at(0) == '\t'
            || line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = line.mid(colon + 1);
        while (pos < n && (raw.at(pos) == ' ' || raw.at(pos) == '\t'))
            value += takeLine();
        return value.trimmed();
    }
    return {};
}

QString rawHeader(const QByteArray& raw, const QByteArray& name)
{
    return QString::fromUtf8(rawHeaderBytes(raw, name).simplified());
}

QString priorityFromImportance(const QString& value)
{
    const QString v = value.trimmed().toLower();
    if (v.startsWith(QLatin1String("high")) || v.startsWith(QLatin1String("urgent")))
        return QStringLiteral("1");
    if (v.startsWith(QLatin1String("low")) || v.startsWith(QLatin1String("non-urgent")))
        return QStringLiteral("5");
    if (v.startsWith(QLatin1String("normal")))
        return QStringLiteral("3");
    return {};
}

// Adjacent words of one charset are joined before decoding: mailers split
// encoded words anywhere, a multi-byte character among them. A word without
// an encoding that still holds 8-bit bytes is read as the body would be: in
// `undeclared`, the charset guessed for the body when it had none either,
// else guessed on its own.
QString textOf(const vmime::text& t, const std::string& undeclared = {})
{
    QString result;
    std::string bytes, charset;
    const auto flush = [&] {
        if (bytes.empty())
            return;
        std::string guessed;
        const QString text = mail::decodeText(bytes, charset, &guessed);
        result += guessed.empty() || undeclared.empty() ? text : mail::decodeText(bytes, undeclared);
        bytes.clear();
    };
    for (size_t i = 0; i < t.getWordCount(); ++i) {
        const vmime::word& w = *t.getWordAt(i);
        const std::string cs = mail::canonicalCharset(w.getCharset().getName());
        if (cs != charset)
            flush();
        charset = cs;
        bytes += w.getBuffer();
    }
    flush();
    return result;
}

QString decodedWord(const vmime::word& w)
{
    QString s = mail::decodeText(w.getBuffer(), w.getCharset().getName());
    if (s.contains(QLatin1String("=?"))) // a 2047 word inside a parameter, as many mailers write
        s = textOf(*vmime::text::decodeAndUnfold(mail::toStd(s)));
    return s;
}

QString safeFileName(QString name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : std::as_const(name))
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            clean += c;
    name = clean;
    // the name becomes a file below the temporary folder: never a path
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name = name.trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    // room is left for the " (2)" that makes a repeated name unique
    return ReceivedPart::shortenedName(name, 240);
}

template<class T>
vmime::shared_ptr<T> fieldValue(const vmime::header& h, const char* name)
{
    auto field = h.findField(name);
    return field ? vmime::dynamicCast<T>(field->getValue()) : vmime::shared_ptr<T>();
}

} // namespace

class ReceivedMessageParser
{
public:
    explicit ReceivedMessageParser(ReceivedMessage& m) : m_msg(m) {}

    void run(const QByteArray& raw)
    {
        m_msg.m_size = raw.size();
        vmime::message message;
        message.parse(std::string(raw.constData(), size_t(raw.size())));
        // the body first: header text without a charset is read as the body was
        walk(message, 0, false);
        chooseBody();
        readHeader(raw, *message.getHeader());
    }

    // Only the message's own header, from its fields of a sane size; the
    // whole text becomes one file part and the note the body.
    void keepRaw(const QByteArray& raw, ReceivedMessage::KeptRaw why, const QString& note)
    {
        m_msg.m_size = raw.size();
        m_msg.m_keptRaw = why;
        constexpr qsizetype kFieldLimit = 64 << 10, kTotalLimit = 256 << 10;
        std::string header;
        qsizetype pos = 0, fieldStart = -1;
        const auto takeField = [&](qsizetype end) {
            if (fieldStart >= 0 && end - fieldStart <= kFieldLimit
                && qsizetype(header.size()) + end - fieldStart <= kTotalLimit)
                header.append(raw.constData() + fieldStart, size_t(end - fieldStart));
        };
        while (pos < raw.size()) {
            qsizetype eol = raw.indexOf('\n', pos);
            eol = eol < 0 ? raw.size() : eol + 1;
            const bool blank = eol - pos <= 2 && (raw.at(pos) == '\n' || raw.at(pos) == '\r');
            const bool continuation = raw.at(pos) == ' ' || raw.at(pos) == '\t';
            if (blank || !continuation) {
                takeField(pos);
                fieldStart = blank ? -1 : pos;
            }
            pos = eol;
            if (blank)
                break;
        }
        takeField(pos);
        header += "\r\n";
        vmime::message message;
        message.parse(header);
        readHeader(QByteArray::fromStdString(header), *message.getHeader());
        m_msg.m_body = note;
        m_msg.m_bodyIsHtml = false;
        ReceivedPart p;
        p.kind = ReceivedPart::File;
        p.name = QStringLiteral("message.eml");
        p.mimeType = QStringLiteral("message/rfc822");
        p.data = raw;
        m_msg.m_parts.append(std::move(p));
    }

private:
    void readHeader(const QByteArray& raw, const vmime::header& h)
    {
        readAddresses(h);
        readSender(raw);
        m_msg.m_subject = mail::decodeHeaderText(rawHeaderBytes(raw, "Subject"), m_undeclared);
        m_msg.m_dateText = rawHeader(raw, "Date");
        m_msg.m_priority = rawHeader(raw, "X-Priority");
        if (m_msg.m_priority.isEmpty())
            m_msg.m_priority = priorityFromImportance(rawHeader(raw, "Importance"));
        if (m_msg.m_priority.isEmpty())
            m_msg.m_priority = priorityFromImportance(rawHeader(raw, "X-MSMail-Priority"));
        m_msg.m_autoSubmitted = rawHeader(raw, "Auto-Submitted");
        m_msg.m_precedence = rawHeader(raw, "Precedence");
        m_msg.m_listId = rawHeader(raw, "List-Id");
        const QStringList own = MessageIdsIn(rawHeader(raw, "Message-ID"));
        if (own.size() == 1)
            m_msg.m_threadIds = MessageIdsIn(rawHeader(raw, "References")) << own.first();
        auto type = fieldValue<vmime::mediaType>(h, "Content-Type");
        m_msg.m_contentType = type ? fromStd(type->getType()).toLower() : QStringLiteral("text");
    }

    struct TextCandidate
    {
        bool html = false;
        std::string bytes, charset;
    };

    void readAddresses(const vmime::header& h)
    {
        if (auto from = fieldValue<vmime::mailbox>(h, "From")) {
            m_msg.m_senderName = textOf(from->getName(), m_undeclared);
            m_msg.m_senderAddress = fromStd(from->getEmail().toString());
        } else if (auto list = fieldValue<vmime::mailboxList>(h, "From"); list && list->getMailboxCount() > 0) {
            m_msg.m_senderName = textOf(list->getMailboxAt(0)->getName(), m_undeclared);
            m_msg.m_senderAddress = fromStd(list->getMailboxAt(0)->getEmail().toString());
        }
        addRecipients(h, "To", ReceivedRecipient::To);
        addRecipients(h, "Cc", ReceivedRecipient::Copy);
    }

    // The sender as the decoded From text gives it where the parser found no
    // address (the whole "Name <address>" in one encoded word) or a name that
    // is no text: the last address in angle brackets, else the first word
    // with an "@", the rest being the name.
    void readSender(const QByteArray& raw)
    {
        const bool found = !m_msg.m_senderAddress.isEmpty() && !isPlaceholder(m_msg.m_senderAddress);
        if (found && !m_msg.m_senderName.contains(QChar(0)))
            return;
        const QString decoded = mail::decodeHeaderText(rawHeaderBytes(raw, "From"), m_undeclared);
        QString name, address;
        const qsizetype open = decoded.lastIndexOf(u'<');
        const qsizetype close = open < 0 ? -1 : decoded.indexOf(u'>', open);
        if (close > open) {
            address = decoded.mid(open + 1, close - open - 1).trimmed();
            name = decoded.left(open).trimmed();
        } else {
            const QStringList words = decoded.split(u' ', Qt::SkipEmptyParts);
            for (const QString& w : words)
                if (address.isEmpty() && w.contains(u'@'))
                    address = w;
                else
                    name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + w;
        }
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.mid(1, name.size() - 2);
        if (!address.contains(u'@') || address.contains(u' ') || address.contains(QChar(0)))
            return; // nothing better than what the parser found
        if (found && address.compare(m_msg.m_senderAddress, Qt::CaseInsensitive) != 0)
            return;
        m_msg.m_senderAddress = address;
        m_msg.m_senderName = name;
    }

    // What vmime puts where a mailbox has no address ("invalid@invalid").
    static bool isPlaceholder(const QString& address)
    {
        return address.endsWith(QLatin1String("@invalid"), Qt::CaseInsensitive)
               || address.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive);
    }

    void addRecipients(const vmime::header& h, const char* field, int type)
    {
        auto list = fieldValue<vmime::addressList>(h, field);
        if (!list)
            return;
        auto boxes = list->toMailboxList(); // members of groups, in order
        for (size_t i = 0; i < boxes->getMailboxCount(); ++i) {
            auto box = boxes->getMailboxAt(i);
            const QString address = fromStd(box->getEmail().toString());
            if (address.isEmpty())
                continue;
            m_msg.m_recipients.append({type, textOf(box->getName(), m_undeclared), address});
        }
    }

    void walk(const vmime::bodyPart& part, int depth, bool inRelated)
    {
        if (depth > kMaxDepth)
            return;
        const vmime::header& h = *part.getHeader();
        const vmime::body& b = *part.getBody();
        const vmime::mediaType type = b.getContentType();
        if (b.getPartCount() > 0) {
            const bool related = type.getType() == "multipart" && type.getSubType() == "related";
            if (type.getType() != "multipart" || type.getSubType() != "alternative") {
                // mixed and the like: every text part is shown, in order
                for (size_t i = 0; i < b.getPartCount(); ++i)
                    walk(*b.getPartAt(i), depth + 1, inRelated || related);
                return;
            }
            // alternatives: one of them, the first with HTML, else the first with text
            std::vector<TextCandidate> before;
            std::swap(before, m_texts);
            std::vector<std::vector<TextCandidate>> branches;
            for (size_t i = 0; i < b.getPartCount(); ++i) {
                walk(*b.getPartAt(i), depth + 1, inRelated);
                branches.push_back(std::exchange(m_texts, {}));
            }
            m_texts = std::move(before);
            const std::vector<TextCandidate>* chosen = nullptr;
            for (const std::vector<TextCandidate>& branch : branches) {
                if (std::any_of(branch.begin(), branch.end(), [](const TextCandidate& t) { return t.html; })) {
                    chosen = &branch;
                    break;
                }
                if (!chosen && !branch.empty())
                    chosen = &branch;
            }
            if (chosen)
                m_texts.insert(m_texts.end(), chosen->begin(), chosen->end());
            return;
        }
        if (depth == 0 && type.getType() == "multipart")
            return; // a multipart without readable parts has no content
        leaf(h, b, type, inRelated);
    }

    void leaf(const vmime::header& h, const vmime::body& b, const vmime::mediaType& type, bool inRelated)
    {
        QString name;
        bool attachment = false;
        if (auto cd = vmime::dynamicCast<vmime::contentDispositionField>(h.findField("Content-Disposition"))) {
            attachment = cd->getValue<vmime::contentDisposition>()->getName() == "attachment";
            if (cd->hasFilename())
                name = decodedWord(cd->getFilename());
        }
        auto ct = vmime::dynamicCast<vmime::contentTypeField>(h.findField("Content-Type"));
        if (name.isEmpty() && ct && ct->hasParameter("name"))
            name = decodedWord(ct->getParameter("name")->getValue());
        QString contentId;
        if (auto id = fieldValue<vmime::messageId>(h, "Content-ID"))
            contentId = fromStd(id->getId());

        std::string bytes;
        vmime::utility::outputStreamStringAdapter out(bytes);
        if (b.getContents()->getEncoding().getName() == vmime::encodingTypes::QUOTED_PRINTABLE) {
            // vmime turns a bad escape into a NUL byte; ours keeps it as written
            std::string encoded;
            vmime::utility::outputStreamStringAdapter rawOut(encoded);
            b.getContents()->extractRaw(rawOut);
            bytes = mail::decodeQuotedPrintable(encoded);
        } else {
            b.getContents()->extract(out);
        }

        const bool isText = type.getType() == "text"
                            && (type.getSubType() == "plain" || type.getSubType() == "html");
        if (isText && !attachment && name.isEmpty()) {
            m_texts.push_back({type.getSubType() == "html", bytes, b.getCharset().getName()});
            return;
        }
        ReceivedPart p;
        p.kind = !contentId.isEmpty() && !attachment && (inRelated || name.isEmpty() || type.getType() == "image")
                     ? ReceivedPart::Inline
                     : ReceivedPart::File;
        p.mimeType = fromStd(type.generate()).toLower();
        p.contentId = contentId;
        p.name = safeFileName(name);
        if (p.name.isEmpty())
            p.name = QStringLiteral("part%1").arg(m_msg.m_parts.size() + 1) + suffixFor(p.mimeType);
        p.data = QByteArray(bytes.data(), qsizetype(bytes.size()));
        m_msg.m_parts.append(std::move(p));
    }

    static QString suffixFor(const QString& mimeType)
    {
        if (mimeType == QLatin1String("message/rfc822"))
            return QStringLiteral(".eml");
        const QString suffix = QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix();
        return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    }

    void chooseBody()
    {
        if (m_texts.empty())
            return;
        const TextCandidate& first = m_texts.front();
        m_msg.m_charset = fromStd(first.charset).toLower();
        QStringList texts;
        bool html = false;
        for (const TextCandidate& t : m_texts) {
            std::string guessed;
            texts << mail::decodeText(t.bytes, t.charset, &guessed);
            if (m_undeclared.empty() && !guessed.empty())
                m_undeclared = guessed;
            html = html || t.html;
        }
        m_msg.m_bodyIsHtml = html;
        if (texts.size() == 1) {
            m_msg.m_body = texts.front();
            return;
        }
        // several text parts (text, picture, text): one body, each in turn
        if (!html) {
            for (QString& text : texts)
                if (!text.endsWith(u'\n'))
                    text += u'\n';
            m_msg.m_body = texts.join(QString());
            return;
        }
        QString body;
        for (size_t i = 0; i < m_texts.size(); ++i)
            body += m_texts[i].html ? bodyOf(texts[qsizetype(i)]) : plainAsHtml(texts[qsizetype(i)]);
        m_msg.m_body = QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>");
    }

    // What is inside an HTML document's body element (the whole text when it
    // has none).
    static QString bodyOf(const QString& html)
    {
        const qsizetype open = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
        const qsizetype start = open >= 0 ? html.indexOf(u'>', open) + 1 : 0;
        if (open >= 0 && start <= 0)
            return QString();
        const qsizetype end = html.indexOf(QLatin1String("</body"), start, Qt::CaseInsensitive);
        return html.mid(start, end >= start ? end - start : -1);
    }

    static QString plainAsHtml(const QString& text)
    {
        return QStringLiteral("<div style=\"white-space: pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</div>");
    }

    ReceivedMessage& m_msg;
    std::vector<TextCandidate> m_texts;
    // the charset guessed for a body that declared none; header text without
    // one is read in it
    std::string m_undeclared;
};

ReceivedMessage::KeptRaw ReceivedMessage::screen(const QByteArray& raw)
{
    // One pass over the lines: a header block starts the message and follows
    // each boundary line; a multipart header pushes its boundary, a closing
    // boundary pops back below its own. Nothing is parsed past a limit.
    std::vector<QByteArray> open; // boundaries of the enclosing multiparts
    bool inHeader = true;
    qint64 headerBytes = 0;
    QByteArray contentType, pending;
    bool inContentType = false;
    const auto endField = [&] {
        if (!inContentType)
            return;
        inContentType = false;
        const QByteArray lower = contentType.toLower();
        const qsizetype at = lower.indexOf("boundary=");
        if (!lower.trimmed().startsWith("multipart/") || at < 0)
            return;
        QByteArray b = contentType.mid(at + 9).trimmed();
        if (b.startsWith('"')) {
            const qsizetype close = b.indexOf('"', 1);
            b = b.mid(1, close < 0 ? -1 : close - 1);
        } else {
            qsizetype stop = 0;
            while (stop < b.size() && b.at(stop) != ';' && b.at(stop) != ' ' && b.at(stop) != '\t')
                ++stop;
            b.truncate(stop);
        }
        pending = b;
    };
    qsizetype pos = 0;
    while (pos < raw.size()) {
        qsizetype eol = raw.indexOf('\n', pos);
        eol = eol < 0 ? raw.size() : eol + 1;
        const qsizetype lineBytes = eol - pos;
        QByteArrayView line(raw.constData() + pos, lineBytes);
        pos = eol;
        while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
            line.chop(1);
        if (inHeader) {
            headerBytes += lineBytes;
            if (headerBytes > kMaxHeaderBytes)
                return KeptRaw::HeaderTooLarge;
            if (line.isEmpty()) {
                endField();
                inHeader = false;
                if (!pending.isEmpty()) {
                    open.push_back(pending);
                    pending.clear();
                    if (int(open.size()) > kMaxNesting)
                        return KeptRaw::TooDeep;
                }
                continue;
            }
            if (line.front() == ' ' || line.front() == '\t') {
                if (inContentType)
                    contentType += line.toByteArray();
                continue;
            }
            endField();
            if (line.size() > 13 && line.first(13).compare("content-type:", Qt::CaseInsensitive) == 0) {
                inContentType = true;
                contentType = line.sliced(13).toByteArray();
            }
            continue;
        }
        if (line.size() < 3 || line[0] != '-' || line[1] != '-' || open.empty())
            continue;
        for (size_t i = open.size(); i-- > 0;) {
            const QByteArray& b = open[i];
            const QByteArrayView rest = line.sliced(2);
            if (!rest.startsWith(b))
                continue;
            const QByteArrayView tail = rest.sliced(b.size());
            const bool closing = tail.startsWith("--");
            open.resize(closing ? i : i + 1);
            if (!closing)
                inHeader = true; // the part's own header follows
            break;
        }
    }
    return KeptRaw::No;
}

ReceivedMessage ReceivedMessage::parse(const QByteArray& raw, const NoteText& note)
{
    ReceivedMessage m;
    ReceivedMessageParser parser(m);
    try {
        if (const KeptRaw why = screen(raw); why != KeptRaw::No)
            parser.keepRaw(raw, why, note ? note(why) : QString());
        else
            parser.run(raw);
    } catch (const vmime::exception&) {
        // keep what was read before the fault
    } catch (const std::exception&) {
    }
    return m;
}

} // namespace vcrm
