/*
 * Collects the parts of a mail and turns them into MIME text with vmime. File attachments are kept
 * as paths, so their contents and the body's local images are read when build() runs. build()
 * leaves the object unchanged and goes in a fixed order: addresses and subject, images, both body
 * texts in one charset, attachments, and last the headers of the constructed message. The helpers
 * in the unnamed namespace pick charsets, media types and image files for it.
 */
#include "platform/mail/OutgoingMessage.h"

#include "platform/mail/MailCharset.h"
#include "platform/mail/MailSession.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/util/Error.h"

#include <vmime/vmime.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>

#include <map>

namespace vcrm {

using mail::toStd;

void OutgoingMessage::reset()
{
    subject.clear();
    html.clear();
    bodyFolder.clear();
    priority.clear();
    references.clear();
    m_recipients.clear();
    m_attachments.clear();
}

// Replaces html and bodyFolder together, or leaves both as they were when the file cannot be
// opened. The bytes are read as UTF-8 whatever charset the document declares; build() rewrites
// that declaration later.
int OutgoingMessage::bodyFromFile(const QString& path)
{
    refuseLiveDatabaseFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    html = QString::fromUtf8(f.readAll());
    bodyFolder = QFileInfo(path).absolutePath();
    return 0;
}

int OutgoingMessage::addAttachment(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return 1;
    m_attachments.append({info.fileName(), info.absoluteFilePath(), QByteArray()});
    return 0;
}

void OutgoingMessage::addAttachment(const QString& name, const QByteArray& data)
{
    // Outside Windows QFileInfo does not split at backslashes, so they become slashes first:
    // "C:\docs\a.pdf" ends as "a.pdf". The empty path tells build() to take the bytes from data.
    m_attachments.append({QFileInfo(QString(name).replace(u'\\', u'/')).fileName(), QString(), data});
}

void OutgoingMessage::addRecipient(const QString& name, const QString& address, int type)
{
    m_recipients.append({type, name, address.trimmed()});
}

namespace {

const vmime::charset kUtf8("utf-8");

vmime::text headerText(const QString& s)
{
    return *vmime::text::newFromString(toStd(s), kUtf8);
}

QByteArray readFile(const QString& path)
{
    refuseLiveDatabaseFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(TranslateText(QStringLiteral("The file %1 cannot be read")).arg(path));
    return f.readAll();
}

// From the bytes already read: the file is never opened a second time.
vmime::mediaType mediaTypeOf(const QString& fileName, const QByteArray& data)
{
    const QString name = QMimeDatabase().mimeTypeForFileNameAndData(fileName, data).name();
    return vmime::mediaType(toStd(name.isEmpty() ? QStringLiteral("application/octet-stream") : name));
}

// The local file an img source names, or empty for remote and data URLs.
QString localFile(const QString& src, const QString& folder)
{
    QString path = src.trimmed();
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    else if (path.contains(QLatin1String("://")) || path.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)
             || path.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive))
        return {};
    if (path.isEmpty())
        return {};
    // A relative path is looked up in folder, or in the working directory when folder is empty:
    // "img/a.png" with folder "/m" is "/m/img/a.png". If no such file exists the result is empty,
    // and build() leaves that image source as it is.
    const QFileInfo info(QDir::isAbsolutePath(path) || folder.isEmpty() ? path : QDir(folder).filePath(path));
    return info.isFile() ? info.absoluteFilePath() : QString();
}

// Encodes text in the wanted charset, a blank one meaning utf-8, and falls back to utf-8 when that
// fails. The returned name belongs to the bytes in encoded, so the two must be used together.
QString ctxCharset(const QString& charset, const QString& text, std::string& encoded)
{
    const std::string wanted = toStd(charset.trimmed().isEmpty() ? QStringLiteral("utf-8") : charset.trimmed());
    if (mail::encodeText(text, wanted, encoded))
        return mail::fromStd(wanted);
    mail::encodeText(text, "utf-8", encoded);
    return QStringLiteral("utf-8");
}

// A mailbox; one without a name is written as the bare address.
vmime::shared_ptr<vmime::mailbox> mailboxOf(const QString& name, const QString& address)
{
    if (name.trimmed().isEmpty())
        return vmime::make_shared<vmime::mailbox>(vmime::emailAddress(toStd(address)));
    return vmime::make_shared<vmime::mailbox>(headerText(name), vmime::emailAddress(toStd(address)));
}

