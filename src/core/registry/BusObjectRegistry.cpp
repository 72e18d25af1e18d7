#include "core/registry/BusObjectRegistry.h"

namespace vcrm {

namespace {

std::vector<TBusObjectEntry>& entries()
{
    static std::vector<TBusObjectEntry> all;
    return all;
}

} // namespace

void RegisterBusObject(TBusObjectEntry entry)
{
    entries().push_back(std::move(entry));
}

const std::vector<TBusObjectEntry>& BusObjects()
{
    return entries();
}

} // namespace vcrm
