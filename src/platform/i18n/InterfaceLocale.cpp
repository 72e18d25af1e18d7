#include "platform/i18n/InterfaceLocale.h"

#include "platform/i18n/Dictionary.h"

#include <QByteArray>
#include <QtGlobal>

#include <clocale>

// glibc's counter of loaded catalogues: a change makes gettext look again
extern "C" int _nl_msg_cat_cntr;

namespace vcrm {

QLocale interfaceLocale(int language)
{
    if (language == Dictionary::Russian)
        return QLocale(QLocale::Russian, QLocale::Russia);
    return QLocale(QLocale::English, QLocale::UnitedKingdom);
}

QLocale interfaceLocale()
{
    return interfaceLocale(Dictionary::instance().language());
}

void applyInterfaceLocale(int language)
{
    QLocale locale = interfaceLocale(language);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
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

} // namespace vcrm
