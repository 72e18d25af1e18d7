#pragma once

#include <QString>

#include <functional>
#include <vector>

class QObject;

namespace vcrm {

// Objects a subsystem offers other programs on the user's session bus. The
// main window creates each one when its start-up has finished, as a child of
// itself, and registers it under its path; the object checks its callers.
struct TBusObjectEntry
{
    QString path; // "/MainWindow", ...
    std::function<QObject*(QObject* parent)> create;
};
void RegisterBusObject(TBusObjectEntry entry);
const std::vector<TBusObjectEntry>& BusObjects();

} // namespace vcrm
