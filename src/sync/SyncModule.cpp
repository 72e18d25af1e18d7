#include "sync/SyncModule.h"

#include "core/registry/MainCommandRegistry.h"
#include "sync/TfrmOutlookSynchronize.h"

#include <QApplication>

namespace vcrm {

void RegisterSyncModule()
{
    RegisterMainCommand(QStringLiteral("Synchronize with Outlook"), [] {
        TfrmOutlookSynchronize dialog(QApplication::activeWindow());
        dialog.exec();
    });
}

} // namespace vcrm
