#include "mail/MailPasswordStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace vcrm {

namespace {

struct JobOutcome
{
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Runs a keychain job to its end (or the time-out) inside a local event loop.
// The job deletes itself when it finishes, also after a time-out, so nothing
// here outlives the call but the shared outcome.
std::shared_ptr<JobOutcome> runJob(QKeychain::Job* job, int timeoutMs)
{
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, &loop](QKeychain::Job* done) {
        outcome->finished = true;
        outcome->error = done->error();
        outcome->errorText = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            outcome->text = read->textData();
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!outcome->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // the loop is gone once we return: a late answer must not touch it
    QObject::disconnect(job, &QKeychain::Job::finished, job, nullptr);
    if (!outcome->finished) {
        outcome->error = QKeychain::NoBackendAvailable;
        outcome->errorText = QStringLiteral("the keyring did not answer");
    }
    return outcome;
}

} // namespace

KeychainPasswordStore::KeychainPasswordStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{
}

void KeychainPasswordStore::write(const QString& key, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    const auto outcome = runJob(job, m_timeoutMs);
    // Without a reachable keyring service QtKeychain reports all kinds of
    // errors (no backend, D-Bus failures as "unknown"): whatever kept the
    // secret out of the keyring, the caller keeps it for the session only.
    if (outcome->error != QKeychain::NoError)
        throw PasswordStoreUnavailable();
}

std::optional<QString> KeychainPasswordStore::read(const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const auto outcome = runJob(job, m_timeoutMs);
    if (outcome->error != QKeychain::NoError)
        return std::nullopt;
    return outcome->text;
}

void KeychainPasswordStore::remove(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    runJob(job, m_timeoutMs);
}

} // namespace vcrm
