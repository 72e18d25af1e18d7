/*
 * Turns a parsed incoming message into the record that is to be stored: header fields, recipients,
 * attachments and the stored content. ReceivedMail::From fills the header first, then writes the
 * parts as files into a temporary folder of that message, and builds the stored content last,
 * because it is computed from the finished header and attachment list. A folder or part that
 * cannot be created ends the conversion with an Error.
 */
#include "mail/ReceivedMail.h"

#include "mail/TdmEmail.h"
#include "platform/i18n/TranslateText.h"
#include "platform/mail/ReceivedMessage.h"
#include "platform/util/Error.h"
#include "platform/util/TextLength.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vcrm {

// Both kinds of slash separate here, so "..\..\a.txt" yields "a.txt". An empty result means that
// no usable name is left, as for ".." or a name ending in a slash; callers must check for it.
QString SafeMailPartName(const QString& stored)
{
    QString name = QFileInfo(QString(stored).replace(u'\\', u'/')).fileName();
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

namespace {

// Numbering starts at 2 and goes before the first dot, so the whole suffix is kept: a second
// "a.tar.gz" becomes "a (2).tar.gz".
QString uniqueIn(const QDir& dir, const QString& name)
{
    if (!dir.exists(name))
        return dir.filePath(name);
    const QFileInfo info(name);
    const QString suffix = info.completeSuffix().isEmpty() ? QString() : u'.' + info.completeSuffix();
    for (int n = 2;; ++n) {
        const QString candidate = info.baseName() + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!dir.exists(candidate))
            return dir.filePath(candidate);
    }
}

} // namespace

// Returns the path really used, which can differ from the stored name after cleaning and
// numbering. Errors quote the name as it was stored.
QString WriteMailPart(const QDir& dir, const QString& storedName, const QByteArray& data)
{
    const QString name = SafeMailPartName(storedName);
    const QString failure = TranslateText(QStringLiteral("The part \"%1\" of the message could not be kept"));
    if (name.isEmpty())
        throw Error(failure.arg(storedName));
    const QString path = uniqueIn(dir, name);
    QFile file(path);
    // NewOnly refuses a file that already exists, so an earlier part is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(data) != data.size())
        throw Error(failure.arg(storedName));
    return path;
}

// Gives a valid local time for any input, falling back to the current time when the text is empty
// or unreadable. "Tue, 1 Jul 2003 10:52:37 +0200" is 08:52:37 UTC, then converted to the local
// zone.
QDateTime ParseMailDate(const QString& Text)
{
    const QString text = Text.simplified();
    if (text.isEmpty())
        return QDateTime::currentDateTime();
    // the zone counts: a date written elsewhere is shown in local time
    QDateTime parsed = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!parsed.isValid()) {
        // comments such as "(MSK)" after the zone
        const int comment = text.indexOf(u'(');
        // With the bracket in first place there would be no date before it to parse.
        if (comment > 0)
            parsed = QDateTime::fromString(text.left(comment).trimmed(), Qt::RFC2822Date);
    }
    if (!parsed.isValid()) {
        qDebug("Unable convert mail receiving date: '%s'", qPrintable(Text));
        return QDateTime::currentDateTime();
    }
    return parsed.toLocalTime();
}

// Reduces the header to three levels by looking for digits anywhere in it: "1 (Highest)" gives 1,
// "4 (Low)" gives 5, and an empty text or one without these digits gives 3. The 1 is looked for
// first and wins.
int PriorityFromHeader(const QString& Text)
{
    if (Text.contains(u'1'))
        return 1;
    if (Text.contains(u'4') || Text.contains(u'5'))
        return 5;
    return 3;
}

ReceivedMail ReceivedMail::From(const ReceivedMessage& message, qint64 AccountId, qint64 InboxId,
                                const QString& ServerMessageId)
{
    return From(message, AccountId, InboxId, ServerMessageId, TdmEmail::PrivateMailFolder());
}

ReceivedMail ReceivedMail::From(const ReceivedMessage& message, qint64 AccountId, qint64 InboxId,
                                const QString& ServerMessageId, const QString& base)
{
    ReceivedMail mail;
    mail.serverMessageId = ServerMessageId;
    mail.dateText = message.dateText();
    mail.autoSubmitted = message.autoSubmitted();
    mail.precedence = message.precedence();
    mail.listId = message.listId();

    TMessageHeader& h = mail.header;
    // Two different times: messagedate is the moment of this conversion, createdate the date the
    // message itself states.
    h.messagedate = QDateTime::currentDateTime();
    h.createdate = ParseMailDate(message.dateText());
    h.account_id = AccountId;
    h.group_id = InboxId;
    h.messagetype = MessageReceived;
    h.messagestatus = message.contentType() == QLatin1String("text") ? MessageStatusText : MessageStatusHtml;
    h.mark = 0;
    h.priority = PriorityFromHeader(message.priority());
    h.files = message.attachmentCount() > 0 ? 1 : 0;
    h.charset = message.charset();
    h.contenttype = message.contentType();
    h.sendername = message.senderName();
    h.senderaddress = message.senderAddress();
    h.messagesubject = message.subject();
    h.messagesize = QString::number(message.size());
    h.content = message.body();
    h.threading = message.threadIds();

    // Any type other than Copy is recorded as To, and addresses are limited to 255 by
    // columnPrefix.
    for (const ReceivedRecipient& r : message.recipients())
        mail.recipients.append(
            {r.type == ReceivedRecipient::Copy ? int(TMessageRecipient::Copy) : int(TMessageRecipient::To),
             columnPrefix(r.address, 255)});

    // Without parts no folder is made, and mail.folder stays null.
    if (message.parts().isEmpty()) {
        mail.storedContent = StoredMessageContentBytes(mail.header, mail.attachments);
        return mail;
    }
    // the parts go into a private folder of this message, each kept
    QDir().mkpath(base);
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QTemporaryDir replaces the XXXXXX with random characters and deletes the folder when its
    // last owner goes. The attachment paths below therefore hold only while some copy of this mail
    // keeps the folder.
    mail.folder = std::make_shared<QTemporaryDir>(QDir(base).filePath(QStringLiteral("recv-XXXXXX")));
    if (!mail.folder->isValid())
        throw Error(TranslateText(QStringLiteral("msgCantCreateFolder"), base));
    const QDir dir(mail.folder->path());
    // Counts named parts too, so a nameless part after one named part becomes "part2".
    int n = 0;
    for (const ReceivedPart& part : message.parts()) {
        ++n;
        const QString name = part.name.isEmpty() ? QStringLiteral("part%1").arg(n) : part.name;
        const QString path = WriteMailPart(dir, name, part.data);
        TMessageAttachment a;
        a.kind = part.kind == ReceivedPart::Inline ? TMessageAttachment::Inline : TMessageAttachment::File;
        // An inline part is known by its content id; a file takes its name on disk, so a second
        // "a.txt" is listed as "a (2).txt".
        a.name = a.kind == TMessageAttachment::Inline ? part.contentId : QFileInfo(path).fileName();
        a.path = path;
        mail.attachments.append(a);
    }
    mail.storedContent = StoredMessageContentBytes(mail.header, mail.attachments);
    return mail;
}

} // namespace vcrm
