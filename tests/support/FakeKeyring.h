#pragma once

#include "core/PasswordKeyring.h"
#include "platform/util/Error.h"

#include <QHash>

namespace vcrm::test {

// A keyring in memory that can be made unavailable or refusing.
class FakeKeyring : public IPasswordKeyring
{
public:
    QString unavailableReason() override { return unavailable; }
    std::optional<QString> readPassword(const QString& key) override
    {
        check();
        if (!entries.contains(key))
            return std::nullopt;
        return entries.value(key);
    }
    void writePassword(const QString& key, const QString& password) override
    {
        check();
        entries.insert(key, password);
    }
    void deletePassword(const QString& key) override
    {
        check();
        entries.remove(key);
    }

    QString unavailable;  // non-empty: the keyring cannot be used
    bool refuses = false; // every operation throws
    QHash<QString, QString> entries;

private:
    void check() const
    {
        if (refuses)
            throw Error(QStringLiteral("The desktop keyring refused: locked"));
    }
};

} // namespace vcrm::test
