/*
 * Answers each request for the version caption with a null QString.
 */
#include "core/ServiceShim.h"

namespace vcrm::shim {

QString versionCaption()
{
    return QString();
}

} // namespace vcrm::shim
