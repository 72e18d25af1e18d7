#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace vcrm {

class IPasswordKeyring;

// Where secrets that must not sit in the shared database are kept (the mail
// accounts' server passwords): the user's keyring, or memory in tests and
// where the desktop has no keyring.
class PasswordStore
{
public:
    virtual ~PasswordStore() = default;

    // Whether secrets written here outlive the program run.
    virtual bool isPersistent() const = 0;
    // Stores Secret under Key, replacing what was there. Throws
    // PasswordStoreUnavailable when the secret could not be stored.
    virtual void write(const QString& key, const QString& secret) = 0;
    // The secret under Key; nullopt when there is none or no store.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Removes the secret under Key; nothing when there is none.
    virtual void remove(const QString& key) = 0;
};

// Thrown by write() when there is no keyring or it did not take the secret.
class PasswordStoreUnavailable : public std::exception
{
public:
    const char* what() const noexcept override { return "no keyring is available"; }
};

// The user's keyring through QtKeychain (Secret Service / KWallet). Never
// falls back to a clear-text file. Each call waits for the keyring's answer
// up to `timeoutMs`; a keyring that does not answer counts as none.
class KeychainPasswordStore : public PasswordStore
{
public:
    explicit KeychainPasswordStore(const QString& service, int timeoutMs = 10000);
    ~KeychainPasswordStore() override;
    bool isPersistent() const override { return true; }
    void write(const QString& key, const QString& secret) override;
    std::optional<QString> read(const QString& key) override;
    void remove(const QString& key) override;

private:
    std::unique_ptr<IPasswordKeyring> m_keyring;
};

// Secrets kept in memory for the run: the session store where there is no
// keyring, and the stand-in of tests.
class MemoryPasswordStore : public PasswordStore
{
public:
    bool isPersistent() const override { return false; }
    void write(const QString& key, const QString& secret) override { m_secrets.insert(key, secret); }
    std::optional<QString> read(const QString& key) override
    {
        const auto it = m_secrets.constFind(key);
        return it == m_secrets.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    void remove(const QString& key) override { m_secrets.remove(key); }
    int count() const { return int(m_secrets.size()); }

private:
    QHash<QString, QString> m_secrets;
};

} // namespace vcrm
