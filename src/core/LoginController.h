#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace vcrm {

class IPasswordKeyring;

// One password length limit for typing, storing and checking passwords.
inline constexpr int kMaxPasswordLength = 50;

// A worker the login offers.
struct TLoginUser
{
    qint64 Id = 0;
    QString Name;
    bool IsAdmin = false;
    QString EMail;
    QVariant CompanyId;
};

// Waiting between wrong passwords: the first three tries are free, then each
// further try waits 1 s, 2 s, 4 s, ... at most 30 s after the last failure.
class TLoginBackOff
{
public:
    using Clock = std::function<QDateTime()>;
    explicit TLoginBackOff(Clock clock = {});

    void recordFailure();
    void recordSuccess();
    int failures() const { return m_failures; }
    // Milliseconds until the next try is allowed; 0 when it is allowed now.
    qint64 remainingWaitMs() const;
    // The wait that follows the given number of failures, in seconds.
    static int waitSecondsAfter(int failures);

private:
    QDateTime now() const;

    Clock m_clock;
    int m_failures = 0;
    QDateTime m_lastFailure;
};

// What the login dialog does, without its widgets: the worker list, the
// password check against the stored salted hash, the waits after wrong
// passwords, the remembered choice in the registry (\...\LoginForm: UserID
// and SavePassword) and the saved password in the desktop keyring.
class TLoginController
{
public:
    explicit TLoginController(IPasswordKeyring& keyring, TLoginBackOff::Clock clock = {});

    // The workers of dmAdmin's user list, by name.
    const QList<TLoginUser>& users() const { return m_users; }
    void loadUsers();
    // The index in users() of the preselected worker: the last one who logged
    // in when he is still a worker, else the first; -1 for an empty list.
    int preselectedIndex() const;

    // Whether "Save password" can be offered: empty when it can, otherwise
    // the reason shown to the user.
    QString keyringUnavailableReason();
    // The stored "Save password" state (false when the keyring cannot be used).
    bool savePasswordChecked();
    // The saved password of the preselected worker, or empty. A keyring that
    // refuses gives an empty password and its reason in lastKeyringProblem().
    QString savedPassword(qint64 userId);
    const QString& lastKeyringProblem() const { return m_keyringProblem; }

    enum class Result { LoggedIn, WrongPassword, MustWait, NoUser };
    // Checks the typed password of the worker at index. On success sets the
    // login globals, remembers the worker and the "Save password" state and
    // keeps or drops the saved password; a keyring that refuses is reported
    // through lastKeyringProblem() and "Save password" is stored as off.
    Result tryLogin(int index, const QString& password, bool savePassword);
    const TLoginBackOff& backOff() const { return m_backOff; }

    // The keyring entry of a worker of this installation.
    static QString keyringKey(qint64 userId);

private:
    bool passwordMatches(qint64 userId, const QString& password) const;
    void remember(const TLoginUser& user, const QString& password, bool savePassword);

    IPasswordKeyring& m_keyring; // not owned
    TLoginBackOff m_backOff;
    QList<TLoginUser> m_users;
    QString m_keyringProblem;
};

// The registry key of the login, below the program's root.
QString LoginRegistryKey();

} // namespace vcrm