// The HTML with every charset its meta elements declare set to `charset`.
QString declaringCharset(const QString& html, const QString& charset)
{
    // Group 1 holds everything up to the value and is put back, so just the charset name changes:
    // with utf-8, content="text/html; charset=iso-8859-1" becomes content="text/html;
    // charset=utf-8". HTML without a declaration passes through unchanged.
    static const QRegularExpression kDeclared(QStringLiteral(R"((<meta\b[^>]*?\bcharset\s*=\s*["']?)[A-Za-z0-9._:\-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString result = html;
    result.replace(kDeclared, QStringLiteral("\\1") + charset);
    return result;
}

} // namespace

QByteArray OutgoingMessage::build() const
{
    vmime::messageBuilder mb;
    mb.setExpeditor(*mailboxOf(fromName, fromAddress));
    for (const Recipient& r : m_recipients) {
        if (r.address.isEmpty())
            continue;
        auto box = mailboxOf(r.name, r.address);
        // A type that is neither To nor Copy, even an unknown number, counts as a blind copy and
        // so stays out of the headers. Blind copies still go into the builder because vmime
        // refuses to construct a message without recipients, and there may be no others.
        if (r.type == To)
            mb.getRecipients().appendAddress(box);
        else if (r.type == Copy)
            mb.getCopyRecipients().appendAddress(box);
        else
            mb.getBlindCopyRecipients().appendAddress(box); // its header is removed below
    }
    mb.setSubject(headerText(subject));

    // Local images become inline parts; each file once, however often shown.
    QString body = html;
    mb.constructTextPart(vmime::mediaType(vmime::mediaTypes::TEXT, vmime::mediaTypes::TEXT_HTML));
    auto part = vmime::dynamicCast<vmime::htmlTextPart>(mb.getTextPart());
    std::map<QString, QString> cidOfFile;
    static const QRegularExpression kSrc(
        QStringLiteral("(<img\\b[^>]*?\\bsrc\\s*=\\s*)(\"([^\"]*)\"|'([^']*)')"),
        QRegularExpression::CaseInsensitiveOption);
    QString rewritten;
    qsizetype last = 0;
    // last is the end of the last replaced value in html. The text from there to the next local
    // source is copied as it stands, which carries skipped remote images along. Group 2 includes
    // the quotes, so a single-quoted 'a.png' is replaced whole by a double-quoted cid value.
    for (auto it = kSrc.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString src = m.captured(3).isNull() ? m.captured(4) : m.captured(3);
        const QString file = localFile(src, bodyFolder);
        if (file.isEmpty())
            continue;
        auto found = cidOfFile.find(file);
        if (found == cidOfFile.end()) {
            const QByteArray data = readFile(file);
            auto obj = part->addObject(
                vmime::make_shared<vmime::stringContentHandler>(std::string(data.constData(), size_t(data.size()))),
                vmime::encoding(vmime::encodingTypes::BASE64), mediaTypeOf(file, data));
            found = cidOfFile.emplace(file, QStringLiteral("cid:") + mail::fromStd(obj->getId())).first;
        }
        rewritten += html.mid(last, m.capturedStart(2) - last) + QLatin1Char('"') + found->second + QLatin1Char('"');
        last = m.capturedEnd(2);
    }
    if (last > 0)
        body = rewritten + html.mid(last);

    std::string htmlBytes, plainBytes;
    // This encoding tests whether the charset can hold the HTML; the bytes are made again below
    // once the charset is settled. The plain text needs its own test because entities become real
    // characters there: in iso-8859-1 an ASCII entity for the euro sign fits, but the sign itself
    // does not, and both parts then go out in utf-8.
    QString cs = ctxCharset(charset, body, htmlBytes);
    QString plain = QTextDocumentFragment::fromHtml(body).toPlainText();
    plain.remove(QChar::ObjectReplacementCharacter); // where the images were
    plain.replace(QChar::Nbsp, QLatin1Char(' '));
    const QString plainCs = ctxCharset(cs, plain, plainBytes);
    // one charset for both alternatives; fall back together
    if (plainCs != cs)
        cs = QStringLiteral("utf-8");
    part->setCharset(vmime::charset(toStd(cs)));
    // the document's own declaration names the charset it travels in
    mail::encodeText(declaringCharset(body, cs), toStd(cs), htmlBytes);
    part->setText(vmime::make_shared<vmime::stringContentHandler>(htmlBytes));
    part->setPlainText(vmime::make_shared<vmime::stringContentHandler>(plainBytes));

    for (const Attachment& a : m_attachments) {
        // readFile() throws for a file that has gone since it was added, so no message is built
        // with that attachment missing.
        const QByteArray data = a.path.isEmpty() ? a.data : readFile(a.path);
        const vmime::word name(toStd(a.name), kUtf8);
        mb.appendAttachment(vmime::make_shared<vmime::defaultAttachment>(
            vmime::make_shared<vmime::stringContentHandler>(std::string(data.constData(), size_t(data.size()))),
            vmime::encoding(vmime::encodingTypes::BASE64),
            mediaTypeOf(a.path.isEmpty() ? a.name : a.path, data), vmime::text(), name));
    }

    auto msg = mb.construct();
    auto& header = *msg->getHeader();
    // blind copies travel on the envelope only
    while (auto bcc = header.findField("Bcc"))
        header.removeField(bcc);
    header.Date()->setValue(vmime::datetime::now());
    header.MessageId()->setValue(vmime::messageId::generateId());
    static const char* const kPriorityText[] = {"1 (Highest)", "2 (High)", "3 (Normal)", "4 (Low)", "5 (Lowest)"};
    bool ok = false;
    // " 2 " gives 2 and the entry at index 1, "2 (High)"; "0", "6" or a word leaves the header
    // out.
    const int p = priority.trimmed().toInt(&ok);
    if (ok && p >= 1 && p <= 5)
        header.getField("X-Priority")->setValue(vmime::string(kPriorityText[p - 1]));
    if (autoSubmitted)
        header.getField("Auto-Submitted")->setValue(vmime::string("auto-replied"));
    if (!references.isEmpty()) {
        // With references to message a and then b, In-Reply-To names b and References names both.
        // If the last entry does not parse to exactly one id, neither header is written.
        auto answered = vmime::make_shared<vmime::messageIdSequence>();
        answered->parse(toStd(references.last()));
        auto all = vmime::make_shared<vmime::messageIdSequence>();
        all->parse(toStd(references.join(u' ')));
        if (answered->getMessageIdCount() == 1) {
            header.InReplyTo()->setValue(answered);
            header.References()->setValue(all);
        }
    }

    const std::string text = msg->generate();
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace vcrm
