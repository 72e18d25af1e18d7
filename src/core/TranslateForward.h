#pragma once

#include <QString>

namespace vcrm {

// Stand-in until the translation layer lands: returns the text unchanged.
QString TranslateText(const QString& text);

} // namespace vcrm
