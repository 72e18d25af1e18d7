#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace vcrm {

// One property of a WebDAV multistatus answer, keyed "namespace|name".
struct DavProperty
{
    QString text;          // the text of a simple property (etag, calendar data, ...)
    QStringList children;  // "namespace|name" of its child elements (resourcetype)
    QStringList hrefs;     // the hrefs inside it (principal, home sets)
    QStringList compNames; // NAME attributes of comp children (supported components)
};

struct DavResponse
{
    QString href;
    int status = 0; // of the response itself when it has one (e.g. 404 for a missing item)
    QHash<QString, DavProperty> props; // only those found (propstat 2xx)
};

// Parses a 207 multistatus body. False on XML that is not one.
bool ParseDavMultiStatus(const QByteArray& xml, QList<DavResponse>& out, QString& error);

inline QString DavKey(const char* ns, const char* name)
{
    return QString::fromLatin1(ns) + u'|' + QString::fromLatin1(name);
}
constexpr const char* kDavNs = "DAV:";
constexpr const char* kCalDavNs = "urn:ietf:params:xml:ns:caldav";
constexpr const char* kCardDavNs = "urn:ietf:params:xml:ns:carddav";

} // namespace vcrm
