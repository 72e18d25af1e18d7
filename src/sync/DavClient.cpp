/*
 * Talks to one calendar and address-book account over HTTP with blocking calls. Every WebDAV
 * method ends in request(), which checks the origin, sends the login, waits for the answer and
 * follows redirects itself. propfind() adds the multistatus parse, and discover() and list() are
 * built on it, while multiget() sends its own REPORT and get() and put() hand back the raw Reply.
 * Failures travel as a text in Reply::error or in the caller's error string; only a wait the user
 * stops leaves as an exception. Two flags outlast a call: m_lastWasFatal, which discover() reads
 * straight after a failed propfind(), and m_credentialsRefused.
 */
#include "sync/DavClient.h"

#include "platform/i18n/TranslateText.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace vcrm {

namespace {

// The loop in request() runs for hop 0 to 5, so up to six requests go out and five redirects are
// followed; a redirect in the sixth answer ends in an error.
constexpr int kMaxRedirects = 5;
// Items asked for in one multiget; a large collection takes several requests.
constexpr int kMultigetBatch = 100;

// Escapes the characters XML reserves. multiget() needs it because an ampersand is legal in a URL
// path but would break the request body.
QByteArray xmlEscape(const QString& s)
{
    return s.toHtmlEscaped().toUtf8();
}

// Gives an invalid date for empty or unreadable text, which list() passes on as an unknown
// modification time.
QDateTime httpDate(const QString& text)
{
    // RFC 1123: "Sun, 06 Nov 1994 08:49:37 GMT"
    QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::RFC2822Date);
    // The C locale keeps the day and month names English whatever language the user runs.
    if (!dt.isValid())
        dt = QLocale::c().toDateTime(text.trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    // Text marked GMT that was parsed as local time keeps its clock digits and only changes its
    // zone: 08:49:37 local becomes 08:49:37 UTC, with no shift.
    if (dt.isValid() && dt.timeSpec() == Qt::LocalTime && text.contains(QLatin1String("GMT")))
        dt.setTimeSpec(Qt::UTC);
    return dt;
}

// Only trims white space. The quotes stay, because put() sends the value back in If-Match and the
// server compares it in the quoted form it gave.
QString unquoteEtag(const QString& e)
{
    return e.trimmed();
}

} // namespace

