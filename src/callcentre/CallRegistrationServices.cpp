/*
 * Holds two program-wide sets of callbacks, each created empty on first use: the registration
 * services, which callers change in place, and the view makers, replaced only through their
 * setter.
 */
#include "callcentre/CallRegistrationServices.h"

#include "callcentre/ICallViews.h"

namespace vcrm {

TCallRegistrationServices& CallRegistrationServices()
{
    static TCallRegistrationServices services;
    return services;
}

namespace {

TCallViewMakers& makers()
{
    static TCallViewMakers all;
    return all;
}

} // namespace

void SetCallViewMakers(TCallViewMakers Makers)
{
    makers() = std::move(Makers);
}

const TCallViewMakers& CallViewMakers()
{
    return makers();
}

} // namespace vcrm
