#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vcrm {

// A message to send, built into its MIME text by build(): the HTML body with
// its local images as inline parts (the img sources rewritten to cid:), a
// plain-text alternative, the attachments with their MIME types, To and Cc
// in the headers and Bcc only on the envelope.
class OutgoingMessage
{
public:
    enum RecipientType { To = 1, Copy = 2, BlindCopy = 3 };
    struct Recipient
    {
        int type = To;
        QString name;
        QString address;
    };

    QString fromName;
    QString fromAddress;
    QString subject;
    QString html;            // the body
    QString bodyFolder;      // where relative image paths of the body are found
    QString charset = QStringLiteral("utf-8"); // of the body; UTF-8 when it cannot hold the text
    QString priority;        // "1".."5"; no header when empty or not a digit 1..5
    // Sent by the program on its own (an automatic answer or forward): the
    // message says so ("Auto-Submitted: auto-replied"), so that other
    // programs' automatic answers do not answer it back.
    bool autoSubmitted = false;
    // A reply or forward: the ids of the message it answers, its References
    // (the answered message's own id last, which is also In-Reply-To), so
    // that the recipient's mail program threads it. Each id is "<...>".
    QStringList references;

    // Clears everything but the sender.
    void reset();
    // Reads the HTML body from a file; the file's folder holds its images. 0 when read, else 1.
    int bodyFromFile(const QString& path);
    // An attachment: a file read when the message is built, or bytes held
    // in memory under a file name.
    struct Attachment
    {
        QString name;    // the name the recipient sees
        QString path;    // empty when the bytes are in memory
        QByteArray data;
    };

    // Adds a file attachment; 0 when the file exists and is readable, else 1.
    int addAttachment(const QString& path);
    // Adds an attachment from memory; its name loses any folders.
    void addAttachment(const QString& name, const QByteArray& data);
    void addRecipient(const QString& name, const QString& address, int type);

    const QList<Recipient>& recipients() const { return m_recipients; }
    const QList<Attachment>& attachments() const { return m_attachments; }

    // The message text. Throws Error when an attachment or image can no longer be read.
    QByteArray build() const;

private:
    QList<Recipient> m_recipients;
    QList<Attachment> m_attachments;
};

} // namespace vcrm