// 32 hash bytes give 64 hex digits and 31 colons, 95 characters. request() compares without regard
// to case but with the colons, so a stored fingerprint has to keep them.
QString DavCertificateFingerprint(const QByteArray& der)
{
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

// Qt's own redirect handling is switched off so that each redirect comes back to the loop in
// request(), where the origin is checked before the login goes out again.
DavClient::DavClient(const DavAccountSettings& settings)
    : m_settings(settings), m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Defined here because the header only forward-declares QNetworkAccessManager, and the unique_ptr
// needs the full type to delete it.
DavClient::~DavClient() = default;

// The default port fills in when a URL names none, so an https address with and without :443 is
// the same origin. The scheme has to match too: a redirect from http to https counts as elsewhere.
// Using the account's scheme for both defaults is sound because the schemes were already found
// equal.
bool DavClient::sameOrigin(const QUrl& url) const
{
    const QUrl& a = m_settings.url;
    return url.scheme().compare(a.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(a.host(), Qt::CaseInsensitive) == 0
        && url.port(a.scheme() == u"https" ? 443 : 80) == a.port(a.scheme() == u"https" ? 443 : 80);
}

// Returns once the server has given a final answer or the attempt failed. An HTTP error such as
// 404 is no transport error: it comes back with error empty and the status set, so callers test
// ok() or the status. The same verb, body and headers are sent again on each hop. Throws
// PeerWaitCancelled when the user stops waiting.
DavClient::Reply DavClient::request(const QByteArray& verb, const QUrl& startUrl, const QByteArray& body,
                                    const QList<QPair<QByteArray, QByteArray>>& headers)
{
    Reply result;
    QUrl url = startUrl;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        // Checked on every hop and before the request is built, since the Authorization header
        // below would otherwise carry the password to another host.
        if (!sameOrigin(url)) {
            result.error = TranslateText(QStringLiteral("The server sent us to another host (%1); the request was not made."))
                               .arg(url.host());
            return result;
        }
        QNetworkRequest req(url);
        req.setTransferTimeout(m_settings.timeoutMs);
        // Basic login is sent at once rather than after a 401 challenge.
        const QByteArray credentials = (m_settings.user + u':' + m_settings.password).toUtf8().toBase64();
        req.setRawHeader("Authorization", "Basic " + credentials);
        req.setRawHeader("User-Agent", "Vantorell CRM");
        for (const auto& [name, value] : headers)
            req.setRawHeader(name, value);
        // XML is the default for the WebDAV bodies; put() names its own type in the headers, which
        // are set first and so win.
        if (!body.isEmpty() && !req.hasRawHeader("Content-Type"))
            req.setRawHeader("Content-Type", "application/xml; charset=utf-8");

        QNetworkReply* reply = m_network->sendCustomRequest(req, verb, body);
        // The handlers below capture locals by reference. Tying them to this object disconnects
        // them when the hop's scope is left, also through an exception, so none can run on dead
        // variables.
        QObject waiting; // ends the connections below with the wait
        // Bounds the whole hop, while the transfer time-out above bounds a stretch without
        // progress. The timer starts anew for each hop, so a chain of redirects may take longer in
        // all than timeoutMs.
        QTimer deadline;
        deadline.setSingleShot(true);
        bool finished = false;
        bool timedOut = false;
        bool tooLarge = false;
        // abort() makes the reply emit finished, which sets the flag the wait below looks at;
        // timedOut remembers why it ended.
        QObject::connect(&deadline, &QTimer::timeout, &waiting, [&] { timedOut = true; reply->abort(); });
        QObject::connect(reply, &QNetworkReply::downloadProgress, &waiting, [&](qint64 received, qint64) {
            // Checked while data arrives, so an oversized answer is cut off instead of being held
            // in memory to its end.
            if (received > m_settings.maxResponseBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
        // Runs when Qt could not verify the certificate. The errors are ignored only if the
        // fingerprint is the approved one; otherwise the handshake fails, and the fingerprint kept
        // in the result lets the user see and approve it.
        QObject::connect(reply, &QNetworkReply::sslErrors, &waiting, [&](const QList<QSslError>& errors) {
            const QByteArray der = reply->sslConfiguration().peerCertificate().toDer();
            result.peerFingerprint = DavCertificateFingerprint(der);
            if (!m_settings.trustedFingerprint.isEmpty()
                && m_settings.trustedFingerprint.compare(result.peerFingerprint, Qt::CaseInsensitive) == 0)
                reply->ignoreSslErrors(errors);
        });
        QObject::connect(reply, &QNetworkReply::finished, &waiting, [&] { finished = true; });
        deadline.start(m_settings.timeoutMs);
        const bool answered = ServerWaitWindow::awaitEvents([&] { return finished; }, url.host());
        // Deletion waits for the event loop, so the reply can still be read below in this pass.
        reply->deleteLater();
        if (!answered) {
            // the user stopped waiting: the request is dropped, and whatever
            // called it ends too rather than wait for the next one
            QObject::disconnect(reply, nullptr, &waiting, nullptr);
            reply->abort();
            throw PeerWaitCancelled(url.host());
        }

        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Sticky: once a request got a 401 the flag stays set for the life of this client, even if
        // a later one succeeds.
        m_credentialsRefused = m_credentialsRefused || result.status == 401;
        // Both flags are tested before the body is read, because an aborted reply may already
        // carry status 200 and part of its data.
        if (timedOut) {
            result.error = TranslateText(QStringLiteral("The server did not answer in time."));
            return result;
        }
        if (tooLarge) {
            result.error = TranslateText(QStringLiteral("The server's answer is too large."));
            return result;
        }
        // Status 0 means no HTTP answer came at all. A failed handshake with a known fingerprint
        // gets its own text, which shows the fingerprint; everything else uses Qt's description.
        if (result.status == 0) {
            result.error = reply->error() == QNetworkReply::SslHandshakeFailedError && !result.peerFingerprint.isEmpty()
                ? TranslateText(QStringLiteral("The server's certificate is not trusted (SHA-256 %1).")).arg(result.peerFingerprint)
                : TranslateText(QStringLiteral("Cannot reach the server: %1")).arg(reply->errorString());
            return result;
        }
        result.body = reply->readAll();
        result.etag = unquoteEtag(QString::fromUtf8(reply->rawHeader("ETag")));
        if (result.status == 301 || result.status == 302 || result.status == 303 || result.status == 307
            || result.status == 308) {
            // Without a usable target the 3xx reply goes back as it is; ok() is false for it, so
            // the caller reports the status.
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (!target.isValid())
                return result;
            // A relative target is resolved against the address just asked, not the first one, as
            // it may come from a later hop.
            url = url.resolved(target);
            continue;
        }
        return result;
    }
    result.error = TranslateText(QStringLiteral("The server redirected too often."));
    return result;
}

// The transport text comes first since it says more than a status, which may be 0 then. Meant for
// replies that failed: a 200 would be worded as a failure too.
QString DavClient::describe(const Reply& reply)
{
    if (!reply.error.isEmpty())
        return reply.error;
    if (reply.status == 401 || reply.status == 403)
        return TranslateText(QStringLiteral("The server refused the user name or password (HTTP %1).")).arg(reply.status);
    if (reply.status == 404)
        return TranslateText(QStringLiteral("The server has no such collection or item (HTTP 404)."));
    if (reply.status == 412)
        return TranslateText(QStringLiteral("The item was changed on the server meanwhile (HTTP 412)."));
    return TranslateText(QStringLiteral("The server answered HTTP %1.")).arg(reply.status);
}

// Success needs status 207 and a body that parses. An ordinary 200 is a web server that ignores
// WebDAV, hence the separate message.
std::optional<QList<DavResponse>> DavClient::propfind(const QUrl& url, int depth, const QByteArray& body,
                                                      QString& error)
{
    const Reply r = request("PROPFIND", url, body, {{"Depth", QByteArray::number(depth)}});
    // A 404 or 405 does not count as fatal, so discover() goes on to its next address; a refused
    // login or a transport error does.
    m_lastWasFatal = !r.error.isEmpty() || r.status == 401 || r.status == 403;
    if (!r.ok() || r.status != 207) {
        error = r.ok() ? TranslateText(QStringLiteral("The server does not speak WebDAV at %1.")).arg(url.toString()) : describe(r);
        return std::nullopt;
    }
    QList<DavResponse> responses;
    if (!ParseDavMultiStatus(r.body, responses, error))
        return std::nullopt;
    return responses;
}

// Works in three steps: find the user's principal, ask it for the calendar and address-book homes,
// then list what lies in each home. Any failure in the last two steps gives up the whole result
// rather than return part of the collections. An empty list is a success.
std::optional<QList<DavClient::Collection>> DavClient::discover(QString& error)
{
    static const QByteArray principalBody =
        "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:current-user-principal/></d:prop></d:propfind>";
    const QUrl base = m_settings.url;
    QUrl principal;
    QString firstError;
    // The address the user entered is tried first, then the two well-known paths at the root of
    // the same server.
    for (const QUrl& candidate : {base, base.resolved(QUrl(QStringLiteral("/.well-known/caldav"))),
                                  base.resolved(QUrl(QStringLiteral("/.well-known/carddav")))}) {
        QString why;
        const auto found = propfind(candidate, 0, principalBody, why);
        if (!found) {
            // The first failure is kept because it concerns the address the user typed, which
            // tells them more than a 404 from a well-known path.
            if (firstError.isEmpty())
                firstError = why;
            if (m_lastWasFatal) {
                error = why; // another address on the same server will not do better
                return std::nullopt;
            }
            continue;
        }
        for (const DavResponse& resp : *found) {
            const auto it = resp.props.constFind(DavKey(kDavNs, "current-user-principal"));
            if (it != resp.props.cend() && !it->hrefs.isEmpty()) {
                // Servers usually answer with a bare path, so it is resolved against the address
                // that was asked.
                principal = candidate.resolved(QUrl(it->hrefs.first()));
                break;
            }
        }
        if (principal.isValid())
            break;
    }
    if (!principal.isValid()) {
        error = firstError.isEmpty() ? TranslateText(QStringLiteral("The server names no principal for this user.")) : firstError;
        return std::nullopt;
    }
    static const QByteArray homeBody =
        "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
        "xmlns:a=\"urn:ietf:params:xml:ns:carddav\"><d:prop><c:calendar-home-set/><a:addressbook-home-set/>"
        "</d:prop></d:propfind>";
    const auto homes = propfind(principal, 0, homeBody, error);
    if (!homes)
        return std::nullopt;
    QList<QUrl> homeUrls;
    for (const DavResponse& resp : *homes)
        for (const char* prop : {"calendar-home-set", "addressbook-home-set"}) {
            // The property's own first word picks the namespace: calendar-home-set is CalDAV,
            // addressbook-home-set CardDAV.
            const char* ns = QByteArray(prop).startsWith("calendar") ? kCalDavNs : kCardDavNs;
            for (const QString& href : resp.props.value(DavKey(ns, prop)).hrefs) {
                const QUrl home = principal.resolved(QUrl(href));
                // One home may serve both calendars and address books; without this test it would
                // be listed twice.
                if (!homeUrls.contains(home))
                    homeUrls.append(home);
            }
        }
    static const QByteArray listBody =
        "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        "<d:prop><d:resourcetype/><d:displayname/><c:supported-calendar-component-set/></d:prop></d:propfind>";
    QList<Collection> collections;
    for (const QUrl& home : homeUrls) {
        // Depth 1 returns the home itself and its direct children; the resource type below sorts
        // out which are collections of use.
        const auto found = propfind(home, 1, listBody, error);
        if (!found)
            return std::nullopt;
        for (const DavResponse& resp : *found) {
            const DavProperty type = resp.props.value(DavKey(kDavNs, "resourcetype"));
            Collection c;
            c.url = home.resolved(QUrl(resp.href));
            c.name = resp.props.value(DavKey(kDavNs, "displayname")).text.trimmed();
            // Falls back to the last folder of the path: "/cal/user/work/" splits into an empty
            // part, cal, user, work and an empty part, and the second from the end is "work".
            if (c.name.isEmpty())
                c.name = c.url.path().section(u'/', -2, -2);
            if (type.children.contains(DavKey(kCardDavNs, "addressbook"))) {
                c.kind = SyncItemKind::Contact;
            } else if (type.children.contains(DavKey(kCalDavNs, "calendar"))) {
                const QStringList comps = resp.props.value(DavKey(kCalDavNs, "supported-calendar-component-set")).compNames;
                // no set named: the server takes every component
                c.hasEvents = comps.isEmpty() || comps.contains(u"VEVENT");
                c.hasTasks = comps.isEmpty() || comps.contains(u"VTODO");
                if (!c.hasEvents && !c.hasTasks)
                    continue;
                // A calendar that takes both gets the kind Appointment, so hasTasks has to be
                // looked at to learn that it holds tasks as well.
                c.kind = c.hasEvents ? SyncItemKind::Appointment : SyncItemKind::Task;
            } else {
                continue;
            }
            bool seen = false;
            // Homes may overlap, so a collection already found under another home is not added
            // again.
            for (const Collection& other : collections)
                seen = seen || other.url == c.url;
            if (!seen)
                collections.append(c);
        }
    }
    return collections;
}

std::optional<QList<DavClient::Entry>> DavClient::list(const QUrl& collection, QString& error)
{
    static const QByteArray body = "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/>"
                                   "<d:getlastmodified/><d:resourcetype/></d:prop></d:propfind>";
    const auto found = propfind(collection, 1, body, error);
    if (!found)
        return std::nullopt;
    QList<Entry> entries;
    for (const DavResponse& resp : *found) {
        const QUrl url = collection.resolved(QUrl(resp.href));
        // Both tests are needed: the path catches the collection's own entry, and a non-empty
        // resource type marks a folder, as plain items have none.
        if (url.path() == collection.path() || !resp.props.value(DavKey(kDavNs, "resourcetype")).children.isEmpty())
            continue; // the collection itself, or a sub-collection
        Entry e;
        e.url = url;
        e.etag = unquoteEtag(resp.props.value(DavKey(kDavNs, "getetag")).text);
        e.lastModified = httpDate(resp.props.value(DavKey(kDavNs, "getlastmodified")).text);
        entries.append(e);
    }
    return entries;
}

// Asks in batches, so 250 items take three requests of 100, 100 and 50, and no items take none. A
// failed batch drops the ones fetched before it. The result follows the server's order and may be
// shorter than the list asked for, so match entries by URL, not by position.
std::optional<QList<DavClient::Fetched>> DavClient::multiget(const QUrl& collection, bool addressBook,
                                                             const QList<QUrl>& items, QString& error)
{
    QList<Fetched> fetched;
    const char* ns = addressBook ? kCardDavNs : kCalDavNs;
    const QByteArray root = addressBook ? "addressbook-multiget" : "calendar-multiget";
    const QByteArray data = addressBook ? "address-data" : "calendar-data";
    for (qsizetype from = 0; from < items.size(); from += kMultigetBatch) {
        // The prefix x is bound to the CalDAV or the CardDAV namespace, which lets one template
        // serve both reports.
        QByteArray body = "<?xml version=\"1.0\"?><x:" + root + " xmlns:d=\"DAV:\" xmlns:x=\"" + ns
            + "\"><d:prop><d:getetag/><x:" + data + "/></d:prop>";
        // Only the path is sent, percent-encoded; the host is that of the collection asked.
        for (qsizetype i = from; i < qMin(items.size(), from + kMultigetBatch); ++i)
            body += "<d:href>" + xmlEscape(items[i].path(QUrl::FullyEncoded)) + "</d:href>";
        body += "</x:" + root + ">";
        const Reply r = request("REPORT", collection, body, {{"Depth", "1"}});
        if (!r.ok() || r.status != 207) {
            error = describe(r);
            return std::nullopt;
        }
        QList<DavResponse> responses;
        if (!ParseDavMultiStatus(r.body, responses, error))
            return std::nullopt;
        for (const DavResponse& resp : responses) {
            const auto it = resp.props.constFind(DavKey(ns, data.constData()));
            if (it == resp.props.cend())
                continue; // gone meanwhile
            fetched.append({collection.resolved(QUrl(resp.href)),
                            unquoteEtag(resp.props.value(DavKey(kDavNs, "getetag")).text), it->text.toUtf8()});
        }
    }
    return fetched;
}

DavClient::Reply DavClient::get(const QUrl& url)
{
    return request("GET", url);
}

// If the condition fails, the server answers 412 and writes nothing; describe() words this as a
// change made meanwhile. The data's own content type keeps request() from adding the XML one.
DavClient::Reply DavClient::put(const QUrl& url, const QByteArray& data, const QByteArray& contentType,
                                const QString& etag)
{
    QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", contentType}};
    if (etag.isEmpty())
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), etag.toUtf8()));
    return request("PUT", url, data, headers);
}

} // namespace vcrm
