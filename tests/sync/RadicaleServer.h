#pragma once

#include <QTemporaryDir>

#include <QProcess>
#include <QString>
#include <QUrl>

#include <memory>

namespace vcrm::test {

// A real Radicale server on loopback, in a temporary folder, with one user in
// a plain password file. start() says why when it cannot run (then skip).
class RadicaleServer
{
public:
    static constexpr const char* kUser = "anna";
    static constexpr const char* kPassword = "s3cret";

    RadicaleServer();
    ~RadicaleServer();

    // With a certificate and key (PEM files) the server speaks only TLS, and
    // the helpers below trust exactly that certificate (its fingerprint).
    QString start(const QString& certificateFile = {}, const QString& keyFile = {});
    QUrl url() const;
    // A calendar or address book of the user, made with MKCOL; components "VTODO", "VEVENT" or both; empty
    // components make an address book.
    bool makeCollection(const QString& name, const QString& displayName, const QStringList& components);
    // Raw requests for the tests that change the server behind the client's back.
    int put(const QString& path, const QByteArray& data, const QByteArray& contentType);
    QByteArray get(const QString& path);
    int remove(const QString& path);
    // Gives the user's collection another display name (PROPPATCH).
    bool rename(const QString& name, const QString& displayName);

private:
    // One try on a free port; empty when our own server listens there.
    QString launch(const QString& program, const QString& tls);
    // The server answering on the port keeps its collections in our folder.
    bool answersFromOurFolder();
    void stop();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_trusted; // the TLS certificate's fingerprint; empty without TLS
};

} // namespace vcrm::test
