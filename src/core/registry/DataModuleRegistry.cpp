/*
 * Keeps one entry per module name in a list built on first use, and sorts a copy by order whenever
 * the entries are asked for.
 */
#include "core/registry/DataModuleRegistry.h"

#include <algorithm>

namespace vcrm {

namespace {

std::vector<TDataModuleEntry>& dataModuleEntries()
{
    static std::vector<TDataModuleEntry> all;
    return all;
}

} // namespace

void RegisterDataModule(TDataModuleEntry entry)
{
    auto& all = dataModuleEntries();
    const auto same = std::find_if(all.begin(), all.end(), [&](const TDataModuleEntry& e) { return e.name == entry.name; });
    // The replacement takes the old entry's slot, but its own order value decides where it is
    // sorted.
    if (same != all.end())
        *same = std::move(entry);
    else
        all.push_back(std::move(entry));
}

std::vector<TDataModuleEntry> DataModuleEntries()
{
    std::vector<TDataModuleEntry> sorted = dataModuleEntries();
    // Stable, so modules of equal order keep their list order: orders 5, 2, 5 come out as 2, first
    // 5, second 5.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TDataModuleEntry& a, const TDataModuleEntry& b) { return a.order < b.order; });
    return sorted;
}

bool DataModuleRegistered(const QString& name)
{
    const auto& all = dataModuleEntries();
    return std::any_of(all.begin(), all.end(), [&](const TDataModuleEntry& e) { return e.name == name; });
}

void ClearDataModules()
{
    dataModuleEntries().clear();
}

} // namespace vcrm
