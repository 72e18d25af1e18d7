/*
 * Collects the pages in registration order without sorting by position or checking for duplicates;
 * readers get the live list by reference.
 */
#include "core/registry/OptionsPageRegistry.h"

namespace vcrm {

namespace {

std::vector<TOptionsPageEntry>& optionsPageEntries()
{
    static std::vector<TOptionsPageEntry> all;
    return all;
}

} // namespace

void RegisterOptionsPage(TOptionsPageEntry entry)
{
    optionsPageEntries().push_back(std::move(entry));
}

const std::vector<TOptionsPageEntry>& OptionsPages()
{
    return optionsPageEntries();
}

} // namespace vcrm
