/*
 * Maps a dictionary language number to a QLocale, with British English for every number but
 * Russian's, and can make it the default that later default-constructed QLocale objects take.
 */
#include "platform/i18n/InterfaceLocale.h"

#include "platform/i18n/Dictionary.h"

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

} // namespace vcrm
