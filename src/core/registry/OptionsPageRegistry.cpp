#include "core/registry/OptionsPageRegistry.h"

namespace vcrm {

namespace {

std::vector<TOptionsPageEntry>& entries()
{
    static std::vector<TOptionsPageEntry> all;
    return all;
}

} // namespace

void RegisterOptionsPage(TOptionsPageEntry entry)
{
    entries().push_back(std::move(entry));
}

const std::vector<TOptionsPageEntry>& OptionsPages()
{
    return entries();
}

} // namespace vcrm
