#pragma once

#include "mail/MailRoutines.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QDir;
class QTemporaryDir;

namespace vcrm {

class ReceivedMessage;

// A downloaded message as it is to be stored: its header, recipients and
// parts (written into a private folder of its own, removed with this value),
// the register entry, and what tells an automatic message.
struct ReceivedMail
{
    TMessageHeader header;
    QList<TMessageAttachment> attachments;
    QList<TMessageRecipient> recipients;
    QString serverMessageId;
    QString dateText;
    QString autoSubmitted, precedence, listId;
    std::shared_ptr<QTemporaryDir> folder; // the parts' files; not needed once stored
    // The content column as stored, made by From from the header and parts
    // above (which the rules leave as they are), so that storing needs not
    // convert the body; none: made when stored. Whoever changes the content,
    // charset, type or parts afterwards resets it.
    std::optional<QByteArray> storedContent;

    // Throws Error when a part cannot be kept. The parts go into a folder
    // made below TdmEmail::PrivateMailFolder().
    static ReceivedMail From(const ReceivedMessage& Message, qint64 AccountId, qint64 InboxId,
                             const QString& ServerMessageId);
    // The same with the parts below `PartsBase` (what PrivateMailFolder()
    // gave, read beforehand): it reads no setting, no widget and no
    // database, so the receiving thread may convert a message it downloaded.
    static ReceivedMail From(const ReceivedMessage& Message, qint64 AccountId, qint64 InboxId,
                             const QString& ServerMessageId, const QString& PartsBase);
};

// A part's stored name made safe as a file name: no folders, no control
// characters; empty for "." and ".." and for a name with nothing left.
QString SafeMailPartName(const QString& stored);

// Writes a part into `dir` under its stored name made safe (no folders, no
// control characters, never "." or ".."), renamed when the name is taken.
// Returns the path; throws Error when the part cannot be kept.
QString WriteMailPart(const QDir& dir, const QString& storedName, const QByteArray& data);

// The header date as local time; now when there is none or it cannot be read.
QDateTime ParseMailDate(const QString& Text);
int PriorityFromHeader(const QString& Text);

} // namespace vcrm
