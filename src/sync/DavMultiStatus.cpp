/*
 * Turns the XML of a WebDAV 207 answer into DavResponse records by pulling through it once,
 * without building a tree. ParseDavMultiStatus walks the response elements, readPropstat gathers
 * the properties of one status group and readProperty flattens a single property. All share one
 * reader, and each helper must leave it on the end tag of the element it was given, or its caller
 * loses its place. XML errors are not reported where they occur: the loops just stop, and the
 * error is checked once at the end.
 */
#include "sync/DavMultiStatus.h"

#include "platform/i18n/TranslateText.h"

#include <QXmlStreamReader>

namespace vcrm {

namespace {

// Uses the resolved namespace, not the prefix, so the key equals DavKey() whichever prefix the
// server chose.
QString key(const QXmlStreamReader& r)
{
    return r.namespaceUri().toString() + u'|' + r.name().toString();
}

// Gives 0 when no code can be read, which readPropstat treats as not found.
int statusCode(const QString& line)
{
    // "HTTP/1.1 200 OK"
    const QStringList parts = line.simplified().split(u' ');
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// Reads one property element (the reader is on its start) to its end.
DavProperty readProperty(QXmlStreamReader& r)
{
    DavProperty p;
    // Depth 1 is the property itself and 2 a direct child. For a resourcetype holding collection
    // and calendar, both start at depth 2 and land in children.
    int depth = 1;
    while (depth > 0 && !r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == 2)
                p.children.append(key(r));
            if (r.name() == u"href" && r.namespaceUri() == QLatin1String(kDavNs)) {
                // Reading the text also consumes the href's end tag, so the loop will not see it
                // and the depth is taken back here.
                p.hrefs.append(r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
                --depth; // the reader stands on its end now
            } else if (r.name() == u"comp" && r.namespaceUri() == QLatin1String(kCalDavNs))
                p.compNames.append(r.attributes().value(QStringLiteral("name")).toString().toUpper());
        } else if (r.isEndElement()) {
            --depth;
        } else if (r.isCharacters() && depth == 1) {
            // Added up because the reader may hand over one text in several pieces.
            p.text += r.text();
        }
    }
    return p;
}

void readPropstat(QXmlStreamReader& r, DavResponse& resp)
{
    // Held back until the group's end, since the status may follow the properties it applies to.
    QHash<QString, DavProperty> props;
    int status = 0;
    while (r.readNextStartElement()) {
        if (r.name() == u"prop") {
            // The order in which the two arguments are evaluated does not matter: readProperty
            // stops on the end tag, which has the same name and namespace as the start.
            while (r.readNextStartElement())
                props.insert(key(r), readProperty(r));
        } else if (r.name() == u"status") {
            status = statusCode(r.readElementText());
        } else {
            r.skipCurrentElement();
        }
    }
    if (status >= 200 && status < 300)
        for (auto it = props.cbegin(); it != props.cend(); ++it)
            resp.props.insert(it.key(), it.value());
}

} // namespace

// Appends to `out` without clearing it, and records read before an XML error stay there, so use
// the list only when this returns true.
bool ParseDavMultiStatus(const QByteArray& xml, QList<DavResponse>& out, QString& error)
{
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != u"multistatus" || r.namespaceUri() != QLatin1String(kDavNs)) {
        error = TranslateText(QStringLiteral("the server's answer is not a WebDAV multistatus"));
        return false;
    }
    while (r.readNextStartElement()) {
        if (r.name() != u"response") {
            r.skipCurrentElement();
            continue;
        }
        DavResponse resp;
        while (r.readNextStartElement()) {
            if (r.name() == u"href")
                resp.href = r.readElementText().trimmed();
            else if (r.name() == u"status")
                resp.status = statusCode(r.readElementText());
            else if (r.name() == u"propstat")
                readPropstat(r, resp);
            else
                r.skipCurrentElement();
        }
        out.append(resp);
    }
    // readNextStartElement returns false both at a normal end and on an error; only this test
    // tells a cut-off answer from a complete one.
    if (r.hasError()) {
        error = TranslateText(QStringLiteral("the server's answer is broken XML: %1")).arg(r.errorString());
        return false;
    }
    return true;
}

} // namespace vcrm
