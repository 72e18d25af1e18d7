#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace vcrm {

// Where "Save password" keeps a worker's password: the desktop's keyring
// (Secret Service or KWallet), never the registry store or Settings.ini.
// Every operation throws Error with the keyring's own reason when the keyring
// refuses.
class IPasswordKeyring
{
public:
    virtual ~IPasswordKeyring() = default;
    // Empty when the keyring can be used; otherwise why not, for the user.
    virtual QString unavailableReason() = 0;
    // nullopt when nothing is stored under the key.
    virtual std::optional<QString> readPassword(const QString& key) = 0;
    virtual void writePassword(const QString& key, const QString& password) = 0;
    // Nothing stored under the key is no error.
    virtual void deletePassword(const QString& key) = 0;
};

// The desktop keyring through QtKeychain, under the service "Vantorell CRM"
// unless another is named. Each call waits for the keyring's answer at most
// timeoutMs; a keyring that does not answer counts as refusing.
std::unique_ptr<IPasswordKeyring> CreateDesktopKeyring(const QString& service = QString(), int timeoutMs = 5000);

// The keyring the login uses: the desktop's unless a test installed another.
IPasswordKeyring& LoginKeyring();
// Installs a keyring for the login (not owned); nullptr restores the desktop's.
void SetLoginKeyring(IPasswordKeyring* keyring);

} // namespace vcrm
