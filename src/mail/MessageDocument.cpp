/*
 * Decides which pictures a shown message may load. A resource not yet in the document is asked of
 * loadResource, which returns the bytes of a permitted local image, records a web picture as
 * blocked and answers everything else with an empty value. The blocked set links this to
 * FetchRemotePictures, which downloads what it holds and adds the results to the document. The
 * part folder is both the base of relative names and the mark by which a late reply is matched to
 * its message.
 */
#include "mail/MessageDocument.h"

#include "platform/store/FileIo.h"
#include "platform/util/Error.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace vcrm {

namespace {

constexpr qint64 kMaxPictureBytes = 10 * 1024 * 1024;

bool isRemote(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

MessageDocument::MessageDocument(QObject* parent) : QTextDocument(parent) {}

void MessageDocument::setPartFolder(const QString& folder)
{
    m_folder = folder;
    // The trailing slash makes the last segment a directory: with folder /tmp/m, a.png resolves to
    // /tmp/m/a.png, whereas without the slash it would become /tmp/a.png.
    setBaseUrl(folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder + u'/'));
}

void MessageDocument::resetRemote()
{
    m_blocked.clear();
}

void MessageDocument::allowFile(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        m_allowed.insert(canonical);
}

bool MessageDocument::IsInsideFolder(const QString& file, const QString& folder)
{
    if (file.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo info(file);
    // isFile follows links, so the link test has to stand on its own.
    if (info.isSymLink() || !info.isFile())
        return false;
    const QString dir = QFileInfo(folder).canonicalFilePath();
    // Comparing resolved parent directories rejects files in subfolders and paths that leave the
    // folder through "..".
    return !dir.isEmpty() && info.canonicalPath() == dir;
}

QVariant MessageDocument::loadResource(int type, const QUrl& name)
{
    const QUrl url = name.isRelative() && !m_folder.isEmpty() ? baseUrl().resolved(name) : name;
    // The base class is not called for refused types, since it would read local files itself.
    if (type != QTextDocument::ImageResource)
        return QVariant();
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        const bool chosen = info.isFile() && m_allowed.contains(info.canonicalFilePath());
        if (!chosen && !IsInsideFolder(path, m_folder))
            return QVariant();
        if (info.size() > kMaxPictureBytes)
            return QVariant();
        try {
            const std::optional<QByteArray> picture = readChosenFile(path, kMaxPictureBytes);
            return picture ? QVariant(*picture) : QVariant();
        } catch (const Error&) {
            return QVariant(); // the program's own database file is no picture
        }
    }
    if (isRemote(url) && !m_blocked.contains(url)) {
        // Recorded before the signal, so a slot finds the picture in the set and a repeated
        // picture signals only once.
        m_blocked.insert(url);
        Q_EMIT remotePicturesBlocked();
    }
    return QVariant();
}

void MessageDocument::FetchRemotePictures()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    for (const QUrl& url : std::as_const(m_blocked)) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        QNetworkReply* reply = m_network->get(request);
        const QString folder = m_folder;
        // Aborting ends the reply with an error, so the handler below discards the partial data.
        connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > kMaxPictureBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, url, folder] {
            reply->deleteLater();
            // A reply for a message no longer shown is dropped.
            if (reply->error() != QNetworkReply::NoError || folder != m_folder || !isRemote(reply->url()))
                return;
            // Stored under the URL the HTML uses, not the one a redirect led to, or the layout
            // would not find it.
            addResource(QTextDocument::ImageResource, url, reply->readAll());
            markContentsDirty(0, characterCount());
        });
    }
}

} // namespace vcrm

#include "moc_MessageDocument.cpp"
