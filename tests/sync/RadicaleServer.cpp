/*
 * Runs a Radicale process for the tests and talks to it through DavClient. start() prepares the
 * TLS settings and the user file, then has launch() try a port, write the configuration, start the
 * process and wait until answersFromOurFolder() confirms who is answering. The port and
 * fingerprint stored on the way decide what url() returns and what the request helpers trust, so
 * those helpers need a start() that returned an empty string. Each helper makes a client of its
 * own for its one request.
 */
#include "RadicaleServer.h"

#include "sync/DavClient.h"

#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace vcrm::test {

namespace {

// User and password are the same constants that start() writes into the server's user file, so a
// request signed in with these settings matches it. An empty fingerprint goes with a server
// without TLS.
DavAccountSettings account(const QUrl& url, const QString& trusted)
{
    DavAccountSettings s;
    s.url = url;
    s.trustedFingerprint = trusted;
    s.user = QString::fromLatin1(RadicaleServer::kUser);
    s.password = QString::fromLatin1(RadicaleServer::kPassword);
    s.timeoutMs = 10000;
    return s;
}

} // namespace

RadicaleServer::RadicaleServer() = default;

RadicaleServer::~RadicaleServer()
{
    // The process has to end before m_dir is destroyed after this body, because the server keeps
    // its collections in that folder.
    stop();
}

// Asks the process to end, and kills it after five seconds without success. With no process, or
// one already ended, it just drops the object, so it can follow any failed launch.
void RadicaleServer::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(2000);
    }
    m_process.reset();
}

// Returns an empty string on success and otherwise the reason. A certificate that cannot be read
// is reported before any process is started.
QString RadicaleServer::start(const QString& certificateFile, const QString& keyFile)
{
    QString tls;
    if (!certificateFile.isEmpty()) {
        QFile pem(certificateFile);
        if (!pem.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read the certificate %1").arg(certificateFile);
        const QList<QSslCertificate> chain = QSslCertificate::fromData(pem.readAll(), QSsl::Pem);
        if (chain.isEmpty())
            return QStringLiteral("no certificate in %1").arg(certificateFile);
        // Must be set before launch(), whose check already connects through url() and this
        // fingerprint. The first certificate in the file is the one taken, in its DER form.
        m_trusted = DavCertificateFingerprint(chain.first().toDer());
        tls = QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n").arg(certificateFile, keyFile);
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("radicale"));
    if (program.isEmpty())
        return QStringLiteral("radicale is not installed");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    QFile users(m_dir.filePath(QStringLiteral("users")));
    users.open(QIODevice::WriteOnly);
    // A plain "user:password" line, as the htpasswd settings written by launch() expect.
    users.write(QByteArray(kUser) + ':' + kPassword + '\n');
    users.close();
    // the free port is found by probing, and another test's server may take
    // it before ours binds it: then ours stops, or the other one answers,
    // and the next try takes another port
    QString why;
    for (int attempt = 0; attempt < 5; ++attempt) {
        why = launch(program, tls);
        if (why.isEmpty())
            return {};
        // The process may still be running, for instance when another server answered on its port,
        // so it is ended before the next try replaces m_process.
        stop();
    }
    return why;
}

QString RadicaleServer::launch(const QString& program, const QString& tls)
{
    {
        // Port 0 lets the system choose a free one. The inner block closes the probe before
        // Radicale starts; while it was listening, the server could not bind the same port.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return QStringLiteral("no free loopback port");
        m_port = probe.serverPort();
    }
    QFile config(m_dir.filePath(QStringLiteral("config")));
    config.open(QIODevice::WriteOnly);
    // The port is filled in first, then the two paths and the TLS lines in a single call, so a
    // percent sign within a path is not taken for a placeholder. The TLS text stands fourth among
    // the values but goes near the top, because it belongs to the [server] section; without TLS it
    // is empty.
    config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n%4"
                                "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\nhtpasswd_encryption = plain\n"
                                "delay = 0\n"
                                "[storage]\nfilesystem_folder = %3\n"
                                "[rights]\ntype = owner_only\n"
                                "[logging]\nlevel = warning\n")
                     .arg(m_port)
                     .arg(m_dir.filePath(QStringLiteral("users")), m_dir.filePath(QStringLiteral("collections")), tls)
                     .toUtf8());
    config.close();
    m_process = std::make_unique<QProcess>();
    // Puts both output channels into one, so that the message for a stopped server holds its error
    // output too.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, {QStringLiteral("--config"), config.fileName()});
    if (!m_process->waitForStarted(5000))
        return QStringLiteral("radicale did not start: %1").arg(m_process->errorString());
    // Up to 100 tries, each waiting at most 100 ms for the connection and then 100 ms more:
    // roughly 10 to 20 seconds in the worst case.
    for (int i = 0; i < 100; ++i) {
        if (m_process->state() == QProcess::NotRunning)
            return QStringLiteral("radicale stopped: %1").arg(QString::fromUtf8(m_process->readAll()));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (s.waitForConnected(100))
            return answersFromOurFolder() ? QString()
                                          : QStringLiteral("another server answered on port %1").arg(m_port);
        QThread::msleep(100);
    }
    return QStringLiteral("radicale did not listen on port %1").arg(m_port);
}

