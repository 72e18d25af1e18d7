#include "sync/SyncModule.h"

namespace vcrm {

void RegisterSyncModule()
{
}

} // namespace vcrm
