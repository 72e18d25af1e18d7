#pragma once

#include <functional>

class QObject;

namespace vcrm {

// What the main window does with a request from another process; the bus
// object checks the caller and the arguments before it calls these.
struct MainWindowBusHandlers
{
    std::function<bool()> ready; // false: the program has not finished starting
    std::function<void()> notesChanged;
    std::function<void(int contactId, int detailPage)> openContact;
    std::function<void(int companyId)> openCompany;
};

// Offers the main window's requests on the user's session bus when there is
// one; returns the bus object (a child of Parent) or nullptr.
QObject* AttachSessionBus(QObject* Parent, MainWindowBusHandlers Handlers);
// Creates the bus objects the subsystems registered (BusObjectRegistry) as
// children of Parent and offers them on the session bus, when there is one.
void AttachRegisteredBusObjects(QObject* Parent);

} // namespace vcrm
