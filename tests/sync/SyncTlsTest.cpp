// A calendar server whose certificate no trusted root vouches for, over real
// TLS: refused with its fingerprint until the user approves it, synchronised
// after, and another certificate refused even then.
#include "RadicaleServer.h"
#include "core/MessageBoxRecorder.h"
#include "support/TempDir.h"

#include "platform/i18n/Dictionary.h"
#include "platform/store/IniFile.h"
#include "sync/SyncAccount.h"
#include "sync/TfrmOutlookSynchronize.h"
#include "support/BuildPaths.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vcrm;
using namespace vcrm::test;

namespace {

// The UID matches the file name the test puts on the server, and the summary is what it compares
// after the approved run, so the item seen there must have come over TLS.
const QByteArray kTodo = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:t\r\nBEGIN:VTODO\r\nUID:tls1\r\nSUMMARY:over TLS\r\n"
                         "END:VTODO\r\nEND:VCALENDAR\r\n";

class SyncTlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // English is set explicitly, as the question and the refusal are searched for fixed text
        // below.
        Dictionary::instance().load(test::BuiltDictionary());
        Dictionary::instance().setLanguage(Dictionary::English);
    }

    // A self-signed certificate for 127.0.0.1 made by openssl; empty when it cannot be made.
    QString makeCertificate(const QString& name)
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            return {};
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The -nodes option leaves the key unencrypted, so it can be loaded without a passphrase.
        // The address is also given as a subject alternative name, because an IP address is
        // matched there; the certificate then fits the host, and only its missing trust remains to
        // be decided.
        p.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                          "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", m_app.filePath(name + ".key"), "-out",
                          m_app.filePath(name + ".pem")});
        // waitForFinished is also false when openssl did not start or needs more than 60 seconds,
        // so these cases end in the empty path too.
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return {};
        return m_app.filePath(name + ".pem");
    }
    // Returns the reason for a failure, empty when the server runs; the callers test for
    // emptiness, not for a success value.
    QString start(RadicaleServer& server, const QString& name)
    {
        const QString certificate = makeCertificate(name);
        if (certificate.isEmpty())
            return QStringLiteral("openssl cannot make a certificate");
        return server.start(certificate, m_app.filePath(name + ".key"));
    }
    // The account as the options dialog stores it, with the password the keyring would give.
    DavAccountSettings storedAccount(const QUrl& url)
    {
        // Only the address and the user are written, so a fingerprint kept by an earlier approval
        // stays in the file and is read back with the account.
        IniFile ini(TfrmOutlookSynchronize::settingsFile());
        ini.writeString(QStringLiteral("Main"), QStringLiteral("AccountAddress"), url.toString());
        ini.writeString(QStringLiteral("Main"), QStringLiteral("AccountUser"), QString::fromLatin1(RadicaleServer::kUser));
        DavAccountSettings a = TfrmOutlookSynchronize::readAccount();
        a.password = QString::fromLatin1(RadicaleServer::kPassword);
        a.timeoutMs = 10000;
        return a;
    }
    QString storedFingerprint()
    {
        return IniFile(TfrmOutlookSynchronize::settingsFile())
            .readString(QStringLiteral("Main"), QStringLiteral("AccountFingerprint"), QString());
    }

    // Holds the key and certificate files; the servers pass different names, so the second pair
    // does not overwrite the first.
    TempAppDir m_app;
};

} // namespace

