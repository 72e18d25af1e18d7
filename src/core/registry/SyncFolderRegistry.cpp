/*
 * Holds the single folder lister, where a new one replaces the last, and builds server names.
 */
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

QString SyncServerName(const QUrl& address)
{
    // QUrl gives -1 for an absent port, so only an explicit one such as 8443 is appended.
    return address.port() > 0 ? QStringLiteral("%1:%2").arg(address.host()).arg(address.port()) : address.host();
}

} // namespace vcrm
