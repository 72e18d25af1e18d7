#include "core/ServiceShim.h"

#include "core/ServiceRoutines.h"

namespace vcrm::shim {

QString versionCaption()
{
    return GetVersionCaption();
}

} // namespace vcrm::shim
