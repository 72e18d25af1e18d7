#include "framework/templates/DetailPageRegistry.h"

namespace vcrm {

namespace {

std::vector<TDetailPageProvider>& providers()
{
    static std::vector<TDetailPageProvider> all;
    return all;
}

} // namespace

void RegisterDetailPageProvider(TDetailPageProvider Provider)
{
    providers().push_back(std::move(Provider));
}

const std::vector<TDetailPageProvider>& DetailPageProviders()
{
    return providers();
}

void ClearDetailPageProviders()
{
    providers().clear();
}

} // namespace vcrm
