#include "mail/MailPasswordStore.h"

#include "core/PasswordKeyring.h"
#include "platform/util/Error.h"

namespace vcrm {

KeychainPasswordStore::KeychainPasswordStore(const QString& service, int timeoutMs)
    : m_keyring(CreateDesktopKeyring(service, timeoutMs))
{
}

KeychainPasswordStore::~KeychainPasswordStore() = default;

void KeychainPasswordStore::write(const QString& key, const QString& secret)
{
    // Without a reachable keyring service QtKeychain reports all kinds of
    // errors (no backend, D-Bus failures as "unknown"): whatever kept the
    // secret out of the keyring, the caller keeps it for the session only.
    try {
        m_keyring->writePassword(key, secret);
    } catch (const Error&) {
        throw PasswordStoreUnavailable();
    }
}

std::optional<QString> KeychainPasswordStore::read(const QString& key)
{
    try {
        return m_keyring->readPassword(key);
    } catch (const Error&) {
        return std::nullopt;
    }
}

void KeychainPasswordStore::remove(const QString& key)
{
    try {
        m_keyring->deletePassword(key);
    } catch (const Error&) {
        // nothing to remove where no keyring answers
    }
}

} // namespace vcrm
