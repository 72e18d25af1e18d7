/*
 * Serves fixed HTTP replies from inside the test process, so a browser under test needs no outside
 * network. The constructor starts listening and ties each accepted socket to answer(), which notes
 * the path, picks head and body by it and closes the connection. Everything runs on the event loop
 * of the owning thread, so a test must keep that loop turning while it waits for a page.
 */
#pragma once

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace vcrm::test {

// A small web server on loopback: each path answers as the table below says;
// "/never" accepts the request and never answers.
class LoopbackSite
{
public:
    LoopbackSite()
    {
        // No port is given, so the system picks a free one and url() has to ask the server for it.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path));
    }
    QStringList requested;

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        // "GET /second HTTP/1.1" split at spaces gives "/second" at index 1; value() yields an
        // empty path if there is no such part, which ends in the 404 branch.
        const QByteArray path = request.split(' ').value(1);
        requested << QString::fromLatin1(path);
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
        QByteArray body;
        if (path == "/") {
            body = "<html><head><title>Home</title></head><body><a id='next' href='/second'>next</a></body></html>";
        } else if (path == "/second") {
            body = "<html><head><title>Second</title></head><body>second</body></html>";
        } else if (path == "/moved") {
            head = "HTTP/1.1 302 Found\r\nLocation: /second\r\n";
        } else if (path == "/tofile") {
            head = "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\n";
        } else if (path == "/download") {
            head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                   "Content-Disposition: attachment; filename=\"tool.bin\"\r\n";
            body = QByteArray(64, 'x');
        } else if (path == "/asks") {
            // what the page is told when it asks to show notifications
            body = "<html><head><title>asking</title><script>"
                   "Notification.requestPermission().then(function(p) { document.title = 'notifications:' + p; });"
                   "</script></head><body>asks</body></html>";
        } else if (path == "/never") {
            // Leaving before the write and the disconnect keeps the socket open, so the browser
            // goes on loading; the path is already in requested.
            return;
        } else {
            head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n";
        }
        socket->write(head + "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                      + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

} // namespace vcrm::test
