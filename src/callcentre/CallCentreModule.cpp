#include "callcentre/CallCentreModule.h"

#include "callcentre/TdmCallCenter.h"
#include "core/TdmConnection.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/StartupOrder.h"

#include <utility>

namespace vcrm {

void RegisterCallCentreModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    RegisterDataModule({QStringLiteral("TdmCallCenter"), StartupOrder::CallCenter,
                        [] { dmCallCenter = new TdmCallCenter(nullptr, &dmConnection->ADOConnection()); },
                        [] { delete std::exchange(dmCallCenter, nullptr); }});
    // the main window checks the administrator right and shows the list again afterwards
    RegisterMainCommand(QStringLiteral("mnuOptimizePhoneNumbers"), [] {
        if (dmCallCenter)
            dmCallCenter->OptimizePhoneNumbers();
    });
}

} // namespace vcrm
