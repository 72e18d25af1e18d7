#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace vcrm {

// The long-lived data modules and forms of a run. Each layer and subsystem
// registers its own; start-up creates them in ascending order and frees them
// in reverse, so a module may use every module of a lower order.
struct TDataModuleEntry
{
    QString name;                  // "TdmSales": the class, as the start-up order names it
    int order = 0;                 // place in the start-up order
    std::function<void()> create;  // creates the module and sets its global instance
    std::function<void()> destroy; // frees it and clears the global instance
};

// Adds a module; a second entry of the same name replaces the first.
void RegisterDataModule(TDataModuleEntry entry);
// The registered modules in start-up order.
std::vector<TDataModuleEntry> DataModuleEntries();
bool DataModuleRegistered(const QString& name);
// Forgets every entry (tests that register their own set).
void ClearDataModules();

} // namespace vcrm
