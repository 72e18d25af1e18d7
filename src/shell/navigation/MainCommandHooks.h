#pragma once

#include <QUrl>

#include <functional>

namespace vcrm {

// What the main window's commands hand to the subsystems that serve them, and
// the few places tests and later subsystems plug into.
struct MainCommandHooks
{
    // Opens a dictionary by its code for browsing (no picking); the
    // dictionary dispatcher installs it.
    std::function<void(int code, bool multiSelect)> browseDictionary;
    // Runs after the general settings dialog ended with OK.
    std::function<void()> optionsChanged;
    // Opens the program's help page, false when nothing could show it; the
    // desktop's browser when unset.
    std::function<bool(const QUrl& url)> openHelp;
    // Ends the application after the settings were cleared; QCoreApplication::exit when unset.
    std::function<void()> terminate;
};
MainCommandHooks& MainCommands();

} // namespace vcrm
