#pragma once

#include <QString>

#include <functional>

namespace vcrm {

// The handlers of the main menu's commands that a subsystem serves ("Create
// Task", "ccDial", "Synchronize with Outlook", ...), by the command's name. The
// main window builds the menus; a command whose handler is not registered says
// the function is not available.
void RegisterMainCommand(const QString& name, std::function<void()> handler);
// Empty when no subsystem serves the command.
std::function<void()> FindMainCommand(const QString& name);
void UnregisterMainCommand(const QString& name);

// Whether the call-centre connection is usable, as the call-centre subsystem
// tells it; false while nobody registered a test (no call centre, no
// connection). An empty test removes it.
void SetCallCentreConnectionTest(std::function<bool()> test);
bool CallCentreConnected();
// The call-centre subsystem says its connection came or went.
void CallCentreConnectionChanged();

// Called after a handler or the connection test came or went, so that the
// main window enables its commands again; an empty listener removes it.
void SetMainCommandsChangedListener(std::function<void()> listener);

} // namespace vcrm
