#include "core/PasswordKeyring.h"

#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/widgets/ServerWaitWindow.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

namespace vcrm {

namespace {

const QString kService = QStringLiteral("Vantorell CRM");

struct JobAnswer
{
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString password;
};

// The keyring's error in the program's own words and language (the keyring
// library's texts are English).
QString keyringErrorText(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
        return QString();
    case QKeychain::CouldNotDeleteEntry:
        return TranslateText(QStringLiteral("the keyring could not delete the entry"));
    case QKeychain::AccessDeniedByUser:
        return TranslateText(QStringLiteral("access to the keyring was refused by the user"));
    case QKeychain::AccessDenied:
        return TranslateText(QStringLiteral("access to the keyring was denied"));
    case QKeychain::NoBackendAvailable:
        return TranslateText(QStringLiteral("no keyring service is running"));
    case QKeychain::NotImplemented:
        return TranslateText(QStringLiteral("the keyring does not offer this"));
    case QKeychain::OtherError:
        break;
    }
    return TranslateText(QStringLiteral("the keyring reported an error"));
}

// Runs the job and waits for its answer, at most timeoutMs: meanwhile the
// windows answer, and after a while the server wait window says that the
// keyring has not answered yet, its Cancel ending the wait as if the keyring
// had not answered. The job deletes itself when done, also when it answers
// only after the wait gave up.
JobAnswer runJob(QKeychain::Job* job, int timeoutMs)
{
    job->setAutoDelete(true);
    // never a plain settings file as a fallback: that would keep the password in the clear
    job->setInsecureFallback(false);
    JobAnswer answer;
    answer.errorText = TranslateText(QStringLiteral("The desktop keyring did not answer."));
    // an answer or a time-out after the wait has ended goes nowhere
    QObject waiting;
    bool finished = false;
    bool timedOut = false;
    QObject::connect(job, &QKeychain::Job::finished, &waiting, [&](QKeychain::Job* done) {
        finished = true;
        answer.error = done->error();
        answer.errorText = keyringErrorText(done->error());
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            answer.password = read->textData();
    });
    QTimer::singleShot(timeoutMs, &waiting, [&] { timedOut = true; });
    job->start();
    if (!ServerWaitWindow::awaitAnswer([&] { return finished || timedOut; },
                                       TranslateText(QStringLiteral("msgKeyringNotAnsweredYet"))))
        answer.errorText = TranslateText(QStringLiteral("msgKeyringWaitCancelled"));
    return answer;
}

[[noreturn]] void refuse(const JobAnswer& answer)
{
    throw Error(TranslateText(QStringLiteral("msgKeyringRefused"), answer.errorText));
}

class DesktopKeyring final : public IPasswordKeyring
{
public:
    DesktopKeyring(QString service, int timeoutMs)
        : m_service(std::move(service)), m_timeoutMs(timeoutMs)
    {
    }

    QString unavailableReason() override
    {
        if (m_checked)
            return m_reason;
        // reading a name that is never written tells whether a keyring answers
        auto* probe = new QKeychain::ReadPasswordJob(m_service);
        probe->setKey(QStringLiteral("availability check"));
        const JobAnswer answer = runJob(probe, m_timeoutMs);
        m_checked = true;
        if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound)
            m_reason = TranslateText(QStringLiteral("msgKeyringUnavailable"), answer.errorText);
        return m_reason;
    }

    std::optional<QString> readPassword(const QString& key) override
    {
        auto* job = new QKeychain::ReadPasswordJob(m_service);
        job->setKey(key);
        const JobAnswer answer = runJob(job, m_timeoutMs);
        if (answer.error == QKeychain::EntryNotFound)
            return std::nullopt;
        if (answer.error != QKeychain::NoError)
            refuse(answer);
        return answer.password;
    }

    void writePassword(const QString& key, const QString& password) override
    {
        auto* job = new QKeychain::WritePasswordJob(m_service);
        job->setKey(key);
        job->setTextData(password);
        const JobAnswer answer = runJob(job, m_timeoutMs);
        if (answer.error != QKeychain::NoError)
            refuse(answer);
    }

    void deletePassword(const QString& key) override
    {
        auto* job = new QKeychain::DeletePasswordJob(m_service);
        job->setKey(key);
        const JobAnswer answer = runJob(job, m_timeoutMs);
        if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound)
            refuse(answer);
    }

private:
    QString m_service;
    int m_timeoutMs;
    bool m_checked = false;
    QString m_reason;
};

IPasswordKeyring* g_installed = nullptr; // not owned

} // namespace

std::unique_ptr<IPasswordKeyring> CreateDesktopKeyring(const QString& service, int timeoutMs)
{
    return std::make_unique<DesktopKeyring>(service.isEmpty() ? kService : service, timeoutMs);
}

IPasswordKeyring& LoginKeyring()
{
    if (g_installed)
        return *g_installed;
    static const std::unique_ptr<IPasswordKeyring> desktop = CreateDesktopKeyring();
    return *desktop;
}

void SetLoginKeyring(IPasswordKeyring* keyring)
{
    g_installed = keyring;
}

} // namespace vcrm
