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

} // namespace vcrm
