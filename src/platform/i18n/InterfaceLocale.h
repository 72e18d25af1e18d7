#pragma once

#include <QLocale>

namespace vcrm {

// The locale of an interface language (Dictionary::Language), or of the
// current one: its month and day names, its date formats and its decimal
// point.
QLocale interfaceLocale(int language);
QLocale interfaceLocale();
// Makes the language's locale the program's default (QLocale()), so dates
// and numbers are shown and read as the interface's language writes them,
// whatever the machine's locale. Plain numbers keep no thousands separators
// (a format asks for them).
void applyInterfaceLocale(int language);

} // namespace vcrm
