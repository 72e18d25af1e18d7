#include "callcentre/CallCentreModule.h"

#include "callcentre/TdmCallCenter.h"
#include "core/TdmConnection.h"
#include "core/services/IPhoneList.h"
#include "core/registry/DataModuleRegistry.h"
#include "core/registry/MainCommandRegistry.h"
#include "core/registry/StartupOrder.h"

#include <utility>

namespace vcrm {

namespace {

// The cards' phones go into the phone lists through the call-centre module.
class PhoneListService : public IPhoneList
{
public:
    bool SavePhones(int Kind, qint64 SubjectID, const QStringList& Phones, const QList<QVariant>& PhoneTypes,
                    const QStringList& OldPhones) override
    {
        return dmCallCenter && dmCallCenter->SavePhones(Kind, SubjectID, Phones, PhoneTypes, OldPhones);
    }
};

PhoneListService phoneListService;

} // namespace

void RegisterCallCentreModule()
{
    static bool registered = false;
    if (std::exchange(registered, true))
        return;
    RegisterDataModule({QStringLiteral("TdmCallCenter"), StartupOrder::CallCenter,
                        [] {
                            dmCallCenter = new TdmCallCenter(nullptr, &dmConnection->ADOConnection());
                            InstallPhoneList(&phoneListService);
                        },
                        [] {
                            if (PhoneList() == &phoneListService)
                                InstallPhoneList(nullptr);
                            delete std::exchange(dmCallCenter, nullptr);
                        }});
    // the main window checks the administrator right and shows the list again afterwards
    RegisterMainCommand(QStringLiteral("mnuOptimizePhoneNumbers"), [] {
        if (dmCallCenter)
            dmCallCenter->OptimizePhoneNumbers();
    });
}

} // namespace vcrm
