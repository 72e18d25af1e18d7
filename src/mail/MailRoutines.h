#pragma once

#include "platform/util/Error.h"

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vcrm {

// How a message to be stored is described.
struct TMessageHeader
{
    QDateTime messagedate; // written in the program, or downloaded
    QDateTime createdate;  // the date of a received message's header
    qint64 account_id = 0;
    qint64 group_id = 0;
    int messagetype = 0;   // 450 composed, 462 received
    int messagestatus = 0; // 390, or 127 for a received plain-text message
    qint64 id = 0;         // 0 for a new row, else the row to update
    int mark = 0;
    int priority = 3;
    int files = 0;
    QString charset;
    QString contenttype;
    QString sendername;
    QString senderaddress;
    QString messagesize;
    QString messagesubject;
    QString content;
    // The message ids a reply to a received message carries (its References
    // and its own Message-ID last), or that a composed reply or forward
    // carries (those of the message it answers). Kept with the message.
    QStringList threading;
};

// A part of a message being stored.
struct TMessageAttachment
{
    enum Kind { File = 0, Inline = 1 };
    int kind = File;
    // File: its file name. Inline part of a received message: its content id;
    // of a composed one: its file name.
    QString name;
    QString path;       // the full path of the local file
    qint64 partId = 0;  // the stored part of a file already saved, 0 for a new one
};

struct TMessageRecipient
{
    enum Type { To = 1, Copy = 2, BlindCopy = 3 };
    int type = To;
    QString address; // at most 255 characters
};

// A received message whose register entry was there before its store made
// it: another run stored it first (one user on two computers, two users of
// one account). Nothing of this store is kept; the message counts as received.
class MessageAlreadyReceived : public Error
{
public:
    MessageAlreadyReceived();
};

// Stores one message completely: the row (with its owner and first rights),
// the received-mail register entry, recipients, links to the contacts and
// companies whose addresses it carries, and its parts, in one transaction:
// when any of it fails nothing is stored and the error reaches the caller.
// A ServerMessageId already in the register throws MessageAlreadyReceived.
// Returns the message id.
qint64 SaveMailMessage(const TMessageHeader& Header, const QList<TMessageAttachment>& Attachments,
                       const QList<TMessageRecipient>& Recipients, const QString& ServerMessageId);
// The same with the content column given: what StoredMessageContentBytes
// made of this header and these parts beforehand (on another thread).
qint64 SaveMailMessage(const TMessageHeader& Header, const QList<TMessageAttachment>& Attachments,
                       const QList<TMessageRecipient>& Recipients, const QString& ServerMessageId,
                       const QByteArray& StoredContent);

// The message ids kept with a message by SaveMailMessage (see
// TMessageHeader::threading); empty when it has none.
QStringList MessageThreading(qint64 MessageId);

// The body as stored: inline parts' references rewritten to the stored
// placeholder, a KOI8-R or ISO-8859-5 declaration changed to windows-1251,
// plain text turned into HTML.
QString StoredMessageContent(const TMessageHeader& Header, const QList<TMessageAttachment>& Attachments);
// The same in UTF-8, as the content column keeps it. Pure: any thread may
// make it.
QByteArray StoredMessageContentBytes(const TMessageHeader& Header, const QList<TMessageAttachment>& Attachments);

// The recipients column: every address followed by ";" (the last one too).
QString RecipientsText(const QList<TMessageRecipient>& Recipients);

// A composed message's file parts: those whose ids KeptIds names stay.
void DeleteDroppedAttachments(qint64 MessageId, const QList<qint64>& KeptIds);
void DeleteAllAttachments(qint64 MessageId);

// Links the message to every contact (Kind 0: first or second address) or
// company (Kind 1) whose address, trimmed, equals one of Addresses without
// regard to case, and that is not linked yet.
void LinkMessageToSubjects(qint64 MessageId, const QStringList& Addresses, int Kind);
// Links the companies of the message's linked contacts too.
void LinkMessageToContactCompanies(qint64 MessageId);

// Starts a send and receive run when the user has accounts and the Inbox and
// Outbox exist; with no account, and not Silent, tells the user so. The run's
// window arrives with its own screen: until then the hooks stand in.
void StartSendReceive(bool Silent, bool Receive, bool Send);
struct SendReceiveWindowHooks
{
    std::function<bool()> exists;
    // Creates the window for a run (Receive, Send) and shows it unless Silent.
    std::function<void(bool Receive, bool Send, bool Show)> create;
    std::function<void()> show;
    std::function<bool()> showing; // the window exists and is on the screen
    // A start asked for while the window's run goes on: the run reads the
    // Outbox again before it ends.
    std::function<void(bool Receive, bool Send)> again;
};
void SetSendReceiveWindowHooks(SendReceiveWindowHooks hooks);
// The send and receive window exists and is shown.
bool IsMailReceiverShowing();

// Opens the composer on a message (Mode: 0 open, 1 answer, 2 answer to all,
// 3 forward). The composer arrives with its own screen; until it is
// installed the call says that the function is not available.
using MessageEditorHook =
    std::function<void(qint64 MessageId, qint64 TemplateId, bool BrowseOnly, bool Modal, int Mode)>;
void SetMessageEditorHook(MessageEditorHook hook);
bool HasMessageEditor();
void ShowMessageEditor(qint64 MessageId, qint64 TemplateId, bool BrowseOnly, bool Modal, int Mode);

// The size of a local file, 0 when there is none.
qint64 GetLocalFileSize(const QString& FileName);
// The digits grouped by three with one blank between groups ("1 234 567").
QString FormatByteCount(qint64 Value);
// Local picture links ("file://...") of an HTML text rewritten to the stored
// placeholder followed by the picture's file name.
QString ReplaceLocalImageLinks(const QString& Html);

// Whether `Address` is one mail address (local part "@" domain, as a server
// takes it in RCPT TO); a name or a word alone is none.
bool IsValidMailAddress(const QString& Address);

// One recipient as people write and copy it: a bare address, or a display
// name (plain or in double quotes) followed by the address in angle brackets.
struct MailRecipient
{
    QString name; // empty for a bare address
    QString address;
};
// The recipient an entry names, or nothing when the entry is no address.
std::optional<MailRecipient> ParseMailRecipient(const QString& Entry);
// The address an entry names: what stands in its angle brackets when it has
// them, else the entry itself (trimmed).
QString MailAddressOf(const QString& Entry);
// The entries of a recipient list cut at each ";" (and each "," with
// `AtCommas`) that stands outside a quoted name and outside angle brackets;
// blank entries are dropped, each entry is trimmed.
QStringList SplitRecipientList(const QString& Text, bool AtCommas = false);
// The list with each separating "," written as ";"; a comma inside a quoted
// name stays.
QString RecipientSeparatorsAsSemicolons(const QString& Text);

// Text routines.
bool SplitByDelimiter(const QString& Text, const QString& Delimiter, QStringList* List);
QString JoinWithDelimiter(const QStringList* List, const QString& Delimiter);
bool IsNotBlank(const QString& Text);
QString TextToHtml(const QString& Text);
bool LooksLikeHtml(const QString& Text);

// The placeholder stored HTML uses for the temporary folder.
inline constexpr char kTempPathMacro[] = "%%QR_TEMP_PATH%%";

} // namespace vcrm
