#pragma once

#include "sync/DavMultiStatus.h"
#include "sync/SyncItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vcrm {

// Where and how to reach a calendar and address-book account.
struct DavAccountSettings
{
    QUrl url; // the server or any address on it; discovery finds the rest
    QString user;
    QString password;
    // A certificate no trusted root vouches for is accepted only when its
    // SHA-256 fingerprint is exactly this one (approved by the user).
    QString trustedFingerprint;
    int timeoutMs = 30000;                       // one request, start to end
    qint64 maxResponseBytes = 32 * 1024 * 1024; // a bigger answer is refused
};

// A CalDAV/CardDAV client over Qt Network. Calls are synchronous: each lets
// the thread's events through until the answer, an error or the time-out;
// on the interface thread the server wait window comes after its delay, and
// its Cancel drops the request and throws PeerWaitCancelled. Credentials
// go only to the account's own scheme, host and port: a redirect elsewhere is
// refused. Errors come back as text for the user, never with the password.
class DavClient
{
public:
    struct Reply
    {
        int status = 0;
        QByteArray body;
        QString etag;
        QString error; // transport, TLS, time-out or size; empty when HTTP answered
        QString peerFingerprint; // of an untrusted certificate, for the user to approve
        bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
    };

    struct Collection
    {
        QUrl url;
        QString name;
        SyncItemKind kind = SyncItemKind::Appointment; // Appointment, Task or Contact
        bool hasEvents = false;
        bool hasTasks = false;
    };

    struct Entry
    {
        QUrl url;
        QString etag;
        QDateTime lastModified;
    };

    struct Fetched
    {
        QUrl url;
        QString etag;
        QByteArray data;
    };

    explicit DavClient(const DavAccountSettings& settings);
    ~DavClient();

    const DavAccountSettings& settings() const { return m_settings; }

    Reply request(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
                  const QList<QPair<QByteArray, QByteArray>>& headers = {});

    // The account's calendars, task lists and address books.
    std::optional<QList<Collection>> discover(QString& error);
    // The items of a collection with their ETags and modification times.
    std::optional<QList<Entry>> list(const QUrl& collection, QString& error);
    // The data of the given items of one collection in one request.
    std::optional<QList<Fetched>> multiget(const QUrl& collection, bool addressBook, const QList<QUrl>& items,
                                           QString& error);
    Reply get(const QUrl& url);
    // A conditional write: with an ETag only over that version (If-Match),
    // without one only when nothing is there yet (If-None-Match: *).
    Reply put(const QUrl& url, const QByteArray& data, const QByteArray& contentType, const QString& etag);

    // The text of a failed reply for the user.
    static QString describe(const Reply& reply);
    // The server refused the user name or password (HTTP 401) in a request
    // of this client: the password it was given is wrong.
    bool credentialsRefused() const { return m_credentialsRefused; }

private:
    bool sameOrigin(const QUrl& url) const;
    std::optional<QList<DavResponse>> propfind(const QUrl& url, int depth, const QByteArray& body, QString& error);

    DavAccountSettings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // The last PROPFIND failed in a way another address on the server will
    // not mend (refused login, no connection, TLS, time-out).
    bool m_lastWasFatal = false;
    bool m_credentialsRefused = false;
};

// SHA-256 of a certificate's DER form as colon-separated upper-case hex.
QString DavCertificateFingerprint(const QByteArray& der);

} // namespace vcrm
