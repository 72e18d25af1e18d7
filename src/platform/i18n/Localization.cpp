#include "platform/i18n/Localization.h"

#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/store/IniFile.h"

namespace vcrm {

namespace {
constexpr QLatin1String kSection("Localization");
constexpr QLatin1String kLanguage("Language");
constexpr QLatin1String kCharset("Charset");
constexpr QLatin1String kEnglish("english");
constexpr QLatin1String kRussian("russian");
} // namespace

void applyLocalization(const IniFile& settings, Dictionary& dictionary)
{
    const QString language = settings.readString(kSection, kLanguage, kRussian).toLower();
    if (language == kRussian)
        dictionary.setLanguage(Dictionary::Russian);
    else if (language == kEnglish)
        dictionary.setLanguage(Dictionary::English);
    dictionary.setCharset(settings.readInteger(kSection, kCharset, 1));
    applyInterfaceLocale(dictionary.language());
}

void saveLocalization(IniFile& settings, const Dictionary& dictionary)
{
    if (dictionary.language() == Dictionary::English)
        settings.writeString(kSection, kLanguage, kEnglish);
    else if (dictionary.language() == Dictionary::Russian)
        settings.writeString(kSection, kLanguage, kRussian);
}

} // namespace vcrm
