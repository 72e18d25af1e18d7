#include "platform/mail/ReceivedMessage.h"

#include "platform/mail/MailCharset.h"

#include <vmime/vmime.hpp>
#include <vmime/contentDispositionField.hpp>
#include <vmime/contentTypeField.hpp>

#include <QFile>
#include <QMimeDatabase>

namespace vcrm {

using mail::fromStd;

int ReceivedPart::saveToFile(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    return f.write(data) == data.size() && f.flush() ? 0 : 1;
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

// The unfolded value of the first header field `name` in the message's own
// header block, as written (vmime normalises dates and loses bad ones).
QString rawHeader(const QByteArray& raw, const QByteArray& name)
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
        return QString::fromUtf8(value.simplified());
    }
    return {};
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

// Each word in its own charset; a word without an encoding that still holds
// 8-bit bytes is read as the body would be (UTF-8, else windows-1252).
QString textOf(const vmime::text& t)
{
    QString result;
    for (size_t i = 0; i < t.getWordCount(); ++i) {
        const vmime::word& w = *t.getWordAt(i);
        result += mail::decodeText(w.getBuffer(), w.getCharset().getName());
    }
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
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    name.remove(QLatin1Char('\t'));
    // the name becomes a file below the temporary folder: never a path
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name = name.trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    return name;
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
        const vmime::header& h = *message.getHeader();
        readAddresses(h);
        if (auto subject = fieldValue<vmime::text>(h, "Subject"))
            m_msg.m_subject = textOf(*subject);
        m_msg.m_dateText = rawHeader(raw, "Date");
        m_msg.m_priority = rawHeader(raw, "X-Priority");
        if (m_msg.m_priority.isEmpty())
            m_msg.m_priority = priorityFromImportance(rawHeader(raw, "Importance"));
        if (m_msg.m_priority.isEmpty())
            m_msg.m_priority = priorityFromImportance(rawHeader(raw, "X-MSMail-Priority"));
        m_msg.m_autoSubmitted = rawHeader(raw, "Auto-Submitted");
        m_msg.m_precedence = rawHeader(raw, "Precedence");
        m_msg.m_listId = rawHeader(raw, "List-Id");
        auto type = fieldValue<vmime::mediaType>(h, "Content-Type");
        m_msg.m_contentType = type ? fromStd(type->getType()).toLower() : QStringLiteral("text");
        walk(message, 0, false);
        chooseBody();
    }

private:
    struct TextCandidate
    {
        bool html = false;
        std::string bytes, charset;
    };

    void readAddresses(const vmime::header& h)
    {
        if (auto from = fieldValue<vmime::mailbox>(h, "From")) {
            m_msg.m_senderName = textOf(from->getName());
            m_msg.m_senderAddress = fromStd(from->getEmail().toString());
        } else if (auto list = fieldValue<vmime::mailboxList>(h, "From"); list && list->getMailboxCount() > 0) {
            m_msg.m_senderName = textOf(list->getMailboxAt(0)->getName());
            m_msg.m_senderAddress = fromStd(list->getMailboxAt(0)->getEmail().toString());
        }
        addRecipients(h, "To", ReceivedRecipient::To);
        addRecipients(h, "Cc", ReceivedRecipient::Copy);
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
            m_msg.m_recipients.append({type, textOf(box->getName()), address});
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
            for (size_t i = 0; i < b.getPartCount(); ++i)
                walk(*b.getPartAt(i), depth + 1, inRelated || related);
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
        b.getContents()->extract(out);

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
        const TextCandidate* chosen = nullptr;
        for (const TextCandidate& t : m_texts) {
            if (t.html) {
                chosen = &t;
                break;
            }
            if (!chosen)
                chosen = &t;
        }
        if (!chosen)
            return;
        m_msg.m_bodyIsHtml = chosen->html;
        m_msg.m_charset = fromStd(chosen->charset).toLower();
        m_msg.m_body = mail::decodeText(chosen->bytes, chosen->charset);
    }

    ReceivedMessage& m_msg;
    std::vector<TextCandidate> m_texts;
};

ReceivedMessage ReceivedMessage::parse(const QByteArray& raw)
{
    ReceivedMessage m;
    ReceivedMessageParser parser(m);
    try {
        parser.run(raw);
    } catch (const vmime::exception&) {
        // keep what was read before the fault
    } catch (const std::exception&) {
    }
    return m;
}

} // namespace vcrm
