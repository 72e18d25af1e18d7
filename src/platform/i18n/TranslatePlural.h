#pragma once

#include <QString>

namespace vcrm {

// A count with its noun in the form the current language wants for it
// ("1 contact", "2 contacts"; "1 контакт", "3 контакта", "5 контактов").
// The dictionary gives the forms of `text` separated by '|': English the
// singular and the plural, Russian the forms for 1, for 2 to 4 and for 5 (21
// takes the first, 12 the last); "%n" stands for the count. A text the
// dictionary lacks is its own single form.
QString TranslatePlural(const QString& text, qint64 n);

} // namespace vcrm
