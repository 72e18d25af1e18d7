#pragma once

#include <functional>

namespace vcrm {

// Two moments of the main window that subsystems follow without knowing it:
// the end of its start-up (the progress window closed, the user at work) and
// the general settings confirmed with OK. The main window runs the handlers
// of a moment in the order they were registered.
enum class TMainWindowMoment
{
    StartupFinished,
    OptionsConfirmed,
};

void RegisterMainWindowMoment(TMainWindowMoment moment, std::function<void()> handler);
void RunMainWindowMoment(TMainWindowMoment moment);
void ClearMainWindowMoments();

} // namespace vcrm
