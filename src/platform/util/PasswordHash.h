#pragma once

#include <QString>

namespace vcrm {

// Workers' passwords are never stored as typed: the store keeps a salted,
// deliberately slow hash in a self-describing text,
//     "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>",
// so the cost can be raised later without invalidating stored hashes.
inline constexpr int kPasswordHashIterations = 600000;

// A fresh random salt every call, so equal passwords hash differently.
// Throws Error when the system gives no random bytes.
QString hashPassword(const QString& password, int iterations = kPasswordHashIterations);

// Whether the typed password matches the stored text (compared in constant
// time). An empty stored text is a worker without a password: only an empty
// password matches it. Anything else that is not a hash of ours never matches.
bool verifyPassword(const QString& password, const QString& stored);

} // namespace vcrm
