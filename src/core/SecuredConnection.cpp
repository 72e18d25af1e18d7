/*
 * Reads and writes the encrypted connection string. Both directions obtain their cipher from
 * cipherFor, so the seeds in the settings pass the same checks whether the file is being decrypted
 * or produced. Failures are raised as Error with a translated message, while an absent or empty
 * file simply yields an empty string.
 */
#include "core/SecuredConnection.h"

#include "core/RsaBlockCipher.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/FileIo.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

#include <QDir>
#include <QFile>

namespace vcrm {

namespace {

const QString kSection = QStringLiteral("SecuredConnection");
constexpr int kNumberSeedDigits = 18;
constexpr int kTextSeedLength = 20;

// The seeds that early installations shared: they are in the repository's
// history, so a file secured with either of them is readable by anyone.
constexpr QLatin1StringView kPublishedNumber("482913775061238847");
constexpr QLatin1StringView kPublishedText("VantorellQRSecureKey");

[[noreturn]] void badSeed(const IniFile& settings, const QString& key)
{
    throw Error(TranslateText(QStringLiteral("msgSecuredConnectionBadKey"), settings.fileName(), kSection, key));
}

[[noreturn]] void refuseTooLarge(const QString& path)
{
    throw Error(TranslateText(QStringLiteral("msgSecuredConnectionTooLarge"),
                              QDir::toNativeSeparators(path), QString::number(kSecuredConnectionMaxSize)));
}

RsaBlockCipher cipherFor(const IniFile& settings)
{
    const SecuredConnectionSeeds seeds = ReadSecuredConnectionSeeds(settings);
    return RsaBlockCipher(seeds.number, seeds.text);
}

} // namespace

SecuredConnectionSeeds ReadSecuredConnectionSeeds(const IniFile& settings)
{
    settings.checkReadable();
    // A missing key reads as an empty string, which fails the length test below and is reported
    // like a malformed one.
    const QString number = settings.readString(kSection, QStringLiteral("KeyNumber"), QString());
    const QString text = settings.readString(kSection, QStringLiteral("KeyText"), QString());
    // Compares with '0' to '9' directly because QChar::isDigit also accepts the digits of other
    // scripts.
    const bool digitsOnly = std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (number.size() != kNumberSeedDigits || !digitsOnly)
        badSeed(settings, QStringLiteral("KeyNumber"));
    // Characters below 256 survive toLatin1 as one byte each, so 20 characters give exactly 20
    // bytes.
    const bool singleBytes = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
    if (text.size() != kTextSeedLength || !singleBytes)
        badSeed(settings, QStringLiteral("KeyText"));
    // One match is enough to refuse the pair, even when the other seed is new.
    if (number == kPublishedNumber || text == kPublishedText)
        throw Error(TranslateText(QStringLiteral("msgSecuredConnectionPublishedKey"), settings.fileName(), kSection));
    return {number.toLatin1(), text.toLatin1()};
}

QString ReadSecuredConnectionString()
{
    const QString path = applicationFilePath(QString::fromLatin1(kSecuredConnectionFile));
    // one byte more than allowed tells an oversized file (it may also grow
    // while it is read); a FIFO or device under the name is refused, not waited on
    const std::optional<QByteArray> cipher = readWholeFile(path, kSecuredConnectionMaxSize + 1);
    // Returns before Settings.ini is opened, so an installation without the encrypted file needs
    // no seeds.
    if (!cipher || cipher->isEmpty())
        return QString();
    // At most 1025 bytes were requested, so a result of 1025 means the file is over the limit of
    // 1024, whatever its real size.
    if (cipher->size() > kSecuredConnectionMaxSize)
        refuseTooLarge(path);
    const IniFile settings(applicationFilePath(QStringLiteral("Settings.ini")));
    return QString::fromUtf8(cipherFor(settings).decrypt(*cipher));
}

void WriteSecuredConnectionFile(const QString& file, const QString& connectionString, const IniFile& settings)
{
    refuseLiveDatabaseTarget(file);
    const QByteArray cipher = cipherFor(settings).encrypt(connectionString.toUtf8());
    // The limit applies to the encrypted bytes, not to the text typed in. It is checked before the
    // output is opened, so a string that is too long leaves the existing file alone.
    if (cipher.size() > kSecuredConnectionMaxSize)
        throw Error(TranslateText(QStringLiteral("msgSecuredConnectionStringTooLong"),
                                  QString::number(cipher.size()), QString::number(kSecuredConnectionMaxSize)));
    // the file opens the database: only its owner may read it
    ChosenSaveFile out(file);
    // The order matters: permissions are narrowed before the content is written, and commit comes
    // last, after the full length was accepted. A short write counts as a failure.
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || out.write(cipher) != cipher.size() || !out.commit())
        throw Error(TranslateText(QStringLiteral("msgSecuredConnectionCantWrite"), file, out.errorString()));
}

} // namespace vcrm
