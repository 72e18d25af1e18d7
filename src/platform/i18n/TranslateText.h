#pragma once

#include <QString>

namespace vcrm {

// The text of a message key or source text in the current interface language,
// from the program's dictionary (Dictionary::instance()); the text itself when
// the dictionary has none for that language.
QString TranslateText(const QString& text);

} // namespace vcrm
