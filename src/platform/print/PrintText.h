#pragma once

#include <QString>

namespace vcrm {

// The one place the print layer shows a system text: through the dictionary
// once the translation layer is in the program, as it stands until then.
inline QString printText(const QString& text)
{
    return text;
}

} // namespace vcrm
