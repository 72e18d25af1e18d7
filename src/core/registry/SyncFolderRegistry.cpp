#include "core/registry/SyncFolderRegistry.h"

namespace vcrm {

namespace {
SyncFolderLister& lister()
{
    static SyncFolderLister l;
    return l;
}
} // namespace

void SetSyncFolderLister(SyncFolderLister l)
{
    lister() = std::move(l);
}

const SyncFolderLister& GetSyncFolderLister()
{
    return lister();
}

} // namespace vcrm
