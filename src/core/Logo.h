#pragma once

#include <QString>

class QPixmap;

namespace vcrm {

// The program's logo for an interface language (1 English, 2 Russian), shown
// by the progress and about windows. The resource name is "LOGO_EN" or
// "LOGO_RU"; any other language gets the English one.
QString logoResourceName(int language);
QPixmap logoBitmap(int language);

} // namespace vcrm
