/*
 * Checks salted password hashing: hashPassword makes a stored text and verifyPassword tests a
 * typed password against it. The stored text has four parts joined by dollar signs, namely scheme,
 * iteration count, salt and hash, so verifying needs nothing else. The last test takes a good text
 * apart and rebuilds it with a part changed or left out.
 */
#include "platform/util/PasswordHash.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace vcrm;

namespace {
// Few iterations keep the tests quick; the stored text carries its own count.
constexpr int kQuick = 1000;
} // namespace

TEST(PasswordHash, VerifiesOnlyTheExactPassword)
{
    const QString stored = hashPassword(QStringLiteral("Пароль-42"), kQuick);
    EXPECT_TRUE(verifyPassword(QStringLiteral("Пароль-42"), stored));
    struct Case { const char* name; QString typed; };
    // The longer row differs by a trailing blank only, so typed text must not be trimmed before it
    // is hashed.
    const Case wrong[] = {
        {"other letter case", QStringLiteral("пароль-42")},
        {"prefix", QStringLiteral("Пароль-4")},
        {"longer", QStringLiteral("Пароль-42 ")},
        {"empty", QString()},
    };
    for (const Case& c : wrong) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(verifyPassword(c.typed, stored));
    }
}

TEST(PasswordHash, SelfDescribingSaltedText)
{
    const QString a = hashPassword(QStringLiteral("secret"), kQuick);
    // Password and iteration count are the same as for a, which leaves the salt as the one source
    // of difference.
    const QString b = hashPassword(QStringLiteral("secret"), kQuick);
    EXPECT_NE(a, b) << "every hash has its own salt";
    const QStringList parts = a.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts.at(0), QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts.at(1), QStringLiteral("1000"));
    EXPECT_FALSE(a.contains(QStringLiteral("secret")));
    // the default cost is what the text says, so raising it later keeps old hashes valid
    EXPECT_EQ(hashPassword(QStringLiteral("x")).split(QLatin1Char('$')).at(1).toInt(), kPasswordHashIterations);
}

TEST(PasswordHash, EmptyStoredMeansNoPasswordAndForeignTextsNeverMatch)
{
    EXPECT_TRUE(verifyPassword(QString(), QString()));
    EXPECT_FALSE(verifyPassword(QStringLiteral("x"), QString()));
    const QString good = hashPassword(QStringLiteral("x"), kQuick);
    // Reusing the genuine salt and hash makes the altered part the reason for a refusal. The
    // 999999999999 row does not fit a 32-bit int, and it must be refused without running that many
    // rounds.
    const QStringList parts = good.split(QLatin1Char('$'));
    struct Case { const char* name; QString stored; };
    const Case cases[] = {
        {"password stored as typed", QStringLiteral("x")},
        {"other scheme", QStringLiteral("md5$1000$") + parts.at(2) + QLatin1Char('$') + parts.at(3)},
        {"no iterations", QStringLiteral("pbkdf2-sha256$0$") + parts.at(2) + QLatin1Char('$') + parts.at(3)},
        {"absurd iterations", QStringLiteral("pbkdf2-sha256$999999999999$") + parts.at(2) + QLatin1Char('$') + parts.at(3)},
        {"damaged salt", QStringLiteral("pbkdf2-sha256$1000$!!!$") + parts.at(3)},
        {"short hash", QStringLiteral("pbkdf2-sha256$1000$") + parts.at(2) + QStringLiteral("$AAAA")},
        {"missing part", QStringLiteral("pbkdf2-sha256$1000$") + parts.at(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(verifyPassword(QStringLiteral("x"), c.stored));
    }
}
