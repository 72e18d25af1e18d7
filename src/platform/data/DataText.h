#pragma once

#include <QString>

namespace vcrm {

// The data layer's user-facing texts (error messages) pass through here, the
// one place that hands them to the translation layer. The English source
// texts are the dictionary keys (resources/i18n/11-data.mld).
QString dataText(const char* source);

} // namespace vcrm
