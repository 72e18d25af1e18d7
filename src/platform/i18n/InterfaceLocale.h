#pragma once

#include <QLocale>

namespace vcrm {

// The locale whose month and day names the interface shows: that of an
// interface language (Dictionary::Language), or of the current one. Numbers
// and dates typed by the user keep following the system locale.
QLocale interfaceLocale(int language);
QLocale interfaceLocale();

} // namespace vcrm
