#pragma once

#include <QSet>
#include <QTextDocument>
#include <QUrl>

class QNetworkAccessManager;

namespace vcrm {

// The document of a shown message. Its HTML runs nothing (there is no
// script engine) and fetches nothing on its own: pictures are read only from
// the message's own folder (regular files directly inside it, no links) and
// from the files the user chose to insert while composing;
// http(s) pictures only after FetchRemotePictures, which the user asks for
// one message at a time; style sheets and every other resource are refused.
class MessageDocument : public QTextDocument
{
    Q_OBJECT
public:
    explicit MessageDocument(QObject* parent = nullptr);

    // The folder pictures may come from; relative sources resolve there.
    void setPartFolder(const QString& folder);
    const QString& partFolder() const { return m_folder; }
    // Forgets the remote pictures of the previous message.
    void resetRemote();
    // A picture file the user chose: it may be shown wherever it is.
    void allowFile(const QString& path);
    const QSet<QString>& allowedFiles() const { return m_allowed; }

    // The http(s) pictures refused so far.
    const QSet<QUrl>& blockedRemote() const { return m_blocked; }
    // Fetches the refused remote pictures and shows them as they arrive.
    void FetchRemotePictures();

    // Whether a local file is directly inside `folder` (a regular file, not
    // a link).
    static bool IsInsideFolder(const QString& file, const QString& folder);

Q_SIGNALS:
    void remotePicturesBlocked();

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString m_folder;
    QSet<QUrl> m_blocked;
    QSet<QString> m_allowed; // canonical paths
    QNetworkAccessManager* m_network = nullptr;
};

} // namespace vcrm