bool RadicaleServer::answersFromOurFolder()
{
    // the user's first request makes the user's collection in the server's folder
    DavClient c(account(url(), m_trusted));
    // Another test's Radicale would accept the same user and also answer 207, so the status alone
    // proves nothing. The user's directory under our own m_dir tells the two apart.
    const auto r = c.request("PROPFIND", url().resolved(QUrl(QStringLiteral("/%1/").arg(kUser))), {}, {{"Depth", "0"}});
    return r.status == 207
        && QFileInfo(m_dir.filePath(QStringLiteral("collections/collection-root/%1").arg(kUser))).isDir();
}

QUrl RadicaleServer::url() const
{
    // The fingerprint doubles as the TLS switch: once start() has stored one, every address begins
    // with https.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/").arg(m_trusted.isEmpty() ? QLatin1String("http") : QLatin1String("https")).arg(m_port));
}

bool RadicaleServer::makeCollection(const QString& name, const QString& displayName, const QStringList& components)
{
    // An empty component list means an address book. The prefix C is bound below to the CardDAV or
    // the CalDAV namespace to match, while CAL is always CalDAV, for the list of components.
    QByteArray type = components.isEmpty() ? "<C:addressbook/>" : "<C:calendar/>";
    QByteArray extra;
    if (!components.isEmpty()) {
        extra = "<CAL:supported-calendar-component-set>";
        for (const QString& c : components)
            extra += "<CAL:comp name=\"" + c.toUtf8() + "\"/>";
        extra += "</CAL:supported-calendar-component-set>";
    }
    const QByteArray ns = components.isEmpty() ? "urn:ietf:params:xml:ns:carddav" : "urn:ietf:params:xml:ns:caldav";
    const QByteArray body = "<?xml version=\"1.0\"?><D:mkcol xmlns:D=\"DAV:\" xmlns:C=\"" + ns
        + "\" xmlns:CAL=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop><D:resourcetype><D:collection/>" + type
        + "</D:resourcetype><D:displayname>" + displayName.toUtf8() + "</D:displayname>" + extra
        + "</D:prop></D:set></D:mkcol>";
    DavClient c(account(url(), m_trusted));
    const auto r = c.request("MKCOL", url().resolved(QUrl(QStringLiteral("/%1/%2/").arg(kUser, name))), body);
    // Only 201, the answer for a newly made collection, counts as success.
    return r.status == 201;
}

// No version condition is passed, so the write replaces whatever the server holds at that path.
// The callers get the bare status, which differs between a new item and a replaced one.
int RadicaleServer::put(const QString& path, const QByteArray& data, const QByteArray& contentType)
{
    DavClient c(account(url(), m_trusted));
    return c.request("PUT", url().resolved(QUrl(path)), data, {{"Content-Type", contentType}}).status;
}

// Gives the body whatever the status was, so for a missing item the caller gets no error, only a
// text without the expected content.
QByteArray RadicaleServer::get(const QString& path)
{
    DavClient c(account(url(), m_trusted));
    return c.get(url().resolved(QUrl(path))).body;
}

int RadicaleServer::remove(const QString& path)
{
    DavClient c(account(url(), m_trusted));
    return c.request("DELETE", url().resolved(QUrl(path))).status;
}

// Changes the shown name alone; the collection keeps its path, which is still built from the first
// argument.
bool RadicaleServer::rename(const QString& name, const QString& displayName)
{
    const QByteArray body = "<?xml version=\"1.0\"?><D:propertyupdate xmlns:D=\"DAV:\"><D:set><D:prop><D:displayname>"
        + displayName.toUtf8() + "</D:displayname></D:prop></D:set></D:propertyupdate>";
    DavClient c(account(url(), m_trusted));
    const auto r = c.request("PROPPATCH", url().resolved(QUrl(QStringLiteral("/%1/%2/").arg(kUser, name))), body,
                             {{"Content-Type", "application/xml"}});
    return r.status == 207;
}

} // namespace vcrm::test