TEST_F(SyncTlsTest, AnUnverifiedCertificateIsUsedOnlyOnceApprovedAndOnlyThatOne)
{
    RadicaleServer server;
    // A machine that cannot provide the server skips the test instead of failing it.
    if (const QString why = start(server, QStringLiteral("first")); !why.isEmpty())
        GTEST_SKIP() << "no TLS calendar server: " << why.toStdString();
    ASSERT_TRUE(server.makeCollection("todo", "My tasks", {"VTODO"}));
    ASSERT_EQ(server.put("/anna/todo/tls1.ics", kTodo, "text/calendar"), 201);
    // refused: the question named the certificate, the run is refused with it
    DavAccountSettings account = storedAccount(server.url());
    {
        MessageBoxRecorder boxes;
        boxes.answerWith({mbNo});
        EXPECT_FALSE(TfrmOutlookSynchronize::ApproveServerCertificate(account));
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts()[0].contains(QStringLiteral("127.0.0.1"))) << boxes.texts()[0].toStdString();
        const QString shown = boxes.texts()[0];
        QString error;
        SyncAccount refused(account);
        EXPECT_FALSE(refused.folders(error));
        EXPECT_TRUE(error.contains(QStringLiteral("SHA-256"))) << error.toStdString();
        // the fingerprint in the question and in the refusal is the server's
        const QString peer = error.section(QStringLiteral("SHA-256 "), 1).section(u')', 0, 0);
        // SHA-256 gives 32 bytes; two hex digits for each and one separator between neighbours
        // make 32 * 3 - 1 = 95 characters. The length has to be asserted first, because an empty
        // cut would be contained in any question text.
        ASSERT_EQ(peer.size(), 32 * 3 - 1) << error.toStdString();
        EXPECT_TRUE(shown.contains(peer));
        EXPECT_TRUE(storedFingerprint().isEmpty());
    }

    // approved: kept in the INI, and the account synchronises
    {
        MessageBoxRecorder boxes;
        boxes.answerWith({mbYes});
        EXPECT_TRUE(TfrmOutlookSynchronize::ApproveServerCertificate(account));
        EXPECT_EQ(boxes.texts().size(), 1);
    }
    EXPECT_FALSE(storedFingerprint().isEmpty());
    // The approval is written into the passed account as well as the INI, so the caller need not
    // read the account again.
    EXPECT_EQ(account.trustedFingerprint, storedFingerprint());
    DavAccountSettings again = storedAccount(server.url());
    EXPECT_EQ(again.trustedFingerprint, storedFingerprint()) << "the next run reads the approval";
    {
        // No answer is prepared, since a stored fingerprint must settle the matter without a
        // question.
        MessageBoxRecorder boxes;
        EXPECT_TRUE(TfrmOutlookSynchronize::ApproveServerCertificate(again));
        EXPECT_TRUE(boxes.texts().isEmpty()) << "an approved server is not asked about again";
    }
    SyncAccount sync(again);
    QString error;
    const auto folders = sync.folders(error);
    ASSERT_TRUE(folders) << error.toStdString();
    ASSERT_EQ(folders->size(), 1);
    // The task was stored moments ago, so a limit one day back includes it with a wide margin.
    const auto items = sync.itemsChangedAfter(folders->first(), QDateTime::currentDateTime().addDays(-1), error);
    ASSERT_TRUE(items) << error.toStdString();
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->first().subject, QStringLiteral("over TLS"));

    // another certificate on the account's address is refused without asking
    RadicaleServer other;
    // Here a failed start fails the test: the first server has already shown that certificates can
    // be made.
    ASSERT_TRUE(start(other, QStringLiteral("second")).isEmpty());
    DavAccountSettings moved = storedAccount(other.url());
    EXPECT_EQ(moved.trustedFingerprint, storedFingerprint());
    {
        MessageBoxRecorder boxes;
        // True means only that there is nothing to ask, because the account already carries a
        // fingerprint. The certificate itself is judged on connecting, so the refusal comes from
        // folders() below.
        EXPECT_TRUE(TfrmOutlookSynchronize::ApproveServerCertificate(moved));
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
    SyncAccount foreign(moved);
    EXPECT_FALSE(foreign.folders(error));
    EXPECT_TRUE(error.contains(QStringLiteral("SHA-256"))) << error.toStdString();
    EXPECT_FALSE(error.contains(storedFingerprint())) << "the refusal names the other certificate";
}
