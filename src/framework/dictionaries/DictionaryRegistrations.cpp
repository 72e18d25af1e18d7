#include "framework/addinfo/AddInfoTypeDictionary.h"
#include "framework/addinfo/CustomDictionaries.h"
#include "framework/dictionaries/LookupDictionaries.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/TdictSysInfo.h"
#include "framework/groups/TdictSectionFilter.h"

namespace vcrm {

// The framework's own dictionaries, registered on the dispatcher's first
// request. The subsystems register theirs in their Register...Module function.
void RegisterStandardDictionaries()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterLookupDictionaries();
    RegisterSysInfoDictionary();
    RegisterCustomDictionaries();
    RegisterAddInfoTypeDictionary();
    RegisterSectionFilterDictionary();
}

} // namespace vcrm
