#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vcrm {

// One recipient of a received message; groups are flattened into their members.
struct ReceivedRecipient
{
    enum Type { To = 1, Copy = 2 };
    int type = To;
    QString name;
    QString address;
};

// A part of a received message that is kept: a file attachment or an inline
// object (an image the HTML body shows through its content id).
struct ReceivedPart
{
    enum Kind { File = 2, Inline = 256 };
    int kind = File;
    QString name;      // decoded file name, safe as a file name (no folders, no line breaks)
    QString contentId; // without angle brackets
    QString mimeType;
    QByteArray data;   // decoded content

    // Writes the content to `path` in one step; 0 when written, else 1. The
    // open database and its own files are refused (throws Refusal).
    int saveToFile(const QString& path) const;

    // `name` cut to at most `maxBytes` bytes of UTF-8 (what file systems
    // allow in one name), its extension kept.
    static QString shortenedName(const QString& name, int maxBytes = 255);
};

// A downloaded message, parsed. Parsing never fails: what cannot be read is
// left empty, so a malformed message still arrives with what it has.
class ReceivedMessage
{
public:
    // Why a message was not taken apart: it is then kept whole as one file
    // part ("message.eml"), its body is the note the caller gives, and only
    // its own header fields are read.
    enum class KeptRaw { No, TooDeep, HeaderTooLarge };
    // Parts nested deeper than this are no real message (and would exhaust
    // the parser's stack); header text beyond this many bytes is a bomb.
    static constexpr int kMaxNesting = 32;
    static constexpr qint64 kMaxHeaderBytes = 2 << 20;
    using NoteText = std::function<QString(KeptRaw)>;

    static ReceivedMessage parse(const QByteArray& raw, const NoteText& note = {});
    // How deep the message's parts nest and how many bytes its header blocks
    // take, from one pass over the text; stops counting at the limits.
    static KeptRaw screen(const QByteArray& raw);

    const QString& senderName() const { return m_senderName; }
    const QString& senderAddress() const { return m_senderAddress; }
    const QList<ReceivedRecipient>& recipients() const { return m_recipients; }
    const QString& subject() const { return m_subject; }
    // The Date header as written (unfolded); empty when the message has none.
    const QString& dateText() const { return m_dateText; }
    // The main type of the content ("text", "multipart"), lower case.
    const QString& contentType() const { return m_contentType; }
    // The priority as the headers give it ("1 (Highest)", "3", ...); empty when none.
    const QString& priority() const { return m_priority; }
    // The HTML body, or the plain one when there is no HTML, as text.
    const QString& body() const { return m_body; }
    bool bodyIsHtml() const { return m_bodyIsHtml; }
    // The charset the body was written in (lower case; empty when not given).
    const QString& charset() const { return m_charset; }
    qint64 size() const { return m_size; }
    const QList<ReceivedPart>& parts() const { return m_parts; }
    // The number of file attachments.
    int attachmentCount() const;
    KeptRaw keptRaw() const { return m_keptRaw; }
    // What tells an automatic or list message, as written (unfolded); empty
    // when the header is not there.
    const QString& autoSubmitted() const { return m_autoSubmitted; }
    const QString& precedence() const { return m_precedence; }
    const QString& listId() const { return m_listId; }
    // The message ids a reply to this message carries in References: the
    // message's own References followed by its Message-ID (each "<...>",
    // checked to be one id); empty when it has no Message-ID.
    const QStringList& threadIds() const { return m_threadIds; }

private:
    friend class ReceivedMessageParser;
    QString m_senderName, m_senderAddress, m_subject, m_dateText, m_contentType, m_priority;
    QString m_body, m_charset;
    QString m_autoSubmitted, m_precedence, m_listId;
    QStringList m_threadIds;
    bool m_bodyIsHtml = false;
    KeptRaw m_keptRaw = KeptRaw::No;
    qint64 m_size = 0;
    QList<ReceivedRecipient> m_recipients;
    QList<ReceivedPart> m_parts;
};

} // namespace vcrm
