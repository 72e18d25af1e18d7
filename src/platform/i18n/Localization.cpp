#include "platform/i18n/Localization.h"

#include "platform/i18n/Dictionary.h"
#include "platform/i18n/InterfaceLocale.h"
#include "platform/store/IniFile.h"

#include <QLocale>
#include <QStringList>
#include <QtGlobal>

#include <clocale>

// glibc's counter of loaded catalogues: a change makes gettext look again
extern "C" int _nl_msg_cat_cntr;

namespace vcrm {

namespace {
constexpr QLatin1String kSection("Localization");
constexpr QLatin1String kLanguage("Language");
constexpr QLatin1String kCharset("Charset");

struct LanguageName
{
    int language;
    QLatin1String name;
    QLatin1String code;
};
constexpr LanguageName kNames[] = {
    {Dictionary::Russian, QLatin1String("russian"), QLatin1String("ru")},
    {Dictionary::English, QLatin1String("english"), QLatin1String("en")},
};

// The system's own language, for what must be said before the interface's
// language is known: Russian on a Russian system, else English.
int systemLanguage()
{
    return QLocale::system().language() == QLocale::Russian ? Dictionary::Russian : Dictionary::English;
}
} // namespace

std::optional<int> languageOfName(const QString& name)
{
    const QString folded = name.trimmed().toLower();
    for (const LanguageName& n : kNames)
        if (folded == n.name || folded == n.code)
            return n.language;
    return std::nullopt;
}

QString languageNames()
{
    QStringList names;
    for (const LanguageName& n : kNames)
        names << n.code << n.name;
    return names.join(QLatin1String(", "));
}

QString applyLocalization(const IniFile& settings, Dictionary& dictionary)
{
    const QString value = settings.readString(kSection, kLanguage, kNames[0].name);
    QString problem;
    if (const std::optional<int> language = languageOfName(value)) {
        dictionary.setLanguage(*language);
    } else {
        const QString text = QStringLiteral("msgUnknownInterfaceLanguage");
        problem = dictionary.text(text, systemLanguage())
                      .value_or(QStringLiteral("The interface language \"%1\" in %2 is unknown; it may be %3."))
                      .arg(value, settings.fileName(), languageNames());
    }
    dictionary.setCharset(settings.readInteger(kSection, kCharset, 1));
    applyInterfaceLocale(dictionary.language());
    applySystemMessagesLanguage(dictionary.language());
    return problem;
}

void applySystemMessagesLanguage(int language)
{
    // gettext takes the catalogue's language from LANGUAGE before the
    // locale, whatever the machine's locale is, but ignores it under the
    // plain "C" locale: the messages' category then gets the C locale in
    // UTF-8, whose own texts are the English ones.
    qputenv("LANGUAGE", language == Dictionary::Russian ? "ru" : "en");
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    if (!current || qstrcmp(current, "C") == 0 || qstrcmp(current, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    // the translations gettext has looked up are kept until told so (the
    // gettext manual's way for a program that changes LANGUAGE)
    ++_nl_msg_cat_cntr;
}

void saveLocalization(IniFile& settings, const Dictionary& dictionary, std::optional<int> applied)
{
    const int language = dictionary.language();
    if (applied == language && settings.valueExists(kSection, kLanguage))
        return;
    const QString written = settings.readString(kSection, kLanguage, QString());
    const std::optional<int> named = languageOfName(written);
    if (named == language)
        return; // the user's own spelling stays
    // a value that names no language was told at start-up, which left the
    // interface in the dictionary's first language, English: it stays for the
    // user to mend (and to be told again) unless he chose Russian meanwhile
    if (!named && !written.trimmed().isEmpty() && language == Dictionary::English)
        return;
    const bool codes = written.trimmed().size() == 2 && languageOfName(written).has_value();
    for (const LanguageName& n : kNames)
        if (n.language == language)
            settings.writeString(kSection, kLanguage, codes ? n.code : n.name);
}

} // namespace vcrm
