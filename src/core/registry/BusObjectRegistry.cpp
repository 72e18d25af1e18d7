/*
 * Collects entries in registration order, duplicates included; callers read the live list by
 * reference, so later registrations show up in it.
 */
#include "core/registry/BusObjectRegistry.h"

namespace vcrm {

namespace {

std::vector<TBusObjectEntry>& busObjectEntries()
{
    static std::vector<TBusObjectEntry> all;
    return all;
}

} // namespace

void RegisterBusObject(TBusObjectEntry entry)
{
    busObjectEntries().push_back(std::move(entry));
}

const std::vector<TBusObjectEntry>& BusObjects()
{
    return busObjectEntries();
}

} // namespace vcrm
