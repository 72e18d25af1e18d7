#include "framework/addinfo/AddInfoTypeDictionary.h"
#include "framework/addinfo/CustomDictionaries.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictSysInfo.h"
#include "framework/dictionaries2/SalesDictionaryRegistrations.h"
#include "framework/groups/TdictSectionFilter.h"

namespace vcrm {

// Every subsystem's dictionaries, registered on the dispatcher's first
// request. A subsystem adds its own registration call here.
void RegisterStandardDictionaries()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterLookupDictionaries();
    RegisterSysInfoDictionary();
    RegisterSalesDictionaries();
    RegisterCustomDictionaries();
    RegisterAddInfoTypeDictionary();
    RegisterSectionFilterDictionary();
}

} // namespace vcrm
