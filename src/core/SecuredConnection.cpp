#include "core/SecuredConnection.h"

#include "core/RsaBlockCipher.h"
#include "platform/i18n/TranslateText.h"
#include "platform/store/IniFile.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"

#include <QFile>
#include <QSaveFile>

namespace vcrm {

namespace {

const QString kSection = QStringLiteral("SecuredConnection");
constexpr int kNumberSeedDigits = 18;
constexpr int kTextSeedLength = 20;

[[noreturn]] void badSeed(const IniFile& settings, const QString& key)
{
    throw Error(TranslateText(QStringLiteral("msgSecuredConnectionBadKey"))
                    .arg(settings.fileName(), kSection, key));
}

[[noreturn]] void refuseTooLarge(const QString& path)
{
    throw Error(TranslateText(QStringLiteral("msgSecuredConnectionTooLarge")).arg(path).arg(kSecuredConnectionMaxSize));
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
    const QString number = settings.readString(kSection, QStringLiteral("KeyNumber"), QString());
    const QString text = settings.readString(kSection, QStringLiteral("KeyText"), QString());
    const bool digitsOnly = std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (number.size() != kNumberSeedDigits || !digitsOnly)
        badSeed(settings, QStringLiteral("KeyNumber"));
    const bool singleBytes = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
    if (text.size() != kTextSeedLength || !singleBytes)
        badSeed(settings, QStringLiteral("KeyText"));
    return {number.toLatin1(), text.toLatin1()};
}

QString ReadSecuredConnectionString()
{
    const QString path = applicationFilePath(QString::fromLatin1(kSecuredConnectionFile));
    QFile file(path);
    if (!file.exists())
        return QString();
    if (file.size() > kSecuredConnectionMaxSize)
        refuseTooLarge(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(TranslateText(QStringLiteral("msgSecuredConnectionCantRead")).arg(path, file.errorString()));
    // the size is checked again on what was read: the file may grow meanwhile
    const QByteArray cipher = file.read(kSecuredConnectionMaxSize + 1);
    if (cipher.size() > kSecuredConnectionMaxSize)
        refuseTooLarge(path);
    if (cipher.isEmpty())
        return QString();
    const IniFile settings(applicationFilePath(QStringLiteral("Settings.ini")));
    return QString::fromUtf8(cipherFor(settings).decrypt(cipher));
}

void WriteSecuredConnectionFile(const QString& file, const QString& connectionString, const IniFile& settings)
{
    const QByteArray cipher = cipherFor(settings).encrypt(connectionString.toUtf8());
    if (cipher.size() > kSecuredConnectionMaxSize)
        refuseTooLarge(file);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(cipher) != cipher.size() || !out.commit())
        throw Error(TranslateText(QStringLiteral("msgSecuredConnectionCantWrite")).arg(file, out.errorString()));
}

} // namespace vcrm
